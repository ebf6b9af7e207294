#include "ULCaretBlink.h"

#include "ULPageTextView.h"

#include <QApplication>
#include <QTimer>

namespace {

int &timeoutForNewViews()
{
    static int timeout = ULCaretBlink::BlinkTimeout;
    return timeout;
}

} // namespace

void ULCaretBlink::setTimeoutForNewViews(int milliseconds)
{
    timeoutForNewViews() = milliseconds > 0 ? milliseconds : BlinkTimeout;
}

ULCaretBlink::ULCaretBlink(ULPageTextView *view)
    : QObject(view), m_view(view), m_timeout(new QTimer(this))
{
    m_timeout->setSingleShot(true);
    m_timeout->setInterval(timeoutForNewViews());
    connect(m_timeout, &QTimer::timeout, this, &ULCaretBlink::stop);
}

void ULCaretBlink::writerActed()
{
    m_timeout->start();
    if (!m_stopped)
        return;
    m_stopped = false;
    if (QApplication::cursorFlashTime() == 0 && m_flashTime > 0)
        QApplication::setCursorFlashTime(m_flashTime);
    // The text's own answer to the focus coming back starts the caret blinking again.
    m_view->restartCaret();
}

void ULCaretBlink::focusLeft()
{
    m_timeout->stop();
    if (m_stopped) {
        m_stopped = false;
        if (QApplication::cursorFlashTime() == 0 && m_flashTime > 0)
            QApplication::setCursorFlashTime(m_flashTime);
    }
}

void ULCaretBlink::stop()
{
    const int flashTime = QApplication::cursorFlashTime();
    if (m_stopped || !m_view->hasFocus() || flashTime <= 0)
        return;
    // The text control blinks by a timer of its own, started when the focus comes at the
    // desktop's rate, and none at all, the caret left on, at no rate: told of the focus going
    // and coming back at no rate for that moment, it leaves a steady caret and no timer to
    // wake the program.
    m_stopped = true;
    m_flashTime = flashTime;
    QApplication::setCursorFlashTime(0);
    m_view->restartCaret();
}
