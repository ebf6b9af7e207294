#include "ULFileSystem.h"

#include "ULFormat.h"
#include "ULLocalization.h"

#include <QDir>
#include <QFileInfo>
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
    return QFile::encodeName(path);
}

bool fail(ULError *error, int err = errno)
{
    ULSetError(error, ULError::system(err));
    return false;
}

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

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool writableEntry(const QByteArray &path, const struct stat &st)
{
    return (st.st_mode & 0222) != 0 && ::access(path.constData(), W_OK) == 0;
}

// The error code of a write refused because it would leave the notebook.
constexpr int OutsideRootCode = 2;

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

bool readFilePrefix(const QString &path, QByteArray *bytes,
                    const std::function<bool(const QByteArray &)> &wantMore, ULError *error)
{
    // Non-blocking, so that a FIFO named like a page does not stop the program in open(); only
    // regular files are read, since /dev/zero behind a link would never end.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(error);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(error, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(error, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    QByteArray out;
    // Most page files answer from their first line; a front matter rarely needs more than 1 KB.
    qsizetype chunk = wantMore ? 1024 : 4096;
    if (!wantMore && S_ISREG(st.st_mode))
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
            return fail(error, err);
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

bool writeFileAtomically(const QString &path, const QByteArray &bytes, ULError *error)
{
    QString target = path;
    struct stat st;
    const bool existed = ::lstat(native(path).constData(), &st) == 0;
    if (existed && S_ISLNK(st.st_mode)) {
        // Write through a link to the file it names, rather than replacing the link.
        char resolved[PATH_MAX];
        if (::realpath(native(path).constData(), resolved))
            target = QFile::decodeName(resolved);
    }
    struct stat targetStat;
    const bool targetExists = ::stat(native(target).constData(), &targetStat) == 0;
    if (targetExists && S_ISDIR(targetStat.st_mode))
        return fail(error, EISDIR);

    const QString dir = directoryOf(target);
    // Hidden, so that no listing shows it; made with open(O_EXCL) under a fresh random name.
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        // Of fixed length, so that a page whose name is as long as the system allows can
        // still be saved.
        temp = native(dir) + '/' + TemporaryPrefix +
               QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
               TemporarySuffix;
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return fail(error);
    }
    if (fd < 0)
        return fail(error, EEXIST);
    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(temp.constData());
        return fail(error, err);
    };
    const mode_t mode = targetExists ? (targetStat.st_mode & 07777) : newFileMode();
    if (::fchmod(fd, mode) != 0 && errno != EPERM)
        return abandon(errno);
    if (!writeAll(fd, bytes.constData(), bytes.size()))
        return abandon(errno);
    if (::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return fail(error, err);
    }
    if (::rename(temp.constData(), native(target).constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return fail(error, err);
    }
    syncDirectory(dir);
    return true;
}

bool writeFileAtomicallyWithin(const QString &path, const QByteArray &bytes, const QString &root,
                               ULError *error)
{
    // Unresolvable (a stick pulled out): the write itself tells the system's reason.
    const QString real = resolvedPath(path);
    const QString realRoot = resolvedPath(root);
    if (!real.isEmpty() && !realRoot.isEmpty() && !resolvesInside(path, root)) {
        ULSetError(error,
                   ULError::program(OutsideRootCode,
                                    ULFormat(ULLocalizedString(QStringLiteral(
                                                 "« %@ » mène hors du carnet : rien n'y a été "
                                                 "écrit.")),
                                             {lastComponent(path)})));
        return false;
    }
    struct stat st;
    if (::stat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
        !writableEntry(native(path), st))
        return fail(error, EACCES);
    return writeFileAtomically(path, bytes, error);
}

bool createFile(const QString &path, const QByteArray &bytes, ULError *error)
{
    const int fd =
        ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode());
    if (fd < 0)
        return fail(error);
    if (!writeAll(fd, bytes.constData(), bytes.size()) || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(native(path).constData());
        return fail(error, err);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(native(path).constData());
        return fail(error, err);
    }
    syncDirectory(directoryOf(path));
    return true;
}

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

QString resolvedPath(const QString &path)
{
    char resolved[PATH_MAX];
    if (::realpath(native(path).constData(), resolved))
        return QFile::decodeName(resolved);
    if (errno != ENOENT)
        return QString();
    const QString clean = standardizedPath(path);
    const QString folder = directoryOf(clean);
    if (folder == clean || !::realpath(native(folder).constData(), resolved))
        return QString();
    const QString base = QFile::decodeName(resolved);
    return (base == QLatin1String("/") ? base : base + u'/') + lastComponent(clean);
}

bool resolvesInside(const QString &path, const QString &root)
{
    const QString real = resolvedPath(path);
    const QString realRoot = resolvedPath(root);
    if (real.isEmpty() || realRoot.isEmpty())
        return false;
    if (real == realRoot || realRoot == QLatin1String("/"))
        return true;
    return real.startsWith(realRoot + u'/');
}

int removeStaleTemporaries(const QString &folder, qint64 minimumAgeSeconds)
{
    QList<Entry> entries;
    if (!listDirectory(folder, &entries))
        return 0;
    const time_t now = ::time(nullptr);
    int removed = 0;
    for (const Entry &entry : entries) {
        const QByteArray name = QFile::encodeName(entry.name);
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
        if (err == EEXIST && isDirectory(clean))
            return true;
        return fail(error, err == EEXIST ? ENOTDIR : err);
    }
    return true;
}

bool moveItem(const QString &from, const QString &to, ULError *error)
{
    // renameat2(RENAME_NOREPLACE) would be exact, but not every file system of a USB stick has
    // it; the check below leaves only a tiny window on a single-user desktop.
    struct stat a, b;
    if (::lstat(native(to).constData(), &b) == 0) {
        const bool sameEntry = ::lstat(native(from).constData(), &a) == 0 &&
                               a.st_dev == b.st_dev && a.st_ino == b.st_ino;
        if (!sameEntry)
            return fail(error, EEXIST);
    }
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        return fail(error);
    syncDirectory(directoryOf(to));
    return true;
}

bool replaceItem(const QString &from, const QString &to, ULError *error)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        return fail(error);
    syncDirectory(directoryOf(to));
    return true;
}

bool removeFile(const QString &path, ULError *error)
{
    if (::unlink(native(path).constData()) != 0)
        return fail(error);
    return true;
}

bool copyFile(const QString &from, const QString &to, ULError *error)
{
    QByteArray bytes;
    return readFile(from, &bytes, error) && createFile(to, bytes, error);
}

bool listDirectory(const QString &path, QList<Entry> *entries, ULError *error)
{
    DIR *dir = ::opendir(native(path).constData());
    if (!dir)
        return fail(error);
    entries->clear();
    errno = 0;
    while (struct dirent *d = ::readdir(dir)) {
        const char *name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        Entry entry;
        entry.name = QFile::decodeName(name);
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
        return fail(error, err);
    return true;
}

QString directoryOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString lastComponent(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

QString standardizedPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QDir(path).absolutePath());
}

} // namespace ULFileSystem
