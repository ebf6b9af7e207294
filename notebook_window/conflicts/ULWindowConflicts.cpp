/*
 * Finds another version of the open page, offers the choice in a notice and carries out what the
 * writer picks. update() looks on disk and sets up the notice, whose signals come back to
 * compareVersions or to one of the three keep methods. A keep method that succeeds ends in
 * conflictCopyResolved, which strikes the copy off the page's list, updates the notice and asks
 * for a sidebar refresh. Page, editor and project are reached through the controller at each call,
 * and buildNotice has to come first, since update() does nothing without a notice.
 */
#include "ULWindowConflicts.h"

#include "ULProjectWindowController.h"
#include "ULWindowHistory.h"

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
    // The item serves only to test where the path leads; it must know the notebook folder before
    // the question is put.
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

// The other version exists only as bytes on disk, so its tags are parsed from its front matter,
// while those of the open page come from the editor.
QStringList tagsOfBytes(const QByteArray &bytes)
{
    const ULFrontMatter::Fields fields =
        ULFrontMatter::fieldsFromString(ULTextEncoding::decodePage(bytes));
    return ULProjectItem::tagsFromString(fields.value(QStringLiteral("tags")));
}

} // namespace

ULWindowConflicts::ULWindowConflicts(ULProjectWindowController *controller,
                                     ULWindowHistory *history)
    : QObject(controller), m_controller(controller), m_history(history)
{
    // It answers no menu item, but is a part like the others: deleted before the window.
    setProperty("ulCommands", true);
    // Single shot with an interval of 0: the refresh runs once, when control is back in the event
    // loop and the slot that asked for it has finished. Starting the timer again before it fires
    // still gives one refresh.
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(0);
    // The sidebar is made after this part: it is asked for when the timer fires.
    connect(m_refreshTimer, &QTimer::timeout, controller,
            [controller] { controller->sidebar()->refreshSidebar(); });
}

ULConflictNotice *ULWindowConflicts::notice() const
{
    return m_notice;
}

ULConflictComparisonWindow *ULWindowConflicts::comparisonWindow() const
{
    return m_comparison;
}

// Makes the notice as a child of `parent`, which owns it, and keeps the pointer for update(). The
// caller places the returned widget; the four choices are already connected to this object.
ULConflictNotice *ULWindowConflicts::buildNotice(QWidget *parent)
{
    m_notice = new ULConflictNotice(parent);
    connect(m_notice, &ULConflictNotice::compareRequested, this,
            &ULWindowConflicts::compareVersions);
    connect(m_notice, &ULConflictNotice::keepThisRequested, this,
            &ULWindowConflicts::keepThisVersion);
    connect(m_notice, &ULConflictNotice::keepOtherRequested, this,
            &ULWindowConflicts::keepOtherVersion);
    connect(m_notice, &ULConflictNotice::keepBothRequested, this,
            &ULWindowConflicts::keepBothVersions);
    return m_notice;
}

// Goes through the page's list in order and returns the first entry that is still a file, so the
// methods that compare or keep a version work on the same copy as the notice while the disk does
// not change. Empty means no open page or no copy left.
QString ULWindowConflicts::pendingConflictCopy() const
{
    const ULProjectItemPtr page = m_controller->pageEditor()->currentItem();
    if (!page)
        return QString();
    for (const QString &copy : page->conflictCopies()) {
        if (ULFileSystem::kindOfEntry(copy) == ULFileSystem::EntryKind::File)
            return copy;
    }
    return QString();
}

// Rebuilds the path the original page would have, from the title with the mark of another version
// removed and the folder, number and section of the open page. The path is returned only if a file
// is there; otherwise the result is empty.
QString ULWindowConflicts::originalOfOtherVersion() const
{
    const ULProjectItemPtr page = m_controller->pageEditor()->currentItem();
    if (!page)
        return QString();
    const QString title = ULPageSession::originalTitleOfOtherVersion(page->title());
    if (title.isEmpty())
        return QString();
    const QString path = ULFileSystem::directoryOf(page->filePath()) + u'/' +
                         ULProjectItem::fileNameForTitle(title, page->number(), page->section());
    return ULFileSystem::kindOfEntry(path) == ULFileSystem::EntryKind::File ? path : QString();
}

// Brings the notice in line with the open page and the disk. The cases are tried in order: a
// conflict copy, then an original page beside this one, then neither, which hides the notice and
// closes the comparison.
void ULWindowConflicts::update()
{
    if (!m_notice)
        return;
    const QString copy = pendingConflictCopy();
    if (!copy.isEmpty()) {
        qint64 count = 0;
        // Entries that are no longer files are skipped, so the total matches what can still be
        // settled: a list of two with one deleted gives 1, and the message without a total.
        for (const QString &path : m_controller->pageEditor()->currentItem()->conflictCopies())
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
        // showFor leaves the enabled state of the buttons alone, so it is set here for each page;
        // otherwise a button disabled for one page would stay so for the next.
        m_notice->showFor(ULConflictNotice::Kind::ConflictCopy, detail);
        // A page that cannot be written cannot take the other text.
        m_notice->keepOtherButton()->setEnabled(
            !m_controller->pageEditor()->session()->isReadOnly());
        return;
    }
    const QString original = originalOfOtherVersion();
    if (!original.isEmpty()) {
        m_notice->showFor(ULConflictNotice::Kind::OtherVersion,
                          ULProjectItem::itemWithPath(
                              original, m_controller->pageEditor()->currentItem()->section())
                              ->title());
        return;
    }
    m_notice->hide();
    if (m_comparison)
        m_comparison->close();
}

// Gathers a title, a text and tags for each side, then opens the window on them. One side comes
// from the editor and the other from disk. With a conflict copy the open page is on the left; when
// the open page is itself the other version, its original is on the left.
void ULWindowConflicts::compareVersions()
{
    const ULProjectItemPtr page = m_controller->pageEditor()->currentItem();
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
    if (const QString copy = pendingConflictCopy(); !copy.isEmpty()) {
        // A copy that cannot be read, or that leads out of the notebook, ends here with an alert,
        // before a comparison already open is closed.
        if (!readCopy(copy, m_controller->project()->folderPath(), page->section(), &bytes,
                      &error)) {
            m_controller->presentError(error);
            return;
        }
        leftTitle = ULLocalizedString(QStringLiteral("Cette page, sur cet ordinateur"));
        leftText = m_controller->editorView()->text();
        rightTitle = ULFormat(ULLocalizedString(QStringLiteral("L'autre version : « %@ »")),
                              {ULFileSystem::lastComponent(copy)});
        rightText = ULHistoryPresentation::bodyOfBytes(bytes);
        leftTags = m_controller->editorView()->tags();
        rightTags = tagsOfBytes(bytes);
    } else if (const QString original = originalOfOtherVersion(); !original.isEmpty()) {
        if (!readCopy(original, m_controller->project()->folderPath(), page->section(), &bytes,
                      &error)) {
            m_controller->presentError(error);
            return;
        }
        leftTitle = ULFormat(ULLocalizedString(QStringLiteral("La page « %@ »")),
                             {ULProjectItem::itemWithPath(original, page->section())->title()});
        leftText = ULHistoryPresentation::bodyOfBytes(bytes);
        rightTitle = ULLocalizedString(QStringLiteral("Cette page, l'autre version"));
        rightText = m_controller->editorView()->text();
        leftTags = tagsOfBytes(bytes);
        rightTags = m_controller->editorView()->tags();
    } else {
        // The other version can vanish between the notice and the click; with nothing to compare,
        // a beep is the only answer.
        ULAlert::beep();
        return;
    }
    // The tags are no part of the text compared: when they differ, each side says its own.
    if (ULProjectItem::stringFromTags(leftTags) != ULProjectItem::stringFromTags(rightTags)) {
        // Each title becomes the first line of its label and the tags the second. When just one
        // side has tags, the other says « aucun » rather than nothing.
        const QString format = ULLocalizedString(QStringLiteral("%@\nTags : %@"));
        const auto named = [](const QStringList &tags) {
            return tags.isEmpty() ? ULLocalizedString(QStringLiteral("aucun"))
                                  : ULProjectItem::stringFromTags(tags);
        };
        leftTitle = ULFormat(format, {leftTitle, named(leftTags)});
        rightTitle = ULFormat(format, {rightTitle, named(rightTags)});
    }
    // The earlier comparison may be of another page or an older text, so it is closed before the
    // new one takes its place in the member.
    if (m_comparison)
        m_comparison->close();
    auto *window = new ULConflictComparisonWindow(
        page->title(), leftTitle, leftText, rightTitle, rightText, m_controller->window(),
        ULWordDiff::lineBreaksOfField(m_controller->project()->lineBreaks()));
    // The window is shown without blocking and outlives this call, so it is made to destroy itself
    // on closing.
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_comparison = window;
    window->show();
}

// Returns true only if the copy is in the trash; otherwise the error has been shown and the
// callers leave the page's list alone. A page must be open, since its section is read without a
// test; a path obtained from pendingConflictCopy guarantees it.
bool ULWindowConflicts::trashConflictCopy(const QString &path)
{
    const ULProjectItemPtr page = m_controller->pageEditor()->currentItem();
    const ULProjectItemPtr copy = ULProjectItem::itemWithPath(path, page->section());
    copy->setNotebookFolder(m_controller->project()->folderPath());
    // Its text stays in the history, where the deleted pages find it, as well as in the trash.
    QByteArray bytes;
    // This comes before trashItem, which takes the file away from `path`. A copy that leads out of
    // the notebook is not read.
    if (!copy->leavesNotebook() && ULFileSystem::readFile(path, &bytes))
        m_history->history()->pageRead(path, bytes, QStringLiteral("found"));
    ULError error;
    if (!m_controller->project()->trashItem(*copy, &error)) {
        m_controller->presentError(error);
        return false;
    }
    // Recorded after the move and not before, so a failed move leaves no deletion in the history.
    m_history->history()->pageTrashed(path);
    return true;
}

// The common end of the three keep methods, once the file is gone from `path`. The order matters:
// update() reads the page's list, so the path has to be out of it first. If a second copy is
// waiting, the notice then comes back for that one.
void ULWindowConflicts::conflictCopyResolved(const QString &path)
{
    if (const ULProjectItemPtr page = m_controller->pageEditor()->currentItem()) {
        QStringList copies = page->conflictCopies();
        copies.removeAll(path);
        page->setConflictCopies(copies);
    }
    // The comparison may be showing the copy that was just settled.
    if (m_comparison)
        m_comparison->close();
    update();
    m_refreshTimer->start();
}

// Keeping the open page needs no write to it: the copy is trashed, and the list is changed only if
// that succeeded.
void ULWindowConflicts::keepThisVersion()
{
    const QString copy = pendingConflictCopy();
    if (copy.isEmpty()) {
        ULAlert::beep();
        return;
    }
    if (trashConflictCopy(copy))
        conflictCopyResolved(copy);
}

// Replaces the text and tags of the open page with those of the copy, then trashes the copy.
// Whatever stops it on the way, from a failed read to a page left unsaved, the copy stays on disk
// and in the list.
void ULWindowConflicts::keepOtherVersion()
{
    const QString copy = pendingConflictCopy();
    // Tested again although the notice disables the button, because the page may have become
    // read-only since update() last ran.
    if (copy.isEmpty() || m_controller->pageEditor()->session()->isReadOnly()) {
        ULAlert::beep();
        return;
    }
    QByteArray bytes;
    ULError error;
    if (!readCopy(copy, m_controller->project()->folderPath(),
                  m_controller->pageEditor()->currentItem()->section(), &bytes, &error)) {
        m_controller->presentError(error);
        return;
    }
    // Through the page's own save, as a restore: the text it replaces goes to the history first,
    // an outside change meanwhile is kept apart, and the change is one step to undo.
    if (!m_history->restorePageVersion(bytes))
        return;
    const QStringList tags = tagsOfBytes(bytes);
    // The written forms are compared, and the editor is touched only when they differ;
    // tagsDidChange must follow setTags so that the page editor takes up the new tags.
    if (ULProjectItem::stringFromTags(tags) !=
        ULProjectItem::stringFromTags(m_controller->editorView()->tags())) {
        m_controller->editorView()->setTags(tags);
        m_controller->pageEditor()->tagsDidChange();
    }
    // Only once the page holds the other text is its copy thrown away.
    if (m_controller->pageEditor()->session()->isDirty())
        return;
    if (trashConflictCopy(copy))
        conflictCopyResolved(copy);
}

// Nothing is trashed here: the copy is renamed beside the open page and becomes a page in its own
// right, with the same number and section. The open page keeps its text and its name.
void ULWindowConflicts::keepBothVersions()
{
    const ULProjectItemPtr page = m_controller->pageEditor()->currentItem();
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
    // A name found free can be taken before the move. The move then fails with EEXIST, and the
    // loop asks for another name, at most 100 times.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate =
            ULProject::availablePathInFolder(folder, title, page->number(), page->section());
        ULError failure;
        if (ULFileSystem::moveItem(copy, candidate, &failure)) {
            target = candidate;
            break;
        }
        // An error other than a taken name would not be cured by another name, so it ends the loop
        // and is the one shown.
        if (failure.domain != QLatin1String(ULPOSIXErrorDomain) || failure.code != EEXIST) {
            error = failure;
            break;
        }
        error = failure;
    }
    // An empty target means that no move succeeded, so `error` holds the failure of the last try
    // and the copy is still under its old name.
    if (target.isEmpty()) {
        m_controller->presentError(error);
        return;
    }
    QByteArray bytes;
    // The history gets the text under the new path, the one the page has from now on. The move
    // stands even if this read fails.
    if (ULFileSystem::readFile(target, &bytes))
        m_history->history()->pageRead(target, bytes, QStringLiteral("found"));
    // The list knows the copy by its old path, so that is the one to strike off.
    conflictCopyResolved(copy);
}
