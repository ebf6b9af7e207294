// What the writing aids of focus mode cost on a long page seen full screen: a key typed in the
// middle of a 100,000-word page with typewriter scrolling and the veil off, then each on, then
// both, painting included; then one whole repaint of the page in each case, and a change of the
// text size, which lays the whole page out again.
// Usage: focus-bench [WORDS]
#include "ULLocalization.h"
#include "ULPageTextView.h"
#include "ULPreferences.h"
#include "ULSamplePage.h"
#include "ULSpellingUnderliner.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

double cpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// The processor time of each of `count` keys typed at the caret, repaint included.
QList<double> typeKeys(ULPageTextView *view, int count)
{
    QList<double> costs;
    const QString letters = QStringLiteral("le vent tourne sur la mer\n");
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
        view->viewport()->repaint();
        QCoreApplication::processEvents();
        costs.append(cpuMilliseconds() - before);
    }
    return costs;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    ULPreferences::remove(QLatin1String(ULPageTextView::TextSizeKey));
    const int words = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;

    ULPageTextView view;
    view.resize(1400, 900);
    view.show();
    view.setContinuousSpellCheckingEnabled(false);
    view.setPageText(samplePage(words));
    view.setTextCursor(QTextCursor(view.document()->findBlock(view.textLength() / 2)));
    view.ensureCursorVisible();
    QCoreApplication::processEvents();
    std::printf("a page of %d words, %d paragraphs, seen at 1400 x 900\n", words,
                view.document()->blockCount());

    const struct
    {
        const char *name;
        bool typewriter;
        bool veil;
    } cases[] = {
        {"no aid", false, false},
        {"typewriter scrolling", true, false},
        {"veil over the other paragraphs", false, true},
        {"both", true, true},
    };
    for (const auto &each : cases) {
        view.setTypewriterScrolling(each.typewriter);
        view.setDimsOtherParagraphs(each.veil);
        QCoreApplication::processEvents();
        typeKeys(&view, 20); // the first keys warm the caches
        const QList<double> keys = typeKeys(&view, 300);
        QList<double> paints;
        for (int i = 0; i < 50; ++i) {
            const double before = cpuMilliseconds();
            view.viewport()->repaint();
            paints.append(cpuMilliseconds() - before);
        }
        std::printf("%-32s key %6.2f ms (median), %6.2f ms (slowest); whole repaint %6.2f ms\n",
                    each.name, median(keys), *std::max_element(keys.cbegin(), keys.cend()),
                    median(paints));
    }

    for (const int size : {24, ULPageTextView::standardTextSize()}) {
        const double before = cpuMilliseconds();
        view.setTextSize(size);
        view.viewport()->repaint();
        QCoreApplication::processEvents();
        std::printf("text size to %d: the page laid out again in %.1f ms\n", size,
                    cpuMilliseconds() - before);
    }
    return 0;
}
