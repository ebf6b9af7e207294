#pragma once

#include "ULAlert.h"
#include "ULFileBrowser.h"
#include "ULPanels.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QList>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <functional>

// Every kind of mouse button, click, wheel turn and menu key sent to every visible widget of a
// window, as a restless hand or a gaming mouse would: what a window must survive without
// crashing, hanging or losing text. Menus and dialogs that open on the way are closed again.
namespace ULInputStorm {

// Buttons 1 to 9 of a mouse: the three usual ones, back and forward, and the rarer extras.
inline QList<Qt::MouseButton> allButtons()
{
    return {Qt::LeftButton,   Qt::RightButton,   Qt::MiddleButton,
            Qt::BackButton,   Qt::ForwardButton, Qt::ExtraButton3,
            Qt::ExtraButton4, Qt::ExtraButton5,  Qt::ExtraButton6};
}

// Closes the menus and modal windows that the storm opens, at once after each event and from
// a timer, so that a menu or dialog running its own event loop returns too.
class PopupCloser : public QObject
{
public:
    PopupCloser()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { closeAll(); });
    }
    // Only while the storm blows: the menus a test opens afterwards stay open.
    void setWatching(bool watching)
    {
        if (watching)
            m_timer.start();
        else
            m_timer.stop();
    }

    // A modal window that is itself under the storm stays open; what it opens is closed.
    void spare(QWidget *window) { m_spared = window; }

    // What was closed, by class name: tells a test that menus did open.
    QStringList closed;

    void closeAll()
    {
        // Bounded: a window that refuses to close must not keep the storm here.
        for (int i = 0; i < 20; ++i) {
            QWidget *open = QApplication::activePopupWidget();
            if (!open)
                open = QApplication::activeModalWidget();
            if (!open || open == m_spared)
                return;
            closed.append(QString::fromLatin1(open->metaObject()->className()));
            if (auto *dialog = qobject_cast<QDialog *>(open))
                dialog->reject();
            else
                open->close();
        }
    }

private:
    QTimer m_timer;
    QPointer<QWidget> m_spared;
};

// Alerts answered with their last button (in this program the one that changes nothing:
// "Annuler", "Plus tard"), panels cancelled, the file manager and the alert sound left alone.
struct QuietSeams
{
    QStringList alerts;

    QuietSeams()
    {
        ULAlert::setRunner([this](const ULAlert &alert, QWidget *) {
            alerts.append(alert.messageText);
            return int(ULAlert::FirstButton) + int(qMax<qsizetype>(alert.buttons.size(), 1)) - 1;
        });
        ULAlert::setBeepRunner([] {});
        ULPanels::setOpenRunner(
            [](const ULPanels::OpenOptions &, QWidget *) { return std::optional<QString>(); });
        ULPanels::setSaveRunner(
            [](const ULPanels::SaveOptions &, QWidget *) { return std::optional<QString>(); });
        ULFileBrowser::setRunner([](const QString &) {});
    }
    ~QuietSeams()
    {
        ULAlert::setRunner(nullptr);
        ULAlert::setBeepRunner(nullptr);
        ULPanels::setOpenRunner(nullptr);
        ULPanels::setSaveRunner(nullptr);
        ULFileBrowser::setRunner(nullptr);
    }
};

struct Report
{
    int widgets = 0; // distinct widgets that received events
    int events = 0;
    QStringList closed; // the menus and dialogs that opened and were closed
};

class Storm
{
public:
    explicit Storm(QWidget *window) : m_window(window) {}

    // Runs the whole storm; returns what it did. Widgets that appear on the way (an editor, a
    // page shown) are visited from the next round on, and those that go away are skipped.
    // `restore`, when given, brings the window back to the state under test before each widget
    // gets its share (a click elsewhere may have changed what the window shows).
    Report run(const std::function<void()> &restore = {})
    {
        m_restore = restore;
        m_closer.spare(m_window);
        m_closer.setWatching(true);
        forEachWidget([this](QWidget *w, QPoint at) {
            // Plain, and with the keys that extend a selection or follow a link held down.
            for (Qt::KeyboardModifiers keys :
                 {Qt::KeyboardModifiers(),
                  Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier}) {
                for (Qt::MouseButton button : allButtons())
                    directClicks(w, at, button, keys);
            }
        });
        forEachWidget([this](QWidget *w, QPoint at) {
            for (Qt::MouseButton button : allButtons())
                windowClicks(w, at, button);
        });
        forEachWidget([this](QWidget *w, QPoint at) {
            wheel(w, at, 120);
            wheel(w, at, -120);
            menuKey(w, at);
        });
        m_closer.closeAll();
        QCoreApplication::processEvents();
        m_closer.setWatching(false);
        Report report;
        report.widgets = int(m_touched.size());
        report.events = m_events;
        report.closed = m_closer.closed;
        return report;
    }

    // Points of a widget that matter more than its centre: the books of a shelf, say.
    void alsoAt(QWidget *widget, const QList<QPoint> &points) { m_extraPoints[widget] += points; }

private:
    void forEachWidget(const std::function<void(QWidget *, QPoint)> &visit)
    {
        if (!m_window)
            return;
        QList<QPointer<QWidget>> widgets{m_window.data()};
        for (QWidget *child : m_window->findChildren<QWidget *>()) {
            if (child->isVisible() && !child->isWindow())
                widgets.append(child);
        }
        for (const QPointer<QWidget> &widget : widgets) {
            if (!widget)
                continue;
            // The window and its visible children, each at its centre and near its left edge
            // (where a page has its paper margin), and at the points the test added.
            const QRect area = widget->rect();
            QList<QPoint> points = {area.center(),
                                    QPoint(qMin(3, area.width() / 2), area.center().y())};
            points += m_extraPoints.value(widget.data());
            for (const QPoint &at : points) {
                if (m_restore && m_window) {
                    m_restore();
                    QCoreApplication::processEvents();
                }
                if (!isReachable(widget))
                    break;
                m_touched.insert(widget.data());
                visit(widget, at);
                m_closer.closeAll();
                QCoreApplication::processEvents();
            }
        }
    }

    bool isReachable(const QPointer<QWidget> &widget) const
    {
        return widget && m_window && widget->isVisible() && !widget->rect().isEmpty();
    }

    void sendMouse(const QPointer<QWidget> &w, QEvent::Type type, QPoint at,
                   Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys)
    {
        if (!isReachable(w))
            return;
        QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, keys);
        QApplication::sendEvent(w.data(), &event);
        ++m_events;
        m_closer.closeAll();
    }

    // Straight to the widget: reaches widgets covered by others, and events arrive in orders no
    // window system would send (a release without its press).
    void directClicks(QWidget *widget, QPoint at, Qt::MouseButton button,
                      Qt::KeyboardModifiers keys)
    {
        const QPointer<QWidget> w(widget);
        const auto press = [&](QEvent::Type type) {
            sendMouse(w, type, at, button, button, keys);
        };
        const auto release = [&] {
            sendMouse(w, QEvent::MouseButtonRelease, at, button, Qt::NoButton, keys);
        };
        release();
        press(QEvent::MouseButtonPress);
        release();
        // Double, then triple click.
        press(QEvent::MouseButtonPress);
        release();
        press(QEvent::MouseButtonDblClick);
        release();
        press(QEvent::MouseButtonPress);
        release();
    }

    // Through the window, as the window system delivers them: to the widget under the point,
    // with the context menu that a right press brings and the grabs of open menus.
    void windowClicks(QWidget *widget, QPoint at, Qt::MouseButton button)
    {
        const QPointer<QWidget> w(widget);
        QWindow *handle = m_window ? m_window->windowHandle() : nullptr;
        if (!handle || !isReachable(w))
            return;
        const QPoint inWindow = w->mapTo(m_window.data(), at);
        if (!m_window->rect().contains(inWindow))
            return;
        const auto step = [&](QTest::MouseAction action) {
            if (!isReachable(w) || !m_window)
                return;
            QTest::mouseEvent(action, handle, button, {}, inWindow);
            ++m_events;
            m_closer.closeAll();
        };
        // The pointer comes over the point first, as it would (hover effects, tool tips).
        step(QTest::MouseMove);
        step(QTest::MouseRelease);
        step(QTest::MouseClick);
        step(QTest::MouseDClick);
        // A click right after a double click is a triple click.
        step(QTest::MouseDClick);
        step(QTest::MouseClick);
    }

    void wheel(QWidget *widget, QPoint at, int delta)
    {
        const QPointer<QWidget> w(widget);
        if (!isReachable(w))
            return;
        QWheelEvent event(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.data(), &event);
        ++m_events;
        m_closer.closeAll();
    }

    // The menu key, and the menu request the window system makes of it.
    void menuKey(QWidget *widget, QPoint at)
    {
        const QPointer<QWidget> w(widget);
        if (!isReachable(w))
            return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
        QApplication::sendEvent(w.data(), &press);
        ++m_events;
        m_closer.closeAll();
        if (!isReachable(w))
            return;
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Menu, Qt::NoModifier);
        QApplication::sendEvent(w.data(), &release);
        ++m_events;
        if (!isReachable(w))
            return;
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, w->mapToGlobal(at));
        QApplication::sendEvent(w.data(), &request);
        ++m_events;
        m_closer.closeAll();
    }

    QPointer<QWidget> m_window;
    std::function<void()> m_restore;
    QHash<QWidget *, QList<QPoint>> m_extraPoints;
    PopupCloser m_closer;
    QSet<QWidget *> m_touched;
    int m_events = 0;
};

// The items of the menu that a right click at the point of the widget opens (separators as "-"),
// empty when no menu opens. The menu is closed again.
inline QStringList rightClickMenuItems(QWidget *widget, QPoint at)
{
    QWidget *window = widget->window();
    const QPoint inWindow = widget->mapTo(window, at);
    QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, inWindow);
    QStringList items;
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        for (const QAction *action : menu->actions())
            items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        menu->close();
    }
    QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, inWindow);
    return items;
}

} // namespace ULInputStorm
