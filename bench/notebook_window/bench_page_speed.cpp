// How soon a notebook window shows a page, and what it costs when nothing happens.
//   bench_page_speed [WORDS] [SWITCHES] [IDLE_SECONDS]
// Over a generated notebook whose first chapter holds WORDS words (100,000 unless told) and
// ten more chapters of 4,000 words, with the light preview shown and spelling on:
//   first window  from building the window until the page text is first painted, and until the
//                 window settles (its last paint or preview update within a second of quiet)
//   switch        SWITCHES selections of the next 4,000-word chapter (40 unless told), as a
//                 click in the sidebar makes them: the new text's first paint, the settling,
//                 and the processor time per switch, p50 / p95 / max
//   idle          the window active and nothing typed for IDLE_SECONDS (60 unless told): the
//                 processor time, the context switches and the timer events a minute, the
//                 caret's blinking included, and which objects' timers fired
// The caret blinks at the desktop's rate only while idle: during the switches it is still, so
// that a paint means the page changed.
#include "ULEditorView.h"
#include "ULLocalization.h"
#include "ULPageTextView.h"
#include "ULPreferences.h"
#include "ULPreviewEngine.h"
#include "ULProject.h"
#include "ULProjectWindowController.h"
#include "ULSidebarModel.h"
#include "ULSidebarView.h"
#include "ULTheme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A chapter of about `words` words in paragraphs of 120, with a title and a few marks.
QByteArray chapter(int number, int words)
{
    static const QByteArray sentence[] = {
        "Le vent tournait sur la lande et les barques rentraient une à une. ",
        "Anne regardait la mer depuis la fenêtre du phare, sans un mot. ",
        "Au loin, la *Marie-Jeanne* luttait contre la houle qui forcissait. ",
        "Le gardien avait allumé la lampe plus tôt que d'habitude ce soir-là. ",
    };
    QByteArray text = "# Chapitre " + QByteArray::number(number) + "\n\n";
    int written = 0;
    int i = number;
    while (written < words) {
        for (int inParagraph = 0; inParagraph < 120 && written < words; inParagraph += 12) {
            text += sentence[i++ % 4];
            written += 12;
        }
        text += "\n\n";
    }
    return text;
}

double cpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 +
           usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
}

long contextSwitches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// Notes when anything of the window has painted (the paint done, not begun), and counts the
// timer events by receiver.
class Watcher
{
public:
    QElapsedTimer clock;
    QWidget *textViewport = nullptr;
    QWidget *window = nullptr;
    qint64 firstTextPaint = -1;
    qint64 lastPaint = -1;
    bool countTimers = false;
    int timers = 0;
    QHash<QString, int> timersByReceiver;

    // Before the event is delivered: a single-shot timer deletes itself as it fires.
    void delivering(QObject *watched, QEvent *event)
    {
        if (countTimers && event->type() == QEvent::Timer) {
            ++timers;
            QString name = QString::fromLatin1(watched->metaObject()->className());
            if (!watched->objectName().isEmpty())
                name += u' ' + watched->objectName();
            if (watched->parent())
                name += QStringLiteral(" in ") +
                        QString::fromLatin1(watched->parent()->metaObject()->className());
            ++timersByReceiver[name];
        }
    }
    void painted(QWidget *widget)
    {
        if (widget->window() != window)
            return;
        lastPaint = clock.elapsed();
        if (widget == textViewport && firstTextPaint < 0)
            firstTextPaint = lastPaint;
    }
};

class BenchApplication : public QApplication
{
public:
    using QApplication::QApplication;
    Watcher *watcher = nullptr;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!watcher)
            return QApplication::notify(receiver, event);
        watcher->delivering(receiver, event);
        if (event->type() != QEvent::Paint || !receiver->isWidgetType())
            return QApplication::notify(receiver, event);
        // A widget is not deleted by its own paint.
        auto *widget = static_cast<QWidget *>(receiver);
        const bool result = QApplication::notify(receiver, event);
        watcher->painted(widget);
        return result;
    }
};

// Runs the event loop until `done` says so, looking every few milliseconds (a loop of
// processEvents would spin and count as the window's work).
void runUntil(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start();
    if (!done())
        loop.exec();
}

// Runs the event loop until nothing has painted for `quiet` ms (at most `limit` ms) and
// returns the time of the last paint.
qint64 settle(Watcher &watcher, qint64 start, int quiet, int limit)
{
    runUntil([&] {
        const qint64 now = watcher.clock.elapsed();
        return now - start >= limit || now - std::max(watcher.lastPaint, start) >= quiet;
    });
    return std::max<qint64>(watcher.lastPaint - start, 0);
}

struct Figures
{
    QList<double> values;
    double at(double fraction) const
    {
        if (values.isEmpty())
            return 0;
        QList<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const int index = std::min(int(sorted.size()) - 1, int(fraction * sorted.size()));
        return sorted.at(index);
    }
    QString line() const
    {
        return QStringLiteral("p50 %1  p95 %2  max %3")
            .arg(at(0.5), 6, 'f', 1)
            .arg(at(0.95), 6, 'f', 1)
            .arg(at(1.0), 6, 'f', 1);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    BenchApplication app(argc, argv);
    const int words = argc > 1 ? std::max(100, std::atoi(argv[1])) : 100000;
    const int switches = argc > 2 ? std::max(1, std::atoi(argv[2])) : 40;
    const int idleSeconds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 60;
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    ULPreferences::setValue(QLatin1String(ULEditorView::PreviewVisibleKey), true);
    ULEditorView::setPreviewFactory([](QWidget *parent) {
        return ULPreviewEngine::createPreview(ULPreviewEngine::Kind::Light, parent,
                                              ULTheme::paperColor());
    });

    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Banc");
    if (!ULProject::createNotebook(folder, QStringLiteral("Banc"))) {
        std::fprintf(stderr, "cannot create the notebook\n");
        return 1;
    }
    const QString book = ULProject(folder).pathForSection(ULSection::Book);
    // The notebook's own first chapter makes way for the long one.
    for (const QString &name : QDir(book).entryList(QDir::Files))
        QFile::remove(book + u'/' + name);
    const int chapters = 10;
    bool written = writeFile(book + QStringLiteral("/01 - Long.md"), chapter(1, words));
    for (int i = 0; i < chapters; ++i)
        written =
            written &&
            writeFile(book +
                          QStringLiteral("/%1 - Chapitre.md").arg(i + 2, 2, 10, QLatin1Char('0')),
                      chapter(i + 2, 4000));
    if (!written) {
        std::fprintf(stderr, "cannot write the chapters\n");
        return 1;
    }

    Watcher watcher;
    app.watcher = &watcher;
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    watcher.clock.start();
    const double cpuBefore = cpuMilliseconds();
    auto controller = std::make_unique<ULProjectWindowController>(ULProject::openNotebook(folder));
    const qint64 built = watcher.clock.elapsed();
    watcher.window = controller->window();
    watcher.textViewport = controller->editorView()->textView()->viewport();
    controller->showWindow();
    runUntil([&] { return watcher.firstTextPaint >= 0 || watcher.clock.elapsed() > 60000; });
    const qint64 firstPaint = watcher.firstTextPaint;
    const qint64 firstSettled = settle(watcher, 0, 1000, 60000);
    // The second of quiet that told of the settling costs nothing worth counting.
    const double firstCpu = cpuMilliseconds() - cpuBefore;
    std::printf("first window, a page of %d words (%d characters shown), light preview %s:\n",
                words, controller->editorView()->textView()->textLength(),
                controller->editorView()->isPreviewVisible() ? "shown" : "hidden");
    std::printf(
        "  window built %6lld ms   text painted %6lld ms   settled %6lld ms   CPU %6.0f ms\n",
        qlonglong(built), qlonglong(firstPaint), qlonglong(firstSettled), firstCpu);

    ULSidebarView *outline = controller->sidebar()->outlineView();
    ULSidebarModel *model = controller->sidebar()->model();
    const QModelIndex bookRow = model->index(int(ULSection::Book), 0);
    Figures paint;
    Figures settled;
    Figures cpu;
    for (int i = 0; i < switches; ++i) {
        // Chapters 2 to 11 in turn.
        const QModelIndex row = model->index(1 + i % chapters, 0, bookRow);
        watcher.firstTextPaint = -1;
        watcher.lastPaint = -1;
        const double cpuStart = cpuMilliseconds();
        const qint64 start = watcher.clock.elapsed();
        outline->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
        runUntil([&] {
            return watcher.firstTextPaint >= 0 || watcher.clock.elapsed() - start > 10000;
        });
        paint.values.append(double(watcher.firstTextPaint - start));
        settled.values.append(double(settle(watcher, start, 500, 10000)));
        cpu.values.append(cpuMilliseconds() - cpuStart);
    }
    std::printf("page switch, chapters of 4,000 words (%d switches):\n", switches);
    std::printf("  first paint ms  %s\n", qPrintable(paint.line()));
    std::printf("  settled ms      %s\n", qPrintable(settled.line()));
    std::printf("  CPU ms          %s\n", qPrintable(cpu.line()));

    // What the switches left to do, done.
    settle(watcher, watcher.clock.elapsed(), 1000, 10000);
    QApplication::setCursorFlashTime(flashTime > 0 ? flashTime : 1000);
    // The caret's timer starts with the focus, at the rate of that moment.
    controller->sidebar()->outlineView()->setFocus();
    controller->editorView()->textView()->setFocus();
    // A click in the text, as the writer's last act before the minute without a key.
    QWidget *viewport = controller->editorView()->textView()->viewport();
    const QPointF inText(viewport->width() / 2.0, 40);
    QMouseEvent press(QEvent::MouseButtonPress, inText, viewport->mapToGlobal(inText),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, inText, viewport->mapToGlobal(inText),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &release);
    watcher.countTimers = true;

    const double idleCpu = cpuMilliseconds();
    const long idleSwitches = contextSwitches();
    const qint64 idleStart = watcher.clock.elapsed();
    {
        // No polling here: the loop sleeps until the window's own timers wake it.
        QEventLoop loop;
        QTimer::singleShot(idleSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double perMinute = 60.0 / ((watcher.clock.elapsed() - idleStart) / 1000.0);
    std::printf("idle %d s after a click in the text, window active, caret at %d ms:\n",
                idleSeconds, flashTime > 0 ? flashTime / 2 : 500);
    std::printf("  CPU %.0f ms/min   context switches %.0f/min   timer events %.0f/min\n",
                (cpuMilliseconds() - idleCpu) * perMinute,
                double(contextSwitches() - idleSwitches) * perMinute, watcher.timers * perMinute);
    QList<QPair<int, QString>> receivers;
    for (auto it = watcher.timersByReceiver.cbegin(); it != watcher.timersByReceiver.cend(); ++it)
        receivers.append({it.value(), it.key()});
    std::sort(receivers.begin(), receivers.end(),
              [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &receiver : receivers)
        std::printf("    %6.0f/min  %s\n", receiver.first * perMinute,
                    qPrintable(receiver.second));
    return 0;
}
