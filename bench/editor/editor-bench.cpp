// The editor's own costs, offscreen and in one process: a keystroke in the middle of a 5,000-
// and a 100,000-word page with spelling on and off, the pieces of one preview update, then the
// time to open 3, 10 and 30 MB pages as the window opens them, what a key costs on them and the
// memory they take; and what it costs to wrap every line of the 100,000-word page anew when the
// text view is resized.
// Usage: editor-bench [light|web] [--no-large]
#include "ULEditorView.h"
#include "ULLocalization.h"
#include "ULMarkdown.h"
#include "ULPageSession.h"
#include "ULPageTextView.h"
#include "ULPreferences.h"
#include "ULPreview.h"
#include "ULPreviewEngine.h"
#include "ULSamplePage.h"
#include "ULSpellingUnderliner.h"
#include "ULTheme.h"
#include "ULTypingCost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// Words typed in the middle of a paragraph.
const QString Letters = QStringLiteral("le vent tourne sur la mer ");

bool waitFor(const std::function<bool()> &condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double pssMegabytes()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}

void print(const char *what, double milliseconds)
{
    std::printf("%-62s %9.1f ms\n", what, milliseconds);
}

// Puts the caret in the middle of the page and shows it there, as a writer would.
void placeCaretInTheMiddle(ULPageTextView *view)
{
    QTextCursor cursor(view->document()->findBlock(view->textLength() / 2));
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
    view->spelling()->checkNow();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    const QStringList arguments = [argc, argv] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list.append(QString::fromLocal8Bit(argv[i]));
        return list;
    }();
    const bool web = arguments.contains(QLatin1String("web"));
    if (web)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    ULEditorView::setPreviewFactory([web](QWidget *parent) {
        return ULPreviewEngine::createPreview(web ? ULPreviewEngine::Kind::Web
                                                  : ULPreviewEngine::Kind::Light,
                                              parent, ULTheme::paperColor());
    });

    ULPreferences::setValue(QLatin1String(ULEditorView::PreviewVisibleKey), true);
    QWidget window;
    window.resize(1360, 860);
    auto *editor = new ULEditorView(&window);
    editor->resize(window.size());
    window.show();
    if (!waitFor([editor] { return editor->isPreviewLoaded(); }, 30000)) {
        std::fprintf(stderr, "the preview never loaded\n");
        return 1;
    }
    ULPageTextView *view = editor->textView();
    view->setFocus();
    std::printf("engine: %s; spelling dictionary: %s\n\n", web ? "web" : "light",
                view->spelling()->isAvailable() ? "yes" : "none");

    int updates = 0;
    QObject::connect(editor, &ULEditorView::previewDidUpdate, editor, [&updates] { ++updates; });

    // A key in the middle of the page, on a short and a long page.
    std::printf("typing: processor time of one key in the middle of the page (median of 100)\n");
    for (const bool spelling : {true, false}) {
        view->setContinuousSpellCheckingEnabled(spelling);
        double shortCost = 0;
        for (const int words : {5000, 100000}) {
            editor->setText(samplePage(words), QUrl());
            // The preview of the new page is laid out in the same process: keys typed while it
            // works would be charged with its work.
            waitFor([editor] { return editor->isPreviewLoaded(); }, 60000);
            waitFor([] { return false; }, 400);
            placeCaretInTheMiddle(view);
            const double cost = median(typeKeys(view, 100, Letters, false));
            if (words == 5000)
                shortCost = cost;
            char what[96];
            std::snprintf(what, sizeof what, "  %6d words, spelling %s", words,
                          spelling ? "on" : "off");
            print(what, cost);
            if (words == 100000)
                std::printf("  %-60s %9.2f\n", "  100,000 / 5,000 words", cost / shortCost);
            // The pause that follows: preview and word count.
            const int before = updates;
            QElapsedTimer clock;
            clock.start();
            const double cpuBefore = cpuMilliseconds();
            waitFor([&updates, before] { return updates > before; }, 60000);
            if (words == 100000) {
                print("  then the update after the pause, until the preview answers",
                      double(clock.nsecsElapsed()) / 1e6 - ULEditorView::PreviewDelay);
                print("  and its processor time", cpuMilliseconds() - cpuBefore);
            }
        }
    }
    view->setContinuousSpellCheckingEnabled(true);

    // What one update of the 100,000-word page does, piece by piece.
    QList<double> conversions, counts;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        ULMarkdown::HTMLFromMarkdown(editor->text());
        conversions.append(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        ULMarkdown::wordCountOfMarkdown(editor->text());
        counts.append(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("\n100,000 words, one preview update (median of 5):\n");
    print("  conversion (HTMLFromMarkdown)", median(conversions));
    print("  word count of the whole text (wordCountOfMarkdown)", median(counts));

    // The text view 40 narrower or wider on the 100,000-word page: every line of the text wraps
    // anew. The processor time until the window is repainted, then all of it over the second
    // that follows (a layout may go on laying out in steps once the window shows).
    QList<double> shown, inAll;
    for (int round = 0; round < 6; ++round) {
        const double before = cpuMilliseconds();
        view->resize(view->width() + (round % 2 ? 40 : -40), view->height());
        view->repaint();
        QCoreApplication::processEvents();
        shown.append(cpuMilliseconds() - before);
        QEventLoop pause;
        QTimer::singleShot(1000, &pause, &QEventLoop::quit);
        pause.exec();
        inAll.append(cpuMilliseconds() - before);
    }
    std::printf("\n100,000 words, the text view 40 narrower or wider (median of 6):\n");
    print("  until it shows again", median(shown));
    print("  in all, over the second after", median(inAll));

    if (arguments.contains(QLatin1String("--no-large")))
        return 0;
    std::printf("\nlarge pages: open (text shown), one key in the middle, memory after\n");
    for (const int megabytes : {3, 10, 30}) {
        const QString page = samplePage(megabytes * 1000000 / 6);
        editor->setText(QString(), QUrl());
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        // As the window opens it: a page over the limit is read-only and shows its beginning.
        const bool tooLarge = page.toUtf8().size() > ULPageSession::LargestEditablePage;
        editor->setReadOnlyNotice(
            ULPageSession::noticeForReason(tooLarge ? ULPageSession::ReadOnlyReason::TooLarge
                                                    : ULPageSession::ReadOnlyReason::None));
        editor->setText(tooLarge ? ULPageSession::shownPartOf(page) : page, QUrl());
        view->repaint();
        QCoreApplication::processEvents();
        const double open = double(clock.nsecsElapsed()) / 1e6;
        placeCaretInTheMiddle(view);
        const double key = median(typeKeys(view, 20, Letters, false));
        std::printf("  %2d MB (%lld characters)%s\n", megabytes, qlonglong(page.size()),
                    editor->isReadOnly() ? ", opened read-only, its beginning shown" : "");
        print("    open", open);
        print("    one key in the middle (median of 20)", key);
        std::printf("    %-58s %9.0f MB\n", "memory (PSS)", pssMegabytes());
        std::fflush(stdout);
    }
    return 0;
}
