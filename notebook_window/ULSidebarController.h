#pragma once

#include "ULProjectItem.h"
#include "ULSection.h"
#include "ULSidebarObject.h"
#include "ULSidebarSection.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QSet>
#include <QStringList>

#include <memory>

class QAction;
class QFileSystemWatcher;
class QMenu;
class QTimer;
class QWidget;
class ULPageTagCache;
class ULProject;
class ULProjectWindowController;
class ULSidebarModel;
class ULSidebarView;

// The sidebar of a notebook window: the tree of sections, pages and tags, rebuilt whole from the
// folder at every change, its selection (which survives a rebuild), its context menu, the titles
// edited in place, and the page commands (a new page in a section, rename, trash, show in the
// file manager). It watches the notebook's folders, so that pages another program adds, removes
// or renames (a sync client) reach the sidebar and the search without waiting for the window to
// come back to the front. A child of the window's controller that answers its own menu items.
class ULSidebarController : public QObject
{
    Q_OBJECT

public:
    // A change in the notebook's folders is looked at once this long has passed without
    // another: a sync client brings a chapter in several steps.
    static constexpr int FolderChangeDelay = 250;

    explicit ULSidebarController(ULProjectWindowController *controller);
    ~ULSidebarController() override;

    // Makes the sidebar's column; the controller adds the search above the tree.
    QWidget *buildSidebar();

    QWidget *sidebarView() const { return m_sidebarView; }
    ULSidebarView *outlineView() const { return m_outlineView; }
    ULSidebarModel *model() const { return m_model; }
    QMenu *contextMenu() const { return m_contextMenu; }
    const QStringList &allTags() const { return m_allTags; }
    const QSet<QString> &expandedTags() const { return m_expandedTags; }
    bool isEditingName() const { return m_editingName; }

    // The sidebar tree: rebuilt whole from the folder at every change.
    const QList<ULSidebarSectionPtr> &sections() const;
    void reloadSidebarData();
    ULSidebarSectionPtr buildTagSectionFromSections(const QList<ULSidebarSectionPtr> &sections);
    ULSidebarSectionPtr tagSection() const;
    ULSidebarTagPtr sidebarTagNamed(const QString &name) const;
    // The page of the current tree, under its section, that is the file at `path`.
    ULProjectItemPtr sectionItemForPath(const QString &path) const;
    ULSidebarObject selectedObject() const;
    void selectSidebarObject(const ULSidebarObject &object);
    // The selection shown in the paper pane, if the page editor lets the open page go.
    void selectionChanged();
    // Leaving a page whose changes could not be written would throw them away: the page stays
    // open, with its row selected again when it still has one.
    void keepCurrentPageSelected();
    // Selects the row without opening anything: the open page stays as it is.
    void selectRowQuietly(const ULSidebarObject &object);
    // Rebuilds, then selects the page at `path`, else the section `section`, else nothing.
    void reloadSidebarSelectingPath(const QString &path, std::optional<ULSection> section);
    // Rebuilds and selects the same thing again, found by file, tag name and section.
    void refreshSidebar();
    // The same on the next pass of the event loop; asking again meanwhile costs nothing.
    void refreshSoon();
    void selectFirstChapter();
    // Whether the sidebar may be out of date: a folder changed (or cannot be watched), or a
    // page's file changed in place since it was read.
    bool sidebarMayBeStale() const;
    void setUpFolderWatch();

    // The page commands.
    void createItemInSection(ULSection section);
    // The node a command applies to: the right-clicked row for the context menu's items, the
    // selection otherwise.
    ULSidebarObject targetObjectForSender(QAction *sender) const;
    ULProjectItemPtr targetItemForSender(QAction *sender) const;
    Q_INVOKABLE bool validateMenuItem(QAction *item);

public slots:
    void newChapter();
    void newCharacter();
    void newPlace();
    void newSheet();
    void newNote();
    void addItemInSection(ULSection section);
    void renameSelectedItem(QAction *sender = nullptr);
    void showInFileManager(QAction *sender = nullptr);
    void trashSelectedItem(QAction *sender = nullptr);

private:
    QMenu *buildContextMenu();
    // The part of the window that answers a menu item: the controller or one of its parts.
    QObject *answererOf(const QByteArray &action) const;
    void showContextMenu(const QModelIndex &index, const QPoint &globalPosition);
    void outlineDoubleClicked(const QModelIndex &index);
    void outlineExpansionChanged(const QModelIndex &index, bool expanded);

    // Title editing.
    void startEditingTitleOfSelectedRow();
    void titleEditingStarted();
    void titleEditingEnded(const QPersistentModelIndex &index, const QString &text,
                           bool committed);
    void finishTitleEditing(const ULProjectItemPtr &page, const QString &text, bool committed,
                            bool newPage);
    void finishRename();
    // The keyboard back to the sidebar after a rename, to the text of a page just made.
    void focusAfterNaming(const ULProjectItemPtr &page, bool newPage);

    // The watch of the notebook's folders.
    void watchFolders();
    void folderChanged(const QString &path);
    void refreshAfterFolderChange();
    // Whether the section's page files on disk are other than those of the sidebar.
    bool sectionListingChanged(ULSection section) const;

    ULProjectWindowController *m_controller;
    ULProject &m_project;
    // The pages' tags as last read, for the rebuilds of the sidebar.
    std::unique_ptr<ULPageTagCache> m_tagCache;
    QWidget *m_sidebarView = nullptr;
    ULSidebarView *m_outlineView = nullptr;
    ULSidebarModel *m_model = nullptr;
    QMenu *m_contextMenu = nullptr;
    QStringList m_allTags;
    QSet<QString> m_expandedTags;
    // The tree is being rebuilt or its selection set here: no page is opened for it.
    bool m_reloading = false;
    bool m_editingName = false;
    // The title being edited is a new page's.
    bool m_namingNewPage = false;
    bool m_pendingRenameOfNewPage = false;
    ULProjectItemPtr m_pendingRename;
    // Requests for the next pass of the event loop; restarting one cancels the pending one.
    QTimer *m_refreshTimer = nullptr;
    QTimer *m_renameTimer = nullptr;
    QFileSystemWatcher *m_folderWatcher = nullptr;
    QTimer *m_folderTimer = nullptr;
    QSet<QString> m_changedFolders;
    // Every folder that should be watched is (the system may run out of watches).
    bool m_watchingAll = false;
};
