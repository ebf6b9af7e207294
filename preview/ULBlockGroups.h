#pragma once

#include <QList>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

// The light engine lays a long page out as a stack of small documents, each a run of the page's
// top-level blocks. This cuts the blocks into such groups and, after an edit, tells which groups
// hold the change, so that only those are parsed and laid out again. It knows nothing of layout:
// the view keeps a document for each group, in the same order.
class ULBlockGroups
{
public:
    // About this many characters of HTML make one group. Groups are cut before paragraphs only,
    // whose top margin is 0, so that the stack looks exactly like one page.
    static constexpr qsizetype GroupSize = 3000;

    struct Group
    {
        qsizetype firstBlock = 0;
        qsizetype blockCount = 0;
        qsizetype characters = 0;
    };
    // The groups [firstGroup, firstGroup + removed) were replaced by `inserted` new ones; the
    // groups after them hold the same blocks as before, moved.
    struct Change
    {
        size_t firstGroup = 0;
        size_t removed = 0;
        size_t inserted = 0;
    };

    explicit ULBlockGroups(qsizetype groupSize = GroupSize);

    // A new page: every group is new. There is always at least one group, empty for no blocks.
    void setBlocks(const QStringList &blocks);
    // The page's blocks after an edit; nullopt when they are the same as before.
    std::optional<Change> replaceBlocks(const QList<QStringView> &blocks);

    const QStringList &blocks() const { return m_blocks; }
    const std::vector<Group> &groups() const { return m_groups; }

private:
    std::vector<Group> cut(qsizetype firstBlock, qsizetype endBlock) const;

    qsizetype m_groupSize;
    QStringList m_blocks;
    std::vector<Group> m_groups;
};
