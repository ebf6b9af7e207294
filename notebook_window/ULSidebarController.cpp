// The sidebar of a notebook window: building the tree from the folder, finding nodes again after
// a rebuild, the selection that survives a rebuild, the page commands of the sidebar and the
// menus, the titles edited in place, and the watch of the notebook's folders. The open page's
// own file is the page session's business: a refresh keeps the open page and never reads its
// text again.
#include "ULSidebarController.h"
#include "ULEditorView.h"
#include "ULWindowBackups.h"
#include "ULWindowDesk.h"
#include "ULWindowHistory.h"

#include "ULAlert.h"
#include "ULBookShape.h"
#include "ULFileBrowser.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULJournal.h"
#include "ULLocalization.h"
#include "ULMenuAction.h"
#include "ULNotebookBackups.h"
#include "ULNotebookHistory.h"
#include "ULPageTagCache.h"
#include "ULPageTextView.h"
#include "ULProject.h"
#include "ULProjectWindowController.h"
#include "ULSidebarModel.h"
#include "ULSidebarRowDelegate.h"
#include "ULSidebarView.h"
#include "ULWritingDesk.h"

#include <QFileSystemWatcher>
#include <QMenu>
#include <QMetaMethod>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// Runs a notebook window's sidebar, from the folder listing to the commands on its rows. A rebuild
// reads the project's sections, adds the tags and fills the model; the chosen row then goes to the
// page editor, which may refuse it, and the open page's row is selected again. m_reloading
// silences the view's signals during such changes, and buildSidebar must run before the tree is
// touched. Folder events gather in m_changedFolders until a timer compares the listings with the
// tree. The name test here picks the files that count as pages: "one.MD" does, ".one.md" does not.
bool isPageFileName(const QString &name)
{
    if (name.startsWith(u'.'))
        return false;
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && name.mid(dot + 1).compare(QLatin1String("md"), Qt::CaseInsensitive) == 0;
}

// The timer is owned by its parent and not yet running. Starting it again while it waits restarts
// the wait, so a burst of requests ends in one timeout.
QTimer *singleShotTimer(QObject *parent, int interval)
{
    auto *timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(interval);
    return timer;
}

} // namespace

ULSidebarController::ULSidebarController(ULProjectWindowController *controller)
    : QObject(controller), m_controller(controller), m_project(*controller->project()),
      m_tagCache(std::make_unique<ULPageTagCache>())
{
    // Marks this object as a part that answererOf may send menu actions to.
    setProperty("ulCommands", true);
    // An interval of zero puts the work off until the event loop runs again, after the handler
    // that asked for it has returned.
    m_refreshTimer = singleShotTimer(this, 0);
    connect(m_refreshTimer, &QTimer::timeout, this, &ULSidebarController::refreshSidebar);
    m_renameTimer = singleShotTimer(this, 0);
    connect(m_renameTimer, &QTimer::timeout, this, &ULSidebarController::finishRename);
}

ULSidebarController::~ULSidebarController() = default;

// Builds the widget, its tree, model and context menu, and connects them. The widget is made
// without a parent: the caller has to place it in the window. The model and the menu belong to the
// tree view and go with it.
QWidget *ULSidebarController::buildSidebar()
{
    m_sidebarView = new QWidget;
    m_sidebarView->setObjectName(QStringLiteral("sidebarView"));
    auto *layout = new QVBoxLayout(m_sidebarView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The divider stops at 170 and 420 points; the editor side keeps at least 320.
    m_sidebarView->setMinimumWidth(ULProjectWindowController::MinimumSidebarWidth);
    m_sidebarView->setMaximumWidth(ULProjectWindowController::MaximumSidebarWidth);

    m_outlineView = new ULSidebarView(m_sidebarView);
    // The model lives as long as the view that shows it.
    m_model = new ULSidebarModel(m_outlineView);
    // The model has to be set before the selection signals are connected, since setModel gives the
    // view a new selection model and a connection to an earlier one would hear nothing.
    m_outlineView->setModel(m_model);
    layout->addWidget(m_outlineView, 1);
    m_contextMenu = buildContextMenu();

    // Reports choices made by the user. Selections made in code pass through selectRowQuietly,
    // which raises m_reloading, and are followed up by their callers.
    connect(m_outlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_reloading)
            selectionChanged();
    });
    connect(m_outlineView, &QTreeView::expanded, this,
            [this](const QModelIndex &index) { outlineExpansionChanged(index, true); });
    connect(m_outlineView, &QTreeView::collapsed, this,
            [this](const QModelIndex &index) { outlineExpansionChanged(index, false); });
    connect(m_outlineView, &QAbstractItemView::doubleClicked, this,
            &ULSidebarController::outlineDoubleClicked);
    connect(m_outlineView, &ULSidebarView::contextMenuRequested, this,
            &ULSidebarController::showContextMenu);
    // A chapter moved by the keyboard or dropped at a new place.
    connect(m_outlineView, &ULSidebarView::moveRequested, this, [this](int offset) {
        // The sign gives the direction and the size is not used: -1 moves the page up one step, 1
        // moves it down.
        if (offset < 0)
            m_controller->bookShape()->movePageUp();
        else
            m_controller->bookShape()->movePageDown();
    });
    connect(m_model, &ULSidebarModel::pageDropped, this,
            [this](const QString &path, ULSection section, int row) {
                m_controller->bookShape()->pageDropped(path, section, row);
            });
    // Delete in the sidebar throws the chosen page away, after its question; only there, as in
    // the text and in a title being renamed the key deletes characters.
    auto *trashKey = new QAction(m_outlineView);
    trashKey->setShortcut(QKeySequence::Delete);
    trashKey->setShortcutContext(Qt::WidgetShortcut);
    m_outlineView->addAction(trashKey);
    connect(trashKey, &QAction::triggered, this, [this] { trashSelectedItem(); });
    ULSidebarRowDelegate *rows = m_outlineView->rowDelegate();
    connect(rows, &ULSidebarRowDelegate::addButtonClicked, this,
            &ULSidebarController::addItemInSection);
    connect(rows, &ULSidebarRowDelegate::titleEditingStarted, this,
            &ULSidebarController::titleEditingStarted);
    connect(rows, &ULSidebarRowDelegate::titleEditingEnded, this,
            &ULSidebarController::titleEditingEnded);
    return m_sidebarView;
}

// Finds the object that has a method of the action's name taking a QAction pointer. The window
// controller is asked first, then its direct children marked with ulCommands, so a method of the
// window wins over one of the same name in a part. Null when nobody answers.
QObject *ULSidebarController::answererOf(const QByteArray &action) const
{
    QList<QObject *> parts{m_controller};
    for (QObject *part : m_controller->children()) {
        if (part->property("ulCommands").toBool())
            parts.append(part);
    }
    for (QObject *part : std::as_const(parts)) {
        // The signature is written as Qt normalizes it, without spaces: "movePageUp" is looked up
        // as "movePageUp(QAction*)". The method must be known to the meta-object, as a slot or an
        // invokable, or it is not found.
        if (part->metaObject()->indexOfMethod(action + "(QAction*)") >= 0)
            return part;
    }
    return nullptr;
}

// Items carry the name of their command in the ulAction property. The answerer is looked up when
// an item is chosen, not when the menu is built, so parts added to the window later are found as
// well.
QMenu *ULSidebarController::buildContextMenu()
{
    auto *menu = new QMenu(ULLocalizedString(QStringLiteral("Élément")), m_outlineView);
    // Each item goes to the part of the window that answers it, as the menu bar's do.
    const auto addItem = [this](QMenu *to, const QString &title, const char *action) {
        QAction *item = to->addAction(title);
        item->setProperty("ulAction", QByteArray(action));
        // The lambda keeps the bare character pointer, so the name passed to addItem must outlive
        // the menu; the string literals below do.
        connect(item, &QAction::triggered, this, [this, item, action] {
            if (QObject *answerer = answererOf(action))
                QMetaObject::invokeMethod(answerer, action, Qt::DirectConnection,
                                          Q_ARG(QAction *, item));
        });
        return item;
    };
    addItem(menu, ULLocalizedString("Renommer"), "renameSelectedItem");
    addItem(menu, ULLocalizedString("Afficher dans le gestionnaire de fichiers"),
            "showInFileManager");
    addItem(menu, ULLocalizedString("Renommer le tag partout…"), "renameTagEverywhere");
    menu->addSeparator();
    addItem(menu, ULLocalizedString("Monter"), "movePageUp");
    addItem(menu, ULLocalizedString("Descendre"), "movePageDown");
    QMenu *moveTo = menu->addMenu(ULLocalizedString("Déplacer vers"));
    // These items share one command name; the ulSection property tells which section an item
    // stands for.
    for (const ULSection section : ULAllSections)
        addItem(moveTo, ULProject::displayNameForSection(section), "moveToSection")
            ->setProperty("ulSection", QVariant::fromValue(section));
    menu->addSeparator();
    addItem(menu, ULLocalizedString("Mettre à la corbeille"), "trashSelectedItem");
    return menu;
}

// Brings the items up to date just before the menu opens. Plain items stay visible and are greyed
// when refused, while refused items of a submenu are hidden.
void ULSidebarController::showContextMenu(const QModelIndex &, const QPoint &position)
{
    for (QAction *item : m_contextMenu->actions()) {
        if (item->isSeparator())
            continue;
        if (item->menu())
            continue;
        // Starting from false leaves an item disabled when no object answers it or the call to
        // validateMenuItem fails.
        bool enabled = false;
        if (QObject *answerer = answererOf(ULActionName(item)))
            QMetaObject::invokeMethod(answerer, "validateMenuItem", Qt::DirectConnection,
                                      Q_RETURN_ARG(bool, enabled), Q_ARG(QAction *, item));
        item->setEnabled(enabled);
    }
    // A submenu is there when one of its items is.
    for (QAction *item : m_contextMenu->actions()) {
        if (!item->menu())
            continue;
        // Collects the answers of the submenu's items: with none accepted, the entry that opens it
        // is disabled too.
        bool any = false;
        for (QAction *inner : item->menu()->actions()) {
            bool enabled = false;
            if (QObject *answerer = answererOf(ULActionName(inner)))
                QMetaObject::invokeMethod(answerer, "validateMenuItem", Qt::DirectConnection,
                                          Q_RETURN_ARG(bool, enabled), Q_ARG(QAction *, inner));
            inner->setVisible(enabled);
            inner->setEnabled(enabled);
            any = any || enabled;
        }
        item->setEnabled(any);
    }
    // exec returns once the menu has closed, so the view's flag is up for exactly as long as the
    // menu is on screen.
    m_outlineView->setContextMenuOpen(true);
    m_contextMenu->exec(position);
    m_outlineView->setContextMenuOpen(false);
}

// Moves the keyboard to the text for a page or a reference to one. The page itself is shown
// through the selection, so nothing is opened here.
void ULSidebarController::outlineDoubleClicked(const QModelIndex &index)
{
    const ULSidebarObject::Kind kind = m_model->objectAtIndex(index).kind();
    if (kind == ULSidebarObject::Page || kind == ULSidebarObject::Reference)
        m_controller->editorView()->textView()->setFocus(Qt::OtherFocusReason);
}

// Calls made in the same pass of the event loop end in a single refreshSidebar.
void ULSidebarController::refreshSoon()
{
    m_refreshTimer->start();
}

// Selects without telling the page editor, and clears the selection when the object has no row.
// The flag is lowered at the end whatever it was before, so this must not be called in the middle
// of another stretch that needs it raised.
void ULSidebarController::selectRowQuietly(const ULSidebarObject &object)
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
}

// A read-only notebook refuses the commands that write to it before anything else is looked at.
// Renaming and trashing also need a page as their target, which for the context menu is the row
// under the click; other commands are accepted here.
bool ULSidebarController::validateMenuItem(QAction *item)
{
    const QByteArray action = ULActionName(item);
    if (m_controller->windowBackups()->backups()->isReadOnly() &&
        ULNotebookBackups::writesNotebook(action))
        return false;
    if (action == "renameSelectedItem" || action == "trashSelectedItem")
        return targetItemForSender(item) != nullptr;
    return true;
}

const QList<ULSidebarSectionPtr> &ULSidebarController::sections() const
{
    return m_model->sections();
}

// Reads the tags through m_tagCache, the same cache that sidebarMayBeStale later asks about
// changed pages. m_allTags is filled afresh, so a tag that has left the pages leaves the list too.
ULSidebarSectionPtr
ULSidebarController::buildTagSectionFromSections(const QList<ULSidebarSectionPtr> &nodes)
{
    ULSidebarSectionPtr tags =
        ULSidebarModel::buildTagSectionFromSections(nodes, m_tagCache.get());
    m_allTags.clear();
    for (const ULSidebarTagPtr &tag : tags->tags)
        m_allTags.append(tag->name);
    return tags;
}

// Replaces the whole tree and restores what was open, but leaves the selection to the caller. The
// tag section is built from the page sections and appended last, where tagSection expects it.
void ULSidebarController::reloadSidebarData()
{
    QList<ULSidebarSectionPtr> nodes = ULSidebarModel::sectionNodesOfProject(m_project);
    nodes.append(buildTagSectionFromSections(nodes));
    // Opening rows makes the view emit expanded, and the flag keeps those signals out of
    // m_expandedTags, which records what is opened or closed outside a rebuild.
    m_reloading = true;
    // A title being edited goes with the rows it belonged to.
    m_editingName = false;
    m_model->setSections(nodes);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex sectionIndex = m_model->index(row, 0);
        m_outlineView->expand(sectionIndex);
        const ULSidebarObject node = m_model->objectAtIndex(sectionIndex);
        if (!node.section()->isTagSection)
            continue;
        for (const ULSidebarTagPtr &tag : node.section()->tags) {
            // Names are compared in lower case, as they were stored: a tag opened as "Paris" opens
            // again when the pages now spell it "PARIS".
            if (m_expandedTags.contains(tag->name.toLower()))
                m_outlineView->expand(m_model->indexForObject(tag));
        }
    }
    m_reloading = false;
    // Pages created, trashed or changed outside change the Book's total.
    m_controller->windowDesk()->desk()->recountBook(
        nodes.value(ULSectionIndex(ULSection::Book))->items);
    m_controller->windowDesk()->updateDayProgress();
}

// Looks at the last node alone. Null before the first load, when the list is empty.
ULSidebarSectionPtr ULSidebarController::tagSection() const
{
    const QList<ULSidebarSectionPtr> &nodes = sections();
    if (nodes.isEmpty() || !nodes.last()->isTagSection)
        return nullptr;
    return nodes.last();
}

// Used to find a tag again after a rebuild, when the old node is no longer in the tree; a change
// of case alone still finds it.
ULSidebarTagPtr ULSidebarController::sidebarTagNamed(const QString &name) const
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

// Gives the node now in the tree for a file, which after a rebuild need not be the object a caller
// still holds. Both paths are standardized before they are compared. References under tags are not
// searched.
ULProjectItemPtr ULSidebarController::sectionItemForPath(const QString &path) const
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

ULSidebarObject ULSidebarController::selectedObject() const
{
    return m_model->objectAtIndex(m_outlineView->selectedIndex());
}

// The signal's handler is silent during the quiet selection, so selectionChanged is called here,
// once, even when the row was selected already.
void ULSidebarController::selectSidebarObject(const ULSidebarObject &object)
{
    selectRowQuietly(object);
    selectionChanged();
}

// Rebuilds first, because a page just created or renamed has no row under its path until then.
// Without a page for the path the section heading is taken; with no section given either, the
// selection is cleared.
void ULSidebarController::reloadSidebarSelectingPath(const QString &path,
                                                     std::optional<ULSection> section)
{
    reloadSidebarData();
    ULSidebarObject target = sectionItemForPath(path);
    if (target.isNull() && section)
        target = sections().at(ULSectionIndex(*section));
    selectSidebarObject(target);
}

void ULSidebarController::refreshSidebar()
{
    // Both are read before the reload: afterwards the selected row is gone, and the noted object
    // serves as a description to search by.
    const ULSidebarObject noted = selectedObject();
    const QString currentPath = m_controller->pageEditor()->currentItem()
                                    ? m_controller->pageEditor()->currentItem()->filePath()
                                    : QString();
    reloadSidebarData();

    ULSidebarObject candidate;
    switch (noted.kind()) {
    case ULSidebarObject::Reference: {
        const ULTagReference &reference = *noted.reference();
        if (const ULSidebarTagPtr tag = sidebarTagNamed(reference.parentTagName)) {
            // Compares files, not pointers, as the rebuilt tag has new reference nodes. If the tag
            // lists the same file more than once, the last one is kept.
            for (const ULTagReferencePtr &other : tag->references) {
                if (other->referencedItem->isSameFileAsItem(reference.referencedItem.get()))
                    candidate = other;
            }
        }
        // With the tag or the reference gone, the selection falls back to the page under its own
        // section, so the open page does not change.
        if (candidate.isNull())
            candidate = sectionItemForPath(reference.referencedItem->filePath());
        break;
    }
    case ULSidebarObject::Tag:
        // A tag that no page uses any more has no row; the heading of the tags is selected in its
        // place.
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
    // The order matters. A match for the old selection wins; an open page with unsaved text and no
    // row is left alone; otherwise the open page's row is taken, or none when it has no row.
    if (!candidate.isNull())
        selectSidebarObject(candidate);
    else if (!currentPath.isEmpty() && m_controller->pageEditor()->isDirty() &&
             !sectionItemForPath(currentPath))
        // Its file gone from the folder (another program, a stick pulled out), the open page
        // keeps its unsaved text: a refresh is no reason to leave it. Its save tells the rest.
        keepCurrentPageSelected();
    else
        selectSidebarObject(sectionItemForPath(currentPath));
}

// Picks the first page of the first section, or that section's heading when it is empty. A tree
// not loaded yet is loaded on the way.
void ULSidebarController::selectFirstChapter()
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

// Keeps the set of open tags that the next rebuild reads. Headings are left out, since
// reloadSidebarData opens them in any case.
void ULSidebarController::outlineExpansionChanged(const QModelIndex &index, bool expanded)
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

// This command and the ones for the other sections differ just in the section they pass on.
void ULSidebarController::newChapter()
{
    createItemInSection(ULSection::Book);
}

void ULSidebarController::newCharacter()
{
    createItemInSection(ULSection::Characters);
}

void ULSidebarController::newPlace()
{
    createItemInSection(ULSection::Places);
}

void ULSidebarController::newSheet()
{
    createItemInSection(ULSection::Sheets);
}

void ULSidebarController::newNote()
{
    createItemInSection(ULSection::Notes);
}

void ULSidebarController::addItemInSection(ULSection section)
{
    createItemInSection(section);
}

// Saves the open page, creates the file, rebuilds the tree so that the file has a row, selects it
// and opens its title for typing. A refused save or a failed creation stops before the rebuild,
// leaving tree and selection as they were.
void ULSidebarController::createItemInSection(ULSection section)
{
    // The new page is named in the sidebar.
    m_controller->focusMode()->leaveForSidebar();
    // Changes that cannot be written stay on screen: no new page takes their place.
    if (!m_controller->pageEditor()->saveCurrentItem())
        return;
    ULError error;
    const ULProjectItemPtr item = m_project.createItemInSection(section, QString(), &error);
    if (!item) {
        m_controller->presentError(error);
        return;
    }
    reloadSidebarSelectingPath(item->filePath(), std::nullopt);
    // The reload has set m_editingName to false, so after this call it is true only if a title
    // editor really opened. That is what the flag for naming a new page is taken from.
    startEditingTitleOfSelectedRow();
    // Named, a new page is there to be written: its title's end takes the keyboard to the text.
    m_namingNewPage = m_editingName;
}

void ULSidebarController::startEditingTitleOfSelectedRow()
{
    const QModelIndex index = m_outlineView->selectedIndex();
    if (!index.isValid())
        return;
    m_outlineView->scrollTo(index);
    m_outlineView->edit(index);
}

// Tells which row a command is about. From the context menu it is the row that was clicked, which
// may differ from the selected one; from elsewhere, with a null sender or after a click beside the
// rows, it is the selection.
ULSidebarObject ULSidebarController::targetObjectForSender(QAction *sender) const
{
    // An item of a submenu is not among the context menu's own actions: its parent is the submenu,
    // whose parent is the context menu, hence the second test.
    const bool fromContextMenu =
        sender && (m_contextMenu->actions().contains(sender) ||
                   (sender->parent() && sender->parent()->parent() == m_contextMenu));
    if (fromContextMenu) {
        const QModelIndex clicked = m_outlineView->clickedIndex();
        if (clicked.isValid())
            return m_model->objectAtIndex(clicked);
    }
    return selectedObject();
}

// Turns a reference under a tag into the page's node in its section, so that commands act on the
// row that can be renamed. The reference's own page serves when the section has none. Headings and
// tags give null.
ULProjectItemPtr ULSidebarController::targetItemForSender(QAction *sender) const
{
    const ULSidebarObject node = targetObjectForSender(sender);
    switch (node.kind()) {
    case ULSidebarObject::Reference: {
        const ULProjectItemPtr &page = node.reference()->referencedItem;
        const ULProjectItemPtr underSection = sectionItemForPath(page->filePath());
        return underSection ? underSection : page;
    }
    case ULSidebarObject::Page:
        return node.page();
    default:
        return nullptr;
    }
}

void ULSidebarController::renameSelectedItem(QAction *sender)
{
    const ULProjectItemPtr page = targetItemForSender(sender);
    if (!page)
        return;
    // The row is searched by page, so renaming from a reference edits the title under the page's
    // section, not the line under the tag.
    const QModelIndex index = m_model->indexForObject(page);
    if (!index.isValid())
        return;
    m_controller->focusMode()->leaveForSidebar();
    // Selecting the row opens the page (unless its predecessor could not be written).
    m_outlineView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
    m_outlineView->scrollTo(index);
    m_outlineView->edit(index);
}

void ULSidebarController::titleEditingStarted()
{
    m_editingName = true;
}

// Ends the editing state at once and leaves the rename for the next pass of the event loop. The
// flags are cleared before the test on the kind of node, so they cannot stay up when the edited
// row is not a page.
void ULSidebarController::titleEditingEnded(const QPersistentModelIndex &index,
                                            const QString &text, bool committed)
{
    m_editingName = false;
    // Taken and reset in one step: the mark of a new page holds for a single edit, even a
    // cancelled one.
    const bool newPage = std::exchange(m_namingNewPage, false);
    const ULSidebarObject node = m_model->objectAtIndex(index);
    if (node.kind() != ULSidebarObject::Page)
        return;
    // The lambda below holds its own pointer to the page, because the index may no longer lead to
    // it once a rebuild has run.
    const ULProjectItemPtr page = node.page();
    // After the field has gone: a save alert or a rebuild must not run under a closing editor.
    QTimer::singleShot(0, this, [this, page, text, committed, newPage] {
        finishTitleEditing(page, text, committed, newPage);
    });
}

// Carries out a rename in a fixed order: save the open page, rename its file, pass the new path to
// history, text view and editor, then ask for a rebuild. A cancelled, empty or unchanged title
// touches no file and just moves the keyboard.
void ULSidebarController::finishTitleEditing(const ULProjectItemPtr &page, const QString &text,
                                             bool committed, bool newPage)
{
    // Spaces around the title do not count: " Prologue " typed over "Prologue" is no change.
    const QString title = text.trimmed();
    if (!committed || title.isEmpty() || title == page->title()) {
        focusAfterNaming(page, newPage);
        return;
    }
    // Compared by file, since the editor may hold another object for the same page. With no page
    // open the pointer passed is null.
    const bool isOpen = page->isSameFileAsItem(m_controller->pageEditor()->currentItem().get());
    // A page whose changes cannot be written keeps its title.
    if (isOpen && !m_controller->pageEditor()->saveCurrentItem())
        return;
    ULError error;
    // Kept before the rename, as the page's own path is the new one afterwards and the history and
    // the text view need both.
    const QString oldPath = page->filePath();
    if (!m_project.renameItem(*page, title, &error)) {
        // The file keeps its name, so the rows are redrawn from the page's present title before
        // the error is shown.
        m_outlineView->viewport()->update();
        m_controller->presentError(error);
        return;
    }
    m_controller->windowHistory()->recordRename(oldPath, *page);
    // The page's text, and its undo history, now go by the new file.
    m_controller->editorView()->textView()->renameKeptPage(oldPath, page->filePath());
    if (isOpen)
        m_controller->pageEditor()->setCurrentItem(page);
    m_controller->updateWindowTitle();
    // Leaves the rebuild to finishRename through the timer. A second rename before it fires
    // replaces this page as the one to select, and one rebuild shows both.
    m_pendingRename = page;
    m_pendingRenameOfNewPage = newPage;
    m_renameTimer->start();
}

void ULSidebarController::finishRename()
{
    // The pending page is taken out before the reload, so a timeout with nothing waiting ends at
    // the null test.
    const ULProjectItemPtr page = std::move(m_pendingRename);
    m_pendingRename.reset();
    if (!page)
        return;
    reloadSidebarSelectingPath(page->filePath(), std::nullopt);
    focusAfterNaming(page, std::exchange(m_pendingRenameOfNewPage, false));
}

// Decides where the keyboard goes once a title is done. A new page gets it in the text, but only
// while it is still the page in the editor: after another choice the focus is left where it is.
void ULSidebarController::focusAfterNaming(const ULProjectItemPtr &page, bool newPage)
{
    // A page renamed goes on being a row of the sidebar: the keyboard stays there, so that a
    // second F2 or Ctrl+A meant for the list never reaches the text.
    if (!newPage) {
        m_outlineView->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (page && page->isSameFileAsItem(m_controller->pageEditor()->currentItem().get()))
        m_controller->editorView()->textView()->setFocus(Qt::OtherFocusReason);
}

// Asks, notes the page in the history, closes it if it is open, then moves its file to the trash.
// The tree is rebuilt whether or not the move succeeded, so it shows what the folder really holds.
void ULSidebarController::trashSelectedItem(QAction *sender)
{
    const ULProjectItemPtr page = targetItemForSender(sender);
    if (!page) {
        ULAlert::beep();
        return;
    }
    ULAlert alert;
    alert.style = ULAlert::Warning;
    alert.messageText = ULFormat(
        ULLocalizedString(QStringLiteral("Mettre « %@ » à la corbeille ?")), {page->title()});
    alert.informativeText = ULLocalizedString(
        QStringLiteral("Le fichier sera déplacé dans la corbeille. Vous pourrez l'y récupérer "
                       "tant qu'elle n'a pas été vidée."));
    alert.buttons = {ULLocalizedString(QStringLiteral("Mettre à la corbeille")),
                     ULLocalizedString(QStringLiteral("Annuler"))};
    // Closing the question any other way than by its first button counts as a refusal, and nothing
    // has been changed up to here.
    if (m_controller->runAlert(alert) != ULAlert::FirstButton)
        return;
    const bool isOpen = page->isSameFileAsItem(m_controller->pageEditor()->currentItem().get());
    // Recorded while the file is still in its folder and, for the open page, before the editor
    // lets go of it.
    m_controller->windowHistory()->recordTrash(*page, isOpen);
    if (isOpen) {
        // The user throws the page away: its unsaved changes go with it.
        m_controller->pageEditor()->closeCurrentItem();
        m_controller->pageEditor()->setDocumentEdited(false);
    }
    ULError error;
    if (m_project.trashItem(*page, &error)) {
        // The history and the kept text are told only after the move has succeeded; a page that
        // could not be trashed keeps both.
        m_controller->windowHistory()->history()->pageTrashed(page->filePath());
        m_controller->editorView()->textView()->forgetKeptPage(page->filePath());
    } else {
        m_controller->presentError(error);
    }
    // An empty path matches no page, so the selection lands on the heading of the section the page
    // was in.
    reloadSidebarSelectingPath(QString(), page->section());
}

// Starts from the notebook's folder, which remains the answer for a tag, the heading of the tags
// or an empty selection. A page or a reference shows its file, a section heading its folder.
void ULSidebarController::showInFileManager(QAction *sender)
{
    const ULSidebarObject node = targetObjectForSender(sender);
    QString path = m_project.folderPath();
    switch (node.kind()) {
    case ULSidebarObject::Reference:
        path = node.reference()->referencedItem->filePath();
        break;
    case ULSidebarObject::Page:
        path = node.page()->filePath();
        break;
    case ULSidebarObject::Section:
        if (!node.section()->isTagSection)
            path = m_project.pathForSection(node.section()->section);
        break;
    default:
        break;
    }
    ULFileBrowser::showItem(path, this, [this](const QString &folder) {
        m_controller->runAlert(ULFileBrowser::failureAlert(folder));
    });
}

// Creates the watcher and its timer, then registers the folders. The watcher must exist first,
// because watchFolders reads its present list.
void ULSidebarController::setUpFolderWatch()
{
    m_folderWatcher = new QFileSystemWatcher(this);
    connect(m_folderWatcher, &QFileSystemWatcher::directoryChanged, this,
            &ULSidebarController::folderChanged);
    m_folderTimer = new QTimer(this);
    m_folderTimer->setSingleShot(true);
    // The delay counts from the latest event, as folderChanged restarts the timer: a run of files
    // arriving together leads to one check after the last.
    m_folderTimer->setInterval(FolderChangeDelay);
    connect(m_folderTimer, &QTimer::timeout, this, &ULSidebarController::refreshAfterFolderChange);
    watchFolders();
}

// Compares the folders that should be watched with those that are, and passes on just the
// differences. With the root and A watched, and the root and B wanted, B is added and A removed.
// Called again after folder changes, it picks up section folders created since.
void ULSidebarController::watchFolders()
{
    // The notebook's own folder sees a section folder come or go; each section folder, its pages.
    QStringList wanted{m_project.folderPath()};
    // The journal is replaced whole by whoever writes it (this window, a sync client): its
    // folder sees the new file come.
    const QString journalFolder =
        ULFileSystem::directoryOf(ULJournal::journalPathOfNotebook(m_project.folderPath()));
    // A folder that does not exist cannot be watched. Its creation is noticed through the
    // notebook's own folder, which is in the list from the start.
    if (ULFileSystem::isDirectory(journalFolder))
        wanted.append(journalFolder);
    for (const ULSection section : ULAllSections) {
        const QString folder = m_project.pathForSection(section);
        if (ULFileSystem::isDirectory(folder))
            wanted.append(folder);
    }
    const QStringList watched = m_folderWatcher->directories();
    QStringList added;
    for (const QString &folder : std::as_const(wanted)) {
        if (!watched.contains(folder))
            added.append(folder);
    }
    QStringList gone;
    for (const QString &folder : watched) {
        if (!wanted.contains(folder))
            gone.append(folder);
    }
    if (!gone.isEmpty())
        m_folderWatcher->removePaths(gone);
    // addPaths returns the paths it could not watch, so an empty result means success. When some
    // are refused m_watchingAll stays false, and sidebarMayBeStale then never takes the tree for
    // current.
    m_watchingAll = added.isEmpty() || m_folderWatcher->addPaths(added).isEmpty();
}

// Sorts the event by folder. The journal's folder is dealt with at once and never reaches the
// timer; other folders are collected in a set, where repeats of one path count once.
void ULSidebarController::folderChanged(const QString &path)
{
    if (path ==
        ULFileSystem::directoryOf(ULJournal::journalPathOfNotebook(m_project.folderPath()))) {
        // Read on the journal's own thread, only when the file is not the one written here.
        m_controller->windowDesk()->desk()->reloadJournalIfChanged();
        return;
    }
    m_changedFolders.insert(path);
    m_folderTimer->start();
}

// Tells whether the page names in the folder differ from those in the tree. Contents are not
// compared, so a page rewritten under its own name is no change here.
bool ULSidebarController::sectionListingChanged(ULSection section) const
{
    const QList<ULSidebarSectionPtr> &nodes = sections();
    // A section without a node in the tree, as before the first load, counts as changed.
    if (ULSectionIndex(section) >= nodes.size())
        return true;
    QSet<QString> shown;
    for (const ULProjectItemPtr &page : nodes.at(int(section))->items)
        shown.insert(ULFileSystem::lastComponent(page->filePath()));
    QList<ULFileSystem::Entry> entries;
    // A folder that cannot be listed is a change only if the tree still shows pages for it; a
    // missing folder with an empty section is already shown rightly.
    if (!ULFileSystem::listDirectory(m_project.pathForSection(section), &entries))
        return !shown.isEmpty();
    // Every name counted is known to be shown, so equal counts mean equal lists. With a.md and
    // b.md shown and just a.md in the folder, 1 differs from 2; b.md renamed to c.md is caught
    // sooner, by the name.
    qsizetype listed = 0;
    for (const ULFileSystem::Entry &entry : std::as_const(entries)) {
        if (entry.isDirectory || !isPageFileName(entry.name))
            continue;
        if (!shown.contains(entry.name))
            return true;
        ++listed;
    }
    return listed != shown.size();
}

// Checks the folders noted since the last run and rebuilds the tree only when a section folder or
// a page name has come or gone.
void ULSidebarController::refreshAfterFolderChange()
{
    // Never under a title being typed, a save or one of the window's questions: later, then.
    if (m_editingName || m_controller->pageEditor()->isSaving() ||
        m_controller->isShowingAlert() || m_reloading) {
        // The noted folders are still in m_changedFolders at this point, so the postponed run has
        // them all.
        m_folderTimer->start();
        return;
    }
    // Emptied before the checks, so that events arriving from here on are kept for the next run.
    const QSet<QString> changed = std::exchange(m_changedFolders, {});
    // In the notebook's own folder only a section folder come or gone counts (not projet.md
    // written, nor the hidden folder of the history and the journal).
    const QString journalFolder =
        ULFileSystem::directoryOf(ULJournal::journalPathOfNotebook(m_project.folderPath()));
    // Called before and after watchFolders to see whether the set of folders changed. The
    // journal's folder is left out, so its appearing does not rebuild the tree.
    const auto sectionFolders = [this, &journalFolder] {
        QSet<QString> folders;
        for (const QString &folder : m_folderWatcher->directories()) {
            if (folder != journalFolder)
                folders.insert(folder);
        }
        return folders;
    };
    const QSet<QString> before = sectionFolders();
    watchFolders();
    // The watcher may have dropped a deleted folder by itself before this run, and the two sets
    // are then equal. The loop below still catches it, as its path is among the changed ones and
    // its listing fails.
    bool refresh = sectionFolders() != before;
    // The hidden folder may have come with its journal in it, before it could be watched.
    m_controller->windowDesk()->desk()->reloadJournalIfChanged();
    // One difference is enough to stop, because the rebuild reads all the sections again.
    for (const ULSection section : ULAllSections) {
        if (refresh)
            break;
        // The window's own saves replace a page through a hidden temporary file: the list of
        // pages stays the same and nothing is rebuilt.
        if (changed.contains(m_project.pathForSection(section)))
            refresh = sectionListingChanged(section);
    }
    // A tree that was never loaded is not refreshed: its first load will read the folders anyway.
    if (refresh && !sections().isEmpty())
        refreshSidebar();
}

// Answers true whenever the tree cannot be vouched for: a folder is not watched, or changes wait
// for the timer. Only when the watch has nothing pending is the tag cache asked about the pages,
// which also covers a page rewritten under the same name.
bool ULSidebarController::sidebarMayBeStale() const
{
    if (!m_watchingAll || m_folderTimer->isActive() || !m_changedFolders.isEmpty())
        return true;
    QList<ULProjectItemPtr> pages;
    for (const ULSidebarSectionPtr &section : sections()) {
        // The tag section is passed over because it refers to pages that the other sections
        // already list.
        if (!section->isTagSection)
            pages += section->items;
    }
    return m_tagCache->anyChanged(pages);
}

// Hands the selected node to the page editor. A false answer means the editor stays with its page,
// so the selection goes back to that page's row.
void ULSidebarController::selectionChanged()
{
    const ULSidebarObject node = selectedObject();
    if (!m_controller->pageEditor()->showObject(node)) {
        keepCurrentPageSelected();
        return;
    }
    // A tag that is chosen opens to show its references. m_reloading is down here, so the opening
    // is noted in m_expandedTags and survives the next rebuild.
    if (node.kind() == ULSidebarObject::Tag)
        outlineView()->expand(model()->indexForObject(node));
}

// Brings the selection back to the open page without asking the editor again; going through
// selectSidebarObject would call showObject once more and could come straight back here.
void ULSidebarController::keepCurrentPageSelected()
{
    ULPageEditor *editor = m_controller->pageEditor();
    const ULProjectItemPtr row =
        editor->currentItem() ? sectionItemForPath(editor->currentItem()->filePath()) : nullptr;
    // After a rebuild the editor may hold the old object for this file: it is given the node now
    // in the tree. An open page without a row stays in the editor, and the selection is cleared.
    if (row)
        editor->setCurrentItem(row);
    selectRowQuietly(row);
    m_controller->updateWindowTitle();
}
