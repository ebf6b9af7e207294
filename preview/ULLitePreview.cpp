/*
 * Puts the light view behind the common preview interface. Loads wait for the event loop and end
 * with loadFinished, while content replacements act at once and answer through their callback.
 * Both kinds of link the view reports leave as linkClicked.
 */
#include "ULLitePreview.h"

#include "ULLiteView.h"
#include "ULMarkdown.h"

#include <QTimer>

ULLitePreview::ULLitePreview(QWidget *parent, const QColor &paper)
    : ULPreview(parent), m_view(new ULLiteView(parent))
{
    setPaperColor(paper);
    connect(m_view, &ULLiteView::linkActivated, this, &ULPreview::linkClicked);
    connect(m_view, &ULLiteView::pageLinkActivated, this,
            [this](const QString &title) { emit linkClicked(pageLinkURL(title)); });
}

void ULLitePreview::setPaperColor(const QColor &paper)
{
    QPalette palette = m_view->palette();
    // Base is also the colour that the view's selection painting reads to tell dark paper from
    // light.
    palette.setColor(QPalette::Base, paper);
    palette.setColor(QPalette::Window, paper);
    m_view->setPalette(palette);
}

ULLitePreview::~ULLitePreview()
{
    // Deleting the view takes it out of its parent widget's children, so the parent does not
    // delete it again.
    delete m_view;
}

QWidget *ULLitePreview::widget() const
{
    return m_view;
}

ULLiteView *ULLitePreview::view() const
{
    return m_view;
}

void ULLitePreview::loadDocument(const QString &html, const QUrl &baseURL)
{
    m_pendingDocument = html;
    m_pendingBaseURL = baseURL;
    // Each timer remembers its own number: after two quick loads numbered 1 and 2, the first timer
    // finds 2 and gives up, the second lays out.
    const quint64 generation = ++m_loadGeneration;
    m_loadPending = true;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_loadGeneration)
            return;
        // Cleared before loadFinished goes out, so that a listener may call replaceContent()
        // straight away.
        m_loadPending = false;
        m_view->setDocument(m_pendingDocument, m_pendingBaseURL);
        m_pendingDocument.clear();
        emit loadFinished();
    });
}

void ULLitePreview::replaceContent(const QString &elementId, const QString &html, ReplaceDone done)
{
    // Only the content element of a document of ours can be replaced, and not while a load that
    // would replace it is still to come.
    const bool replaced = !m_loadPending && elementId == ULMarkdown::contentElementId() &&
                          m_view->replaceContent(html);
    if (done)
        done(replaced);
}

void ULLitePreview::scrollToFraction(double fraction)
{
    m_view->scrollToFraction(fraction);
}

void ULLitePreview::evaluate(const QString &, EvaluateDone done)
{
    // The callback is still called, so a caller waiting for the answer can go on.
    if (done)
        done(QVariant());
}
