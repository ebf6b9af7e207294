/*
 * Joins the search panel to the rest of the notebook window: it supplies the pages to search,
 * opens the result chosen, and rewrites pages for Replace All, its undo and a tag's renaming.
 * Replace All and the renaming save the open page, make a plan, and pass it to rewritePages(),
 * which keeps what was written in m_lastRewrite. The undo works from that list, and all three end
 * in finishRewrite(), which brings the editor, the sidebar and the results up to date.
 * buildPanel() comes first, since the commands use the panel it makes.
 */
#include "ULWindowSearch.h"
#include "ULWindowBackups.h"

#include "ULAlert.h"
#include "ULEditorView.h"
#include "ULLocalization.h"
#include "ULMenuAction.h"
#include "ULNotebookBackups.h"
#include "ULNotebookSearchPanel.h"
#include "ULPageSession.h"
#include "ULPageTextView.h"
#include "ULProjectWindowController.h"
#include "ULReplacePreview.h"
#include "ULSidebarModel.h"
#include "ULSidebarSection.h"
#include "ULSidebarTag.h"
#include "ULSidebarView.h"
#include "ULTagRenamePrompt.h"

#include <QAction>
#include <QLineEdit>
#include <QTextCursor>

ULWindowSearch::ULWindowSearch(ULProjectWindowController *controller)
    : QObject(controller), m_controller(controller)
{
    setProperty("ulCommands", true);
}

ULNotebookSearchPanel *ULWindowSearch::panel() const
{
    return m_panel;
}

QWidget *ULWindowSearch::buildPanel(QWidget *sidebar, ULSidebarView *outline)
{
    m_panel = new ULNotebookSearchPanel(sidebar);
    m_panel->setLanguage(
        ULNotebookSearch::languageOfNotebook(m_controller->project()->folderPath()));
    // Called when the panel asks for its pages, so a search gets the sidebar and the editor's text
    // as they are at that moment.
    m_panel->setPagesProvider([this] { return pagesToSearch(true); });
    // A field emptied by typing keeps the keyboard for the next query; Escape gives it back to
    // the sidebar, where the writer was before the search.
    connect(m_panel, &ULNotebookSearchPanel::resultsShownChanged, outline,
            [outline](bool shown) { outline->setVisible(!shown); });
    // The outline is the context of this connection and the one above: Qt drops both when it is
    // destroyed, so the captured pointer is not used after that.
    connect(m_panel, &ULNotebookSearchPanel::dismissedFromKeyboard, outline,
            [outline] { outline->setFocus(Qt::OtherFocusReason); });
    connect(m_panel, &ULNotebookSearchPanel::resultActivated, this,
            &ULWindowSearch::openSearchResult);
    connect(m_panel, &ULNotebookSearchPanel::replaceAllRequested, this,
            &ULWindowSearch::replaceAllInNotebook);
    connect(m_panel, &ULNotebookSearchPanel::undoReplaceRequested, this,
            &ULWindowSearch::undoReplaceInNotebook);
    return m_panel;
}

QList<ULSearchPage> ULWindowSearch::pagesToSearch(bool withUnsavedText) const
{
    QList<ULSearchPage> pages;
    const ULProjectItemPtr open = m_controller->pageEditor()->currentItem();
    // Replace All and the renaming pass false: they save the open page just before, and work from
    // the files.
    const bool unsaved = withUnsavedText && open && m_controller->pageEditor()->isDirty();
    const QString notebook = m_controller->project()->folderPath();
    for (const ULSidebarSectionPtr &section : m_controller->sidebar()->sections()) {
        if (section->isTagSection)
            continue;
        for (const ULProjectItemPtr &page : section->items) {
            // The contents stay unset for all pages but an open one with unsaved changes, whose
            // text is filled in below.
            ULSearchPage searched{page->filePath(), page->title(), page->section(), std::nullopt,
                                  notebook};
            // What the writer sees, not the file it will be saved to in a moment.
            if (unsaved && page->isSameFileAsItem(open.get()))
                searched.contents = m_controller->pageEditor()->composedFileContents();
            pages.append(searched);
        }
    }
    return pages;
}

bool ULWindowSearch::validateMenuItem(QAction *item)
{
    const QByteArray action = ULActionName(item);
    // Tested before the rest, so that in a read-only notebook an action that writes is off even
    // with a tag under it or a replace to undo.
    if (m_controller->windowBackups()->backups()->isReadOnly() &&
        ULNotebookBackups::writesNotebook(action))
        return false;
    if (action == "renameTagEverywhere")
        return m_controller->sidebar()->targetObjectForSender(item).kind() == ULSidebarObject::Tag;
    if (action == "undoReplaceInNotebook")
        return !m_lastRewrite.isEmpty();
    return true;
}

void ULWindowSearch::findInNotebook()
{
    // The search panel is in the sidebar.
    m_controller->focusMode()->leaveForSidebar();
    m_panel->focusSearch();
}

void ULWindowSearch::openSearchResult(const QString &path, qsizetype start, qsizetype length)
{
    // The results may be older than the sidebar: a page no longer there is ignored.
    const ULProjectItemPtr page = m_controller->sidebar()->sectionItemForPath(path);
    if (!page)
        return;
    const ULProjectItemPtr open = m_controller->pageEditor()->currentItem();
    if (!open || !open->isSameFileAsItem(page.get()))
        m_controller->sidebar()->selectSidebarObject(ULSidebarObject(page));
    // Asked again after the selection, which may not have opened the page. Without this the
    // match's place would be selected in another page's text.
    if (!m_controller->pageEditor()->currentItem() ||
        !m_controller->pageEditor()->currentItem()->isSameFileAsItem(page.get()))
        return;
    ULPageTextView *text = m_controller->editorView()->textView();
    QTextCursor cursor(text->document());
    // The count includes the document's closing paragraph mark, so the last valid position is one
    // less: 3 for "abc". If the text has become shorter since the search, a start of 10 and a
    // length of 5 both land on 3, and nothing is selected.
    const int end = text->document()->characterCount() - 1;
    cursor.setPosition(int(std::min<qsizetype>(start, end)));
    // The anchor stays at the start and the cursor goes to the end of the match. A length of 0,
    // for a page's own row, leaves a plain cursor.
    cursor.setPosition(int(std::min<qsizetype>(start + length, end)), QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);
    text->ensureCursorVisible();
}

void ULWindowSearch::replaceAllInNotebook()
{
    const QString query = m_panel->query();
    if (query.isEmpty()) {
        ULAlert::beep();
        return;
    }
    // The open page's text goes to its file first: the replace then works on files alone.
    if (!m_controller->pageEditor()->saveCurrentItem())
        return;
    const QString replacement = m_panel->replacement();
    QStringList tooComplex;
    const QList<ULNotebookReplace::PlanEntry> plan = ULNotebookReplace::plan(
        pagesToSearch(false), query, replacement, m_panel->options(),
        ULNotebookSearch::languageOfNotebook(m_controller->project()->folderPath()), &tooComplex);
    // An empty plan has two causes: no match in the text, or an expression that gave up on some
    // pages. In the second case the alert names them, one to a line.
    if (plan.isEmpty()) {
        ULAlert alert;
        alert.style = ULAlert::Informational;
        alert.messageText =
            tooComplex.isEmpty()
                ? ULLocalizedString(QStringLiteral("Rien à remplacer dans le texte des pages."))
                : ULLocalizedString(QStringLiteral("Expression trop complexe"));
        alert.informativeText = tooComplex.join(u'\n');
        m_controller->runAlert(alert);
        return;
    }
    const auto chosen = m_controller->runBox([&] {
        return ULReplacePreview::ask(plan, query, replacement, m_controller->window(), tooComplex);
    });
    // A cancel leaves the pages unreplaced, though the open page has been saved by then.
    if (!chosen)
        return;
    rewritePages(*chosen);
}

void ULWindowSearch::rewritePages(const QList<ULNotebookReplace::PlanEntry> &plan)
{
    const ULNotebookReplace::Outcome outcome = ULNotebookReplace::apply(
        plan, m_controller->project()->folderPath(),
        [this](const QStringList &paths) { emit m_controller->pagesWillBeRewritten(paths); });
    // Takes the place of the earlier list, so the undo goes back one rewrite only. It is set
    // before finishRewrite(), which reads it to turn the undo button on or off.
    m_lastRewrite = outcome.written;
    finishRewrite(outcome, QStringLiteral("replace"));
}

void ULWindowSearch::undoReplaceInNotebook()
{
    // The slot can be called without going through validateMenuItem(), so the test is made here
    // too.
    if (m_lastRewrite.isEmpty())
        return;
    if (!m_controller->pageEditor()->saveCurrentItem())
        return;
    const ULNotebookReplace::Outcome outcome = ULNotebookReplace::undo(
        m_lastRewrite, m_controller->project()->folderPath(),
        [this](const QStringList &paths) { emit m_controller->pagesWillBeRewritten(paths); });
    // Cleared before finishRewrite() so that the undo button goes off: an undo is not itself
    // undone by a second call.
    m_lastRewrite.clear();
    finishRewrite(outcome, QStringLiteral("undo replace"));
}

// Shared end of a rewrite and of its undo. The order matters: the editor and the sidebar are
// refreshed before the search runs again, because pagesToSearch() reads both.
void ULWindowSearch::finishRewrite(const ULNotebookReplace::Outcome &outcome, const QString &what)
{
    QStringList written;
    for (const ULNotebookReplace::Written &page : outcome.written)
        written.append(page.path);
    // Sent only when at least one page was written; an outcome made of failures alone still goes
    // on to the alert below.
    if (!written.isEmpty())
        emit m_controller->pagesRewritten(written, what);
    m_panel->setUndoAvailable(!m_lastRewrite.isEmpty());
    // The open page shows its new text, as after a change made by another program.
    if (m_controller->pageEditor()->session()->item())
        m_controller->pageEditor()->session()->checkOutside();
    m_controller->sidebar()->refreshSidebar();
    if (m_panel->isShowingResults())
        m_panel->searchAgain();
    // Comes last, so the window already shows the pages that were written when the alert names the
    // others.
    if (!outcome.failures.isEmpty()) {
        ULAlert alert;
        alert.style = ULAlert::Warning;
        alert.messageText =
            ULLocalizedString(QStringLiteral("Ces pages n’ont pas pu être modifiées :"));
        alert.informativeText = ULNotebookReplace::describeFailures(outcome.failures);
        m_controller->runAlert(alert);
    }
}

void ULWindowSearch::renameTagEverywhere(QAction *sender)
{
    const ULSidebarObject node = m_controller->sidebar()->targetObjectForSender(sender);
    // Only a tag's node has a tag to read, so the kind is checked before tag() is used.
    if (node.kind() != ULSidebarObject::Tag)
        return;
    const QString oldName = node.tag()->name;
    const std::optional<QString> newName = m_controller->runBox(
        [&] { return ULTagRenamePrompt::ask(oldName, m_controller->window()); });
    // A cancel, a blank name or the same name stops here, before the open page is saved.
    if (!newName || newName->trimmed().isEmpty() || *newName == oldName)
        return;
    if (!m_controller->pageEditor()->saveCurrentItem())
        return;
    const QList<ULNotebookReplace::PlanEntry> plan =
        ULNotebookReplace::tagRenamePlan(pagesToSearch(false), oldName, *newName);
    // No preview is shown: the plan goes straight to the path Replace All uses, so the same undo
    // command takes the renaming back. With no page to change, the last rewrite stays available to
    // undo.
    if (!plan.isEmpty())
        rewritePages(plan);
}
