/*
 * Carries a saved export order over a renumbering or a move of the book's pages. The renames
 * become a map from old to new file name, the order taken before the move is translated through
 * it, and the result is saved again with its settings. ULExportOrder reads, merges and writes; the
 * code here decides which order wins, the writer's or the book's.
 */
#include "ULExportOrderMoves.h"

#include "ULFileSystem.h"
#include "ULProject.h"

#include <QHash>

namespace {

QStringList fileNames(const QList<ULExportPage> &pages)
{
    QStringList names;
    for (const ULExportPage &page : pages)
        names << page.fileName;
    return names;
}

} // namespace

bool ULExportOrderFollowMoves(const QString &notebook, const QList<ULExportPage> &before,
                              const QList<ULExportPage> &defaultBefore,
                              const QList<ULPageMoves::Rename> &renames, ULError *error)
{
    if (renames.isEmpty() || !ULFileSystem::exists(ULExportOrder::orderFileOfNotebook(notebook)))
        return true;
    const QString book = ULProject::folderNameForSection(ULSection::Book) + u'/';
    // Old name in the book to new name there; empty when the page left the book.
    QHash<QString, QString> renamed;
    for (const ULPageMoves::Rename &r : renames) {
        if (r.from.startsWith(book))
            renamed.insert(r.from.mid(book.size()),
                           r.to.startsWith(book) ? r.to.mid(book.size()) : QString());
    }
    // A page without a rename keeps its name. Each name is looked up once, so a swap works: with
    // a.md to b.md and b.md to a.md, a.md gives b.md and stops there.
    auto newName = [&](const QString &name) { return renamed.value(name, name); };
    QHash<QString, bool> included;
    for (const ULExportPage &page : before)
        included.insert(newName(page.fileName), page.included);

    // Only the settings are wanted: save() writes them with the pages, and the pages in the file
    // still have their old names.
    ULExportSettings settings;
    (void)ULExportOrder::currentOrder(notebook, &settings);
    QList<ULExportPage> pages;
    // Check boxes are not compared: an order where pages were only unchecked still follows the
    // book, and the checks move to the new names.
    if (fileNames(before) == fileNames(defaultBefore)) {
        pages = ULExportOrder::defaultOrder(notebook);
        for (ULExportPage &page : pages)
            page.included = included.value(page.fileName, true);
    } else {
        const QList<ULExportPage> now = ULExportOrder::defaultOrder(notebook);
        QHash<QString, QString> titles;
        for (const ULExportPage &page : now)
            titles.insert(page.fileName, page.title);
        for (const ULExportPage &page : before) {
            const QString name = newName(page.fileName);
            if (name.isEmpty() || !titles.contains(name))
                continue;
            pages.append({name, titles.value(name), page.included});
        }
        // A page that arrived in the book goes where the book has it.
        pages = ULExportOrder::applied(now, ULExportOrder::serialized(pages, settings), nullptr);
    }
    return ULExportOrder::save(notebook, pages, settings, error);
}
