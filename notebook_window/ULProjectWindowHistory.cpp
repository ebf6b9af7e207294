// The notebook window's side of the history: the snapshots its events take, the page's history
// window with its restore, and the deleted pages.
#include "ULProjectWindowController.h"

#include "ULAlert.h"
#include "ULDeletedPagesWindow.h"
#include "ULEditorView.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULHistoryPresentation.h"
#include "ULLocalization.h"
#include "ULNotebookHistory.h"
#include "ULNoticeBar.h"
#include "ULPageHistoryWindow.h"
#include "ULPageSession.h"
#include "ULPageTextView.h"

#include <QMainWindow>
#include <QTimer>

void ULProjectWindowController::setUpHistory()
{
    m_history = new ULNotebookHistory(m_project->folderPath(), m_project->author(),
                                      ULHistory::Clock(), this);
    m_history->notebookOpened();
    connect(pageSession(), &ULPageSession::contentsRead, this,
            [this](const QByteArray &bytes, bool reloaded) {
                if (currentItem())
                    m_history->pageRead(currentItem()->filePath(), bytes,
                                        reloaded ? QStringLiteral("reload")
                                                 : QStringLiteral("found"));
            });
    connect(pageSession(), &ULPageSession::contentsWritten, this, [this](const QByteArray &bytes) {
        ++m_pageSaves;
        m_lastSaveFailed = false;
        if (currentItem())
            m_history->pageSaved(currentItem()->filePath(), bytes);
    });
    // A replace across the notebook: the texts from before it are in the history first, and
    // each page it wrote is a version of its own, so that any page can go back.
    connect(this, &ULProjectWindowController::pagesWillBeRewritten, this,
            [this](const QStringList &paths) {
                for (const QString &path : paths) {
                    QByteArray bytes;
                    if (ULFileSystem::readFile(path, &bytes))
                        m_history->pageRead(path, bytes, QStringLiteral("found"));
                }
            });
    connect(this, &ULProjectWindowController::pagesRewritten, this,
            [this](const QStringList &paths, const QString &what) {
                for (const QString &path : paths) {
                    QByteArray bytes;
                    if (ULFileSystem::readFile(path, &bytes))
                        m_history->snapshotNow(path, bytes, what);
                }
            });
    connect(m_history, &ULNotebookHistory::problem, this,
            &ULProjectWindowController::tellOfHistoryProblem);
    connect(m_history, &ULNotebookHistory::recovered, this,
            [this] { m_historyFailedAtSave = -1; });
    connect(m_history, &ULNotebookHistory::startedAfresh, this, [this](const ULError &error) {
        noticeBar()->showNotice(
            QStringLiteral("historyAfresh"),
            ULFormat(ULLocalizedString(QStringLiteral(
                         "L'historique des versions de ce carnet a été recommencé : %@")),
                     {error.description}));
    });
}

ULPageHistoryWindow *ULProjectWindowController::pageHistoryWindow() const
{
    return m_pageHistoryWindow;
}

ULDeletedPagesWindow *ULProjectWindowController::deletedPagesWindow() const
{
    return m_deletedPagesWindow;
}

void ULProjectWindowController::leaveCurrentPageInHistory()
{
    if (currentItem())
        m_history->pageLeft(currentItem()->filePath(), QStringLiteral("leave"));
    // The history window shows the page that was open.
    if (m_pageHistoryWindow)
        m_pageHistoryWindow->close();
}

void ULProjectWindowController::recordRenameInHistory(const QString &from,
                                                      const ULProjectItem &page)
{
    QByteArray bytes;
    if (ULFileSystem::readFile(page.filePath(), &bytes))
        m_history->pageRenamed(from, page.filePath(), bytes);
}

void ULProjectWindowController::recordTrashInHistory(const ULProjectItem &page, bool isOpen)
{
    // What is thrown away unsaved stays in the history, where Deleted Pages finds it.
    if (isOpen && pageSession()->isDirty() && !pageSession()->isReadOnly()) {
        m_history->snapshotNow(page.filePath(), currentPageBytes(), QStringLiteral("leave"));
        return;
    }
    // And so does its text as found, even when the history was not written since the notebook
    // was opened (another program may have changed the page before).
    QByteArray bytes;
    if (ULFileSystem::readFile(page.filePath(), &bytes))
        m_history->pageRead(page.filePath(), bytes, QStringLiteral("found"));
}

QByteArray ULProjectWindowController::currentPageBytes()
{
    return ULProjectItem::encodedContents(composedFileContents());
}

void ULProjectWindowController::tellOfHistoryProblem(const ULError &error)
{
    if (m_historyTold || m_pageSaves == 0 || m_lastSaveFailed)
        return;
    if (m_historyFailedAtSave < 0) {
        m_historyFailedAtSave = m_pageSaves;
        return;
    }
    if (m_pageSaves == m_historyFailedAtSave)
        return;
    m_historyTold = true;
    noticeBar()->showNotice(
        QStringLiteral("history"),
        ULFormat(ULLocalizedString(QStringLiteral(
                     "L'historique des versions de ce carnet a rencontré un problème : %@\n"
                     "Vos pages, elles, sont bien enregistrées. Les versions en attente seront "
                     "gardées dès que l'historique pourra être écrit.")),
                 {error.description}));
}

void ULProjectWindowController::showPageHistory()
{
    if (!currentItem()) {
        ULAlert::beep();
        return;
    }
    // The list must hold what was saved last: the window lists again when that snapshot is
    // taken, and never waits for it.
    saveCurrentItem();
    m_history->pageLeft(currentItem()->filePath(), QStringLiteral("leave"));
    if (m_pageHistoryWindow)
        m_pageHistoryWindow->close();
    const QString page = m_history->relativePath(currentItem()->filePath());
    auto *window = new ULPageHistoryWindow(
        m_project->folderPath(), page, currentItem()->title(),
        [this] { return m_editorView->text(); }, m_window);
    window->setLineBreaks(ULWordDiff::lineBreaksOfField(m_project->lineBreaks()));
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &ULPageHistoryWindow::restoreRequested, this,
            [this](const QByteArray &bytes) { restorePageVersion(bytes); });
    connect(m_history, &ULNotebookHistory::snapshotTaken, window, &ULPageHistoryWindow::reload);
    connect(m_editorView, &ULEditorView::textDidChange, window,
            &ULPageHistoryWindow::showComparison);
    m_pageHistoryWindow = window;
    window->show();
}

namespace {

// The longest the window waits on the history's thread before showing what it holds.
constexpr int HistoryWaitMs = 1000;

} // namespace

void ULProjectWindowController::showDeletedPages()
{
    // The page just trashed is usually recorded within moments: the list waits that long, never
    // more, and is made again when the snapshots still queued are taken; the history's thread
    // may be recording a whole notebook.
    m_history->flush(QStringLiteral("leave"));
    (void)m_history->waitForIdle(HistoryWaitMs);
    if (m_deletedPagesWindow)
        m_deletedPagesWindow->close();
    auto *window = new ULDeletedPagesWindow(m_project->folderPath(), m_window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_history, &ULNotebookHistory::snapshotTaken, window, &ULDeletedPagesWindow::reload);
    connect(window, &ULDeletedPagesWindow::restoreRequested, this,
            [this](const QString &page, const QByteArray &bytes) {
                if (restoreDeletedPage(page, bytes) && m_deletedPagesWindow &&
                    m_history->waitForIdle(HistoryWaitMs))
                    m_deletedPagesWindow->reload();
            });
    m_deletedPagesWindow = window;
    window->show();
}

bool ULProjectWindowController::restoreDeletedPage(const QString &page, const QByteArray &bytes)
{
    const ULSection section = ULHistoryPresentation::sectionOfPath(page);
    const QString folder = m_project->pathForSection(section);
    ULError error;
    if (!ULFileSystem::makePath(folder, &error)) {
        presentError(error);
        return false;
    }
    const ULProjectItemPtr item =
        ULProjectItem::itemWithPath(folder + u'/' + ULFileSystem::lastComponent(page), section);
    // Never over a page that took its name since.
    QString path = item->filePath();
    if (ULFileSystem::kindOfEntry(path) != ULFileSystem::EntryKind::Missing)
        path = ULProject::availablePathInFolder(folder, item->title(), item->number(), section);
    if (!ULFileSystem::createFile(path, bytes, &error)) {
        presentError(error);
        return false;
    }
    m_history->snapshotNow(path, bytes, QStringLiteral("restore"));
    reloadSidebarSelectingPath(path, section);
    return true;
}
