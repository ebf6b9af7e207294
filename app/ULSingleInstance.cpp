#include "ULSingleInstance.h"

#include "ULAlert.h"
#include "ULLocalization.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr qint64 MaximumRequest = 1 << 20;
const QString OpenKey = QStringLiteral("open");

// What a connection to the socket `name` meets: 0 when it is taken (and closed again), else
// errno. ECONNREFUSED (or no socket at all, ENOENT) is the only sign of a program gone; a full
// backlog (EAGAIN) is a live one that takes no connection now.
int connectionError(const QString &name)
{
    const QByteArray path = QFile::encodeName(name);
    sockaddr_un address = {};
    if (size_t(path.size()) >= sizeof address.sun_path)
        return ENAMETOOLONG;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return errno;
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    const int err = result == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

bool isGone(int err)
{
    return err == ECONNREFUSED || err == ENOENT;
}

// Whether something listens at the socket `name`; any failure but a refusal counts as yes, so
// that a live socket is never removed.
bool somebodyListens(const QString &name)
{
    return !isGone(connectionError(name));
}

ULSingleInstance::PeerUidReader &peerUidReader()
{
    static ULSingleInstance::PeerUidReader reader;
    return reader;
}

bool peerUid(int descriptor, uid_t *uid)
{
    if (peerUidReader())
        return peerUidReader()(descriptor, uid);
    struct ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 ||
        ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    *uid = credentials.uid;
    return true;
}

bool peerIsThisUser(const QLocalSocket &socket)
{
    uid_t uid = 0;
    return peerUid(int(socket.socketDescriptor()), &uid) && uid == ::geteuid();
}

// A folder only this user can enter or change: a real folder (not a link), ours, with no
// access for the group or others.
bool isPrivateFolder(const QString &path)
{
    struct stat info;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString socketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return runtime;
    // Without a runtime folder: one of our own in the temporary folder, whose name anybody can
    // guess, so it is used only once it is seen to be ours and closed to everyone else.
    const QString folder = QDir::tempPath() + QStringLiteral("/umberleaf-%1").arg(::geteuid());
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    if (!isPrivateFolder(folder)) {
        qWarning("umberleaf: %s is not a private folder of this user; no single instance",
                 native.constData());
        return QString();
    }
    return folder;
}

} // namespace

ULSingleInstance::ULSingleInstance(QObject *parent) : QObject(parent) {}

void ULSingleInstance::setPeerUidReader(PeerUidReader reader)
{
    peerUidReader() = std::move(reader);
}

QString ULSingleInstance::serverName()
{
    const QString folder = socketFolder();
    if (folder.isEmpty())
        return QString();
    // One instance per preferences folder: a test run with its own home does not talk to the
    // writer's running program.
    const QByteArray config =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(config, QCryptographicHash::Sha1).toHex();
    return folder + QStringLiteral("/umberleaf-%1").arg(QString::fromLatin1(hash.left(12)));
}

ULSingleInstance::HandOverResult ULSingleInstance::handOverPaths(const QStringList &paths,
                                                                 int timeoutMs)
{
    const QString name = serverName();
    if (name.isEmpty())
        return HandOverResult::NoInstance;
    // A full backlog is waited out here, asleep: Qt's own retries keep a core busy meanwhile.
    const QDeadlineTimer deadline(timeoutMs);
    int probe = connectionError(name);
    if (isGone(probe))
        return HandOverResult::NoInstance;
    while (probe == EAGAIN && !deadline.hasExpired()) {
        QThread::msleep(50);
        probe = connectionError(name);
    }
    if (probe == EAGAIN)
        return HandOverResult::NotAnswering;
    if (isGone(probe))
        return HandOverResult::NoInstance;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 100)))) {
        // Qt retries a full backlog until the time is out: the instance lives but is stuck.
        const QLocalSocket::LocalSocketError error = socket.error();
        return error == QLocalSocket::ServerNotFoundError ||
                       error == QLocalSocket::ConnectionRefusedError || !somebodyListens(name)
                   ? HandOverResult::NoInstance
                   : HandOverResult::NotAnswering;
    }
    // The paths may name private notebooks: never to a program of someone else.
    if (!peerIsThisUser(socket)) {
        qWarning("umberleaf: the program at %s is not this user's; not handing over",
                 qPrintable(name));
        socket.abort();
        return HandOverResult::NoInstance;
    }
    QJsonObject request;
    request.insert(OpenKey, QJsonArray::fromStringList(paths));
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact));
    socket.write("\n");
    if (!socket.waitForBytesWritten(timeoutMs))
        return HandOverResult::NotAnswering;
    // The running instance answers once it has the request; a stopped one finds it in its
    // socket when it goes on.
    socket.waitForReadyRead(timeoutMs);
    socket.disconnectFromServer();
    return HandOverResult::Delivered;
}

void ULSingleInstance::reportNotAnswering()
{
    ULAlert alert;
    alert.messageText = ULLocalizedString("Umberleaf est déjà ouvert, mais ne répond pas");
    alert.informativeText = ULLocalizedString(
        "Une autre fenêtre d'Umberleaf est occupée ou arrêtée. Attendez qu'elle réponde, puis "
        "réessayez ; aucun second Umberleaf n'a été ouvert à côté d'elle.");
    std::fprintf(stderr, "umberleaf: %s\n", alert.messageText.toLocal8Bit().constData());
    alert.run();
}

bool ULSingleInstance::handOver(const QStringList &paths, int timeoutMs)
{
    return handOverPaths(paths, timeoutMs) == HandOverResult::Delivered;
}

bool ULSingleInstance::listen()
{
    const QString name = serverName();
    if (name.isEmpty())
        return false;
    m_server = new QLocalServer(this);
    // Only this user may hand paths to the program.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ULSingleInstance::acceptConnections);
    // Asked first, since Qt's listen() would rename its new socket over a live one. Only a
    // socket where connections are refused is left by a program that ended and is replaced: a
    // stopped or busy instance still holds it, and two windows on one notebook would overwrite
    // each other's pages.
    if (somebodyListens(name)) {
        qWarning("umberleaf: another instance holds %s but does not answer", qPrintable(name));
        return false;
    }
    if (m_server->listen(name))
        return true;
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

QString ULSingleInstance::socketPath() const
{
    return m_server ? m_server->fullServerName() : QString();
}

void ULSingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // A connection that says nothing would otherwise be held for ever.
        QTimer::singleShot(IdleTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

void ULSingleInstance::readRequest(QLocalSocket *socket)
{
    if (socket->bytesAvailable() > MaximumRequest) {
        socket->abort();
        return;
    }
    if (!socket->canReadLine())
        return;
    // One request a connection; anything else than the request is dropped.
    const QJsonDocument document = QJsonDocument::fromJson(socket->readLine());
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    if (!document.isObject() || !document.object().value(OpenKey).isArray()) {
        socket->abort();
        return;
    }
    QStringList paths;
    for (const QJsonValue &value : document.object().value(OpenKey).toArray()) {
        if (value.isString() && !value.toString().isEmpty())
            paths.append(value.toString());
    }
    // The launcher has its answer and the connection goes before the request is handled: what
    // handles it may run an alert's event loop, where the socket would be deleted under the
    // signal that Qt is still in.
    socket->write("ok\n");
    socket->disconnectFromServer();
    QMetaObject::invokeMethod(
        this, [this, paths] { Q_EMIT openRequested(paths); }, Qt::QueuedConnection);
}
