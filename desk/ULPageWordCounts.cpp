/*
 * Keeps each page's word count beside the file stamp it was counted under, so a total reads only
 * files whose stamp has changed. A total first runs the parallel pass over the listed pages, then
 * asks for each page in turn, finding the fresh counts already stored, and last drops the folder's
 * entries missing from the list. The cache has no lock, so one object must not be used from two
 * threads at once.
 */
#include "ULPageWordCounts.h"

#include "ULMarkdown.h"
#include "ULProject.h"
#include "ULTextEncoding.h"

#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

qint64 ULPageWordCounts::wordsOfBytes(const QByteArray &bytes)
{
    return qint64(ULMarkdown::wordCountOfMarkdown(ULTextEncoding::decodePage(bytes)));
}

qint64 ULPageWordCounts::wordsOfPage(const QString &path)
{
    const ULFileSystem::Stamp stamp = ULFileSystem::stampOf(path);
    const auto found = m_counted.constFind(path);
    // A missing file is not answered from the cache, even if its stamp equals the stored one.
    if (found != m_counted.constEnd() && found->stamp == stamp && stamp.exists)
        return found->words;
    QByteArray bytes;
    if (!stamp.exists || !ULFileSystem::readFile(path, &bytes)) {
        // Dropping the entry makes countedWordsOfPage() give nullopt for this page and not a count
        // from before the failure.
        m_counted.remove(path);
        return 0;
    }
    const qint64 words = wordsOfBytes(bytes);
    // The stamp taken before reading: a write in between shows as a change the next time.
    m_counted.insert(path, Counted{stamp, words});
    return words;
}

void ULPageWordCounts::countChangedPages(const QStringList &pages)
{
    if (pages.size() < ParallelFrom)
        return; // wordsOfPage() reads them one after the other
    const qsizetype count = pages.size();
    // One slot for each page, sized before the threads start: a worker writes only the indexes it
    // claimed, so no lock is needed. The flags are char because std::vector<bool> packs bits, and
    // writes to neighbours would race.
    std::vector<Counted> counted(static_cast<size_t>(count));
    std::vector<char> read(static_cast<size_t>(count), 0);
    std::atomic<qsizetype> next{0};
    const auto worker = [&] {
        for (;;) {
            // Claims 64 pages at a time. With 1000 pages, the claim starting at 960 covers 960 to
            // 999 and the next, at 1024, ends its worker.
            const qsizetype from = next.fetch_add(64);
            if (from >= count)
                return;
            for (qsizetype i = from; i < std::min(count, from + 64); ++i) {
                const QString &path = pages.at(i);
                const ULFileSystem::Stamp stamp = ULFileSystem::stampOf(path);
                // The workers only look in m_counted; inserting waits until they are joined, since
                // a QHash cannot change while others read it.
                const auto found = m_counted.constFind(path);
                if (!stamp.exists || (found != m_counted.constEnd() && found->stamp == stamp))
                    continue;
                QByteArray bytes;
                if (!ULFileSystem::readFile(path, &bytes))
                    continue;
                counted[size_t(i)] = Counted{stamp, wordsOfBytes(bytes)};
                read[size_t(i)] = 1;
            }
        }
    };
    // A few threads for a book of thousands of chapters opening; joined before the total.
    const int helpers = std::clamp(QThread::idealThreadCount(), 1, 4) - 1;
    std::vector<std::thread> threads;
    threads.reserve(size_t(helpers));
    // The calling thread works too: an ideal count of 8 gives three helpers and four readers, a
    // count of 1 no helper.
    for (int i = 0; i < helpers; ++i)
        threads.emplace_back(worker);
    worker();
    for (std::thread &thread : threads)
        thread.join();
    for (qsizetype i = 0; i < count; ++i) {
        if (read[size_t(i)])
            m_counted.insert(pages.at(i), counted[size_t(i)]);
    }
}

std::optional<qint64> ULPageWordCounts::countedWordsOfPage(const QString &path) const
{
    const auto found = m_counted.constFind(path);
    if (found == m_counted.constEnd())
        return std::nullopt;
    return found->words;
}

void ULPageWordCounts::setWordsOfPage(const QString &path, qint64 words)
{
    m_counted.insert(path, Counted{ULFileSystem::stampOf(path), words});
}

qint64 ULPageWordCounts::sectionTotal(const ULProject &project, ULSection section)
{
    QStringList pages;
    for (const ULProjectItemPtr &item : project.itemsInSection(section)) {
        // Listed, never counted: its words are not the notebook's.
        if (!item->leavesNotebook())
            pages.append(item->filePath());
    }
    return total(project.pathForSection(section), pages);
}

qint64 ULPageWordCounts::total(const QString &sectionFolder, const QStringList &pages)
{
    // The final slash keeps a sibling folder out of the clean-up: "a/Book/" does not match
    // "a/Book2/x".
    const QString folder = sectionFolder + u'/';
    countChangedPages(pages);
    QSet<QString> present;
    present.reserve(pages.size());
    qint64 total = 0;
    for (const QString &page : pages) {
        present.insert(page);
        total += wordsOfPage(page);
    }
    // The cache may hold other sections' pages, so only this folder's are dropped. erase() returns
    // the next entry, hence the step forward only when nothing was erased.
    for (auto it = m_counted.begin(); it != m_counted.end();) {
        if (it.key().startsWith(folder) && !present.contains(it.key()))
            it = m_counted.erase(it);
        else
            ++it;
    }
    return total;
}
