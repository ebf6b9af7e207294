/*
 * Gives the tags of a list of pages by comparing each file's stamp with the one kept from the last
 * call, reading tags only where they differ. tagsOf fills one slot per page, on the calling thread
 * or shared with the pool, then rebuilds m_known from the slots. anyChanged compares stamps with
 * m_known in the same way but updates nothing.
 */
#include "ULPageTagCache.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <vector>

ULPageTagCache::ULPageTagCache() : m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
    m_pool->setExpiryTimeout(5000);
}

ULPageTagCache::~ULPageTagCache() = default;

QList<QStringList> ULPageTagCache::tagsOf(const QList<ULProjectItemPtr> &pages)
{
    const qsizetype count = pages.size();
    std::vector<Known> found(static_cast<size_t>(count));
    // The tasks only look things up in m_known, so they need no lock; it is replaced once they
    // have all finished.
    const QHash<QString, Known> &known = m_known;
    // Each slice of the pages is one task; a task writes only its own slots.
    const auto work = [&pages, &found, &known](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const QString &path = pages.at(i)->filePath();
            Known &slot = found[size_t(i)];
            slot.stamp = ULFileSystem::stampOf(path);
            const auto there = known.constFind(path);
            // The stamp taken before reading: a write in between shows the next time.
            if (there != known.constEnd() && there->stamp == slot.stamp && slot.stamp.exists)
                slot.tags = there->tags;
            else if (slot.stamp.exists)
                slot.tags = pages.at(i)->readTags();
        }
    };
    if (count < ParallelFrom) {
        work(0, count);
    } else {
        const qsizetype slice = 256;
        std::atomic<qsizetype> next{0};
        const auto worker = [&next, &work, count, slice] {
            for (;;) {
                // With 600 pages the slices start at 0, 256 and 512, the last holding 88; the next
                // start, 768, ends a worker.
                const qsizetype from = next.fetch_add(slice);
                if (from >= count)
                    return;
                work(from, std::min(count, from + slice));
            }
        };
        const int helpers = m_pool->maxThreadCount();
        for (int i = 0; i < helpers; ++i)
            m_pool->start(worker);
        // This thread takes slices too; the wait after it is for the slices already begun.
        worker();
        // The workers hold references to this call's locals, so it must not return before they
        // end.
        m_pool->waitForDone();
    }
    QHash<QString, Known> kept;
    kept.reserve(count);
    QList<QStringList> tags;
    tags.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        tags.append(found[size_t(i)].tags);
        if (found[size_t(i)].stamp.exists)
            kept.insert(pages.at(i)->filePath(), std::move(found[size_t(i)]));
    }
    m_known = std::move(kept);
    return tags;
}

bool ULPageTagCache::anyChanged(const QList<ULProjectItemPtr> &pages) const
{
    // Given the same pages, one whose file was missing at the last tagsOf has no entry, so the
    // counts differ.
    if (pages.size() != m_known.size())
        return true;
    for (const ULProjectItemPtr &page : pages) {
        const auto there = m_known.constFind(page->filePath());
        if (there == m_known.constEnd() || ULFileSystem::stampOf(page->filePath()) != there->stamp)
            return true;
    }
    return false;
}
