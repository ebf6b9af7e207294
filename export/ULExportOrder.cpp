/*
 * Decides which pages of a notebook are exported and in what order, and keeps that choice in a
 * JSON file inside the notebook. defaultOrder() derives an order from the book section, and
 * applied() lays the saved choice over it, so pages added or removed since the last save are
 * accounted for. save() writes what serialized() produces, and includedPaths() turns the chosen
 * pages into full paths. A page is identified by its file name throughout.
 */
#include "ULExportOrder.h"

#include "ULFileSystem.h"
#include "ULProject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cerrno>

namespace {

// Decomposing first makes a composed É equal to an E followed by a combining accent. The accents
// themselves remain, which is why the callers list both "Épilogue" and "Epilogue".
QString folded(const QString &title)
{
    return title.trimmed().normalized(QString::NormalizationForm_D).toCaseFolded();
}

// The title is one of the names, alone or followed by a subtitle after a dash, a colon or a
// comma: "Épilogue - Dix ans après" is an epilogue too, "Épilogues de ma vie" is not.
bool titleIsOneOf(const QString &title, std::initializer_list<const char *> names)
{
    const QString mine = folded(title);
    for (const char *name : names) {
        const QString wanted = folded(QString::fromUtf8(name));
        if (mine == wanted)
            return true;
        if (!mine.startsWith(wanted))
            continue;
        // Trimming lets a space stand before the punctuation: "Prologue : Paris" leaves ": Paris"
        // and matches, while "Prologue 2" leaves "2" and does not. The isEmpty() test must come
        // before front(), which needs a character.
        const QString rest = mine.mid(wanted.size()).trimmed();
        if (!rest.isEmpty() && QStringLiteral("-\u2013\u2014:,.").contains(rest.front()))
            return true;
    }
    return false;
}

} // namespace

QString ULExportOrder::orderFileOfNotebook(const QString &notebook)
{
    return notebook + QStringLiteral("/.umberleaf/export.json");
}

// Sorts the pages into three groups and keeps the project's order within each: Épilogue, One,
// Prologue, Two becomes Prologue, One, Two, Épilogue. Every page starts out included.
QList<ULExportPage> ULExportOrder::defaultOrder(const QString &notebook)
{
    const std::unique_ptr<ULProject> project = std::make_unique<ULProject>(notebook);
    QList<ULExportPage> first, middle, last;
    for (const ULProjectItemPtr &item : project->itemsInSection(ULSection::Book)) {
        const ULExportPage page{ULFileSystem::lastComponent(item->filePath()), item->title(),
                                true};
        if (titleIsOneOf(page.title,
                         {"Prologue", "Avant-propos", "Préface", "Preface", "Foreword"}))
            first << page;
        else if (titleIsOneOf(page.title, {"Épilogue", "Epilogue"}))
            last << page;
        else
            middle << page;
    }
    return first + middle + last;
}

QList<ULExportPage> ULExportOrder::currentOrder(const QString &notebook,
                                                ULExportSettings *settings)
{
    const QList<ULExportPage> pages = defaultOrder(notebook);
    // Only a regular file, and only so much of it: a planted FIFO or a file of hundreds of
    // megabytes must not stall or swell the window.
    const QString path = orderFileOfNotebook(notebook);
    if (ULFileSystem::kindOfEntry(path) != ULFileSystem::EntryKind::File)
        return pages;
    QByteArray bytes;
    // A file over the limit is ignored as a whole rather than parsed cut short; one of exactly
    // LargestOrderFile bytes still passes. In each early return the settings keep the caller's
    // values.
    if (!ULFileSystem::readFilePrefix(
            path, &bytes,
            [](const QByteArray &read) { return read.size() <= LargestOrderFile; }) ||
        bytes.size() > LargestOrderFile)
        return pages;
    return applied(pages, bytes, settings);
}

QList<ULExportPage> ULExportOrder::applied(const QList<ULExportPage> &pages,
                                           const QByteArray &file, ULExportSettings *settings)
{
    // Malformed JSON gives an empty object, so the settings stay as they are and the pages come
    // back in the order given.
    const QJsonObject root = QJsonDocument::fromJson(file).object();
    if (settings) {
        const auto take = [&root](const char *key, QString *slot) {
            const QString value = root.value(QLatin1String(key)).toString();
            if (!value.isEmpty())
                *slot = value;
        };
        take("format", &settings->format);
        take("layout", &settings->layout);
        take("font", &settings->font);
        take("paper", &settings->paper);
        take("destination", &settings->destinationFolder);
        // The type is tested first because toBool() would read a missing key as false and switch
        // the typography off.
        if (root.value(QLatin1String("typography")).isBool())
            settings->typography = root.value(QLatin1String("typography")).toBool();
    }
    const QJsonArray saved = root.value(QLatin1String("pages")).toArray();
    if (saved.isEmpty())
        return pages;

    QHash<QString, ULExportPage> present;
    for (const ULExportPage &page : pages)
        present.insert(page.fileName, page);
    QList<ULExportPage> result;
    QSet<QString> placed;
    // Saved entries set the order, but the title comes from the present page. A file that is gone
    // is dropped, a repeated name counts once, and a missing "included" means true.
    for (const QJsonValue &value : saved) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value(QLatin1String("file")).toString();
        if (!present.contains(name) || placed.contains(name))
            continue;
        ULExportPage page = present.value(name);
        page.included = entry.value(QLatin1String("included")).toBool(true);
        result << page;
        placed.insert(name);
    }
    // Places the pages that the file does not know, each right after its predecessor in the
    // default order. Earlier pages are already in the result by then, so only the very first page
    // can go to the front. With A, B, C, D by default and C, A saved, B goes after A and D after
    // C, giving C, D, A, B.
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (placed.contains(pages.at(i).fileName))
            continue;
        qsizetype at = 0;
        for (qsizetype j = i - 1; j >= 0; --j) {
            const QString &before = pages.at(j).fileName;
            const auto found =
                std::find_if(result.cbegin(), result.cend(),
                             [&before](const ULExportPage &p) { return p.fileName == before; });
            if (found != result.cend()) {
                at = found - result.cbegin() + 1;
                break;
            }
        }
        result.insert(at, pages.at(i));
        placed.insert(pages.at(i).fileName);
    }
    return result;
}

// Excluded pages are written too: left out, they would look new to applied() and come back
// included.
QByteArray ULExportOrder::serialized(const QList<ULExportPage> &pages,
                                     const ULExportSettings &settings)
{
    QJsonArray list;
    for (const ULExportPage &page : pages)
        list.append(QJsonObject{{QStringLiteral("file"), page.fileName},
                                {QStringLiteral("included"), page.included}});
    const QJsonObject root{{QStringLiteral("pages"), list},
                           {QStringLiteral("format"), settings.format},
                           {QStringLiteral("layout"), settings.layout},
                           {QStringLiteral("font"), settings.font},
                           {QStringLiteral("paper"), settings.paper},
                           {QStringLiteral("typography"), settings.typography}};
    // No destination: the file travels with the notebook, and a folder of this computer means
    // nothing on another one, or worse, a place a received notebook would choose.
    return QJsonDocument(root).toJson();
}

bool ULExportOrder::save(const QString &notebook, const QList<ULExportPage> &pages,
                         const ULExportSettings &settings, ULError *error)
{
    const QString path = orderFileOfNotebook(notebook);
    // A write-protected notebook (a locked stick) stays as it is, even for root, who could.
    if (!ULFileSystem::isWritable(notebook)) {
        ULSetError(error, ULError::system(EACCES, ULFileSystem::readablePath(notebook)));
        return false;
    }
    // The folder must exist before the file can be written in it; if making it fails, the write is
    // not tried and that error stands.
    return ULFileSystem::makePath(ULFileSystem::directoryOf(path), error) &&
           ULFileSystem::writeFileAtomicallyWithin(path, serialized(pages, settings), notebook,
                                                   error);
}

// Keeps the order of the list given. The pages hold bare file names, so the book section's folder
// is put back in front.
QStringList ULExportOrder::includedPaths(const QString &notebook, const QList<ULExportPage> &pages)
{
    const QString folder = ULProject(notebook).pathForSection(ULSection::Book);
    QStringList paths;
    for (const ULExportPage &page : pages)
        if (page.included)
            paths << folder + u'/' + page.fileName;
    return paths;
}
