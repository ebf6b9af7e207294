#include "ULPageMoves.h"

#include "ULErrorCode.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULSanitizedFileName.h"
#include "ULSections.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace {

void (*stepObserver)(int) = nullptr;

// Hidden, so that no listing shows a page twice while it moves, and unlike the atomic writer's
// temporaries, which a later open sweeps away once they are old.
const QString TemporaryPrefix = QStringLiteral(".ul-move-");
const QString PhaseAside = QStringLiteral("aside");
const QString PhasePlacing = QStringLiteral("placing");
// A plan of thousands of pages is a few hundred kilobytes.
constexpr qsizetype LargestPlan = 8 * 1024 * 1024;

struct Entry
{
    QString from;
    QString temporary;
    QString to;
};

const QRegularExpression &numberPrefix()
{
    // As ULProjectItem reads a chapter's number: digits of any script, then one separator.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d+)\\s*[-\u2013\u2014._]?\\s*"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

QString baseName(const QString &path, QString *extension)
{
    const QString name = ULFileSystem::lastComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0) {
        *extension = QString();
        return name;
    }
    *extension = name.mid(dot);
    return name.left(dot);
}

// The name without its chapter number: "03 - Nuit" is "Nuit", "Prologue" stays.
QString restOfName(const ULProjectItem &item)
{
    QString extension;
    QString name = baseName(item.filePath(), &extension);
    if (item.section() == ULSection::Book && item.number() > 0)
        name.remove(numberPrefix());
    return name;
}

int digitsOf(qint64 n)
{
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

bool validName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

// A plan's path is "Section/name" and nothing else: a received notebook's plan must not
// rename anything outside its own pages.
bool validPagePath(const QString &path)
{
    const qsizetype slash = path.indexOf(u'/');
    if (slash < 0)
        return false;
    return ULSections::ofFolder(path.left(slash)) && validName(path.mid(slash + 1));
}

bool validTemporary(const QString &path)
{
    return validPagePath(path) && path.section(u'/', 1).startsWith(TemporaryPrefix);
}

void observe(int *step)
{
    ++*step;
    if (stepObserver)
        stepObserver(*step);
}

QByteArray planBytes(const QList<Entry> &entries, const QString &phase)
{
    QJsonArray list;
    for (const Entry &e : entries)
        list.append(QJsonObject{{QStringLiteral("from"), e.from},
                                {QStringLiteral("temporary"), e.temporary},
                                {QStringLiteral("to"), e.to}});
    const QJsonObject root{{QStringLiteral("version"), 1},
                           {QStringLiteral("phase"), phase},
                           {QStringLiteral("renames"), list}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool writePlan(const QString &notebook, const QList<Entry> &entries, const QString &phase,
               ULError *error)
{
    const QString path = ULPageMoves::planFileOfNotebook(notebook);
    if (!ULFileSystem::makePath(ULFileSystem::directoryOf(path), error))
        return false;
    return ULFileSystem::writeFileAtomicallyWithin(path, planBytes(entries, phase), notebook,
                                                   error);
}

bool removePlan(const QString &notebook, ULError *error)
{
    const QString path = ULPageMoves::planFileOfNotebook(notebook);
    if (!ULFileSystem::removeFile(path, error))
        return false;
    // Best effort, as the atomic writer does: the removal must not come back after a power cut
    // while the pages stay renamed, which the next open would take for a plan to finish.
    const int fd = ::open(ULFileSystem::encodedPath(ULFileSystem::directoryOf(path)).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

ULError planError(const QString &what)
{
    return ULError::program(
        ULErrorCode::MoveUnfinished,
        ULFormat(ULLocalizedString(QStringLiteral("Le déplacement de pages en cours n'a pas pu "
                                                  "être terminé : %@")),
                 {ULFileSystem::readablePath(what)}));
}

// A free name for a page arriving at `path` whose own name is taken by something the plan does
// not move: "Title 2.md", "Title 3.md"...
QString freeDestination(const QString &notebook, const QString &path)
{
    const QString absolute = notebook + u'/' + path;
    if (!ULFileSystem::exists(absolute))
        return path;
    QString extension;
    const QString base = baseName(absolute, &extension);
    for (int counter = 2;; ++counter) {
        const QString candidate =
            path.section(u'/', 0, 0) + u'/' + base + u' ' + QString::number(counter) + extension;
        if (!ULFileSystem::exists(notebook + u'/' + candidate))
            return candidate;
    }
}

} // namespace

void ULPageMoves::setStepObserver(void (*observer)(int step))
{
    stepObserver = observer;
}

QString ULPageMoves::planFileOfNotebook(const QString &notebook)
{
    return notebook + QStringLiteral("/.umberleaf/moves.json");
}

QList<ULProjectItemPtr> ULPageMoves::reordered(const ULProject &project, const ULProjectItem &page,
                                               qsizetype index)
{
    QList<ULProjectItemPtr> order = project.itemsInSection(ULSection::Book);
    ULProjectItemPtr moving;
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (order.at(i)->isSameFileAsItem(&page)) {
            moving = order.takeAt(i);
            break;
        }
    }
    if (!moving)
        moving = std::make_shared<ULProjectItem>(page);
    order.insert(std::clamp<qsizetype>(index, 0, order.size()), moving);
    return order;
}

QList<ULPageMoves::Rename> ULPageMoves::bookPlan(const ULProject &project,
                                                 const QList<ULProjectItemPtr> &order)
{
    const QString notebook = project.folderPath();
    const QString book = project.pathForSection(ULSection::Book);
    int width = 0;
    for (const ULProjectItemPtr &item : order) {
        if (item->section() != ULSection::Book || item->number() <= 0)
            continue;
        QString extension;
        const QRegularExpressionMatch m =
            numberPrefix().match(baseName(item->filePath(), &extension));
        if (m.hasMatch())
            width = std::max(width, int(m.capturedLength(1)));
    }
    if (width == 0)
        width = 2; // the program's own "01 - "
    width = std::max(width, digitsOf(order.size()));

    QList<Rename> plan;
    QSet<QString> taken;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const ULProjectItem &item = *order.at(i);
        const QString number = QStringLiteral("%1").arg(i + 1, width, 10, QLatin1Char('0'));
        QString extension;
        baseName(item.filePath(), &extension);
        if (extension.isEmpty())
            extension = QStringLiteral(".md");
        const QString prefix = number + QStringLiteral(" - ");
        const qsizetype room = ULMaximumFileNameBytes - prefix.toUtf8().size() -
                               ULFileSystem::encodedPath(extension).size();
        const QString rest = ULFileNameWithinBytes(restOfName(item), room);
        QString name = rest.isEmpty() ? number + extension : prefix + rest + extension;
        // Two pages that end up with one name (a rest cut short) tell themselves apart.
        for (int counter = 2; taken.contains(name.toLower()); ++counter)
            name = prefix + ULFileNameWithinBytes(rest, room - 8) + u' ' +
                   QString::number(counter) + extension;
        taken.insert(name.toLower());
        const QString from = item.filePath().mid(notebook.size() + 1);
        const QString to = book.mid(notebook.size() + 1) + u'/' + name;
        if (from != to)
            plan.append({from, to});
    }
    return plan;
}

std::optional<ULPageMoves::Rename>
ULPageMoves::sectionPlan(const ULProject &project, const ULProjectItem &page, ULSection section)
{
    if (page.section() == section)
        return std::nullopt;
    const QString notebook = project.folderPath();
    QString title = page.section() == ULSection::Book ? restOfName(page) : page.title();
    if (title.isEmpty())
        title = page.title();
    qint64 number = 0;
    if (section == ULSection::Book) {
        for (const ULProjectItemPtr &item : project.itemsInSection(ULSection::Book))
            number = std::max(number, item->number());
        ++number;
    }
    const QString target = ULProject::availablePathInFolder(
        project.pathForSection(section),
        ULSanitizedFileName(title, ULProject::reservedNameBytes(number, section)), number,
        section);
    return Rename{page.filePath().mid(notebook.size() + 1), target.mid(notebook.size() + 1)};
}

bool ULPageMoves::moveInBook(const ULProject &project, const ULProjectItem &page, qsizetype index,
                             QList<Rename> *done, ULError *error)
{
    const QList<Rename> plan = bookPlan(project, reordered(project, page, index));
    if (done)
        *done = plan;
    return perform(project.folderPath(), plan, error);
}

bool ULPageMoves::moveToSection(const ULProject &project, const ULProjectItem &page,
                                ULSection section, QList<Rename> *done, ULError *error)
{
    const std::optional<Rename> rename = sectionPlan(project, page, section);
    const QList<Rename> plan = rename ? QList<Rename>{*rename} : QList<Rename>{};
    if (done)
        *done = plan;
    return perform(project.folderPath(), plan, error);
}

bool ULPageMoves::perform(const QString &notebook, const QList<Rename> &renames, ULError *error)
{
    if (renames.isEmpty())
        return true;
    // A plan left by a crash comes first: two plans would not know each other's names.
    if (!recover(notebook, error))
        return false;
    const QString token = QUuid::createUuid().toString(QUuid::Id128).left(12);
    QList<Entry> entries;
    QSet<QString> sources;
    for (const Rename &r : renames) {
        if (!validPagePath(r.from) || !validPagePath(r.to) || sources.contains(r.from)) {
            ULSetError(error, planError(r.from));
            return false;
        }
        // A section folder that is a link out of the notebook takes no page and gives none.
        if (!ULFileSystem::resolvesInside(ULFileSystem::directoryOf(notebook + u'/' + r.from),
                                          notebook) ||
            !ULFileSystem::resolvesInside(ULFileSystem::directoryOf(notebook + u'/' + r.to),
                                          notebook)) {
            ULSetError(error, ULError::program(ULErrorCode::OutsideNotebook,
                                               planError(r.to).description));
            return false;
        }
        sources.insert(r.from);
        const QString temporary = r.from.section(u'/', 0, 0) + u'/' + TemporaryPrefix + token +
                                  u'-' + QString::number(entries.size()) + QStringLiteral(".md");
        entries.append({r.from, temporary, r.to});
    }
    // Never over a page: a destination is either freed by the plan itself or free now.
    QSet<QString> destinations;
    for (const Entry &e : entries) {
        if (destinations.contains(e.to.toLower()) ||
            (!sources.contains(e.to) && ULFileSystem::exists(notebook + u'/' + e.to))) {
            ULSetError(error, ULError::system(EEXIST, notebook + u'/' + e.to));
            return false;
        }
        destinations.insert(e.to.toLower());
    }

    int step = 0;
    if (!writePlan(notebook, entries, PhaseAside, error))
        return false;
    observe(&step);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry &e = entries.at(i);
        if (!ULFileSystem::moveItem(notebook + u'/' + e.from, notebook + u'/' + e.temporary,
                                    error)) {
            // Back as it was; whatever fails here, the next open tries again from the plan.
            bool back = true;
            for (qsizetype j = i - 1; j >= 0; --j)
                back = ULFileSystem::moveItem(notebook + u'/' + entries.at(j).temporary,
                                              notebook + u'/' + entries.at(j).from) &&
                       back;
            if (back)
                (void)removePlan(notebook, nullptr);
            return false;
        }
        observe(&step);
    }
    if (!writePlan(notebook, entries, PhasePlacing, error)) {
        (void)recover(notebook, nullptr);
        return false;
    }
    observe(&step);
    for (const Entry &e : entries) {
        if (!ULFileSystem::moveItem(notebook + u'/' + e.temporary, notebook + u'/' + e.to, error))
            return false; // the plan stays: the next open puts the rest in place
        observe(&step);
    }
    if (!removePlan(notebook, error))
        return false;
    observe(&step);
    return true;
}

bool ULPageMoves::recover(const QString &notebook, ULError *error)
{
    const QString path = planFileOfNotebook(notebook);
    if (ULFileSystem::kindOfEntry(path) == ULFileSystem::EntryKind::Missing)
        return true;
    QByteArray bytes;
    if (ULFileSystem::kindOfEntry(path) != ULFileSystem::EntryKind::File ||
        !ULFileSystem::readFilePrefix(
            path, &bytes, [](const QByteArray &read) { return read.size() <= LargestPlan; }) ||
        bytes.size() > LargestPlan) {
        ULSetError(error, planError(path));
        return false;
    }
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    const QString phase = root.value(QStringLiteral("phase")).toString();
    QList<Entry> entries;
    for (const QJsonValue &value : root.value(QStringLiteral("renames")).toArray()) {
        const QJsonObject o = value.toObject();
        Entry e{o.value(QStringLiteral("from")).toString(),
                o.value(QStringLiteral("temporary")).toString(),
                o.value(QStringLiteral("to")).toString()};
        const auto inside = [&notebook](const QString &page) {
            return ULFileSystem::resolvesInside(ULFileSystem::directoryOf(notebook + u'/' + page),
                                                notebook);
        };
        // A received notebook's plan must not put a file of its own anywhere else, through a
        // section folder that is a link out of it.
        if (!validPagePath(e.from) || !validTemporary(e.temporary) || !validPagePath(e.to) ||
            !inside(e.from) || !inside(e.temporary) || !inside(e.to)) {
            ULSetError(error, planError(path));
            return false;
        }
        entries.append(e);
    }
    // Before the second half began, every page is under its old name or a temporary one, so
    // going back is sure; after it, under a temporary or its new name, so going on is.
    const bool forward = phase == PhasePlacing;
    if (!forward && phase != PhaseAside) {
        ULSetError(error, planError(path));
        return false;
    }
    bool whole = true;
    for (const Entry &e : entries) {
        const QString temporary = notebook + u'/' + e.temporary;
        if (!ULFileSystem::exists(temporary))
            continue;
        const QString target =
            forward ? freeDestination(notebook, e.to) : freeDestination(notebook, e.from);
        ULError failure;
        if (!ULFileSystem::moveItem(temporary, notebook + u'/' + target, &failure)) {
            whole = false;
            ULSetError(error, failure);
        }
    }
    return whole && removePlan(notebook, error);
}
