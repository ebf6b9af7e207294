#include "ULSingleInstance.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace {

constexpr qint64 MaximumRequest = 1 << 20;
const QString OpenKey = QStringLiteral("open");

} // namespace

ULSingleInstance::ULSingleInstance(QObject *parent) : QObject(parent) {}

QString ULSingleInstance::serverName()
{
    // One instance per user and per preferences folder: a test run with its own home does not
    // talk to the writer's running program.
    const QByteArray config =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(config, QCryptographicHash::Sha1).toHex();
    return QStringLiteral("umberleaf-%1-%2")
        .arg(::getuid())
        .arg(QString::fromLatin1(hash.left(12)));
}

bool ULSingleInstance::handOver(const QStringList &paths, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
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
    m_server = new QLocalServer(this);
    // Only this user may hand paths to the program.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this,
                    [this, socket] { readRequest(socket); });
        }
    });
    if (m_server->listen(serverName()))
        return true;
    // A socket left by a program that crashed: nobody answered handOver, so take its place.
    QLocalServer::removeServer(serverName());
    return m_server->listen(serverName());
}

QString ULSingleInstance::socketPath() const
{
    return m_server ? m_server->fullServerName() : QString();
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
