#pragma once

#include "ULError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

// The file operations of the notebook storage, straight on the system calls, so that every
// failure reaches the caller with the operating system's own error and message.
namespace ULFileSystem {

enum class EntryKind { Missing, File, Directory, Other };

// What stands at `path` (symbolic links followed).
EntryKind kindOfEntry(const QString &path);
bool exists(const QString &path);
bool isDirectory(const QString &path);

// Opens a regular file for reading (close-on-exec), or fails without waiting: a FIFO, a device
// or a socket named like a page or a cover is refused with EINVAL (a folder with EISDIR) rather
// than left to block open() or read() for good. The descriptor is the caller's to close.
[[nodiscard]] int openRegularFile(const QString &path, ULError *error = nullptr);
// Only regular files are read (see openRegularFile).
[[nodiscard]] bool readFile(const QString &path, QByteArray *bytes, ULError *error = nullptr);
// Reads the file from the start in growing chunks while `wantMore` says the bytes so far are not
// enough; stops at the end of the file.
[[nodiscard]] bool readFilePrefix(const QString &path, QByteArray *bytes,
                                  const std::function<bool(const QByteArray &)> &wantMore,
                                  ULError *error = nullptr);

// What the atomic writer does when `path` itself is a symbolic link.
enum class LinkAtPath {
    // Nothing is written and the error is ELOOP: a destination typed or chosen by the writer
    // may be a link planted towards a file of someone else (in a shared /tmp, say), which a
    // write through it would replace, as root too.
    Refuse,
    // The link itself gives way to the new file; the file it named is left alone.
    Replace,
    // The file the link names is replaced and the link kept: a notebook's pages may be links to
    // one another. Only for pages; writeFileAtomicallyWithin checks where the link leads.
    Follow,
};

// Writes the bytes to a hidden temporary file beside `path`, flushes it to the device and then
// renames it over `path`: after any failure the old file is intact and no temporary is left.
// A new file gets mode 0666 less the process umask, applied by the kernel: the umask is never
// changed, as another thread may be creating a file at the same moment.
[[nodiscard]] bool writeFileAtomically(const QString &path, const QByteArray &bytes,
                                       ULError *error = nullptr,
                                       LinkAtPath links = LinkAtPath::Refuse);
// The same for a notebook's own files, links followed (LinkAtPath::Follow) but refused when
// `path` (through a link of its own or of a folder above it) leads out of the folder `root`, as
// a received notebook must not turn edits into writes elsewhere, and refused with EACCES for a
// file that isWritable() denies rather than renamed over it.
[[nodiscard]] bool writeFileAtomicallyWithin(const QString &path, const QByteArray &bytes,
                                             const QString &root, ULError *error = nullptr);
// Writes a new file, flushed to the device; fails with EEXIST rather than replace anything.
[[nodiscard]] bool createFile(const QString &path, const QByteArray &bytes,
                              ULError *error = nullptr);

// What tells one state of a file from another (links followed); `exists` false when nothing
// can be found at the path.
struct Stamp
{
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0; // since the epoch
    quint64 inode = 0;
    quint64 device = 0;

    bool operator==(const Stamp &other) const
    {
        return exists == other.exists && size == other.size && modifiedNs == other.modifiedNs &&
               inode == other.inode && device == other.device;
    }
    bool operator!=(const Stamp &other) const { return !(*this == other); }
};
Stamp stampOf(const QString &path);

// Whether the entry may be changed as its owner would expect from its permissions: the
// system allows it and at least one write bit is set. The system alone would let root
// replace a file marked read-only (0444), which its owner meant to protect.
bool isWritable(const QString &path);
// The path with every link resolved; for a missing last component, its folder's real path
// with the name added. Empty when the folder cannot be resolved either.
QString resolvedPath(const QString &path);
// Whether the real path of `path` lies inside the real path of the folder `root`.
bool resolvesInside(const QString &path, const QString &root);
// Whether a write to `path` stays inside `root` once links are followed; when it would leave,
// false with the error that says so. A path that cannot be resolved yet is let through: the
// write itself then tells the system's reason.
[[nodiscard]] bool staysWithin(const QString &path, const QString &root, ULError *error = nullptr);

// Removes the hidden temporaries of writeFileAtomically that a program killed in the middle of a
// save left in `folder`, once they are older than `minimumAgeSeconds` (so never one that a save
// is writing now). Returns how many went.
int removeStaleTemporaries(const QString &folder, qint64 minimumAgeSeconds);

// Creates the folder and its missing parents; an existing folder is accepted.
[[nodiscard]] bool makePath(const QString &path, ULError *error = nullptr);
// Renames without replacing: fails with EEXIST when `to` exists (unless it is `from` itself
// under another letter case on a case-insensitive volume).
[[nodiscard]] bool moveItem(const QString &from, const QString &to, ULError *error = nullptr);
// Renames over `to`, replacing what stands there in one step.
[[nodiscard]] bool replaceItem(const QString &from, const QString &to, ULError *error = nullptr);
[[nodiscard]] bool removeFile(const QString &path, ULError *error = nullptr);
// Copies a file's bytes to a new file `to` (which must not exist), flushed to the device.
[[nodiscard]] bool copyFile(const QString &from, const QString &to, ULError *error = nullptr);

struct Entry
{
    QString name;
    bool isDirectory = false;
};
// The entries directly inside a folder, "." and ".." left out.
[[nodiscard]] bool listDirectory(const QString &path, QList<Entry> *entries,
                                 ULError *error = nullptr);

// Paths as the system has them, bytes, and as text: valid UTF-8 sequences are their characters
// and every other byte (a name written by an older system in Latin-1) the lone surrogate
// U+DC80..U+DCFF that encodes back to that byte, so that any name opens under its own bytes.
QByteArray encodedPath(const QString &path);
QString decodedPath(QByteArrayView bytes);
// The path to show: each byte that is not UTF-8 read as Windows-1252 ("été" rather than two
// unprintable marks). Not a path to open.
QString readablePath(const QString &path);

// The folder of a path and its last component.
QString directoryOf(const QString &path);
QString lastComponent(const QString &path);
// Absolute path with "." and ".." folded away and no trailing slash; links are not resolved.
QString standardizedPath(const QString &path);

} // namespace ULFileSystem
