/*
 * Works on files and folders through POSIX calls, with paths held as QString in a form that can
 * carry bytes that are not UTF-8. Paths go through encodedPath on their way to the system and
 * through decodedPath on their way back, while readablePath serves the messages. A save writes a
 * hidden temporary beside its target, flushes it and renames it into place, so a reader finds
 * either the old content or the new. Functions with an error slot report failure by false or -1.
 */
#include "ULFileSystem.h"

#include "ULErrorCode.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULTextEncoding.h"

#include <QDir>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ULFileSystem {

namespace {

QByteArray native(const QString &path)
{
    return encodedPath(path);
}

// `path` is the file or folder that the failed call was about, which the message names.
bool fail(ULError *error, const QString &path, int err = errno)
{
    // The default argument reads errno at the call itself; a caller that closes or unlinks first
    // must save errno and pass it.
    ULSetError(error, ULError::system(err, readablePath(path)));
    return false;
}

// The units that stand for a byte that is not UTF-8: 0xDC00 plus the byte, so 0xE9 is kept as
// 0xDCE9. Bytes below 0x80 are plain ASCII, hence the start at 0xDC80.
bool isEscapedByte(char16_t u)
{
    return u >= 0xDC80 && u <= 0xDCFF;
}

// write() may take fewer bytes than asked, so the loop advances by what was written; a call
// interrupted by a signal is repeated. On failure errno is left for the caller.
bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Best effort: makes a rename inside the folder durable, which matters on a USB stick pulled
// out right after a save. A failure here does not undo the save.
void syncDirectory(const QString &dir)
{
    const int fd = ::open(native(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

constexpr const char *TemporaryPrefix = ".umberleaf-";
constexpr const char *TemporarySuffix = ".tmp";

// access() lets root write whatever the permission bits say, so a file with no write bit at all is
// counted as read-only first.
bool writableEntry(const QByteArray &path, const struct stat &st)
{
    return (st.st_mode & 0222) != 0 && ::access(path.constData(), W_OK) == 0;
}

} // namespace

EntryKind kindOfEntry(const QString &path)
{
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0)
        return EntryKind::Missing;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Directory;
    if (S_ISREG(st.st_mode))
        return EntryKind::File;
    return EntryKind::Other;
}

bool exists(const QString &path)
{
    struct stat st;
    // A dangling link is still an entry that a new file must not replace.
    return ::lstat(native(path).constData(), &st) == 0;
}

bool isDirectory(const QString &path)
{
    return kindOfEntry(path) == EntryKind::Directory;
}

// The caller owns the descriptor and must close it. The kind is checked on the open descriptor,
// not on the path, so the entry checked is the one that will be read.
int openRegularFile(const QString &path, ULError *error)
{
    // Non-blocking, so that a FIFO named like a page does not stop the program in open(); only
    // regular files are read, since /dev/zero behind a link would never end.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        fail(error, path);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        fail(error, path, err);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) {
            fail(error, path, EISDIR);
        } else {
            ULSetError(error, ULError{QLatin1String(ULPOSIXErrorDomain), EINVAL,
                                      readablePath(path) + QStringLiteral(": ") +
                                          ULLocalizedString(
                                              QStringLiteral("N'est pas un fichier ordinaire"))});
        }
        return -1;
    }
    // Blocking again, as any regular file is read (a network file system may make reads wait).
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int err = errno;
        ::close(fd);
        fail(error, path, err);
        return -1;
    }
    return fd;
}

// Reads in growing chunks and, after each, asks wantMore about all the bytes so far; without a
// predicate it reads to the end. The predicate is not asked at the end of the file, and `bytes` is
// assigned only on success.
bool readFilePrefix(const QString &path, QByteArray *bytes,
                    const std::function<bool(const QByteArray &)> &wantMore, ULError *error)
{
    const int fd = openRegularFile(path, error);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(error, path, err);
    }
    QByteArray out;
    // Most page files answer from their first line; a front matter rarely needs more than 1 KB.
    qsizetype chunk = wantMore ? 1024 : 4096;
    // One byte more than the size, so a file of 10000 bytes can come in one read of 10001 and the
    // next read returns 0. The size is only a hint: the loop ends at that 0.
    if (!wantMore)
        chunk = qMax<qsizetype>(chunk, st.st_size + 1);
    for (;;) {
        const qsizetype used = out.size();
        out.resize(used + chunk);
        ssize_t n;
        do {
            n = ::read(fd, out.data() + used, size_t(chunk));
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return fail(error, path, err);
        }
        out.resize(used + n);
        if (n == 0 || (wantMore && !wantMore(out)))
            break;
        if (chunk < (1 << 20))
            chunk *= 2;
    }
    ::close(fd);
    *bytes = std::move(out);
    return true;
}

bool readFile(const QString &path, QByteArray *bytes, ULError *error)
{
    return readFilePrefix(path, bytes, nullptr, error);
}

// The order of the steps matters: a temporary in the target's own folder (rename cannot cross file
// systems), mode, bytes, fsync, close, rename. A failure up to the rename removes the temporary
// and leaves the target as it was. Success brings a new inode, so other hard links keep the old
// content.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, ULError *error,
                         LinkAtPath links)
{
    QString target = path;
    struct stat st;
    const bool existed = ::lstat(native(path).constData(), &st) == 0;
    if (existed && S_ISLNK(st.st_mode)) {
        if (links == LinkAtPath::Refuse) {
            ULSetError(error, ULError{QLatin1String(ULPOSIXErrorDomain), ELOOP,
                                      ULFormat(ULLocalizedString(QStringLiteral(
                                                   "« %@ » est un lien symbolique : rien n'a été "
                                                   "écrit, ni à sa place ni dans le fichier qu'il "
                                                   "désigne.")),
                                               {readablePath(path)})});
            return false;
        }
        // Followed: the file the link names is replaced, the link stays.
        char resolved[PATH_MAX];
        if (links == LinkAtPath::Follow && ::realpath(native(path).constData(), resolved))
            target = decodedPath(resolved);
    }
    // The entry that the rename replaces, never what a link there names (Replace).
    struct stat targetStat;
    // For a link under Replace this is false, so the new file gets a fresh mode and not the
    // link's.
    const bool targetExists =
        ::lstat(native(target).constData(), &targetStat) == 0 && !S_ISLNK(targetStat.st_mode);
    if (targetExists && S_ISDIR(targetStat.st_mode))
        return fail(error, path, EISDIR);

    const QString dir = directoryOf(target);
    // Hidden, so that no listing shows it; made with open(O_EXCL) under a fresh random name.
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        // Of fixed length, so that a page whose name is as long as the system allows can
        // still be saved.
        temp = native(dir) + '/' + TemporaryPrefix +
               QByteArray::number(QRandomGenerator::global()->generate64(), 36) + TemporarySuffix;
        // A new file gets the mode the kernel gives 0666 under the umask (and a default ACL);
        // a replaced one first none for others, then its own mode, before any byte is in.
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    targetExists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(error, path);
    }
    if (fd < 0)
        return fail(error, path, EEXIST);
    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(temp.constData());
        return fail(error, path, err);
    };
    // EPERM is let through, so that a file system which refuses modes does not block the save. The
    // mask keeps the setuid, setgid and sticky bits beside the permissions.
    if (targetExists && ::fchmod(fd, targetStat.st_mode & 07777) != 0 && errno != EPERM)
        return abandon(errno);
    if (!writeAll(fd, bytes.constData(), bytes.size()))
        return abandon(errno);
    if (::fsync(fd) != 0)
        return abandon(errno);
    // Some file systems, NFS among them, report a failed write only at close. The descriptor must
    // not be closed twice, so `abandon` is not used from here on.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return fail(error, path, err);
    }
    if (::rename(temp.constData(), native(target).constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return fail(error, path, err);
    }
    syncDirectory(dir);
    return true;
}

bool staysWithin(const QString &path, const QString &root, ULError *error)
{
    // Unresolvable (a stick pulled out): the write itself tells the system's reason.
    const QString real = resolvedPath(path);
    const QString realRoot = resolvedPath(root);
    if (real.isEmpty() || realRoot.isEmpty() || resolvesInside(path, root))
        return true;
    ULSetError(error, ULError::program(ULErrorCode::OutsideNotebook,
                                       ULFormat(ULLocalizedString(QStringLiteral(
                                                    "« %@ » mène hors du carnet : rien n'y a été "
                                                    "écrit.")),
                                                {lastComponent(path)})));
    return false;
}

// A rename needs rights on the folder, not on the file it replaces, so it would overwrite a
// read-only page; hence the explicit check of the file. A path with no file yet skips it.
bool writeFileAtomicallyWithin(const QString &path, const QByteArray &bytes, const QString &root,
                               ULError *error)
{
    if (!staysWithin(path, root, error))
        return false;
    struct stat st;
    if (::stat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
        !writableEntry(native(path), st))
        return fail(error, path, EACCES);
    return writeFileAtomically(path, bytes, error, LinkAtPath::Follow);
}

// O_EXCL makes the system refuse an existing entry, even a dangling link, so nothing is
// overwritten. The bytes go straight under the final name, and a failure removes the partial file.
bool createFile(const QString &path, const QByteArray &bytes, ULError *error)
{
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(error, path);
    if (!writeAll(fd, bytes.constData(), bytes.size()) || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(native(path).constData());
        return fail(error, path, err);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(native(path).constData());
        return fail(error, path, err);
    }
    syncDirectory(directoryOf(path));
    return true;
}

// Follows links; a path that stat cannot reach gives the default stamp. An atomic save over a file
// changes the inode, so the stamps before and after it differ even if size and time agree.
Stamp stampOf(const QString &path)
{
    Stamp stamp;
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    stamp.inode = quint64(st.st_ino);
    stamp.device = quint64(st.st_dev);
    return stamp;
}

bool isWritable(const QString &path)
{
    struct stat st;
    const QByteArray name = native(path);
    return ::stat(name.constData(), &st) == 0 && writableEntry(name, st);
}

// Also serves a file about to be created: on ENOENT the folder is resolved and the last component
// put back. It bridges only that one missing level; if the folder is missing too, or on any other
// error, the result is empty.
QString resolvedPath(const QString &path)
{
    char resolved[PATH_MAX];
    if (::realpath(native(path).constData(), resolved))
        return decodedPath(resolved);
    if (errno != ENOENT)
        return QString();
    const QString clean = standardizedPath(path);
    const QString folder = directoryOf(clean);
    if (folder == clean || !::realpath(native(folder).constData(), resolved))
        return QString();
    const QString base = decodedPath(resolved);
    return (base == QLatin1String("/") ? base : base + u'/') + lastComponent(clean);
}

bool resolvesInside(const QString &path, const QString &root)
{
    const QString real = resolvedPath(path);
    const QString realRoot = resolvedPath(root);
    if (real.isEmpty() || realRoot.isEmpty())
        return false;
    // The root folder is answered here, because adding a slash to it below would give "//", which
    // no resolved path starts with.
    if (real == realRoot || realRoot == QLatin1String("/"))
        return true;
    // The slash keeps a sibling out: "/home/book2/a.md" starts with "/home/book" but not with
    // "/home/book/".
    return real.startsWith(realRoot + u'/');
}

// Looks at this one folder, not below it, for regular files that carry both marks of a temporary.
// The minimum age spares the temporary of a save still running. A file that cannot be removed is
// not counted.
int removeStaleTemporaries(const QString &folder, qint64 minimumAgeSeconds)
{
    QList<Entry> entries;
    if (!listDirectory(folder, &entries))
        return 0;
    const time_t now = ::time(nullptr);
    int removed = 0;
    for (const Entry &entry : entries) {
        const QByteArray name = native(entry.name);
        if (entry.isDirectory || !name.startsWith(TemporaryPrefix) ||
            !name.endsWith(TemporarySuffix))
            continue;
        const QByteArray path = native(folder) + '/' + name;
        struct stat st;
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
            now - st.st_mtime >= minimumAgeSeconds && ::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}

// Climbs to the nearest existing folder, then makes the missing ones on the way back: with "/a"
// there, "/a/b/c" makes "/a/b" first. Folders already made stay if a later one fails.
bool makePath(const QString &path, ULError *error)
{
    const QString clean = standardizedPath(path);
    if (isDirectory(clean))
        return true;
    const QString parent = directoryOf(clean);
    if (parent != clean && !makePath(parent, error))
        return false;
    if (::mkdir(native(clean).constData(), 0777) != 0) {
        const int err = errno;
        // Someone else may have made the folder since the check above, which is as good; otherwise
        // something that is no folder holds the name, told as ENOTDIR.
        if (err == EEXIST && isDirectory(clean))
            return true;
        return fail(error, clean, err == EEXIST ? ENOTDIR : err);
    }
    return true;
}

bool moveItem(const QString &from, const QString &to, ULError *error)
{
    // renameat2(RENAME_NOREPLACE) would be exact, but not every file system of a USB stick has
    // it; the check below leaves only a tiny window on a single-user desktop.
    struct stat a, b;
    if (::lstat(native(to).constData(), &b) == 0) {
        // Both names can lead to one entry when only the letter case changes on a file system that
        // ignores case, as from "page.md" to "Page.md"; that is no collision.
        const bool sameEntry = ::lstat(native(from).constData(), &a) == 0 &&
                               a.st_dev == b.st_dev && a.st_ino == b.st_ino;
        if (!sameEntry)
            return fail(error, to, EEXIST);
    }
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        return fail(error, from);
    syncDirectory(directoryOf(to));
    return true;
}

// Unlike moveItem, replaces an existing file at `to` without asking, in a single rename.
bool replaceItem(const QString &from, const QString &to, ULError *error)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        return fail(error, from);
    syncDirectory(directoryOf(to));
    return true;
}

bool removeFile(const QString &path, ULError *error)
{
    if (::unlink(native(path).constData()) != 0)
        return fail(error, path);
    return true;
}

// Goes through memory whole and, through createFile, refuses an existing `to`; mode and times are
// not carried over.
bool copyFile(const QString &from, const QString &to, ULError *error)
{
    QByteArray bytes;
    return readFile(from, &bytes, error) && createFile(to, bytes, error);
}

bool listDirectory(const QString &path, QList<Entry> *entries, ULError *error)
{
    DIR *dir = ::opendir(native(path).constData());
    if (!dir)
        return fail(error, path);
    entries->clear();
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // must be zero before the loop starts.
    errno = 0;
    while (struct dirent *d = ::readdir(dir)) {
        const char *name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        Entry entry;
        entry.name = decodedPath(QByteArrayView(name));
        if (d->d_type == DT_DIR) {
            entry.isDirectory = true;
        } else if (d->d_type == DT_UNKNOWN || d->d_type == DT_LNK) {
            struct stat st;
            const QByteArray full = native(path) + '/' + name;
            entry.isDirectory = ::stat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode);
            // A dangling or looping link fails here; that is no error of the listing.
            errno = 0;
        }
        entries->append(entry);
    }
    const int err = errno;
    ::closedir(dir);
    if (err != 0)
        return fail(error, path, err);
    return true;
}

// The reverse of decodedPath: an escaped unit becomes its single byte again, the rest UTF-8. "é"
// gives the bytes C3 A9, while the unit 0xDCE9 gives E9 alone.
QByteArray encodedPath(const QString &path)
{
    QByteArray out;
    out.reserve(path.size());
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = path.at(i).unicode();
        if (u < 0x80) {
            out += char(u);
        } else if (isEscapedByte(u)) {
            out += char(u - 0xDC00);
        } else if (QChar::isHighSurrogate(u) && i + 1 < size && path.at(i + 1).isLowSurrogate()) {
            out += QString(path.constData() + i, 2).toUtf8();
            // Skips the low half, which could lie between 0xDC80 and 0xDCFF and be taken for an
            // escaped byte.
            ++i;
        } else if (QChar::isSurrogate(u)) {
            out += "\xEF\xBF\xBD"; // U+FFFD: a lone half of a pair has no bytes of its own
        } else {
            out += QString(QChar(u)).toUtf8();
        }
    }
    return out;
}

QString decodedPath(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    QString out;
    out.reserve(size);
    for (qsizetype i = 0; i < size;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out += QLatin1Char(char(c));
            ++i;
            continue;
        }
        const int n = ULTextEncoding::utf8SequenceLength(p + i, size - i);
        // No valid sequence starts here: this one byte is escaped and the scan resumes at the
        // next, so encodedPath can give the byte back.
        if (n == 0) {
            out += QChar(char16_t(0xDC00 + c));
            ++i;
            continue;
        }
        out += QStringView(QChar::fromUcs4(ULTextEncoding::utf8CodePoint(p + i, n)));
        i += n;
    }
    return out;
}

// For display only: an escaped byte shows as its Windows-1252 character, so 0xDCE9 reads "é". The
// result may no longer name the file and must not go back to a system call.
QString readablePath(const QString &path)
{
    QString out = path;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i; // a character past U+FFFF, whose second half may look like a byte
        else if (isEscapedByte(c.unicode()))
            out[i] = ULTextEncoding::windows1252Character(char(c.unicode() - 0xDC00));
    }
    return out;
}

// Works on the text alone: "a.md" gives ".", "/a.md" gives "/" and "/b/a.md" gives "/b". A
// trailing slash is not skipped, so "/b/" gives "/b".
QString directoryOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

// Trailing slashes go first, so "/b/c/" gives "c"; "/" gives an empty name.
QString lastComponent(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

// Makes the path absolute and tidies it as text, without resolving links: in the folder "/home",
// "a/./b/../c.md" becomes "/home/a/c.md". An empty path stays empty.
QString standardizedPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    // By hand rather than through QDir, which turns the bytes of a name that is not UTF-8
    // into U+FFFD and so names another file.
    QString absolute = path;
    if (!path.startsWith(u'/')) {
        QByteArray cwd(PATH_MAX, '\0');
        if (::getcwd(cwd.data(), size_t(cwd.size())))
            absolute = decodedPath(QByteArrayView(cwd.constData())) + u'/' + path;
        else
            absolute = QDir::currentPath() + u'/' + path;
    }
    QStringList parts;
    for (const QString &part : absolute.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            // At the top there is nothing left to remove, so "/../a" gives "/a".
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return u'/' + parts.join(u'/');
}

} // namespace ULFileSystem
