/*
 * Moves a page within the Book or to another section by working out a list of renames and
 * performing it. The notebook is opened, the page and the target are found, and ULPageMoves makes
 * the plan; up to then nothing of the requested move has been done. Once perform() has succeeded,
 * the export order and the history are brought up to date from the same plan. Trouble in those
 * last two steps is a warning on standard error and leaves the exit code at 0, since the files
 * have already moved.
 */
#include "ULCliCommand.h"
#include "ULCliHistorySupport.h"
#include "ULCliOptions.h"
#include "ULExportOrderMoves.h"
#include "ULFileSystem.h"
#include "ULHistory.h"
#include "ULPageMoves.h"
#include "ULProject.h"
#include "ULSections.h"

#include <QSet>

namespace {

const char *const Usage =
    "Usage: umberleaf-cli move NOTEBOOK PAGE --before PAGE2\n"
    "       umberleaf-cli move NOTEBOOK PAGE --after PAGE2\n"
    "       umberleaf-cli move NOTEBOOK PAGE --to SECTION\n\n"
    "Moves a chapter to another place in the Book, renumbering the chapters so that the file\n"
    "order is the book's order, or moves a page to another section (Livre, Personnages, Lieux,\n"
    "Fiches, Notes; or book, characters, places, sheets, notes). A page is its path in the\n"
    "notebook or its title. The move is one operation: interrupted, it is finished or rolled\n"
    "back the next time the notebook is opened.\n";

// Accepts the folder's name or the English one, in capitals or not: "livre" and "BOOK" both give
// the Book. The result of find() is used without a test, so each section in ULAllSections needs
// its entry.
std::optional<ULSection> sectionNamed(const QString &name)
{
    for (const ULSection section : ULAllSections) {
        const ULSectionInfo *info = ULSections::find(section);
        if (name.compare(QString::fromUtf8(info->folder), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String(info->englishName), Qt::CaseInsensitive) == 0)
            return section;
    }
    return std::nullopt;
}

// A page named as `history` names it: its path in the notebook, or the title of exactly one.
std::optional<ULProjectItemPtr> pageNamed(const ULProject &project, const QString &argument,
                                          int *exitCode)
{
    const QString notebook = project.folderPath();
    QString relative = argument;
    const QString absolute = ULFileSystem::standardizedPath(argument);
    // An absolute path inside the notebook is made relative; the slash in the test keeps a
    // neighbouring folder whose name merely begins the same from matching.
    if (absolute.startsWith(notebook + u'/') && ULFileSystem::exists(absolute))
        relative = absolute.mid(notebook.size() + 1);
    QList<ULProjectItemPtr> matches;
    for (const ULSection section : ULAllSections) {
        for (const ULProjectItemPtr &item : project.itemsInSection(section)) {
            // A path match returns at once, even when titles have matched already, so a path is
            // never ambiguous. Titles are gathered over all the sections and judged after the
            // loop.
            if (item->filePath() == notebook + u'/' + relative)
                return item;
            if (item->title() == argument)
                matches.append(item);
        }
    }
    if (matches.size() == 1)
        return matches.first();
    if (matches.isEmpty()) {
        *exitCode = ULCliFail(1, QStringLiteral("no page \"%1\" in %2").arg(argument, notebook));
    } else {
        QStringList paths;
        for (const ULProjectItemPtr &item : matches)
            paths << item->filePath().mid(notebook.size() + 1);
        *exitCode = ULCliFail(2, QStringLiteral("more than one page is titled \"%1\": %2; give "
                                                "its path instead")
                                     .arg(argument, paths.join(QStringLiteral(", "))));
    }
    return std::nullopt;
}

// One snapshot for the whole move, when the notebook keeps a history.
void snapshotMove(const QString &notebook, const QString &author,
                  const QList<ULPageMoves::Rename> &plan, ULError *error)
{
    ULHistory history(notebook);
    // Failing to open the history is passed over in silence, with no error asked for: a notebook
    // that has none is still moved.
    if (plan.isEmpty() || !history.open(false, nullptr))
        return;
    history.setAuthor(author);
    QList<ULHistory::Change> changes;
    for (const ULPageMoves::Rename &r : plan) {
        QByteArray bytes;
        // Read at the new path, because the files have already been renamed when this runs. A file
        // that cannot be read is left out of the snapshot.
        if (ULFileSystem::readFile(notebook + u'/' + r.to, &bytes))
            changes.append({r.to, bytes, false});
    }
    // A path that one page leaves may be taken by another. If "01 - X.md" and "02 - X.md" change
    // places, both old paths are also new ones, and recording them as removed would contradict the
    // contents recorded just above. Only old paths where nothing arrived are marked as gone.
    QSet<QString> arrived;
    for (const ULPageMoves::Rename &r : plan)
        arrived.insert(r.to);
    for (const ULPageMoves::Rename &r : plan) {
        if (!arrived.contains(r.from))
            changes.append({r.from, QByteArray(), true});
    }
    if (!history.snapshot(changes, QStringLiteral("move"), nullptr, error))
        std::fprintf(stderr, "umberleaf-cli: moved, but not kept in the history: %s\n",
                     error->description.toUtf8().constData());
}

} // namespace

int ULCliMove(const QStringList &arguments)
{
    ULCliOptions options("move", Usage);
    for (const char *place : {"before", "after", "to"})
        options.addValue({QString::fromLatin1(place)});
    if (const std::optional<int> code = options.parse(arguments))
        return *code;
    const QStringList operands = options.operands();
    const QStringList places = options.optionNames();
    // The three options exclude one another, so more than one is a misuse. None at all is caught
    // below, where the empty option leads to the usage line.
    if (places.size() > 1)
        return options.misused(QStringLiteral("give one of --before PAGE2, --after PAGE2 or --to "
                                              "SECTION"));
    const QString option = places.isEmpty() ? QString() : QStringLiteral("--") + places.first();
    const QString target = places.isEmpty() ? QString() : options.value(places.first());
    if (operands.size() != 2 || option.isEmpty())
        return ULCliFail(2, QStringLiteral("usage: umberleaf-cli move NOTEBOOK PAGE --before "
                                           "PAGE2 | --after PAGE2 | --to SECTION"));
    int code = 0;
    const std::optional<QString> notebook =
        ULCliHistorySupport::notebookFolder(operands.first(), &code);
    if (!notebook)
        return code;
    ULError error;
    // Opening finishes or rolls back a move that an earlier run left cut short.
    std::unique_ptr<ULProject> project = ULProject::openNotebook(*notebook, &error);
    if (!project)
        return ULCliFail(1, error.description);
    const std::optional<ULProjectItemPtr> page = pageNamed(*project, operands.at(1), &code);
    if (!page)
        return code;

    QList<ULPageMoves::Rename> plan;
    if (option == u"--to") {
        const std::optional<ULSection> section = sectionNamed(target);
        if (!section)
            return ULCliFail(2, QStringLiteral("move: no section \"%1\"").arg(target));
        // No rename leaves the plan empty; the steps below then run with nothing to list and no
        // snapshot.
        if (const std::optional<ULPageMoves::Rename> rename =
                ULPageMoves::sectionPlan(*project, **page, *section))
            plan.append(*rename);
    } else {
        const std::optional<ULProjectItemPtr> anchor = pageNamed(*project, target, &code);
        if (!anchor)
            return code;
        // The anchor must be a chapter, since its place is looked up in the Book's order; the page
        // being moved may come from another section.
        if ((*anchor)->section() != ULSection::Book)
            return ULCliFail(2, QStringLiteral("move: --before and --after place a page among "
                                               "the Book's chapters; %1 is not one of them")
                                    .arg(target));
        // A page placed beside itself is already where it should be. The test is also needed by
        // the search below: the page is taken out of the order, so as its own anchor it would not
        // be found, and --after would step past the end.
        if ((*anchor)->isSameFileAsItem(page->get()))
            return 0;
        QList<ULProjectItemPtr> order = project->itemsInSection(ULSection::Book);
        // The page is taken out before the anchor is looked up, so that the index counts the
        // remaining chapters. With A B C D, moving A --after C leaves B C D; C is at 1, --after
        // makes it 2, and the result is B C A D. With --before, the index stays 1 and gives B A C
        // D. A page from another section is not in the list, and nothing is removed.
        order.removeIf(
            [&](const ULProjectItemPtr &item) { return item->isSameFileAsItem(page->get()); });
        qsizetype index = 0;
        while (index < order.size() && !order.at(index)->isSameFileAsItem(anchor->get()))
            ++index;
        if (option == u"--after")
            ++index;
        order.insert(index, *page);
        plan = ULPageMoves::bookPlan(*project, order);
    }
    // Both orders are read before the renames, while the notebook still has its old paths;
    // ULExportOrderFollowMoves() needs them with the plan to carry the order over.
    const QList<ULExportPage> exportOrder = ULExportOrder::currentOrder(*notebook);
    const QList<ULExportPage> defaultOrder = ULExportOrder::defaultOrder(*notebook);
    // The point after which the move stands: a failure here ends with code 1, while later ones are
    // merely reported.
    if (!ULPageMoves::perform(*notebook, plan, &error))
        return ULCliFail(1, error.description);
    for (const ULPageMoves::Rename &r : plan)
        ULCliPrint(QStringLiteral("%1 -> %2\n").arg(r.from, r.to));
    if (!ULExportOrderFollowMoves(*notebook, exportOrder, defaultOrder, plan, &error))
        std::fprintf(stderr, "umberleaf-cli: moved, but the export order was not updated: %s\n",
                     error.description.toUtf8().constData());

    // Comes last and after perform(), because it reads the pages at their new paths.
    snapshotMove(*notebook, project->author(), plan, &error);
    return 0;
}
