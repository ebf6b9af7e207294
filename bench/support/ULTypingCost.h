#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QList>
#include <QString>
#include <QTextEdit>

#include <algorithm>
#include <ctime>

// What the editor benchmarks measure a key with: the processor time of the whole process (every
// thread), and the median of a run of keys.

inline double cpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// The processor time of each of `count` keys typed at the caret, the letters of `letters` in
// turn (lower-case letters, spaces and line feeds), with what each leaves to the event loop
// (the repaint, the layout's own steps). `repaint` paints the page at once after each key, as a
// window on screen would before the next one comes.
inline QList<double> typeKeys(QTextEdit *view, int count, const QString &letters, bool repaint)
{
    QList<double> costs;
    for (int i = 0; i < count; ++i) {
        const QChar c = letters.at(i % letters.size());
        const int key = c == u' '    ? Qt::Key_Space
                        : c == u'\n' ? Qt::Key_Return
                                     : Qt::Key_A + (c.unicode() - u'a');
        const QString text = c == u'\n' ? QStringLiteral("\r") : QString(c);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        const double before = cpuMilliseconds();
        QCoreApplication::sendEvent(view, &press);
        QCoreApplication::sendEvent(view, &release);
        if (repaint)
            view->viewport()->repaint();
        QCoreApplication::processEvents();
        costs.append(cpuMilliseconds() - before);
    }
    return costs;
}
