#pragma once

#include <QObject>

class QTimer;
class ULPageTextView;

// The caret of a page text view stops blinking and stays on after BlinkTimeout milliseconds
// without a key, a click or the wheel, as the desktop's own text fields do: an idle window
// wakes for nothing. The next act of the writer makes it blink again.
class ULCaretBlink : public QObject
{
    Q_OBJECT

public:
    static constexpr int BlinkTimeout = 10000;
    // The timeout of the views made afterwards (tests); zero or less restores BlinkTimeout.
    static void setTimeoutForNewViews(int milliseconds);

    explicit ULCaretBlink(ULPageTextView *view);

    // Whether the caret has stopped blinking for want of the writer's input.
    bool isStopped() const { return m_stopped; }
    // A key, a click, the wheel or the focus: the caret blinks again, for the timeout more.
    void writerActed();
    // The focus left: the desktop's rate comes back for the other widgets.
    void focusLeft();

private:
    void stop();

    ULPageTextView *m_view;
    QTimer *m_timeout;
    bool m_stopped = false;
    // The desktop's rate, put back at the next key or click.
    int m_flashTime = 0;
};
