/*
 * Drives ULNotebookHistory as an open window would, with saves, reads, leaves, renames and
 * closings, then opens the same notebook through ULHistory to see which texts were kept and under
 * what label. A TestClock passed at construction gives the time, so the throttle is tested by
 * moving the clock instead of sleeping. Snapshots are queued: a test calls waitForIdle, or lets
 * the object be destroyed, before it reads the history back. Apart from two tests that write the
 * page's file themselves, saved bytes go to the calls alone, which is why the oldest text in the
 * lists is the one the notebook was made with.
 */
#include "HistoryTestSupport.h"
#include "ULNotebookHistory.h"
#include "ULTestFiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace HistoryTestSupport;

class tst_NotebookHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each test function and again for each row of its data, so no row
    // sees the history of another.
    void init();
    void savesAreThrottledPerPage_data();
    void savesAreThrottledPerPage();
    void leavingTakesWhatWasSaved();
    void closingTakesEveryPendingPage();
    void pageReadRecordsTheTextFromBefore();
    void whatWasFoundWaitsForTheFirstSnapshot_data();
    void whatWasFoundWaitsForTheFirstSnapshot();
    void renameAndTrash();
    void unwritableHistoryWaits();
    void packsAsObjectsGather_data();
    void packsAsObjectsGather();
    void historyRemovedWhileOpenStartsAgain();
    void closingWhileTheNotebookIsFoundLeavesItToTheNextOpening();

private:
    // The page's texts in the history, newest first.
    QStringList texts(const QString &relative);
    // The label each version was recorded under, in the same order as texts().
    QStringList whats(const QString &relative);

    QTemporaryDir m_dir;
    QString m_notebook;
    QString m_page;
    // Not reset by init(): a test counts from wherever the clock stands.
    TestClock m_clock;
};

void tst_NotebookHistory::init()
{
    QVERIFY(m_dir.isValid());
    // The counter outlives the call, so each run gets a folder of its own in the one temporary
    // directory: carnet1, carnet2 and so on.
    static int count = 0;
    m_notebook = makeNotebook(m_dir.path() + QStringLiteral("/carnet%1").arg(++count));
    m_page = m_notebook + QStringLiteral("/Personnages/Yann.md");
}

QStringList tst_NotebookHistory::texts(const QString &relative)
{
    // A second reader on the same folder, apart from the ULNotebookHistory under test, so the list
    // shows what was really stored.
    ULHistory history(m_notebook);
    QStringList list;
    // A history that does not open gives an empty list, and the comparison in the calling test
    // fails on it.
    if (!history.open(false))
        return list;
    for (const ULHistory::Version &version : history.versions(relative))
        list.append(QString::fromUtf8(versionBytes(history, version)));
    return list;
}

QStringList tst_NotebookHistory::whats(const QString &relative)
{
    ULHistory history(m_notebook);
    QStringList list;
    if (!history.open(false))
        return list;
    for (const ULHistory::Version &version : history.versions(relative))
        list.append(version.what);
    return list;
}

void tst_NotebookHistory::savesAreThrottledPerPage_data()
{
    // Minutes after the first save at which the page is saved again, and the texts kept.
    QTest::addColumn<QList<int>>("minutes");
    QTest::addColumn<QStringList>("kept");
    // s0 is the first save of a row, s1 the second and so on; the test itself adds the text from
    // before the first save to each list.
    QTest::newRow("one save") << QList<int>{0} << QStringList{"s0"};
    QTest::newRow("saves within ten minutes") << QList<int>{0, 1, 5, 9} << QStringList{"s0"};
    // The save at minute 4 is held back. The one at minute 10 is due exactly ten minutes after s0
    // and is taken with its own text, so s1 never appears.
    QTest::newRow("ten minutes later") << QList<int>{0, 4, 10} << QStringList{"s2", "s0"};
    // s0 is taken at 0. The next is the first save at or past 10, s4 at 12; the wait then runs to
    // 22, so s7 at 21 is held back and s8 at 24 is taken.
    QTest::newRow("an hour of writing")
        << QList<int>{0, 3, 6, 9, 12, 15, 18, 21, 24} << QStringList{"s8", "s4", "s0"};
}

void tst_NotebookHistory::savesAreThrottledPerPage()
{
    QFETCH(QList<int>, minutes);
    QFETCH(QStringList, kept);
    // The minutes are offsets from here, since earlier rows have already moved the clock.
    const qint64 start = m_clock.now;
    {
        ULNotebookHistory history(m_notebook, QStringLiteral("Marie"), m_clock.function());
        for (int i = 0; i < minutes.size(); ++i) {
            m_clock.now = start + qint64(minutes.at(i)) * 60 * 1000;
            history.pageSaved(m_page, QStringLiteral("s%1").arg(i).toUtf8());
        }
        history.waitForIdle();
        kept.append(QStringLiteral("Yann garde le phare.\n"));
        QCOMPARE(texts(QStringLiteral("Personnages/Yann.md")), kept);
        // Another page has a throttle of its own.
        history.pageSaved(m_notebook + QStringLiteral("/Livre/01 - L'arrivée.md"), "autre");
        // The clock still stands at the row's last minute. In the row that ends at minute 9 the
        // first page is held back at that moment, yet this one is taken at once.
        history.waitForIdle();
        QCOMPARE(texts(QStringLiteral("Livre/01 - L'arrivée.md")).value(0),
                 QStringLiteral("autre"));
    }
}

void tst_NotebookHistory::leavingTakesWhatWasSaved()
{
    ULNotebookHistory history(m_notebook, QStringLiteral("Marie"), m_clock.function());
    history.pageLeft(m_page, QStringLiteral("leave")); // nothing saved: nothing taken
    history.pageSaved(m_page, "un");
    m_clock.advanceMinutes(2);
    history.pageSaved(m_page, "deux");
    // Two minutes after "un" the throttle holds "deux" back. This is asked without waiting for the
    // queue, so a page counts as pending as soon as pageSaved returns.
    QVERIFY(history.hasPending(m_page));
    history.pageLeft(m_page, QStringLiteral("leave"));
    QVERIFY(!history.hasPending(m_page));
    // The leave before this one used up what was pending, so nothing is added: the labels below
    // hold a single "leave".
    history.pageLeft(m_page, QStringLiteral("leave"));
    history.waitForIdle();
    QCOMPARE(texts(QStringLiteral("Personnages/Yann.md")),
             QStringList({"deux", "un", "Yann garde le phare.\n"}));
    QCOMPARE(whats(QStringLiteral("Personnages/Yann.md")),
             QStringList({"leave", "autosave", "start"}));
}

void tst_NotebookHistory::closingTakesEveryPendingPage()
{
    const QString other = m_notebook + QStringLiteral("/Livre/01 - L'arrivée.md");
    {
        ULNotebookHistory history(m_notebook, QStringLiteral("Marie"), m_clock.function());
        history.pageSaved(m_page, "un");
        history.pageSaved(other, "a");
        // The repository is made first, so that what is left for the destructor is the last
        // snapshots alone, which it takes within its bound even on a loaded machine.
        history.waitForIdle();
        // One minute keeps both pages inside their throttle, so the second texts reach the history
        // through the flush.
        m_clock.advanceMinutes(1);
        history.pageSaved(m_page, "deux");
        history.pageSaved(other, "b");
        history.flush(QStringLiteral("close"));
        // The destructor takes what is still queued.
    }
    // Read only once the object is gone, since no wait follows the flush.
    QCOMPARE(texts(QStringLiteral("Personnages/Yann.md")).value(0), QStringLiteral("deux"));
    QCOMPARE(texts(QStringLiteral("Livre/01 - L'arrivée.md")).value(0), QStringLiteral("b"));
    QCOMPARE(whats(QStringLiteral("Personnages/Yann.md")).value(0), QStringLiteral("close"));
}

void tst_NotebookHistory::pageReadRecordsTheTextFromBefore()
{
    ULNotebookHistory history(m_notebook, QStringLiteral("Marie"), m_clock.function());
    history.pageSaved(m_page, "mon texte");
    history.waitForIdle();
    // Another program rewrote the page; the window reads it when the writer comes back.
    history.pageRead(m_page, "réécrit ailleurs", QStringLiteral("reload"));
    // The same text a second time makes no version: the list below has it once, under the label of
    // the first read.
    history.pageRead(m_page, "réécrit ailleurs", QStringLiteral("found"));
    m_clock.advanceMinutes(20);
    history.pageSaved(m_page, "réécrit ailleurs, puis ici");
    history.waitForIdle();
    QCOMPARE(texts(QStringLiteral("Personnages/Yann.md")),
             QStringList({"réécrit ailleurs, puis ici", "réécrit ailleurs", "mon texte",
                          "Yann garde le phare.\n"}));
    QCOMPARE(whats(QStringLiteral("Personnages/Yann.md")).value(1), QStringLiteral("reload"));
}

void tst_NotebookHistory::whatWasFoundWaitsForTheFirstSnapshot_data()
{
    // What ends the wait: the first save, the window closing, or pages read past the bound.
    QTest::addColumn<QString>("ending");
    QTest::newRow("first save") << "save";
    QTest::newRow("closing") << "close";
    QTest::newRow("much read") << "bound";
}

// Between two sessions another program rewrote the page; the window opens the notebook and
// reads the page, and nothing is written to the history until a snapshot is due.
void tst_NotebookHistory::whatWasFoundWaitsForTheFirstSnapshot()
{
    QFETCH(QString, ending);
    {
        // An earlier session records the page's first text, so the rewrite that follows is a
        // change for the window to find.
        ULHistory earlier(m_notebook, m_clock.function());
        QVERIFY(earlier.recordNotebook(QStringLiteral("found")));
    }
    QByteArray elsewhere = "Yann, ailleurs.\n";
    // The filler alone is as long as the bound, and the 16 bytes of text in front carry the whole
    // past it.
    if (ending == QLatin1String("bound"))
        elsewhere += QByteArray(int(ULNotebookHistory::MaximumHeldBytes), 'x');
    QVERIFY(ULTestFiles::writeBytes(m_page, elsewhere));
    QStringList expected{QString::fromUtf8(elsewhere), QStringLiteral("Yann garde le phare.\n")};
    {
        ULNotebookHistory history(m_notebook, QStringLiteral("Marie"), m_clock.function());
        QSignalSpy taken(&history, &ULNotebookHistory::snapshotTaken);
        history.notebookOpened();
        history.pageRead(m_page, elsewhere, QStringLiteral("found"));
        // The closing row has no branch: leaving the block destroys the object, and the held text
        // must be recorded on the way out.
        if (ending == QLatin1String("save")) {
            history.pageSaved(m_page, "un");
            // The found text is older than the save that ends its wait, so "un" goes on top of it.
            expected.prepend(QStringLiteral("un"));
            history.waitForIdle();
        } else if (ending == QLatin1String("bound")) {
            // The read alone must set off the snapshot. QTRY_VERIFY runs the event loop while it
            // waits, so a queued signal can still arrive.
            QTRY_VERIFY(!taken.isEmpty());
        }
    }
    QCOMPARE(texts(QStringLiteral("Personnages/Yann.md")), expected);
}

void tst_NotebookHistory::renameAndTrash()
{
    // No file is moved or removed here: the history learns of the rename and the trash from the
    // calls.
    const QString renamed = m_notebook + QStringLiteral("/Personnages/Yann Kerouac.md");
    ULNotebookHistory history(m_notebook, QStringLiteral("Marie"), m_clock.function());
    history.pageSaved(m_page, "un");
    m_clock.advanceMinutes(1);
    history.pageSaved(m_page, "deux"); // throttled: taken by the rename
    // The pending text and the one handed over with the rename are the same, and the versions
    // below have it once.
    history.pageRenamed(m_page, renamed, "deux");
    m_clock.advanceMinutes(1);
    history.pageSaved(renamed, "trois"); // throttled: taken by the trash
    history.pageTrashed(renamed);
    history.waitForIdle();

    ULHistory reader(m_notebook);
    QVERIFY(reader.open(false));
    const QList<ULHistory::Version> deleted = reader.deletedPages();
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(deleted.first().path, QStringLiteral("Personnages/Yann Kerouac.md"));
    QCOMPARE(versionBytes(reader, deleted.first()), QByteArray("trois"));
    // The versions follow the page to its new name.
    QStringList older;
    for (const ULHistory::Version &version : reader.versions(deleted.first().path))
        older.append(QString::fromUtf8(versionBytes(reader, version)));
    QCOMPARE(older, QStringList({"trois", "deux", "un", "Yann garde le phare.\n"}));
}

void tst_NotebookHistory::unwritableHistoryWaits()
{
    // A plain file where the history's folder belongs makes the writing fail until it is removed.
    const QString hidden = m_notebook + QStringLiteral("/.umberleaf");
    QVERIFY(ULTestFiles::writeBytes(hidden, "not a folder"));
    ULNotebookHistory history(m_notebook, QStringLiteral("Marie"), m_clock.function());
    QSignalSpy problems(&history, &ULNotebookHistory::problem);
    QSignalSpy recoveries(&history, &ULNotebookHistory::recovered);
    history.pageSaved(m_page, "un");
    history.waitForIdle();
    // Eleven minutes make the next save due, so it is a second attempt with a problem of its own,
    // not a text held by the throttle.
    m_clock.advanceMinutes(11);
    history.pageSaved(m_page, "deux");
    history.waitForIdle();
    QTRY_COMPARE(problems.size(), 2);
    QVERIFY(!problems.first().first().value<ULError>().description.isEmpty());
    // The way is clear again: what waited is taken with the next snapshot, in its order.
    QVERIFY(QFile::remove(hidden));
    m_clock.advanceMinutes(11);
    history.pageSaved(m_page, "trois");
    history.waitForIdle();
    // The failed attempts lost no text: "un" and "deux" come in as versions of their own, not
    // merged into "trois".
    QCOMPARE(texts(QStringLiteral("Personnages/Yann.md")),
             QStringList({"trois", "deux", "un", "Yann garde le phare.\n"}));
    // Two problems end in one recovery, and the last snapshot adds no third problem.
    QTRY_COMPARE(recoveries.size(), 1);
    QCOMPARE(problems.size(), 2);
}

void tst_NotebookHistory::packsAsObjectsGather_data()
{
    // How the snapshots come, and how many.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("saves");
    QTest::newRow("one save after another") << "one by one" << ULNotebookHistory::PackEvery;
    // A page read waits in the queue behind the saves: the queue is never empty after one.
    QTest::newRow("saves queued behind a page read") << "queued" << 175;
    QTest::newRow("objects left loose by an earlier session") << "earlier" << 40;
}

void tst_NotebookHistory::packsAsObjectsGather()
{
    QFETCH(QString, how);
    QFETCH(int, saves);
    const QString repository = ULHistory::repositoryPathForNotebook(m_notebook);
    if (how == QLatin1String("earlier")) {
        ULHistory earlier(m_notebook, m_clock.function());
        // These snapshots go through ULHistory directly and leave their objects loose, which the
        // check after the loop confirms before the window opens.
        for (int i = 0; i < saves; ++i)
            QVERIFY(earlier.snapshot({ULHistory::Change{QStringLiteral("Personnages/Yann.md"),
                                                        QByteArray::number(i), false}},
                                     QStringLiteral("autosave")));
        QVERIFY(earlier.looseObjectCount() >= ULNotebookHistory::PackEvery);
    }
    {
        ULNotebookHistory history(m_notebook, QStringLiteral("Marie"), m_clock.function());
        // With enough loose objects already there, a single save must set off the packing.
        const int count = how == QLatin1String("earlier") ? 1 : saves;
        for (int i = 0; i < count; ++i) {
            // Past the throttle at each turn, so that each save becomes a snapshot.
            m_clock.advanceMinutes(11);
            history.pageSaved(m_page, "s" + QByteArray::number(i));
            if (how == QLatin1String("one by one"))
                history.waitForIdle();
        }
        if (how == QLatin1String("queued"))
            history.pageRead(m_notebook + QStringLiteral("/Livre/01 - L'arrivée.md"),
                             "Anne arrive au phare.\n", QStringLiteral("found"));
        history.waitForIdle();
    }
    QStringList loose;
    QStringList packs;
    for (const QString &file : ULTestFiles::filesOf(repository).keys()) {
        // Git's layout: a loose object lies in a folder named by the first two hex digits of its
        // id, a packed one inside a .pack file.
        if (QRegularExpression(QStringLiteral("^objects/[0-9a-f]{2}/")).match(file).hasMatch())
            loose.append(file);
        if (file.endsWith(QLatin1String(".pack")))
            packs.append(file);
    }
    QVERIFY2(loose.size() < ULNotebookHistory::PackEvery,
             qPrintable(QString::number(loose.size())));
    QVERIFY(!packs.isEmpty());
    // Packing must not lose a version. There is one for each save and one for the text from
    // before, so 175 saves give 176; after an earlier session the window's own save comes on top,
    // so 40 give 42.
    const int kept = how == QLatin1String("earlier") ? saves + 2 : saves + 1;
    QCOMPARE(texts(QStringLiteral("Personnages/Yann.md")).size(), kept);
}

// The history folder removed while the window is open (by hand, by a sync tool): the next
// snapshot begins a new one, and the ones after go on in it.
void tst_NotebookHistory::historyRemovedWhileOpenStartsAgain()
{
    ULNotebookHistory history(m_notebook, QStringLiteral("Marie"), m_clock.function());
    QSignalSpy problems(&history, &ULNotebookHistory::problem);
    history.pageSaved(m_page, "un");
    history.waitForIdle();
    QVERIFY(QDir(ULHistory::repositoryPathForNotebook(m_notebook)).removeRecursively());
    m_clock.advanceMinutes(11);
    history.pageSaved(m_page, "deux");
    history.waitForIdle();
    // "un" went with the folder. The new history starts as the first did, from the page's text on
    // disk, which this test never rewrites.
    QCOMPARE(texts(QStringLiteral("Personnages/Yann.md")),
             QStringList({"deux", "Yann garde le phare.\n"}));
    m_clock.advanceMinutes(11);
    history.pageSaved(m_page, "trois");
    history.waitForIdle();
    QCOMPARE(texts(QStringLiteral("Personnages/Yann.md")),
             QStringList({"trois", "deux", "Yann garde le phare.\n"}));
    // Delivers signals still queued for this thread; a problem reported late would otherwise go
    // uncounted.
    QCoreApplication::processEvents();
    QCOMPARE(problems.size(), 0);
}

// Closing a window over a large notebook opened for the first time does not wait for its
// pages to be recorded as found: what was not recorded then is recorded at the next opening,
// the page just saved with its text as saved.
void tst_NotebookHistory::closingWhileTheNotebookIsFoundLeavesItToTheNextOpening()
{
    for (int i = 0; i < 3000; ++i)
        QVERIFY(ULTestFiles::writeBytes(m_notebook + QStringLiteral("/Notes/Note %1.md").arg(i),
                                        QByteArray("Une note parmi d'autres, la ") +
                                            QByteArray::number(i) + ".\n"));
    {
        ULNotebookHistory history(m_notebook, QStringLiteral("Marie"), m_clock.function());
        history.notebookOpened();
        // Written to disk as well as passed on, because the next opening reads the page from its
        // file.
        QVERIFY(ULTestFiles::writeBytes(m_page, "Yann, réécrit.\n"));
        history.pageSaved(m_page, "Yann, réécrit.\n");
        history.flush(QStringLiteral("close"));
    }
    {
        ULNotebookHistory history(m_notebook, QStringLiteral("Marie"), m_clock.function());
        history.notebookOpened();
        history.waitForIdle();
        // Saving another page makes a snapshot due, and what the second opening found and still
        // holds goes in with it.
        history.pageSaved(m_notebook + QStringLiteral("/Notes/Note 0.md"), "Changée.\n");
        history.waitForIdle();
    }
    QCOMPARE(texts(QStringLiteral("Personnages/Yann.md")).value(0),
             QStringLiteral("Yann, réécrit.\n"));
    // The whole list is compared: the note did not change between the sessions, so it must have
    // one version, not one for each opening.
    QCOMPARE(texts(QStringLiteral("Notes/Note 2999.md")),
             QStringList{QStringLiteral("Une note parmi d'autres, la 2999.\n")});
}

QTEST_GUILESS_MAIN(tst_NotebookHistory)
#include "tst_notebookhistory.moc"
