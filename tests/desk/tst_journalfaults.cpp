// A writing journal that cannot be read for a moment (an I/O error, a stick pulled out, a
// permission) is not damaged: it stays where it is with every computer's counts, nothing is
// written over it, and once it reads again the counts kept in memory join it.
#include "FaultInjection.h"
#include "ULJournal.h"
#include "ULLocalization.h"
#include "ULTestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class tst_JournalFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void unreadableJournalIsNotSetAside_data();
    void unreadableJournalIsNotSetAside();
};

void tst_JournalFaults::initTestCase()
{
    if (!FaultInjection::available())
        QSKIP("needs fiu-run -x");
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
}

void tst_JournalFaults::unreadableJournalIsNotSetAside_data()
{
    QTest::addColumn<QByteArray>("point");
    QTest::addColumn<int>("err");
    QTest::newRow("I/O error") << QByteArray("posix/io/rw/read") << EIO;
    QTest::newRow("stick pulled out") << QByteArray("posix/io/oc/open") << ENODEV;
    QTest::newRow("no access") << QByteArray("posix/io/oc/open") << EACCES;
}

void tst_JournalFaults::unreadableJournalIsNotSetAside()
{
    QFETCH(QByteArray, point);
    QFETCH(int, err);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString notebook = dir.path() + QStringLiteral("/carnet");
    QVERIFY(ULTestFiles::copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), notebook));
    const QString path = ULJournal::journalPathOfNotebook(notebook);
    const QDateTime now(QDate(2026, 12, 18), QTime(10, 0));
    const auto clock = [now] { return now; };
    {
        ULJournal other(notebook, QStringLiteral("bbbb"), clock);
        other.addWords(40, 0);
        QVERIFY(other.save());
    }
    const QByteArray before = ULTestFiles::readBytes(path);

    ULJournal journal(notebook, QStringLiteral("aaaa"), clock);
    {
        FaultInjection fault(point.constData(), err, FaultInjection::ThisThreadOnly);
        ULError error;
        QVERIFY(!journal.load(&error));
        QVERIFY(!error.description.isEmpty());
        journal.addWords(25, 0);
        QVERIFY(!journal.save());
    }
    QVERIFY(journal.keptAsidePath().isEmpty());
    QCOMPARE(ULTestFiles::entries(QFileInfo(path).path()), QStringList{"journal.json"});
    QCOMPARE(ULTestFiles::readBytes(path), before);

    // Readable again: the other computer's counts are still there, and this one's join them.
    QVERIFY(journal.save());
    const std::optional<ULJournal::Data> read = ULJournal::read(notebook);
    QVERIFY(read);
    QCOMPARE(ULJournal::wordsWritten(*read, now.date()), qint64(65));
}

QTEST_MAIN(tst_JournalFaults)
#include "tst_journalfaults.moc"
