#pragma once

#include "ULBackup.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QMainWindow;
class QTimer;
class QThreadPool;
class ULAlert;
class ULNotebookLock;

// What a notebook window does for its backups and its lock: a backup every thirty minutes
// while it is open, on demand and on closing, each on a worker (one at a time for the whole
// program); a failure told once in a line at the foot of the window; the lock taken at opening
// (or the notebook opened read-only, when another live program holds it) and given back on
// closing.
class ULNotebookBackups : public QObject
{
    Q_OBJECT

public:
    static constexpr int PeriodMilliseconds = 30 * 60 * 1000;
    // What closing a window waits for its backup before the window goes.
    static constexpr int CloseWaitMilliseconds = 2000;
    // What the program, its windows all closed, still lets a backup take before it quits.
    static constexpr int BackgroundLimitMilliseconds = 120 * 1000;
    // Notebooks whose backup was under way when the program ended: backed up at their next
    // opening.
    static constexpr const char *PendingKey = "ULBackupPending";

    ULNotebookBackups(const QString &notebook, QMainWindow *window, QObject *parent = nullptr);
    ~ULNotebookBackups() override;

    // At opening: takes the notebook's lock, or asks what to do when another live program
    // holds it (`runAlert` shows the question). False when the writer chose to read only.
    bool takeLock(const std::function<int(const ULAlert &)> &runAlert);
    bool isReadOnly() const { return m_readOnly; }
    // The actions that write into the notebook, refused while it is read-only.
    static bool writesNotebook(const QByteArray &action);

    // Carnet > Sauvegarder une copie…: now, and says how it went in the window's line.
    void backUpOnDemand();
    // The window is closing: its backup starts and is waited for up to CloseWaitMilliseconds;
    // then it goes on without the window, the program kept alive for it, up to a bound.
    void windowClosing();
    // Fichier > Restaurer une sauvegarde…: the list of backups, and the one chosen unpacked
    // beside the notebook; `open` then opens the copy.
    void chooseBackupToRestore(const std::function<void(const QString &)> &open);

    // The line at the foot of the window (null until something was said).
    QLabel *noticeLabel() const { return m_notice; }
    // Waits up to `milliseconds` for the backups under way in the whole program.
    static bool waitForBackups(int milliseconds);
    static QThreadPool *pool();
    // At launch: the backups that the last run left unfinished (a notebook gone since fails
    // quietly and stays listed).
    static void backUpPending();

signals:
    // A backup ended: `made` false when nothing had changed, `error` empty on success.
    void backupFinished(bool made, const QString &error);
    // Another program took the notebook over: the window stops writing into it.
    void becameReadOnly();

private:
    enum class Why { Period, Demand, Closing, Pending };
    // Runs a backup of the notebook on the program's backup worker; `done` (may be null) then
    // runs on the GUI thread.
    static void
    enqueue(const QString &notebook,
            const std::function<void(bool, const ULBackup::Outcome &, const ULError &)> &done);
    void start(Why why);
    void finished(Why why, bool ok, const ULBackup::Outcome &outcome, const ULError &error);
    void showNotice(const QString &text);
    void setPending(bool pending);

    QString m_notebook;
    QPointer<QMainWindow> m_window;
    ULNotebookLock *m_lock = nullptr;
    QTimer *m_timer = nullptr;
    QLabel *m_notice = nullptr;
    bool m_readOnly = false;
    bool m_running = false;
    bool m_failureTold = false;
};
