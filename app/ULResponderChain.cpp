/*
 * Routes a menu item's action name to the first object of a window's chain whose meta-object
 * declares a matching method, asks whether the item applies, then calls that method. chain()
 * rebuilds the candidates at each call, signatureOf() decides whether one of them answers and with
 * what argument, and responderFor() joins the two. validate() and send() both look the receiver up
 * this way, so they agree on it while the focus stays put. ULWindowResponder is itself a link of
 * the chain and remembers the focus widget that chain() falls back on.
 */
#include "ULResponderChain.h"

#include "ULMenuAction.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

namespace {

// A QPointer becomes null when the delegate is destroyed, so chain() then leaves it out instead of
// calling a dead object.
QPointer<QObject> &delegate()
{
    static QPointer<QObject> d;
    return d;
}

enum class Signature { None, Plain, WithItem, WithSender, WithTag };

// Only methods that a class of ours (or a text widget) declares count: QWidget's own slots, such
// as hide() and close(), must never answer a menu item sent along the focus chain.
Signature signatureOf(const QObject *object, const QByteArray &action)
{
    const QMetaObject *meta = object->metaObject();
    // Method indexes count inherited methods first, so an index below the base class's total
    // belongs to that base. A name that is not found gives -1, which fails the same test.
    const int first = object->isWidgetType() ? QWidget::staticMetaObject.methodCount()
                                             : QObject::staticMetaObject.methodCount();
    auto found = [&](const QByteArray &signature) {
        const int index = meta->indexOfMethod(signature.constData());
        return index >= first;
    };
    // The order settles overloads: a class that declares both print(QAction*) and print() gets the
    // item. The text must match Qt's normalised signature, so it holds no spaces.
    if (found(action + "(QAction*)"))
        return Signature::WithItem;
    if (found(action + "(QObject*)"))
        return Signature::WithSender;
    if (found(action + "()"))
        return Signature::Plain;
    if (found(action + "(int)"))
        return Signature::WithTag;
    return Signature::None;
}

QList<QObject *> chain(QWidget *window)
{
    QList<QObject *> links;
    if (!window)
        return links;
    auto *responder =
        window->findChild<ULWindowResponder *>(QString(), Qt::FindDirectChildrenOnly);
    // While the menu bar has the keyboard (a move from one menu to the next, Escape out of a
    // menu), the chain still starts where the writer was typing.
    QWidget *start = window->focusWidget();
    // Without a responder there is no remembered widget: start is null, the loop below does
    // nothing and the chain begins at the window.
    if (!start || ULWindowResponder::isMenuWidget(start))
        start = responder ? responder->lastFocusWidget() : nullptr;
    for (QWidget *w = start; w; w = w->parentWidget()) {
        // A remembered widget may have moved to another window since; its parents there must not
        // answer for this one.
        if (w->window() != window)
            break;
        links.append(w);
        if (w == window)
            break;
    }
    // The window is added here when the walk above stopped early or never ran, so it is present
    // exactly once before the responder and the controller.
    if (links.isEmpty() || links.last() != window)
        links.append(window);
    if (responder)
        links.append(responder);
    if (QObject *controller = window->property("ulController").value<QObject *>()) {
        links.append(controller);
        // A controller made of parts lets each part answer its own commands: its children
        // marked "ulCommands", in the order they were made.
        for (QObject *part : controller->children()) {
            if (part->property("ulCommands").toBool())
                links.append(part);
        }
    }
    if (delegate())
        links.append(delegate());
    return links;
}

// Expects *handled to be true on entry and clears it for an action outside the five below, which
// tells the caller that the returned value is no verdict.
template <typename Editor>
bool validateDocumentEditor(Editor *editor, const QByteArray &action, bool pasteable,
                            bool *handled)
{
    const bool writable = !editor->isReadOnly();
    if (action == "undo")
        return editor->document()->isUndoAvailable() && writable;
    if (action == "redo")
        return editor->document()->isRedoAvailable() && writable;
    if (action == "cut")
        return editor->textCursor().hasSelection() && writable;
    if (action == "copy")
        return editor->textCursor().hasSelection();
    if (action == "paste")
        return pasteable && writable;
    *handled = false;
    return true;
}

// Standard edit items on the text widgets that have no validation of their own.
bool validateTextWidget(QObject *responder, const QByteArray &action, bool *handled)
{
    *handled = true;
    const QMimeData *clipboard = QApplication::clipboard()->mimeData();
    const bool pasteable = clipboard && clipboard->hasText();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(responder))
        return validateDocumentEditor(plain, action, pasteable, handled);
    if (auto *rich = qobject_cast<QTextEdit *>(responder))
        return validateDocumentEditor(rich, action, pasteable, handled);
    // An action that a line edit does not list here, such as selectAll, falls through to the end
    // and is reported as not handled.
    if (auto *line = qobject_cast<QLineEdit *>(responder)) {
        if (action == "undo")
            return line->isUndoAvailable();
        if (action == "redo")
            return line->isRedoAvailable();
        if (action == "cut")
            return line->hasSelectedText() && !line->isReadOnly();
        if (action == "copy")
            return line->hasSelectedText();
        if (action == "paste")
            return pasteable && !line->isReadOnly();
    }
    *handled = false;
    return true;
}

} // namespace

QObject *ULResponderChain::responderFor(QWidget *window, const QByteArray &action)
{
    if (action.isEmpty())
        return nullptr;
    // With the focus in an editor, copy stops at the editor's own slot, while performClose goes on
    // to the ULWindowResponder unless an earlier link declares it.
    for (QObject *link : chain(window)) {
        if (signatureOf(link, action) != Signature::None)
            return link;
    }
    return nullptr;
}

bool ULResponderChain::validate(QWidget *window, QAction *item)
{
    const QByteArray action = ULActionName(item);
    QObject *responder = responderFor(window, action);
    if (!responder)
        return false;
    // Found by name through the meta-object, so a responder needs no common base class, but its
    // validateMenuItem must be a slot or Q_INVOKABLE to be seen.
    const int index = responder->metaObject()->indexOfMethod("validateMenuItem(QAction*)");
    if (index >= 0) {
        // Stays true if the call cannot be made, so the item is then enabled.
        bool enabled = true;
        responder->metaObject()->method(index).invoke(
            responder, Qt::DirectConnection, Q_RETURN_ARG(bool, enabled), Q_ARG(QAction *, item));
        return enabled;
    }
    bool handled = false;
    const bool enabled = validateTextWidget(responder, action, &handled);
    // A responder with no validation of its own and no rule in validateTextWidget() is enabled
    // simply because it answers the action.
    return handled ? enabled : true;
}

bool ULResponderChain::send(QWidget *window, QAction *item)
{
    const QByteArray action = ULActionName(item);
    QObject *responder = responderFor(window, action);
    // Validating again at this point matters because the selection, the clipboard or the read-only
    // state may have changed since the menu last showed the item.
    if (!responder || !validate(window, item))
        return false;
    // The direct calls below finish before send() returns. Their result says whether the method
    // was invoked, not whether it succeeded.
    switch (signatureOf(responder, action)) {
    case Signature::WithItem:
        return QMetaObject::invokeMethod(responder, action.constData(), Qt::DirectConnection,
                                         Q_ARG(QAction *, item));
    case Signature::WithSender:
        return QMetaObject::invokeMethod(responder, action.constData(), Qt::DirectConnection,
                                         Q_ARG(QObject *, item));
    case Signature::Plain:
        return QMetaObject::invokeMethod(responder, action.constData(), Qt::DirectConnection);
    case Signature::WithTag:
        return QMetaObject::invokeMethod(responder, action.constData(), Qt::DirectConnection,
                                         Q_ARG(int, ULActionTag(item)));
    case Signature::None:
        break;
    }
    return false;
}

void ULResponderChain::setApplicationDelegate(QObject *d)
{
    delegate() = d;
}

QObject *ULResponderChain::applicationDelegate()
{
    return delegate();
}

// The window is also the QObject parent, which is how chain() finds this object among the window's
// direct children.
ULWindowResponder::ULWindowResponder(QWidget *window) : QObject(window), m_window(window)
{
    // A null widget, sent when the application loses the focus, keeps the last one. The menu bar
    // lies inside the window, so the window test alone would not exclude it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && now->window() == m_window && !isMenuWidget(now))
            m_lastFocus = now;
    });
}

QWidget *ULWindowResponder::lastFocusWidget() const
{
    return m_lastFocus;
}

bool ULWindowResponder::isMenuWidget(const QWidget *widget)
{
    return qobject_cast<const QMenuBar *>(widget) || qobject_cast<const QMenu *>(widget);
}

// Accepts whatever action reaches this object. For full screen it also refreshes the check mark
// from the window itself, which the window manager may have changed without the menu.
bool ULWindowResponder::validateMenuItem(QAction *item)
{
    const QByteArray action = ULActionName(item);
    if (action == "toggleFullScreen")
        item->setChecked(m_window->isFullScreen());
    return true;
}

// close() sends a close event, which the window may still refuse.
void ULWindowResponder::performClose()
{
    m_window->close();
}

void ULWindowResponder::minimize()
{
    m_window->showMinimized();
}

void ULWindowResponder::performZoom()
{
    if (m_window->isMaximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
}

void ULWindowResponder::toggleFullScreen()
{
    if (m_window->isFullScreen())
        m_window->showNormal();
    else
        m_window->showFullScreen();
}
