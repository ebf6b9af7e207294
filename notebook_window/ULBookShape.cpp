// The shape of the book: chapters moved and renumbered, pages moved between sections, and the
// one step that takes the last of these back.
#include "ULBookShape.h"
#include "ULWindowBackups.h"
#include "ULWindowHistory.h"

#include "ULPageEditor.h"

#include "ULAlert.h"
#include "ULEditorView.h"
#include "ULExportOrder.h"
#include "ULExportOrderMoves.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULFrontMatter.h"
#include "ULLocalization.h"
#include "ULMarkdownCommands.h"
#include "ULMenuAction.h"
#include "ULNotebookBackups.h"
#include "ULNotebookHistory.h"
#include "ULPageEditor.h"
#include "ULPageSession.h"
#include "ULPageTextView.h"
#include "ULProject.h"
#include "ULProjectWindowController.h"
#include "ULSanitizedFileName.h"
#include "ULSidebarController.h"
#include "ULTextEncoding.h"

#include <QAction>
#include <QSet>
#include <QTimer>

namespace {

// Where a file of the notebook is after the renames.
QString renamed(const QList<ULPageMoves::Rename> &renames, const QString &path)
{
    // One step of lookup, as if the renames happened at once: with a→b and b→c in the list, a
    // gives b, not c. A path that no rename names is returned as it is.
    for (const ULPageMoves::Rename &r : renames) {
        if (r.from == path)
            return r.to;
    }
    return path;
}

// Swaps each pair and reverses the list: a→b, c→d becomes d→c, b→a.
QList<ULPageMoves::Rename> inverseOf(const QList<ULPageMoves::Rename> &renames)
{
    QList<ULPageMoves::Rename> inverse;
    for (auto it = renames.crbegin(); it != renames.crend(); ++it)
        inverse.append({it->to, it->from});
    return inverse;
}

} // namespace

ULBookShape::ULBookShape(ULProjectWindowController *controller)
    : QObject(controller), m_controller(controller)
{
    setProperty("ulCommands", true);
}

// Renames, writes and the keys of Operation::after hold paths relative to the notebook's folder;
// this makes the full path that the file functions take.
QString ULBookShape::absolute(const QString &relative) const
{
    return m_controller->project()->folderPath() + u'/' + relative;
}

// The result is looked up among the paths of the renames by plain string comparison, so it must be
// spelled as they are.
QString ULBookShape::relative(const QString &path) const
{
    return m_controller->windowHistory()->history()->relativePath(path);
}

void ULBookShape::refuse(const QString &message, const QString &detail)
{
    ULAlert alert;
    alert.style = ULAlert::Warning;
    alert.messageText = message;
    alert.informativeText = detail;
    m_controller->runAlert(alert);
}

// True when no page is open or when its save succeeds. The operations call this before they read
// or rename files, since they work from what is on disk and would otherwise move or cut an older
// text. A failure is shown to the writer here, so callers only have to stop.
bool ULBookShape::saveOpenPageFirst()
{
    if (!m_controller->pageEditor()->currentItem() ||
        m_controller->pageEditor()->saveCurrentItem())
        return true;
    refuse(ULLocalizedString(QStringLiteral("La page ouverte n'a pas pu être enregistrée.")),
           ULLocalizedString(QStringLiteral("Les pages ne changent pas de place tant que ses "
                                            "modifications ne sont pas écrites.")));
    return false;
}

// May be null; the callers test it.
ULProjectItemPtr ULBookShape::targetPage(QAction *sender) const
{
    return m_controller->sidebar()->targetItemForSender(sender);
}

// Renames the files, then carries over what knows a page by its path: the kept undo histories and
// places, the export order, the sidebar and the open page. It returns false only when the renames
// themselves fail. A failure to update the export order is shown, but the files have moved by
// then, so the result is still true.
bool ULBookShape::performRenames(const QList<ULPageMoves::Rename> &renames)
{
    ULProject &project = *m_controller->project();
    const QString notebook = project.folderPath();
    // Both orders are read while the files have their old names; ULExportOrderFollowMoves() is
    // given them after the renames, when the folder no longer shows them.
    const QList<ULExportPage> exportBefore = ULExportOrder::currentOrder(notebook);
    const QList<ULExportPage> defaultBefore = ULExportOrder::defaultOrder(notebook);
    const ULProjectItemPtr open = m_controller->pageEditor()->currentItem();
    // Noted before the renames, as the key under which renamed() finds where the open page went.
    const QString openPath = open ? relative(open->filePath()) : QString();
    ULError error;
    if (!ULPageMoves::perform(notebook, renames, &error)) {
        m_controller->presentError(error);
        m_controller->sidebar()->refreshSidebar();
        return false;
    }
    // The texts kept with their undo histories, and the places kept in each page (its caret,
    // its scroll), go by the new names, through names of their own first: a chapter may take
    // the name another one leaves.
    ULPageTextView *text = m_controller->editorView()->textView();
    ULPageEditor *editor = m_controller->pageEditor();
    // Added to a path, the line feed makes the passing name. When a and b trade names, the first
    // loop gives "b\n" and "a\n" and the second strips the suffix; going straight from a to b
    // would meet what is still kept under b.
    const QString passing = QStringLiteral("\n");
    for (const ULPageMoves::Rename &r : renames) {
        text->renameKeptPage(absolute(r.from), absolute(r.to) + passing);
        editor->pageRenamed(absolute(r.from), absolute(r.to) + passing);
    }
    for (const ULPageMoves::Rename &r : renames) {
        text->renameKeptPage(absolute(r.to) + passing, absolute(r.to));
        editor->pageRenamed(absolute(r.to) + passing, absolute(r.to));
    }
    if (!ULExportOrderFollowMoves(notebook, exportBefore, defaultBefore, renames, &error))
        m_controller->presentError(error);
    // Reloaded before the open page is looked up, since sectionItemForPath() has to find it under
    // its new path.
    m_controller->sidebar()->reloadSidebarData();
    if (open) {
        // The open page follows its file: same text, same caret, same undo history.
        const ULProjectItemPtr moved =
            m_controller->sidebar()->sectionItemForPath(absolute(renamed(renames, openPath)));
        if (moved) {
            m_controller->pageEditor()->setCurrentItem(moved);
            m_controller->sidebar()->selectRowQuietly(moved);
        }
        m_controller->updateWindowTitle();
    }
    return true;
}

// Operation::after maps each touched path to the bytes found there, or to nullopt when there was
// no file. The two kinds go to the history in one call, under the operation's name.
void ULBookShape::recordInHistory(const Operation &operation)
{
    QList<std::pair<QString, QByteArray>> pages;
    QStringList gone;
    for (auto it = operation.after.cbegin(); it != operation.after.cend(); ++it) {
        if (it.value())
            pages.append({absolute(it.key()), *it.value()});
        else
            gone.append(absolute(it.key()));
    }
    m_controller->windowHistory()->history()->pagesChanged(pages, gone, operation.what);
}

// Call this after the operation's last change on disk, because it reads `after` from the files as
// they are now. The operation is recorded in the history, then takes the place of the previous one
// in m_last: there is one step of undo.
void ULBookShape::finishOperation(Operation operation)
{
    QSet<QString> touched;
    for (const ULPageMoves::Rename &r : std::as_const(operation.renames))
        touched << r.from << r.to;
    // A write names its file as it was before the renames, so the path is translated to where the
    // file is now.
    for (const Write &w : std::as_const(operation.writes))
        touched << renamed(operation.renames, w.path);
    for (const QString &path : std::as_const(touched)) {
        QByteArray bytes;
        // For a lone rename a→b, a is entered as nullopt and b with its bytes. In a chain a→b,
        // b→c, the path b holds a file again and is entered with the bytes that came from a.
        if (ULFileSystem::readFile(absolute(path), &bytes))
            operation.after.insert(path, bytes);
        else
            operation.after.insert(path, std::nullopt);
    }
    recordInHistory(operation);
    m_last = std::move(operation);
}

// Whether the undo can start from what is on disk. A path left empty must still be empty, since a
// page may have to go back there, and a path that held a page must still be a file.
bool ULBookShape::filesAreAsLeft(const Operation &operation) const
{
    // A page only renamed may have been written since: the undo renames it back with its new
    // text. One the operation wrote must hold what it wrote, or the undo would lose text.
    QSet<QString> written;
    // The keys of `after` are the names after the renames, so the written paths are translated to
    // match them.
    for (const Write &w : operation.writes)
        written.insert(renamed(operation.renames, w.path));
    for (auto it = operation.after.cbegin(); it != operation.after.cend(); ++it) {
        const QString path = absolute(it.key());
        if (!it.value()) {
            if (ULFileSystem::exists(path))
                return false;
            continue;
        }
        if (ULFileSystem::kindOfEntry(path) != ULFileSystem::EntryKind::File)
            return false;
        QByteArray bytes;
        // Only the pages that the operation wrote are read and compared; for the others the kind
        // of entry was enough.
        if (written.contains(it.key()) &&
            (!ULFileSystem::readFile(path, &bytes) || bytes != *it.value()))
            return false;
    }
    return true;
}

// `index` is the page's place once it has been lifted out of the list: in A B C, moving A to 1
// gives B A C. Returns true only when files were renamed.
bool ULBookShape::movePageInBook(const ULProjectItemPtr &page, qsizetype index)
{
    // Saving comes last in the test because it is the condition that writes; a read-only notebook
    // is turned away before it.
    if (!page || m_controller->windowBackups()->backups()->isReadOnly() || !saveOpenPageFirst())
        return false;
    ULProject &project = *m_controller->project();
    const QList<ULPageMoves::Rename> plan =
        ULPageMoves::bookPlan(project, ULPageMoves::reordered(project, *page, index));
    // No rename means that the order is already the wanted one. Nothing is recorded, so the
    // earlier operation can still be undone.
    if (plan.isEmpty())
        return false;
    if (!performRenames(plan))
        return false;
    Operation operation;
    operation.what = QStringLiteral("move");
    operation.renames = plan;
    finishOperation(std::move(operation));
    return true;
}

// A single rename, recorded under the same name as a chapter's move so that one undo serves both.
// The pages that stay behind keep their names, even when a chapter leaves the Book.
bool ULBookShape::movePageToSection(const ULProjectItemPtr &page, ULSection section)
{
    if (!page || page->section() == section ||
        m_controller->windowBackups()->backups()->isReadOnly() || !saveOpenPageFirst())
        return false;
    const std::optional<ULPageMoves::Rename> rename =
        ULPageMoves::sectionPlan(*m_controller->project(), *page, section);
    if (!rename || !performRenames({*rename}))
        return false;
    Operation operation;
    operation.what = QStringLiteral("move");
    operation.renames = {*rename};
    finishOperation(std::move(operation));
    return true;
}

// The row counts only in the Book, where a negative one stands for the end; in another section the
// page just changes folders. A page that comes from another section enters the Book through
// movePageInBook() too.
void ULBookShape::pageDropped(const QString &path, ULSection section, int row)
{
    const ULProjectItemPtr page = m_controller->sidebar()->sectionItemForPath(path);
    if (!page)
        return;
    if (section != ULSection::Book) {
        movePageToSection(page, section);
        return;
    }
    const QList<ULProjectItemPtr> book = m_controller->project()->itemsInSection(ULSection::Book);
    qsizetype index = row < 0 ? book.size() : row;
    // The row is counted with the page still in its place.
    for (qsizetype i = 0; i < book.size() && i < row; ++i) {
        // In A B C D, dropping B at row 3, before D, gives index 2, and the order becomes A C B D.
        if (book.at(i)->isSameFileAsItem(page.get()))
            --index;
    }
    movePageInBook(page, index);
}

// Shared by the two menu commands; `offset` is -1 for up and 1 for down. It beeps for a page that
// is not in the Book.
void ULBookShape::moveBy(QAction *sender, int offset)
{
    const ULProjectItemPtr page = targetPage(sender);
    if (!page || page->section() != ULSection::Book) {
        ULAlert::beep();
        return;
    }
    // Written first: its place is counted among the chapters that are on disk.
    if (!saveOpenPageFirst())
        return;
    const QList<ULProjectItemPtr> book = m_controller->project()->itemsInSection(ULSection::Book);
    qsizetype at = -1;
    for (qsizetype i = 0; i < book.size(); ++i) {
        if (book.at(i)->isSameFileAsItem(page.get()))
            at = i;
    }
    // The first chapter moved up gives -1 and the last moved down gives book.size(). Both beep
    // instead of wrapping round, as does a page not found in the list, for which `at` is still -1.
    const qsizetype to = at + offset;
    if (at < 0 || to < 0 || to >= book.size()) {
        ULAlert::beep();
        return;
    }
    movePageInBook(page, to);
}

void ULBookShape::movePageUp(QAction *sender)
{
    moveBy(sender, -1);
}

void ULBookShape::movePageDown(QAction *sender)
{
    moveBy(sender, 1);
}

void ULBookShape::moveToSection(QAction *sender)
{
    if (!sender)
        return;
    // The destination travels on the action as its "ulSection" property, which validateMenuItem()
    // reads as well.
    movePageToSection(targetPage(sender), sender->property("ulSection").value<ULSection>());
}

// "move", "split" or "join", or a null string when there is nothing to undo.
QString ULBookShape::undoableOperation() const
{
    return m_last ? m_last->what : QString();
}

// Takes the last operation back in the opposite order: the renames first, then the written files,
// whose paths are those from before the renames. The undo is recorded in the history but not in
// m_last, so it cannot itself be undone here.
void ULBookShape::undoBookShape()
{
    if (!m_last || m_controller->windowBackups()->backups()->isReadOnly()) {
        ULAlert::beep();
        return;
    }
    if (!saveOpenPageFirst())
        return;
    if (!filesAreAsLeft(*m_last)) {
        // Forgotten as well as refused, so the menu item stays disabled until another operation is
        // done.
        m_last.reset();
        refuse(ULLocalizedString(QStringLiteral("Cette opération ne peut plus être annulée.")),
               ULLocalizedString(QStringLiteral("Des pages qu'elle a déplacées ou écrites ont "
                                                "changé depuis.")));
        return;
    }
    // A moved-from optional still counts as holding a value, so it has to be reset too.
    const Operation done = std::move(*m_last);
    m_last.reset();
    // A page that the operation made and the undo takes away is left first; its text is the
    // operation's own, found again where it came from.
    if (const ULProjectItemPtr open = m_controller->pageEditor()->currentItem()) {
        const QString openPath = relative(open->filePath());
        for (const Write &w : done.writes) {
            // A write without `before` is a file that the operation created. The comparison uses
            // its name after the renames, since they have not been taken back yet.
            if (!w.before && renamed(done.renames, w.path) == openPath) {
                m_controller->pageEditor()->closeCurrentItem();
                m_controller->pageEditor()->setDocumentEdited(false);
            }
        }
    }
    const QList<ULPageMoves::Rename> inverse = inverseOf(done.renames);
    if (!performRenames(inverse))
        return;
    ULError error;
    // Goes backwards through the writes. After a join, the second page is written back before the
    // first one loses the joined text, and a failure there stops the loop with that text still in
    // the first page.
    for (auto it = done.writes.crbegin(); it != done.writes.crend(); ++it) {
        const QString path = absolute(it->path);
        const bool ok = it->before ? ULFileSystem::writeFileAtomically(path, *it->before, &error)
                                   : ULFileSystem::removeFile(path, &error);
        if (!ok) {
            m_controller->presentError(error);
            break;
        }
    }
    if (!done.writes.isEmpty()) {
        // The open page shows what its file holds again, where the writer was reading.
        m_controller->pageEditor()->session()->checkOutside();
        m_controller->sidebar()->refreshSidebar();
    }
    Operation undone;
    undone.what = QStringLiteral("undo ") + done.what;
    undone.renames = inverse;
    for (const Write &w : done.writes)
        undone.writes.append({w.path, std::nullopt});
    QSet<QString> touched;
    for (const ULPageMoves::Rename &r : inverse)
        touched << r.from << r.to;
    // With the renames taken back, these files are under their own paths again, so no translation
    // is needed here, unlike in finishOperation().
    for (const Write &w : done.writes)
        touched << w.path;
    for (const QString &path : std::as_const(touched)) {
        QByteArray bytes;
        if (ULFileSystem::readFile(absolute(path), &bytes))
            undone.after.insert(path, bytes);
        else
            undone.after.insert(path, std::nullopt);
    }
    recordInHistory(undone);
}

bool ULBookShape::validateMenuItem(QAction *item)
{
    const QByteArray action = ULActionName(item);
    // A read-only notebook disables the items handled here before the rest is looked at.
    if (m_controller->windowBackups()->backups()->isReadOnly())
        return false;
    if (action == "undoBookShape") {
        const QString what = undoableOperation();
        // A null name, with nothing to undo, gets the title of a move; the return below then
        // disables the item.
        ULRetitle(item, what == u"split"  ? ULLocalizedString("Annuler la scission")
                        : what == u"join" ? ULLocalizedString("Annuler la jonction")
                                          : ULLocalizedString("Annuler le déplacement"));
        return m_last.has_value();
    }
    const ULProjectItemPtr page = targetPage(item);
    if (action == "movePageUp" || action == "movePageDown") {
        if (!page || page->section() != ULSection::Book)
            return false;
        const QList<ULProjectItemPtr> book =
            m_controller->project()->itemsInSection(ULSection::Book);
        // Each command is disabled at its own end of the list: up for the first chapter, down for
        // the last.
        const qsizetype end = action == "movePageUp" ? 0 : book.size() - 1;
        // The empty list is tested first, because at() needs a valid index.
        return !book.isEmpty() && !book.at(end)->isSameFileAsItem(page.get());
    }
    // Disables the section that the page is already in.
    if (action == "moveToSection")
        return page && page->section() != item->property("ulSection").value<ULSection>();
    if (action == "splitPageHere") {
        const ULProjectItemPtr open = m_controller->pageEditor()->currentItem();
        return open && !m_controller->pageEditor()->session()->isReadOnly();
    }
    if (action == "joinNextPage")
        return page && nextPage(*page) != nullptr;
    return true;
}

// The page that follows in the same section, in the project's order; null for the last page and
// for one that is not in the list.
ULProjectItemPtr ULBookShape::nextPage(const ULProjectItem &page) const
{
    const QList<ULProjectItemPtr> pages = m_controller->project()->itemsInSection(page.section());
    for (qsizetype i = 0; i + 1 < pages.size(); ++i) {
        if (pages.at(i)->isSameFileAsItem(&page))
            return pages.at(i + 1);
    }
    return nullptr;
}

// A true result means that the request was dealt with, even by showing an alert, so the beep is
// kept for false.
void ULBookShape::splitPageHere()
{
    if (!splitOpenPage(m_controller->editorView()->textView()->selectedRange().location))
        ULAlert::beep();
}

void ULBookShape::joinNextPage(QAction *sender)
{
    if (!joinWithNextPage(targetPage(sender)))
        ULAlert::beep();
}

namespace {

const QString TagsField = QStringLiteral("tags");
const QString SceneBreakLine = QStringLiteral("* * *");

// The text of a page cut at `position`: a scene break there is the cut itself, and goes (the
// join puts it back as it was); elsewhere the text is cut as it stands.
std::pair<QString, QString> cutText(const QString &text, int position)
{
    // Without a line feed before the caret, -1 + 1 gives 0. Position 0 is set apart on the next
    // line: in "\nabc" the search from index 0 would find the line feed at the caret itself and
    // give 1.
    const qsizetype lineStart = text.lastIndexOf(u'\n', std::max(position - 1, 0)) + 1;
    const qsizetype start = position == 0 ? 0 : lineStart;
    qsizetype lineEnd = text.indexOf(u'\n', start);
    if (lineEnd < 0)
        lineEnd = text.size();
    // Compared with one spelling once trimmed; another way of writing a scene break is cut like
    // ordinary text.
    const bool onBreak = QStringView(text).mid(start, lineEnd - start).trimmed() == SceneBreakLine;
    // The break must open the text or follow a blank line, as one that the join puts in does.
    if (!onBreak || !(start == 0 || text.left(start).endsWith(QStringLiteral("\n\n"))))
        return {text.left(position), text.mid(position)};
    // With the caret on the break of "A\n\n* * *\n\nB", the text before it is "A\n\n" and loses
    // one line feed, giving "A\n"; the text after it is "\n\nB" and loses two, giving "B".
    QString before = text.left(start);
    if (!before.isEmpty())
        before.chop(1);
    QString rest = text.mid(lineEnd);
    if (rest.startsWith(QStringLiteral("\n\n")))
        rest.remove(0, 2);
    return {before, rest};
}

// The title of the page that the rest of a split becomes: its first heading when it opens
// with one, else the page's own title followed by "(suite)".
QString titleOfRest(const QString &rest, const QString &title)
{
    const QString opening = rest.trimmed().section(u'\n', 0, 0);
    if (opening.startsWith(u'#')) {
        qsizetype level = 0;
        while (level < opening.size() && opening.at(level) == u'#')
            ++level;
        const QString heading = opening.mid(level).trimmed();
        // "## Le port" gives "Le port", while "#port" and a run of seven "#" are no headings. A
        // heading that is not empty proves that a character follows the "#" run, so at(level) is
        // within the string.
        if (level <= 6 && !heading.isEmpty() && opening.at(level).isSpace())
            return heading;
    }
    return ULFormat(ULLocalizedString(QStringLiteral("%@ (suite)")), {title});
}

} // namespace

// Puts what follows `position` in a new page of the same section and leaves the rest in the open
// page's file; in the Book the chapters are then renumbered. It returns true once the request has
// been answered, refusals and file errors included, and false when the split could not begin.
bool ULBookShape::splitOpenPage(int position)
{
    const ULProjectItemPtr page = m_controller->pageEditor()->currentItem();
    if (!page || m_controller->pageEditor()->session()->isReadOnly() ||
        m_controller->windowBackups()->backups()->isReadOnly() || !saveOpenPageFirst())
        return false;
    const QString text = m_controller->editorView()->text();
    const auto [first, rest] = cutText(text, std::clamp(position, 0, int(text.size())));
    if (first.trimmed().isEmpty() || rest.trimmed().isEmpty()) {
        refuse(ULLocalizedString(QStringLiteral("La page ne peut pas être scindée ici.")),
               ULLocalizedString(QStringLiteral("L'une des deux pages serait vide : placez le "
                                                "curseur à l'endroit où la suite commence.")));
        return true;
    }
    ULProject &project = *m_controller->project();
    QByteArray original;
    ULError error;
    // Read after the save, these bytes serve twice: the undo writes them back as they were, and
    // the front matter put around the two halves is taken from them.
    if (!ULFileSystem::readFile(page->filePath(), &original, &error)) {
        m_controller->presentError(error);
        return true;
    }
    QStringList keys;
    const ULFrontMatter::Fields fields =
        ULFrontMatter::fieldsFromString(ULTextEncoding::decodePage(original), nullptr, &keys);
    // The rest keeps the page's tags; it comes in as a page without a number, then takes its
    // place after the page when the Book is renumbered.
    const ULSection section = page->section();
    const QString restPath = ULProject::availablePathInFolder(
        project.pathForSection(section),
        ULSanitizedFileName(
            titleOfRest(rest, page->title()),
            ULProject::reservedNameBytes(section == ULSection::Book ? 999 : 0, section)),
        0, section);
    // The tags are the one field the new page inherits, and a page without tags gives it no empty
    // field.
    const QStringList restKeys =
        fields.value(TagsField).isEmpty() ? QStringList() : QStringList{TagsField};
    const QString restContents = ULFrontMatter::stringWithKeys(restKeys, fields, rest);
    const QString firstContents = ULFrontMatter::stringWithKeys(keys, fields, first);
    // The new page is written before the open one is shortened, so the second half is on disk
    // before it leaves its first file. When either write fails, the new page is removed again.
    if (!ULFileSystem::writeFileAtomically(restPath, ULProjectItem::encodedContents(restContents),
                                           &error) ||
        !ULFileSystem::writeFileAtomically(
            page->filePath(), ULProjectItem::encodedContents(firstContents), &error)) {
        (void)ULFileSystem::removeFile(restPath);
        m_controller->presentError(error);
        return true;
    }
    // The open page shows its first half, where the writer was.
    m_controller->pageEditor()->session()->checkOutside();
    Operation operation;
    operation.what = QStringLiteral("split");
    // The first entry carries the bytes to put back; the nullopt of the second tells the undo to
    // remove that file.
    operation.writes = {{relative(page->filePath()), original},
                        {relative(restPath), std::nullopt}};
    if (section == ULSection::Book) {
        // The new page is taken out of the place the listing gave it and put right after the page
        // it came from: splitting B in A B C gives A, B, the new page, C. If it is not in the
        // list, the order is left as it is.
        QList<ULProjectItemPtr> order = project.itemsInSection(ULSection::Book);
        ULProjectItemPtr restItem;
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (ULFileSystem::standardizedPath(order.at(i)->filePath()) ==
                ULFileSystem::standardizedPath(restPath))
                restItem = order.takeAt(i);
        }
        for (qsizetype i = 0; restItem && i < order.size(); ++i) {
            if (order.at(i)->isSameFileAsItem(page.get())) {
                order.insert(i + 1, restItem);
                break;
            }
        }
        operation.renames = ULPageMoves::bookPlan(project, order);
        performRenames(operation.renames);
    } else {
        // Without a renumbering, performRenames() does not run, so the sidebar is refreshed here.
        m_controller->sidebar()->refreshSidebar();
    }
    finishOperation(std::move(operation));
    return true;
}

// Works on the two files, not on the editor's text, so `page` need not be the open one. The next
// page's body goes after the first one's with a scene break between them, and its file goes to the
// trash. The result has the same sense as that of splitOpenPage().
bool ULBookShape::joinWithNextPage(const ULProjectItemPtr &page)
{
    if (!page || m_controller->windowBackups()->backups()->isReadOnly())
        return false;
    const ULProjectItemPtr next = nextPage(*page);
    if (!next || !saveOpenPageFirst())
        return false;
    QByteArray firstBytes;
    QByteArray nextBytes;
    ULError error;
    // Both pages are read before anything changes; these same bytes are what the undo restores.
    if (!ULFileSystem::readFile(page->filePath(), &firstBytes, &error) ||
        !ULFileSystem::readFile(next->filePath(), &nextBytes, &error)) {
        m_controller->presentError(error);
        return true;
    }
    QString firstBody;
    QString nextBody;
    QStringList keys;
    QStringList nextKeys;
    ULFrontMatter::Fields fields =
        ULFrontMatter::fieldsFromString(ULTextEncoding::decodePage(firstBytes), &firstBody, &keys);
    const ULFrontMatter::Fields nextFields = ULFrontMatter::fieldsFromString(
        ULTextEncoding::decodePage(nextBytes), &nextBody, &nextKeys);
    // The first page's fields stay; those only the next one had come after them; the tags of
    // both are kept.
    for (const QString &key : std::as_const(nextKeys)) {
        if (!keys.contains(key)) {
            keys.append(key);
            fields.insert(key, nextFields.value(key));
        }
    }
    QStringList tags = ULProjectItem::tagsFromString(fields.value(TagsField));
    for (const QString &tag : ULProjectItem::tagsFromString(nextFields.value(TagsField))) {
        // The first spelling wins: "Mer" on the first page keeps out "mer" from the next.
        if (!tags.contains(tag, Qt::CaseInsensitive))
            tags.append(tag);
    }
    // The key list needs no addition: a tag comes from the field of one of the pages, whose key is
    // in `keys` already or was appended above.
    if (!tags.isEmpty())
        fields.insert(TagsField, ULProjectItem::stringFromTags(tags));
    // Asks for the edit that would put a scene break at the very end of the first body, with
    // nothing selected, and uses its replacement text alone.
    const ULTextEdit sceneBreak =
        ULMarkdownCommands::sceneBreak(firstBody, {int(firstBody.size()), 0});
    const QString joined = firstBody + sceneBreak.replacement + nextBody;
    const bool nextOpen = next->isSameFileAsItem(m_controller->pageEditor()->currentItem().get());
    // The page is closed before its file goes away. Its changes were saved above, so `nextBytes`
    // already holds them.
    if (nextOpen) {
        m_controller->pageEditor()->closeCurrentItem();
        m_controller->pageEditor()->setDocumentEdited(false);
    }
    // The joined text is written before the next page is thrown away; if the write fails, that
    // page is still in its place.
    if (!ULFileSystem::writeFileAtomically(
            page->filePath(),
            ULProjectItem::encodedContents(ULFrontMatter::stringWithKeys(keys, fields, joined)),
            &error)) {
        m_controller->presentError(error);
        return true;
    }
    // The next page goes to the trash, as one the writer throws away; the undo writes it back
    // from what it held.
    if (m_controller->project()->trashItem(*next, &error))
        m_controller->editorView()->textView()->forgetKeptPage(next->filePath());
    else
        m_controller->presentError(error);
    // The open page may be the first one, whose file has just been rewritten.
    m_controller->pageEditor()->session()->checkOutside();
    m_controller->sidebar()->refreshSidebar();
    Operation operation;
    operation.what = QStringLiteral("join");
    // No renames are planned, so the chapters that follow keep their numbers. Once the next page
    // is in the trash, its path is recorded as empty, and the undo is refused if another file has
    // taken it since.
    operation.writes = {{relative(page->filePath()), firstBytes},
                        {relative(next->filePath()), nextBytes}};
    finishOperation(std::move(operation));
    return true;
}
