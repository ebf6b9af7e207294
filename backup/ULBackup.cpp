/*
 * Makes, lists, thins out and restores zip copies of a notebook. A backup scans the files,
 * compares their fingerprint with the one in the newest backup's marker and, when they differ,
 * packs the history, scans again if that was needed, reads the bytes, builds the zip in memory and
 * writes it under a dated name before rotating. Listing and rotation work from file names and
 * markers, so no index has to be kept beside the zips. The notebook ids live in the preferences,
 * and a mutex guards them. The zip format itself is left to ULBackupArchive.
 */
#include "ULBackup.h"

#include "ULBackupArchive.h"
#include "ULBackupRotation.h"
#include "ULErrorCode.h"
#include "ULFileSystem.h"
#include "ULHistory.h"
#include "ULLocalization.h"
#include "ULPreferences.h"
#include "ULProject.h"
#include "ULSanitizedFileName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>

#include <dirent.h>
#include <sys/stat.h>

namespace {

const QString FilePrefix = QStringLiteral("sauvegarde-");
const QString FileSuffix = QStringLiteral(".zip");
const QString MarkerFormat = QStringLiteral("umberleaf-backup");

// One scanned file, known by its metadata alone. The path is relative to the notebook, so the same
// value goes into the fingerprint, names the zip entry and finds the file again when its bytes are
// read.
struct FoundFile
{
    QString relative;
    qint64 size = 0;
    qint64 modifiedNs = 0;
};

// What a backup leaves out: the lock of the computer that has the notebook open (its
// heartbeat changes every minute), the history's own lock, and temporaries of writes under way.
bool leftOut(const QString &relative, const QString &name)
{
    // The marker's name is left out at the top of the notebook because the archive adds its own
    // entry of that name first, and libzip refuses a second entry with the same name.
    return relative == u".umberleaf/lock" || relative == u".umberleaf/history/umberleaf.lock" ||
           (name.startsWith(u".umberleaf-") && name.endsWith(u".tmp")) ||
           relative == QLatin1String(ULBackupArchive::MarkerName);
}

// Every regular file under the notebook, links and special files left alone (a link may lead
// anywhere), a folder `skip` (a backup folder chosen inside the notebook) left out. Sorted.
void findFiles(const QString &notebook, const QString &relative, const QString &skip,
               QList<FoundFile> *files, int depth = 0)
{
    // The notebook itself is depth 0, so folders nested more than 64 deep are not entered and the
    // recursion stays bounded.
    if (depth > 64)
        return;
    const QString folder = relative.isEmpty() ? notebook : notebook + u'/' + relative;
    if (!skip.isEmpty() && folder == skip)
        return;
    DIR *dir = ::opendir(ULFileSystem::encodedPath(folder).constData());
    if (!dir)
        return;
    // Names are gathered and the handle closed before any subfolder is entered, so the recursion
    // holds one open directory at a time, however deep it goes.
    QList<QByteArray> names;
    while (dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    // readdir gives names in no set order. Sorting the raw bytes makes two scans of the same files
    // list them alike, which the fingerprint depends on.
    std::sort(names.begin(), names.end());
    for (const QByteArray &raw : names) {
        const QString name = ULFileSystem::decodedPath(raw);
        const QString path = relative.isEmpty() ? name : relative + u'/' + name;
        struct stat st;
        // lstat describes a link itself rather than its target, so a link is neither a folder nor
        // a regular file below and drops out. A file that vanished since readdir is passed over.
        if (::lstat(ULFileSystem::encodedPath(notebook + u'/' + path).constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            findFiles(notebook, path, skip, files, depth + 1);
        } else if (S_ISREG(st.st_mode) && !leftOut(path, name)) {
            files->append({path, qint64(st.st_size),
                           qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
        }
    }
}

QString fingerprintOf(const QList<FoundFile> &files)
{
    // Each file adds its path, a zero byte, size, space, time and a newline: "a.md" of 12 bytes
    // changed at 5 ns gives "a.md", 0, "12 5", newline. A path cannot hold a zero byte, so the end
    // of the path is never in doubt. Changing this layout makes every stored fingerprint differ,
    // and the next backup of each notebook is then made even if nothing changed.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const FoundFile &file : files) {
        hash.addData(ULFileSystem::encodedPath(file.relative));
        hash.addData(QByteArray(1, '\0'));
        hash.addData(QByteArray::number(file.size) + ' ' + QByteArray::number(file.modifiedNs));
        hash.addData(QByteArray(1, '\n'));
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Bytes that deflate cannot make smaller: storing them costs no time.
bool compressedAlready(const QString &relative)
{
    // A pack is compressed object by object, which still leaves deflate a tenth to take: only
    // the loose objects, one zlib stream each, are stored.
    static const QRegularExpression packed(
        QStringLiteral("^\\.umberleaf/history/objects/[0-9a-f]{2}/[0-9a-f]{38}$"));
    // The match ignores case, so "Photo.JPG" is stored too. A wrong guess costs only time or
    // space, since stored and deflated entries unpack to the same bytes.
    static const QStringList pictures{QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                      QStringLiteral(".png"), QStringLiteral(".webp"),
                                      QStringLiteral(".gif"), QStringLiteral(".zip")};
    if (packed.match(relative).hasMatch())
        return true;
    for (const QString &extension : pictures) {
        if (relative.endsWith(extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString titleOf(const QString &notebook)
{
    // A notebook without metadata, or whose "titre" is blank once trimmed, goes by the name of its
    // folder.
    const std::optional<ULFrontMatter::Fields> fields = ULProject::metadataOfNotebook(notebook);
    const QString title = fields ? fields->value(QStringLiteral("titre")).trimmed() : QString();
    return title.isEmpty() ? ULFileSystem::lastComponent(notebook) : title;
}

// The preferences' map of ids is read, changed and written back as one step.
QMutex &idsMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

QString ULBackup::defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Umberleaf/Sauvegardes");
}

QString ULBackup::root()
{
    const QString chosen = ULPreferences::value(QLatin1String(FolderKey)).toString();
    return chosen.isEmpty() ? defaultRoot() : ULFileSystem::standardizedPath(chosen);
}

QString ULBackup::notebookId(const QString &notebook)
{
    // The resolved path is used so that a notebook reached through a link gets the same id as when
    // it is reached directly. The plain path stands in when resolving gives nothing.
    QString real = ULFileSystem::resolvedPath(notebook);
    if (real.isEmpty())
        real = ULFileSystem::standardizedPath(notebook);
    // Held until the new id is stored: two threads that both read the map before either wrote
    // would otherwise each write back a copy lacking the other's id.
    QMutexLocker locker(&idsMutex());
    QVariantMap ids = ULPreferences::value(QLatin1String(NotebookIdsKey)).toMap();
    // A map's keys cannot hold '/' in the settings file: the key is the path's hash.
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(real.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
    QString id = ids.value(key).toString();
    if (id.isEmpty()) {
        // Twelve of the UUID's 32 hex digits, short enough to end a folder name. The id is stored
        // before it is returned, because a folder whose id is forgotten can no longer be matched
        // to its notebook.
        id = QUuid::createUuid().toString(QUuid::Id128).left(12);
        ids.insert(key, id);
        ULPreferences::setValue(QLatin1String(NotebookIdsKey), ids);
        ULPreferences::sync();
    }
    return id;
}

QString ULBackup::folderForNotebook(const QString &notebook, const QString &root)
{
    const QString id = notebookId(notebook);
    QList<ULFileSystem::Entry> entries;
    if (ULFileSystem::listDirectory(root, &entries)) {
        // Only the "-<id>" ending is compared, so a folder made under an earlier title is found
        // again and the notebook's backups stay together after a renaming.
        for (const ULFileSystem::Entry &entry : entries) {
            if (entry.isDirectory && entry.name.endsWith(u'-' + id))
                return root + u'/' + entry.name;
        }
    }
    return root + u'/' + ULSanitizedFileName(titleOf(notebook), id.size() + 1) + u'-' + id;
}

QString ULBackup::fingerprint(const QString &notebook)
{
    QList<FoundFile> files;
    findFiles(ULFileSystem::standardizedPath(notebook), QString(), QString(), &files);
    return fingerprintOf(files);
}

QString ULBackup::fileNameFor(const QDateTime &time)
{
    // Fixed-width fields make names sort by time: 19 December 2026 at 14:30:05 gives
    // "sauvegarde-2026-12-19-143005.zip". timeOfFileName parses this same format, so the two must
    // change together.
    return FilePrefix + time.toString(QStringLiteral("yyyy-MM-dd-HHmmss")) + FileSuffix;
}

std::optional<QDateTime> ULBackup::timeOfFileName(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^sauvegarde-(\\d{4}-\\d{2}-\\d{2}-\\d{6})(-\\d{1,3})?\\.zip$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    const QDateTime time =
        QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd-HHmmss"));
    // The pattern checks digits only: "2026-13-40-000000" matches it but is no date, and is turned
    // away here.
    if (!time.isValid())
        return std::nullopt;
    // "-2", "-3": the second and third of the same second, in that order.
    return time.addMSecs(match.captured(2).isEmpty() ? 0 : match.captured(2).mid(1).toInt());
}

std::optional<ULBackup::Info> ULBackup::readBackup(const QString &zipPath)
{
    // The name is tested before the archive is opened, so a foreign file costs no zip reading. The
    // backup's time comes from this name, not from the marker's "created" field.
    const std::optional<QDateTime> named = timeOfFileName(ULFileSystem::lastComponent(zipPath));
    if (!named)
        return std::nullopt;
    const std::optional<QByteArray> marker = ULBackupArchive::marker(zipPath);
    if (!marker)
        return std::nullopt;
    // Malformed JSON gives an empty object, whose missing format cannot equal MarkerFormat, so it
    // needs no test of its own.
    const QJsonObject object = QJsonDocument::fromJson(*marker).object();
    if (object.value(QStringLiteral("format")).toString() != MarkerFormat)
        return std::nullopt;
    Info info;
    info.path = zipPath;
    info.time = *named;
    info.size = ULFileSystem::stampOf(zipPath).size;
    info.words = quint64(object.value(QStringLiteral("words")).toDouble());
    info.title = object.value(QStringLiteral("title")).toString();
    info.fingerprint = object.value(QStringLiteral("fingerprint")).toString();
    return info;
}

QList<ULBackup::Info> ULBackup::backupsInFolder(const QString &folder)
{
    QList<Info> backups;
    QList<ULFileSystem::Entry> entries;
    if (!ULFileSystem::listDirectory(folder, &entries))
        return backups;
    for (const ULFileSystem::Entry &entry : entries) {
        if (entry.isDirectory || !timeOfFileName(entry.name))
            continue;
        if (std::optional<Info> info = readBackup(folder + u'/' + entry.name))
            backups.append(*info);
    }
    // Newest first is a promise to callers: backUp takes the first element as the latest backup.
    // Equal times, as "-2" and "-02" would give, fall back to the path so that the order stays
    // fixed.
    std::sort(backups.begin(), backups.end(), [](const Info &a, const Info &b) {
        return a.time != b.time ? a.time > b.time : a.path > b.path;
    });
    return backups;
}

int ULBackup::rotate(const QString &folder, const QDateTime &now)
{
    const QList<Info> backups = backupsInFolder(folder);
    QList<QDateTime> times;
    for (const Info &info : backups)
        times.append(info.time);
    // The answers match the backups by position, so both lists must keep the same order and length
    // until the loop ends.
    const QList<bool> kept = ULBackupRotation::kept(times, now);
    int removed = 0;
    for (int i = 0; i < backups.size(); ++i) {
        // A backup that could not be removed is not counted. It is still in the folder, so the
        // next rotation considers it again.
        if (!kept.at(i) && ULFileSystem::removeFile(backups.at(i).path))
            ++removed;
    }
    return removed;
}

namespace {

// The files as they are now, each with its bytes; a file gone since it was found is no longer
// the notebook's. `words`: those of its text files.
QList<ULBackupArchive::Entry> entriesOf(const QString &notebook, const QList<FoundFile> &files,
                                        quint64 *words)
{
    // Put in a set because every file of the notebook is looked up in it. Only files listed there
    // add to the word count.
    const QStringList textFiles = ULHistory::textFilesOfNotebook(notebook);
    const QSet<QString> texts(textFiles.begin(), textFiles.end());
    QList<ULBackupArchive::Entry> entries;
    entries.reserve(files.size());
    for (const FoundFile &file : files) {
        ULBackupArchive::Entry entry;
        entry.name = ULFileSystem::encodedPath(file.relative);
        // Every file's bytes stay in memory until the archive is built, so a backup needs at least
        // the notebook's size in memory.
        if (!ULFileSystem::readFile(notebook + u'/' + file.relative, &entry.bytes))
            continue;
        entry.stored = compressedAlready(file.relative);
        if (texts.contains(file.relative))
            *words += ULHistory::wordsOfBytes(entry.bytes);
        entries.append(entry);
    }
    return entries;
}

// What the backup says of itself, first in its archive.
QByteArray markerOf(const QString &notebook, const QDateTime &now, quint64 words,
                    qsizetype fileCount, const QList<FoundFile> &files)
{
    QJsonObject marker;
    marker.insert(QStringLiteral("format"), MarkerFormat);
    marker.insert(QStringLiteral("version"), 1);
    marker.insert(QStringLiteral("title"), titleOf(notebook));
    marker.insert(QStringLiteral("notebook"), notebook);
    marker.insert(QStringLiteral("created"), now.toUTC().toString(Qt::ISODate));
    marker.insert(QStringLiteral("words"), double(words));
    // The number of entries actually read, which is lower than the number found when a file went
    // missing in between.
    marker.insert(QStringLiteral("files"), fileCount);
    // The fingerprint of the files as found before they were read: a file changed while the
    // backup read it makes the next one differ.
    marker.insert(QStringLiteral("fingerprint"), fingerprintOf(files));
    return QJsonDocument(marker).toJson(QJsonDocument::Compact);
}

// The backup's file in the folder, numbered after its time when another has that name.
QString freePath(const QString &folder, const QDateTime &now)
{
    QString name = ULBackup::fileNameFor(now);
    // Numbering starts at 2, the first file of a second having no number: "…-143005.zip", then
    // "…-143005-2.zip". It stays below 1000 because timeOfFileName accepts at most three digits.
    for (int n = 2; ULFileSystem::exists(folder + u'/' + name) && n < 1000; ++n)
        name = ULBackup::fileNameFor(now).chopped(FileSuffix.size()) + u'-' + QString::number(n) +
               FileSuffix;
    return folder + u'/' + name;
}

} // namespace

bool ULBackup::backUp(const QString &notebookPath, const QString &folderPath, Outcome *outcome,
                      ULError *error, const QDateTime &now, bool force)
{
    const QString notebook = ULFileSystem::standardizedPath(notebookPath);
    const QString folder = ULFileSystem::standardizedPath(folderPath);
    *outcome = Outcome();
    // Tested before the folder is made, so a wrong path leaves no empty backup folder behind.
    if (!ULProject::isNotebookFolder(notebook)) {
        ULSetError(error, ULError::program(ULErrorCode::NotANotebook,
                                           ULLocalizedString("%1 n'est pas un carnet.")
                                               .arg(ULFileSystem::readablePath(notebook))));
        return false;
    }
    if (!ULFileSystem::makePath(folder, error))
        return false;
    // Temporaries of a backup killed half-way, older than any backup takes.
    ULFileSystem::removeStaleTemporaries(folder, 3600);

    const QList<Info> earlier = backupsInFolder(folder);
    // With the backup folder inside the notebook, each zip would hold all the earlier ones, and
    // writing it would change the fingerprint, so no later run would ever find the notebook
    // unchanged.
    const QString skip = ULFileSystem::resolvesInside(folder, notebook) ? folder : QString();
    QList<FoundFile> files;
    findFiles(notebook, QString(), skip, &files);
    // The check comes before packing, which rewrites history files: an unchanged notebook is left
    // untouched. This way out reports the newest backup with `made` false, and rotates nothing.
    if (!force && !earlier.isEmpty() && earlier.first().fingerprint == fingerprintOf(files)) {
        outcome->backup = earlier.first();
        return true;
    }

    // Packed, the history is a few files of differences rather than one file a version.
    {
        ULHistory history(notebook);
        if (history.open(false) && history.looseObjectCount() > 0) {
            (void)history.pack();
            // Packing replaces history files, so the first scan is out of date. The marker must
            // carry the fingerprint of the packed state, or the next run would see a change where
            // there was none. A pack that fails is ignored, and the files are taken as they then
            // stand.
            files.clear();
            findFiles(notebook, QString(), skip, &files);
        }
    }

    quint64 words = 0;
    // Kept apart from the marker's making because it fills in `words`, which the marker records.
    QList<ULBackupArchive::Entry> entries = entriesOf(notebook, files, &words);
    QByteArray zip;
    if (!ULBackupArchive::build(markerOf(notebook, now, words, entries.size(), files), entries,
                                &zip, error))
        return false;
    // The zip now has its own copy of the data, so the files' bytes can go before the write.
    // Clearing them any earlier would pull them from under libzip.
    entries.clear();

    const QString path = freePath(folder, now);
    if (!ULFileSystem::writeFileAtomically(path, zip, error))
        return false;

    outcome->made = true;
    outcome->backup.path = path;
    outcome->backup.time = now;
    outcome->backup.size = zip.size();
    outcome->backup.words = words;
    outcome->backup.title = titleOf(notebook);
    outcome->backup.fingerprint = fingerprintOf(files);
    // Rotation comes last, once the new zip is in place, so a failed build or write removes no
    // earlier backup. The new one is among those weighed.
    outcome->removed = rotate(folder, now);
    return true;
}

QString ULBackup::restoreDestination(const QString &notebook, const QString &title,
                                     const QDate &date)
{
    const QString parent = ULFileSystem::directoryOf(ULFileSystem::standardizedPath(notebook));
    // Both values are filled in by a single call to arg, so a title that contains "%2" is kept as
    // written instead of receiving the date.
    const QString base = ULSanitizedFileName(
        ULLocalizedString("%1 (sauvegarde du %2)").arg(title, date.toString(Qt::ISODate)), 4);
    QString candidate = parent + u'/' + base;
    // The name is only found free, not reserved: unpack checks again that nothing is there before
    // it creates the folder.
    for (int n = 2; ULFileSystem::kindOfEntry(candidate) != ULFileSystem::EntryKind::Missing; ++n)
        candidate = parent + u'/' + base + u' ' + QString::number(n);
    return candidate;
}

bool ULBackup::restore(const QString &zipPath, const QString &destination, ULError *error)
{
    // The name is tested along with the marker, so a genuine backup renamed to "copy.zip" is
    // refused too.
    if (!readBackup(zipPath)) {
        ULSetError(error,
                   ULError::program(ULErrorCode::BackupUnreadable,
                                    ULLocalizedString("%1 n'est pas une sauvegarde d'Umberleaf.")
                                        .arg(ULFileSystem::readablePath(zipPath))));
        return false;
    }
    return ULBackupArchive::unpack(zipPath, destination, error);
}
