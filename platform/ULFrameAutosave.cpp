/*
 * Watches one window through an event filter and writes its geometry to the preferences under a
 * name. Move and resize events start a timer; its timeout, a hide event or the destructor leads to
 * save(). restore() reads the same key back.
 */
#include "ULFrameAutosave.h"

#include "ULPreferences.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

ULFrameAutosave::ULFrameAutosave(QWidget *window, const QString &name)
    : QObject(window), m_window(window), m_name(name), m_timer(new QTimer(this))
{
    // A drag sends many moves; one write when it settles.
    m_timer->setSingleShot(true);
    m_timer->setInterval(300);
    connect(m_timer, &QTimer::timeout, this, &ULFrameAutosave::save);
    m_window->installEventFilter(this);
}

ULFrameAutosave::~ULFrameAutosave()
{
    if (m_timer->isActive())
        save();
}

bool ULFrameAutosave::restore()
{
    const QByteArray frame = ULPreferences::value(m_name).toByteArray();
    return !frame.isEmpty() && m_window->restoreGeometry(frame);
}

void ULFrameAutosave::save()
{
    // A save on hide also covers the pending write, so the timer is stopped to avoid a second one.
    m_timer->stop();
    ULPreferences::setValue(m_name,
                            m_heldFrame.isEmpty() ? m_window->saveGeometry() : m_heldFrame);
}

void ULFrameAutosave::holdFrame(const QByteArray &frame)
{
    m_heldFrame = frame;
}

bool ULFrameAutosave::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // Moves and resizes made before the window is shown start no write.
            if (m_window->isVisible())
                m_timer->start();
            break;
        case QEvent::Hide:
            save();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
