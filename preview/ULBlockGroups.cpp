#include "ULBlockGroups.h"

#include "ULHTMLBlocks.h"

ULBlockGroups::ULBlockGroups(qsizetype groupSize) : m_groupSize(groupSize) {}

void ULBlockGroups::setBlocks(const QStringList &blocks)
{
    m_blocks = blocks;
    m_groups = cut(0, m_blocks.size());
}

std::vector<ULBlockGroups::Group> ULBlockGroups::cut(qsizetype firstBlock,
                                                     qsizetype endBlock) const
{
    std::vector<Group> groups;
    Group current;
    current.firstBlock = firstBlock;
    qsizetype size = 0;
    for (qsizetype i = firstBlock; i < endBlock; ++i) {
        const QString &block = m_blocks.at(i);
        // A page without paragraphs (one long list, say) is still cut, further on.
        const bool full = size >= m_groupSize &&
                          (ULHTMLBlocks::beginsWithParagraph(block) || size >= 4 * m_groupSize);
        if (full && current.blockCount > 0) {
            groups.push_back(current);
            current = Group();
            current.firstBlock = i;
            size = 0;
        }
        ++current.blockCount;
        size += block.size();
        current.characters = size;
    }
    groups.push_back(current);
    return groups;
}

std::optional<ULBlockGroups::Change> ULBlockGroups::replaceBlocks(const QList<QStringView> &fresh)
{
    const qsizetype oldCount = m_blocks.size();
    const qsizetype newCount = fresh.size();
    qsizetype prefix = 0;
    while (prefix < oldCount && prefix < newCount && m_blocks.at(prefix) == fresh.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < oldCount - prefix && suffix < newCount - prefix &&
           m_blocks.at(oldCount - 1 - suffix) == fresh.at(newCount - 1 - suffix))
        ++suffix;
    if (prefix == oldCount && prefix == newCount)
        return std::nullopt;

    // The groups that hold the changed blocks, or the one where blocks are inserted.
    const qsizetype changedEnd = oldCount - suffix;
    size_t firstGroup = 0;
    while (firstGroup + 1 < m_groups.size() &&
           m_groups[firstGroup].firstBlock + m_groups[firstGroup].blockCount <= prefix)
        ++firstGroup;
    // A group must begin with a paragraph (or the page) to stack without a seam: when the change
    // leaves another kind of block at the head of its group, the group before is redone with it.
    while (firstGroup > 0 && m_groups[firstGroup].firstBlock == prefix && prefix < newCount &&
           !ULHTMLBlocks::beginsWithParagraph(fresh.at(prefix)))
        --firstGroup;
    size_t lastGroup = firstGroup;
    while (lastGroup + 1 < m_groups.size() &&
           m_groups[lastGroup].firstBlock + m_groups[lastGroup].blockCount < changedEnd)
        ++lastGroup;
    const qsizetype rebuildFrom = m_groups[firstGroup].firstBlock;
    const qsizetype rebuildTo = m_groups[lastGroup].firstBlock + m_groups[lastGroup].blockCount;
    const qsizetype delta = newCount - oldCount;

    m_blocks.remove(prefix, changedEnd - prefix);
    for (qsizetype i = prefix; i < newCount - suffix; ++i)
        m_blocks.insert(i, fresh.at(i).toString());

    std::vector<Group> rebuilt = cut(rebuildFrom, rebuildTo + delta);
    for (size_t i = lastGroup + 1; i < m_groups.size(); ++i)
        m_groups[i].firstBlock += delta;
    m_groups.erase(m_groups.begin() + qsizetype(firstGroup),
                   m_groups.begin() + qsizetype(lastGroup) + 1);
    m_groups.insert(m_groups.begin() + qsizetype(firstGroup), rebuilt.begin(), rebuilt.end());
    return Change{firstGroup, lastGroup - firstGroup + 1, rebuilt.size()};
}
