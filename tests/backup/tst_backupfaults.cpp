// A backup on a full disk or a stick pulled out mid-way: it fails and says so, and the backups
// made before it stay whole, with no half-written file beside them.
#include "FaultInjection.h"
#include "ULBackup.h"
#include "ULTestFiles.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Makes three good backups, then runs a fourth while one system call fails, and compares the
// backup folder with what it held before. Each row names the call that fails and the error it
// gives. The fault lasts as long as the FaultInjection object, so the backup made afterwards runs
// normally and shows that the failure left nothing in the way.
class tst_BackupFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void failedBackupKeepsTheEarlierOnes_data();
    void failedBackupKeepsTheEarlierOnes();
};

void tst_BackupFaults::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Skipping here, in initTestCase, skips every row of the test.
    if (!FaultInjection::available())
        QSKIP("needs fiu-run -x");
}

void tst_BackupFaults::failedBackupKeepsTheEarlierOnes_data()
{
    QTest::addColumn<QByteArray>("point");
    QTest::addColumn<int>("err");
    // The same call is tried with two errors: ENOSPC for a full disk, EIO for a device that no
    // longer answers.
    QTest::newRow("disk full while writing") << QByteArray("posix/io/rw/write") << ENOSPC;
    QTest::newRow("stick pulled while writing") << QByteArray("posix/io/rw/write") << EIO;
    QTest::newRow("stick pulled at the flush") << QByteArray("posix/io/sync/fsync") << EIO;
    QTest::newRow("disk full at the temporary") << QByteArray("posix/io/oc/open") << ENOSPC;
    QTest::newRow("stick pulled at the rename") << QByteArray("posix/io/dir/rename") << EIO;
}

void tst_BackupFaults::failedBackupKeepsTheEarlierOnes()
{
    QFETCH(QByteArray, point);
    QFETCH(int, err);
    QTemporaryDir dir;
    const QString notebook = dir.path() + QStringLiteral("/Carnet");
    QVERIFY(ULTestFiles::copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), notebook));
    const QString folder = dir.path() + QStringLiteral("/Sauvegardes");
    const QDateTime now(QDate(2026, 12, 19), QTime(12, 0));
    ULBackup::Outcome outcome;
    // The notebook does not change between these three, so each is forced, and each is a second
    // later than the last.
    for (int i = 0; i < 3; ++i)
        QVERIFY(ULBackup::backUp(notebook, folder, &outcome, nullptr, now.addSecs(i), true));
    const QMap<QString, QByteArray> before = ULTestFiles::filesOf(folder);
    QCOMPARE(before.size(), 3);
    const QString page = notebook + QStringLiteral("/Livre/Prologue.md");
    // The next backup is not forced: on an unchanged notebook it would be skipped and would not
    // reach the failing call.
    QVERIFY(ULTestFiles::writeBytes(page, ULTestFiles::readBytes(page) + "\nEncore.\n"));
    const QStringList notebookTree = ULTestFiles::treeOf(notebook);

    ULError error;
    bool backedUp = false;
    {
        // Limited to this thread so that calls made elsewhere in the program go on working. The
        // braces lift the fault before the checks below read the files.
        FaultInjection fault(point.constData(), err, FaultInjection::ThisThreadOnly);
        backedUp = ULBackup::backUp(notebook, folder, &outcome, &error, now.addSecs(60));
    }
    QVERIFY(!backedUp);
    QVERIFY(!outcome.made);
    QVERIFY(!error.description.isEmpty());
    // Compares every file of the folder, so a partly written or temporary one would show as well
    // as a damaged backup.
    QVERIFY(ULTestFiles::filesOf(folder) == before);
    QCOMPARE(ULBackup::backupsInFolder(folder).size(), 3);
    QCOMPARE(ULTestFiles::treeOf(notebook), notebookTree);

    // Once the disk has room again, the next backup is made.
    QVERIFY(ULBackup::backUp(notebook, folder, &outcome, &error, now.addSecs(120)));
    QVERIFY(outcome.made);
    // The three earlier backups and this one; the failed attempt is not counted.
    QCOMPARE(ULBackup::backupsInFolder(folder).size(), 4);
}

QTEST_GUILESS_MAIN(tst_BackupFaults)
#include "tst_backupfaults.moc"
