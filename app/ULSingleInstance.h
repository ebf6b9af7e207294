#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

// Keeps one running Umberleaf per user and preferences folder, so that a notebook is never open
// in two processes at once: a second launch hands its paths to the first and exits.
//
// The socket lives where no other user can reach or replace it: in $XDG_RUNTIME_DIR, or else in
// a folder of our own under the temporary folder, made with mode 0700 and checked (owner, mode,
// not a link) before every use. Both ends also check that the other runs as the same user, and
// a connection that does not send its request within a few seconds is closed.
class ULSingleInstance : public QObject
{
    Q_OBJECT

public:
    static constexpr int IdleTimeoutMs = 3000;
    // How long a launch waits for a running instance that takes no connection.
    static constexpr int BusyWaitMs = 5000;

    explicit ULSingleInstance(QObject *parent = nullptr);

    enum class HandOverResult {
        // A running instance of this user took the paths (or holds them in its socket, to read
        // them when it runs again).
        Delivered,
        // No instance runs: nothing listens on the socket (none there, or a refused
        // connection), or there is no safe place for one, or it is another user's.
        NoInstance,
        // One listens but takes no connection within the time (stopped, or too busy, its
        // backlog full): its socket is alive and must not be replaced.
        NotAnswering,
    };
    // Sends the paths to a running instance, waiting at most about `timeoutMs` for it.
    static HandOverResult handOverPaths(const QStringList &paths, int timeoutMs = 2000);
    // True when one of this user took them.
    static bool handOver(const QStringList &paths, int timeoutMs = 2000);
    // Tells the writer, on the terminal and in a box, that Umberleaf runs but does not answer.
    static void reportNotAnswering();
    // Starts answering later launches. False when the socket cannot be made, when no safe
    // folder exists for it, or when a live instance holds it: only a socket where a connection
    // is refused is left over by a program that ended, and removed.
    bool listen();
    // The socket's full path; empty when no safe folder can be had.
    static QString serverName();
    // The socket file on disk while listening.
    QString socketPath() const;

    // Tests: what tells the user id at the other end of a connected socket descriptor.
    using PeerUidReader = std::function<bool(int descriptor, uid_t *uid)>;
    static void setPeerUidReader(PeerUidReader reader);

Q_SIGNALS:
    // A later launch asked for these paths (none: it was started without any).
    void openRequested(const QStringList &paths);

private:
    void acceptConnections();
    void readRequest(QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
};
