#include "ULSearchWorker.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <atomic>

namespace {

// Results wait at most this long on a worker before they go to the list, so that the first ones
// appear at once and the later ones arrive in a few large batches rather than page by page.
constexpr qint64 BatchMilliseconds = 15;

} // namespace

struct ULSearchWorker::Shared
{
    std::atomic<quint64> generation{0};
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
    std::atomic<int> next{0};
    std::atomic<int> working{0};
};

ULSearchWorker::ULSearchWorker(QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()), m_pool(new QThreadPool(this))
{
    qRegisterMetaType<ULPageResult>();
    qRegisterMetaType<QList<ULPageResult>>();
    m_pool->setMaxThreadCount(threadCount());
}

ULSearchWorker::~ULSearchWorker()
{
    cancel();
    m_pool->waitForDone();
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

void ULSearchWorker::waitForDone()
{
    m_pool->waitForDone();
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
    // A thread for every few pages: each one costs its stack, its own allocator arena and
    // matchers, which a small notebook's search does not repay.
    const int threads =
        std::clamp(int(pages.size() / PagesPerThread), 1, std::max(1, threadCount()));
    run->working = threads;
    const std::shared_ptr<Shared> shared = m_shared;
    // The worker outlives its threads (its destructor waits for them); a call queued to it is
    // dropped if it goes first.
    ULSearchWorker *self = this;
    for (int t = 0; t < threads; ++t) {
        m_pool->start([run, shared, self] {
            ULSearchMatcher matcher(run->query, run->options, run->language);
            QList<ULPageResult> batch;
            QElapsedTimer sinceSent;
            sinceSent.start();
            bool sentOnce = false;
            const auto current = [&] { return shared->generation.load() == run->generation; };
            const auto send = [&] {
                if (batch.isEmpty() || !current())
                    return;
                // Sent from the worker's own thread, and only while the search is the current
                // one: a batch queued before a new keystroke never reaches the list.
                QMetaObject::invokeMethod(
                    self,
                    [self, shared, generation = run->generation, results = batch] {
                        if (shared->generation.load() == generation)
                            emit self->resultsFound(generation, results);
                    },
                    Qt::QueuedConnection);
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
                QMetaObject::invokeMethod(
                    self,
                    [self, shared, generation = run->generation, count = int(run->pages.size())] {
                        if (shared->generation.load() == generation)
                            emit self->finished(generation, count);
                    },
                    Qt::QueuedConnection);
            }
        });
    }
    return generation;
}
