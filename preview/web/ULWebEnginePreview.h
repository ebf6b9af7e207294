#pragma once

#include "ULPreview.h"

#include <QColor>

#include <memory>

class QWebEngineProfile;
class QWebEngineView;
class ULPreviewPage;

// The preview drawn by Qt WebEngine. Documents too large for a data address (the engine refuses
// loads over 2 MB that way) are loaded as an empty page with the same base address and then
// written in by script, so a page of any size previews.
class ULWebEnginePreview : public ULPreview
{
    Q_OBJECT

public:
    ULWebEnginePreview(QWidget *parent, const QColor &paper);
    ~ULWebEnginePreview() override;

    QWidget *widget() const override;
    void loadDocument(const QString &html, const QUrl &baseURL) override;
    void replaceContent(const QString &elementId, const QString &html, ReplaceDone done) override;
    void scrollToFraction(double fraction) override;
    void evaluate(const QString &script, EvaluateDone done) override;
    void setPaperColor(const QColor &paper) override;

    QWebEngineView *view() const;
    // Whether a document of that many UTF-8 bytes fits in one data address.
    static bool fitsInDataURL(const QByteArray &utf8);
    // The text as a script string literal.
    static QString scriptString(const QString &text);

private:
    void pageLoadFinished(bool ok);

    QWebEngineView *m_view;
    ULPreviewPage *m_page;
    // The document still to be written once the empty page that stands in for it has loaded.
    QString m_pendingDocument;
    bool m_writingPending = false;
    // Lets a script's late answer know that the preview is gone.
    std::shared_ptr<bool> m_alive;
};
