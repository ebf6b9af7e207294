/*
 * Writes and reads the backup zips through libzip. Building happens wholly in memory: the marker
 * goes in first, then the files, and the finished bytes are copied out for the caller to write.
 * Reading relies on that order, since the marker is looked for at index 0 alone. Unpacking checks
 * every entry's name and type before it creates anything, and deletes the whole destination if a
 * later step fails. Entry names are handled as raw bytes on the way back, and decoded only to form
 * a path or a message.
 */
#include "ULBackupArchive.h"

#include "ULErrorCode.h"
#include "ULFileSystem.h"
#include "ULLocalization.h"

#include <QDir>

#include <sys/stat.h>
#include <zip.h>

namespace {

ULError zipError(zip_error_t *zerror, const QString &path)
{
    const QString text = QString::fromLocal8Bit(zip_error_strerror(zerror));
    const int systemError = zip_error_code_system(zerror);
    // When the operating system caused the failure, its errno is passed on as a system error.
    // Otherwise libzip's own text goes into the message.
    if (zip_error_system_type(zerror) == ZIP_ET_SYS && systemError != 0)
        return ULError::system(systemError, ULFileSystem::readablePath(path));
    return ULError::program(ULErrorCode::BackupUnreadable,
                            ULLocalizedString("La sauvegarde %1 ne peut pas être lue (%2).")
                                .arg(ULFileSystem::readablePath(path), text));
}

ULError refused(const QString &path, const QByteArray &name)
{
    return ULError::program(
        ULErrorCode::BackupEntryRefused,
        ULLocalizedString("La sauvegarde %1 contient un fichier qui sortirait du carnet : %2")
            .arg(ULFileSystem::readablePath(path),
                 ULFileSystem::readablePath(ULFileSystem::decodedPath(name))));
}

// Closes the archive on every way out of a function. zip_discard drops it without writing, which
// suits reading. It must not be copied, as both copies would discard the same archive.
struct OpenedZip
{
    zip_t *archive = nullptr;
    ~OpenedZip()
    {
        if (archive)
            zip_discard(archive);
    }
};

zip_t *openForReading(const QString &path, ULError *error)
{
    int code = 0;
    // ZIP_CHECKCONS makes libzip compare its directory with the entries' own headers, so an
    // inconsistent archive fails here rather than half-way through unpacking.
    zip_t *archive =
        zip_open(ULFileSystem::encodedPath(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        zip_error_t zerror;
        zip_error_init_with_code(&zerror, code);
        ULSetError(error, zipError(&zerror, path));
        zip_error_fini(&zerror);
    }
    return archive;
}

// The entry's bytes, read up to `cap`: a size in the header is never trusted.
bool readEntry(zip_t *archive, zip_uint64_t index, qint64 cap, QByteArray *bytes)
{
    zip_file_t *file = zip_fopen_index(archive, index, 0);
    if (!file)
        return false;
    bytes->clear();
    char buffer[65536];
    bool sound = true;
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            sound = false;
            break;
        }
        if (got == 0)
            break;
        // Tested before appending, so the result never exceeds `cap`, while an entry of exactly
        // `cap` bytes still passes. On failure `bytes` may hold the beginning of the entry and
        // must not be used.
        if (bytes->size() + got > cap) {
            sound = false;
            break;
        }
        bytes->append(buffer, qsizetype(got));
    }
    zip_fclose(file);
    return sound;
}

bool isLinkOrSpecial(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Attributes that cannot be read count as special, so the entry is refused rather than guessed
    // at.
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return true;
    if (system != ZIP_OPSYS_UNIX)
        return false;
    // Archives made on Unix keep the file mode in the upper 16 bits: 0xA1FF0000 shifts down to
    // 0120777, a symbolic link, and is refused. A type of 0 means none was recorded, and the entry
    // passes as ordinary.
    const mode_t mode = attributes >> 16;
    const mode_t type = mode & S_IFMT;
    return type != 0 && type != S_IFREG && type != S_IFDIR;
}

} // namespace

bool ULBackupArchive::build(const QByteArray &marker, const QList<Entry> &entries,
                            QByteArray *zipBytes, ULError *error)
{
    zip_error_t zerror;
    zip_error_init(&zerror);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &zerror);
    zip_t *archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &zerror) : nullptr;
    // Building in memory fails only for want of it.
    auto fail = [&](zip_error_t *) {
        // Once opened, the archive owns `target` and discarding it releases both; before that,
        // `target` is freed by itself. Callers past zip_source_keep must first free the extra
        // reference they hold.
        ULSetError(error, ULError::system(ENOMEM, QStringLiteral("zip")));
        if (archive)
            zip_discard(archive);
        else if (target)
            zip_source_free(target);
        zip_error_fini(&zerror);
        return false;
    };
    if (!archive)
        return fail(&zerror);
    // The caller's byte arrays outlive zip_close, so libzip reads them where they are.
    zip_source_keep(target);
    auto add = [&](const QByteArray &name, const QByteArray &bytes, bool stored) {
        zip_source_t *source =
            zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source)
            return false;
        const zip_int64_t index =
            zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_GUESS);
        // The archive takes over the source only when the add succeeds, so a failed one is freed
        // here.
        if (index < 0) {
            zip_source_free(source);
            return false;
        }
        // Every entry is recorded as a regular file of mode 0644, that is 0x81A40000, which
        // isLinkOrSpecial accepts. The original permissions are not kept.
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(S_IFREG | 0644) << 16);
        if (stored)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        return true;
    };
    // Must come before the files: marker() and unpack() recognise it by its place at index 0.
    if (!add(MarkerName, marker, false)) {
        zip_source_free(target);
        return fail(zip_get_error(archive));
    }
    for (const Entry &entry : entries) {
        if (!add(entry.name, entry.bytes, entry.stored)) {
            zip_source_free(target);
            return fail(zip_get_error(archive));
        }
    }
    // libzip compresses here, not when entries are added, so `marker` and the bytes in `entries`
    // must stay unchanged until this returns.
    if (zip_close(archive) != 0) {
        // A failed close leaves the archive open.
        zip_source_free(target);
        return fail(nullptr);
    }
    archive = nullptr;
    // The extra reference kept `target` alive through zip_close, which gave up the archive's own.
    // It now holds the finished zip, ready to be read back.
    bool sound = zip_source_open(target) == 0;
    zip_stat_t stat;
    zip_stat_init(&stat);
    sound = sound && zip_source_stat(target, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE);
    if (sound) {
        zipBytes->resize(qsizetype(stat.size));
        // A read shorter than the stated size counts as failure, as `zipBytes` would end in bytes
        // that were never filled.
        sound = zip_source_read(target, zipBytes->data(), stat.size) == zip_int64_t(stat.size);
    }
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&zerror);
    if (!sound)
        ULSetError(error, ULError::system(ENOMEM));
    return sound;
}

std::optional<QByteArray> ULBackupArchive::marker(const QString &zipPath)
{
    OpenedZip opened;
    opened.archive = openForReading(zipPath, nullptr);
    if (!opened.archive || zip_get_num_entries(opened.archive, 0) < 1)
        return std::nullopt;
    // The raw name is asked for so that the comparison is byte for byte, with no conversion of
    // encoding.
    const char *name = zip_get_name(opened.archive, 0, ZIP_FL_ENC_RAW);
    if (!name || QByteArray(name) != MarkerName)
        return std::nullopt;
    QByteArray bytes;
    if (!readEntry(opened.archive, 0, MarkerCap, &bytes))
        return std::nullopt;
    return bytes;
}

bool ULBackupArchive::isSafeEntryName(const QByteArray &name)
{
    if (name.isEmpty() || name.startsWith('/') || name.startsWith('\\') || name.contains('\0'))
        return false;
    QByteArray path = name;
    // One trailing slash marks a folder and is dropped: "notes/" passes as "notes", while
    // "notes//" leaves an empty component and is refused.
    if (path.endsWith('/'))
        path.chop(1);
    // A backslash separates folders for the zip tools of another system: ".." between two
    // is refused the same.
    path.replace('\\', '/');
    for (const QByteArray &component : path.split('/')) {
        if (component.isEmpty() || component == "." || component == "..")
            return false;
    }
    return true;
}

bool ULBackupArchive::unpack(const QString &zipPath, const QString &destination, ULError *error)
{
    OpenedZip opened;
    opened.archive = openForReading(zipPath, error);
    if (!opened.archive)
        return false;
    const zip_int64_t count = zip_get_num_entries(opened.archive, 0);
    QList<QByteArray> names;
    // All entries are checked before the destination is made, so one refused name leaves nothing
    // on disk.
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(opened.archive, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        const QByteArray name = raw ? QByteArray(raw) : QByteArray();
        if (!isSafeEntryName(name) || isLinkOrSpecial(opened.archive, zip_uint64_t(i))) {
            ULSetError(error, refused(zipPath, name));
            return false;
        }
        names.append(name);
    }
    // An existing destination is refused even when empty, because undo deletes the whole folder
    // and could otherwise take files that were there before.
    if (ULFileSystem::kindOfEntry(destination) != ULFileSystem::EntryKind::Missing) {
        ULSetError(error, ULError::system(EEXIST, ULFileSystem::readablePath(destination)));
        return false;
    }
    if (!ULFileSystem::makePath(destination, error))
        return false;
    auto undo = [&destination]() { QDir(destination).removeRecursively(); };
    for (zip_int64_t i = 0; i < count; ++i) {
        const QByteArray &name = names.at(i);
        // The marker describes the backup and is no part of the notebook, so it is not written
        // out.
        if (i == 0 && name == MarkerName)
            continue;
        const QString path = destination + u'/' + ULFileSystem::decodedPath(name);
        if (name.endsWith('/')) {
            if (!ULFileSystem::makePath(path, error)) {
                undo();
                return false;
            }
            continue;
        }
        QByteArray bytes;
        if (!readEntry(opened.archive, zip_uint64_t(i), EntryCap, &bytes)) {
            ULSetError(error, zipError(zip_get_error(opened.archive), zipPath));
            undo();
            return false;
        }
        // The order matters: the parent folder has to exist before the file is created, and the
        // path must pass staysWithin before any byte is written to it.
        if (!ULFileSystem::makePath(ULFileSystem::directoryOf(path), error) ||
            !ULFileSystem::staysWithin(path, destination, error) ||
            !ULFileSystem::createFile(path, bytes, error)) {
            undo();
            return false;
        }
    }
    return true;
}
