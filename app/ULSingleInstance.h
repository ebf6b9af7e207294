#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// Keeps one running Umberleaf per user and preferences folder, so that a notebook is never open
// in two processes at once: a second launch hands its paths to the first and exits.
class ULSingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit ULSingleInstance(QObject *parent = nullptr);

    // Sends the paths to a running instance; true when one took them.
    static bool handOver(const QStringList &paths, int timeoutMs = 2000);
    // Starts answering later launches. False when the socket cannot be made.
    bool listen();
    static QString serverName();
    // The socket file on disk while listening.
    QString socketPath() const;

Q_SIGNALS:
    // A later launch asked for these paths (none: it was started without any).
    void openRequested(const QStringList &paths);

private:
    void readRequest(class QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
};
