#pragma once

#include "ULFileSystem.h"
#include "ULProjectItem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QThreadPool;

// The tags of a notebook's pages as the sidebar last read them, each page read again only when
// its file changed since: a rebuild of the sidebar costs one look at each file, not a reading of
// every front matter. What must be read is read by a few threads at once when there is much of
// it (a notebook of thousands of pages opening), and the caller has the tags when the call
// returns.
class ULPageTagCache
{
public:
    ULPageTagCache();
    ~ULPageTagCache();
    ULPageTagCache(const ULPageTagCache &) = delete;
    ULPageTagCache &operator=(const ULPageTagCache &) = delete;

    // The tags of each page, in the order given; pages not given are forgotten.
    QList<QStringList> tagsOf(const QList<ULProjectItemPtr> &pages);

    // Whether any of the pages' files is other than when its tags were read (or was never
    // read): one look at each file, nothing read.
    bool anyChanged(const QList<ULProjectItemPtr> &pages) const;

    // Below this many pages, one thread does it all.
    static constexpr int ParallelFrom = 512;

private:
    struct Known
    {
        ULFileSystem::Stamp stamp;
        QStringList tags;
    };
    QHash<QString, Known> m_known;
    std::unique_ptr<QThreadPool> m_pool;
};
