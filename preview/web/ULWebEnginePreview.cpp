#include "ULWebEnginePreview.h"

#include "ULPreviewPage.h"

#include <QAction>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickWindow>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// The longest address the engine accepts; a document is loaded as a percent-encoded data
// address, so this bounds the document, with some room for the address's own prefix.
constexpr qsizetype MaximumURLLength = 2 * 1024 * 1024 - 1024;

const QString EmptyDocument = QStringLiteral(
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body></body></html>");

// A page link ("[[Title]]", a span of class "lien") shows the hand and asks for its page when
// clicked. It runs in the application's world, as the editor's other calls do: the page's own
// scripts never run. A document written in by script loses its listeners, so it runs again then.
const QString PageLinkScript = QStringLiteral(
    "(function(){var s=document.createElement('style');"
    "s.textContent='.lien{cursor:pointer}';"
    "(document.head||document.documentElement).appendChild(s);"
    "document.addEventListener('click',function(e){"
    "var t=e.target;if(t&&t.nodeType!==1)t=t.parentElement;"
    "var l=t&&t.closest?t.closest('span.lien'):null;"
    "if(!l||e.button!==0)return;"
    "var title=l.textContent.trim();if(!title)return;"
    "e.preventDefault();"
    "window.location.href='umberleaf-page:'+encodeURIComponent(title);},true);})();");

QWebEngineProfile *previewProfile()
{
    // Off the record: the preview keeps no cache, cookies or history on disk.
    static QWebEngineProfile *profile = new QWebEngineProfile(QCoreApplication::instance());
    return profile;
}

// The web view shows its page through Qt Quick. Drawn through OpenGL, it would make its window
// compose every repaint of every widget in it through OpenGL, the whole window each time: in
// software on the machines this program is made for, tens of milliseconds for a key typed in the
// text beside it. Drawn by Qt Quick's software renderer, the page comes as an image and the
// window stays an ordinary one. A renderer asked for in the environment is left to rule.
QWebEngineView *makeView(QWidget *parent)
{
    static const bool chosen = [] {
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") &&
            qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(chosen)
    return new QWebEngineView(parent);
}

} // namespace

ULWebEnginePreview::ULWebEnginePreview(QWidget *parent, const QColor &paper)
    : ULPreview(parent), m_view(makeView(parent)), m_alive(std::make_shared<bool>(true))
{
    m_page = new ULPreviewPage(previewProfile(), m_view);
    m_page->setBackgroundColor(paper);
    QWebEngineSettings *settings = m_page->settings();
    // No script of the page runs, whatever a page holds: this only stops the page's own world,
    // and the preview's calls run in the application's world, which it does not reach.
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    m_view->setPage(m_page);
    // A file dropped on the preview would make it navigate to that file.
    m_view->setAcceptDrops(false);
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_view->addAction(m_page->action(QWebEnginePage::Copy));
    m_view->addAction(m_page->action(QWebEnginePage::SelectAll));

    QWebEngineScript pageLinks;
    pageLinks.setName(QStringLiteral("umberleaf-page-links"));
    pageLinks.setSourceCode(PageLinkScript);
    pageLinks.setInjectionPoint(QWebEngineScript::DocumentReady);
    pageLinks.setWorldId(QWebEngineScript::ApplicationWorld);
    pageLinks.setRunsOnSubFrames(false);
    m_page->scripts().insert(pageLinks);

    connect(m_page, &QWebEnginePage::loadFinished, this, &ULWebEnginePreview::pageLoadFinished);
    connect(m_page, &ULPreviewPage::linkClicked, this, &ULPreview::linkClicked);
}

void ULWebEnginePreview::setPaperColor(const QColor &paper)
{
    m_page->setBackgroundColor(paper);
}

ULWebEnginePreview::~ULWebEnginePreview()
{
    *m_alive = false;
    disconnect(m_page, nullptr, this, nullptr);
    delete m_view;
}

QWidget *ULWebEnginePreview::widget() const
{
    return m_view;
}

QWebEngineView *ULWebEnginePreview::view() const
{
    return m_view;
}

bool ULWebEnginePreview::fitsInDataURL(const QByteArray &utf8)
{
    qsizetype length = 0;
    for (const char byte : utf8) {
        const uchar c = uchar(byte);
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        length += unreserved ? 1 : 3;
        if (length > MaximumURLLength)
            return false;
    }
    return true;
}

QString ULWebEnginePreview::scriptString(const QString &text)
{
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // The array's brackets go; what stays is one string literal.
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

void ULWebEnginePreview::loadDocument(const QString &html, const QUrl &baseURL)
{
    m_writingPending = false;
    if (fitsInDataURL(html.toUtf8())) {
        m_pendingDocument.clear();
        m_page->setHtml(html, baseURL);
    } else {
        m_pendingDocument = html;
        m_page->setHtml(EmptyDocument, baseURL);
    }
}

void ULWebEnginePreview::pageLoadFinished(bool ok)
{
    // A load cut short by the next one reports failure; only the last load counts.
    if (!ok || m_writingPending)
        return;
    if (m_pendingDocument.isEmpty()) {
        emit loadFinished();
        return;
    }
    const QString script = QStringLiteral("document.open();document.write(%1);document.close();"
                                          "%2true;")
                               .arg(scriptString(m_pendingDocument), PageLinkScript);
    m_pendingDocument.clear();
    m_writingPending = true;
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                          [this, alive = m_alive](const QVariant &) {
                              if (!*alive)
                                  return;
                              m_writingPending = false;
                              emit loadFinished();
                          });
}

void ULWebEnginePreview::replaceContent(const QString &elementId, const QString &html,
                                        ReplaceDone done)
{
    const QString script = QStringLiteral("(function(){var e=document.getElementById(%1);"
                                          "if(!(e instanceof HTMLElement))return false;"
                                          "e.innerHTML=%2;return true;})()")
                               .arg(scriptString(elementId), scriptString(html));
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                          [alive = m_alive, done](const QVariant &result) {
                              if (*alive && done)
                                  done(result.toBool());
                          });
}

void ULWebEnginePreview::scrollToFraction(double fraction)
{
    const QString script = QString::asprintf(
        "window.scrollTo(0, %.4f * (document.body.scrollHeight - window.innerHeight));", fraction);
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

void ULWebEnginePreview::evaluate(const QString &script, EvaluateDone done)
{
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                          [alive = m_alive, done](const QVariant &result) {
                              if (*alive && done)
                                  done(result);
                          });
}
