// The notebook window's watch of its folders: pages that another program adds, removes or
// renames (a sync client bringing a chapter) reach the sidebar's list, which the search, Replace
// All and Rename Tag read, while the window stays in front. The open page's own file is the page
// session's business: a refresh keeps the open page and never reads its text again.
#include "ULProjectWindowController.h"

#include "ULFileSystem.h"
#include "ULJournal.h"
#include "ULPageTagCache.h"
#include "ULProject.h"
#include "ULSidebarSection.h"
#include "ULWritingDesk.h"

#include <QFileSystemWatcher>
#include <QTimer>

namespace {

bool isPageFileName(const QString &name)
{
    if (name.startsWith(u'.'))
        return false;
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && name.mid(dot + 1).compare(QLatin1String("md"), Qt::CaseInsensitive) == 0;
}

} // namespace

void ULProjectWindowController::setUpFolderWatch()
{
    m_folderWatcher = new QFileSystemWatcher(this);
    connect(m_folderWatcher, &QFileSystemWatcher::directoryChanged, this,
            &ULProjectWindowController::folderChanged);
    m_folderTimer = new QTimer(this);
    m_folderTimer->setSingleShot(true);
    m_folderTimer->setInterval(FolderChangeDelay);
    connect(m_folderTimer, &QTimer::timeout, this,
            &ULProjectWindowController::refreshAfterFolderChange);
    watchFolders();
}

void ULProjectWindowController::watchFolders()
{
    // The notebook's own folder sees a section folder come or go; each section folder, its pages.
    QStringList wanted{m_project->folderPath()};
    // The journal is replaced whole by whoever writes it (this window, a sync client): its
    // folder sees the new file come.
    const QString journalFolder =
        ULFileSystem::directoryOf(ULJournal::journalPathOfNotebook(m_project->folderPath()));
    if (ULFileSystem::isDirectory(journalFolder))
        wanted.append(journalFolder);
    for (const ULSection section : ULAllSections) {
        const QString folder = m_project->pathForSection(section);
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
    m_watchingAll = added.isEmpty() || m_folderWatcher->addPaths(added).isEmpty();
}

void ULProjectWindowController::folderChanged(const QString &path)
{
    if (path ==
        ULFileSystem::directoryOf(ULJournal::journalPathOfNotebook(m_project->folderPath()))) {
        // Read on the journal's own thread, only when the file is not the one written here.
        writingDesk()->reloadJournalIfChanged();
        return;
    }
    m_changedFolders.insert(path);
    m_folderTimer->start();
}

bool ULProjectWindowController::sectionListingChanged(ULSection section) const
{
    const QList<ULSidebarSectionPtr> &nodes = sections();
    if (ULSectionIndex(section) >= nodes.size())
        return true;
    QSet<QString> shown;
    for (const ULProjectItemPtr &page : nodes.at(int(section))->items)
        shown.insert(ULFileSystem::lastComponent(page->filePath()));
    QList<ULFileSystem::Entry> entries;
    if (!ULFileSystem::listDirectory(m_project->pathForSection(section), &entries))
        return !shown.isEmpty();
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

void ULProjectWindowController::refreshAfterFolderChange()
{
    // Never under a title being typed, a save or one of the window's questions: later, then.
    if (m_editingName || m_pageEditor->isSaving() || m_alertDepth > 0 || m_reloading) {
        m_folderTimer->start();
        return;
    }
    const QSet<QString> changed = std::exchange(m_changedFolders, {});
    // In the notebook's own folder only a section folder come or gone counts (not projet.md
    // written, nor the hidden folder of the history and the journal).
    const QString journalFolder =
        ULFileSystem::directoryOf(ULJournal::journalPathOfNotebook(m_project->folderPath()));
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
    bool refresh = sectionFolders() != before;
    // The hidden folder may have come with its journal in it, before it could be watched.
    writingDesk()->reloadJournalIfChanged();
    for (const ULSection section : ULAllSections) {
        if (refresh)
            break;
        // The window's own saves replace a page through a hidden temporary file: the list of
        // pages stays the same and nothing is rebuilt.
        if (changed.contains(m_project->pathForSection(section)))
            refresh = sectionListingChanged(section);
    }
    if (refresh && !sections().isEmpty())
        refreshSidebar();
}

bool ULProjectWindowController::sidebarMayBeStale() const
{
    if (!m_watchingAll || m_folderTimer->isActive() || !m_changedFolders.isEmpty())
        return true;
    QList<ULProjectItemPtr> pages;
    for (const ULSidebarSectionPtr &section : sections()) {
        if (!section->isTagSection)
            pages += section->items;
    }
    return m_tagCache->anyChanged(pages);
}
