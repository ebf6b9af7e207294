/*
 * Runs the notebook history against disk faults injected with libfiu and checks what survives. A
 * test enables a fault point, hands a page to pageSaved, waits for the history's thread to go idle
 * and disables the point; it then moves the clock on and saves once more. A separate ULHistory
 * reads the result back, so the checks rest on what reached the disk. initTestCase has to set
 * mainThread first, since onHistoryThread compares against it to choose which calls fail.
 */
#include "FaultInjection.h"
#include "HistoryTestSupport.h"
#include "ULFileSystem.h"
#include "ULNotebookHistory.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace HistoryTestSupport;

namespace {

std::thread::id mainThread;

// The fault hits the history's thread only: the page's own save, on the main thread, meets
// the same disk and must go through.
int onHistoryThread(const char *, int *, void **, unsigned int *)
{
    // libfiu fails the call when this returns nonzero and lets it through on 0.
    return std::this_thread::get_id() != mainThread ? 1 : 0;
}

} // namespace

class tst_HistoryFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void failedSnapshotWaits_data();
    void failedSnapshotWaits();
    void unreadableHistoryIsNotSetAside_data();
    void unreadableHistoryIsNotSetAside();
    void interruptedSetUpIsMadeAgain_data();
    void interruptedSetUpIsMadeAgain();
};

void tst_HistoryFaults::initTestCase()
{
    // QSKIP in initTestCase skips all the test functions of the class, not just this one.
    if (!FaultInjection::available())
        QSKIP("needs fiu-run -x");
    // A default-made id matches no running thread, so without this line the main thread's calls
    // would fail too.
    mainThread = std::this_thread::get_id();
}

void tst_HistoryFaults::failedSnapshotWaits_data()
{
    QTest::addColumn<QByteArray>("point");
    QTest::addColumn<int>("err");
    // Each row pairs a libfiu point with the errno its call reports, which also decides the system
    // message the test looks for.
    QTest::newRow("full disk") << QByteArray("posix/io/rw/write") << ENOSPC;
    QTest::newRow("read-only disk") << QByteArray("posix/io/oc/open") << EROFS;
    QTest::newRow("flush fails") << QByteArray("posix/io/sync/fsync") << EIO;
    QTest::newRow("rename fails") << QByteArray("posix/io/dir/rename") << ENOSPC;
}

void tst_HistoryFaults::failedSnapshotWaits()
{
    QFETCH(QByteArray, point);
    QFETCH(int, err);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString notebook = makeNotebook(dir.path() + QStringLiteral("/carnet"));
    const QString page = notebook + QStringLiteral("/Personnages/Yann.md");
    TestClock clock;
    ULNotebookHistory history(notebook, QStringLiteral("Marie"), clock.function());
    QSignalSpy problems(&history, &ULNotebookHistory::problem);
    history.pageSaved(page, "un");
    // Lets the first snapshot finish before the fault begins, so the fault meets a history already
    // set up.
    history.waitForIdle();

    clock.advanceMinutes(11);
    // The errno travels as a pointer-sized value in the failure info, and the failing call hands
    // it back in errno.
    fiu_enable_external(point.constData(), 1, reinterpret_cast<void *>(intptr_t(err)), 0,
                        onHistoryThread);
    ULError error;
    const bool saved = ULFileSystem::writeFileAtomically(page, "deux", &error);
    history.pageSaved(page, "deux");
    history.waitForIdle();
    // Disabled only once the history is idle; any earlier and the snapshot could still get
    // through.
    fiu_disable(point.constData());
    QVERIFY2(saved, qPrintable(error.description));
    QCOMPARE(ULTestFiles::readBytes(page), QByteArray("deux"));
    // The signal may need the event loop to reach the spy, so this retries instead of checking
    // once.
    QTRY_VERIFY(problems.size() >= 1);
    const qsizetype told = problems.size();
    // In the interface's language with the system's own reason, and none of libgit2's English.
    const QString reason = problems.first().first().value<ULError>().description;
    QVERIFY2(reason.contains(ULError::system(err).description), qPrintable(reason));
    QVERIFY2(!reason.contains(QLatin1String("fail")) && !reason.contains(QLatin1String("lock")),
             qPrintable(reason));

    {
        ULHistory reader(notebook);
        QVERIFY(reader.open(false));
        QVERIFY(reader.setAsidePath().isEmpty());
        // The two versions are the text from before and "un"; "deux" is on disk as the page but
        // not yet in the history.
        QCOMPARE(reader.versions(QStringLiteral("Personnages/Yann.md")).size(), 2);
    }
    clock.advanceMinutes(11);
    history.pageSaved(page, "trois");
    history.waitForIdle();
    ULHistory reader(notebook);
    QVERIFY(reader.open(false));
    QStringList texts;
    for (const ULHistory::Version &version :
         reader.versions(QStringLiteral("Personnages/Yann.md")))
        texts.append(QString::fromUtf8(versionBytes(reader, version)));
    // Newest first. "deux" gets a version of its own although "trois" was saved after it, so 2
    // versions have become 4.
    QCOMPARE(texts, QStringList({"trois", "deux", "un", "Yann garde le phare.\n"}));
    QCOMPARE(problems.size(), told);
}

void tst_HistoryFaults::unreadableHistoryIsNotSetAside_data()
{
    QTest::addColumn<int>("err");
    QTest::newRow("I/O error") << EIO;
    QTest::newRow("stick pulled out") << ENODEV;
    QTest::newRow("no access") << EACCES;
}

// A history that cannot be read at the moment it is first opened (the stick's contacts, a
// permission put back later) is not damaged: it stays in place, nothing starts afresh, and the
// next snapshot goes into it with every earlier version.
void tst_HistoryFaults::unreadableHistoryIsNotSetAside()
{
    QFETCH(int, err);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString notebook = makeNotebook(dir.path() + QStringLiteral("/carnet"));
    const QString page = notebook + QStringLiteral("/Personnages/Yann.md");
    TestClock clock;
    {
        // The inner scope ends this object, so the one below has to open an existing repository
        // itself, with the fault active.
        ULNotebookHistory history(notebook, QStringLiteral("Marie"), clock.function());
        history.pageSaved(page, "un");
        history.waitForIdle();
    }

    ULNotebookHistory history(notebook, QStringLiteral("Marie"), clock.function());
    QSignalSpy problems(&history, &ULNotebookHistory::problem);
    QSignalSpy afresh(&history, &ULNotebookHistory::startedAfresh);
    clock.advanceMinutes(11);
    fiu_enable_external("posix/io/oc/open", 1, reinterpret_cast<void *>(intptr_t(err)), 0,
                        onHistoryThread);
    history.pageSaved(page, "deux");
    history.waitForIdle();
    fiu_disable("posix/io/oc/open");
    QTRY_VERIFY(problems.size() >= 1);
    QCOMPARE(afresh.size(), 0);
    // "history" must be the sole directory; one moved aside within .umberleaf would add a name to
    // the list.
    QCOMPARE(QDir(notebook + QStringLiteral("/.umberleaf"))
                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("history")});

    clock.advanceMinutes(11);
    history.pageSaved(page, "trois");
    history.waitForIdle();
    QCOMPARE(afresh.size(), 0);
    ULHistory reader(notebook);
    QVERIFY(reader.open(false));
    QStringList texts;
    for (const ULHistory::Version &version :
         reader.versions(QStringLiteral("Personnages/Yann.md")))
        texts.append(QString::fromUtf8(versionBytes(reader, version)));
    // Looser than the exact lists in the other tests: "un" must still be there and "trois" must be
    // the newest.
    QVERIFY2(texts.contains(QStringLiteral("un")), qPrintable(texts.join(u'|')));
    QCOMPARE(texts.first(), QStringLiteral("trois"));
}

void tst_HistoryFaults::interruptedSetUpIsMadeAgain_data()
{
    QTest::addColumn<QByteArray>("point");
    QTest::addColumn<int>("err");
    QTest::newRow("full disk") << QByteArray("posix/io/rw/write") << ENOSPC;
    QTest::newRow("read-only disk") << QByteArray("posix/io/oc/open") << EROFS;
    QTest::newRow("flush fails") << QByteArray("posix/io/sync/fsync") << EIO;
    QTest::newRow("rename fails") << QByteArray("posix/io/dir/rename") << ENOSPC;
}

// The disk fails while the history is first set up: what the set-up left holds no version, so
// the next snapshot simply makes it again, with what waited, and sets nothing aside.
void tst_HistoryFaults::interruptedSetUpIsMadeAgain()
{
    QFETCH(QByteArray, point);
    QFETCH(int, err);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString notebook = makeNotebook(dir.path() + QStringLiteral("/carnet"));
    const QString page = notebook + QStringLiteral("/Personnages/Yann.md");
    TestClock clock;
    ULNotebookHistory history(notebook, QStringLiteral("Marie"), clock.function());
    QSignalSpy problems(&history, &ULNotebookHistory::problem);
    QSignalSpy afresh(&history, &ULNotebookHistory::startedAfresh);
    // Enabled before the first pageSaved, so the fault covers the set-up itself.
    fiu_enable_external(point.constData(), 1, reinterpret_cast<void *>(intptr_t(err)), 0,
                        onHistoryThread);
    history.pageSaved(page, "un");
    history.waitForIdle();
    fiu_disable(point.constData());
    QTRY_VERIFY(problems.size() >= 1);

    clock.advanceMinutes(11);
    history.pageSaved(page, "deux");
    history.waitForIdle();
    // Delivers a startedAfresh that is still queued; the zero below could otherwise be read too
    // early.
    QCoreApplication::processEvents();
    QCOMPARE(afresh.size(), 0);
    QCOMPARE(QDir(notebook + QStringLiteral("/.umberleaf"))
                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("history")});
    ULHistory reader(notebook);
    QVERIFY(reader.open(false));
    QStringList texts;
    for (const ULHistory::Version &version :
         reader.versions(QStringLiteral("Personnages/Yann.md")))
        texts.append(QString::fromUtf8(versionBytes(reader, version)));
    // Three versions from two saves: the text from before, "un" that waited through the fault, and
    // "deux".
    QCOMPARE(texts, QStringList({"deux", "un", "Yann garde le phare.\n"}));
}

QTEST_GUILESS_MAIN(tst_HistoryFaults)
#include "tst_historyfaults.moc"
