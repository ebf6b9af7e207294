// A notebook window's backups and lock as the writer meets them: a backup on closing, one on
// demand, a failure told once at the foot of the window, the restore dialog, and a notebook
// held by a live program elsewhere opened read-only or taken over.
#include "ULBackup.h"
#include "ULNotebookLock.h"
#include "ULNoticeBar.h"
#include "ULPreferences.h"
#include "WindowTestSupport.h"
#include "backup/ULNotebookBackups.h"
#include "backup/ULRestoreBackupDialog.h"
#include "backup/ULWindowBackups.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTreeWidget>

using namespace WindowTest;

// Opens real notebook windows on a temporary notebook and follows the backup and the lock file
// from opening to closing. Backups finish in their own time, so the tests wait for a file, a
// signal or a preference to appear. The preferences link the steps: one key gives the folder for
// backups and another lists the notebooks whose backup is still to be made, which is how the next
// launch finds them. Alerts go to a recorder, which gives the prepared answers and lets the tests
// check that none was shown.
class tst_NotebookBackups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void closingBacksUpAndGivesTheLockBack();
    void onDemandAndFailureToldOnce();
    void restoreDialogUnpacksBesideTheNotebook();
    void notebookHeldElsewhere_data();
    void notebookHeldElsewhere();
    void takenOverWhileOpen();
    void backupLeftUnfinishedIsMadeAtTheNextStart();

private:
    // A path inside m_backups, which owns the directory and deletes it when init() replaces it.
    QString m_root;
    std::unique_ptr<QTemporaryDir> m_backups;
};

void tst_NotebookBackups::initTestCase()
{
    setUpApplication();
}

void tst_NotebookBackups::init()
{
    m_backups = std::make_unique<QTemporaryDir>();
    m_root = m_backups->path() + QStringLiteral("/Sauvegardes");
    ULPreferences::setValue(QLatin1String(ULBackup::FolderKey), m_root);
    // A notebook still listed from an earlier test would otherwise count as waiting in this one.
    ULPreferences::remove(QLatin1String(ULNotebookBackups::PendingKey));
}

void tst_NotebookBackups::closingBacksUpAndGivesTheLockBack()
{
    // Declared before the fixture and so destroyed after it: an alert raised while the fixture is
    // taken down still goes to the recorder.
    AlertRecorder alerts;
    Fixture f;
    ULProjectWindowController *controller = f.open();
    QVERIFY(QFileInfo::exists(ULNotebookLock::pathFor(f.folder)));
    QCOMPARE(alerts.shown.size(), 0);
    controller->window()->close();
    // The backup may still be running when close() returns, so its file is waited for.
    QTRY_COMPARE(ULBackup::backupsInFolder(ULBackup::folderForNotebook(f.folder, m_root)).size(),
                 1);
    QVERIFY(!QFileInfo::exists(ULNotebookLock::pathFor(f.folder)));
    // The notebook leaves the waiting list once its backup is done, which can be a little after
    // the file appears.
    QTRY_VERIFY(ULPreferences::value(QLatin1String(ULNotebookBackups::PendingKey))
                    .toStringList()
                    .isEmpty());
    // The record of the last backup must point to a file under this test's own folder.
    QCOMPARE(ULPreferences::value(QLatin1String(ULBackup::LastBackupKey))
                 .toMap()
                 .value(QStringLiteral("path"))
                 .toString()
                 .startsWith(m_root),
             true);
}

void tst_NotebookBackups::onDemandAndFailureToldOnce()
{
    AlertRecorder alerts;
    Fixture f;
    ULProjectWindowController *controller = f.open();
    // Set up before the backup is asked for, so that even a quick finish is counted.
    QSignalSpy finished(controller->windowBackups()->backups(),
                        &ULNotebookBackups::backupFinished);
    controller->windowBackups()->backUpNotebook();
    QTRY_COMPARE(finished.size(), 1);
    // The second argument of the signal is the error text, empty when the backup succeeded.
    QCOMPARE(finished.at(0).at(1).toString(), QString());
    QLabel *notice = controller->windowBackups()->backups()->noticeLabel();
    QVERIFY(notice && notice->isVisible());
    QVERIFY2(notice->text().contains(QStringLiteral("Copie enregistrée")),
             qPrintable(notice->text()));

    // The backup folder cannot be made (a file stands where it would go): each backup fails,
    // the window says so, never in an alert.
    QVERIFY(ULTestFiles::writeBytes(m_root + QStringLiteral("/bloque"), "x"));
    ULPreferences::setValue(QLatin1String(ULBackup::FolderKey),
                            m_root + QStringLiteral("/bloque"));
    // Changes a page so that the second backup has something new to save.
    ULTestFiles::writeBytes(f.path(QStringLiteral("Livre/Prologue.md")), "Autre texte.\n");
    controller->windowBackups()->backUpNotebook();
    QTRY_COMPARE(finished.size(), 2);
    QVERIFY(!finished.at(1).at(1).toString().isEmpty());
    // The same label is read again: the failure replaces the message of the earlier success.
    QVERIFY2(notice->text().contains(QStringLiteral("a échoué")), qPrintable(notice->text()));
    // And in the notice bar above the paper, with the window's other background problems.
    QVERIFY(controller->pageEditor()->noticeBar()->hasNotice(QStringLiteral("backup")));
    QVERIFY(controller->pageEditor()
                ->noticeBar()
                ->noticeText(QStringLiteral("backup"))
                .contains(u"a échoué"));
    QCOMPARE(alerts.shown.size(), 0);
    QVERIFY(!controller->window()->isHidden());
    // The message must not take the keyboard away from a writer who is typing.
    QVERIFY(!notice->hasFocus());
    controller->window()->close();
    ULPreferences::setValue(QLatin1String(ULBackup::FolderKey), m_root);
}

void tst_NotebookBackups::restoreDialogUnpacksBesideTheNotebook()
{
    AlertRecorder alerts;
    Fixture f;
    ULBackup::Outcome outcome;
    // Made directly and without a window, so the dialog has exactly one backup to list.
    QVERIFY(ULBackup::backUp(f.folder, ULBackup::folderForNotebook(f.folder, m_root), &outcome));
    ULRestoreBackupDialog dialog(f.folder, m_root);
    QSignalSpy listed(&dialog, &ULRestoreBackupDialog::listed);
    QSignalSpy restored(&dialog, &ULRestoreBackupDialog::restored);
    dialog.show();
    // The dialog fills its list after it is shown, so the rows are read only once it says they are
    // there.
    QTRY_COMPARE(listed.size(), 1);
    QCOMPARE(dialog.list()->topLevelItemCount(), 1);
    // The second column shows the number of words, written with the separators of the current
    // locale.
    QCOMPARE(dialog.list()->topLevelItem(0)->text(1),
             QLocale().toString(qulonglong(outcome.backup.words)));
    // Enabled without any click in the list, so the single backup is already chosen.
    QVERIFY(dialog.restoreButton()->isEnabled());
    dialog.restoreButton()->click();
    QTRY_COMPARE(restored.size(), 1);
    const QString copy = restored.first().first().toString();
    QCOMPARE(QFileInfo(copy).absolutePath(), QFileInfo(f.folder).absolutePath());
    // The day comes from the backup and not from today; for 19 December 2026 the name ends with
    // "(sauvegarde du 2026-12-19)".
    QVERIFY2(copy.endsWith(QStringLiteral("(sauvegarde du ") +
                           outcome.backup.time.date().toString(Qt::ISODate) + u')'),
             qPrintable(copy));
    QCOMPARE(ULTestFiles::readBytes(copy + QStringLiteral("/Livre/Prologue.md")),
             ULTestFiles::readBytes(f.path(QStringLiteral("Livre/Prologue.md"))));
}

void tst_NotebookBackups::notebookHeldElsewhere_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("readOnly");
    // The first button leaves the notebook to its holder and the second takes it over.
    QTest::newRow("read only") << int(ULAlert::FirstButton) << true;
    QTest::newRow("take over") << int(ULAlert::SecondButton) << false;
}

void tst_NotebookBackups::notebookHeldElsewhere()
{
    QFETCH(int, answer);
    QFETCH(bool, readOnly);
    AlertRecorder alerts;
    // Prepared before the window opens, because the question is asked during the opening.
    alerts.answers = {answer};
    Fixture f;
    // The heartbeat is the present moment, which makes the other program count as alive; the host,
    // the process and the token are all different from ours.
    const QJsonObject theirs{{"host", "portable-de-lea"},
                             {"user", "lea"},
                             {"pid", 4242},
                             {"heartbeat", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                             {"token", "leur"}};
    const QByteArray mark = QJsonDocument(theirs).toJson();
    QVERIFY(ULTestFiles::writeBytes(ULNotebookLock::pathFor(f.folder), mark));
    ULProjectWindowController *controller = f.open();
    QCOMPARE(alerts.shown.size(), 1);
    QVERIFY2(alerts.shown.first().message.contains(QStringLiteral("portable-de-lea")),
             qPrintable(alerts.shown.first().message));
    // The state is held in two places, the backups object and the editor, and they must agree.
    QCOMPARE(controller->windowBackups()->backups()->isReadOnly(), readOnly);
    QCOMPARE(controller->editorView()->isReadOnly(), readOnly);
    // Read once the question has been answered, to see whose mark the file now bears.
    const std::optional<ULNotebookLock::Holder> holder = ULNotebookLock::read(f.folder);
    QVERIFY(holder);
    if (readOnly) {
        // The other computer's mark stays, and so does every file of the notebook.
        QCOMPARE(holder->host, QStringLiteral("portable-de-lea"));
        const QStringList tree = ULTestFiles::treeOf(f.folder);
        // The notebook is not ours here: closing must neither remove the mark nor write anything
        // else in the folder.
        controller->window()->close();
        QCOMPARE(ULTestFiles::readBytes(ULNotebookLock::pathFor(f.folder)), mark);
        QCOMPARE(ULTestFiles::treeOf(f.folder), tree);
    } else {
        // Taking over replaces the mark with our own host and process, and this is why closing may
        // then delete the file.
        QCOMPARE(holder->host, ULNotebookLock::thisHost());
        QCOMPARE(holder->pid, ULNotebookLock::thisPid());
        controller->window()->close();
        QVERIFY(!QFileInfo::exists(ULNotebookLock::pathFor(f.folder)));
    }
}

// The laptop took the notebook over while this window had it open: at the next heartbeat the
// window stops writing, and closing leaves the laptop's mark alone.
void tst_NotebookBackups::takenOverWhileOpen()
{
    AlertRecorder alerts;
    Fixture f;
    ULProjectWindowController *controller = f.open();
    QVERIFY(!controller->editorView()->isReadOnly());
    const QJsonObject theirs{{"host", "portable-de-lea"},
                             {"user", "lea"},
                             {"pid", 4242},
                             {"heartbeat", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                             {"token", "leur"}};
    const QByteArray mark = QJsonDocument(theirs).toJson();
    // Written over the mark this window made when it opened, as another computer sharing the
    // folder would do.
    QVERIFY(ULTestFiles::writeBytes(ULNotebookLock::pathFor(f.folder), mark));
    // Called directly so that the test need not wait for the next regular heartbeat.
    controller->findChild<ULNotebookLock *>()->beat();
    QTRY_VERIFY(controller->windowBackups()->backups()->isReadOnly());
    QVERIFY(controller->editorView()->isReadOnly());
    QVERIFY(controller->windowBackups()->backups()->noticeLabel()->text().contains(
        QStringLiteral("portable-de-lea")));
    controller->window()->close();
    // The mark must be the same to the byte: closing removes only a lock that is still our own.
    QCOMPARE(ULTestFiles::readBytes(ULNotebookLock::pathFor(f.folder)), mark);
}

// The program ended while a backup ran (it is still listed as pending): the next launch makes
// it, without opening the notebook.
void tst_NotebookBackups::backupLeftUnfinishedIsMadeAtTheNextStart()
{
    Fixture f;
    // Puts the notebook in the waiting list by hand, as an interrupted backup would have left it.
    ULPreferences::setValue(QLatin1String(ULNotebookBackups::PendingKey), QStringList{f.folder});
    ULNotebookBackups::backUpPending();
    QTRY_COMPARE(ULBackup::backupsInFolder(ULBackup::folderForNotebook(f.folder, m_root)).size(),
                 1);
    // Once made, the backup leaves the list, so that another launch does not repeat it.
    QTRY_VERIFY(ULPreferences::value(QLatin1String(ULNotebookBackups::PendingKey))
                    .toStringList()
                    .isEmpty());
    QVERIFY(!QFileInfo::exists(ULNotebookLock::pathFor(f.folder)));
}

// The full application is needed here, since these tests show windows and dialogs.
QTEST_MAIN(tst_NotebookBackups)
#include "tst_notebookbackups.moc"
