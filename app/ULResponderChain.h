#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QAction;

// Sends a menu item's action to the first object of a window's chain that answers it: the focus
// widget and its parents up to the window, the window itself (close, minimise, zoom, full screen),
// the window's controller (property "ulController") and those of its children that carry the
// property "ulCommands", then the application's delegate.
class ULResponderChain
{
public:
    // The object that answers the action, or null.
    static QObject *responderFor(QWidget *window, const QByteArray &action);
    // Whether the item is enabled; the responder may also set its check mark.
    static bool validate(QWidget *window, QAction *item);
    // Validates, then delivers. Returns whether someone received it.
    static bool send(QWidget *window, QAction *item);

    // The last link of every chain.
    static void setApplicationDelegate(QObject *delegate);
    static QObject *applicationDelegate();
};

// The window's own actions, answered by the window that the menu bar belongs to.
class ULWindowResponder : public QObject
{
    Q_OBJECT

public:
    explicit ULWindowResponder(QWidget *window);

    Q_INVOKABLE bool validateMenuItem(QAction *item);

    // The window's last focus widget that is not its menu bar or one of its menus.
    QWidget *lastFocusWidget() const;
    static bool isMenuWidget(const QWidget *widget);

public Q_SLOTS:
    void performClose();
    void minimize();
    void performZoom();
    void toggleFullScreen();

private:
    QWidget *m_window;
    QPointer<QWidget> m_lastFocus;
};
