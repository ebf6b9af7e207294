#include "ULNotebookHistory.h"

#include "ULErrorCode.h"
#include "ULFormat.h"
#include "ULJournal.h"
#include "ULLocalization.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <deque>

namespace {

enum JobKind { Snapshot, RecordIfMissing, Rename, RecordNotebook };

struct Job
{
    Job() = default;
    Job(int jobKind, QList<ULHistory::Change> jobChanges, QString jobWhat)
        : kind(jobKind), changes(std::move(jobChanges)), what(std::move(jobWhat))
    {
    }

    int kind = Snapshot;
    QList<ULHistory::Change> changes;
    QString what;
    // RecordNotebook: the notebook as found, taken by the worker as soon as the job is queued.
    bool found = false;
    ULHistory::Found files;
};

} // namespace

// The repository and libgit2 itself are opened on the worker thread, and only once a snapshot
// is due: what a window observes without writing (the notebook as found, a page read) waits in
// the queue for the next save, rename or trash, so that a notebook opened only to be read costs
// neither the library's set-up nor its repository until it is closed. The notebook as found
// is taken at once all the same, as the ids of its files' bytes (without libgit2), so that
// what the window writes meanwhile is not taken for what it found.
class ULNotebookHistory::Worker : public QThread
{
public:
    Worker(ULNotebookHistory *owner, const QString &notebook, const QString &author,
           ULHistory::Clock clock, const QString &computer)
        : m_owner(owner), m_notebook(notebook), m_author(author), m_computer(computer),
          m_clock(std::move(clock))
    {
    }

    // The calls below come from the owner's thread.
    void add(Job job)
    {
        const bool writes = job.kind == Snapshot || job.kind == Rename;
        {
            QMutexLocker locker(&m_mutex);
            if (!writes) {
                for (const ULHistory::Change &change : std::as_const(job.changes))
                    m_heldBytes += change.bytes.size();
            }
            const bool finding = job.kind == RecordNotebook;
            m_queue.push_back(std::move(job));
            // Observations wait, but never hold more than a bounded amount of text.
            if (writes || m_heldBytes > MaximumHeldBytes)
                m_due = true;
            if (!m_due && !finding)
                return;
            m_wake.wakeAll();
        }
        ensureStarted();
    }
    bool waitForIdle(int milliseconds)
    {
        makeDue();
        QDeadlineTimer deadline(milliseconds < 0 ? QDeadlineTimer::Forever
                                                 : QDeadlineTimer(milliseconds));
        QMutexLocker locker(&m_mutex);
        while (!m_queue.empty() || m_busy) {
            if (!m_idle.wait(&m_mutex, deadline))
                return m_queue.empty() && !m_busy;
        }
        return true;
    }
    // Takes what is queued, within a bound: past `patience`, the passes over the whole notebook
    // give up (it is found again at the next opening), and past `limit` nothing is waited
    // for. False when the thread still runs then; it must be left to finish alone.
    bool stop(int patience, int limit)
    {
        {
            QMutexLocker locker(&m_mutex);
            m_stopping = true;
            m_wake.wakeAll();
            if (m_queue.empty() && !m_started)
                return true;
        }
        ensureStarted();
        if (wait(QDeadlineTimer(patience)))
            return true;
        m_interrupt = true;
        if (wait(QDeadlineTimer(std::max(0, limit - patience))))
            return true;
        QMutexLocker locker(&m_mutex);
        m_owner = nullptr;
        return false;
    }

protected:
    void run() override
    {
        for (;;) {
            Job job;
            {
                QMutexLocker locker(&m_mutex);
                Job *finding = nullptr;
                for (;;) {
                    finding = notFoundYet();
                    if (finding || (!m_queue.empty() && (m_due || m_stopping)) ||
                        (m_queue.empty() && m_stopping))
                        break;
                    m_wake.wait(&m_mutex);
                }
                if (finding) {
                    // Only this thread takes jobs out of the queue: the reference holds while
                    // the owner adds more.
                    m_busy = true;
                    locker.unlock();
                    ULHistory::Found files = ULHistory::findNotebook(m_notebook, &m_interrupt);
                    locker.relock();
                    finding->files = std::move(files);
                    finding->found = true;
                    m_busy = false;
                    if (!m_due)
                        m_idle.wakeAll();
                    continue;
                }
                if (m_queue.empty()) {
                    return;
                }
                job = std::move(m_queue.front());
                m_queue.pop_front();
                m_busy = true;
            }
            perform(std::move(job));
            QMutexLocker locker(&m_mutex);
            m_busy = false;
            if (m_queue.empty()) {
                m_due = false;
                m_heldBytes = 0;
                m_idle.wakeAll();
            }
        }
    }

private:
    // Under the mutex.
    Job *notFoundYet()
    {
        for (Job &job : m_queue) {
            if (job.kind == RecordNotebook && !job.found)
                return &job;
        }
        return nullptr;
    }
    // The bytes of the pages read (each the first read) in the jobs after the first waiting one.
    QHash<QString, QByteArray> pagesRead()
    {
        QHash<QString, QByteArray> read;
        const auto note = [&read](const Job &job) {
            if (job.kind == RecordIfMissing && !read.contains(job.changes.first().path))
                read.insert(job.changes.first().path, job.changes.first().bytes);
        };
        for (const Job &job : m_waiting)
            note(job);
        QMutexLocker locker(&m_mutex);
        for (const Job &job : m_queue)
            note(job);
        return read;
    }
    void makeDue()
    {
        {
            QMutexLocker locker(&m_mutex);
            if (m_queue.empty())
                return;
            m_due = true;
            m_wake.wakeAll();
        }
        ensureStarted();
    }
    void ensureStarted()
    {
        if (m_started)
            return;
        m_started = true;
        start(QThread::LowPriority);
    }
    ULHistory &history()
    {
        if (!m_history) {
            m_history = std::make_unique<ULHistory>(m_notebook, m_clock, m_computer);
            m_history->setAuthor(m_author);
            m_history->setStopFlag(&m_interrupt);
        }
        return *m_history;
    }

private:
    bool attempt(const Job &job, bool *made, ULError *error)
    {
        switch (job.kind) {
        case RecordIfMissing:
            return history().recordIfMissing(job.changes.first().path, job.changes.first().bytes,
                                             job.what, made, error);
        case RecordNotebook:
            if (job.found)
                return history().recordNotebookAsFound(job.files, pagesRead(), job.what, made,
                                                       error);
            return history().recordNotebook(job.what, made, error);
        case Rename:
            *made = true;
            return history().recordRename(job.changes.at(0).path, job.changes.at(1).path,
                                          job.changes.at(1).bytes, error);
        default:
            return history().snapshot(job.changes, job.what, made, error);
        }
    }

    void perform(Job job)
    {
        // What waits goes first, in its order, so that the history keeps the order of events.
        m_waiting.push_back(std::move(job));
        bool madeAny = false;
        ULError failure;
        while (!m_waiting.empty()) {
            bool made = false;
            ULError error;
            if (!attempt(m_waiting.front(), &made, &error)) {
                // Given up at closing: the notebook as found is found again next time.
                if (m_interrupt && m_waiting.front().kind == RecordNotebook) {
                    m_waiting.pop_front();
                    continue;
                }
                failure = error;
                break;
            }
            madeAny = madeAny || made;
            m_waiting.pop_front();
        }
        while (m_waiting.size() > size_t(MaximumWaiting))
            m_waiting.pop_front();
        // The reports go to the owner while it is there; one that gave up waiting is gone.
        QMutexLocker ownerLocker(&m_mutex);
        ULNotebookHistory *owner = m_owner;
        if (!owner)
            return;
        if (!failure.isNull())
            QMetaObject::invokeMethod(
                owner, [owner, failure] { owner->report(failure); }, Qt::QueuedConnection);
        if (!history().setAsidePath().isEmpty() && !m_toldOfSetAside) {
            m_toldOfSetAside = true;
            const ULError notice = ULError::program(
                ULErrorCode::HistoryUnavailable,
                ULFormat(ULLocalizedString(QStringLiteral(
                             "L'historique de ce carnet était endommagé : il a été mis de côté "
                             "dans « %@ » et un nouvel historique a été commencé.")),
                         {history().setAsidePath()}));
            QMetaObject::invokeMethod(
                owner, [owner, notice] { emit owner->startedAfresh(notice); },
                Qt::QueuedConnection);
        }
        const bool wasFailing = m_failing;
        m_failing = !m_waiting.empty();
        if (wasFailing && !m_failing)
            QMetaObject::invokeMethod(
                owner, [owner] { emit owner->recovered(); }, Qt::QueuedConnection);
        if (madeAny)
            QMetaObject::invokeMethod(
                owner, [owner] { emit owner->snapshotTaken(); }, Qt::QueuedConnection);
        ownerLocker.unlock();
        // A stick holds the versions packed: each one then costs its difference only. What is
        // loose is counted on disk, so that objects left by another program or session count
        // too, and a queue that is never empty does not keep them loose.
        if (madeAny && !m_interrupt && history().looseObjectCount() >= PackEvery)
            (void)history().pack();
    }

    ULNotebookHistory *m_owner; // under the mutex; null once the owner stopped waiting
    const QString m_notebook;
    const QString m_author;
    const QString m_computer;
    const ULHistory::Clock m_clock;
    std::unique_ptr<ULHistory> m_history; // worker thread only, made at the first job
    QMutex m_mutex;
    QWaitCondition m_wake;
    QWaitCondition m_idle;
    std::deque<Job> m_queue;
    std::deque<Job> m_waiting; // worker thread only
    bool m_busy = false;
    bool m_stopping = false;
    bool m_due = false;     // the queue holds a write, or was asked to be emptied
    qint64 m_heldBytes = 0; // of the observations waiting in the queue
    bool m_started = false; // owner thread only
    bool m_toldOfSetAside = false;
    bool m_failing = false; // worker thread only
    std::atomic<bool> m_interrupt{false};
};

ULNotebookHistory::ULNotebookHistory(const QString &notebookFolder, const QString &author,
                                     ULHistory::Clock clock, QObject *parent,
                                     const QString &computer)
    : QObject(parent), m_notebook(notebookFolder), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    // The id is read here, once, rather than from the preferences on the history's thread.
    m_worker = std::make_unique<Worker>(this, notebookFolder, author, m_clock,
                                        computer.isEmpty() ? ULJournal::computerId() : computer);
}

ULNotebookHistory::~ULNotebookHistory()
{
    // Closing never waits long for the history: a notebook of 100,000 pages found for the first
    // time takes its pass over them at the next opening instead.
    if (!m_worker->stop(StopPatienceMs, StopLimitMs))
        (void)m_worker.release(); // a disk that does not answer: left to finish alone
}

QString ULNotebookHistory::relativePath(const QString &page) const
{
    if (page.startsWith(m_notebook + u'/'))
        return page.mid(m_notebook.size() + 1);
    return page;
}

bool ULNotebookHistory::hasPending(const QString &page) const
{
    return m_pending.contains(relativePath(page));
}

void ULNotebookHistory::enqueue(int kind, const QList<ULHistory::Change> &changes,
                                const QString &what)
{
    if (changes.isEmpty())
        return;
    m_worker->add(Job(kind, changes, what));
}

void ULNotebookHistory::notebookOpened()
{
    m_worker->add(Job(RecordNotebook, {}, QStringLiteral("found")));
}

void ULNotebookHistory::pageRead(const QString &page, const QByteArray &bytes, const QString &what)
{
    enqueue(RecordIfMissing, {{relativePath(page), bytes, false}}, what);
}

void ULNotebookHistory::pageSaved(const QString &page, const QByteArray &bytes)
{
    const QString path = relativePath(page);
    const qint64 now = m_clock();
    const auto last = m_lastSnapshot.constFind(path);
    if (last != m_lastSnapshot.constEnd() && now - *last < ThrottleMs) {
        m_pending.insert(path, bytes);
        return;
    }
    m_pending.remove(path);
    m_lastSnapshot.insert(path, now);
    enqueue(Snapshot, {{path, bytes, false}}, QStringLiteral("autosave"));
}

void ULNotebookHistory::pageLeft(const QString &page, const QString &what)
{
    const QString path = relativePath(page);
    const auto pending = m_pending.constFind(path);
    if (pending == m_pending.constEnd())
        return;
    enqueue(Snapshot, {{path, *pending, false}}, what);
    m_pending.erase(pending);
    m_lastSnapshot.insert(path, m_clock());
}

void ULNotebookHistory::snapshotNow(const QString &page, const QByteArray &bytes,
                                    const QString &what)
{
    const QString path = relativePath(page);
    m_pending.remove(path);
    m_lastSnapshot.insert(path, m_clock());
    enqueue(Snapshot, {{path, bytes, false}}, what);
}

void ULNotebookHistory::pageRenamed(const QString &from, const QString &to,
                                    const QByteArray &bytes)
{
    const QString oldPath = relativePath(from);
    const QString newPath = relativePath(to);
    m_pending.remove(oldPath);
    m_lastSnapshot.insert(newPath, m_clock());
    m_lastSnapshot.remove(oldPath);
    enqueue(Rename, {{oldPath, {}, true}, {newPath, bytes, false}}, QStringLiteral("rename"));
}

void ULNotebookHistory::pageTrashed(const QString &page)
{
    const QString path = relativePath(page);
    pageLeft(page, QStringLiteral("leave"));
    m_lastSnapshot.remove(path);
    enqueue(Snapshot, {{path, {}, true}}, QStringLiteral("trash"));
}

void ULNotebookHistory::pagesChanged(const QList<std::pair<QString, QByteArray>> &pages,
                                     const QStringList &gone, const QString &what)
{
    QList<ULHistory::Change> changes;
    for (const auto &[page, bytes] : pages) {
        const QString path = relativePath(page);
        m_pending.remove(path);
        m_lastSnapshot.insert(path, m_clock());
        changes.append({path, bytes, false});
    }
    for (const QString &page : gone) {
        const QString path = relativePath(page);
        m_pending.remove(path);
        m_lastSnapshot.remove(path);
        changes.append({path, {}, true});
    }
    enqueue(Snapshot, changes, what);
}

void ULNotebookHistory::flush(const QString &what)
{
    QList<ULHistory::Change> changes;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        changes.append({it.key(), it.value(), false});
        m_lastSnapshot.insert(it.key(), m_clock());
    }
    m_pending.clear();
    enqueue(Snapshot, changes, what);
}

bool ULNotebookHistory::waitForIdle(int milliseconds)
{
    return m_worker->waitForIdle(milliseconds);
}

void ULNotebookHistory::report(const ULError &error)
{
    emit problem(error);
}
