#pragma once

#include "ULSidebarObject.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QMimeData;
class ULPageTagCache;
class ULProject;

// The sidebar tree as an item model: the six top-level nodes, their pages and tags, and the
// pages under each tag. It is never patched; every change hands it a whole new tree. The
// questions of the view are answered from the stored lists, without touching the disk.
class ULSidebarModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role {
        KindRole = Qt::UserRole + 1, // ULSidebarObject::Kind
        MarkColorRole,               // the colour mark of section and reference rows
        AddButtonVisibleRole,        // section rows other than the tag section
        AddButtonToolTipRole,
        SectionRole, // the section number of a section row, the page's section otherwise
        IsTagSectionRole,
        StatusColorRole, // a page row's status mark; invalid without a status
    };

    explicit ULSidebarModel(QObject *parent = nullptr);
    ~ULSidebarModel() override;

    // The five section nodes of a notebook, read from its folders.
    static QList<ULSidebarSectionPtr> sectionNodesOfProject(const ULProject &project);
    // Every tag of the pages of the five sections, merged ignoring letter case, in file-browser
    // order, each with one reference per page in section order then page order. The tags are
    // read through `cache` when one is given.
    static ULSidebarSectionPtr
    buildTagSectionFromSections(const QList<ULSidebarSectionPtr> &sections,
                                ULPageTagCache *cache = nullptr);

    // Replaces the whole tree; the view loses its selection and expansion.
    void setSections(QList<ULSidebarSectionPtr> sections);
    const QList<ULSidebarSectionPtr> &sections() const { return m_sections; }

    // The pages' statuses by file path, and the notebook's list that gives them their
    // colours; kept across rebuilds of the tree, as the outline reads them on its own.
    void setPageStatuses(const QHash<QString, QString> &statusOfPath, const QStringList &statuses);

    // An invalid index when the node is not in the current tree.
    QModelIndex indexForObject(const ULSidebarObject &object) const;
    ULSidebarObject objectAtIndex(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // A page is dragged to a new place among the Book's chapters (between two rows), or onto
    // another section's row (or between its pages) to go there. The model moves nothing: it
    // says where the page was dropped, and the window moves the files.
    static constexpr const char *PageMimeType = "application/x-umberleaf-page";
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

signals:
    // `row`: the place among the section's pages, counted with the page still where it was;
    // -1 for a drop onto the section's row. Queued: the drag is over when it arrives.
    void pageDropped(const QString &path, ULSection section, int row);

private:
    // The section a drop at (row, parent) goes to, if it is a place a page may go.
    std::optional<ULSection> dropSection(const QString &path, int row,
                                         const QModelIndex &parent) const;
    struct Entry
    {
        ULSidebarObject object;
        Entry *parent = nullptr;
        int row = 0;
        std::vector<Entry *> children;
    };

    void rebuildEntries();
    QHash<QString, QString> m_statusOfPath;
    QStringList m_statuses;
    Entry *entryAt(const QModelIndex &index) const;
    Entry *addEntry(const ULSidebarObject &object, Entry *parent, int row);

    QList<ULSidebarSectionPtr> m_sections;
    std::vector<std::unique_ptr<Entry>> m_entries;
    std::vector<Entry *> m_topLevel;
    QHash<const void *, Entry *> m_entryForNode;
};
