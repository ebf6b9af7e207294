// The notebook window's search: the panel above the sidebar's sections, the pages it searches
// (the open page as the editor holds it), opening a result, Replace All and its undo, and the
// renaming of a tag in every page.
#include "ULProjectWindowController.h"

#include "ULAlert.h"
#include "ULEditorView.h"
#include "ULLocalization.h"
#include "ULNotebookSearchPanel.h"
#include "ULPageSession.h"
#include "ULPageTextView.h"
#include "ULReplacePreview.h"
#include "ULSidebarModel.h"
#include "ULSidebarSection.h"
#include "ULSidebarTag.h"
#include "ULSidebarView.h"
#include "ULTagRenamePrompt.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QTextCursor>

// Builds the panel as a child of the sidebar view and wires its signals to this controller, so the
// panel itself never touches pages: it asks for them through the provider and hands back a result
// to open, a replace or an undo.
QWidget *ULProjectWindowController::buildSearchPanel()
{
    m_searchPanel = new ULNotebookSearchPanel(sidebarView());
    m_searchPanel->setLanguage(ULNotebookSearch::languageOfNotebook(m_project->folderPath()));
    // Called whenever the panel needs pages, so a search sees the notebook as it is then, with the
    // open page's unsaved text.
    m_searchPanel->setPagesProvider([this] { return pagesToSearch(true); });
    // A field emptied by typing keeps the keyboard for the next query; Escape gives it back to
    // the sidebar, where the writer was before the search.
    connect(m_searchPanel, &ULNotebookSearchPanel::resultsShownChanged, outlineView(),
            [this](bool shown) { outlineView()->setVisible(!shown); });
    connect(m_searchPanel, &ULNotebookSearchPanel::dismissedFromKeyboard, outlineView(),
            [this] { outlineView()->setFocus(Qt::OtherFocusReason); });
    connect(m_searchPanel, &ULNotebookSearchPanel::resultActivated, this,
            &ULProjectWindowController::openSearchResult);
    connect(m_searchPanel, &ULNotebookSearchPanel::replaceAllRequested, this,
            &ULProjectWindowController::replaceAllInNotebook);
    connect(m_searchPanel, &ULNotebookSearchPanel::undoReplaceRequested, this,
            &ULProjectWindowController::undoReplaceInNotebook);
    return m_searchPanel;
}

// Gathers the pages of the sidebar's sections in order. Searching passes true; Replace All and the
// tag renaming pass false, as both save the open page first and then work from the files.
QList<ULSearchPage> ULProjectWindowController::pagesToSearch(bool withUnsavedText)
{
    QList<ULSearchPage> pages;
    const ULProjectItemPtr open = currentItem();
    const bool unsaved = withUnsavedText && open && isDirty();
    const QString notebook = m_project->folderPath();
    for (const ULSidebarSectionPtr &section : sections()) {
        if (section->isTagSection)
            continue;
        for (const ULProjectItemPtr &page : section->items) {
            // Contents stay unset for a page to be taken from its file; only the open page, when
            // it has unsaved changes, gets its text here.
            ULSearchPage searched{page->filePath(), page->title(), page->section(), std::nullopt,
                                  notebook};
            // What the writer sees, not the file it will be saved to in a moment.
            if (unsaved && page->isSameFileAsItem(open.get()))
                searched.contents = composedFileContents();
            pages.append(searched);
        }
    }
    return pages;
}

void ULProjectWindowController::findInNotebook()
{
    // The search panel is in the sidebar.
    leaveFocusModeForSidebar();
    m_searchPanel->focusSearch();
}

// Selects the found range in its page, opening the page first if needed. The result may be older
// than the text, so the page can be gone and the range can run past the end.
void ULProjectWindowController::openSearchResult(const QString &path, qsizetype start,
                                                 qsizetype length)
{
    const ULProjectItemPtr page = sectionItemForPath(path);
    if (!page)
        return;
    const ULProjectItemPtr open = currentItem();
    if (!open || !open->isSameFileAsItem(page.get()))
        selectSidebarObject(ULSidebarObject(page));
    // Asked again because selecting in the sidebar may not have opened the page; the range must
    // not be applied to another page's text.
    if (!currentItem() || !currentItem()->isSameFileAsItem(page.get()))
        return;
    ULPageTextView *text = textView();
    QTextCursor cursor(text->document());
    // characterCount() includes the final paragraph separator, so the last valid cursor position
    // is one less. For "abc" it is 4 and end is 3: a result at 2 of length 5 selects from 2 to 3.
    // The minimum is taken before narrowing to int.
    const int end = text->document()->characterCount() - 1;
    cursor.setPosition(int(std::min<qsizetype>(start, end)));
    cursor.setPosition(int(std::min<qsizetype>(start + length, end)), QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);
    text->ensureCursorVisible();
}

void ULProjectWindowController::replaceAllInNotebook()
{
    const QString query = m_searchPanel->query();
    if (query.isEmpty()) {
        ULAlert::beep();
        return;
    }
    // The open page's text goes to its file first: the replace then works on files alone.
    if (!saveCurrentItem())
        return;
    const QString replacement = m_searchPanel->replacement();
    QStringList tooComplex;
    const QList<ULNotebookReplace::PlanEntry> plan = ULNotebookReplace::plan(
        pagesToSearch(false), query, replacement, m_searchPanel->options(),
        ULNotebookSearch::languageOfNotebook(m_project->folderPath()), &tooComplex);
    // An empty plan has two causes, told apart by tooComplex: nothing matched, or the expression
    // was given up on, in which case its entries are listed under the message.
    if (plan.isEmpty()) {
        ULAlert alert;
        alert.style = ULAlert::Informational;
        alert.messageText =
            tooComplex.isEmpty()
                ? ULLocalizedString(QStringLiteral("Rien à remplacer dans le texte des pages."))
                : ULLocalizedString(QStringLiteral("Expression trop complexe"));
        alert.informativeText = tooComplex.join(u'\n');
        runAlert(alert);
        return;
    }
    // Raised only while the preview is up, and lowered before the test below so that cancelling
    // leaves the count balanced.
    ++m_alertDepth;
    const auto chosen = ULReplacePreview::ask(plan, query, replacement, m_window, tooComplex);
    --m_alertDepth;
    if (!chosen)
        return;
    rewritePages(*chosen);
}

// Shared by Replace All and the tag renaming, so the panel's undo covers either. The callback lets
// the history read the old texts from the files, which must happen before they are overwritten.
void ULProjectWindowController::rewritePages(const QList<ULNotebookReplace::PlanEntry> &plan)
{
    const ULNotebookReplace::Outcome outcome =
        ULNotebookReplace::apply(plan, m_project->folderPath(), [this](const QStringList &paths) {
            emit pagesWillBeRewritten(paths);
        });
    // Set before finishRewrite, which reads it to decide whether undo is offered. It replaces the
    // previous rewrite: undo goes back one step only.
    m_lastRewrite = outcome.written;
    finishRewrite(outcome, QStringLiteral("replace"));
}

void ULProjectWindowController::undoReplaceInNotebook()
{
    if (m_lastRewrite.isEmpty())
        return;
    if (!saveCurrentItem())
        return;
    const ULNotebookReplace::Outcome outcome = ULNotebookReplace::undo(
        m_lastRewrite, m_project->folderPath(),
        [this](const QStringList &paths) { emit pagesWillBeRewritten(paths); });
    // Cleared only after undo has used it, and before finishRewrite, which then turns the panel's
    // undo off.
    m_lastRewrite.clear();
    finishRewrite(outcome, QStringLiteral("undo replace"));
}

void ULProjectWindowController::finishRewrite(const ULNotebookReplace::Outcome &outcome,
                                              const QString &what)
{
    QStringList written;
    for (const ULNotebookReplace::Written &page : outcome.written)
        written.append(page.path);
    // The history reads each of these files back and records it under this label, so the signal
    // comes after the writing.
    if (!written.isEmpty())
        emit pagesRewritten(written, what);
    m_searchPanel->setUndoAvailable(!m_lastRewrite.isEmpty());
    // The open page shows its new text, as after a change made by another program.
    if (m_session->item())
        m_session->checkOutside();
    // Before the new search, because pagesToSearch walks the sidebar's sections.
    refreshSidebar();
    if (m_searchPanel->isShowingResults())
        m_searchPanel->searchAgain();
    if (!outcome.failures.isEmpty()) {
        ULAlert alert;
        alert.style = ULAlert::Warning;
        alert.messageText =
            ULLocalizedString(QStringLiteral("Ces pages n’ont pas pu être modifiées :"));
        alert.informativeText = ULNotebookReplace::describeFailures(outcome.failures);
        runAlert(alert);
    }
}

void ULProjectWindowController::renameTagEverywhere(QAction *sender)
{
    const ULSidebarObject node = targetObjectForSender(sender);
    if (node.kind() != ULSidebarObject::Tag)
        return;
    const QString oldName = node.tag()->name;
    ++m_alertDepth;
    const std::optional<QString> newName = ULTagRenamePrompt::ask(oldName, m_window);
    --m_alertDepth;
    // The comparison is exact, so a change of case alone, "idea" to "Idea", still goes through.
    if (!newName || newName->trimmed().isEmpty() || *newName == oldName)
        return;
    if (!saveCurrentItem())
        return;
    const QList<ULNotebookReplace::PlanEntry> plan =
        ULNotebookReplace::tagRenamePlan(pagesToSearch(false), oldName, *newName);
    // Goes straight to the files without the preview. With an empty plan nothing is rewritten, and
    // an earlier replace can still be undone.
    if (!plan.isEmpty())
        rewritePages(plan);
}
