#pragma once

#include "ULProjectItem.h"
#include "ULSection.h"

#include <QList>

#include <memory>

class ULSidebarTag;

// A top-level node of the sidebar: one of the five sections with its pages, or the tag section
// with every tag of the notebook.
class ULSidebarSection
{
public:
    // 0..4; left at 0 in the tag section.
    ULSection section = ULSection::Book;
    bool isTagSection = false;
    // A section's pages, in display order.
    QList<ULProjectItemPtr> items;
    // The tag section's tags, in sidebar order.
    QList<std::shared_ptr<ULSidebarTag>> tags;

    qsizetype childCount() const { return isTagSection ? tags.size() : items.size(); }
};

using ULSidebarSectionPtr = std::shared_ptr<ULSidebarSection>;
