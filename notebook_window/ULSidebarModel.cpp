/*
 * Shows a project's sections, pages and tags to Qt views as a tree, and turns a page dragged onto
 * a section into a request to move it. The section nodes are made first, the tag section is
 * gathered from the pages they hold, and the finished list is handed over in one reset. That reset
 * builds a parallel tree of entries whose addresses travel inside the model indexes, so an index
 * from before a reset must not be used after it. Page statuses arrive separately, keyed by file
 * path, and update the rows concerned without a rebuild. A drop changes nothing in the model: it
 * emits a signal, and the new order comes with the next list of sections.
 */
#include "ULSidebarModel.h"

#include "ULStatusColors.h"

#include "ULFileOrder.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULPageTagCache.h"
#include "ULProject.h"
#include "ULTheme.h"

#include <QMimeData>

#include <algorithm>

ULSidebarModel::ULSidebarModel(QObject *parent) : QAbstractItemModel(parent) {}

ULSidebarModel::~ULSidebarModel() = default;

// The nodes follow the order of ULAllSections, which becomes the order of the top-level rows. A
// section without pages still gets its node, so it stays visible and can receive a page. The tag
// section is not among them and is built separately.
QList<ULSidebarSectionPtr> ULSidebarModel::sectionNodesOfProject(const ULProject &project)
{
    QList<ULSidebarSectionPtr> nodes;
    for (const ULSection section : ULAllSections) {
        auto node = std::make_shared<ULSidebarSection>();
        node->section = section;
        node->items = project.itemsInSection(section);
        nodes.append(node);
    }
    return nodes;
}

// Works in two passes over the same sections: the first flattens the pages and gets their tags,
// the second walks them again to group references by tag. The tag section is returned even when no
// page has a tag.
ULSidebarSectionPtr
ULSidebarModel::buildTagSectionFromSections(const QList<ULSidebarSectionPtr> &sections,
                                            ULPageTagCache *cache)
{
    QList<ULProjectItemPtr> pages;
    for (const ULSidebarSectionPtr &section : sections)
        pages += section->items;
    QList<QStringList> tagsOfPages;
    // Whichever way the tags are read, the result must hold one list per page, in the order of
    // `pages`, because the grouping below matches lists to pages by position alone.
    if (cache) {
        tagsOfPages = cache->tagsOf(pages);
    } else {
        tagsOfPages.reserve(pages.size());
        for (const ULProjectItemPtr &page : std::as_const(pages))
            tagsOfPages.append(page->readTags());
    }
    QHash<QString, ULSidebarTagPtr> tagForKey;
    QList<ULSidebarTagPtr> tags;
    // Runs across section boundaries: with 3 pages in the first section, the first page of the
    // second takes list 3. It must advance once per page, even for a page without tags.
    qsizetype index = 0;
    for (const ULSidebarSectionPtr &section : sections) {
        for (const ULProjectItemPtr &page : section->items) {
            for (const QString &tag : std::as_const(tagsOfPages[index++])) {
                // Tags that differ only in case share a node, shown with the spelling met first:
                // "Draft" on one page and "draft" on a later one both land under "Draft".
                const QString key = tag.toLower();
                // A reference into the hash, created null for a new key, so the assignment below
                // also fills the hash. Nothing else may be inserted in the hash while it is in
                // use.
                ULSidebarTagPtr &node = tagForKey[key];
                if (!node) {
                    node = std::make_shared<ULSidebarTag>();
                    node->name = tag;
                    tags.append(node);
                }
                auto reference = std::make_shared<ULTagReference>();
                // The name comes from the node rather than from this page's own spelling, so that
                // it matches the tag row the reference sits under.
                reference->parentTagName = node->name;
                reference->referencedItem = page;
                node->references.append(reference);
            }
        }
    }
    // Tags that the comparison holds equal stay in the order they were first met, so rebuilding
    // from the same pages does not shuffle them.
    std::stable_sort(tags.begin(), tags.end(),
                     [](const ULSidebarTagPtr &a, const ULSidebarTagPtr &b) {
                         return ULFileOrderCompare(a->name, b->name) < 0;
                     });
    auto tagSection = std::make_shared<ULSidebarSection>();
    tagSection->isTagSection = true;
    tagSection->tags = tags;
    return tagSection;
}

// The entries behind the existing indexes are destroyed here, hence a full reset: views drop their
// indexes, and with them the selection and the expanded rows, which the caller has to restore.
void ULSidebarModel::setSections(QList<ULSidebarSectionPtr> sections)
{
    beginResetModel();
    m_sections = std::move(sections);
    rebuildEntries();
    endResetModel();
}

// Entries must be added in row order under their parent, since `row` has to equal the entry's
// place among its siblings: index() looks up by place, while parent() and indexForObject() trust
// the stored number.
ULSidebarModel::Entry *ULSidebarModel::addEntry(const ULSidebarObject &object, Entry *parent,
                                                int row)
{
    auto entry = std::make_unique<Entry>();
    entry->object = object;
    entry->parent = parent;
    entry->row = row;
    Entry *raw = entry.get();
    // m_entries owns the entry; the child lists, the top level and the lookup by identity hold
    // plain pointers. Each entry is allocated on its own, so those pointers stay good while the
    // vector grows.
    m_entries.push_back(std::move(entry));
    m_entryForNode.insert(object.identity(), raw);
    if (parent)
        parent->children.push_back(raw);
    else
        m_topLevel.push_back(raw);
    return raw;
}

// Must run between beginResetModel and endResetModel. Clearing m_entries frees the entries, so the
// two other containers are emptied along with it before anything reads them.
void ULSidebarModel::rebuildEntries()
{
    m_entries.clear();
    m_topLevel.clear();
    m_entryForNode.clear();
    int sectionRow = 0;
    for (const ULSidebarSectionPtr &section : m_sections) {
        Entry *sectionEntry = addEntry(section, nullptr, sectionRow++);
        // A page section is two levels deep, section then page; the tag section is three, section
        // then tag then reference. Row numbers restart at 0 under each parent.
        if (!section->isTagSection) {
            int row = 0;
            for (const ULProjectItemPtr &page : section->items)
                addEntry(page, sectionEntry, row++);
            continue;
        }
        int tagRow = 0;
        for (const ULSidebarTagPtr &tag : section->tags) {
            Entry *tagEntry = addEntry(tag, sectionEntry, tagRow++);
            int row = 0;
            for (const ULTagReferencePtr &reference : tag->references)
                addEntry(reference, tagEntry, row++);
        }
    }
}

ULSidebarModel::Entry *ULSidebarModel::entryAt(const QModelIndex &index) const
{
    // An index of another model, such as a proxy, carries a pointer that means something else, so
    // it is turned away before the cast. An index of this model kept from before a reset would
    // pass this test and point at a freed entry.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Entry *>(index.internalPointer());
}

QModelIndex ULSidebarModel::indexForObject(const ULSidebarObject &object) const
{
    // Looked up by identity, so the tree is not walked. An object that is not in the current tree
    // gives a null entry, and so an invalid index.
    Entry *entry = m_entryForNode.value(object.identity());
    if (!entry)
        return {};
    return createIndex(entry->row, 0, entry);
}

ULSidebarObject ULSidebarModel::objectAtIndex(const QModelIndex &index) const
{
    Entry *entry = entryAt(index);
    return entry ? entry->object : ULSidebarObject();
}

QModelIndex ULSidebarModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const std::vector<Entry *> *children = &m_topLevel;
    if (parent.isValid()) {
        Entry *entry = entryAt(parent);
        if (!entry)
            return {};
        children = &entry->children;
    }
    // Negative rows were refused above, so the conversion to size_t keeps the value. A row past
    // the end gives an invalid index.
    if (size_t(row) >= children->size())
        return {};
    return createIndex(row, 0, (*children)[size_t(row)]);
}

QModelIndex ULSidebarModel::parent(const QModelIndex &child) const
{
    Entry *entry = entryAt(child);
    // Top-level rows have no parent entry and answer with an invalid index, which is how Qt names
    // the root.
    if (!entry || !entry->parent)
        return {};
    return createIndex(entry->parent->row, 0, entry->parent);
}

int ULSidebarModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    if (!parent.isValid())
        return int(m_topLevel.size());
    Entry *entry = entryAt(parent);
    return entry ? int(entry->children.size()) : 0;
}

int ULSidebarModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool ULSidebarModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return !m_topLevel.empty();
    // Sections and tags can always be opened, even when they hold nothing.
    const ULSidebarObject::Kind kind = objectAtIndex(parent).kind();
    return kind == ULSidebarObject::Section || kind == ULSidebarObject::Tag;
}

namespace {

// With 3 children, a section displayed as "Notes" reads "NOTES  ·  3"; with none, the title stands
// alone. The tag section's title is a localized string of its own, already in capitals.
QString sectionRowText(const ULSidebarSection &section)
{
    const QString title = section.isTagSection
                              ? ULLocalizedString(QStringLiteral("TAGS"))
                              : ULProject::displayNameForSection(section.section).toUpper();
    const qsizetype count = section.childCount();
    if (count == 0)
        return title;
    return ULFormat(QStringLiteral("%@  \u00B7  %lu"), {title, qulonglong(count)});
}

// The section row as a screen reader says it: its name as written, and how many pages.
QString sectionSpokenText(const ULSidebarSection &section)
{
    const QString title = section.isTagSection ? ULLocalizedString(QStringLiteral("Tags"))
                                               : ULProject::displayNameForSection(section.section);
    const qsizetype count = section.childCount();
    if (section.isTagSection)
        return ULFormat(ULLocalizedString(QStringLiteral("%@, %lu tags")),
                        {title, qulonglong(count)});
    // The singular is used for exactly 1, so an empty section is spoken with the plural, as 0
    // pages.
    return ULFormat(count == 1 ? ULLocalizedString(QStringLiteral("%@, %lu page"))
                               : ULLocalizedString(QStringLiteral("%@, %lu pages")),
                    {title, qulonglong(count)});
}

QString pageToolTip(const ULProjectItem &page)
{
    // Only a page of the Book with a number above 0 has a tip. The others give an empty string,
    // which data() turns into no value at all.
    if (page.section() == ULSection::Book && page.number() > 0)
        return ULFormat(ULLocalizedString(QStringLiteral("Chapitre %ld")), {page.number()});
    return QString();
}

} // namespace

QVariant ULSidebarModel::data(const QModelIndex &index, int role) const
{
    Entry *entry = entryAt(index);
    if (!entry)
        return {};
    const ULSidebarObject &object = entry->object;
    // Answered before the switch so that it works for all kinds of row, letting a caller learn the
    // kind before asking for roles that only some kinds have.
    if (role == KindRole)
        return int(object.kind());
    switch (object.kind()) {
    case ULSidebarObject::Section: {
        const ULSidebarSection &section = *object.section();
        switch (role) {
        case Qt::DisplayRole:
            return sectionRowText(section);
        case Qt::AccessibleTextRole:
            return sectionSpokenText(section);
        case Qt::AccessibleDescriptionRole:
            // The row's + button, which a screen reader cannot see drawn.
            return section.isTagSection
                       ? QVariant()
                       : QVariant(
                             ULFormat(ULLocalizedString(QStringLiteral("Bouton + : %@")),
                                      {ULProject::addActionTitleForSection(section.section)}));
        case MarkColorRole:
            return section.isTagSection ? ULTheme::tagsColor()
                                        : ULTheme::colorForSection(section.section);
        case AddButtonVisibleRole:
            return !section.isTagSection;
        case AddButtonToolTipRole:
            return section.isTagSection
                       ? QVariant()
                       : QVariant(ULProject::addActionTitleForSection(section.section));
        case SectionRole:
            return ULSectionIndex(section.section);
        // SectionRole answers for the tag section's row as well, so this role is what tells that
        // row from a page section.
        case IsTagSectionRole:
            return section.isTagSection;
        default:
            return {};
        }
    }
    case ULSidebarObject::Tag: {
        const ULSidebarTag &tag = *object.tag();
        // A tag "draft" found on 2 pages reads "# draft  (2)".
        if (role == Qt::DisplayRole)
            return ULFormat(QStringLiteral("# %@  (%lu)"),
                            {tag.name, qulonglong(tag.references.size())});
        if (role == Qt::AccessibleTextRole)
            return ULFormat(tag.references.size() == 1
                                ? ULLocalizedString(QStringLiteral("Tag %@, %lu page"))
                                : ULLocalizedString(QStringLiteral("Tag %@, %lu pages")),
                            {tag.name, qulonglong(tag.references.size())});
        return {};
    }
    case ULSidebarObject::Page: {
        const ULProjectItem &page = *object.page();
        switch (role) {
        case Qt::DisplayRole:
        // Editing starts from the same text the row shows.
        case Qt::EditRole:
            return page.title();
        case Qt::ToolTipRole: {
            const QString tip = pageToolTip(page);
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        case SectionRole:
            return ULSectionIndex(page.section());
        case StatusColorRole:
            // A page missing from the map is looked up with an empty status. The list of statuses
            // is passed too, because the colour depends on both.
            return ULStatusColor(m_statuses, m_statusOfPath.value(page.filePath()));
        case Qt::AccessibleDescriptionRole: {
            const QString status = m_statusOfPath.value(page.filePath());
            if (status.isEmpty())
                return {};
            return ULLocalizedString(QStringLiteral("Statut : %1")).arg(status);
        }
        default:
            return {};
        }
    }
    // A reference sits under a tag, away from its section, so the tip and the colour mark say
    // which section its page belongs to. It has no status colour and no edit text, unlike the
    // page's own row.
    case ULSidebarObject::Reference: {
        const ULProjectItem &page = *object.reference()->referencedItem;
        switch (role) {
        case Qt::DisplayRole:
            return page.title();
        case Qt::ToolTipRole:
            return ULProject::displayNameForSection(page.section());
        case MarkColorRole:
            return ULTheme::colorForSection(page.section());
        case SectionRole:
            return ULSectionIndex(page.section());
        default:
            return {};
        }
    }
    case ULSidebarObject::None:
        break;
    }
    return {};
}

void ULSidebarModel::setPageStatuses(const QHash<QString, QString> &statusOfPath,
                                     const QStringList &statuses)
{
    if (statusOfPath == m_statusOfPath && statuses == m_statuses)
        return;
    // The old values are kept for the comparison, and the new ones are stored before any signal
    // goes out, because a view may call data() again as soon as it hears dataChanged.
    const QHash<QString, QString> before = m_statusOfPath;
    const QStringList listBefore = m_statuses;
    m_statusOfPath = statusOfPath;
    m_statuses = statuses;
    // Only the rows whose mark changed are told.
    for (int section = 0; section < rowCount(); ++section) {
        const QModelIndex parent = index(section, 0);
        for (int row = 0; row < rowCount(parent); ++row) {
            const QModelIndex page = index(row, 0, parent);
            const ULSidebarObject object = objectAtIndex(page);
            // Under the tag section the rows are tags, which carry no status. The references below
            // them are not visited, as they answer neither of the two roles.
            if (object.kind() != ULSidebarObject::Page)
                continue;
            const QString path = object.page()->filePath();
            if (ULStatusColor(listBefore, before.value(path)) !=
                ULStatusColor(statuses, statusOfPath.value(path)))
                emit dataChanged(page, page, {StatusColorRole, Qt::AccessibleDescriptionRole});
        }
    }
}

Qt::ItemFlags ULSidebarModel::flags(const QModelIndex &index) const
{
    Entry *entry = entryAt(index);
    if (!entry)
        return Qt::NoItemFlags;
    // Any row can be selected, but only a page's own row can be renamed or dragged; a reference to
    // it under a tag cannot.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (entry->object.kind() == ULSidebarObject::Page)
        flags |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    // A page is dropped onto a section's row, or between two pages; never onto a page, so that
    // the view draws a line between the rows there.
    if (entry->object.kind() == ULSidebarObject::Section && !entry->object.section()->isTagSection)
        flags |= Qt::ItemIsDropEnabled;
    return flags;
}

QStringList ULSidebarModel::mimeTypes() const
{
    return {QString::fromLatin1(PageMimeType)};
}

QMimeData *ULSidebarModel::mimeData(const QModelIndexList &indexes) const
{
    // A drag carries exactly one page. For anything else a null result means there is nothing to
    // drag.
    if (indexes.size() != 1)
        return nullptr;
    const ULSidebarObject node = objectAtIndex(indexes.first());
    if (node.kind() != ULSidebarObject::Page)
        return nullptr;
    auto *data = new QMimeData;
    // The page travels as its file path in UTF-8, which dropSection() later looks for in the
    // current tree.
    data->setData(QString::fromLatin1(PageMimeType), node.page()->filePath().toUtf8());
    return data;
}

// Decides whether a drop is accepted and into which section. `row` is -1 when the page is dropped
// on the section's own row, and otherwise the place between two pages. Within the Book, row 2 is
// accepted and -1 is not; a page from another section is accepted with either.
std::optional<ULSection> ULSidebarModel::dropSection(const QString &path, int row,
                                                     const QModelIndex &parent) const
{
    // A drop on the empty area has an invalid parent, which gives an object of no kind and is
    // refused here with pages, tags and the tag section.
    const ULSidebarObject target = objectAtIndex(parent);
    if (target.kind() != ULSidebarObject::Section || target.section()->isTagSection)
        return std::nullopt;
    const ULSection section = target.section()->section;
    ULProjectItemPtr page;
    for (const ULSidebarSectionPtr &node : m_sections) {
        for (const ULProjectItemPtr &item :
             node->isTagSection ? QList<ULProjectItemPtr>() : node->items) {
            if (item->filePath() == path)
                page = item;
        }
    }
    // The path must belong to a page of the current tree, so a page that vanished in a rebuild
    // during the drag is refused.
    if (!page)
        return std::nullopt;
    // Only the Book has an order of its own: elsewhere a page dropped in its own section
    // goes nowhere.
    if (page->section() == section && (section != ULSection::Book || row < 0))
        return std::nullopt;
    return section;
}

bool ULSidebarModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                     const QModelIndex &parent) const
{
    if (!data || action != Qt::MoveAction || !data->hasFormat(QString::fromLatin1(PageMimeType)))
        return false;
    const QString path = QString::fromUtf8(data->data(QString::fromLatin1(PageMimeType)));
    return dropSection(path, row, parent).has_value();
}

bool ULSidebarModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row,
                                  int column, const QModelIndex &parent)
{
    // Checked again because the optional is dereferenced below without a test; it has a value only
    // when this passes.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const QString path = QString::fromUtf8(data->data(QString::fromLatin1(PageMimeType)));
    const ULSection section = *dropSection(path, row, parent);
    // Queued so that the view finishes handling the drop before the move rebuilds the tree under
    // it. Path, section and row are copied, and the parent index is left out since it might not
    // outlive the wait. The row is counted with the page still in its old place: dragging the
    // first page to between the third and the fourth sends 3.
    QMetaObject::invokeMethod(
        this, [this, path, section, row] { emit pageDropped(path, section, row); },
        Qt::QueuedConnection);
    // False: the view removes nothing, the rebuild after the move shows the new order.
    return false;
}
