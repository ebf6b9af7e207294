/*
 * Feeds the notebook's version history from what happens in the window, and opens the two windows
 * that read it back. The constructor connects the page session's and the controller's signals to a
 * ULNotebookHistory; leaving, renaming and trashing a page are recorded by direct calls instead,
 * each at a set moment of the operation. A version chosen in either window comes back here by its
 * restoreRequested signal: the open page takes it through the page editor, a deleted page is
 * written as a file again. The save counters kept by the session's handlers decide when
 * tellOfProblem speaks.
 */
#include "ULWindowHistory.h"

#include "ULAlert.h"
#include "ULDeletedPagesWindow.h"
#include "ULEditorView.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULHistoryPresentation.h"
#include "ULLocalization.h"
#include "ULMenuAction.h"
#include "ULNotebookHistory.h"
#include "ULNoticeBar.h"
#include "ULPageHistoryWindow.h"
#include "ULPageSession.h"
#include "ULPageTextView.h"
#include "ULProjectWindowController.h"

#include <QAction>
#include <QTimer>

namespace {

// The longest the window waits on the history's thread before showing what it holds.
constexpr int HistoryWaitMs = 1000;

} // namespace

ULWindowHistory::ULWindowHistory(ULProjectWindowController *controller)
    : QObject(controller), m_controller(controller)
{
    setProperty("ulCommands", true);
    ULProject *project = controller->project();
    m_history =
        new ULNotebookHistory(project->folderPath(), project->author(), ULHistory::Clock(), this);
    m_history->notebookOpened();
    ULPageSession *session = controller->pageEditor()->session();
    // The page is looked up when the signal comes, not when it is connected, so one connection
    // serves every page opened later; without a current page nothing is recorded.
    connect(session, &ULPageSession::contentsRead, this,
            [this](const QByteArray &bytes, bool reloaded) {
                if (const ULProjectItemPtr page = m_controller->pageEditor()->currentItem())
                    m_history->pageRead(page->filePath(), bytes,
                                        reloaded ? QStringLiteral("reload")
                                                 : QStringLiteral("found"));
            });
    // The save is counted and the failure flag cleared before the snapshot is asked for, so a
    // problem with that snapshot is measured against this save and not the one before.
    connect(session, &ULPageSession::contentsWritten, this, [this](const QByteArray &bytes) {
        ++m_pageSaves;
        m_lastSaveFailed = false;
        if (const ULProjectItemPtr page = m_controller->pageEditor()->currentItem())
            m_history->pageSaved(page->filePath(), bytes);
    });
    // The flag stays up until the next successful write, and tellOfProblem is silent meanwhile.
    connect(session, &ULPageSession::writeFailed, this, [this] { m_lastSaveFailed = true; });
    // A replace across the notebook: the texts from before it are in the history first, and
    // each page it wrote is a version of its own, so that any page can go back.
    connect(controller, &ULProjectWindowController::pagesWillBeRewritten, this,
            [this](const QStringList &paths) {
                // A page that cannot be read is passed over, and the others are still recorded.
                for (const QString &path : paths) {
                    QByteArray bytes;
                    if (ULFileSystem::readFile(path, &bytes))
                        m_history->pageRead(path, bytes, QStringLiteral("found"));
                }
            });
    connect(controller, &ULProjectWindowController::pagesRewritten, this,
            [this](const QStringList &paths, const QString &what) {
                // The label comes from whoever rewrote the pages: a field edited in the outline
                // arrives here as "outline".
                for (const QString &path : paths) {
                    QByteArray bytes;
                    if (ULFileSystem::readFile(path, &bytes))
                        m_history->snapshotNow(path, bytes, what);
                }
            });
    connect(m_history, &ULNotebookHistory::problem, this, &ULWindowHistory::tellOfProblem);
    // After a recovery, two different saves must fail again before the notice. m_told is left
    // alone, so a notice already shown is not repeated.
    connect(m_history, &ULNotebookHistory::recovered, this, [this] { m_failedAtSave = -1; });
    // This notice has a key of its own and passes by the counters: it is shown at once, whatever
    // the saves have done.
    connect(m_history, &ULNotebookHistory::startedAfresh, this, [this](const ULError &error) {
        m_controller->pageEditor()->noticeBar()->showNotice(
            QStringLiteral("historyAfresh"),
            ULFormat(ULLocalizedString(QStringLiteral(
                         "L'historique des versions de ce carnet a été recommencé : %@")),
                     {error.description}));
    });
}

ULPageHistoryWindow *ULWindowHistory::pageHistoryWindow() const
{
    // Null when no such window is open: the window deletes itself on closing and the QPointer
    // follows.
    return m_pageHistoryWindow;
}

ULDeletedPagesWindow *ULWindowHistory::deletedPagesWindow() const
{
    return m_deletedPagesWindow;
}

void ULWindowHistory::leaveCurrentPage()
{
    // Must run while the page is still the editor's current item, since its path is taken from
    // there.
    if (const ULProjectItemPtr page = m_controller->pageEditor()->currentItem())
        m_history->pageLeft(page->filePath(), QStringLiteral("leave"));
    // The history window shows the page that was open.
    if (m_pageHistoryWindow)
        m_pageHistoryWindow->close();
}

void ULWindowHistory::recordRename(const QString &from, const ULProjectItem &page)
{
    // The bytes are read at the new path, so the file must already be renamed on disk when this is
    // called.
    QByteArray bytes;
    if (ULFileSystem::readFile(page.filePath(), &bytes))
        m_history->pageRenamed(from, page.filePath(), bytes);
}

void ULWindowHistory::recordTrash(const ULProjectItem &page, bool isOpen)
{
    // The file must still be in its place here, as its text is read from it unless the editor
    // holds unsaved changes.
    const ULPageSession *session = m_controller->pageEditor()->session();
    // What is thrown away unsaved stays in the history, where Deleted Pages finds it.
    if (isOpen && session->isDirty() && !session->isReadOnly()) {
        m_history->snapshotNow(page.filePath(), currentPageBytes(), QStringLiteral("leave"));
        return;
    }
    // And so does its text as found, even when the history was not written since the notebook
    // was opened (another program may have changed the page before).
    QByteArray bytes;
    if (ULFileSystem::readFile(page.filePath(), &bytes))
        m_history->pageRead(page.filePath(), bytes, QStringLiteral("found"));
}

QByteArray ULWindowHistory::currentPageBytes() const
{
    // Composed from the editor and not read from the file, so that unsaved changes are in it.
    return ULProjectItem::encodedContents(m_controller->pageEditor()->composedFileContents());
}

void ULWindowHistory::tellOfProblem(const ULError &error)
{
    if (m_told || m_pageSaves == 0 || m_lastSaveFailed)
        return;
    // The first failure only notes its save. If save 3 fails, m_failedAtSave becomes 3; another
    // problem during save 3 is ignored, and one at save 4 shows the notice.
    if (m_failedAtSave < 0) {
        m_failedAtSave = m_pageSaves;
        return;
    }
    if (m_pageSaves == m_failedAtSave)
        return;
    m_told = true;
    m_controller->pageEditor()->noticeBar()->showNotice(
        QStringLiteral("history"),
        ULFormat(ULLocalizedString(QStringLiteral(
                     "L'historique des versions de ce carnet a rencontré un problème : %@\n"
                     "Vos pages, elles, sont bien enregistrées. Les versions en attente seront "
                     "gardées dès que l'historique pourra être écrit.")),
                 {error.description}));
}

bool ULWindowHistory::validateMenuItem(QAction *item)
{
    // Only the page history needs an open page; the other commands stay enabled.
    if (ULActionName(item) == "showPageHistory")
        return m_controller->pageEditor()->currentItem() != nullptr;
    return true;
}

void ULWindowHistory::showPageHistory()
{
    if (!m_controller->pageEditor()->currentItem()) {
        ULAlert::beep();
        return;
    }
    // The list must hold what was saved last: the window lists again when that snapshot is
    // taken, and never waits for it.
    m_controller->pageEditor()->saveCurrentItem();
    // Asked for again after the save, so that the path and title used below are those the page has
    // now.
    const ULProjectItemPtr current = m_controller->pageEditor()->currentItem();
    if (!current)
        return;
    m_history->pageLeft(current->filePath(), QStringLiteral("leave"));
    if (m_pageHistoryWindow)
        m_pageHistoryWindow->close();
    ULProject *project = m_controller->project();
    ULEditorView *editor = m_controller->editorView();
    const QString page = m_history->relativePath(current->filePath());
    // The text is fetched at each call, so a comparison is made with the editor as it stands then,
    // not as it was when the window opened.
    auto *window = new ULPageHistoryWindow(
        project->folderPath(), page, current->title(), [editor] { return editor->text(); },
        m_controller->window());
    window->setLineBreaks(ULWordDiff::lineBreaksOfField(project->lineBreaks()));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The version's id, the signal's second argument, is not needed: the bytes alone make the
    // restore.
    connect(window, &ULPageHistoryWindow::restoreRequested, this,
            [this](const QByteArray &bytes) { restorePageVersion(bytes); });
    connect(m_history, &ULNotebookHistory::snapshotTaken, window, &ULPageHistoryWindow::reload);
    connect(editor, &ULEditorView::textDidChange, window, &ULPageHistoryWindow::showComparison);
    m_pageHistoryWindow = window;
    window->show();
}

bool ULWindowHistory::restorePageVersion(const QByteArray &bytes)
{
    return m_controller->pageEditor()->restorePageVersion(bytes);
}

void ULWindowHistory::showDeletedPages()
{
    // The page just trashed is usually recorded within moments: the list waits that long, never
    // more, and is made again when the snapshots still queued are taken; the history's thread
    // may be recording a whole notebook.
    m_history->flush(QStringLiteral("leave"));
    (void)m_history->waitForIdle(HistoryWaitMs);
    if (m_deletedPagesWindow)
        m_deletedPagesWindow->close();
    // Made after the wait, so that its first list can hold a page trashed just before.
    auto *window =
        new ULDeletedPagesWindow(m_controller->project()->folderPath(), m_controller->window());
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_history, &ULNotebookHistory::snapshotTaken, window, &ULDeletedPagesWindow::reload);
    connect(window, &ULDeletedPagesWindow::restoreRequested, this,
            [this](const QString &page, const QByteArray &bytes) {
                // The window may have been closed meanwhile, hence the check. If the history is
                // still busy after 1000 ms, the snapshotTaken connection above brings the reload
                // later.
                if (restoreDeletedPage(page, bytes) && m_deletedPagesWindow &&
                    m_history->waitForIdle(HistoryWaitMs))
                    m_deletedPagesWindow->reload();
            });
    m_deletedPagesWindow = window;
    window->show();
}

bool ULWindowHistory::restoreDeletedPage(const QString &page, const QByteArray &bytes)
{
    ULProject *project = m_controller->project();
    const ULSection section = ULHistoryPresentation::sectionOfPath(page);
    const QString folder = project->pathForSection(section);
    ULError error;
    // The section's folder may have gone since the page was deleted, so it is made again if need
    // be.
    if (!ULFileSystem::makePath(folder, &error)) {
        m_controller->presentError(error);
        return false;
    }
    // Built from the old file name first, because its title and number are what a free name is
    // made from.
    const ULProjectItemPtr item =
        ULProjectItem::itemWithPath(folder + u'/' + ULFileSystem::lastComponent(page), section);
    // Never over a page that took its name since.
    QString path = item->filePath();
    if (ULFileSystem::kindOfEntry(path) != ULFileSystem::EntryKind::Missing)
        path = ULProject::availablePathInFolder(folder, item->title(), item->number(), section);
    if (!ULFileSystem::createFile(path, bytes, &error)) {
        m_controller->presentError(error);
        return false;
    }
    // Recorded under the path really written, which differs from the old one when the name was
    // taken.
    m_history->snapshotNow(path, bytes, QStringLiteral("restore"));
    m_controller->sidebar()->reloadSidebarSelectingPath(path, section);
    return true;
}
