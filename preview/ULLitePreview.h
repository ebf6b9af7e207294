#pragma once

#include "ULPreview.h"

#include <QColor>

#include <memory>

class ULLiteView;

// The preview drawn by the layout library in this process: no browser engine, a few tens of
// megabytes where the web engine takes hundreds, for older computers. It runs no scripts, so
// evaluate() answers with an invalid value.
class ULLitePreview : public ULPreview
{
    Q_OBJECT

public:
    ULLitePreview(QWidget *parent, const QColor &paper);
    ~ULLitePreview() override;

    QWidget *widget() const override;
    void loadDocument(const QString &html, const QUrl &baseURL) override;
    void replaceContent(const QString &elementId, const QString &html, ReplaceDone done) override;
    void scrollToFraction(double fraction) override;
    void evaluate(const QString &script, EvaluateDone done) override;
    void setPaperColor(const QColor &paper) override;

    ULLiteView *view() const;

private:
    ULLiteView *m_view;
    // A load is laid out once the caller has gone back to the event loop, like the web engine's,
    // and only the last of several loads in a row is laid out and reported.
    quint64 m_loadGeneration = 0;
    QString m_pendingDocument;
    QUrl m_pendingBaseURL;
    bool m_loadPending = false;
};
