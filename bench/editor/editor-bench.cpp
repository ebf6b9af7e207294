// Opens a 100,000-word page in the editor, offscreen, and prints what loading it and one
// preview update after a pause in typing cost. Usage: editor-bench [WORDS]
#include "ULEditorView.h"
#include "ULLocalization.h"
#include "ULMarkdown.h"
#include "ULPageTextView.h"
#include "ULPreferences.h"
#include "ULPreview.h"
#include "ULSamplePage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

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

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

void print(const char *what, double milliseconds)
{
    std::printf("%-58s %9.1f ms\n", what, milliseconds);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    const int words = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const QString page = samplePage(words);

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
    std::printf("page: %d words, %lld characters, %s\n\n", words, qlonglong(page.size()),
                qPrintable(editor->wordCountLabel()->text()));

    int loads = 0;
    int updates = 0;
    QObject::connect(editor, &ULEditorView::previewDidLoad, editor, [&loads] { ++loads; });
    QObject::connect(editor, &ULEditorView::previewDidUpdate, editor, [&updates] { ++updates; });

    QElapsedTimer clock;
    clock.start();
    editor->setText(page, QUrl());
    const double loadCall = double(clock.nsecsElapsed()) / 1e6;
    waitFor([&loads] { return loads >= 1; }, 60000);
    const double loadShown = double(clock.nsecsElapsed()) / 1e6;
    print("load: setText (text view, conversion, word count)", loadCall);
    print("load: until the preview has drawn the page", loadShown);
    std::printf("      word count shown: %s\n", qPrintable(editor->wordCountLabel()->text()));
    clock.restart();
    editor->textView()->setPageText(page);
    print("load: of which the text view alone", double(clock.nsecsElapsed()) / 1e6);

    // What one update does, piece by piece.
    QList<double> conversions, counts, replacements, keystrokes, updatesAfterPause;
    for (int round = 0; round < 5; ++round) {
        clock.restart();
        const QString html = ULMarkdown::HTMLFromMarkdown(editor->text());
        conversions.append(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        ULMarkdown::wordCountOfMarkdown(editor->text());
        counts.append(double(clock.nsecsElapsed()) / 1e6);
        bool replaced = false;
        clock.restart();
        editor->preview()->replaceContent(QStringLiteral("contenu"), html,
                                          [&replaced](bool) { replaced = true; });
        waitFor([&replaced] { return replaced; }, 30000);
        replacements.append(double(clock.nsecsElapsed()) / 1e6);
    }

    // Typing: each keystroke's own cost, then the update that follows the pause.
    ULPageTextView *view = editor->textView();
    view->setFocus();
    view->moveCursor(QTextCursor::End);
    for (int round = 0; round < 5; ++round) {
        const int before = updates;
        for (int i = 0; i < 20; ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            clock.restart();
            QCoreApplication::sendEvent(view, &press);
            QCoreApplication::sendEvent(view, &release);
            keystrokes.append(double(clock.nsecsElapsed()) / 1e6);
        }
        clock.restart();
        waitFor([&updates, before] { return updates > before; }, 60000);
        updatesAfterPause.append(double(clock.nsecsElapsed()) / 1e6 - ULEditorView::PreviewDelay);
        QCoreApplication::processEvents();
    }

    std::printf("\none preview update (median of 5):\n");
    print("  conversion (HTMLFromMarkdown)", median(conversions));
    print("  word count (wordCountOfMarkdown)", median(counts));
    print("  in-place replacement of #contenu, until the page answers", median(replacements));
    print("  whole update after the 0.3 s pause, until the page answers",
          median(updatesAfterPause));
    print("typing: one keystroke (median of 100), no conversion", median(keystrokes));
    print("typing: slowest keystroke", *std::max_element(keystrokes.begin(), keystrokes.end()));
    std::printf("full reloads during typing: %d (an in-place update never reloads)\n", loads - 1);
    return 0;
}
