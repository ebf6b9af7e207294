#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QWidget;

// What the editor needs of an HTML preview, whatever engine draws it: load a whole document
// against a base address, replace the content of one element in place, scroll to a fraction of
// the page, and report a finished load and a clicked link. The preview never follows a link by
// itself: it reports the click and the editor decides.
//
// Replacing and evaluating are asynchronous in a real browser engine; their answers may arrive
// after later calls, and never arrive once the preview is destroyed.
class ULPreview : public QObject
{
    Q_OBJECT

public:
    using ReplaceDone = std::function<void(bool replaced)>;
    using EvaluateDone = std::function<void(const QVariant &result)>;

    explicit ULPreview(QObject *parent = nullptr) : QObject(parent) {}

    // The widget that shows the page, owned by the preview.
    virtual QWidget *widget() const = 0;
    // Loads a whole document, of any size; loadFinished() follows once it shows.
    virtual void loadDocument(const QString &html, const QUrl &baseURL) = 0;
    // Replaces the inner HTML of the element with that id; `done` says whether the element was
    // there (false: nothing changed and the caller should load the whole document again).
    virtual void replaceContent(const QString &elementId, const QString &html,
                                ReplaceDone done) = 0;
    // Scrolls so that the fraction (0 top, 1 bottom) of the scrollable height is at the top.
    virtual void scrollToFraction(double fraction) = 0;
    // Runs a script in the page and hands back its result (tests read the page this way).
    virtual void evaluate(const QString &script, EvaluateDone done) = 0;
    // The colour shown where the document draws nothing (before a load, past its end); the
    // document's own colours come with the next load.
    virtual void setPaperColor(const QColor &) {}

    // A click on a link to another page of the notebook ("[[Title]]", drawn as a span of class
    // "lien") is reported as linkClicked() of an address of this scheme, whose path is the title.
    static constexpr const char *PageLinkScheme = "umberleaf-page";
    static QUrl pageLinkURL(const QString &title)
    {
        QUrl url;
        url.setScheme(QString::fromLatin1(PageLinkScheme));
        url.setPath(title, QUrl::DecodedMode);
        return url;
    }
    // The title a page link's address names, or an empty string for any other address.
    static QString pageLinkTitle(const QUrl &url)
    {
        if (url.scheme() != QLatin1String(PageLinkScheme))
            return QString();
        return url.path(QUrl::FullyDecoded).trimmed();
    }

signals:
    void loadFinished();
    void linkClicked(const QUrl &url);
};
