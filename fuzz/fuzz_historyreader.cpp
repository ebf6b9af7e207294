// A notebook's history damaged in any way, as a received notebook, a sync tool or a stick pulled
// out may leave it: reading it (every snapshot, a page's versions with their bytes and words,
// the deleted pages, a version by id) and then taking a snapshot always return, and never
// crash. A small history of three snapshots is made once; each input first puts it back, then
// damages one of its files. The first byte says which:
//   0-3  the bytes of a loose object as they are on disk: the newest commit, its tree, the
//        page's blob, the commit before;
//   4-7  the branch, the packed references, HEAD, the settings;
//   8-10 a whole loose object (zlib and its header made right) of the bytes as a commit, a
//        tree or a blob, that the branch then leads to (a tree or a blob through a commit).
#include "FuzzSupport.h"
#include "ULFileSystem.h"
#include "ULHistory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

const QString Page = QStringLiteral("Personnages/Yann.md");

struct Pristine
{
    QString notebook;
    QString repository;
    QMap<QString, QByteArray> files; // of the repository, by path inside it
    QString commit;
    QString tree;
    QString blob;
    QString parent;
};

QString objectPath(const QString &id)
{
    return QStringLiteral("objects/") + id.left(2) + u'/' + id.mid(2);
}

QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// Writes `body` as a loose object of that type, with a right header, stream and name.
QString writeObject(const QString &repository, const char *type, const QByteArray &body)
{
    const QByteArray object =
        QByteArray(type) + ' ' + QByteArray::number(body.size()) + '\0' + body;
    const QString id = hexOf(QCryptographicHash::hash(object, QCryptographicHash::Sha1));
    // qCompress puts the length before zlib's stream.
    const QByteArray stream = qCompress(object).mid(4);
    const QString path = repository + u'/' + objectPath(id);
    (void)ULFileSystem::makePath(ULFileSystem::directoryOf(path));
    (void)ULFileSystem::writeFileAtomically(path, stream);
    return id;
}

QString treeOf(const QString &repository, const QString &commit)
{
    QByteArray stream;
    (void)ULFileSystem::readFile(repository + u'/' + objectPath(commit), &stream);
    const QByteArray object = qUncompress(QByteArray("\x00\x10\x00\x00", 4) + stream);
    const qsizetype at = object.indexOf("tree ");
    return at < 0 ? QString() : QString::fromLatin1(object.mid(at + 5, 40));
}

void collect(const QString &root, const QString &relative, QMap<QString, QByteArray> *files)
{
    QList<ULFileSystem::Entry> entries;
    if (!ULFileSystem::listDirectory(relative.isEmpty() ? root : root + u'/' + relative, &entries))
        return;
    for (const ULFileSystem::Entry &entry : std::as_const(entries)) {
        const QString path = relative.isEmpty() ? entry.name : relative + u'/' + entry.name;
        if (entry.isDirectory) {
            files->insert(path + u'/', QByteArray());
            collect(root, path, files);
        } else {
            QByteArray bytes;
            (void)ULFileSystem::readFile(root + u'/' + path, &bytes);
            files->insert(path, bytes);
        }
    }
}

const Pristine &pristine()
{
    static const Pristine made = [] {
        Pristine p;
        // A folder in memory where there is one: the history flushes what it writes, and on a
        // disk that would be most of the time spent.
        static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                     ? QStringLiteral("/dev/shm/fuzz_historyreader-XXXXXX")
                                     : QDir::tempPath() +
                                           QStringLiteral("/fuzz_historyreader-XXXXXX"));
        p.notebook = dir.path() + QStringLiteral("/carnet");
        (void)ULFileSystem::makePath(p.notebook + QStringLiteral("/Livre"));
        (void)ULFileSystem::makePath(p.notebook + QStringLiteral("/Personnages"));
        (void)ULFileSystem::writeFileAtomically(p.notebook + QStringLiteral("/projet.md"),
                                                "---\ntitle: Le Phare\n---\n");
        (void)ULFileSystem::writeFileAtomically(p.notebook + QStringLiteral("/Livre/01 - Un.md"),
                                                "Anne arrive au phare.\n");
        (void)ULFileSystem::writeFileAtomically(p.notebook + u'/' + Page, "Yann.\n");
        p.repository = ULHistory::repositoryPathForNotebook(p.notebook);
        // libgit2 set up once for the whole run, not again for every history opened.
        static ULHistory keeper(p.notebook);
        {
            qint64 now = 1'700'000'000'000;
            ULHistory history(p.notebook, [&now] { return now += 60'000; });
            (void)history.snapshot({ULHistory::Change{Page, "Yann garde le phare.\n", false}},
                                   QStringLiteral("autosave"));
            (void)history.snapshot({ULHistory::Change{Page, "Yann veille.\n", false}},
                                   QStringLiteral("leave"));
            const QList<ULHistory::Version> versions = history.versions(Page);
            if (versions.size() < 2)
                std::abort();
            p.commit = versions.at(0).fullId;
            p.blob = versions.at(0).blob;
            p.parent = versions.at(1).fullId;
        }
        p.tree = treeOf(p.repository, p.commit);
        collect(p.repository, QString(), &p.files);
        return p;
    }();
    return made;
}

void writePlain(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void putBack(const Pristine &p)
{
    (void)QDir(p.notebook + QStringLiteral("/.umberleaf")).removeRecursively();
    (void)ULFileSystem::makePath(p.repository);
    for (auto it = p.files.cbegin(); it != p.files.cend(); ++it) {
        if (it.key().endsWith(u'/'))
            (void)ULFileSystem::makePath(p.repository + u'/' + it.key().chopped(1));
        else
            writePlain(p.repository + u'/' + it.key(), it.value());
    }
}

QByteArray commitOf(const QString &tree, const QString &parent)
{
    return "tree " + tree.toLatin1() + "\nparent " + parent.toLatin1() +
           "\nauthor Marie <umberleaf> 1700000000 +0100\n"
           "committer Marie <umberleaf> 1700000000 +0100\n\nautosave: " +
           Page.toUtf8() + '\n';
}

} // namespace

// libgit2 1.5 itself leaks an entry when it builds a tree on one that holds a name twice (a
// damaged tree, which the snapshot then reports as an error): its leaks are not this code's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libgit2.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const Pristine &p = pristine();
    putBack(p);
    const int what = data[0] % 11;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString branch = p.repository + QStringLiteral("/refs/heads/main");
    switch (what) {
    case 0:
    case 1:
    case 2:
    case 3: {
        const QString id = what == 0   ? p.commit
                           : what == 1 ? p.tree
                           : what == 2 ? p.blob
                                       : p.parent;
        (void)ULFileSystem::writeFileAtomically(p.repository + u'/' + objectPath(id), bytes);
        break;
    }
    case 4:
        (void)ULFileSystem::writeFileAtomically(branch, bytes);
        break;
    case 5:
        (void)ULFileSystem::writeFileAtomically(p.repository + QStringLiteral("/packed-refs"),
                                                bytes);
        break;
    case 6:
        (void)ULFileSystem::writeFileAtomically(p.repository + QStringLiteral("/HEAD"), bytes);
        break;
    case 7:
        (void)ULFileSystem::writeFileAtomically(p.repository + QStringLiteral("/config"), bytes);
        break;
    case 8:
        (void)ULFileSystem::writeFileAtomically(
            branch, writeObject(p.repository, "commit", bytes).toLatin1() + '\n');
        break;
    case 9:
    case 10: {
        QString tree;
        if (what == 9) {
            tree = writeObject(p.repository, "tree", bytes);
        } else {
            // The page's blob replaced in a tree of its own folder, under the root.
            const QString blob = writeObject(p.repository, "blob", bytes);
            const QByteArray folder =
                "100644 Yann.md" + QByteArray(1, '\0') + QByteArray::fromHex(blob.toLatin1());
            const QString inner = writeObject(p.repository, "tree", folder);
            tree = writeObject(p.repository, "tree",
                               "40000 Personnages" + QByteArray(1, '\0') +
                                   QByteArray::fromHex(inner.toLatin1()));
        }
        (void)ULFileSystem::writeFileAtomically(
            branch,
            writeObject(p.repository, "commit", commitOf(tree, p.commit)).toLatin1() + '\n');
        break;
    }
    }

    {
        ULHistory reader(p.notebook);
        if (reader.open(false)) {
            for (const ULHistory::Version &snapshot : reader.snapshots())
                UL_FUZZ_CHECK(!snapshot.fullId.isEmpty());
            for (const ULHistory::Version &version : reader.versions(Page)) {
                const std::optional<QByteArray> text = reader.blobBytes(version.blob);
                if (text)
                    (void)ULHistory::wordsOfBytes(*text);
                (void)reader.bytesAt(Page, version.id);
            }
            (void)reader.deletedPages();
            (void)reader.bytesAt(Page, QStringLiteral("0"));
        }
    }
    ULHistory writer(p.notebook);
    bool made = false;
    ULError error;
    const bool taken = writer.snapshot({ULHistory::Change{Page, "Yann dort.\n", false}},
                                       QStringLiteral("autosave"), &made, &error);
    UL_FUZZ_CHECK(taken || !error.isNull());
    if (taken) {
        // What was just written reads back, whatever became of the history before.
        const QList<ULHistory::Version> versions = writer.versions(Page);
        UL_FUZZ_CHECK(!versions.isEmpty());
        UL_FUZZ_CHECK(writer.blobBytes(versions.first().blob).value_or(QByteArray()) ==
                      "Yann dort.\n");
    }
    return 0;
}
