// The notebook window's side of another version of the open page: a sync tool's conflict copy
// beside it, or the page this program kept apart when another program changed the file. The
// notice offers; nothing is thrown away before the writer chose.
#include "ULProjectWindowController.h"

#include "ULAlert.h"
#include "ULConflictComparisonWindow.h"
#include "ULConflictNotice.h"
#include "ULEditorView.h"
#include "ULErrorCode.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULFrontMatter.h"
#include "ULHistoryPresentation.h"
#include "ULLocalization.h"
#include "ULNotebookHistory.h"
#include "ULPageSession.h"
#include "ULTextEncoding.h"

#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include <cerrno>

namespace {

// The bytes of a copy, never through a link that leaves the notebook.
bool readCopy(const QString &path, const QString &notebook, ULSection section, QByteArray *bytes,
              ULError *error)
{
    // This item exists only to judge the path; it is given the notebook folder before it is asked
    // whether it leads out of it.
    const ULProjectItemPtr copy = ULProjectItem::itemWithPath(path, section);
    copy->setNotebookFolder(notebook);
    if (copy->leavesNotebook()) {
        ULSetError(error,
                   ULError::program(ULErrorCode::OutsideNotebook,
                                    ULFormat(ULLocalizedString(QStringLiteral(
                                                 "La page « %@ » mène hors du carnet : elle n'est "
                                                 "pas lue.")),
                                             {ULFileSystem::lastComponent(path)})));
        return false;
    }
    return ULFileSystem::readFile(path, bytes, error);
}

// Takes the tags out of the front matter of a page's raw bytes, so that a page on disk can be
// compared with the tags the editor holds.
QStringList tagsOfBytes(const QByteArray &bytes)
{
    const ULFrontMatter::Fields fields =
        ULFrontMatter::fieldsFromString(ULTextEncoding::decodePage(bytes));
    return ULProjectItem::tagsFromString(fields.value(QStringLiteral("tags")));
}

} // namespace

ULConflictComparisonWindow *ULProjectWindowController::conflictComparisonWindow() const
{
    return m_conflictComparison;
}

// The first copy in the page's list that is still a file on disk, or an empty string when no page
// is open or no copy is left. The list can name files that were moved or deleted since it was
// made, so the disk is asked at each call.
QString ULProjectWindowController::pendingConflictCopy() const
{
    const ULProjectItemPtr page = currentItem();
    if (!page)
        return QString();
    for (const QString &copy : page->conflictCopies()) {
        if (ULFileSystem::kindOfEntry(copy) == ULFileSystem::EntryKind::File)
            return copy;
    }
    return QString();
}

// Works back from the title of the open page to the page it was set apart from: same folder,
// number and section, with the original title. Empty when the title is not that of another
// version, or when no file has the resulting name.
QString ULProjectWindowController::originalOfOtherVersion() const
{
    const ULProjectItemPtr page = currentItem();
    if (!page)
        return QString();
    const QString title = ULPageSession::originalTitleOfOtherVersion(page->title());
    if (title.isEmpty())
        return QString();
    const QString path = ULFileSystem::directoryOf(page->filePath()) + u'/' +
                         ULProjectItem::fileNameForTitle(title, page->number(), page->section());
    return ULFileSystem::kindOfEntry(path) == ULFileSystem::EntryKind::File ? path : QString();
}

// A conflict copy is looked for first and wins over the other case, so a page concerned by both is
// shown as having a copy. The notice is hidden only when neither is found.
void ULProjectWindowController::updateConflictNotice()
{
    if (!m_conflictNotice)
        return;
    const QString copy = pendingConflictCopy();
    if (!copy.isEmpty()) {
        qint64 count = 0;
        // Only the copies still on disk count, as in pendingConflictCopy. With three in the list
        // and one gone, the count is 2 and the message names the first and gives the total; with a
        // count of 1 it only gives the name.
        for (const QString &path : currentItem()->conflictCopies())
            count += ULFileSystem::kindOfEntry(path) == ULFileSystem::EntryKind::File ? 1 : 0;
        const QString name = ULFileSystem::lastComponent(copy);
        const QString detail =
            count > 1 ? ULFormat(ULLocalizedString(QStringLiteral(
                                     "Copie laissée par la synchronisation : « %@ », %ld copies "
                                     "en tout")),
                                 {name, count})
                      : ULFormat(ULLocalizedString(QStringLiteral(
                                     "Copie laissée par la synchronisation : « %@ »")),
                                 {name});
        m_conflictNotice->showFor(ULConflictNotice::Kind::ConflictCopy, detail);
        // A page that cannot be written cannot take the other text.
        m_conflictNotice->keepOtherButton()->setEnabled(!m_session->isReadOnly());
        return;
    }
    const QString original = originalOfOtherVersion();
    if (!original.isEmpty()) {
        m_conflictNotice->showFor(
            ULConflictNotice::Kind::OtherVersion,
            ULProjectItem::itemWithPath(original, currentItem()->section())->title());
        return;
    }
    // With no other version left, an open comparison has nothing more to offer a choice about, so
    // it goes with the notice.
    m_conflictNotice->hide();
    if (m_conflictComparison)
        m_conflictComparison->close();
}

// Sets the text now in the editor against the other version as read from disk. The open page is on
// the left when it has a conflict copy, and on the right when it is itself the other version.
// Nothing is written.
void ULProjectWindowController::compareVersions()
{
    const ULProjectItemPtr page = currentItem();
    if (!page)
        return;
    QString leftTitle;
    QString leftText;
    QString rightTitle;
    QString rightText;
    QStringList leftTags;
    QStringList rightTags;
    ULError error;
    QByteArray bytes;
    // Same order of tests as in updateConflictNotice, so Compare deals with the kind of version
    // the notice announced, looked up afresh on disk.
    if (const QString copy = pendingConflictCopy(); !copy.isEmpty()) {
        if (!readCopy(copy, m_project->folderPath(), page->section(), &bytes, &error)) {
            presentError(error);
            return;
        }
        leftTitle = ULLocalizedString(QStringLiteral("Cette page, sur cet ordinateur"));
        leftText = m_editorView->text();
        rightTitle = ULFormat(ULLocalizedString(QStringLiteral("L'autre version : « %@ »")),
                              {ULFileSystem::lastComponent(copy)});
        rightText = ULHistoryPresentation::bodyOfBytes(bytes);
        leftTags = m_editorView->tags();
        rightTags = tagsOfBytes(bytes);
    } else if (const QString original = originalOfOtherVersion(); !original.isEmpty()) {
        if (!readCopy(original, m_project->folderPath(), page->section(), &bytes, &error)) {
            presentError(error);
            return;
        }
        leftTitle = ULFormat(ULLocalizedString(QStringLiteral("La page « %@ »")),
                             {ULProjectItem::itemWithPath(original, page->section())->title()});
        leftText = ULHistoryPresentation::bodyOfBytes(bytes);
        rightTitle = ULLocalizedString(QStringLiteral("Cette page, l'autre version"));
        rightText = m_editorView->text();
        leftTags = tagsOfBytes(bytes);
        rightTags = m_editorView->tags();
    } else {
        // Neither version is found, for example when the file was removed after the notice was
        // shown.
        ULAlert::beep();
        return;
    }
    // The tags are no part of the text compared: when they differ, each side says its own.
    if (ULProjectItem::stringFromTags(leftTags) != ULProjectItem::stringFromTags(rightTags)) {
        // The tags go on a second line of the title. A side without tags says « aucun »: if only
        // the right page has some, both titles still get their line.
        const QString format = ULLocalizedString(QStringLiteral("%@\nTags : %@"));
        const auto named = [](const QStringList &tags) {
            return tags.isEmpty() ? ULLocalizedString(QStringLiteral("aucun"))
                                  : ULProjectItem::stringFromTags(tags);
        };
        leftTitle = ULFormat(format, {leftTitle, named(leftTags)});
        rightTitle = ULFormat(format, {rightTitle, named(rightTags)});
    }
    // One comparison at a time: the former is closed before the member is given the new one.
    if (m_conflictComparison)
        m_conflictComparison->close();
    auto *window = new ULConflictComparisonWindow(
        page->title(), leftTitle, leftText, rightTitle, rightText, m_window,
        ULWordDiff::lineBreaksOfField(m_project->lineBreaks()));
    // Closing the window destroys it, so nothing here has to delete it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_conflictComparison = window;
    window->show();
}

// Moves one copy to the trash and returns whether that worked; a failure is shown to the writer,
// and the page's list of copies is left as it was. It needs an open page, whose section it reads
// without a test: the callers take `path` from pendingConflictCopy, which is empty when there is
// none.
bool ULProjectWindowController::trashConflictCopy(const QString &path)
{
    const ULProjectItemPtr page = currentItem();
    const ULProjectItemPtr copy = ULProjectItem::itemWithPath(path, page->section());
    copy->setNotebookFolder(m_project->folderPath());
    // Its text stays in the history, where the deleted pages find it, as well as in the trash.
    QByteArray bytes;
    // The text has to be read before the move, since nothing is left at this path afterwards.
    if (!copy->leavesNotebook() && ULFileSystem::readFile(path, &bytes))
        m_history->pageRead(path, bytes, QStringLiteral("found"));
    ULError error;
    if (!m_project->trashItem(*copy, &error)) {
        presentError(error);
        return false;
    }
    // Told only once the move has succeeded, so the history does not count as deleted a file that
    // is still in its place.
    m_history->pageTrashed(path);
    return true;
}

// To be called once the copy has left `path`, whether trashed or renamed. The path is struck off
// the page's list before the notice is updated, so the next copy takes its turn: with two copies,
// settling the first brings up the notice for the second.
void ULProjectWindowController::conflictCopyResolved(const QString &path)
{
    if (const ULProjectItemPtr page = currentItem()) {
        QStringList copies = page->conflictCopies();
        copies.removeAll(path);
        page->setConflictCopies(copies);
    }
    if (m_conflictComparison)
        m_conflictComparison->close();
    updateConflictNotice();
    m_refreshTimer->start();
}

// The open page already holds the text to keep, so it is not written: only the copy goes. With
// several copies, one call settles the first.
void ULProjectWindowController::keepThisVersion()
{
    const QString copy = pendingConflictCopy();
    if (copy.isEmpty()) {
        ULAlert::beep();
        return;
    }
    if (trashConflictCopy(copy))
        conflictCopyResolved(copy);
}

// The steps go from reading to throwing away: read the copy, put its text in the page, then its
// tags, and only then trash it. Each early return leaves the copy where it is, so the choice can
// be made again.
void ULProjectWindowController::keepOtherVersion()
{
    const QString copy = pendingConflictCopy();
    // The notice disables its button for a read-only page, but that was decided at its last
    // update, so the state is tested again here.
    if (copy.isEmpty() || m_session->isReadOnly()) {
        ULAlert::beep();
        return;
    }
    QByteArray bytes;
    ULError error;
    if (!readCopy(copy, m_project->folderPath(), currentItem()->section(), &bytes, &error)) {
        presentError(error);
        return;
    }
    // Through the page's own save, as a restore: the text it replaces goes to the history first,
    // an outside change meanwhile is kept apart, and the change is one step to undo.
    if (!restorePageVersion(bytes))
        return;
    const QStringList tags = tagsOfBytes(bytes);
    // Tags are compared in their written form and set only if they differ, so equal tags do not
    // count as a change to the page.
    if (ULProjectItem::stringFromTags(tags) !=
        ULProjectItem::stringFromTags(m_editorView->tags())) {
        m_editorView->setTags(tags);
        tagsDidChange();
    }
    // Only once the page holds the other text is its copy thrown away.
    if (m_session->isDirty())
        return;
    if (trashConflictCopy(copy))
        conflictCopyResolved(copy);
}

// Turns the copy into a page of its own: it is renamed in the same folder under the title for
// another version, with the number and section of the open page, which is itself left alone.
void ULProjectWindowController::keepBothVersions()
{
    const ULProjectItemPtr page = currentItem();
    const QString copy = pendingConflictCopy();
    if (copy.isEmpty()) {
        ULAlert::beep();
        return;
    }
    const QString folder = ULFileSystem::directoryOf(page->filePath());
    const QString title = ULPageSession::otherVersionTitle(*page);
    ULError error;
    // Never over an entry that took the name since it was found free.
    QString target;
    // Finding a free name and moving to it are two steps. If another program takes the name in
    // between, the move fails with EEXIST and the next turn asks for a name again; another error
    // ends the loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate =
            ULProject::availablePathInFolder(folder, title, page->number(), page->section());
        ULError failure;
        if (ULFileSystem::moveItem(copy, candidate, &failure)) {
            target = candidate;
            break;
        }
        if (failure.domain != QLatin1String(ULPOSIXErrorDomain) || failure.code != EEXIST) {
            error = failure;
            break;
        }
        // Kept for the case where the hundredth try also meets a taken name: the last error is
        // then the one shown.
        error = failure;
    }
    if (target.isEmpty()) {
        presentError(error);
        return;
    }
    QByteArray bytes;
    if (ULFileSystem::readFile(target, &bytes))
        m_history->pageRead(target, bytes, QStringLiteral("found"));
    // The page's list holds the old path, so it is `copy` that is struck off, not `target`.
    conflictCopyResolved(copy);
}
