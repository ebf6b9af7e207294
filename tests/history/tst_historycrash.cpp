/*
 * Starts a separate snapshot program on a notebook, kills it with SIGKILL at a random moment and
 * then opens the history it left. The eight rounds share one notebook, so each round meets
 * whatever the earlier kills left behind. The snapshot count carried in before ties one round to
 * the next.
 */
#include "HistoryTestSupport.h"
#include "ULHistory.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace HistoryTestSupport;

// A program killed in the middle of a snapshot leaves a repository that opens, keeps every
// snapshot made before, takes the next one, and no page is changed.
class tst_HistoryCrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedDuringSnapshots();
};

// Leaves out .umberleaf/, which snapshots write to; with it the comparison would differ after a
// snapshot that worked.
static QMap<QString, QByteArray> pagesOf(const QString &notebook)
{
    QMap<QString, QByteArray> files = ULTestFiles::filesOf(notebook);
    for (auto it = files.begin(); it != files.end();) {
        if (it.key().startsWith(QLatin1String(".umberleaf/")))
            it = files.erase(it);
        else
            ++it;
    }
    return files;
}

void tst_HistoryCrash::killedDuringSnapshots()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString notebook = makeNotebook(dir.path() + QStringLiteral("/carnet"));
    const QMap<QString, QByteArray> pages = pagesOf(notebook);
    qsizetype before = 0;
    for (int round = 0; round < 8; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(UL_SNAPSHOTTER), {notebook});
        QVERIFY(writer.waitForStarted());
        QVERIFY(writer.waitForReadyRead(20000));
        // Waits 5 to 79 ms after the child's first output, so the kills land at different points.
        QTest::qWait(int(QRandomGenerator::global()->bounded(5, 80)));
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished());

        ULHistory history(notebook);
        ULError error;
        QVERIFY2(history.open(false, &error), qPrintable(error.description));
        QVERIFY(history.setAsidePath().isEmpty());
        const qsizetype count = history.snapshots().size();
        QVERIFY(count > before);
        for (const ULHistory::Version &version :
             history.versions(QStringLiteral("Personnages/Yann.md")))
            QVERIFY(history.blobBytes(version.blob));
        bool made = false;
        // The round number as text makes this page differ from the last round's, so there is
        // something to record.
        QVERIFY2(history.snapshot(
                     {{QStringLiteral("Lieux/Phare.md"), QByteArray::number(round), false}},
                     QStringLiteral("autosave"), &made, &error),
                 qPrintable(error.description));
        QVERIFY(made);
        // Counts the snapshot just made: with 4 found, before becomes 5 and the next round needs
        // at least 6.
        before = count + 1;
        QCOMPARE(pagesOf(notebook), pages);
    }
}

QTEST_GUILESS_MAIN(tst_HistoryCrash)
#include "tst_historycrash.moc"
