#include "ULPreviewPage.h"

ULPreviewPage::ULPreviewPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
}

bool ULPreviewPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool)
{
    if (type == NavigationTypeLinkClicked) {
        emit linkClicked(url);
        return false;
    }
    return true;
}

QWebEnginePage *ULPreviewPage::createWindow(WebWindowType)
{
    return nullptr;
}

void ULPreviewPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                             const QString &)
{
    // The preview runs only the editor's own scripts; the page's console is nobody's concern.
}
