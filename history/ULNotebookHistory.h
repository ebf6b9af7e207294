#pragma once

#include "ULError.h"
#include "ULHistory.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

// The history of an open notebook as its window feeds it: the events of the writing (a page
// read, saved, left, renamed, trashed, restored) become snapshots, taken on a thread of their
// own so that typing never waits for one; the repository is opened there when the first
// snapshot is due, not when the window opens. Saves are throttled: a page gets at most one
// "autosave" snapshot every ten minutes of writing, and whatever was saved since is taken when
// the writer leaves the page or the window. A history that cannot be written never stops
// anything: its snapshots wait and are tried again with the next one; problem() and
// recovered() let the window choose when to tell the writer. Pages are given by their absolute
// paths.
class ULNotebookHistory : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 ThrottleMs = 10 * 60 * 1000;
    // Snapshots that could not be written and wait for the next try, oldest dropped first.
    static constexpr int MaximumWaiting = 200;
    // The repository is packed after a snapshot once this many objects are loose on disk,
    // whoever wrote them.
    static constexpr int PackEvery = 100;
    // What is observed without a write (the notebook as found, the pages read) waits for the
    // next snapshot that is due, and is taken before it; past this many bytes of waiting
    // pages it is taken at once.
    static constexpr qint64 MaximumHeldBytes = 1024 * 1024;
    // Closing waits this long for the queued snapshots, then gives up the passes over the whole
    // notebook, and waits for no more than the limit in all.
    static constexpr int StopPatienceMs = 400;
    static constexpr int StopLimitMs = 900;

    // `clock` (milliseconds since the epoch) is called on both threads. `computer` names the
    // branch written (ULHistory); empty, it is this computer's journal id.
    explicit ULNotebookHistory(const QString &notebookFolder, const QString &author,
                               ULHistory::Clock clock = ULHistory::Clock(),
                               QObject *parent = nullptr, const QString &computer = QString());
    // Takes the snapshots still queued, then stops the thread, within StopLimitMs.
    ~ULNotebookHistory() override;

    // The window opened the notebook: what other programs changed in it since the newest
    // snapshot is recorded (pages changed, added, removed).
    void notebookOpened();
    // The bytes just read from the page's file (opened, or reloaded after an outside change):
    // recorded unless the history holds them already, so that the text from before the
    // writer's first change is always there.
    void pageRead(const QString &page, const QByteArray &bytes, const QString &what);
    // The bytes just written by a save.
    void pageSaved(const QString &page, const QByteArray &bytes);
    // The writer leaves the page: what was saved since its last snapshot is taken.
    void pageLeft(const QString &page, const QString &what);
    // A snapshot of the page whatever the throttle says (a restore, a replacement).
    void snapshotNow(const QString &page, const QByteArray &bytes, const QString &what);
    void pageRenamed(const QString &from, const QString &to, const QByteArray &bytes);
    void pageTrashed(const QString &page);
    // Pages renamed (and their bytes written) together, by one operation of the window: a
    // chapter moved, a page split or joined. One snapshot holds it all: the pages as they
    // are now, and the names that left (`gone`).
    void pagesChanged(const QList<std::pair<QString, QByteArray>> &pages, const QStringList &gone,
                      const QString &what);
    // Every page saved since its last snapshot (the window closes).
    void flush(const QString &what);
    // Blocks until every queued snapshot has been tried, or `milliseconds` have passed (none:
    // no bound, for tests and tools); whether the queue is empty.
    bool waitForIdle(int milliseconds = -1);
    // Whether saves of the page wait for the throttle.
    bool hasPending(const QString &page) const;

    QString notebookFolder() const { return m_notebook; }
    QString relativePath(const QString &page) const;

signals:
    // A snapshot could not be written (it waits); sent at each failed try.
    void problem(const ULError &error);
    // The repository could not be read: it was set aside under a new name and a new one
    // started. The error says where the old one went.
    void startedAfresh(const ULError &error);
    // The snapshots that waited are written: the history works again.
    void recovered();
    // A snapshot was made.
    void snapshotTaken();

private:
    class Worker;
    void enqueue(int kind, const QList<ULHistory::Change> &changes, const QString &what);
    void report(const ULError &error);

    QString m_notebook;
    ULHistory::Clock m_clock;
    QHash<QString, qint64> m_lastSnapshot;
    QHash<QString, QByteArray> m_pending;
    std::unique_ptr<Worker> m_worker;
};
