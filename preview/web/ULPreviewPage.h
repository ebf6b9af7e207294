#pragma once

#include <QWebEnginePage>

// The preview's web page: it loads the documents it is given and never navigates by itself.
// A click on a link is reported and refused; windows the page asks for are never opened.
class ULPreviewPage : public QWebEnginePage
{
    Q_OBJECT

public:
    static constexpr const char *PageLinkScheme = "umberleaf-page";

    ULPreviewPage(QWebEngineProfile *profile, QObject *parent);

signals:
    void linkClicked(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;
};
