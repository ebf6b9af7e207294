#pragma once

#include "ULProjectItem.h"
#include "ULSidebarSection.h"
#include "ULSidebarTag.h"
#include "ULTagReference.h"

#include <memory>

// Any node of the sidebar, or none: a section (either kind), a tag, a tag reference or a page.
// It shares the node, so a node noted before a rebuild outlives the tree it came from.
class ULSidebarObject
{
public:
    enum Kind { None, Section, Tag, Reference, Page };

    ULSidebarObject() = default;
    ULSidebarObject(ULSidebarSectionPtr section) : m_section(std::move(section)) {}
    ULSidebarObject(ULSidebarTagPtr tag) : m_tag(std::move(tag)) {}
    ULSidebarObject(ULTagReferencePtr reference) : m_reference(std::move(reference)) {}
    ULSidebarObject(ULProjectItemPtr page) : m_page(std::move(page)) {}

    Kind kind() const
    {
        return m_section ? Section : m_tag ? Tag : m_reference ? Reference : m_page ? Page : None;
    }
    bool isNull() const { return kind() == None; }

    const ULSidebarSectionPtr &section() const { return m_section; }
    const ULSidebarTagPtr &tag() const { return m_tag; }
    const ULTagReferencePtr &reference() const { return m_reference; }
    const ULProjectItemPtr &page() const { return m_page; }

    // The node object itself: two handles of the same node have the same identity.
    const void *identity() const
    {
        switch (kind()) {
        case Section:
            return m_section.get();
        case Tag:
            return m_tag.get();
        case Reference:
            return m_reference.get();
        case Page:
            return m_page.get();
        case None:
            break;
        }
        return nullptr;
    }
    bool operator==(const ULSidebarObject &other) const { return identity() == other.identity(); }
    bool operator!=(const ULSidebarObject &other) const { return !(*this == other); }

private:
    ULSidebarSectionPtr m_section;
    ULSidebarTagPtr m_tag;
    ULTagReferencePtr m_reference;
    ULProjectItemPtr m_page;
};
