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
#include "ULTextSize.h"
#include "ULTypingCost.h"
#include "ULWritingAids.h"

#include <QApplication>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>

namespace {

// Words and line feeds: the aids follow the caret to each new line.
const QString Letters = QStringLiteral("le vent tourne sur la mer\n");

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    ULPreferences::remove(QLatin1String(ULTextSize::Key));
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
        view.writingAids()->setTypewriterScrolling(each.typewriter);
        view.writingAids()->setDimsOtherParagraphs(each.veil);
        QCoreApplication::processEvents();
        typeKeys(&view, 20, Letters, true); // the first keys warm the caches
        const QList<double> keys = typeKeys(&view, 300, Letters, true);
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

    for (const int size : {24, ULTextSize::standard()}) {
        const double before = cpuMilliseconds();
        view.setTextSize(size);
        view.viewport()->repaint();
        QCoreApplication::processEvents();
        std::printf("text size to %d: the page laid out again in %.1f ms\n", size,
                    cpuMilliseconds() - before);
    }
    return 0;
}
