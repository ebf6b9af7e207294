#include "ULWritingDesk.h"

#include "ULProject.h"
#include "ULProjectItem.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QObject>
#include <QRunnable>
#include <QThreadPool>
#include <QWaitCondition>

#include <optional>

// What a pass brings back from the journal's thread; shared with the pass, which may outlive a
// desk that gave up waiting for it.
struct ULWritingDesk::Channel
{
    QMutex mutex;
    QWaitCondition done;
    bool finished = false;
    ULJournal::Request request;
    ULJournal::Result result;
};

ULWritingDesk::ULWritingDesk(const ULProject &project, const QString &computer,
                             ULJournal::Clock clock)
    : m_project(project), m_journal(project.folderPath(), computer, std::move(clock)),
      m_alive(std::make_shared<bool>(true))
{
    m_pool = new QThreadPool;
    m_pool->setMaxThreadCount(1);
    // One thread for the desk's life, started here while this thread waits (briefly): a thread
    // starting while this one loads a library can deadlock under an interposed allocator (the
    // fault-injection tests' libfiu).
    m_pool->setExpiryTimeout(-1);
    m_pool->start([] {});
    (void)m_pool->waitForDone(200);
    m_receiver = new QObject;
    recountBook();
    want(Wanted::Read);
}

ULWritingDesk::~ULWritingDesk()
{
    *m_alive = false;
    if (waitForJournal(ClosingWaitMs)) {
        delete m_pool;
        delete m_receiver;
        return;
    }
    // A disk that does not answer: the pass finishes on its own and nobody waits for it; the
    // pool and the receiver of its late report are left to it (the report finds the desk
    // gone).
}

void ULWritingDesk::pageSaved(const ULProjectItem &page, qint64 wordsBefore, qint64 wordsAfter)
{
    const qint64 written = wordsAfter - wordsBefore;
    const bool inBook = page.section() == ULSection::Book;
    if (inBook) {
        // The Book's total moves by the page's change: no listing of a book of thousands of
        // chapters at every save. A page never counted (new since the last count) is counted
        // with the others.
        const std::optional<qint64> counted = m_counts.countedWordsOfPage(page.filePath());
        m_counts.setWordsOfPage(page.filePath(), wordsAfter);
        if (counted)
            m_bookWords += wordsAfter - *counted;
        else
            recountBook();
    }
    const qint64 total = m_bookWords;
    const QDate today = m_journal.today();
    if (written == 0 && total == m_journal.bookWords(today) && !m_journal.hasUnsavedChanges())
        return;
    if (written != 0)
        m_journal.addWords(written, inBook ? written : 0);
    if (total != m_journal.bookWords(today))
        m_journal.setBookWords(total);
    saveJournal();
}

bool ULWritingDesk::setGoals(const ULWritingGoals &goals)
{
    m_journal.setGoals(goals);
    saveJournal();
    return m_error.isNull();
}

void ULWritingDesk::recountBook()
{
    m_bookWords = m_counts.sectionTotal(m_project, ULSection::Book);
}

void ULWritingDesk::recountBook(const QList<ULProjectItemPtr> &bookPages)
{
    QStringList paths;
    paths.reserve(bookPages.size());
    for (const ULProjectItemPtr &page : bookPages)
        paths.append(page->filePath());
    m_bookWords = m_counts.total(m_project.pathForSection(ULSection::Book), paths);
}

ULGoalProgress ULWritingDesk::progress(qint64 unsavedWords, qint64 unsavedBookWords) const
{
    const QDate today = m_journal.today();
    return ULComputeGoalProgress(m_journal.goals(), m_bookWords + unsavedBookWords,
                                 m_journal.bookWritten(today) + unsavedBookWords,
                                 m_journal.wordsWritten(today) + unsavedWords, today);
}

void ULWritingDesk::saveJournal()
{
    want(Wanted::Write);
}

void ULWritingDesk::reloadJournal()
{
    want(Wanted::Read);
}

void ULWritingDesk::reloadJournalIfChanged()
{
    if (m_journal.fileChanged())
        want(Wanted::Read);
}

void ULWritingDesk::want(Wanted what)
{
    // A write reads and merges the file too: it covers a read.
    if (what == Wanted::Write || m_wanted == Wanted::Nothing)
        m_wanted = what;
    if (!m_running)
        startPass();
}

void ULWritingDesk::startPass()
{
    if (m_wanted == Wanted::Nothing)
        return;
    auto channel = std::make_shared<Channel>();
    channel->request = m_journal.request(m_wanted == Wanted::Write);
    m_wanted = Wanted::Nothing;
    m_running = true;
    m_channel = channel;
    QObject *receiver = m_receiver;
    std::shared_ptr<bool> alive = m_alive;
    ULWritingDesk *desk = this;
    m_pool->start([channel, receiver, alive, desk] {
        ULJournal::Result result = ULJournal::sync(channel->request);
        {
            QMutexLocker locker(&channel->mutex);
            channel->result = std::move(result);
            channel->finished = true;
            channel->done.wakeAll();
        }
        // On the desk's thread; a desk gone meanwhile (its flag is read there) hears nothing.
        QMetaObject::invokeMethod(
            receiver,
            [channel, alive, desk] {
                if (*alive && desk->m_channel == channel)
                    desk->takePass();
            },
            Qt::QueuedConnection);
    });
}

void ULWritingDesk::takePass()
{
    const std::shared_ptr<Channel> channel = std::exchange(m_channel, nullptr);
    if (!channel)
        return;
    {
        QMutexLocker locker(&channel->mutex);
        if (!channel->finished) {
            m_channel = channel;
            return;
        }
    }
    m_running = false;
    ULError error;
    bool changed = false;
    const bool ok = m_journal.take(channel->request, channel->result, &error, &changed);
    const ULError before = m_error;
    // A read that fails says nothing of whether the journal can be written; a write's outcome
    // is what journalError() tells.
    if (channel->request.write || !ok)
        m_error = ok ? ULError() : error;
    if (m_error.isNull() != before.isNull() || m_error.description != before.description)
        changed = true;
    startPass();
    if (changed && m_changed && *m_alive)
        m_changed();
}

bool ULWritingDesk::waitForJournal(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (m_running || m_wanted != Wanted::Nothing) {
        if (!m_running) {
            startPass();
            continue;
        }
        const std::shared_ptr<Channel> channel = m_channel;
        {
            QMutexLocker locker(&channel->mutex);
            while (!channel->finished) {
                if (!channel->done.wait(&channel->mutex, deadline))
                    return false;
            }
        }
        takePass();
    }
    return true;
}
