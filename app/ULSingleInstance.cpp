#include "ULSingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 MaximumRequest = 1 << 20;
const QString OpenKey = QStringLiteral("open");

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

bool ULSingleInstance::handOver(const QStringList &paths, int timeoutMs)
{
    const QString name = serverName();
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // The paths may name private notebooks: never to a program of someone else.
    if (!peerIsThisUser(socket)) {
        qWarning("umberleaf: the program at %s is not this user's; not handing over",
                 qPrintable(name));
        socket.abort();
        return false;
    }
    QJsonObject request;
    request.insert(OpenKey, QJsonArray::fromStringList(paths));
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact));
    socket.write("\n");
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running instance answers once it has the request.
    socket.waitForReadyRead(timeoutMs);
    socket.disconnectFromServer();
    return true;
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
    if (m_server->listen(name))
        return true;
    // A socket left by a program that crashed: nobody answered handOver, so take its place.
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
    socket->write("ok\n");
    socket->flush();
    Q_EMIT openRequested(paths);
}
