// Measures the two preview engines on the same pages and prints them side by side: how long a
// page takes to show, what the whole process tree holds in memory, how long an update after one
// typed key takes, and one wheel step of scrolling.
//
// Each engine runs in a fresh child process of its own (this program started again with
// --engine web|light), so that the web engine's helpers and heap never count for the light
// engine. Usage: preview-bench [--engines web,light] [--words N] [--chapter N] [--updates N]
// [--steps N] [--verbose]; a child alone: preview-bench --engine web|light --scenario
// all|update|scroll, which prints "UL-RESULT key value" lines.
#include "ULProcessTreeMemory.h"
#include "ULSamplePage.h"

#include "ULEditorView.h"
#include "ULLitePreview.h"
#include "ULLiteView.h"
#include "ULLocalization.h"
#include "ULMarkdown.h"
#include "ULPageTextView.h"
#include "ULPreferences.h"
#include "ULPreview.h"
#include "ULPreviewEngine.h"
#include "ULTheme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QKeyEvent>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextStream>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <unistd.h>

namespace {

// Chosen to fill a few screens and a small novel.
constexpr int DefaultChapterWords = 3000;
// The labels in Rows spell this size out as "100k", so a new default here needs new labels there.
constexpr int DefaultPageWords = 100000;
// An odd number of runs gives the median a true middle value. With fewer runs than
// EditsBeforeMemory, mem.edits is never reported and its row shows a dash.
constexpr int DefaultUpdateRuns = 11;
// The mem.edits labels say "five", so they go with this value.
constexpr int EditsBeforeMemory = 5;
constexpr int DefaultScrollSteps = 20;
// The web engine's helpers keep working for a while after a page shows.
constexpr int SettleMilliseconds = 1500;
// In milliseconds, like the other waits; it is what waitFor() uses when the caller gives no limit.
constexpr int Timeout = 60000;

// The trailing space belongs to the tag: parseResults() cuts off exactly these ten characters and
// expects the key right after them.
const char ResultTag[] = "UL-RESULT ";

// One clock for the whole process, so that times taken in event filters, signal handlers and
// measuring loops can be subtracted from each other. main() starts it before anything calls now(),
// since an unstarted QElapsedTimer gives no meaningful time.
QElapsedTimer &benchClock()
{
    static QElapsedTimer timer;
    return timer;
}

double now()
{
    // Nanoseconds to milliseconds, keeping the fraction: 2,500,000 ns becomes 2.5.
    return double(benchClock().nsecsElapsed()) / 1e6;
}

// Runs the event loop until the condition holds; a fine timer wakes the loop so that a
// condition set outside an event is seen too, without spinning.
bool waitFor(const std::function<bool()> &condition, int milliseconds = Timeout)
{
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(1);
    QElapsedTimer elapsed;
    elapsed.start();
    // The condition is tested before the time limit and before any event is handled, so one that
    // already holds returns at once. A condition may itself call waitFor(), as the web scroll
    // measure does; each call has its own tick and its own clock.
    while (!condition()) {
        if (elapsed.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Waits while still running the event loop, unlike a sleep, so timers, paints and the engine's
// replies go on. The extra second on the limit lets the condition, not the timeout, end the wait.
void idle(int milliseconds)
{
    QElapsedTimer elapsed;
    elapsed.start();
    waitFor([&elapsed, milliseconds] { return elapsed.elapsed() >= milliseconds; },
            milliseconds + 1000);
}

double median(QList<double> values)
{
    // Takes the element at size / 2 without averaging: of 11 values the sixth smallest, of 20 the
    // eleventh. An empty list gives -1, which cell() prints as a dash.
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

double worst(const QList<double> &values)
{
    return values.isEmpty() ? -1 : *std::max_element(values.begin(), values.end());
}

void report(const char *key, double value)
{
    // Flushed line by line, so the figures measured before a crash or a kill still reach the
    // parent.
    std::printf("%s%s %.3f\n", ResultTag, key, value);
    std::fflush(stdout);
}

// Times every paint of a widget, start and end, by delivering the paint event itself.
class PaintWatch : public QObject
{
public:
    // Both times come from now(), in milliseconds.
    struct Paint
    {
        double start;
        double end;
    };

    // The watch is a child of the widget it filters, so the widget deletes it.
    explicit PaintWatch(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }

    // The end of the first paint that started at or after `time`, or -1.
    double paintedAfter(double time) const
    {
        // Paints are stored in the order they happened, so the first match is the earliest. One
        // that began before `time` is skipped even if it ended later, because it may show the old
        // content.
        for (const Paint &paint : m_paints) {
            if (paint.start >= time)
                return paint.end;
        }
        return -1;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // sendEvent() below passes through this same filter again. m_inside lets that second pass
        // reach the widget; without it the filter would call itself without end.
        if (event->type() != QEvent::Paint || m_inside)
            return false;
        m_inside = true;
        const double start = now();
        QCoreApplication::sendEvent(watched, event);
        // now() is read here after the delivery has returned, which makes it the end of the paint.
        m_paints.append({start, now()});
        m_inside = false;
        // The widget already received the event above; returning true keeps Qt from delivering it
        // a second time.
        return true;
    }

private:
    QList<Paint> m_paints;
    bool m_inside = false;
};

// The editor's preview timer: when it fires and when its handler (conversion, replacement or
// its request, word count) returns.
class TimerWatch : public QObject
{
public:
    // Same arrangement as PaintWatch: the timer owns its watch, and the filter delivers the event
    // itself in order to time it.
    explicit TimerWatch(QTimer *timer) : QObject(timer) { timer->installEventFilter(this); }

    // Goes up after the handler has returned, so whoever sees a new count finds firedAt and
    // handledAt both belonging to that firing.
    int fires = 0;
    double firedAt = -1;
    double handledAt = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Lets the nested delivery through, as in PaintWatch, along with the events that are not
        // timer events.
        if (event->type() != QEvent::Timer || m_inside)
            return false;
        m_inside = true;
        firedAt = now();
        QCoreApplication::sendEvent(watched, event);
        handledAt = now();
        ++fires;
        m_inside = false;
        return true;
    }

private:
    bool m_inside = false;
};

// Recognises the timer by its traits, as it is not looked up by name: a single-shot direct child
// of the editor whose interval is PreviewDelay. The first match wins, and timers deeper in the
// preview's widgets are left out. If the editor starts to build its timer another way, this
// returns null and runEngine() stops.
QTimer *previewTimer(ULEditorView *editor)
{
    const QList<QTimer *> timers =
        editor->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    for (QTimer *timer : timers) {
        if (timer->isSingleShot() && timer->interval() == ULEditorView::PreviewDelay)
            return timer;
    }
    return nullptr;
}

// What a child measures. "all" is the run that the table shows; "update" and "scroll" load only
// the long page and repeat one measure, for a profiler.
struct Options
{
    // Empty means that this process is the parent; any value other than "web" runs the light
    // engine.
    QString engine;
    QString scenario = QStringLiteral("all");
    int chapterWords = DefaultChapterWords;
    int pageWords = DefaultPageWords;
    int updateRuns = DefaultUpdateRuns;
    int scrollSteps = DefaultScrollSteps;
};

// One engine in one process: an editor shown in a window, its signals and the watches.
struct Session
{
    Options options;
    ULPreviewEngine::Kind kind = ULPreviewEngine::Kind::Light;
    // The window and the editor belong to runEngine()'s stack frame and to Qt's parent chain; the
    // session only points at them.
    QWidget *window = nullptr;
    ULEditorView *editor = nullptr;
    // Stays null for the web engine, whose frames are timed through the page's script instead.
    PaintWatch *paints = nullptr;
    TimerWatch *timer = nullptr;
    // These counters only go up. A measure notes the count before it acts and waits for a higher
    // one, so a signal that arrives during the action itself is not missed.
    int loads = 0;
    int updates = 0;
    double loadAt = -1;
    double updateAt = -1;

    bool light() const { return kind == ULPreviewEngine::Kind::Light; }

    // Null when the editor's preview is not a ULLitePreview, which is how runEngine() checks that
    // it got the engine it asked for.
    ULLiteView *liteView() const
    {
        auto *lite = qobject_cast<ULLitePreview *>(editor->preview());
        return lite ? lite->view() : nullptr;
    }

    // The widget that receives the user's wheel: the web view's render widget, or the light
    // view's viewport.
    QWidget *wheelTarget() const
    {
        if (ULLiteView *view = liteView())
            return view->viewport();
        QWidget *view = editor->preview()->widget();
        return view->focusProxy() ? view->focusProxy() : view;
    }
};

// The web engine: two animation frames after now, so that the frame holding the page as it is
// now has been produced. Returns when the second frame's callback ran, or -1.
double webFrameAfter(ULPreview *preview)
{
    // Shared with the callbacks through a shared_ptr, since an answer may still arrive after the
    // wait has timed out and this function has returned.
    struct State
    {
        // Set when the script that clears window.ulBenchFrame has answered. Asking earlier could
        // read the true left behind by the previous call.
        bool armed = false;
        // Keeps a single question under way: the next one is sent only after the last answer came
        // back false.
        bool asking = false;
        bool seen = false;
        double at = -1;
    };
    auto state = std::make_shared<State>();
    preview->evaluate(
        QStringLiteral("window.ulBenchFrame = false;"
                       "requestAnimationFrame(function () {"
                       "  requestAnimationFrame(function () { window.ulBenchFrame = true; });"
                       "}); true;"),
        [state](const QVariant &) { state->armed = true; });
    const bool seen = waitFor([preview, state] {
        if (state->seen)
            return true;
        // The condition runs again at least at each tick, and asks again whenever the last answer
        // was false. The time kept is when the true answer arrives here, so it includes the trip
        // from the page to this process.
        if (state->armed && !state->asking) {
            state->asking = true;
            preview->evaluate(QStringLiteral("window.ulBenchFrame === true"),
                              [state](const QVariant &result) {
                                  state->asking = false;
                                  if (result.toBool() && !state->seen) {
                                      state->seen = true;
                                      state->at = now();
                                  }
                              });
        }
        return false;
    });
    return seen ? state->at : -1;
}

// The web page's vertical scroll offset, read through the page's own script.
double webScrollY(ULPreview *preview)
{
    // NaN marks "no answer yet", because 0 is a real offset: that of a page at its top.
    auto value = std::make_shared<double>(std::numeric_limits<double>::quiet_NaN());
    preview->evaluate(QStringLiteral("window.scrollY"),
                      [value](const QVariant &result) { *value = result.toDouble(); });
    waitFor([value] { return !std::isnan(*value); }, 10000);
    return *value;
}

// The end of the first paint of the page after `time`.
double paintedAfter(Session &session, double time)
{
    if (session.light()) {
        double end = -1;
        // The condition stores the result as it tests it, so after a timeout `end` is still -1.
        waitFor([&] { return (end = session.paints->paintedAfter(time)) >= 0; });
        return end;
    }
    // The frames are counted from this call and `time` is not used, so callers must ask straight
    // after the event they are timing.
    return webFrameAfter(session.editor->preview());
}

// Writes a family of keys: for "mem.page" the tree's total, then mem.page.processes and
// mem.page.self, and mem.page.rss only when some process gave no PSS. cell() joins the first,
// second and last into one cell, while the .self figures have rows of their own.
void reportMemory(const char *key)
{
    idle(SettleMilliseconds);
    const ULProcessTreeMemory::Figure figure =
        ULProcessTreeMemory::measure(QCoreApplication::applicationPid());
    // Kilobytes to megabytes: 204800 is reported as 200.000.
    report(key, double(figure.kilobytes) / 1024.0);
    report((QByteArray(key) + ".processes").constData(), figure.processes);
    const qint64 self = ULProcessTreeMemory::processKilobytes(QCoreApplication::applicationPid());
    report((QByteArray(key) + ".self").constData(), double(self) / 1024.0);
    if (!figure.proportional)
        report((QByteArray(key) + ".rss").constData(), 1);
}

bool showPage(Session &session, const QString &text, const QByteArray &name)
{
    // Noted before setText(), so a load signalled during the call itself still counts as new.
    const int loadsBefore = session.loads;
    const double start = now();
    session.editor->setText(text, QUrl());
    // The time until setText() returns, which says nothing yet about whether the page has loaded.
    report((name + ".settext").constData(), now() - start);
    if (!waitFor([&] { return session.loads > loadsBefore; })) {
        std::fprintf(stderr, "the preview never loaded the %s\n", name.constData());
        return false;
    }
    report((name + ".loaded").constData(), session.loadAt - start);
    // The search for a paint begins at the load, but the figure reported is counted from
    // setText(), so "painted" includes "loaded".
    const double painted = paintedAfter(session, session.loadAt);
    report((name + ".painted").constData(), painted < 0 ? -1 : painted - start);
    return true;
}

// Sends the events straight to the view, without the window system. sendEvent() returns once they
// are handled, so timing this call times the view's whole response to the key.
void typeKey(QWidget *view, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(view, &press);
    QCoreApplication::sendEvent(view, &release);
}

// One letter typed into a word in the middle of the page, then the update that the pause in
// typing brings, timed from the moment the 0.3 s timer fires.
bool measureUpdates(Session &session)
{
    ULPageTextView *view = session.editor->textView();
    view->setFocus();
    QTextCursor cursor = view->textCursor();
    // With 600,000 characters this is position 300,000. Going on to the end of the word makes the
    // typed letter lengthen a word instead of starting a new one.
    cursor.setPosition(int(view->document()->characterCount() / 2));
    cursor.movePosition(QTextCursor::EndOfWord);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
    // Lets the focus change and the scroll to the cursor finish, so the first keystroke does not
    // pay for them.
    idle(500);

    QList<double> keystrokes, updates, handlers, painted;
    int reloads = 0;
    // The cursor moves along with the typing, so the runs lengthen the same word by one "e" each
    // and the page hardly changes between the first and the last.
    for (int run = 0; run < session.options.updateRuns; ++run) {
        const int firesBefore = session.timer->fires;
        const int updatesBefore = session.updates;
        const int loadsBefore = session.loads;
        const double keyStart = now();
        typeKey(view, Qt::Key_E, QStringLiteral("e"));
        keystrokes.append(now() - keyStart);
        const bool answered = waitFor([&] {
            // Both parts are needed: the timer's handler must have returned, so that its times are
            // those of this run, and the preview must have answered with an update or a reload.
            return session.timer->fires > firesBefore &&
                   (session.updates > updatesBefore || session.loads > loadsBefore);
        });
        if (!answered) {
            std::fprintf(stderr, "the preview never answered update %d\n", run + 1);
            return false;
        }
        const double fired = session.timer->firedAt;
        handlers.append(session.timer->handledAt - fired);
        if (session.loads > loadsBefore) {
            // Not an in-place update: the whole page was loaded again. Counted, not timed.
            ++reloads;
        } else {
            updates.append(session.updateAt - fired);
            // The paint is looked for from the update on but counted from the timer's firing, like
            // the update itself, so the two figures can be compared.
            const double end = paintedAfter(session, session.updateAt);
            if (end >= 0)
                painted.append(end - fired);
        }
        // Done between two runs, so its settling time enters none of the timings.
        if (run + 1 == EditsBeforeMemory)
            reportMemory("mem.edits");
        idle(100);
    }
    // If every run ended in a reload, the lists of updates and paints are empty and their figures
    // are -1, shown as dashes; update.reloads then tells why.
    report("keystroke.median", median(keystrokes));
    report("update.median", median(updates));
    report("update.worst", worst(updates));
    report("update.handler.median", median(handlers));
    // The conversion is the same for both engines; timed apart, it shows what the engine adds.
    QList<double> conversions;
    // Converts the text as the edits left it and drops the result. No preview is involved, so the
    // time is that of the conversion alone.
    for (int run = 0; run < 5; ++run) {
        const double start = now();
        ULMarkdown::HTMLFromMarkdown(session.editor->text());
        conversions.append(now() - start);
    }
    report("update.conversion.median", median(conversions));
    report("update.painted.median", median(painted));
    report("update.painted.worst", worst(painted));
    report("update.reloads", reloads);
    return true;
}

// One notch of a common mouse wheel: Qt counts in eighths of a degree, so 120 is 15 degrees, and
// the minus sign scrolls towards the end of the page. The pixel delta is left empty, and the
// pointer is placed at the centre of the target.
QWheelEvent wheelDown(QWidget *target)
{
    const QPointF position(target->width() / 2.0, target->height() / 2.0);
    return QWheelEvent(position, target->mapToGlobal(position), QPoint(), QPoint(0, -120),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
}

// Light engine: the wheel's synchronous scroll plus a synchronous repaint of the viewport.
void measureLiteScroll(Session &session)
{
    ULLiteView *view = session.liteView();
    QWidget *target = session.wheelTarget();
    QList<double> steps, wheels, repaints;
    int moved = 0;
    for (int step = 0; step < session.options.scrollSteps; ++step) {
        // Compared after the step to count those that really moved the view; at the end of the
        // page a wheel step changes nothing, and "moved" falls below "steps".
        const int before = view->verticalScrollBar()->value();
        QWheelEvent wheel = wheelDown(target);
        const double start = now();
        QCoreApplication::sendEvent(target, &wheel);
        const double scrolled = now();
        // repaint() paints before it returns, where update() would only ask for a paint. That is
        // what allows the whole step to be timed in a straight line.
        view->viewport()->repaint();
        // With start at 10.0, scrolled at 10.5 and the repaint done at 13.0, the step is 3.0, of
        // which 0.5 for the wheel and 2.5 for the repaint.
        steps.append(now() - start);
        wheels.append(scrolled - start);
        repaints.append(now() - scrolled);
        moved += view->verticalScrollBar()->value() != before ? 1 : 0;
        idle(30);
    }
    // The same steps as the program takes them: the scroll asks for an update, and the paint
    // comes when the event loop gets to it (a scroll that repaints only what it uncovers shows
    // here, not above, where the whole viewport is repainted).
    QList<double> natural;
    // Goes on from where the first loop left the page, so the two loops together need room for
    // twice scrollSteps notches.
    for (int step = 0; step < session.options.scrollSteps; ++step) {
        QWheelEvent wheel = wheelDown(target);
        const double start = now();
        QCoreApplication::sendEvent(target, &wheel);
        // Relies on PaintWatch for the end of the paint. A step with no paint before the timeout
        // leaves no figure.
        const double end = paintedAfter(session, start);
        if (end >= 0)
            natural.append(end - start);
        idle(30);
    }
    report("scroll.median", median(steps));
    report("scroll.worst", worst(steps));
    report("scroll.natural.median", median(natural));
    report("scroll.natural.worst", worst(natural));
    report("scroll.wheel.median", median(wheels));
    report("scroll.repaint.median", median(repaints));
    report("scroll.steps", session.options.scrollSteps);
    report("scroll.moved", moved);
}

// Web engine: the wheel goes to the render widget; the step counts until the page's own
// window.scrollY is seen to change, and, apart, until it stops moving (smooth scrolling).
void measureWebScroll(Session &session)
{
    ULPreview *preview = session.editor->preview();
    QWidget *target = session.wheelTarget();
    QList<double> steps, settled;
    int moved = 0;
    for (int step = 0; step < session.options.scrollSteps; ++step) {
        // Read before the clock starts, so this trip to the page is not part of the step.
        const double before = webScrollY(preview);
        QWheelEvent wheel = wheelDown(target);
        const double start = now();
        QCoreApplication::sendEvent(target, &wheel);
        double seen = before;
        const bool changed = waitFor(
            [&] {
                // Each look is a full question and answer with the page, so the time of a step
                // includes the trip that brought the news.
                seen = webScrollY(preview);
                return seen != before;
            },
            3000);
        // A step that moves nothing within three seconds enters no timing; it shows only as a gap
        // between scroll.moved and scroll.steps.
        if (!changed)
            continue;
        steps.append(now() - start);
        ++moved;
        // Settled once two reads 50 ms apart agree.
        double last = seen;
        for (;;) {
            idle(50);
            const double current = webScrollY(preview);
            if (current == last)
                break;
            last = current;
        }
        // The last 50 ms pause only confirmed that the page had stopped, so it is taken off again.
        // The figure is still no finer than the 50 ms between two looks.
        settled.append(now() - start - 50);
    }
    report("scroll.median", median(steps));
    report("scroll.worst", worst(steps));
    report("scroll.settled.median", median(settled));
    report("scroll.steps", session.options.scrollSteps);
    report("scroll.moved", moved);
}

// The order is part of the measurement: bare process, empty editor, chapter, long page, edits,
// then scrolling, with each memory figure taken on top of the earlier stages. Returns 0 when done,
// 2 when the web engine is unavailable and 1 for any other failure, with the reason on stderr for
// the parent to pick up.
int runEngine(const Options &options)
{
    Session session;
    session.options = options;
    const bool all = options.scenario == QLatin1String("all");
    session.kind = options.engine == QLatin1String("web") ? ULPreviewEngine::Kind::Web
                                                          : ULPreviewEngine::Kind::Light;
    // Before the web engine's module is loaded: what the bare process holds.
    reportMemory("mem.start");
    if (session.kind == ULPreviewEngine::Kind::Web && !ULPreviewEngine::isWebEngineAvailable()) {
        std::fprintf(stderr, "the web engine is not available: %s\n",
                     qPrintable(ULPreviewEngine::webEngineError()));
        return 2;
    }
    // The factory is handed to code outside this function, so it captures a copy of the kind and
    // not the session, which ends with this call.
    const ULPreviewEngine::Kind kind = session.kind;
    ULEditorView::setPreviewFactory([kind](QWidget *parent) {
        return ULPreviewEngine::createPreview(kind, parent, ULTheme::paperColor());
    });
    // Without a visible preview there would be nothing to measure. The value goes into the
    // temporary home that main() set up.
    ULPreferences::setValue(QLatin1String(ULEditorView::PreviewVisibleKey), true);
    // Both texts are made before mem.empty is taken, so their own size is already in that figure
    // and does not appear as growth when a page is shown.
    const QString chapter = samplePage(options.chapterWords);
    const QString page = samplePage(options.pageWords);

    // Declared after the session, so the window and its editor are destroyed first, while the
    // session that the signal handlers refer to still exists.
    QWidget window;
    window.resize(1360, 860);
    session.window = &window;
    session.editor = new ULEditorView(&window);
    session.editor->resize(window.size());
    // Connected before the window is shown, so that the load of the empty page is counted and
    // start.loaded has its time.
    QObject::connect(session.editor, &ULEditorView::previewDidLoad, session.editor, [&session] {
        session.loadAt = now();
        ++session.loads;
    });
    QObject::connect(session.editor, &ULEditorView::previewDidUpdate, session.editor, [&session] {
        session.updateAt = now();
        ++session.updates;
    });
    QTimer *timer = previewTimer(session.editor);
    if (!timer) {
        std::fprintf(stderr, "the editor's preview timer was not found\n");
        return 1;
    }
    session.timer = new TimerWatch(timer);

    const double shown = now();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) ||
        !waitFor([&session] { return session.editor->isPreviewLoaded(); })) {
        std::fprintf(stderr, "the preview never started\n");
        return 1;
    }
    report("start.loaded", session.loadAt - shown);
    // Catches a mismatch both ways: a light run without a ULLiteView and a web run that has one.
    // Otherwise figures could end up under the wrong engine's name.
    if (session.light() != (session.liteView() != nullptr)) {
        std::fprintf(stderr, "the editor did not make a preview of the engine asked for\n");
        return 1;
    }
    // Only the light engine gets a paint watch, on the viewport, where its page is painted.
    if (ULLiteView *view = session.liteView())
        session.paints = new PaintWatch(view->viewport());
    reportMemory("mem.empty");

    if (all) {
        if (!showPage(session, chapter, "chapter"))
            return 1;
        reportMemory("mem.chapter");
    }
    if (!showPage(session, page, "page"))
        return 1;
    reportMemory("mem.page");
    // The scenario is tested first, so a "scroll" run skips the edits altogether and is not taken
    // for a failed one.
    if ((all || options.scenario == QLatin1String("update")) && !measureUpdates(session))
        return 1;
    // An "update" run ends here, and so does one with an unknown scenario, after only loading the
    // long page.
    if (!all && options.scenario != QLatin1String("scroll"))
        return 0;
    if (session.light())
        measureLiteScroll(session);
    else
        measureWebScroll(session);
    return 0;
}

// --- The parent: starts one child per engine and prints their figures side by side. ---

struct Row
{
    // Must be the exact key given to report(); one that matches nothing shows dashes in both
    // columns.
    const char *key;
    const char *label;
    // Empty for plain counts, whose label then gets no brackets.
    const char *unit;
    // Printed as it stands: no figure is compared with it, and missing it does not change the exit
    // code.
    const char *target; // the light engine's target, or empty
};

// Printed in this order. A reported key without a row, such as mem.start.self, is left out of the
// table. Some rows fill one column only: scroll.natural comes from the light engine,
// scroll.settled from the web engine.
const Row Rows[] = {
    {"start.loaded", "engine start: window shown -> empty page loaded", "ms", ""},
    {"chapter.settext", "chapter: setText() call itself", "ms", ""},
    {"chapter.loaded", "chapter: setText() -> previewDidLoad", "ms", ""},
    {"chapter.painted", "chapter: setText() -> painted", "ms", ""},
    {"page.settext", "100k page: setText() call itself", "ms", ""},
    {"page.loaded", "100k page: setText() -> previewDidLoad", "ms", ""},
    {"page.painted", "100k page: setText() -> painted", "ms", ""},
    {"keystroke.median", "one key typed mid-page (text view), median", "ms", ""},
    {"update.median", "update: timer fired -> previewDidUpdate, median", "ms", "< 50"},
    {"update.worst", "update: timer fired -> previewDidUpdate, worst", "ms", "< 50"},
    {"update.handler.median", "update: timer handler returned, median", "ms", ""},
    {"update.conversion.median", "  of which HTMLFromMarkdown alone, median", "ms", ""},
    {"update.painted.median", "update: timer fired -> painted, median", "ms", ""},
    {"update.painted.worst", "update: timer fired -> painted, worst", "ms", ""},
    {"update.reloads", "update: full reloads instead of in place", "", ""},
    {"scroll.median", "wheel step on 100k page, median", "ms", "< 5"},
    {"scroll.worst", "wheel step on 100k page, worst", "ms", "< 5"},
    {"scroll.natural.median", "wheel step -> next paint via event loop, median", "ms", ""},
    {"scroll.natural.worst", "wheel step -> next paint via event loop, worst", "ms", ""},
    {"scroll.wheel.median", "  of which the wheel event (scroll), median", "ms", ""},
    {"scroll.repaint.median", "  of which the repaint, median", "ms", ""},
    {"scroll.settled.median", "wheel step until scrolling stops, median", "ms", ""},
    {"scroll.steps", "wheel steps sent", "", ""},
    {"scroll.moved", "wheel steps that moved the page", "", ""},
    {"mem.start", "memory (PSS, tree): before any editor", "MB", ""},
    {"mem.empty", "memory: editor shown, empty page", "MB", ""},
    {"mem.chapter", "memory: chapter shown", "MB", ""},
    {"mem.page", "memory: 100k page shown", "MB", ""},
    {"mem.edits", "memory: after five one-key edits", "MB", ""},
    {"mem.empty.self", "memory: empty page, main process only", "MB", ""},
    {"mem.chapter.self", "memory: chapter shown, main process only", "MB", ""},
    {"mem.page.self", "memory: 100k page shown, main process only", "MB", ""},
    {"mem.edits.self", "memory: after five edits, main process only", "MB", ""},
};

QHash<QString, double> parseResults(const QByteArray &output)
{
    QHash<QString, double> results;
    for (const QByteArray &line : output.split('\n')) {
        // Anything else the child prints on its standard output is passed over.
        if (!line.startsWith(ResultTag))
            continue;
        // sizeof counts the closing zero, hence the - 1. "UL-RESULT update.median 12.345" leaves
        // "update.median 12.345", which splits into the key and its value.
        const QList<QByteArray> parts = line.mid(int(sizeof(ResultTag)) - 1).split(' ');
        if (parts.size() == 2)
            results.insert(QString::fromUtf8(parts.at(0)), parts.at(1).toDouble());
    }
    return results;
}

QString cell(const QHash<QString, double> &results, const char *key)
{
    const auto found = results.constFind(QString::fromLatin1(key));
    // A figure never reported and one reported as -1 look the same here: both mean there is no
    // measure.
    if (found == results.constEnd() || found.value() < 0)
        return QStringLiteral("-");
    const QString processes = QString::fromLatin1(key) + QStringLiteral(".processes");
    const QByteArray name(key);
    const bool count =
        name.endsWith(".reloads") || name.endsWith(".moved") || name.endsWith(".steps");
    // Counts and values from 100 up lose their decimals, the others keep one: 12.34 gives "12.3",
    // 123.4 gives "123" and 3 reloads give "3".
    QString text = QString::number(found.value(), 'f', count || found.value() >= 100 ? 0 : 1);
    // A memory figure of 412 over five processes reads "412 (5p)".
    if (results.contains(processes))
        text += QStringLiteral(" (%1p)").arg(int(results.value(processes)));
    if (results.contains(QString::fromLatin1(key) + QStringLiteral(".rss")))
        text += QStringLiteral(" rss");
    return text;
}

// Runs the children one after the other, so the engines never compete for the processor. The table
// goes to stdout, while progress and the children's messages go to stderr.
int runParent(const QStringList &engines, const QStringList &passOn, bool verbose)
{
    QHash<QString, QHash<QString, double>> results;
    QHash<QString, QString> failures;
    for (const QString &engine : engines) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A platform chosen by the caller is kept, for instance to measure on a real screen;
        // otherwise no display is needed.
        if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Chromium refuses to start its sandbox as root, so the web engine would not run there
        // without this flag.
        if (geteuid() == 0)
            environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                               QStringLiteral("--no-sandbox"));
        QProcess child;
        child.setProcessEnvironment(environment);
        std::fprintf(stderr, "measuring the %s engine...\n", qPrintable(engine));
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("--engine"), engine, QStringLiteral("--scenario"),
                                QStringLiteral("all")} +
                        passOn);
        // Ten minutes for a whole run. QProcess gathers both output channels during the wait, so a
        // child that prints a lot does not block on a full pipe.
        const bool finished = child.waitForFinished(10 * 60 * 1000);
        const QByteArray output = child.readAllStandardOutput();
        const QByteArray errors = child.readAllStandardError();
        if (verbose)
            std::fprintf(stderr, "%s", errors.constData());
        // Stored before the exit is judged, so a child that failed halfway still shows the figures
        // it had reported.
        results.insert(engine, parseResults(output));
        if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            if (!finished)
                child.kill();
            // The last line on stderr serves as the reason. Trimming first keeps the final line
            // break from making that line empty.
            const QList<QByteArray> lines = errors.trimmed().split('\n');
            failures.insert(engine, QString::fromUtf8(lines.isEmpty() ? "" : lines.last()));
        }
    }

    std::printf("%-58s %12s %12s %7s %9s\n", "", "web", "light", "target", "light/web");
    for (const Row &row : Rows) {
        const QString label = QString::fromLatin1(row.label) +
                              (row.unit[0] ? QStringLiteral(" [%1]").arg(row.unit) : QString());
        const QHash<QString, double> web = results.value(QStringLiteral("web"));
        const QHash<QString, double> light = results.value(QStringLiteral("light"));
        const QString key = QString::fromLatin1(row.key);
        QString ratio;
        // Only memory rows get a ratio. value() gives 0 for a missing key, so the test on the web
        // figure also prevents a division by zero. 100 MB against 400 MB prints 0.25.
        if (key.startsWith(QLatin1String("mem.")) && web.value(key) > 0 && light.contains(key))
            ratio = QString::number(light.value(key) / web.value(key), 'f', 2);
        std::printf("%-58s %12s %12s %7s %9s\n", qPrintable(label), qPrintable(cell(web, row.key)),
                    qPrintable(cell(light, row.key)), row.target, qPrintable(ratio));
    }
    std::printf("\nMemory targets: the light engine's program under a third of the web engine's "
                "(see program-memory.sh for the real program).\n"
                "Painted: light = end of the first paint of the view after the load or update; "
                "web = the second requestAnimationFrame callback after it, read through "
                "evaluate().\nWeb wheel step: until window.scrollY is seen to change through "
                "evaluate(); light: the synchronous scroll plus viewport()->repaint().\n"
                "(Np) = processes in the tree.\n");
    for (auto it = failures.constBegin(); it != failures.constEnd(); ++it)
        std::printf("the %s engine's run failed: %s\n", qPrintable(it.key()),
                    qPrintable(it.value()));
    // One failed engine is enough for exit code 1, even though the table was printed.
    return failures.isEmpty() ? 0 : 1;
}

// Uses the first occurrence of the name. If the name is absent, or is the last argument with
// nothing after it, the fallback is returned.
QString argumentAfter(const QStringList &arguments, const QString &name, const QString &fallback)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : fallback;
}

// Zero, negative numbers and text that is not a number all give the fallback: "--steps 0" still
// runs 20 steps.
int countAfter(const QStringList &arguments, const QString &name, int fallback)
{
    bool ok = false;
    const int value = argumentAfter(arguments, name, QString()).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before anything that calls now().
    benchClock().start();
    // Read from argv and not from an application object, because the arguments decide which kind
    // of application is built, and a child has to set its environment before building it.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    Options options;
    options.engine = argumentAfter(arguments, QStringLiteral("--engine"), QString());
    options.scenario = argumentAfter(arguments, QStringLiteral("--scenario"), options.scenario);
    options.chapterWords = countAfter(arguments, QStringLiteral("--chapter"), DefaultChapterWords);
    options.pageWords = countAfter(arguments, QStringLiteral("--words"), DefaultPageWords);
    options.updateRuns = countAfter(arguments, QStringLiteral("--updates"), DefaultUpdateRuns);
    options.scrollSteps = countAfter(arguments, QStringLiteral("--steps"), DefaultScrollSteps);

    // The parent shows no window, so a QCoreApplication is enough and no display platform gets
    // loaded.
    if (options.engine.isEmpty()) {
        QCoreApplication app(argc, argv);
        const QStringList engines =
            argumentAfter(arguments, QStringLiteral("--engines"), QStringLiteral("web,light"))
                .split(QLatin1Char(','), Qt::SkipEmptyParts);
        // The sizes as they were understood, not as typed, so both children receive the same
        // numbers even where a default replaced a bad value.
        const QStringList passOn{
            QStringLiteral("--chapter"), QString::number(options.chapterWords),
            QStringLiteral("--words"),   QString::number(options.pageWords),
            QStringLiteral("--updates"), QString::number(options.updateRuns),
            QStringLiteral("--steps"),   QString::number(options.scrollSteps)};
        return runParent(engines, passOn, arguments.contains(QStringLiteral("--verbose")));
    }

    // Every run has a home of its own, which its web engine helpers inherit: the real
    // preferences and caches stay untouched.
    QTemporaryDir home;
    // Set before the QApplication exists, so that Qt and the helper processes see the temporary
    // folders from the start. `home` outlives the application object, and the folder is removed
    // when main() returns.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
    // The folder itself is private (0700), as a runtime folder must be.
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    // Does here what runParent() does for its children, for a child started by hand; a platform
    // already chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Under the parent the flag is already there and is not added twice. Flags set by the caller
    // are kept, with this one appended.
    if (geteuid() == 0 && !flags.contains("--no-sandbox"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --no-sandbox");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Umberleaf"));
    QApplication::setApplicationName(QStringLiteral("Umberleaf"));
    // A fixed language, so the figures do not vary with the language of the system.
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    return runEngine(options);
}
