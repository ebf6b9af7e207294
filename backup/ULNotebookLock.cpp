/*
 * Keeps a small JSON mark in the notebook's folder while a program has it open, and judges marks
 * left by others. acquire() writes the mark and starts the timer, each beat() rewrites it on a
 * pool thread after checking whose token is there, and release() stops the timer and removes the
 * mark if the token still matches. m_held is used on the application's thread, to which a loss
 * found by the pool is posted back. The Shared block, owned jointly by the object and its queued
 * heartbeats, orders the pool's writes against release().
 */
#include "ULNotebookLock.h"

#include "ULFileSystem.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPointer>
#include <QSysInfo>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <cerrno>
#include <limits>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace {

QString userName()
{
    if (const passwd *entry = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

// Signal 0 delivers nothing and only checks that the process exists; EPERM means it exists but
// belongs to another user. Zero and negative numbers are refused first because kill() takes them
// for process groups, and a number beyond pid_t would be cut to some other process's.
bool processRuns(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

struct ULNotebookLock::Shared
{
    QMutex mutex;
    bool released = false;
};

QString ULNotebookLock::pathFor(const QString &notebook)
{
    return notebook + QStringLiteral("/.umberleaf/lock");
}

QString ULNotebookLock::thisHost()
{
    return QSysInfo::machineHostName();
}

qint64 ULNotebookLock::thisPid()
{
    return qint64(::getpid());
}

std::optional<ULNotebookLock::Holder> ULNotebookLock::read(const QString &notebook)
{
    QByteArray bytes;
    if (!ULFileSystem::readFilePrefix(pathFor(notebook), &bytes,
                                      [](const QByteArray &so) { return so.size() <= SizeCap; }) ||
        bytes.size() > SizeCap)
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    Holder holder;
    holder.host = object.value(QStringLiteral("host")).toString();
    holder.user = object.value(QStringLiteral("user")).toString();
    holder.pid = qint64(object.value(QStringLiteral("pid")).toDouble());
    holder.heartbeat =
        QDateTime::fromString(object.value(QStringLiteral("heartbeat")).toString(), Qt::ISODate);
    holder.token = object.value(QStringLiteral("token")).toString();
    // Text that is no JSON object yields empty fields and ends here too, so a damaged mark counts
    // as no mark. User, pid and token may be missing.
    if (holder.host.isEmpty() || !holder.heartbeat.isValid())
        return std::nullopt;
    return holder;
}

// Age is tested first: at 299 seconds a mark still counts, at 300 it does not, whatever its host.
// A process number means something only on its own computer, so a fresh mark from another host is
// taken as live without looking for its process.
bool ULNotebookLock::isLiveOther(const Holder &holder, const QDateTime &now, const QString &host,
                                 qint64 pid)
{
    // A heartbeat from the future (a clock set ahead) is as fresh as one from now.
    if (holder.heartbeat.secsTo(now) >= StaleSeconds)
        return false;
    if (holder.host != host)
        return true;
    return holder.pid != pid && processRuns(holder.pid);
}

std::optional<ULNotebookLock::Holder> ULNotebookLock::heldElsewhere(const QString &notebook,
                                                                    const QDateTime &now)
{
    const std::optional<Holder> holder = read(notebook);
    if (holder && isLiveOther(*holder, now))
        return holder;
    return std::nullopt;
}

ULNotebookLock::ULNotebookLock(const QString &notebook, QObject *parent)
    : QObject(parent), m_notebook(notebook), m_token(QUuid::createUuid().toString(QUuid::Id128)),
      m_timer(new QTimer(this)), m_shared(std::make_shared<Shared>())
{
    m_timer->setInterval(HeartbeatMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &ULNotebookLock::beat);
}

ULNotebookLock::~ULNotebookLock()
{
    release();
}

QByteArray ULNotebookLock::markBytes(const QDateTime &now) const
{
    QJsonObject object;
    object.insert(QStringLiteral("host"), thisHost());
    object.insert(QStringLiteral("user"), userName());
    object.insert(QStringLiteral("pid"), double(thisPid()));
    // UTC, so that computers in different time zones compare the same instant.
    object.insert(QStringLiteral("heartbeat"), now.toUTC().toString(Qt::ISODate));
    object.insert(QStringLiteral("token"), m_token);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

bool ULNotebookLock::acquire(ULError *error)
{
    if (!ULFileSystem::makePath(m_notebook + QStringLiteral("/.umberleaf"), error) ||
        !ULFileSystem::writeFileAtomicallyWithin(
            pathFor(m_notebook), markBytes(QDateTime::currentDateTimeUtc()), m_notebook, error))
        return false;
    m_held = true;
    {
        // A release() before this left the flag set, and every heartbeat would return without
        // writing.
        QMutexLocker locker(&m_shared->mutex);
        m_shared->released = false;
    }
    m_timer->start();
    return true;
}

void ULNotebookLock::beat()
{
    if (!m_held)
        return;
    // A stick can take its time: the heartbeat is written off the GUI thread, and what it
    // found comes back here.
    const QString notebook = m_notebook;
    const QString token = m_token;
    const QByteArray bytes = markBytes(QDateTime::currentDateTimeUtc());
    // The object may be destroyed while the task waits or runs: the task works on copies, and self
    // is looked at only back on the application's thread.
    QPointer<ULNotebookLock> self(this);
    std::shared_ptr<Shared> shared = m_shared;
    QThreadPool::globalInstance()->start([notebook, token, bytes, self, shared]() {
        // release() waits for a heartbeat under way, so that none writes the mark again after
        // it went.
        QMutexLocker locker(&shared->mutex);
        if (shared->released)
            return;
        const std::optional<Holder> holder = read(notebook);
        // Only a readable mark with a different token means a takeover. A missing or unreadable
        // one is written again below.
        if (holder && holder->token != token) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, holder]() {
                    if (self && self->m_held) {
                        self->m_held = false;
                        self->m_timer->stop();
                        emit self->lost(holder->host, holder->user);
                    }
                },
                Qt::QueuedConnection);
            return;
        }
        (void)ULFileSystem::writeFileAtomicallyWithin(pathFor(notebook), bytes, notebook);
    });
}

void ULNotebookLock::release()
{
    if (!m_held)
        return;
    m_held = false;
    m_timer->stop();
    // Taking the mutex waits for a heartbeat that is writing; the flag then stops those still
    // queued, which would otherwise bring the mark back after its removal.
    QMutexLocker locker(&m_shared->mutex);
    m_shared->released = true;
    const std::optional<Holder> holder = read(m_notebook);
    if (holder && holder->token == m_token)
        (void)ULFileSystem::removeFile(pathFor(m_notebook));
}
