/*
 * Lists a page's versions and compares one of them with the current text on detached threads,
 * which answer through queued calls run on the loader's own thread. A listing walks the history,
 * sends versions in batches, names the row to choose, then stays in Counter, counting and waiting
 * for scrolled rows until it is cancelled. A comparison runs once and ends with a filled document.
 * Thread and loader share a Task, and the order matters: the loader releases a task before
 * replacing it, so that nothing from an old task reaches the window after a new one starts.
 */
#include "ULPageHistoryLoader.h"

#include "ULHistoryPresentation.h"
#include "ULHistoryWords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTextDocument>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Atomic because listing and comparison threads, of several loaders at once, raise it.
std::atomic<qint64> blobsInflated{0};

// A closing window waits this long at most for its threads to notice they were let go, so that
// none is left inside the repository when the program ends soon after.
constexpr int EndingWaitMs = 100;
// Results are handed to the window at most this often, each hand-over a short turn of its loop.
constexpr qint64 ReportEveryMs = 30;
constexpr int FirstBatch = 50;
constexpr int LaterBatch = 500;

} // namespace

// What a thread and its loader share. The loader lets go of a task (`release`) before
// forgetting it; the thread reports through `post` only while it is held.
struct ULPageHistoryLoader::Task
{
    // Atomic so that the walk and the word comparison can poll it without taking the mutex.
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::condition_variable changed;
    // Null once released. It is set before the thread starts, so that first write needs no lock;
    // later accesses hold the mutex.
    ULPageHistoryLoader *receiver = nullptr;
    bool finished = false;

    // The queued call holds its own reference to the task, so the task outlives both the thread's
    // end and the loader's letting go of it.
    template <typename T, typename F> static void post(const std::shared_ptr<T> &task, F f)
    {
        // Held until the call is queued: release() needs the same mutex, so the loader cannot be
        // destroyed between the test of the receiver and its use.
        const std::lock_guard<std::mutex> locker(task->mutex);
        if (!task->receiver || task->cancelled)
            return;
        ULPageHistoryLoader *receiver = task->receiver;
        QMetaObject::invokeMethod(
            receiver,
            [task, receiver, f = std::move(f)] {
                // Tested again on the loader's thread, because the task may have been released
                // while the call sat in the queue. Without this, rows of an old listing would mix
                // with those of the new one.
                if (!task->cancelled)
                    f(receiver);
            },
            Qt::QueuedConnection);
    }
    void release()
    {
        // Set before the lock so that a polling thread sees it at once. Taking the mutex before
        // notifying matters too: a waiter that has just found its condition false is already
        // asleep when the notification comes, so it cannot miss it.
        cancelled = true;
        const std::lock_guard<std::mutex> locker(mutex);
        receiver = nullptr;
        changed.notify_all();
    }
    void finish()
    {
        const std::lock_guard<std::mutex> locker(mutex);
        finished = true;
        changed.notify_all();
    }
    // Takes a moment rather than a duration, so that several waits in a row can share one limit;
    // false when it passes first.
    bool waitForEnd(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock<std::mutex> locker(mutex);
        return changed.wait_until(locker, deadline, [this] { return finished; });
    }
};

struct ULPageHistoryLoader::Listing : Task
{
    // Under the mutex.
    int firstInView = 0;
    // With first at 0 this is an empty range: until the window reports its rows, none counts as in
    // view.
    int lastInView = -1;
    // Lets the waiting thread tell a real move from a spurious wake-up.
    bool viewMoved = false;
};

struct ULPageHistoryLoader::Comparing : Task
{
};

ULPageHistoryLoader::ULPageHistoryLoader(const QString &notebookFolder, const QString &page,
                                         QObject *parent)
    : QObject(parent), m_notebook(notebookFolder), m_page(page)
{
}

ULPageHistoryLoader::~ULPageHistoryLoader()
{
    // Computed once for both tasks, so the two waits together last about 100 ms at most, not 200.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(EndingWaitMs);
    // Both are released before either is waited for, so they wind down at the same time. A thread
    // that outlasts the deadline goes on with its own copies and its task, without touching the
    // loader.
    for (const std::shared_ptr<Task> &task :
         {std::shared_ptr<Task>(m_listing), std::shared_ptr<Task>(m_comparing)}) {
        if (task)
            task->release();
    }
    for (const std::shared_ptr<Task> &task :
         {std::shared_ptr<Task>(m_listing), std::shared_ptr<Task>(m_comparing)}) {
        if (task)
            (void)task->waitForEnd(deadline);
    }
}

qint64 ULPageHistoryLoader::blobsRead()
{
    return blobsInflated.load();
}

void ULPageHistoryLoader::load(const QString &currentText)
{
    if (m_listing)
        m_listing->release();
    auto task = std::make_shared<Listing>();
    task->receiver = this;
    // The window reports its rows when they move, which a reload need not cause, so the new
    // listing inherits the range of the old one.
    if (m_listing) {
        const std::lock_guard<std::mutex> locker(m_listing->mutex);
        task->firstInView = m_listing->firstInView;
        task->lastInView = m_listing->lastInView;
    }
    m_listing = task;
    // Everything is captured by value: the detached thread may outlive the loader and must not
    // read its members.
    std::thread([task, notebook = m_notebook, page = m_page, currentText] {
        runListing(task, notebook, page, currentText);
    }).detach();
}

void ULPageHistoryLoader::setRowsInView(int first, int last)
{
    if (!m_listing)
        return;
    const std::lock_guard<std::mutex> locker(m_listing->mutex);
    // An unchanged range does not wake the thread, which would otherwise go through its loop and
    // save again for nothing.
    if (first == m_listing->firstInView && last == m_listing->lastInView)
        return;
    m_listing->firstInView = first;
    m_listing->lastInView = last;
    m_listing->viewMoved = true;
    m_listing->changed.notify_all();
}

void ULPageHistoryLoader::cancelComparison()
{
    if (m_comparing)
        m_comparing->release();
    m_comparing.reset();
}

void ULPageHistoryLoader::compare(const ULHistory::Version &version, const QString &currentText,
                                  const QFont &font)
{
    cancelComparison();
    auto task = std::make_shared<Comparing>();
    task->receiver = this;
    m_comparing = task;
    // The line breaks are copied as they stand now; a later setLineBreaks() applies from the next
    // comparison on.
    std::thread([task, notebook = m_notebook, version, currentText, font,
                 lineBreaks = m_lineBreaks] {
        runComparison(task, notebook, version, currentText, font, lineBreaks);
    }).detach();
}

namespace {

// The texts of the versions read last, so that neighbours compared one after the other are
// read once.
class Texts
{
public:
    // Keeps a reference, so the history must outlive this object.
    explicit Texts(const ULHistory &history) : m_history(history) {}
    struct Text
    {
        QByteArray bytes;
        QString body;
    };
    // The reference holds only until the next call, which may clear or rearrange the table; a
    // caller that needs two texts copies the first before asking for the second.
    const Text &of(const QString &blob)
    {
        auto it = m_texts.constFind(blob);
        if (it != m_texts.constEnd())
            return *it;
        // At most eight texts are held, then all go at once. Comparing row 3 reads rows 4 and 3;
        // row 4 then needs 5 and 4, and finds 4 still here.
        if (m_texts.size() >= 8)
            m_texts.clear();
        ++blobsInflated;
        Text text;
        text.bytes = m_history.blobBytes(blob).value_or(QByteArray());
        text.body = ULHistoryPresentation::bodyOfBytes(text.bytes);
        return *m_texts.insert(blob, text);
    }

private:
    const ULHistory &m_history;
    QHash<QString, Text> m_texts;
};

} // namespace

// The words of each version and the words each one changed, counted on the listing's thread
// once the versions are listed.
class ULPageHistoryLoader::Counter
{
public:
    // The task, versions, texts and timer are held by reference: they belong to runListing(),
    // which keeps them until run() returns.
    Counter(const std::shared_ptr<Listing> &task, const QString &notebook,
            const QList<ULHistory::Version> &versions, Texts &texts, QElapsedTimer &sinceReport)
        : m_task(task), m_versions(versions), m_texts(texts), m_sinceReport(sinceReport),
          m_n(int(versions.size())), m_kept(notebook), m_wordsKnown(size_t(m_n), 0),
          m_changesKnown(size_t(m_n), 0)
    {
    }

    void run()
    {
        m_kept.load();
        readKept();
        send();
        for (;;) {
            if (m_task->cancelled)
                break;
            int first = 0;
            int last = -1;
            {
                // The range is read and the flag cleared under one lock, so a move that comes
                // later raises the flag again and ends the next wait at once. The range is also
                // clamped to the list: rows 40 to 60 of 45 versions become 40 to 44.
                const std::lock_guard<std::mutex> locker(m_task->mutex);
                first = std::max(0, m_task->firstInView);
                last = std::min(m_n - 1, m_task->lastInView);
                m_task->viewMoved = false;
            }
            const int row = nextRow(first, last);
            if (row < 0) {
                // Everything wanted is counted: the counts go to the window and to the file,
                // and the thread waits for rows scrolled into view, or the end.
                send();
                (void)m_kept.save();
                // Both conditions are tested before sleeping, so a scroll or a release that
                // happened during the save is not missed.
                std::unique_lock<std::mutex> locker(m_task->mutex);
                m_task->changed.wait(locker,
                                     [this] { return m_task->cancelled || m_task->viewMoved; });
                continue;
            }
            // The view is read again for each row, so a scroll redirects the work after one row at
            // most. Rows out of view get their words but no comparison, the costly part.
            if (!count(row, row >= first && row <= last))
                break;
            if (m_sinceReport.elapsed() > ReportEveryMs)
                send();
        }
        // What was counted before the end is kept all the same.
        (void)m_kept.save();
    }

private:
    // The counts the notebook keeps already, sent all at once.
    void readKept()
    {
        for (int i = 0; i < m_n; ++i) {
            Counts row{i, -1, -1, -1};
            if (const std::optional<quint64> words = m_kept.words(m_versions.at(i).blob)) {
                row.words = qint64(*words);
                m_wordsKnown[size_t(i)] = 1;
            }
            // The oldest version has no older neighbour. Marking its changes as known leaves them
            // at -1 in the reports and keeps count() from reaching past the end of the list.
            if (i + 1 >= m_n) {
                m_changesKnown[size_t(i)] = 1;
            } else if (const std::optional<ULHistoryWords::Changes> changes =
                           m_kept.changes(m_versions.at(i + 1).blob, m_versions.at(i).blob)) {
                row.added = changes->added;
                row.removed = changes->removed;
                m_changesKnown[size_t(i)] = 1;
            }
            if (row.words >= 0 || row.added >= 0)
                m_counts.append(row);
        }
    }

    // Copies the pending counts into the queued call, then empties the list for the next report;
    // the timer restarts even when there was nothing to send.
    void send()
    {
        if (!m_counts.isEmpty())
            Task::post(m_task, [counts = m_counts](ULPageHistoryLoader *loader) {
                emit loader->countsFound(counts);
            });
        m_counts.clear();
        m_sinceReport.restart();
    }

    // The next row to count: one in view that lacks its words or its changes, else the first
    // that lacks its words; -1 when none.
    int nextRow(int first, int last)
    {
        int row = -1;
        for (int i = first; i <= last && row < 0; ++i) {
            if (!m_wordsKnown[size_t(i)] || !m_changesKnown[size_t(i)])
                row = i;
        }
        // The position only moves forward, which is right because a known row never becomes
        // unknown again; a long list is not searched from the top each time. It stays on the row
        // it returns and passes it on a later call, once counted.
        while (row < 0 && m_nextUncounted < m_n) {
            if (!m_wordsKnown[size_t(m_nextUncounted)])
                row = m_nextUncounted;
            else
                ++m_nextUncounted;
        }
        return row;
    }

    // Counts the row's words, and its changes when it is in view; false when cancelled meanwhile.
    bool count(int row, bool inView)
    {
        const ULHistory::Version &version = m_versions.at(row);
        Counts found{row, -1, -1, -1};
        if (!m_wordsKnown[size_t(row)]) {
            found.words = qint64(ULHistory::wordsOfBytes(m_texts.of(version.blob).bytes));
            m_kept.setWords(version.blob, quint64(found.words));
            m_wordsKnown[size_t(row)] = 1;
        }
        if (inView && !m_changesKnown[size_t(row)]) {
            // The row below exists: readKept() marked the last row's changes as known.
            const QString &older = m_versions.at(row + 1).blob;
            // Copied, since the next call to of() may drop the text it refers to.
            const QString before = m_texts.of(older).body;
            const QString after = m_texts.of(version.blob).body;
            const QList<ULWordDiff::Segment> segments =
                ULWordDiff::compare(before, after, &m_task->cancelled);
            // A comparison cut short is thrown away, so that partial numbers are neither shown nor
            // kept for later windows.
            if (m_task->cancelled)
                return false;
            const ULWordDiff::WordCounts words = ULWordDiff::countWords(segments);
            found.added = words.added;
            found.removed = words.removed;
            // Kept under the older blob first, the order readKept() asks in. The numbers are
            // capped to 32 bits: 4294967296 is kept as 4294967295.
            m_kept.setChanges(older, version.blob,
                              {quint32(std::min<qint64>(words.added, 0xffffffff)),
                               quint32(std::min<qint64>(words.removed, 0xffffffff))});
            m_changesKnown[size_t(row)] = 1;
        }
        m_counts.append(found);
        return true;
    }

    const std::shared_ptr<Listing> &m_task;
    const QList<ULHistory::Version> &m_versions;
    Texts &m_texts;
    QElapsedTimer &m_sinceReport;
    // Declared before the two vectors, whose sizes are taken from it during construction.
    const int m_n;
    ULHistoryWords m_kept;
    // One flag per row, here for the words and below for the changes; set from the kept counts or
    // after counting.
    std::vector<char> m_wordsKnown;
    std::vector<char> m_changesKnown;
    QList<Counts> m_counts;
    int m_nextUncounted = 0;
};

void ULPageHistoryLoader::runListing(std::shared_ptr<Listing> task, QString notebook, QString page,
                                     QString currentText)
{
    // Reports the end on every return path. Declared first, it is destroyed last, after the
    // history, so a loader that sees the task finished knows the repository has been left.
    struct Finish
    {
        Task *task;
        ~Finish() { task->finish(); }
    } finish{task.get()};

    ULHistory history(notebook);
    // A notebook whose history does not open is reported like an empty list, with no row to
    // choose.
    if (!history.open(false)) {
        Task::post(task, [](ULPageHistoryLoader *loader) { emit loader->versionsListed(-1); });
        return;
    }
    QList<ULHistory::Version> versions;
    QList<ULHistory::Version> batch;
    QElapsedTimer sinceReport;
    sinceReport.start();
    const auto sendBatch = [&task, &batch, &sinceReport] {
        if (batch.isEmpty())
            return;
        Task::post(task,
                   [batch](ULPageHistoryLoader *loader) { emit loader->versionsFound(batch); });
        batch.clear();
        sinceReport.restart();
    };
    history.versions(page, nullptr, [&](const ULHistory::Version &version) {
        if (task->cancelled)
            return false;
        versions.append(version);
        batch.append(version);
        // The 50th version sends the first batch, to fill the window early; from the 51st on, a
        // batch waits for 500 versions or for the time limit, whichever comes first.
        if (batch.size() >= (versions.size() <= FirstBatch ? FirstBatch : LaterBatch) ||
            sinceReport.elapsed() > ReportEveryMs)
            sendBatch();
        return true;
    });
    if (task->cancelled)
        return;
    // Sent before versionsListed: queued calls arrive in order, so the window has all its rows
    // when it is told which to choose.
    sendBatch();

    // The version first chosen: the newest whose text differs from the text now.
    Texts texts(history);
    // Stays at 0 when every version matches the current text. With bodies A, A, B and a current
    // text A, row 2 is chosen; reading stops at the first difference.
    int chosen = versions.isEmpty() ? -1 : 0;
    for (int i = 0; i < versions.size() && !task->cancelled; ++i) {
        if (texts.of(versions.at(i).blob).body != currentText) {
            chosen = i;
            break;
        }
    }
    Task::post(task,
               [chosen](ULPageHistoryLoader *loader) { emit loader->versionsListed(chosen); });

    // The words known already, all at once; then what is counted, the rows in view first.
    Counter(task, notebook, versions, texts, sinceReport).run();
}

void ULPageHistoryLoader::runComparison(std::shared_ptr<Comparing> task, QString notebook,
                                        ULHistory::Version version, QString currentText,
                                        QFont font, ULWordDiff::LineBreaks lineBreaks)
{
    struct Finish
    {
        Task *task;
        ~Finish() { task->finish(); }
    } finish{task.get()};
    Comparison comparison;
    // Lets the window match the answer with the row selected when it arrives.
    comparison.fullId = version.fullId;
    {
        // The block closes the history before the comparison starts, so a long one does not keep
        // the repository open.
        ULHistory history(notebook);
        if (history.open(false)) {
            ++blobsInflated;
            const std::optional<QByteArray> bytes = history.blobBytes(version.blob);
            // Tells a version that could not be read from one whose page was empty.
            comparison.found = bytes.has_value();
            comparison.bytes = bytes.value_or(QByteArray());
        }
    }
    if (task->cancelled)
        return;
    comparison.segments = ULWordDiff::compare(ULHistoryPresentation::bodyOfBytes(comparison.bytes),
                                              currentText, lineBreaks, &task->cancelled);
    if (task->cancelled)
        return;
    comparison.counts = ULWordDiff::countWords(comparison.segments);
    auto *document = new QTextDocument;
    document->setDefaultFont(font);
    document->setHtml(ULHistoryPresentation::comparisonHTML(comparison.segments));
    QCoreApplication *application = QCoreApplication::instance();
    if (task->cancelled || !application) {
        delete document;
        return;
    }
    // An object can only be pushed to another thread from the one it lives in, so this is done
    // here, once the document is filled.
    document->moveToThread(application->thread());
    // The last copy may be dropped on either thread; deleteLater() leaves the destruction to the
    // thread the document now lives in.
    comparison.document.reset(document, [](QTextDocument *done) { done->deleteLater(); });
    Task::post(task,
               [comparison](ULPageHistoryLoader *loader) { emit loader->compared(comparison); });
}
