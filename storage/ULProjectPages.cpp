// The pages of a notebook: listing a section, creating, renaming and trashing page files.
#include "ULProject.h"

#include "ULConflictCopies.h"
#include "ULErrorCode.h"
#include "ULFileOrder.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULSanitizedFileName.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace {

QString uniqueString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

qsizetype ULProject::reservedNameBytes(qint64 number, ULSection section)
{
    return ULProjectItem::fileNameForTitle(QString(), number, section).toUtf8().size();
}

QList<ULProjectItemPtr> ULProject::itemsInSection(ULSection section) const
{
    const QString folder = pathForSection(section);
    QList<ULFileSystem::Entry> entries;
    if (!ULFileSystem::listDirectory(folder, &entries))
        return {};
    // Each title's collation key is made once, not at every comparison of the sort.
    struct Sortable
    {
        ULProjectItemPtr item;
        QByteArray key;
    };
    std::vector<Sortable> sortable;
    sortable.reserve(size_t(entries.size()));
    // Each Markdown file's name, with the name of the page it is a sync tool's copy of.
    struct Listed
    {
        QString name;
        QString original;
    };
    QList<Listed> listed;
    // The pages' names, exact and folded: a copy made on a case-insensitive volume may differ
    // from its page in letter case alone.
    QSet<QString> pageNames;
    QHash<QString, QString> foldedPageNames;
    for (const ULFileSystem::Entry &entry : entries) {
        if (entry.isDirectory || entry.name.startsWith(u'.'))
            continue;
        const qsizetype dot = entry.name.lastIndexOf(u'.');
        if (dot <= 0 || entry.name.mid(dot + 1).toLower() != QLatin1String("md"))
            continue;
        Listed file{entry.name, ULConflictCopies::originalFileName(entry.name)};
        if (file.original.isEmpty()) {
            pageNames.insert(file.name);
            foldedPageNames.insert(file.name.toCaseFolded(), file.name);
        }
        listed.append(std::move(file));
    }
    QHash<QString, QStringList> copies;
    for (Listed &file : listed) {
        if (file.original.isEmpty())
            continue;
        QString page = pageNames.contains(file.original)
                           ? file.original
                           : foldedPageNames.value(file.original.toCaseFolded());
        if (page.isEmpty())
            file.original.clear(); // its page is gone: the copy is the page now
        else
            copies[page].append(folder + u'/' + file.name);
    }
    for (const Listed &file : std::as_const(listed)) {
        if (!file.original.isEmpty())
            continue;
        ULProjectItemPtr item = ULProjectItem::itemWithPath(folder + u'/' + file.name, section);
        item->setNotebookFolder(m_folderPath);
        if (const auto found = copies.constFind(file.name); found != copies.constEnd()) {
            QStringList paths = *found;
            std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
                return ULFileOrderCompare(a, b) < 0;
            });
            item->setConflictCopies(paths);
        }
        QByteArray key = ULFileOrderKey(item->title());
        sortable.push_back({std::move(item), std::move(key)});
    }
    // In the book, numbered chapters in their order, then the unnumbered pages; everywhere
    // else, and between equal numbers, by title as a file browser orders names.
    std::sort(sortable.begin(), sortable.end(), [](const Sortable &a, const Sortable &b) {
        const qint64 na = a.item->number();
        const qint64 nb = b.item->number();
        if (a.item->section() == ULSection::Book && na != nb) {
            if (na == 0)
                return false;
            if (nb == 0)
                return true;
            return na < nb;
        }
        return a.key < b.key;
    });
    QList<ULProjectItemPtr> items;
    items.reserve(qsizetype(sortable.size()));
    for (Sortable &s : sortable)
        items.append(std::move(s.item));
    return items;
}

QString ULProject::availablePathInFolder(const QString &folder, const QString &title,
                                         qint64 number, ULSection section, const QString &ignoring)
{
    const QString ignored = ignoring.toLower();
    // The title gives way to the counter, so that "Title 2" is still a name the system takes.
    const qsizetype room = ULMaximumFileNameBytes - reservedNameBytes(number, section);
    QString candidateTitle = ULFileNameWithinBytes(title, room);
    for (qint64 counter = 2;; ++counter) {
        const QString candidate =
            folder + u'/' + ULProjectItem::fileNameForTitle(candidateTitle, number, section);
        if (!ignoring.isEmpty() && candidate.toLower() == ignored)
            return candidate;
        if (!ULFileSystem::exists(candidate))
            return candidate;
        const QString suffix = ULFormat(QStringLiteral(" %ld"), {counter});
        candidateTitle =
            ULFileNameWithinBytes(title, room - ULFileSystem::encodedPath(suffix).size()) + suffix;
    }
}

ULProjectItemPtr ULProject::createItemInSection(ULSection section, const QString &title,
                                                ULError *error) const
{
    qint64 number = 0;
    if (section == ULSection::Book) {
        for (const ULProjectItemPtr &item : itemsInSection(section))
            number = std::max(number, item->number());
        // Past the largest number a name can hold, the new chapter shares it.
        if (number < std::numeric_limits<qint64>::max())
            ++number;
    }
    QString name = title;
    if (name.isEmpty()) {
        name = section == ULSection::Book
                   ? ULFormat(ULLocalizedString(QStringLiteral("Chapitre %ld")), {number})
                   : defaultTitleForSection(section);
    }
    const QString target = availablePathInFolder(
        pathForSection(section), ULSanitizedFileName(name, reservedNameBytes(number, section)),
        number, section);
    ULProjectItemPtr item = ULProjectItem::itemWithPath(target, section);
    item->setNotebookFolder(m_folderPath);
    if (!item->writeContents(templateForSection(section, item->title()), error))
        return nullptr;
    return item;
}

bool ULProject::renameItem(ULProjectItem &item, const QString &title, ULError *error) const
{
    const QString current = item.filePath();
    const QString folder = ULFileSystem::directoryOf(current);
    const QString target = availablePathInFolder(
        folder, ULSanitizedFileName(title, reservedNameBytes(item.number(), item.section())),
        item.number(), item.section(), current);
    if (target == current) {
        item.setTitle(ULProjectItem::itemWithPath(target, item.section())->title());
        return true;
    }
    if (target.toLower() == current.toLower()) {
        // A change of letter case only: a case-insensitive volume (a FAT or exFAT stick) would
        // see one name, so the file goes through a temporary name.
        const QString temporary =
            folder + u'/' + ULFormat(QStringLiteral("umberleaf-%@.tmp"), {uniqueString()});
        if (!ULFileSystem::moveItem(current, temporary, error))
            return false;
        if (!ULFileSystem::moveItem(temporary, target, error)) {
            // Best effort: the page is whole under either name, and the error that the writer
            // sees is the one of the rename that failed.
            (void)ULFileSystem::moveItem(temporary, current);
            return false;
        }
    } else if (!ULFileSystem::moveItem(current, target, error)) {
        return false;
    }
    const ULProjectItemPtr renamed = ULProjectItem::itemWithPath(target, item.section());
    item.setFilePath(target);
    item.setTitle(renamed->title());
    item.setNumber(renamed->number());
    return true;
}

bool ULProject::trashItem(const ULProjectItem &item, ULError *error) const
{
    // Qt makes the home trash only inside an existing data folder (~/.local/share), which a new
    // account may not have yet; without it the file would land in a "files" folder under the
    // working directory instead. So the folder is made first, and a result outside a trash is
    // taken back.
    // When it cannot be made, the move below fails and says why.
    (void)ULFileSystem::makePath(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    // Qt names files in UTF-8 only: a name of other bytes goes to the trash under the name that
    // its title shows.
    QString path = item.filePath();
    if (QFile::encodeName(path) != ULFileSystem::encodedPath(path)) {
        const QString readable = availablePathInFolder(
            ULFileSystem::directoryOf(path), item.title(), item.number(), item.section());
        if (ULFileSystem::moveItem(path, readable))
            path = readable;
    }
    QString inTrash;
    if (QFile::moveToTrash(path, &inTrash)) {
        const bool inATrash = inTrash.contains(QStringLiteral("/.Trash")) ||
                              inTrash.contains(QStringLiteral("/Trash/"));
        if (QFileInfo(inTrash).isAbsolute() && inATrash)
            return true;
        // Taken back from a place that is no trash; the failure below is what the writer sees.
        (void)ULFileSystem::moveItem(inTrash, path);
    }
    // Back under its own name, best effort: the page is whole under either one.
    if (path != item.filePath())
        (void)ULFileSystem::moveItem(path, item.filePath());
    ULSetError(error,
               ULError::program(ULErrorCode::CannotMoveToTrash,
                                ULFormat(ULLocalizedString(QStringLiteral(
                                             "Impossible de mettre « %@ » à la corbeille.")),
                                         {item.title()})));
    return false;
}
