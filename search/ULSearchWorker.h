#pragma once

#include "ULNotebookSearch.h"

#include <QObject>

#include <memory>

class QThreadPool;

// Searches a notebook away from the interface: pages are read and matched on worker threads and
// their results arrive in batches, in whatever order the pages finish (each carries its index).
// Starting a search (or cancel()) stops the one under way, inside the page it is reading: none
// of its results is delivered afterwards, even those already found. Signals are emitted in the
// thread the worker lives in. Destroying the worker never waits long on its threads.
class ULSearchWorker : public QObject
{
    Q_OBJECT

public:
    explicit ULSearchWorker(QObject *parent = nullptr);
    ~ULSearchWorker() override;

    // Returns the new search's number, which its signals carry. An invalid query (empty, a
    // regular expression that does not compile) finishes at once without results.
    quint64 start(const QList<ULSearchPage> &pages, const QString &query,
                  const ULSearchOptions &options, const QString &language);
    void cancel();
    quint64 currentGeneration() const;
    bool isRunning() const;
    // Waits at most `milliseconds` for the threads to stop; true when they have. A cancelled
    // search stops within a few milliseconds, even inside a regular expression's match.
    bool waitForDone(int milliseconds = 2000);

    // The time one match of a regular expression may take (ULSearchMatcher::setTimeLimit).
    void setTimeLimit(int milliseconds) { m_timeLimit = milliseconds; }

    // The matches kept of each page (all when negative); the counts cover them all.
    void setKeptMatchesPerPage(int count) { m_keptMatches = count; }

    // The threads one search uses at most: every core but one, which the interface keeps, and
    // at most 8; a search takes one for every PagesPerThread pages, and at least one.
    static int threadCount();
    static constexpr int PagesPerThread = 16;

signals:
    void resultsFound(quint64 generation, const QList<ULPageResult> &results);
    // Every page of the search was searched (never sent for a cancelled one).
    void finished(quint64 generation, int pagesSearched);
    // The query cannot be searched; `message` says why (empty for an empty query).
    void invalidQuery(quint64 generation, const QString &message);

private:
    struct Shared;
    struct Run;
    static void searchPages(const std::shared_ptr<Run> &run,
                            const std::shared_ptr<Shared> &shared);
    std::shared_ptr<Shared> m_shared;
    QThreadPool *m_pool;
    int m_keptMatches = -1;
    int m_timeLimit = ULSearchMatcher::DefaultTimeLimit;
};
