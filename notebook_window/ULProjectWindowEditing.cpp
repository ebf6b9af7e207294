// The editing cycle of a notebook window: what the paper pane shows for the selected node, reading
// a page into the editor, and writing it back two seconds after the last change or whenever the
// user leaves it.
#include "ULProjectWindowController.h"

#include "ULNotebookBackups.h"

#include "ULAlert.h"
#include "ULEditorView.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULNoticeBar.h"
#include "ULPageSession.h"
#include "ULSidebarModel.h"
#include "ULSidebarView.h"
#include "ULTokenField.h"

#include <QLabel>
#include <QTimer>
#include <QUrl>

namespace {

// The form of a text in which letter case and accents no longer count: "Été" and "ETE" meet.
QString foldedForComparison(const QString &text)
{
    // Form D splits an accented letter into its base and a combining mark: "É" becomes "E" plus
    // U+0301. The loop drops the mark, and the case folding at the end turns "ETE" and "Été" both
    // into "ete".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    return folded.toCaseFolded();
}

// Works on indexes and copies once at the end: for "  a\t" start stops at 2 and end at 3, giving
// "a". In a blank string start meets end, so the result is empty; line breaks are kept.
QString trimmedOfSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

} // namespace

// Decides by the file behind the selected row. The same file only swaps the item, another page is
// saved and then replaced, and a row without a page closes the open one and shows a hint. When the
// save fails, the selection goes back to the open page.
void ULProjectWindowController::selectionChanged()
{
    const ULSidebarObject node = selectedObject();
    ULProjectItemPtr page = node.page();
    // A reference, the row of a page under a tag, opens the page it points to, so the same file
    // picked under its section or under a tag counts as one page below.
    if (node.kind() == ULSidebarObject::Reference)
        page = node.reference()->referencedItem;

    if (page) {
        if (page->isSameFileAsItem(currentItem().get())) {
            // The same file from a newer tree: nothing is read, the text and its changes stay.
            setCurrentItem(page);
            updateWindowTitle();
            return;
        }
        // The save must come before openItem: it reads the text and tags from the editor, which
        // openItem fills with the new page.
        if (!saveCurrentItem()) {
            keepCurrentPageSelected();
            return;
        }
        openItem(page);
        return;
    }
    if (!saveCurrentItem()) {
        keepCurrentPageSelected();
        return;
    }
    // Reached only when nothing is left to write, as closing the session does not save.
    closeCurrentItem();
    placeholderForNode(node);
    showPlaceholder(true);
    updateWindowTitle();
}

// Leaving a page whose changes could not be written would throw them away: the page stays open,
// with its row selected again when it still has one.
void ULProjectWindowController::keepCurrentPageSelected()
{
    // Null when no page is open or when the tree no longer has a row for its file. The session
    // then keeps the item it has, and the sidebar is handed the null row.
    const ULProjectItemPtr row =
        currentItem() ? sectionItemForPath(currentItem()->filePath()) : nullptr;
    if (row)
        setCurrentItem(row);
    m_sidebar->selectRowQuietly(row);
    updateWindowTitle();
}

void ULProjectWindowController::placeholderForNode(const ULSidebarObject &node)
{
    QString text;
    switch (node.kind()) {
    case ULSidebarObject::Tag: {
        // The message sends the reader to the rows under the tag, so they are unfolded first.
        outlineView()->expand(sidebarModel()->indexForObject(node));
        const quint64 count = quint64(node.tag()->references.size());
        // The arguments fill the placeholders in order: name, count, then the plural ending, which
        // is an empty string when the count is not plural.
        text = ULFormat(
            ULLocalizedString(QStringLiteral("Le tag « %@ » est porté par %lu élément%@.\n"
                                             "Choisissez-en un sous le tag, dans la liste.")),
            {node.tag()->name, count,
             ULLocalization::isPlural(count) ? QStringLiteral("s") : QString()});
        break;
    }
    case ULSidebarObject::Section: {
        const ULSidebarSection &section = *node.section();
        // The section of tags is settled first, because the texts further down speak of adding an
        // item to a section with its + button.
        if (section.isTagSection) {
            text = section.tags.isEmpty()
                       ? ULLocalizedString(QStringLiteral(
                             "Aucun tag pour l'instant.\nAjoutez-en dans le champ « Tags », "
                             "au-dessus du texte d'une fiche ou d'un chapitre."))
                       : ULLocalizedString(QStringLiteral(
                             "Cliquez sur un tag pour voir les éléments qui le portent."));
            break;
        }
        // The noun is translated on its own and then inserted, so both sentences below must read
        // well with either noun.
        const QString noun =
            ULLocalizedString(section.section == ULSectionBook ? QStringLiteral("un chapitre")
                                                               : QStringLiteral("un élément"));
        if (!section.items.isEmpty())
            text = ULFormat(ULLocalizedString(QStringLiteral(
                                "Choisissez %@ dans la liste,\nou ajoutez-en un avec le + à "
                                "côté de la catégorie.")),
                            {noun});
        else
            text = ULFormat(ULLocalizedString(QStringLiteral(
                                "%@ est encore vide.\nAjoutez %@ avec le + à côté de la "
                                "catégorie.")),
                            {ULProject::displayNameForSection(section.section), noun});
        break;
    }
    default:
        text = ULLocalizedString(QStringLiteral("Choisissez une page dans la liste,\nou "
                                                "ajoutez-en une avec le + d'une catégorie."));
        break;
    }
    m_placeholderLabel->setText(text);
}

// The editor and the label take turns in the pane: one call flips both, so they are never both
// shown or both hidden by it.
void ULProjectWindowController::showPlaceholder(bool flag)
{
    m_editorView->setVisible(!flag);
    m_placeholderLabel->setVisible(flag);
}

// Expects the previous page to be saved already, since its text in the editor is replaced without
// a check. On failure the hint takes the editor's place and the error box comes last, once the
// window is in a settled state.
void ULProjectWindowController::openItem(const ULProjectItemPtr &page)
{
    ULError error;
    // An answer put off concerned the previous page; left set, it would silence the autosaves of
    // this one.
    m_missingDeferred = false;
    m_noticeBar->dismiss(QStringLiteral("missing"));
    // Has to run while the session still holds the page being left.
    leaveCurrentPageInHistory();
    if (!m_session->open(page, &error)) {
        setDocumentEdited(false);
        showPlaceholder(true);
        updateWindowTitle();
        presentError(error);
        return;
    }
    // Keyed by its file, the page keeps its undo history while the window shows others.
    m_editorView->setText(m_session->shownBody(),
                          QUrl::fromLocalFile(ULFileSystem::directoryOf(page->filePath()) + u'/'),
                          page->filePath());
    m_editorView->setTags(m_session->tags());
    // The reason for being read-only comes from the session, so this follows its open.
    applyReadOnlyState();
    setDocumentEdited(false);
    showPlaceholder(false);
    updateConflictNotice();
    updateWindowTitle();
}

// Changes only the item the session points to. Nothing is read or written and the editor keeps its
// text, which lets a rebuilt tree replace its objects under a page being edited.
void ULProjectWindowController::setCurrentItem(const ULProjectItemPtr &page)
{
    m_session->setItem(page);
    updateConflictNotice();
}

// Unsaved changes are not looked at here: call saveCurrentItem first and go on only if it returns
// true.
void ULProjectWindowController::closeCurrentItem()
{
    leaveCurrentPageInHistory();
    m_session->close();
    m_missingDeferred = false;
    updateConflictNotice();
    m_noticeBar->dismiss(QStringLiteral("missing"));
}

// The page's own reason wins; the state of the whole notebook is asked for only when the page has
// none. An empty notice is passed on too, so the editor also hears when a page may be written.
void ULProjectWindowController::applyReadOnlyState()
{
    QString notice = ULPageSession::noticeForReason(m_session->readOnlyReason());
    if (notice.isEmpty() && m_backups && m_backups->isReadOnly())
        notice =
            ULLocalizedString("Lecture seule : ce carnet est ouvert sur un autre ordinateur.");
    m_editorView->setReadOnlyNotice(notice);
}

// Changed by another program while nothing was unsaved here: the window shows the new text
// where the writer was reading.
void ULProjectWindowController::pageReloaded()
{
    // Identical text is left alone, which spares the editor a needless replacement; the tags are
    // set in either case.
    if (m_editorView->text() != m_session->shownBody())
        m_editorView->replaceTextKeepingPlace(m_session->shownBody());
    m_editorView->setTags(m_session->tags());
    applyReadOnlyState();
    m_sidebar->refreshSoon();
}

void ULProjectWindowController::pageFollowedRename()
{
    updateWindowTitle();
    m_sidebar->refreshSoon();
}

// Only marks the page; the writing comes later, through autosaveDue or when the user leaves the
// page.
void ULProjectWindowController::contentDidChange()
{
    if (!currentItem() || m_session->isReadOnly())
        return;
    m_session->markChanged();
    setDocumentEdited(true);
}

// Runs while the user may be typing, so it must not open a box: problems go to the notice bar.
void ULProjectWindowController::autosaveDue()
{
    savePage(false);
}

bool ULProjectWindowController::saveCurrentItem()
{
    return savePage(true);
}

// True means nothing is left to write, false that the editor still holds unsaved changes, and
// callers about to leave the page must then stay on it. The ask flag allows boxes: it is set for
// saves the user causes and clear for the timers and the notice's button.
bool ULProjectWindowController::savePage(bool ask)
{
    m_session->stopAutosave();
    // A clean page also ends the retries and their notice, which would otherwise outlast the
    // trouble they report.
    if (!currentItem() || !m_session->isDirty()) {
        m_saveRetryTimer->stop();
        m_noticeBar->dismiss(QStringLiteral("save"));
        return true;
    }
    // A box shown during a save keeps the event loop running, so a timer can call in again;
    // m_saving turns that call away. After a missing file was put off, the silent saves hold back
    // and only a save that may ask raises the question again.
    if (m_saving || (m_missingDeferred && !ask))
        return false;
    // Each way out from here must clear the flag, here or in finishSave, or every later save would
    // be refused.
    m_saving = true;
    const QString title = currentItem()->title();
    ULError error;
    ULPageSession::SaveResult result =
        m_session->save(m_editorView->text(), m_editorView->tags(), &error);
    if (result == ULPageSession::SaveResult::Missing) {
        // Found by the autosave, it is told above the page, where the writer answers when
        // ready; a question would take the keys being typed.
        if (!ask) {
            m_missingDeferred = true;
            m_saving = false;
            tellOfMissingPage();
            return false;
        }
        if (!askToSaveMissingPage()) {
            m_missingDeferred = true;
            m_saving = false;
            return false;
        }
        m_missingDeferred = false;
        m_noticeBar->dismiss(QStringLiteral("missing"));
        // The first attempt found no file and wrote nothing in its place; this one follows the
        // user's consent. The editor is read afresh, and the new result replaces the first for
        // finishSave.
        result = m_session->saveAgain(m_editorView->text(), m_editorView->tags(), &error);
        if (result != ULPageSession::SaveResult::Failed)
            m_sidebar->refreshSoon();
    }
    return finishSave(result, title, error, ask);
}

// Common end of savePage and saveMissingPageAgain, both of which enter with m_saving set. It
// clears the flag, and either arms the retry timer or clears the traces of an earlier failure.
bool ULProjectWindowController::finishSave(ULPageSession::SaveResult result, const QString &title,
                                           const ULError &error, bool ask)
{
    switch (result) {
    case ULPageSession::SaveResult::Saved:
    case ULPageSession::SaveResult::Missing:
        break;
    case ULPageSession::SaveResult::SavedBesideOther: {
        // On the next pass: a save may run inside a change of selection, under which the tree
        // must not be rebuilt.
        const ULProjectItemPtr other =
            ULProjectItem::itemWithPath(m_session->otherVersionPath(), currentItem()->section());
        // The title and the item are captured by value, since the session may hold another page by
        // then. With the controller as context, the call is dropped if the controller is deleted
        // first.
        QTimer::singleShot(0, this, [this, title, other] {
            refreshSidebar();
            tellOfOtherVersion(title, other->title());
        });
        break;
    }
    case ULPageSession::SaveResult::Failed: {
        m_lastSaveFailed = true;
        // Tried again every few seconds until it is written: room made on the disk, or the
        // stick back, is enough, with no key to press.
        tellOfFailedSave(title, error);
        m_saveRetryTimer->start();
        // The box runs with m_saving still set, so no retry or autosave can start a second save
        // beneath it; the flag is cleared once it is closed.
        if (ask) {
            ULAlert alert;
            alert.style = ULAlert::Warning;
            alert.messageText = ULFormat(
                ULLocalizedString(QStringLiteral("Impossible d'enregistrer « %@ »")), {title});
            alert.informativeText = ULFormat(
                ULLocalizedString(QStringLiteral(
                    "%@\n\nSi le carnet est sur une clé USB, vérifiez qu'elle est bien branchée. "
                    "Votre texte reste affiché tant que la fenêtre est ouverte.")),
                {error.description});
            runAlert(alert);
        }
        m_saving = false;
        return false;
    }
    }
    m_saving = false;
    m_saveRetryTimer->stop();
    m_noticeBar->dismiss(QStringLiteral("save"));
    setDocumentEdited(false);
    updateDayProgress();
    return true;
}

// The button marks the page first, because savePage writes only what the session calls dirty. It
// saves without asking, so another failure renews this notice and opens no box.
void ULProjectWindowController::tellOfFailedSave(const QString &title, const ULError &error)
{
    const QString text = ULFormat(
        ULLocalizedString(QStringLiteral(
            "Impossible d'enregistrer « %@ » : %@\nUn nouvel essai est fait toutes les quelques "
            "secondes ; votre texte reste affiché tant que la fenêtre est ouverte.")),
        {title, error.description});
    m_noticeBar->showNotice(QStringLiteral("save"), text,
                            {{ULLocalizedString(QStringLiteral("Réessayer")), [this] {
                                  m_session->markForSave();
                                  savePage(false);
                              }}});
}

void ULProjectWindowController::retrySave()
{
    // Never under a question of the window, nor while another save runs; soon after, then.
    if (m_alertDepth > 0 || m_saving || isEditingName()) {
        // Starting the timer again postpones the attempt instead of losing it.
        m_saveRetryTimer->start();
        return;
    }
    // Nothing to retry when the page was closed or written meanwhile. A missing file put off has
    // its own notice, and a retry would be refused by savePage anyway.
    if (!currentItem() || !m_session->isDirty() || m_missingDeferred) {
        m_noticeBar->dismiss(QStringLiteral("save"));
        return;
    }
    savePage(false);
}

void ULProjectWindowController::tellOfMissingPage()
{
    const QString text = ULFormat(
        ULLocalizedString(QStringLiteral(
            "« %@ » a été renommée ou supprimée par un autre programme : son fichier n'est plus "
            "dans le dossier. Votre texte est toujours affiché.")),
        {currentItem()->title()});
    m_noticeBar->showNotice(QStringLiteral("missing"), text,
                            {{ULLocalizedString(QStringLiteral("Enregistrer à nouveau")),
                              [this] { saveMissingPageAgain(); }}});
}

// The click on the notice is the consent, so no question is asked. The checks are repeated because
// the notice may be answered long after it appeared, when the page has changed state.
void ULProjectWindowController::saveMissingPageAgain()
{
    if (!currentItem() || !m_session->isDirty() || m_saving)
        return;
    // Cleared before the write: if it fails, finishSave starts the retry timer, and retrySave
    // gives up while this flag is set.
    m_missingDeferred = false;
    m_saving = true;
    const QString title = currentItem()->title();
    ULError error;
    const ULPageSession::SaveResult result =
        m_session->saveAgain(m_editorView->text(), m_editorView->tags(), &error);
    if (result != ULPageSession::SaveResult::Failed)
        m_sidebar->refreshSoon();
    finishSave(result, title, error, false);
}

// The page's file is no longer in its folder (renamed or removed by another program): nothing
// is re-created behind the writer's back, and nothing typed is dropped.
bool ULProjectWindowController::askToSaveMissingPage()
{
    ULAlert alert;
    alert.style = ULAlert::Warning;
    alert.messageText = ULFormat(ULLocalizedString(QStringLiteral(
                                     "« %@ » a été renommée ou supprimée par un autre programme")),
                                 {currentItem()->title()});
    alert.informativeText = ULLocalizedString(
        QStringLiteral("Son fichier n'est plus dans le dossier. Votre texte est toujours "
                       "affiché : voulez-vous l'enregistrer à nouveau sous son nom ?"));
    alert.buttons = {ULLocalizedString(QStringLiteral("Enregistrer à nouveau")),
                     ULLocalizedString(QStringLiteral("Plus tard"))};
    // Any answer but the first button counts as "Plus tard": savePage then returns false and the
    // page stays open with its changes.
    return runAlert(alert) == ULAlert::FirstButton;
}

// A notice rather than a box, as nothing needs deciding: both versions are on disk by now.
void ULProjectWindowController::tellOfOtherVersion(const QString &title, const QString &otherTitle)
{
    const QString text = ULFormat(
        ULLocalizedString(QStringLiteral(
            "« %@ » a aussi été modifiée par un autre programme. Rien n'a été écrasé : votre "
            "texte est enregistré dans la page, et la version de l'autre programme est gardée "
            "à côté, dans « %@ ».")),
        {title, otherTitle});
    m_noticeBar->showNotice(QStringLiteral("otherVersion"), text);
}

// Takes the text and tags from the editor, not from the session, so changes not yet saved are
// included.
QString ULProjectWindowController::composedFileContents()
{
    return m_session->compose(m_editorView->text(), m_editorView->tags());
}

// Marking first makes an explicit save go through even when nothing was changed; being the user's
// own act, it may ask questions.
void ULProjectWindowController::saveDocument()
{
    m_session->markForSave();
    saveCurrentItem();
}

void ULProjectWindowController::tagsDidChange()
{
    if (!currentItem() || m_session->isReadOnly())
        return;
    // Both lists are compared in their stored string form, so a report that changes nothing causes
    // no write.
    const QString stored = ULProjectItem::stringFromTags(m_session->tags());
    const QString shown = ULProjectItem::stringFromTags(m_editorView->tags());
    if (stored == shown)
        return;
    // Tags are written at once instead of waiting for the autosave, and the sidebar is refreshed
    // only after the save succeeded.
    m_session->markForSave();
    setDocumentEdited(true);
    if (saveCurrentItem())
        m_sidebar->refreshSoon();
}

// Gives the notebook's own spelling of a tag: "ecole" finds "École". If several known tags fold
// alike, the first in the order of allTags wins; no match gives nullopt.
std::optional<QString> ULProjectWindowController::knownTagMatching(const QString &tag) const
{
    const QString wanted = foldedForComparison(tag);
    for (const QString &known : allTags()) {
        if (foldedForComparison(known) == wanted)
            return known;
    }
    return std::nullopt;
}

QStringList ULProjectWindowController::tokenFieldCompletions(ULTokenField *field,
                                                             const QString &substring, int,
                                                             int *selectedIndex)
{
    const QString prefix = foldedForComparison(trimmedOfSpacesAndTabs(substring));
    QSet<QString> excluded;
    // Tags already in the field are left out by lower case only, so accents count here: with "Été"
    // in the field, a separate tag "ete" is still offered.
    for (const QString &token : field->tokens())
        excluded.insert(token.toLower());
    QStringList completions;
    for (const QString &tag : allTags()) {
        if (excluded.contains(tag.toLower()))
            continue;
        // An empty prefix offers every remaining tag. Otherwise both sides are folded: " ét"
        // becomes "et" and matches "Étude".
        if (prefix.isEmpty() || foldedForComparison(tag).startsWith(prefix))
            completions.append(tag);
    }
    // The pointer may be null; -1 is no position in the list, so no completion is preselected.
    if (selectedIndex)
        *selectedIndex = -1;
    return completions;
}

QStringList ULProjectWindowController::tokenFieldShouldAddTokens(ULTokenField *,
                                                                 const QStringList &tokens, int)
{
    // The editor reports the tokens once they are in the field (tagsDidChange), which marks
    // the page changed; a second, later report would mark it again after a save of the tags.
    QStringList added;
    // Each normalized token takes the spelling the notebook already uses, so a variant in case or
    // accents does not become a second tag; an unknown one is kept as typed after normalizing.
    for (const QString &token : ULProjectItem::normalizedTags(tokens))
        added.append(knownTagMatching(token).value_or(token));
    return added;
}
