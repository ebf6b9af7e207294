// The sidebar of a notebook window: building the tree from the folder, finding nodes again after
// a rebuild, and the selection that survives a rebuild.
#include "ULProjectWindowController.h"

#include "ULFileSystem.h"
#include "ULPageTagCache.h"
#include "ULSidebarModel.h"
#include "ULSidebarView.h"
#include "ULWritingDesk.h"

// Rebuilds the sidebar tree from the project's folders and puts the selection back on the node
// that matches the old one. A rebuild swaps the model's whole list of nodes, so callers look their
// target up again, by standardized path or by tag name, and hand the new node to
// selectSidebarObject, which ends in selectionChanged. The page sections come first and the tag
// section last, an order the lookups rely on. While m_reloading is up, rows opened by the rebuild
// do not count as the user's own expansions.
const QList<ULSidebarSectionPtr> &ULProjectWindowController::sections() const
{
    return m_model->sections();
}

// Refills m_allTags from the section it has just built, so the list of names matches the tags of
// the latest rebuild, in the same order.
ULSidebarSectionPtr
ULProjectWindowController::buildTagSectionFromSections(const QList<ULSidebarSectionPtr> &nodes)
{
    ULSidebarSectionPtr tags =
        ULSidebarModel::buildTagSectionFromSections(nodes, m_tagCache.get());
    m_allTags.clear();
    for (const ULSidebarTagPtr &tag : tags->tags)
        m_allTags.append(tag->name);
    return tags;
}

// The page sections are read first because the tags are gathered from their pages; appended after
// them, the tag section is where tagSection looks for it.
void ULProjectWindowController::reloadSidebarData()
{
    QList<ULSidebarSectionPtr> nodes = ULSidebarModel::sectionNodesOfProject(*m_project);
    nodes.append(buildTagSectionFromSections(nodes));
    m_reloading = true;
    // A title being edited goes with the rows it belonged to.
    m_editingName = false;
    m_model->setSections(nodes);
    // Section rows are opened after a rebuild whatever their earlier state; a tag row is opened if
    // its name is in m_expandedTags.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex sectionIndex = m_model->index(row, 0);
        m_outlineView->expand(sectionIndex);
        const ULSidebarObject node = m_model->objectAtIndex(sectionIndex);
        if (!node.section()->isTagSection)
            continue;
        for (const ULSidebarTagPtr &tag : node.section()->tags) {
            if (m_expandedTags.contains(tag->name.toLower()))
                m_outlineView->expand(m_model->indexForObject(tag));
        }
    }
    m_reloading = false;
    // Pages created, trashed or changed outside change the Book's total.
    writingDesk()->recountBook(nodes.value(ULSectionIndex(ULSection::Book))->items);
    updateDayProgress();
}

ULSidebarSectionPtr ULProjectWindowController::tagSection() const
{
    const QList<ULSidebarSectionPtr> &nodes = sections();
    if (nodes.isEmpty() || !nodes.last()->isTagSection)
        return nullptr;
    return nodes.last();
}

// Case does not count: "paris" finds a tag named "Paris". Null when no tag matches or the tree has
// no tag section yet.
ULSidebarTagPtr ULProjectWindowController::sidebarTagNamed(const QString &name) const
{
    const ULSidebarSectionPtr tags = tagSection();
    if (!tags)
        return nullptr;
    for (const ULSidebarTagPtr &tag : tags->tags) {
        if (tag->name.compare(name, Qt::CaseInsensitive) == 0)
            return tag;
    }
    return nullptr;
}

// Searches the page sections and skips the tag section, so the result is the page's own node and
// not a reference to it. An empty path gives null.
ULProjectItemPtr ULProjectWindowController::sectionItemForPath(const QString &path) const
{
    if (path.isEmpty())
        return nullptr;
    const QString wanted = ULFileSystem::standardizedPath(path);
    for (const ULSidebarSectionPtr &section : sections()) {
        if (section->isTagSection)
            continue;
        for (const ULProjectItemPtr &page : section->items) {
            if (ULFileSystem::standardizedPath(page->filePath()) == wanted)
                return page;
        }
    }
    return nullptr;
}

ULSidebarObject ULProjectWindowController::selectedObject() const
{
    return m_model->objectAtIndex(m_outlineView->selectedIndex());
}

// An object with no row in the model clears the selection. selectionChanged is called by hand once
// the flag is down, so it runs even when the row was already the current one.
void ULProjectWindowController::selectSidebarObject(const ULSidebarObject &object)
{
    m_reloading = true;
    const QModelIndex index = m_model->indexForObject(object);
    if (!index.isValid()) {
        m_outlineView->selectionModel()->clear();
    } else {
        m_outlineView->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_outlineView->scrollTo(index);
    }
    m_reloading = false;
    selectionChanged();
}

// The section is the fallback when the path has no page; with neither, the null target clears the
// selection.
void ULProjectWindowController::reloadSidebarSelectingPath(const QString &path,
                                                           std::optional<ULSection> section)
{
    reloadSidebarData();
    ULSidebarObject target = sectionItemForPath(path);
    if (target.isNull() && section)
        target = sections().at(ULSectionIndex(*section));
    selectSidebarObject(target);
}

void ULProjectWindowController::refreshSidebar()
{
    // Selection and open path are noted before the reload, which replaces the rows they are read
    // from.
    const ULSidebarObject noted = selectedObject();
    const QString currentPath = currentItem() ? currentItem()->filePath() : QString();
    reloadSidebarData();

    ULSidebarObject candidate;
    switch (noted.kind()) {
    case ULSidebarObject::Reference: {
        const ULTagReference &reference = *noted.reference();
        if (const ULSidebarTagPtr tag = sidebarTagNamed(reference.parentTagName)) {
            // The loop runs to its end, so if the tag refers to the same file more than once the
            // last reference is taken.
            for (const ULTagReferencePtr &other : tag->references) {
                if (other->referencedItem->isSameFileAsItem(reference.referencedItem.get()))
                    candidate = other;
            }
        }
        // The tag may have left the page's text: the page's own row is the next best place.
        if (candidate.isNull())
            candidate = sectionItemForPath(reference.referencedItem->filePath());
        break;
    }
    case ULSidebarObject::Tag:
        if (const ULSidebarTagPtr tag = sidebarTagNamed(noted.tag()->name))
            candidate = tag;
        else
            candidate = tagSection();
        break;
    case ULSidebarObject::Section:
        if (noted.section()->isTagSection)
            candidate = tagSection();
        else
            candidate = sections().value(int(noted.section()->section));
        break;
    case ULSidebarObject::Page:
        candidate = sectionItemForPath(noted.page()->filePath());
        break;
    case ULSidebarObject::None:
        break;
    }
    // A counterpart of the old selection comes first; failing that, the open page's row, or no
    // selection when it has none.
    if (!candidate.isNull())
        selectSidebarObject(candidate);
    else if (!currentPath.isEmpty() && isDirty() && !sectionItemForPath(currentPath))
        // Its file gone from the folder (another program, a stick pulled out), the open page
        // keeps its unsaved text: a refresh is no reason to leave it. Its save tells the rest.
        keepCurrentPageSelected();
    else
        selectSidebarObject(sectionItemForPath(currentPath));
}

void ULProjectWindowController::selectFirstChapter()
{
    // The tree was just built: selecting costs no second reading of the folders.
    const QList<ULSidebarSectionPtr> &nodes = sections();
    if (nodes.isEmpty())
        reloadSidebarSelectingPath(QString(), ULSection::Book);
    else if (!nodes.first()->items.isEmpty())
        selectSidebarObject(nodes.first()->items.first());
    else
        selectSidebarObject(nodes.first());
}

// Remembers tags by lower-cased name, so an opened "Paris" is opened again after a rebuild that
// finds it as "paris". Section rows are not remembered.
void ULProjectWindowController::outlineExpansionChanged(const QModelIndex &index, bool expanded)
{
    if (m_reloading)
        return;
    const ULSidebarObject node = m_model->objectAtIndex(index);
    if (node.kind() != ULSidebarObject::Tag)
        return;
    if (expanded)
        m_expandedTags.insert(node.tag()->name.toLower());
    else
        m_expandedTags.remove(node.tag()->name.toLower());
}
