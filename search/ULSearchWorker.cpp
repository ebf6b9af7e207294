#include "ULSearchWorker.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace {

// Results wait at most this long on a worker before they go to the list, so that the first ones
// appear at once and the later ones arrive in a few large batches rather than page by page.
constexpr qint64 BatchMilliseconds = 15;

} // namespace

// What the threads share with the worker, and keep after it is gone: a thread still running
// then (a page read from a slow disk) finds no worker to send to and ends on its own.
struct ULSearchWorker::Shared
{
    std::atomic<quint64> generation{0};
    std::mutex mutex;
    ULSearchWorker *owner = nullptr;
};

// One search: the pages, the next page to take, the threads still at work.
struct ULSearchWorker::Run
{
    quint64 generation = 0;
    QList<ULSearchPage> pages;
    QString query;
    ULSearchOptions options;
    QString language;
    int keptMatches = -1;
    int timeLimit = 0;
    std::atomic<int> next{0};
    std::atomic<int> working{0};
};

ULSearchWorker::ULSearchWorker(QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()), m_pool(new QThreadPool)
{
    m_shared->owner = this;
    qRegisterMetaType<ULPageResult>();
    qRegisterMetaType<QList<ULPageResult>>();
    m_pool->setMaxThreadCount(threadCount());
}

ULSearchWorker::~ULSearchWorker()
{
    cancel();
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->owner = nullptr;
    }
    // A cancelled search stops at once; a thread that does not (stuck in a read) is left to end
    // on its own, with its pool, rather than holding the window or the quit.
    if (m_pool->waitForDone(1000))
        delete m_pool;
}

int ULSearchWorker::threadCount()
{
    return std::clamp(QThread::idealThreadCount() - 1, 1, 8);
}

quint64 ULSearchWorker::currentGeneration() const
{
    return m_shared->generation.load();
}

void ULSearchWorker::cancel()
{
    ++m_shared->generation;
}

bool ULSearchWorker::isRunning() const
{
    return m_pool->activeThreadCount() > 0;
}

bool ULSearchWorker::waitForDone(int milliseconds)
{
    return m_pool->waitForDone(milliseconds);
}

quint64 ULSearchWorker::start(const QList<ULSearchPage> &pages, const QString &query,
                              const ULSearchOptions &options, const QString &language)
{
    const quint64 generation = ++m_shared->generation;
    {
        // Checked here, once, so that a query that cannot run says so before any thread starts.
        ULSearchMatcher probe(query, options, language);
        if (!probe.isValid()) {
            const QString message = probe.errorString();
            QMetaObject::invokeMethod(
                this, [this, generation, message] { emit invalidQuery(generation, message); },
                Qt::QueuedConnection);
            return generation;
        }
    }
    auto run = std::make_shared<Run>();
    run->generation = generation;
    run->pages = pages;
    run->query = query;
    run->options = options;
    run->language = language;
    run->keptMatches = m_keptMatches;
    run->timeLimit = m_timeLimit;
    // A thread for every few pages: each one costs its stack, its own allocator arena and
    // matchers, which a small notebook's search does not repay.
    const int threads =
        std::clamp(int(pages.size() / PagesPerThread), 1, std::max(1, threadCount()));
    run->working = threads;
    const std::shared_ptr<Shared> shared = m_shared;
    // A call is queued to the worker only while it exists (under the shared lock), and one it
    // has not run when it goes is dropped with it.
    for (int t = 0; t < threads; ++t) {
        m_pool->start([run, shared] { searchPages(run, shared); });
    }
    return generation;
}

// One thread's part of a search: the pages it takes in turn, their results sent in batches
// while the search is the current one, and the end told by the last thread done.
void ULSearchWorker::searchPages(const std::shared_ptr<Run> &run,
                                 const std::shared_ptr<Shared> &shared)
{
    ULSearchMatcher matcher(run->query, run->options, run->language);
    matcher.setTimeLimit(run->timeLimit);
    const auto current = [&] { return shared->generation.load() == run->generation; };
    matcher.setCancelCheck([&] { return !current(); });
    QList<ULPageResult> batch;
    QElapsedTimer sinceSent;
    sinceSent.start();
    bool sentOnce = false;
    const auto send = [&] {
        if (batch.isEmpty() || !current())
            return;
        // Sent from the worker's own thread, and only while the search is the current
        // one: a batch queued before a new keystroke never reaches the list.
        const std::lock_guard<std::mutex> lock(shared->mutex);
        if (ULSearchWorker *self = shared->owner) {
            QMetaObject::invokeMethod(
                self,
                [self, shared, generation = run->generation, results = batch] {
                    if (shared->generation.load() == generation)
                        emit self->resultsFound(generation, results);
                },
                Qt::QueuedConnection);
        }
        batch.clear();
        sinceSent.restart();
    };
    for (int i = run->next++; i < run->pages.size() && current(); i = run->next++) {
        ULPageResult result =
            ULNotebookSearch::searchPage(matcher, run->pages.at(i), i, run->keptMatches);
        if (!result.isEmpty())
            batch.append(std::move(result));
        // The first match goes out alone: it is what tells the writer the search works.
        if (!batch.isEmpty() && (!sentOnce || sinceSent.elapsed() >= BatchMilliseconds)) {
            send();
            sentOnce = true;
        }
    }
    send();
    if (--run->working == 0 && current()) {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        if (ULSearchWorker *self = shared->owner) {
            QMetaObject::invokeMethod(
                self,
                [self, shared, generation = run->generation, count = int(run->pages.size())] {
                    if (shared->generation.load() == generation)
                        emit self->finished(generation, count);
                },
                Qt::QueuedConnection);
        }
    }
}
