#pragma once

#include "ULError.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QTimer;

// The mark in NOTEBOOK/.umberleaf/lock of the program that has the notebook open: its
// computer, user and process, and a heartbeat renewed every minute. A notebook on a stick or
// a shared folder opened by a second program (another computer, or another process here) is
// told apart by it; a mark whose heartbeat is five minutes old, or whose process is gone from
// this computer, is a crash's leftover and counts for nothing.
class ULNotebookLock : public QObject
{
    Q_OBJECT

public:
    static constexpr int HeartbeatMilliseconds = 60 * 1000;
    static constexpr qint64 StaleSeconds = 5 * 60;
    static constexpr qint64 SizeCap = 4096;

    struct Holder
    {
        QString host;
        QString user;
        qint64 pid = 0;
        QDateTime heartbeat;
        QString token; // one a program's opening, so that each removes only its own mark
    };

    static QString pathFor(const QString &notebook);
    static std::optional<Holder> read(const QString &notebook);
    // Whether the mark is that of another program that is alive: a heartbeat under five
    // minutes old, and on this computer a process that still runs and is not this one.
    static bool isLiveOther(const Holder &holder, const QDateTime &now,
                            const QString &host = thisHost(), qint64 pid = thisPid());
    // The live other program holding the notebook, if one does.
    static std::optional<Holder>
    heldElsewhere(const QString &notebook, const QDateTime &now = QDateTime::currentDateTimeUtc());
    static QString thisHost();
    static qint64 thisPid();

    explicit ULNotebookLock(const QString &notebook, QObject *parent = nullptr);
    ~ULNotebookLock() override;

    // Writes this program's mark (over another's: the writer chose to take over) and keeps
    // it alive every minute until release().
    bool acquire(ULError *error = nullptr);
    // Removes the mark if it is still this program's.
    void release();
    bool isHeld() const { return m_held; }
    // One heartbeat now, as the timer does.
    void beat();

signals:
    // Another program took the notebook over since: this one no longer holds it.
    void lost(const QString &host, const QString &user);

private:
    QByteArray markBytes(const QDateTime &now) const;

    QString m_notebook;
    QString m_token;
    bool m_held = false;
    QTimer *m_timer = nullptr;
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
