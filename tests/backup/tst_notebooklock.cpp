// The mark of the program that has a notebook open: a live one on another computer, or another
// live process here, holds the notebook; a stale heartbeat or a process gone does not.
#include "ULNotebookLock.h"
#include "ULTestFiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Tests ULNotebookLock from two sides. One test builds holders by hand and asks isLiveOther for a
// verdict, touching no mark on disk. The others go through the mark in the notebook's folder: they
// let acquire, beat, release and the destructor change it, then look at what read, heldElsewhere
// and the raw bytes say. These share one temporary directory, but each test has its own notebook
// folder, so a mark left by one is not seen by another.
class tst_NotebookLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void liveOrStale_data();
    void liveOrStale();
    void markWrittenAndRemoved();
    void takenOverElsewhere();
    void unreadableMarks_data();
    void unreadableMarks();

private:
    QTemporaryDir m_dir;
};

namespace {

// A process of this computer that has ended, and one that still runs.
qint64 endedPid()
{
    QProcess process;
    process.start(QStringLiteral("true"));
    process.waitForFinished();
    // QProcess gives 0 as the id when no process is running, so a zero is replaced by 999999 and
    // the holder does not get 0 as its pid.
    return process.processId() > 0 ? process.processId() : 999999;
}

} // namespace

// The rows at 240 and 300 seconds pin the limit: a heartbeat four minutes old still counts, one of
// exactly five minutes no longer does.
void tst_NotebookLock::liveOrStale_data()
{
    QTest::addColumn<bool>("sameHost");
    QTest::addColumn<QString>("process");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("live");
    QTest::newRow("another computer, fresh") << false << "any" << 10 << true;
    QTest::newRow("another computer, four minutes") << false << "any" << 240 << true;
    QTest::newRow("another computer, five minutes: stale") << false << "any" << 300 << false;
    QTest::newRow("another computer, a day old") << false << "any" << 86400 << false;
    // A negative age puts the heartbeat an hour after now. Clocks of two computers may disagree,
    // so a mark from the future counts as fresh.
    QTest::newRow("another computer, clock ahead") << false << "any" << -3600 << true;
    QTest::newRow("here, another live process") << true << "live" << 10 << true;
    QTest::newRow("here, a process gone") << true << "ended" << 10 << false;
    QTest::newRow("here, this very process") << true << "self" << 10 << false;
    // Age is decisive even when the pid can be seen running here.
    QTest::newRow("here, live but stale") << true << "live" << 600 << false;
}

void tst_NotebookLock::liveOrStale()
{
    QFETCH(bool, sameHost);
    QFETCH(QString, process);
    QFETCH(int, ageSeconds);
    QFETCH(bool, live);
    // Read once, for both the heartbeat and the verdict: the 300 second row stays exactly on the
    // limit however long starting a process takes.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QProcess running;
    ULNotebookLock::Holder holder;
    holder.host = sameHost ? ULNotebookLock::thisHost() : QStringLiteral("portable-de-lea");
    holder.heartbeat = now.addSecs(-ageSeconds);
    if (process == u"live") {
        // The child must outlast the verdict below; its pid is known only once it has started.
        running.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(running.waitForStarted());
        holder.pid = running.processId();
    } else if (process == u"ended") {
        holder.pid = endedPid();
    } else {
        // The "any" rows come here too. Their holder has this process's own pid under another host
        // name and is still expected live when fresh, so a pid means something only together with
        // its host.
        holder.pid = ULNotebookLock::thisPid();
    }
    QCOMPARE(ULNotebookLock::isLiveOther(holder, now), live);
    running.kill();
    running.waitForFinished();
}

void tst_NotebookLock::markWrittenAndRemoved()
{
    const QString notebook = m_dir.path() + QStringLiteral("/un");
    QVERIFY(QDir().mkpath(notebook));
    {
        // The inner block ends the lock's life before the last check: its destructor, with no call
        // to release, has to remove the mark.
        ULNotebookLock lock(notebook);
        QVERIFY(lock.acquire());
        const std::optional<ULNotebookLock::Holder> holder = ULNotebookLock::read(notebook);
        QVERIFY(holder);
        QCOMPARE(holder->host, ULNotebookLock::thisHost());
        QCOMPARE(holder->pid, ULNotebookLock::thisPid());
        // This program's own mark holds nothing against it.
        QVERIFY(!ULNotebookLock::heldElsewhere(notebook));
        const QDateTime first = holder->heartbeat;
        // Longer than a full second, so that the next heartbeat is later even if the mark keeps
        // whole seconds.
        QTest::qWait(1100);
        lock.beat();
        // Polled, so the test does not depend on beat having written the mark by the time it
        // returns.
        QTRY_VERIFY(ULNotebookLock::read(notebook)->heartbeat > first);
        // No temporary of the atomic write left beside it.
        QCOMPARE(ULTestFiles::entries(notebook + QStringLiteral("/.umberleaf")),
                 QStringList{QStringLiteral("lock")});
    }
    QVERIFY(!QFileInfo::exists(ULNotebookLock::pathFor(notebook)));
}

void tst_NotebookLock::takenOverElsewhere()
{
    const QString notebook = m_dir.path() + QStringLiteral("/deux");
    QVERIFY(QDir().mkpath(notebook));
    ULNotebookLock lock(notebook);
    QVERIFY(lock.acquire());
    // Connected before the beat, or the signal could be missed.
    QSignalSpy lost(&lock, &ULNotebookLock::lost);
    // The laptop took it over.
    QJsonObject other{{"host", "portable-de-lea"},
                      {"user", "lea"},
                      {"pid", 4242},
                      {"heartbeat", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                      {"token", "leur"}};
    // Kept as bytes for the last check, which would notice even a rewrite with the same meaning.
    const QByteArray theirs = QJsonDocument(other).toJson();
    QVERIFY(ULTestFiles::writeBytes(ULNotebookLock::pathFor(notebook), theirs));
    QVERIFY(ULNotebookLock::heldElsewhere(notebook));
    // The lock learns of the takeover by beating: it has to see that the mark is no longer its
    // own, report the new host and give up, without writing.
    lock.beat();
    QTRY_COMPARE(lost.size(), 1);
    QCOMPARE(lost.first().at(0).toString(), QStringLiteral("portable-de-lea"));
    QVERIFY(!lock.isHeld());
    // Neither the heartbeat nor closing touches the other program's mark.
    lock.release();
    QCOMPARE(ULTestFiles::readBytes(ULNotebookLock::pathFor(notebook)), theirs);
}

void tst_NotebookLock::unreadableMarks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("verrou");
    QTest::newRow("no heartbeat") << QByteArray("{\"host\":\"x\",\"pid\":1}");
    // Well-formed JSON with both a host and a heartbeat, but more than 1 << 20 = 1048576 bytes
    // long because of its padding.
    QTest::newRow("huge") << QByteArray("{\"host\":\"x\",\"heartbeat\":\"2026-12-19T10:00:00Z\","
                                        "\"pad\":\"") +
                                 QByteArray(1 << 20, 'a') + "\"}";
}

void tst_NotebookLock::unreadableMarks()
{
    QFETCH(QByteArray, bytes);
    const QString notebook = m_dir.path() + QStringLiteral("/trois");
    // Nothing has made the notebook's folder at this point, so the write has to create the missing
    // folders as well.
    QVERIFY(ULTestFiles::writeBytes(ULNotebookLock::pathFor(notebook), bytes));
    // A mark that cannot be read holds nothing: the notebook opens as usual.
    QVERIFY(!ULNotebookLock::heldElsewhere(notebook));
    ULNotebookLock lock(notebook);
    // Acquiring must replace the unreadable bytes, which the read below confirms.
    QVERIFY(lock.acquire());
    QVERIFY(ULNotebookLock::read(notebook));
}

QTEST_GUILESS_MAIN(tst_NotebookLock)
#include "tst_notebooklock.moc"
