#pragma once

#include "ULError.h"
#include "ULGoalProgress.h"
#include "ULJournal.h"
#include "ULPageWordCounts.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QThreadPool;
class ULProject;
class ULProjectItem;

// What a notebook window keeps of the writing: the journal, the Book's total, the goals.
//
// What counts as writing: the words of a page's text when it is saved, against its words when
// it was read or last saved, so that typing then deleting counts nothing and a paste counts
// what it brought. A page created starts from what it holds, and a page moved to the trash
// takes nothing away from the day: neither is writing, though both change the Book's total. A
// page changed by another program is read again and counts from its new text: that change is
// neither counted nor lost. A page's other version, kept beside it when both changed, is a page
// created.
//
// A journal that cannot be written never stops a page from being saved: the counts stay in
// memory, journalError() says why, and the next save tries again.
//
// The journal's file is read, merged and written on a thread of its own, one pass at a time:
// a save of the page never waits for it. Memory is the journal's truth meanwhile (the counts
// and goals shown come from it); each pass's result comes back on the desk's thread, where
// whenJournalChanged() hears of it.
class ULWritingDesk
{
public:
    // How long closing waits for the journal's last write.
    static constexpr int ClosingWaitMs = 1500;

    explicit ULWritingDesk(const ULProject &project,
                           const QString &computer = ULJournal::computerId(),
                           ULJournal::Clock clock = ULJournal::Clock());
    // Waits at most ClosingWaitMs for the journal's pending write.
    ~ULWritingDesk();
    ULWritingDesk(const ULWritingDesk &) = delete;
    ULWritingDesk &operator=(const ULWritingDesk &) = delete;

    ULJournal &journal() { return m_journal; }
    const ULJournal &journal() const { return m_journal; }
    void setClock(ULJournal::Clock clock) { m_journal.setClock(std::move(clock)); }

    // A page's text was written: its words before and after.
    void pageSaved(const ULProjectItem &page, qint64 wordsBefore, qint64 wordsAfter);
    // New goals, written to the journal at once; false (with journalError()) when they could
    // only be kept in memory.
    bool setGoals(const ULWritingGoals &goals);
    ULWritingGoals goals() const { return m_journal.goals(); }

    // The Book section's total as last counted: at the start, at each save and at recountBook().
    qint64 bookWords() const { return m_bookWords; }
    // Counts the Book's total again after a change to its pages other than a save (a page
    // created, trashed, changed outside); only the pages changed since they were counted are
    // read.
    void recountBook();
    // The same over the Book's pages as just listed (the sidebar's).
    void recountBook(const QList<std::shared_ptr<ULProjectItem>> &bookPages);
    // Today's progress; `unsavedWords` (of which `unsavedBookWords` in the Book) are the words
    // the open page gained since its last save, which count as soon as they are typed.
    ULGoalProgress progress(qint64 unsavedWords = 0, qint64 unsavedBookWords = 0) const;

    // Null while the journal is written; the last failure otherwise.
    ULError journalError() const { return m_error; }

    // Reads the file again and merges what other computers wrote (the Statistics window opens,
    // the file changed); the result comes back later.
    void reloadJournal();
    // The same when the file is no longer the one last read or written here.
    void reloadJournalIfChanged();
    // Called on the desk's thread when a pass over the file brought something into memory (what
    // another computer wrote) or changed journalError().
    void whenJournalChanged(std::function<void()> changed) { m_changed = std::move(changed); }
    // Runs the passes due until none is left or `milliseconds` passed; false on the timeout.
    bool waitForJournal(int milliseconds = 5000);
    // Whether a pass runs or waits.
    bool isJournalBusy() const { return m_running || m_wanted != Wanted::Nothing; }

private:
    enum class Wanted { Nothing, Read, Write };
    struct Channel;
    void saveJournal();
    void want(Wanted what);
    void startPass();
    void takePass();

    const ULProject &m_project;
    ULJournal m_journal;
    ULPageWordCounts m_counts;
    qint64 m_bookWords = 0;
    ULError m_error;
    std::function<void()> m_changed;
    Wanted m_wanted = Wanted::Nothing;
    bool m_running = false;
    std::shared_ptr<Channel> m_channel;
    std::shared_ptr<bool> m_alive;
    // Owned; given up (and left to finish alone) when closing would wait too long.
    QThreadPool *m_pool = nullptr;
    QObject *m_receiver = nullptr;
};
