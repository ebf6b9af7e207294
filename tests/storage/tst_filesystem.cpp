// The file operations under the notebook: what the atomic writer does with a link at its
// destination, the modes of new files while many threads create them, and reads that never
// wait on a FIFO, a socket or a device.
#include "ULFileSystem.h"
#include "ULLocalization.h"
#include "ULTestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ULTestFiles;
using ULFileSystem::LinkAtPath;

Q_DECLARE_METATYPE(ULFileSystem::LinkAtPath)

namespace {

QByteArray native(const QString &path)
{
    return ULFileSystem::encodedPath(path);
}

bool isLink(const QString &path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(~0u);
}

mode_t currentUmask()
{
    // Read from the kernel, so that the test itself never changes it.
    QFile status(u"/proc/self/status"_qs);
    if (!status.open(QIODevice::ReadOnly))
        return mode_t(~0u);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Umask:"))
            return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    }
    return mode_t(~0u);
}

// Runs `body` on a thread and waits for it a bounded time; a body stuck in a blocking call
// is set free by `release` (opening the other end of a FIFO, say) so that the test fails
// rather than hangs.
bool finishesInTime(const std::function<void()> &body, const std::function<void()> &release)
{
    std::atomic<bool> done{false};
    QThread *thread = QThread::create([&] {
        body();
        done = true;
    });
    thread->start();
    const bool inTime = thread->wait(5000);
    if (!inTime) {
        release();
        thread->wait();
    }
    delete thread;
    return inTime && done;
}

} // namespace

class tst_FileSystem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { ULLocalization::setCurrentLanguage(u"fr"_qs); }

    void linkAtDestination_data();
    void linkAtDestination();
    void linkInsideTheNotebookIsFollowed();
    void linkInASharedFolder();
    void newFilesKeepTheUmask_data();
    void newFilesKeepTheUmask();
    void specialFilesAreNeverWaitedOn_data();
    void specialFilesAreNeverWaitedOn();
};

void tst_FileSystem::linkAtDestination_data()
{
    QTest::addColumn<QString>("target"); // what the link names
    QTest::addColumn<LinkAtPath>("links");
    QTest::addColumn<bool>("written");

    QTest::newRow("to a file, refused") << "file" << LinkAtPath::Refuse << false;
    QTest::newRow("to a file, link replaced") << "file" << LinkAtPath::Replace << true;
    QTest::newRow("dangling, refused") << "missing" << LinkAtPath::Refuse << false;
    QTest::newRow("dangling, link replaced") << "missing" << LinkAtPath::Replace << true;
    QTest::newRow("to a folder, refused") << "folder" << LinkAtPath::Refuse << false;
    QTest::newRow("to a folder, link replaced") << "folder" << LinkAtPath::Replace << true;
}

void tst_FileSystem::linkAtDestination()
{
    QFETCH(QString, target);
    QFETCH(LinkAtPath, links);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString named = dir.filePath(u"leur-fichier"_qs);
    if (target == u"file")
        QVERIFY(writeBytes(named, "à eux\n"));
    else if (target == u"folder")
        QVERIFY(QDir().mkpath(named));
    const QString link = dir.filePath(u"livre.epub"_qs);
    QVERIFY(::symlink(native(named).constData(), native(link).constData()) == 0);

    ULError error;
    QCOMPARE(ULFileSystem::writeFileAtomically(link, "le livre", &error, links), written);
    // Whatever happens, the file that the link names is left as it was.
    if (target == u"file")
        QCOMPARE(readBytes(named), QByteArray("à eux\n"));
    else if (target == u"folder")
        QCOMPARE(QDir(named).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    else
        QVERIFY(!QFileInfo::exists(named));
    if (written) {
        QVERIFY(!isLink(link));
        QCOMPARE(readBytes(link), QByteArray("le livre"));
    } else {
        QVERIFY(isLink(link));
        QCOMPARE(error.code, ELOOP);
        QCOMPARE(error.description,
                 u"« "_qs + link +
                     u" » est un lien symbolique : rien n'a été écrit, ni à sa place ni dans le "
                     u"fichier qu'il désigne."_qs);
    }
    // No temporary left beside it.
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::Hidden | QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                 .filter(u".umberleaf-"_qs),
             QStringList());
}

void tst_FileSystem::linkInsideTheNotebookIsFollowed()
{
    // A page that is a link to another page of its notebook is written as today: the page it
    // names changes, the link stays.
    QTemporaryDir dir;
    const QString root = dir.filePath(u"Carnet"_qs);
    QVERIFY(writeBytes(root + u"/Livre/01 - Vrai.md"_qs, "vrai"));
    QVERIFY(QDir().mkpath(root + u"/Notes"_qs));
    const QString page = root + u"/Notes/Lien.md"_qs;
    QVERIFY(QFile::link(u"../Livre/01 - Vrai.md"_qs, page));
    QVERIFY(ULFileSystem::writeFileAtomicallyWithin(page, "écrit", root));
    QVERIFY(isLink(page));
    QCOMPARE(readBytes(root + u"/Livre/01 - Vrai.md"_qs), QByteArray("écrit"));
}

void tst_FileSystem::linkInASharedFolder()
{
    // Another user plants, in a shared folder (mode 1777), a link named like the export
    // towards a file of theirs; the writer's export, root's too, never replaces that file.
    QTemporaryDir dir;
    const QString shared = dir.filePath(u"partage"_qs);
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(::chmod(native(shared).constData(), 01777) == 0);
    const QString theirs = shared + u"/leur-roman.md"_qs;
    QVERIFY(writeBytes(theirs, "leur roman\n"));
    const QString link = shared + u"/livre.md"_qs;
    QVERIFY(QFile::link(theirs, link));
    if (::geteuid() == 0) {
        QVERIFY(::lchown(native(theirs).constData(), 65534, 65534) == 0);
        QVERIFY(::lchown(native(link).constData(), 65534, 65534) == 0);
    }
    ULError error;
    QVERIFY(!ULFileSystem::writeFileAtomically(link, "mon livre", &error));
    QCOMPARE(error.code, ELOOP);
    QCOMPARE(readBytes(theirs), QByteArray("leur roman\n"));
    QVERIFY(isLink(link));
}

void tst_FileSystem::newFilesKeepTheUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("022") << 022;
    QTest::newRow("077") << 077;
    QTest::newRow("002") << 002;
}

void tst_FileSystem::newFilesKeepTheUmask()
{
    QFETCH(int, mask);
    QTemporaryDir dir;
    const mode_t before = ::umask(mode_t(mask));
    // Pages, journals, cover caches and exports are made from several threads at once; not
    // one of them may leave the process's umask open, nor make a file with another mode.
    constexpr int Threads = 8;
    constexpr int FilesEach = 100;
    std::vector<QThread *> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.push_back(QThread::create([&dir, t] {
            for (int i = 0; i < FilesEach; ++i) {
                const QString base = dir.filePath(u"f-%1-%2"_qs.arg(t).arg(i));
                (void)ULFileSystem::createFile(base + u".new"_qs, "x");
                (void)ULFileSystem::writeFileAtomically(base + u".md"_qs, "x");
            }
        }));
    }
    for (QThread *thread : threads)
        thread->start();
    for (QThread *thread : threads) {
        QVERIFY(thread->wait(60000));
        delete thread;
    }
    const mode_t after = currentUmask();
    ::umask(before);
    QCOMPARE(int(after), mask);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), 2 * Threads * FilesEach);
    int wrong = 0;
    for (const QString &name : files)
        wrong += modeOf(dir.filePath(name)) != (0666 & ~mode_t(mask));
    QCOMPARE(wrong, 0);
}

void tst_FileSystem::specialFilesAreNeverWaitedOn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::newRow("FIFO") << "fifo" << EINVAL;
    QTest::newRow("link to a FIFO") << "link to fifo" << EINVAL;
    QTest::newRow("socket") << "socket" << ENXIO;
    QTest::newRow("device") << "device" << EINVAL;
    QTest::newRow("folder") << "folder" << EISDIR;
}

void tst_FileSystem::specialFilesAreNeverWaitedOn()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"tube"_qs);
    const QString path = dir.filePath(u"Page.md"_qs);
    if (kind == u"fifo" || kind == u"link to fifo") {
        QVERIFY(::mkfifo(native(kind == u"fifo" ? path : fifo).constData(), 0644) == 0);
        if (kind != u"fifo")
            QVERIFY(QFile::link(fifo, path));
    } else if (kind == u"socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, native(path).constData(), sizeof address.sun_path);
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        ::close(fd);
    } else if (kind == u"device") {
        QVERIFY(QFile::link(u"/dev/null"_qs, path));
    } else {
        QVERIFY(QDir().mkpath(path));
    }
    // A reader stuck in open() is set free by a writer opening the other end.
    const auto release = [&] {
        const int writer =
            ::open(native(kind == u"fifo" ? path : fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    };
    ULError whole, prefix;
    bool readWhole = true, readPrefix = true;
    int fd = 0;
    QVERIFY2(finishesInTime(
                 [&] {
                     QByteArray bytes;
                     readWhole = ULFileSystem::readFile(path, &bytes, &whole);
                     readPrefix = ULFileSystem::readFilePrefix(
                         path, &bytes, [](const QByteArray &) { return true; }, &prefix);
                     fd = ULFileSystem::openRegularFile(path);
                 },
                 release),
             "a read waited on a special file");
    QVERIFY(!readWhole);
    QVERIFY(!readPrefix);
    QCOMPARE(fd, -1);
    QCOMPARE(whole.code, code);
    QCOMPARE(prefix.code, code);
    if (code == EINVAL)
        QCOMPARE(whole.description, path + u": N'est pas un fichier ordinaire"_qs);
}

QTEST_GUILESS_MAIN(tst_FileSystem)
#include "tst_filesystem.moc"
