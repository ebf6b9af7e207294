#include "ULPreviewPage.h"

ULPreviewPage::ULPreviewPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
}

bool ULPreviewPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool)
{
    // The editor's own script turns a click on a page link into an address of its scheme,
    // whatever kind of navigation the engine takes it for.
    if (type == NavigationTypeLinkClicked || url.scheme() == QLatin1String(PageLinkScheme)) {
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
