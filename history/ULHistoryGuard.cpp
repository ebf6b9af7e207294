/*
 * Reads a git repository's files straight from disk and judges whether they have the expected
 * form; the only results kept from one call to the next are in the table of checked objects that
 * the caller passes in. checkLooseObjects() lists the object files, skips those whose stamp is
 * unchanged and hands the others to checkLooseObject(), which inflates each and compares it with
 * the size in its own header. The checks of configuration, links and set-up files don't depend on
 * this or on one another, so they can run in any order. configIsOwn() and holdsNoVersion() work
 * from short lists of what is accepted and answer false to anything else.
 */
#include "ULHistoryGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <zlib.h>

#include <cerrno>

namespace {

// Past this, an object is no page a writer wrote: its inflate would only cost time.
constexpr qint64 LargestObject = qint64(1) << 30;
// A repository's configuration written by git or the program is a few lines.
constexpr qsizetype LargestConfig = 64 * 1024;

// Capitals are refused, since git names loose objects in lower case. An empty text passes, so the
// callers test the length too.
bool isHex(const QString &text)
{
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// The loose objects' files, as the objects' folders hold them (a write cut short leaves a
// temporary beside them: it is no object).
QStringList looseObjectFiles(const QString &repository)
{
    QStringList files;
    const QString objects = repository + QStringLiteral("/objects");
    QList<ULFileSystem::Entry> folders;
    if (!ULFileSystem::listDirectory(objects, &folders))
        return files;
    for (const ULFileSystem::Entry &folder : std::as_const(folders)) {
        // Git splits an object's 40 digits into a folder named by the first 2 and a file named by
        // the other 38. The length test also leaves out "info" and "pack", which lie beside those
        // folders.
        if (!folder.isDirectory || folder.name.size() != 2 || !isHex(folder.name))
            continue;
        QList<ULFileSystem::Entry> entries;
        if (!ULFileSystem::listDirectory(objects + u'/' + folder.name, &entries))
            continue;
        for (const ULFileSystem::Entry &entry : std::as_const(entries)) {
            if (entry.name.size() == 38 && isHex(entry.name))
                files.append(objects + u'/' + folder.name + u'/' + entry.name);
        }
    }
    return files;
}

// Takes the text before the NUL: "blob 12" sets `size` to 12. A sign or a second space is refused,
// because whatever follows the first space must be digits. `size` is written only on success.
bool parseHeader(const QByteArray &header, qint64 *size)
{
    const qsizetype space = header.indexOf(' ');
    if (space < 0)
        return false;
    const QByteArray type = header.left(space);
    if (type != "commit" && type != "tree" && type != "blob" && type != "tag")
        return false;
    const QByteArray digits = header.mid(space + 1);
    // Twelve digits keep the value below 10^12, so the sum below cannot overflow a qint64; the
    // real limit is tested after it.
    if (digits.isEmpty() || digits.size() > 12)
        return false;
    qint64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > LargestObject)
        return false;
    *size = value;
    return true;
}

// Compares the words as they are, so the value must already be in lower case.
bool isBoolean(const QString &value)
{
    static const QSet<QString> words{QStringLiteral("true"), QStringLiteral("false"),
                                     QStringLiteral("yes"),  QStringLiteral("no"),
                                     QStringLiteral("on"),   QStringLiteral("off"),
                                     QStringLiteral("1"),    QStringLiteral("0")};
    return words.contains(value);
}

// A null value stands for a key written without "=", which git reads as true.
bool isTrue(const QString &value)
{
    return value.isNull() || value == u"true" || value == u"yes" || value == u"on" ||
           value == u"1";
}

} // namespace

// Inflates in pieces of 64 KiB and keeps only the header and a count of the body's bytes, so a
// large object takes no more memory once inflated. For "blob 3", a NUL and "abc", 10 bytes come
// out: the header and its NUL use 7, and the 3 left match the announced size.
ULHistoryGuard::Verdict ULHistoryGuard::checkLooseObject(const QString &file, int *err)
{
    QByteArray bytes;
    ULError error;
    if (!ULFileSystem::readFile(file, &bytes, &error)) {
        if (error.domain == QLatin1String(ULPOSIXErrorDomain) && error.code == ENOENT)
            return Verdict::Sound; // packed since it was listed
        // Something that is no regular file where an object goes cannot be read as one.
        if (error.domain == QLatin1String(ULPOSIXErrorDomain) &&
            (error.code == EINVAL || error.code == EISDIR))
            return Verdict::Damaged;
        if (err)
            *err = error.code;
        return Verdict::Unreadable;
    }
    z_stream stream{};
    // A failure here comes from zlib and not from the file, so the object is not called damaged.
    // `err` is left untouched, as no read failed.
    if (inflateInit(&stream) != Z_OK)
        return Verdict::Unreadable;
    stream.next_in = reinterpret_cast<Bytef *>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    QByteArray header;
    bool inHeader = true;
    qint64 expected = 0;
    qint64 body = 0;
    bool damaged = false;
    int result = Z_OK;
    unsigned char out[64 * 1024];
    while (result != Z_STREAM_END && !damaged) {
        stream.next_out = out;
        stream.avail_out = sizeof out;
        const uInt inputBefore = stream.avail_in;
        result = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = sizeof out - stream.avail_out;
        // A stream cut short makes no more progress: zlib says so (Z_BUF_ERROR), and a call
        // that neither took nor gave a byte is taken for the same, so this loop always ends.
        if ((result != Z_OK && result != Z_STREAM_END) ||
            (produced == 0 && stream.avail_in == inputBefore && result != Z_STREAM_END)) {
            damaged = true;
            break;
        }
        size_t used = 0;
        if (inHeader) {
            // The header is gathered across pieces, since its NUL may come in a later one. The
            // longest that parseHeader() accepts is "commit " and 12 digits, 19 bytes, so the
            // limit of 32 only stops streams that hold no header.
            while (used < produced && out[used] != 0 && header.size() < 32)
                header.append(char(out[used++]));
            if (used < produced && out[used] == 0) {
                ++used;
                inHeader = false;
                damaged = !parseHeader(header, &expected);
            } else if (header.size() >= 32) {
                damaged = true;
            }
        }
        body += qint64(produced - used);
        // Stopping at the first piece that passes the announced size bounds the work when a small
        // file inflates to far more than it says.
        if (body > expected && !inHeader)
            damaged = true;
    }
    // Bytes after the stream's end are no part of an object git wrote.
    damaged = damaged || inHeader || body != expected || stream.avail_in != 0;
    // The loop is left by `break` or by its condition, so zlib's state is freed here; a return
    // inside the loop would leak it.
    inflateEnd(&stream);
    return damaged ? Verdict::Damaged : Verdict::Sound;
}

// `checked` must not be null, and it is replaced only once the whole list has passed. After a bad
// object it stays as it was, so the objects that passed in this call are checked again next time.
// `damaged` gets the path for an Unreadable verdict too: the verdict tells the two apart.
ULHistoryGuard::Verdict ULHistoryGuard::checkLooseObjects(const QString &repository,
                                                          Checked *checked, QString *damaged,
                                                          int *err)
{
    Checked seen;
    for (const QString &file : looseObjectFiles(repository)) {
        // The stamp is taken before the read. If the file changes in between, the table holds the
        // older stamp and the next call checks the object again; a stamp taken afterwards could
        // vouch for bytes that were not read.
        const ULFileSystem::Stamp stamp = ULFileSystem::stampOf(file);
        if (!stamp.exists)
            continue;
        const auto known = checked->constFind(file);
        if (known == checked->constEnd() || *known != stamp) {
            const Verdict verdict = checkLooseObject(file, err);
            if (verdict != Verdict::Sound) {
                if (damaged)
                    *damaged = file;
                return verdict;
            }
        }
        seen.insert(file, stamp);
    }
    // Objects packed since are forgotten.
    *checked = seen;
    return Verdict::Sound;
}

int ULHistoryGuard::countLooseObjects(const QString &repository)
{
    return int(looseObjectFiles(repository).size());
}

// Keep this within what configIsOwn() accepts: a key added only here would make the program's own
// repository fail that check.
QByteArray ULHistoryGuard::ownConfig()
{
    return QByteArrayLiteral("[core]\n"
                             "\trepositoryformatversion = 0\n"
                             "\tfilemode = true\n"
                             "\tbare = true\n");
}

bool ULHistoryGuard::configIsOwn(const QString &repository)
{
    const QString path = repository + QStringLiteral("/config");
    if (ULFileSystem::kindOfEntry(path) == ULFileSystem::EntryKind::Missing)
        return true;
    QByteArray bytes;
    // The size on disk comes first, so that a huge file is not loaded; the bytes are measured
    // again because the file may have grown since.
    if (ULFileSystem::stampOf(path).size > LargestConfig ||
        !ULFileSystem::readFile(path, &bytes) || bytes.size() > LargestConfig)
        return false;
    // The keys git writes into a bare repository of its own, and nothing it would act on.
    static const QSet<QString> booleans{
        QStringLiteral("filemode"), QStringLiteral("logallrefupdates"),
        QStringLiteral("ignorecase"), QStringLiteral("precomposeunicode"),
        QStringLiteral("symlinks")};
    bool inCore = false;
    const QString text = QString::fromUtf8(bytes);
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        // Quotes, escapes and continued lines are how a value hides what it holds.
        if (line.contains(u'"') || line.contains(u'\\'))
            return false;
        if (line.startsWith(u'[')) {
            // The section's name must fill the line: "[core] bare = true" is refused, although git
            // would read it.
            if (line.compare(QStringLiteral("[core]"), Qt::CaseInsensitive) != 0)
                return false;
            inCore = true;
            continue;
        }
        if (!inCore)
            return false;
        const qsizetype equals = line.indexOf(u'=');
        // Git ignores case in keys and in these boolean words, so "Bare = TRUE" is compared as
        // "bare" and "true".
        const QString key = (equals < 0 ? line : line.left(equals)).trimmed().toLower();
        const QString value = equals < 0 ? QString() : line.mid(equals + 1).trimmed().toLower();
        // Git would end the value at such a sign and take the rest as a comment. Refusing the line
        // avoids having to cut it exactly as git does.
        if (value.contains(u'#') || value.contains(u';'))
            return false;
        if (key == u"repositoryformatversion") {
            if (value != u"0")
                return false;
        } else if (key == u"bare") {
            if (!isTrue(value))
                return false;
        } else if (!booleans.contains(key) || !(value.isNull() || isBoolean(value))) {
            return false;
        }
    }
    return true;
}

bool ULHistoryGuard::reachesOutside(const QString &repository, const QString &notebook)
{
    // For these, existing is enough to refuse the repository, whatever they hold.
    for (const char *name :
         {"objects/info/alternates", "objects/info/http-alternates", "commondir", "gitdir"}) {
        if (ULFileSystem::kindOfEntry(repository + u'/' + QLatin1String(name)) !=
            ULFileSystem::EntryKind::Missing)
            return true;
    }
    // These belong to an ordinary repository, so one may be missing. A link is accepted as long as
    // it ends inside the notebook, even if that is outside the repository.
    for (const char *name : {"HEAD", "config", "packed-refs", "objects", "objects/pack", "refs",
                             "refs/heads", "refs/heads/main"}) {
        const QString path = repository + u'/' + QLatin1String(name);
        if (ULFileSystem::kindOfEntry(path) != ULFileSystem::EntryKind::Missing &&
            !ULFileSystem::resolvesInside(path, notebook))
            return true;
    }
    // Every computer has a branch of its own there: none of them may lead out either.
    QList<ULFileSystem::Entry> branches;
    (void)ULFileSystem::listDirectory(repository + QStringLiteral("/refs/heads"), &branches);
    for (const ULFileSystem::Entry &branch : std::as_const(branches)) {
        if (!ULFileSystem::resolvesInside(
                repository + QStringLiteral("/refs/heads/") + branch.name, notebook))
            return true;
    }
    return false;
}

bool ULHistoryGuard::holdsNoVersion(const QString &repository)
{
    // What a set-up writes before its first object; anything else is kept.
    const auto isSetUpFile = [](const QString &relative) {
        // The paths are relative to the repository, so "HEAD" matches only at its top, while
        // ".lock" matches at any depth.
        return relative == u"HEAD" || relative == u"config" || relative == u"description" ||
               relative == u"info/exclude" || relative == u"umberleaf.lock" ||
               relative.startsWith(QLatin1String("hooks/")) ||
               relative.endsWith(QLatin1String(".lock"));
    };
    QStringList folders{QString()};
    // Counted over the whole walk and not for each folder: the 201st entry ends it with false,
    // which bounds the time spent on a large folder.
    int entries = 0;
    while (!folders.isEmpty()) {
        const QString relative = folders.takeLast();
        QList<ULFileSystem::Entry> list;
        // A folder that cannot be listed might hold a version, so the answer is no.
        if (!ULFileSystem::listDirectory(
                relative.isEmpty() ? repository : repository + u'/' + relative, &list))
            return false;
        for (const ULFileSystem::Entry &entry : std::as_const(list)) {
            if (++entries > 200)
                return false;
            const QString path = relative.isEmpty() ? entry.name : relative + u'/' + entry.name;
            const ULFileSystem::EntryKind kind =
                ULFileSystem::kindOfEntry(repository + u'/' + path);
            // A link is no part of what a set-up writes.
            if (QFileInfo(repository + u'/' + path).isSymLink())
                return false;
            // Links were refused just above, so the walk does not follow one out of the repository
            // or round in a circle. Folders pass under any name: an empty "refs/heads" is
            // accepted, but a file "refs/heads/main" is not.
            if (kind == ULFileSystem::EntryKind::Directory)
                folders.append(path);
            else if (!isSetUpFile(path))
                return false;
        }
    }
    return true;
}
