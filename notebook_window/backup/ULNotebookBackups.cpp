/*
 * Runs a notebook's backups and holds its lock for as long as its window is open. Every request,
 * whether from the timer, the menu, closing or an earlier run, goes through start, which lists the
 * notebook as pending and hands it to enqueue. One worker thread shared by the program makes the
 * copy, then a queued call on the GUI thread clears the pending entry and lets finished update the
 * window's line. The pending list lives in the preferences, so a backup cut short is found again
 * at the next run. Work in the queue refers to the window only through a guarded pointer.
 */
#include "ULNotebookBackups.h"

#include "ULAlert.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULNotebookLock.h"
#include "ULPreferences.h"
#include "ULRestoreBackupDialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoopLocker>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QStatusBar>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// Units are multiples of 1024 under their everyday names, with one decimal: 1536 bytes reads as
// 1.5 kB in an English locale.
QString sizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

QThreadPool *ULNotebookBackups::pool()
{
    // Never deleted: a backup still running when the program ends must not hold its exit.
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        // A single thread makes the pool a queue: two windows' backups never run at the same time,
        // and a second backup of one notebook starts after the first has ended. Without expiry,
        // that thread stays between backups.
        made->setMaxThreadCount(1);
        made->setExpiryTimeout(-1);
        return made;
    }();
    return pool;
}

bool ULNotebookBackups::waitForBackups(int milliseconds)
{
    return pool()->waitForDone(milliseconds);
}

bool ULNotebookBackups::writesNotebook(const QByteArray &action)
{
    static const QList<QByteArray> writing{"newChapter",
                                           "newCharacter",
                                           "newPlace",
                                           "newSheet",
                                           "newNote",
                                           "renameSelectedItem",
                                           "trashSelectedItem",
                                           "replaceAllInNotebook",
                                           "undoReplaceInNotebook",
                                           "renameTagEverywhere",
                                           "editWritingGoals",
                                           "chooseTextLanguage"};
    return writing.contains(action);
}

ULNotebookBackups::ULNotebookBackups(const QString &notebook, QMainWindow *window, QObject *parent)
    : QObject(parent), m_notebook(notebook), m_window(window),
      m_lock(new ULNotebookLock(notebook, this)), m_timer(new QTimer(this))
{
    m_timer->setInterval(PeriodMilliseconds);
    connect(m_timer, &QTimer::timeout, this, [this]() { start(Why::Period); });
    m_timer->start();
    connect(m_lock, &ULNotebookLock::lost, this, [this](const QString &host, const QString &user) {
        // Set before the signal, so that whoever receives it already finds isReadOnly true; the
        // timer stops as well, so no further periodic backup starts from here.
        m_readOnly = true;
        m_timer->stop();
        emit becameReadOnly();
        showNotice(ULLocalizedString("Ce carnet a été repris sur %1 (%2) : fermez cette fenêtre "
                                     "pour ne pas écrire par-dessus ses changements.")
                       .arg(host, user));
    });
    const QStringList pending = ULPreferences::value(QLatin1String(PendingKey)).toStringList();
    // Put off until the event loop runs, which leaves the creator time to connect to
    // backupFinished and to take the lock.
    if (pending.contains(m_notebook))
        QTimer::singleShot(0, this, [this]() { start(Why::Pending); });
}

ULNotebookBackups::~ULNotebookBackups() = default;

bool ULNotebookBackups::takeLock(const std::function<int(const ULAlert &)> &runAlert)
{
    if (const std::optional<ULNotebookLock::Holder> holder =
            ULNotebookLock::heldElsewhere(m_notebook)) {
        ULAlert alert;
        alert.style = ULAlert::Warning;
        // When the holder is on this same computer its host name would tell the writer nothing, so
        // the text speaks of another program instead.
        const QString where = holder->host == ULNotebookLock::thisHost()
                                  ? ULLocalizedString("un autre programme de cet ordinateur")
                                  : holder->host;
        alert.messageText =
            ULLocalizedString("Ce carnet est déjà ouvert sur %1 (%2)").arg(where, holder->user);
        alert.informativeText =
            ULLocalizedString(
                "Son dernier signe de vie date de %1. Si les deux écrivent en même temps, l'un "
                "efface les changements de l'autre. Vous pouvez le lire sans rien changer, ou le "
                "reprendre ici si l'autre ordinateur ne s'en sert plus.")
                .arg(QLocale().toString(holder->heartbeat.toLocalTime(), QLocale::ShortFormat));
        alert.buttons = {ULLocalizedString("Lecture seule"), ULLocalizedString("Reprendre ici")};
        // Any result other than the second button means reading only. The lock is then left to its
        // holder: acquire is not called on this path.
        if (runAlert(alert) != ULAlert::SecondButton) {
            m_readOnly = true;
            showNotice(ULLocalizedString("Lecture seule : ce carnet est ouvert sur un autre "
                                         "ordinateur."));
            return false;
        }
    }
    // A lock that cannot be written (a stick protected, a full disk) leaves the notebook as
    // writable as it was: the pages say for themselves whether they can be saved.
    (void)m_lock->acquire();
    return true;
}

void ULNotebookBackups::backUpOnDemand()
{
    start(Why::Demand);
}

void ULNotebookBackups::windowClosing()
{
    m_timer->stop();
    // A window that is read-only and does not hold the lock starts no closing backup; it still
    // goes through the wait below.
    if (!m_readOnly || m_lock->isHeld())
        start(Why::Closing);
    // Windows closed together (the program quitting) share the one wait, so that quitting
    // never waits longer than one window would.
    static QElapsedTimer sinceFirstClose;
    // The clock starts with the first window closed. One closing 700 ms later waits at most 1300
    // ms, and one closing after 2000 ms does not wait; past 20 000 ms a close counts as a new
    // first one.
    if (!sinceFirstClose.isValid() || sinceFirstClose.elapsed() > 10 * CloseWaitMilliseconds)
        sinceFirstClose.start();
    waitForBackups(int(std::max<qint64>(0, CloseWaitMilliseconds - sinceFirstClose.elapsed())));
    // Released after the wait, so a backup that ends in time runs wholly under the lock; one that
    // takes longer goes on without it.
    m_lock->release();
}

void ULNotebookBackups::setPending(bool pending)
{
    QStringList list = ULPreferences::value(QLatin1String(PendingKey)).toStringList();
    // Nothing is written when the list already says so, which also keeps a notebook from being
    // listed twice.
    if (pending == list.contains(m_notebook))
        return;
    if (pending)
        list.append(m_notebook);
    else
        list.removeAll(m_notebook);
    ULPreferences::setValue(QLatin1String(PendingKey), list);
}

void ULNotebookBackups::enqueue(
    const QString &notebook,
    const std::function<void(bool, const ULBackup::Outcome &, const ULError &)> &done)
{
    // Read on the calling thread, so the worker uses the backup folder as it was set when the
    // backup was asked for.
    const QString root = ULBackup::root();
    // The program stays up for a backup whose window has gone, but not for ever.
    auto keepAlive =
        std::make_shared<std::unique_ptr<QEventLoopLocker>>(std::make_unique<QEventLoopLocker>());
    // The timer and the completion below share one locker, and whichever comes first lets it go;
    // the second reset does nothing. After 120 seconds a slow backup thus no longer keeps the
    // program up, though it is not stopped.
    QTimer::singleShot(BackgroundLimitMilliseconds, QCoreApplication::instance(),
                       [keepAlive]() { keepAlive->reset(); });
    pool()->start([notebook, root, done, keepAlive]() {
        ULBackup::Outcome outcome;
        ULError error;
        // Finding the notebook's folder lists the backup folder, which may be on a stick.
        const bool ok = ULBackup::backUp(notebook, ULBackup::folderForNotebook(notebook, root),
                                         &outcome, &error);
        // Addressed to the application and not to the window, so that the preferences are brought
        // up to date even when the window has gone.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done, ok, outcome, error, notebook, keepAlive]() {
                if (ok) {
                    // The list is read afresh, since other notebooks may have come or gone while
                    // the worker ran. A failed backup skips this and stays listed for a later try.
                    QStringList pending =
                        ULPreferences::value(QLatin1String(PendingKey)).toStringList();
                    if (pending.removeAll(notebook) > 0)
                        ULPreferences::setValue(QLatin1String(PendingKey), pending);
                    // With nothing changed no copy was made, so the record of the last backup
                    // stays as it is.
                    if (outcome.made)
                        ULPreferences::setValue(
                            QLatin1String(ULBackup::LastBackupKey),
                            QVariantMap{{QStringLiteral("path"), outcome.backup.path},
                                        {QStringLiteral("time"), outcome.backup.time},
                                        {QStringLiteral("size"), outcome.backup.size}});
                }
                if (done)
                    done(ok, outcome, error);
                keepAlive->reset();
            },
            Qt::QueuedConnection);
    });
}

void ULNotebookBackups::backUpPending()
{
    const QStringList pending = ULPreferences::value(QLatin1String(PendingKey)).toStringList();
    // The loop goes over a copy of the list, and each notebook gets its own place in the queue and
    // its own time limit, counted from now.
    for (const QString &notebook : pending)
        enqueue(notebook, nullptr);
}

void ULNotebookBackups::start(Why why)
{
    // While a backup runs, other requests are dropped and not queued. Closing is let through
    // because the running one may have read the pages before the last changes; it waits its turn
    // on the worker.
    if (m_running && why != Why::Closing)
        return;
    m_running = true;
    // Listed before the work is queued: if the program dies at any point after this, the entry
    // remains and the notebook is backed up later.
    setPending(true);
    QPointer<ULNotebookBackups> self(this);
    enqueue(m_notebook,
            [self, why](bool ok, const ULBackup::Outcome &outcome, const ULError &error) {
                if (self)
                    self->finished(why, ok, outcome, error);
            });
}

void ULNotebookBackups::finished(Why why, bool ok, const ULBackup::Outcome &outcome,
                                 const ULError &error)
{
    m_running = false;
    emit backupFinished(outcome.made, ok ? QString() : error.description);
    if (!ok) {
        // Told once: the next backups try again in silence until one succeeds.
        if (!m_failureTold || why == Why::Demand)
            showNotice(
                ULLocalizedString("La sauvegarde du carnet a échoué : %1").arg(error.description));
        m_failureTold = true;
        return;
    }
    m_failureTold = false;
    if (why != Why::Demand) {
        // A quiet success clears an old failure message. In a read-only window the line may hold
        // the warning about the lock, so it stays.
        if (m_notice && !m_readOnly)
            m_notice->hide();
        return;
    }
    if (outcome.made)
        showNotice(ULLocalizedString("Copie enregistrée dans %1 (%2).")
                       .arg(ULFileSystem::readablePath(outcome.backup.path),
                            sizeText(outcome.backup.size)));
    else
        showNotice(ULLocalizedString("Rien n'a changé depuis la dernière sauvegarde (%1).")
                       .arg(QLocale().toString(outcome.backup.time, QLocale::ShortFormat)));
}

void ULNotebookBackups::showNotice(const QString &text)
{
    if (!m_window)
        return;
    // Made at the first message and reused afterwards, so each text replaces the one before it;
    // the window owns the label.
    if (!m_notice) {
        // A line at the foot of the window: it takes no keys and asks nothing.
        m_notice = new QLabel(m_window);
        m_notice->setObjectName(QStringLiteral("backupNotice"));
        m_notice->setWordWrap(true);
        m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_notice->setFocusPolicy(Qt::NoFocus);
        m_window->statusBar()->addWidget(m_notice, 1);
    }
    m_notice->setText(text);
    m_notice->show();
    // Made after the window was shown, the bar would appear only at the next pass.
    m_window->statusBar()->show();
}

void ULNotebookBackups::chooseBackupToRestore(const std::function<void(const QString &)> &open)
{
    auto *dialog = new ULRestoreBackupDialog(m_notebook, ULBackup::root(), m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The callback is captured by copy: open returns at once, and the signal comes long after the
    // caller's reference may have ended. The dialog deletes itself once closed.
    connect(dialog, &ULRestoreBackupDialog::restored, this,
            [open](const QString &copy) { open(copy); });
    dialog->open();
}
