// The page commands of a notebook window: add a page to a section, give a page a new title in
// place, move a page to the trash, show it in the file manager, and the enabling of their items.
#include "ULProjectWindowController.h"

#include "ULNotebookBackups.h"

#include "ULAlert.h"
#include "ULEditorView.h"
#include "ULFileBrowser.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULMarkdown.h"
#include "ULMenuAction.h"
#include "ULNotebookHistory.h"
#include "ULPageTextView.h"
#include "ULPreferences.h"
#include "ULSidebarModel.h"
#include "ULSidebarRowDelegate.h"
#include "ULSidebarView.h"
#include "ULSpellChecker.h"

#include <QMenu>
#include <QTimer>

#include <utility>

void ULProjectWindowController::newChapter()
{
    createItemInSection(ULSection::Book);
}

void ULProjectWindowController::newCharacter()
{
    createItemInSection(ULSection::Characters);
}

void ULProjectWindowController::newPlace()
{
    createItemInSection(ULSection::Places);
}

void ULProjectWindowController::newSheet()
{
    createItemInSection(ULSection::Sheets);
}

void ULProjectWindowController::newNote()
{
    createItemInSection(ULSection::Notes);
}

void ULProjectWindowController::addItemInSection(ULSection section)
{
    createItemInSection(section);
}

void ULProjectWindowController::createItemInSection(ULSection section)
{
    // The new page is named in the sidebar.
    leaveFocusModeForSidebar();
    // Changes that cannot be written stay on screen: no new page takes their place.
    if (!saveCurrentItem())
        return;
    ULError error;
    const ULProjectItemPtr item = m_project->createItemInSection(section, QString(), &error);
    if (!item) {
        presentError(error);
        return;
    }
    reloadSidebarSelectingPath(item->filePath(), std::nullopt);
    startEditingTitleOfSelectedRow();
    // Named, a new page is there to be written: its title's end takes the keyboard to the text.
    m_namingNewPage = m_editingName;
}

void ULProjectWindowController::startEditingTitleOfSelectedRow()
{
    const QModelIndex index = m_outlineView->selectedIndex();
    if (!index.isValid())
        return;
    m_outlineView->scrollTo(index);
    m_outlineView->edit(index);
}

ULSidebarObject ULProjectWindowController::targetObjectForSender(QAction *sender) const
{
    if (sender && m_contextMenu->actions().contains(sender)) {
        const QModelIndex clicked = m_outlineView->clickedIndex();
        if (clicked.isValid())
            return m_model->objectAtIndex(clicked);
    }
    return selectedObject();
}

ULProjectItemPtr ULProjectWindowController::targetItemForSender(QAction *sender) const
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

void ULProjectWindowController::renameSelectedItem(QAction *sender)
{
    const ULProjectItemPtr page = targetItemForSender(sender);
    if (!page)
        return;
    const QModelIndex index = m_model->indexForObject(page);
    if (!index.isValid())
        return;
    leaveFocusModeForSidebar();
    // Selecting the row opens the page (unless its predecessor could not be written).
    m_outlineView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
    m_outlineView->scrollTo(index);
    m_outlineView->edit(index);
}

void ULProjectWindowController::titleEditingStarted()
{
    m_editingName = true;
}

void ULProjectWindowController::titleEditingEnded(const QPersistentModelIndex &index,
                                                  const QString &text, bool committed)
{
    m_editingName = false;
    const bool newPage = std::exchange(m_namingNewPage, false);
    const ULSidebarObject node = m_model->objectAtIndex(index);
    if (node.kind() != ULSidebarObject::Page)
        return;
    const ULProjectItemPtr page = node.page();
    // After the field has gone: a save alert or a rebuild must not run under a closing editor.
    QTimer::singleShot(0, this, [this, page, text, committed, newPage] {
        finishTitleEditing(page, text, committed, newPage);
    });
}

void ULProjectWindowController::finishTitleEditing(const ULProjectItemPtr &page,
                                                   const QString &text, bool committed,
                                                   bool newPage)
{
    const QString title = text.trimmed();
    if (!committed || title.isEmpty() || title == page->title()) {
        focusAfterNaming(page, newPage);
        return;
    }
    const bool isOpen = page->isSameFileAsItem(currentItem().get());
    // A page whose changes cannot be written keeps its title.
    if (isOpen && !saveCurrentItem())
        return;
    ULError error;
    const QString oldPath = page->filePath();
    if (!m_project->renameItem(*page, title, &error)) {
        m_outlineView->viewport()->update();
        presentError(error);
        return;
    }
    recordRenameInHistory(oldPath, *page);
    // The page's text, and its undo history, now go by the new file.
    textView()->renameKeptPage(oldPath, page->filePath());
    m_pageEditor->pageRenamed(oldPath, page->filePath());
    if (isOpen)
        m_pageEditor->setCurrentItem(page);
    updateWindowTitle();
    m_pendingRename = page;
    m_pendingRenameOfNewPage = newPage;
    m_renameTimer->start();
}

void ULProjectWindowController::finishRename()
{
    const ULProjectItemPtr page = std::move(m_pendingRename);
    m_pendingRename.reset();
    if (!page)
        return;
    reloadSidebarSelectingPath(page->filePath(), std::nullopt);
    focusAfterNaming(page, std::exchange(m_pendingRenameOfNewPage, false));
}

void ULProjectWindowController::focusAfterNaming(const ULProjectItemPtr &page, bool newPage)
{
    // A page renamed goes on being a row of the sidebar: the keyboard stays there, so that a
    // second F2 or Ctrl+A meant for the list never reaches the text.
    if (!newPage) {
        m_outlineView->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (page && page->isSameFileAsItem(currentItem().get()))
        textView()->setFocus(Qt::OtherFocusReason);
}

void ULProjectWindowController::trashSelectedItem(QAction *sender)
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
    if (runAlert(alert) != ULAlert::FirstButton)
        return;
    const bool isOpen = page->isSameFileAsItem(currentItem().get());
    recordTrashInHistory(*page, isOpen);
    if (isOpen) {
        // The user throws the page away: its unsaved changes go with it.
        m_pageEditor->closeCurrentItem();
        m_pageEditor->setDocumentEdited(false);
    }
    ULError error;
    if (m_project->trashItem(*page, &error)) {
        history()->pageTrashed(page->filePath());
        textView()->forgetKeptPage(page->filePath());
    } else {
        presentError(error);
    }
    reloadSidebarSelectingPath(QString(), page->section());
}

void ULProjectWindowController::showInFileManager(QAction *sender)
{
    const ULSidebarObject node = targetObjectForSender(sender);
    QString path = m_project->folderPath();
    switch (node.kind()) {
    case ULSidebarObject::Reference:
        path = node.reference()->referencedItem->filePath();
        break;
    case ULSidebarObject::Page:
        path = node.page()->filePath();
        break;
    case ULSidebarObject::Section:
        if (!node.section()->isTagSection)
            path = m_project->pathForSection(node.section()->section);
        break;
    default:
        break;
    }
    ULFileBrowser::showItem(path, this, [this](const QString &folder) {
        runAlert(ULFileBrowser::failureAlert(folder));
    });
}

// The part of the window (a child marked "ulCommands") that answers `action`, as the responder
// chain finds it after the controller.
static QObject *partAnswering(const QObject *controller, const QByteArray &action)
{
    for (QObject *part : controller->children()) {
        if (!part->property("ulCommands").toBool())
            continue;
        const QMetaObject *meta = part->metaObject();
        for (const char *arguments : {"()", "(QAction*)", "(QObject*)", "(int)"}) {
            if (meta->indexOfMethod(action + arguments) >= QObject::staticMetaObject.methodCount())
                return part;
        }
    }
    return nullptr;
}

// The part's own answer; a part with nothing to check always takes its items.
static bool validatedByPart(QObject *part, QAction *item)
{
    bool enabled = true;
    if (part->metaObject()->indexOfMethod("validateMenuItem(QAction*)") >= 0)
        QMetaObject::invokeMethod(part, "validateMenuItem", Qt::DirectConnection,
                                  Q_RETURN_ARG(bool, enabled), Q_ARG(QAction *, item));
    return enabled;
}

// Whether a dictionary's tag is the language of the text: "fr" is the French dictionary that
// spelling takes for it.
static bool sameLanguage(const QString &tag, const QString &language)
{
    return tag == language || tag == ULSpellChecker::forLanguage(language)->dictionaryTag();
}

void ULProjectWindowController::chooseTextLanguage(QAction *sender)
{
    const QString language = sender ? sender->property("ulLanguage").toString() : QString();
    if (language.isEmpty())
        return;
    const QString before = m_project->language();
    m_project->setLanguage(language);
    ULError error;
    if (!m_project->saveMetadata(&error)) {
        m_project->setLanguage(before);
        presentError(error);
        return;
    }
    m_editorView->setTextLanguage(language);
}

void ULProjectWindowController::chooseLineBreaks(QAction *sender)
{
    const QString value = sender ? sender->property("ulLineBreaks").toString() : QString();
    if (value.isEmpty())
        return;
    const QString before = m_project->lineBreaks();
    m_project->setLineBreaks(value);
    ULError error;
    if (!m_project->saveMetadata(&error)) {
        m_project->setLineBreaks(before);
        presentError(error);
        return;
    }
    m_editorView->setJoinsLines(ULMarkdown::lineBreaksOfField(value) ==
                                ULMarkdown::LineBreaks::Joined);
}

bool ULProjectWindowController::validateMenuItem(QAction *item)
{
    const QByteArray action = ULActionName(item);
    if (QObject *part = partAnswering(this, action))
        return validatedByPart(part, item);
    if (backups()->isReadOnly() && ULNotebookBackups::writesNotebook(action))
        return false;
    if (action == "renameSelectedItem" || action == "trashSelectedItem")
        return targetItemForSender(item) != nullptr;
    if (action == "togglePreview") {
        item->setCheckable(true);
        item->setChecked(m_editorView->isPreviewVisible());
        return true;
    }
    if (action == "chooseLineBreaks") {
        item->setChecked(
            ULMarkdown::lineBreaksOfField(item->property("ulLineBreaks").toString()) ==
            ULMarkdown::lineBreaksOfField(m_project->lineBreaks()));
        return true;
    }
    if (action == "chooseTextLanguage") {
        item->setChecked(
            sameLanguage(item->property("ulLanguage").toString(), m_project->language()));
        return true;
    }
    return true;
}
