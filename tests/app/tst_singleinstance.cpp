/*
 * Puts ULSingleInstance through real Unix sockets, with a launch handing its paths to whatever
 * holds the socket: a running instance, nobody, a busy program or another user's. init and cleanup
 * wrap each test row in its own temporary folder, so the socket path starts out unused. The
 * listening side answers from this thread's event loop, so a launch that waits for an answer runs
 * in a second thread or a forked child while the test turns that loop. The raw socket helpers play
 * the peers that ULSingleInstance would not: silent, cut short, stuck or foreign.
 */
#include "ULSingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Serves both as the forked child's effective id and as the owner of the "foreign" folder, so it
// must differ from the user running the tests.
constexpr uid_t OtherUser = 65534;

// A mask: a mode of 0700 and-ed with it leaves nothing, while 0777 leaves all six flags.
QFile::Permissions groupAndOthers()
{
    return QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
           QFile::WriteOther | QFile::ExeOther;
}

// Runs `body` in a child process that the system sees as another user (as root: another
// effective id, keeping root's file access so that it reaches our private socket folder).
// Returns the child's exit code, or -1. Only system calls in the child: it is a fork.
int runAsOtherUser(const std::function<int()> &body, int readyPipe = -1)
{
    // The parent goes on at once with the child's pid, which waitForChild later turns into an exit
    // code; a failed fork gives -1, hence the callers' check for a pid above 0. The child leaves
    // through _exit so that it runs none of the parent's exit handlers or static destructors.
    const pid_t child = ::fork();
    if (child == 0) {
        // The order matters: seteuid also moves the file-system id to the other user, so
        // setfsuid(0) has to come after it to bring root's file access back. Code 100 marks a
        // failed switch, apart from the 0 to 3 that the bodies return.
        if (::seteuid(OtherUser) != 0)
            ::_exit(100);
        ::setfsuid(0);
        if (readyPipe >= 0)
            ::close(readyPipe);
        ::_exit(body());
    }
    return int(child);
}

// The child's exit code; the event loop keeps answering while the child talks to this process.
int waitForChild(pid_t child)
{
    int status = 0;
    // In milliseconds, well above the 5000 and 3000 that the children allow for a read, so a child
    // that is merely slow is not killed.
    QDeadlineTimer deadline(20000);
    // WNOHANG makes waitpid return 0 while the child runs. A blocking wait would deadlock when the
    // child is a client of the server living in this thread.
    while (::waitpid(child, &status, WNOHANG) != child) {
        // The second waitpid may block, since SIGKILL cannot be ignored; it reaps the child so
        // that no zombie stays behind.
        if (deadline.hasExpired()) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // A child ended by a signal has no exit code and counts as -1, which matches none of the codes
    // expected.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Never waits, so it can be polled from QTRY_VERIFY while the event loop runs. A closed peer also
// makes it true, as the end of the stream is something to read.
bool readable(int fd)
{
    pollfd p = {fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// Returns a blocking socket, or -1 when refused. A Unix stream connect succeeds as soon as the
// listener's backlog holds it, before any accept, so this can be called from the very thread whose
// event loop will accept later.
int connectTo(const QByteArray &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return -1;
    return fd;
}

// Reads what comes within `timeoutMs`, until the other end closes.
QByteArray readAll(int fd, int timeoutMs)
{
    QByteArray bytes;
    pollfd p = {fd, POLLIN, 0};
    char buffer[256];
    // The timeout counts anew for each wait, not for the whole read; 0 takes just what has already
    // arrived. An empty result means that nothing came, whether the peer closed or stayed silent.
    while (::poll(&p, 1, timeoutMs) > 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

} // namespace

class tst_SingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void nobodyListening();
    void secondLaunchHandsItsPaths_data();
    void secondLaunchHandsItsPaths();
    void garbageIsIgnored();
    void onlyThisUserMayConnect();
    void socketPlace_data();
    void socketPlace();
    void idleConnectionIsClosed_data();
    void idleConnectionIsClosed();
    void otherUserIsRefused_data();
    void otherUserIsRefused();
    void busyInstanceKeepsItsSocket_data();
    void busyInstanceKeepsItsSocket();
    void requestIsHandledAfterTheReply();
    void nameInLatin1IsHandedWhole();

private:
    // Lives from init to cleanup; deleting it removes the folder with any socket left in it.
    QTemporaryDir *m_dir = nullptr;
    // The variables as they were before the test. Null means that the variable was not set, which
    // is not the same as set to nothing.
    QByteArray m_runtime;
    QByteArray m_temp;
};

void tst_SingleInstance::init()
{
    // Every test has a temporary folder of its own and starts without a runtime folder.
    m_runtime = qgetenv("XDG_RUNTIME_DIR");
    m_temp = qgetenv("TMPDIR");
    m_dir = new QTemporaryDir;
    QVERIFY(QDir().mkpath(m_dir->filePath(u"tmp"_qs)));
    // The instance's own folder is expected under this one, as socketPlace checks, so no test
    // meets the socket of a program really running on the machine.
    qputenv("TMPDIR", QFile::encodeName(m_dir->filePath(u"tmp"_qs)));
    qunsetenv("XDG_RUNTIME_DIR");
}

void tst_SingleInstance::cleanup()
{
    // The reader belongs to the class and not to an object, so one set by otherUserIsRefused would
    // otherwise last into the rows after it.
    ULSingleInstance::setPeerUidReader(nullptr);
    m_runtime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", m_runtime);
    m_temp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", m_temp);
    delete m_dir;
}

void tst_SingleInstance::nobodyListening()
{
    QVERIFY(!ULSingleInstance::handOver({u"/a"_qs}, 200));
}

void tst_SingleInstance::secondLaunchHandsItsPaths_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("two folders") << QStringList{"/carnets/Le phare",
                                                "/carnets/Été, 1978/projet.md"};
    // An empty list is still a request: the signal must come, with no paths in it.
    QTest::newRow("no path: bring to front") << QStringList{};
    // A request ends with a line feed, so a raw one inside a name would cut it in two; the name
    // must travel escaped and come back unchanged.
    QTest::newRow("line break in a name") << QStringList{"/carnets/a\nb"};
}

void tst_SingleInstance::secondLaunchHandsItsPaths()
{
    QFETCH(QStringList, paths);
    ULSingleInstance first;
    QVERIFY(first.listen());
    QSignalSpy spy(&first, &ULSingleInstance::openRequested);
    // The second launch runs in another thread, as it would in another process, so that this
    // one's event loop answers it.
    bool handed = false;
    QThread *second = QThread::create([&] { handed = ULSingleInstance::handOver(paths); });
    second->start();
    // Turns the event loop, without which the second thread would wait for an answer in vain.
    QTRY_COMPARE(spy.size(), 1);
    // This wait stops the event loop, so it relies on the answer being sent before the signal is
    // seen. It also makes it sound to read the plain bool that the thread wrote.
    QVERIFY(second->wait(5000));
    delete second;
    QVERIFY(handed);
    QCOMPARE(spy.at(0).at(0).toStringList(), paths);
}

void tst_SingleInstance::garbageIsIgnored()
{
    ULSingleInstance first;
    QVERIFY(first.listen());
    QSignalSpy spy(&first, &ULSingleInstance::openRequested);
    QThread *second = QThread::create([] {
        QLocalSocket socket;
        socket.connectToServer(ULSingleInstance::serverName());
        socket.waitForConnected(2000);
        // Of the first line just "/vrai" may survive: the number 12 and the empty string are
        // dropped without spoiling the rest of the array. The second line is not JSON at all.
        socket.write("{\"open\": [12, \"\", \"/vrai\"]}\nnot json\n");
        socket.waitForBytesWritten(2000);
        // Keeps the socket open for up to two seconds; leaving the lambda earlier would destroy it
        // while the server may still be reading.
        socket.waitForReadyRead(2000);
    });
    second->start();
    QTRY_COMPARE(spy.size(), 1);
    QVERIFY(second->wait(5000));
    delete second;
    QCOMPARE(spy.at(0).at(0).toStringList(), QStringList{u"/vrai"_qs});
}

void tst_SingleInstance::onlyThisUserMayConnect()
{
    ULSingleInstance first;
    QVERIFY(first.listen());
    const QFileInfo socket(first.socketPath());
    QVERIFY2(socket.exists(), qPrintable(first.socketPath()));
    // The socket file itself must be closed to others, whatever its folder allows, because Linux
    // asks for write permission on it to connect.
    QCOMPARE(socket.permissions() & groupAndOthers(), QFile::Permissions());
    QCOMPARE(socket.ownerId(), ::getuid());
}

void tst_SingleInstance::socketPlace_data()
{
    // runtime: what XDG_RUNTIME_DIR names ("" unset). premade: what stands in the temporary
    // folder under our name before the launch. expected: where the socket goes ("" nowhere).
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QString>("premade");
    QTest::addColumn<QString>("expected");

    QTest::newRow("runtime folder") << "private"
                                    << ""
                                    << "runtime";
    QTest::newRow("no runtime folder: one of our own") << ""
                                                       << ""
                                                       << "temp";
    // A runtime folder that is not private does not end the search: in this row and the next two
    // the socket goes to the temporary folder instead.
    QTest::newRow("runtime folder open to others") << "open"
                                                   << ""
                                                   << "temp";
    QTest::newRow("runtime folder is a link") << "link"
                                              << ""
                                              << "temp";
    QTest::newRow("runtime folder is relative") << "relative"
                                                << ""
                                                << "temp";
    // The usual case from the second launch on: a folder with the right owner and mode 0700 is
    // used again.
    QTest::newRow("own folder already there") << ""
                                              << "private"
                                              << "temp";
    // After our own folder there is nowhere left to fall back to, so in this row and the next
    // three listen has to fail.
    QTest::newRow("own folder open to others") << ""
                                               << "open"
                                               << "";
    QTest::newRow("own folder of another user") << ""
                                                << "foreign"
                                                << "";
    QTest::newRow("own folder is a link") << ""
                                          << "link"
                                          << "";
    QTest::newRow("own folder is a file") << ""
                                          << "file"
                                          << "";
}

void tst_SingleInstance::socketPlace()
{
    QFETCH(QString, runtime);
    QFETCH(QString, premade);
    QFETCH(QString, expected);
    // Built from the effective id, as the program is expected to do: for user 1000 it is
    // tmp/umberleaf-1000. A different name would make the premade folders miss their mark.
    const QString ownFolder = m_dir->filePath(u"tmp/umberleaf-%1"_qs.arg(::geteuid()));
    const QString elsewhere = m_dir->filePath(u"elsewhere"_qs);
    QVERIFY(QDir().mkpath(elsewhere));
    // The target of the links is itself private, so the "link" rows can fail for one reason alone:
    // the path is a link.
    QVERIFY(
        QFile::setPermissions(elsewhere, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // Makes at `path` what the row names.
    auto make = [&](const QString &kind, const QString &path) {
        if (kind == u"link")
            return QFile::link(elsewhere, path);
        if (kind == u"file")
            return QFile(path).open(QIODevice::WriteOnly);
        if (!QDir().mkpath(path))
            return false;
        // Owned by another user but with mode 0700 like a good folder, so that the owner is the
        // one thing wrong with it.
        if (kind == u"foreign") {
            if (::geteuid() != 0)
                return false;
            if (::chown(QFile::encodeName(path).constData(), OtherUser, OtherUser) != 0)
                return false;
        }
        // Set explicitly because the mode that mkpath gives depends on the umask, which could take
        // write access away from the "open" folder.
        return ::chmod(QFile::encodeName(path).constData(), kind == u"open" ? 0777 : 0700) == 0;
    };
    if (premade == u"foreign" && ::geteuid() != 0)
        QSKIP("a folder of another user needs root to be made");
    const QString runtimeFolder = m_dir->filePath(u"run"_qs);
    // The bare name "run" would mean a different place for each working directory, so it must not
    // be used; no folder is made for it here.
    if (runtime == u"relative") {
        qputenv("XDG_RUNTIME_DIR", "run");
    } else if (!runtime.isEmpty()) {
        QVERIFY(make(runtime, runtimeFolder));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder));
    }
    if (!premade.isEmpty())
        QVERIFY(make(premade, ownFolder));

    ULSingleInstance first;
    const bool listening = first.listen();
    if (expected.isEmpty()) {
        // Nowhere safe: no single instance at all, rather than one others can reach.
        QVERIFY(!listening);
        QVERIFY(ULSingleInstance::serverName().isEmpty());
        QVERIFY(!ULSingleInstance::handOver({u"/carnet"_qs}, 200));
        // A refusal must leave nothing behind, neither in the folder nor, through a link, in its
        // target. Where a plain file stands at the path, the list is empty too.
        QCOMPARE(QDir(ownFolder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
        QCOMPARE(QDir(elsewhere).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
        return;
    }
    QVERIFY(listening);
    const QFileInfo socket(first.socketPath());
    QCOMPARE(socket.absolutePath(), expected == u"runtime" ? runtimeFolder : ownFolder);
    // A later launch knows nothing but serverName, so it must give the very path on which the
    // first one listens.
    QCOMPARE(ULSingleInstance::serverName(), first.socketPath());
    const QFileInfo folder(socket.absolutePath());
    QVERIFY(!folder.isSymLink());
    QCOMPARE(folder.ownerId(), ::geteuid());
    QCOMPARE(folder.permissions() & groupAndOthers(), QFile::Permissions());
}

void tst_SingleInstance::idleConnectionIsClosed_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("silent") << QByteArray();
    // Neither the JSON nor the line is finished, so a server that waited for the line feed would
    // hold the connection for ever.
    QTest::newRow("request never ended") << QByteArray("{\"open\": [\"/carnet\"");
}

void tst_SingleInstance::idleConnectionIsClosed()
{
    QFETCH(QByteArray, sent);
    ULSingleInstance first;
    QVERIFY(first.listen());
    QSignalSpy spy(&first, &ULSingleInstance::openRequested);
    const int fd = connectTo(QFile::encodeName(first.socketPath()));
    QVERIFY(fd >= 0);
    // In the silent row this writes 0 bytes and returns 0, so the same check serves both rows.
    QCOMPARE(::write(fd, sent.constData(), size_t(sent.size())), ssize_t(sent.size()));
    // The server lets go: the client reads the end of the stream.
    QTRY_VERIFY_WITH_TIMEOUT(readable(fd), 15000);
    char byte;
    // 0 is the end of the stream; a server that answered before closing would give 1 here.
    QCOMPARE(::read(fd, &byte, 1), ssize_t(0));
    ::close(fd);
    QCOMPARE(spy.size(), 0);
}

void tst_SingleInstance::otherUserIsRefused_data()
{
    QTest::addColumn<QString>("side");
    // False replaces just the reader of the peer's id, which works for anyone; true forks a child
    // with another effective id, which takes root.
    QTest::addColumn<bool>("realUser");
    QTest::newRow("server of another user, seen by the client") << "server" << false;
    QTest::newRow("client of another user, seen by the server") << "client" << false;
    QTest::newRow("server run by another user") << "server" << true;
    QTest::newRow("client run by another user") << "client" << true;
}

void tst_SingleInstance::otherUserIsRefused()
{
    QFETCH(QString, side);
    QFETCH(bool, realUser);
    if (realUser && ::geteuid() != 0)
        QSKIP("acting as another user needs root");
    if (!realUser) {
        // Every peer now seems to be the next user, 1001 when we are 1000. Client and server share
        // the reader, so one fake serves both sides.
        ULSingleInstance::setPeerUidReader([](int, uid_t *uid) {
            *uid = ::geteuid() + 1;
            return true;
        });
    }
    const QByteArray request = "{\"open\": [\"/carnets/secret\"]}\n";
    // Asked for before any fork, since the name follows the effective id and the child would get
    // another one. The rows where the other user listens also rely on this call to leave the
    // socket's folder in place, as nothing else makes it.
    const QString name = ULSingleInstance::serverName();
    QVERIFY(!name.isEmpty());
    const QByteArray path = QFile::encodeName(name);

    if (side == u"client") {
        // Our program listens; the other user's launch sends a request.
        ULSingleInstance first;
        QVERIFY(first.listen());
        QSignalSpy spy(&first, &ULSingleInstance::openRequested);
        QByteArray answer;
        if (realUser) {
            // The child's exit code: 0 when the server said nothing and closed.
            const pid_t child = runAsOtherUser([&] {
                // Each failure has its own code, so that a connection that never took place is not
                // mistaken for a silent server.
                const int fd = connectTo(path);
                if (fd < 0)
                    return 2;
                if (::write(fd, request.constData(), size_t(request.size())) < 0)
                    return 3;
                return readAll(fd, 5000).isEmpty() ? 0 : 1;
            });
            QVERIFY(child > 0);
            // Its event loop is what accepts the child's connection and closes it.
            QCOMPARE(waitForChild(child), 0);
        } else {
            const int fd = connectTo(path);
            QVERIFY(fd >= 0);
            QVERIFY(::write(fd, request.constData(), size_t(request.size())) > 0);
            // The request is already in the socket; turning the loop lets the server accept, look
            // at the peer and close, which makes the descriptor readable.
            QTRY_VERIFY(readable(fd));
            answer = readAll(fd, 0);
            ::close(fd);
        }
        // Leaves time for a late openRequested, which would otherwise be missed by the count
        // below.
        QTest::qWait(100);
        QCOMPARE(answer, QByteArray());
        QCOMPARE(spy.size(), 0);
        return;
    }

    // The other user listens first; our launch must not give it the paths.
    QByteArray received;
    // Starts as true so that the final check passes only if handOver really returned false.
    bool handed = true;
    if (realUser) {
        // The child writes a byte once it listens. Without it, handOver could run before the
        // socket exists and return false for want of a server, proving nothing.
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t child = runAsOtherUser(
            [&] {
                const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address = {};
                address.sun_family = AF_UNIX;
                qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
                if (::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
                    ::listen(server, 1) != 0)
                    return 2;
                ::write(ready[1], "r", 1);
                // Blocks until our launch connects; an empty read afterwards means that it left
                // without sending its paths.
                const int client = ::accept(server, nullptr, nullptr);
                const QByteArray got = readAll(client, 3000);
                ::unlink(path.constData());
                return got.isEmpty() ? 0 : 1;
            },
            ready[0]);
        QVERIFY(child > 0);
        ::close(ready[1]);
        char byte = 0;
        // The parent's write end is closed by now, so a child that dies early makes this read
        // return 0 and fail the test instead of hanging it.
        QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
        ::close(ready[0]);
        // Can run in this thread, unlike elsewhere, since the server is another process and needs
        // no event loop here.
        handed = ULSingleInstance::handOver({u"/carnets/secret"_qs});
        QCOMPARE(waitForChild(child), 0);
    } else {
        QLocalServer server;
        QVERIFY(server.listen(name));
        QThread *second =
            QThread::create([&] { handed = ULSingleInstance::handOver({u"/carnets/secret"_qs}); });
        second->start();
        QVERIFY(server.waitForNewConnection(5000));
        QLocalSocket *connection = server.nextPendingConnection();
        QVERIFY(second->wait(5000));
        delete second;
        // Gives bytes sent before the client hung up a chance to show; without this wait, an empty
        // read could just mean that they were not yet collected.
        connection->waitForReadyRead(200);
        received = connection->readAll();
    }
    QVERIFY(!handed);
    QCOMPARE(received, QByteArray());
}

void tst_SingleInstance::busyInstanceKeepsItsSocket_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("live");
    // A program that is stopped (SIGSTOP) or stuck takes no connection: once its backlog is
    // full, a connection fails with EAGAIN, which is no sign of a dead program.
    QTest::newRow("listening, backlog full") << "full" << true;
    // A program that crashed left its socket: a connection is refused.
    QTest::newRow("left by a program gone") << "stale" << false;
}

void tst_SingleInstance::busyInstanceKeepsItsSocket()
{
    QFETCH(QString, state);
    QFETCH(bool, live);
    const QString name = ULSingleInstance::serverName();
    QVERIFY(!name.isEmpty());
    const QByteArray path = QFile::encodeName(name);
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
    QVERIFY(::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    // Even with a backlog of 0, Linux queues one connection before it calls the queue full, so the
    // loop below soon gets its EAGAIN.
    QVERIFY(::listen(server, 0) == 0);
    std::vector<int> waiting;
    if (live) {
        // Connections that nobody accepts, until the system says to try again.
        for (int i = 0; i < 64; ++i) {
            // A blocking connect would hang on the full queue; a non-blocking one fails at once
            // with EAGAIN.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
                QCOMPARE(errno, EAGAIN);
                ::close(fd);
                break;
            }
            waiting.push_back(fd);
        }
        // At least one connection was taken, which shows that the socket is alive and full rather
        // than dead.
        QVERIFY(!waiting.empty());
    } else {
        ::close(server);
    }
    // The inode tells whether the file at the path is still the same one: a socket removed and
    // bound again has the same name but is another file.
    struct stat before;
    QVERIFY(::lstat(path.constData(), &before) == 0);

    // The enum separates what a plain false from handOver would merge: nobody there, so this
    // launch may take the place, or somebody who does not answer, so it may not.
    const ULSingleInstance::HandOverResult handed =
        ULSingleInstance::handOverPaths({u"/carnets/Le phare"_qs}, 300);
    ULSingleInstance second;
    const bool listening = second.listen();
    struct stat after;
    QVERIFY(::lstat(path.constData(), &after) == 0);
    // Closed only after both calls, as the queue must stay full for handOverPaths and for listen.
    for (int fd : waiting)
        ::close(fd);
    if (live)
        ::close(server);
    if (live) {
        QCOMPARE(handed, ULSingleInstance::HandOverResult::NotAnswering);
        // The socket of the running program is left in place: no second instance.
        QVERIFY(!listening);
        QCOMPARE(after.st_ino, before.st_ino);
    } else {
        // Closing a listening socket leaves its file in place, so the second instance has to
        // replace it before it can bind.
        QCOMPARE(handed, ULSingleInstance::HandOverResult::NoInstance);
        QVERIFY(listening);
        QVERIFY(after.st_ino != before.st_ino);
    }
}

void tst_SingleInstance::requestIsHandledAfterTheReply()
{
    // What handles a request may run an alert's event loop, in which the launcher goes and its
    // connection is deleted: the request must come after the connection's own signal is over,
    // with the launcher answered.
    ULSingleInstance first;
    QVERIFY(first.listen());
    // Told when the connection's readyRead has gone past the program's own handler.
    bool readyReadOver = false;
    QObject watcher;
    // Slots run in the order they were connected. The program's handlers come first, so the flag
    // turns true only once its own readyRead handler has returned.
    QObject::connect(first.findChild<QLocalServer *>(), &QLocalServer::newConnection, &watcher,
                     [&] {
                         for (QLocalSocket *socket : first.findChildren<QLocalSocket *>())
                             QObject::connect(socket, &QLocalSocket::readyRead, &watcher,
                                              [&] { readyReadOver = true; });
                     });
    // Atomic since the launching thread writes it while this one is running its loop.
    std::atomic<bool> answered{false};
    QThread *second = QThread::create(
        [&] { answered = ULSingleInstance::handOver({u"/carnets/README.md"_qs}); });
    // Both flags start at the failing value, so a handler that never ran could not pass the
    // checks.
    bool insideTheSignal = true;
    bool connectionsGone = false;
    QStringList received;
    QObject::connect(
        &first, &ULSingleInstance::openRequested, &first, [&](const QStringList &paths) {
            received = paths;
            insideTheSignal = !readyReadOver;
            // As an alert would: a loop of its own while the launcher ends.
            QDeadlineTimer deadline(5000);
            // Held until the launcher has ended and its connection is deleted, or five seconds
            // have gone. If the answer waited for this handler to return, the launcher could not
            // end in time.
            while (!deadline.hasExpired() &&
                   !(second->isFinished() && first.findChildren<QLocalSocket *>().isEmpty())) {
                // processEvents does not carry out deleteLater by itself inside a nested loop, so
                // the deletions are sent by hand.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            connectionsGone = first.findChildren<QLocalSocket *>().isEmpty();
        });
    second->start();
    QTRY_COMPARE(received, QStringList{u"/carnets/README.md"_qs});
    QVERIFY(second->wait(5000));
    delete second;
    QVERIFY(answered);
    QVERIFY(!insideTheSignal);
    QVERIFY(connectionsGone);
    // Still answering the next launch.
    received.clear();
    // The handler reads this variable by reference, so it must name the new thread before the
    // request arrives; the old one is already deleted.
    second = QThread::create([] { ULSingleInstance::handOver({u"/carnets/Deux"_qs}); });
    second->start();
    QTRY_COMPARE(received, QStringList{u"/carnets/Deux"_qs});
    QVERIFY(second->wait(5000));
    delete second;
}

// A byte that is not valid UTF-8 is held as a lone surrogate, 0xDC00 plus the byte: é in Latin-1
// is 0xE9, hence 0xDCE9. Such a character has no UTF-8 form, so a plain conversion on the way
// would lose it and the name would no longer match the file.
void tst_SingleInstance::nameInLatin1IsHandedWhole()
{
    // "Carnet été" written by an older system: its bytes are not UTF-8, and reach the
    // running program as the same bytes.
    const QString path = u"/carnets/Carnet "_qs + QChar(0xDCE9) + u"t"_qs + QChar(0xDCE9);
    ULSingleInstance first;
    QVERIFY(first.listen());
    QSignalSpy spy(&first, &ULSingleInstance::openRequested);
    QThread *second = QThread::create([&] { ULSingleInstance::handOver({path}); });
    second->start();
    QTRY_COMPARE(spy.size(), 1);
    QVERIFY(second->wait(5000));
    delete second;
    QCOMPARE(spy.at(0).at(0).toStringList(), QStringList{path});
}

// Needs no display: a QCoreApplication is enough to give the sockets their event loop.
QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
