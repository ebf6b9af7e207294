// The writing journal on disk: two computers writing the same notebook through a sync folder,
// a damaged or unwritable file, the goals and the words a day still needed, and the statistics
// computed from a notebook and its journal.
#include "ULDeskStatistics.h"
#include "ULErrorCode.h"
#include "ULGoalProgress.h"
#include "ULJournal.h"
#include "ULLocalization.h"
#include "ULProject.h"
#include "ULTestFiles.h"
#include "ULWritingDesk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using Data = ULJournal::Data;
using Entry = ULJournal::Entry;
// QTest keeps each table column in a QVariant, so Data must be a known metatype before
// addColumn<Data> and QFETCH can carry it. The macro has to stand at global scope, outside the
// unnamed namespace below.
Q_DECLARE_METATYPE(ULJournal::Data)

namespace {

// The ids of the two computers, used as keys inside each day. Some tests spell them out as "aaaa"
// and "bbbb" in raw JSON, so a change here must be made there too.
const QString A = QStringLiteral("aaaa");
const QString B = QStringLiteral("bbbb");

// Times are brought to UTC, so an offset in the text doesn't matter. Text that isn't ISO gives an
// invalid QDateTime with no warning.
QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

// A clock a test sets by hand.
struct HandClock
{
    // Ten in the morning, local time, leaves room to move the clock by seconds or minutes without
    // crossing midnight and landing in another day's entry.
    QDateTime time = QDateTime(QDate(2026, 12, 18), QTime(10, 0));
    // The function returned holds a pointer to this object, so a later change of time is seen at
    // once by every journal made with it. The HandClock must therefore outlive them, and each test
    // declares it first.
    ULJournal::Clock clock()
    {
        return [this] { return time; };
    }
};

// The same count goes into words and bookWritten, as if all of it was written in the Book. A
// bookWords of -1 means that the Book's total was not seen.
Entry entry(qint64 words, const char *when, qint64 bookWords = -1)
{
    Entry e;
    e.words = words;
    e.bookWritten = words;
    e.bookWords = bookWords;
    e.at = at(when);
    return e;
}

} // namespace

// QTest runs the private slots one by one. A slot whose name ends in _data fills the table for the
// test of the same name, which then runs once per row, with init() before each run. Tests share no
// journal, only the temporary folder that holds their notebooks.
class tst_Journal : public QObject
{
    Q_OBJECT

private slots:
    // French is the language for the whole run. goalText() changes it and has to put it back.
    void initTestCase() { ULLocalization::setCurrentLanguage(QStringLiteral("fr")); }
    void init();

    void mergeKeepsEveryComputersCounts_data();
    void mergeKeepsEveryComputersCounts();
    void twoComputersThroughOneFile();
    void sameFileReadBack();
    void handEditedNumbers_data();
    void handEditedNumbers();
    void formatBeyondAnyNumberIsLater();
    void damagedJournalIsKeptAside_data();
    void damagedJournalIsKeptAside();
    void unwritableJournalKeepsCountsInMemory_data();
    void unwritableJournalKeepsCountsInMemory();
    void readDoesNotTouchADamagedJournal();
    void oversizedJournalIsSetAsideUnread_data();
    void oversizedJournalIsSetAsideUnread();
    void deskWorksOnTheJournalOnItsOwnThread();
    void wordsOutsideTheBookAreNotBookWords_data();
    void wordsOutsideTheBookAreNotBookWords();
    void goalProgress_data();
    void goalProgress();
    void goalText_data();
    void goalText();
    void statisticsOfANotebook();
    void statisticsWithADamagedJournal();

private:
    // One temporary folder for the whole run, removed with everything in it when the test object
    // is destroyed.
    QTemporaryDir m_dir;
    QString m_notebook;
};

void tst_Journal::init()
{
    // The counter outlives each call, so every run, and every row of a table, gets a fresh copy of
    // the example notebook: carnet1, carnet2 and so on. Tests can damage their copy without
    // touching the fixtures or one another.
    static int count = 0;
    m_notebook = m_dir.path() + QStringLiteral("/carnet%1").arg(++count);
    QVERIFY(ULTestFiles::copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), m_notebook));
}

void tst_Journal::mergeKeepsEveryComputersCounts_data()
{
    QTest::addColumn<Data>("mine");    // computer A's memory
    QTest::addColumn<Data>("theirs");  // the file as read before A writes
    QTest::addColumn<qint64>("words"); // the day's sum after the merge
    QTest::addColumn<qint64>("bookWords");
    QTest::addColumn<qint64>("dailyGoal");

    // The rows below are judged on this one day, which must stay the same as the day in the test
    // function.
    const QDate day(2026, 12, 18);
    Data mine;
    mine.days[day][A] = entry(300, "2026-12-18T10:00:00Z", 40300);
    Data theirs;
    theirs.days[day][B] = entry(200, "2026-12-18T11:00:00Z", 40500);
    // 300 from A and 200 from B make 500. A book total is not added up: B's entry, at 11:00, is
    // later than A's at 10:00, so its 40500 is the one expected.
    QTest::newRow("both wrote the same day: the sum, the book's total seen last")
        << mine << theirs << qint64(500) << qint64(40500) << qint64(0);

    // A's memory holds an old copy of B's entry, 50 words at 09:00, while the file has 200 at
    // 11:00. The later copy replaces the older one, giving 300 + 200 = 500. Adding both copies
    // would give 550 and count B's words twice.
    Data stale = mine;
    stale.days[day][B] = entry(50, "2026-12-18T09:00:00Z");
    QTest::newRow("another computer's entry: the copy changed last")
        << stale << theirs << qint64(500) << qint64(40500) << qint64(0);

    // Here the time does not decide. The file's copy of A's own entry says 100 at 12:00, later
    // than the 300 at 10:00 in memory, yet 300 must win, because only A's memory knows what A
    // wrote.
    Data older;
    older.days[day][A] = entry(100, "2026-12-18T12:00:00Z", 40100);
    QTest::newRow("this computer's entry comes from memory even under a clock set back")
        << mine << older << qint64(300) << qint64(40300) << qint64(0);

    // The 900 words belong to the 17th, so the sum for the 18th stays 300. The loop at the end of
    // the test checks that the 17th is still in the result.
    Data otherDay;
    otherDay.days[day.addDays(-1)][B] = entry(900, "2026-12-17T20:00:00Z");
    QTest::newRow("a day only the file has is kept")
        << mine << otherDay << qint64(300) << qint64(40300) << qint64(0);

    // Counts are signed: 300 - 120 = 180. B's entry has no book total (-1), so the 40300 seen by A
    // stays.
    Data negative = mine;
    negative.days[day][B] = entry(-120, "2026-12-18T08:00:00Z");
    QTest::newRow("a day of cutting counts against the other's writing")
        << negative << Data() << qint64(180) << qint64(40300) << qint64(0);

    // Goals are taken whole from the side with the later goalsChanged, whichever computer it is:
    // 09:30 beats 09:00, so 800 wins. The next row moves mine to 10:30 and 500 wins.
    Data goalsMine = mine;
    goalsMine.goals.dailyWords = 500;
    goalsMine.goalsChanged = at("2026-12-18T09:00:00Z");
    Data goalsTheirs = theirs;
    goalsTheirs.goals.dailyWords = 800;
    goalsTheirs.goalsChanged = at("2026-12-18T09:30:00Z");
    QTest::newRow("the goals set last win: theirs")
        << goalsMine << goalsTheirs << qint64(500) << qint64(40500) << qint64(800);
    goalsMine.goalsChanged = at("2026-12-18T10:30:00Z");
    QTest::newRow("the goals set last win: mine")
        << goalsMine << goalsTheirs << qint64(500) << qint64(40500) << qint64(500);
    // goalsChanged was never set in mine, and such an unset time must lose to any real one.
    // Otherwise a computer that never set goals would wipe those of the others.
    QTest::newRow("goals never set here leave the file's")
        << mine << goalsTheirs << qint64(500) << qint64(40500) << qint64(800);
}

void tst_Journal::mergeKeepsEveryComputersCounts()
{
    QFETCH(Data, mine);
    QFETCH(Data, theirs);
    QFETCH(qint64, words);
    QFETCH(qint64, bookWords);
    QFETCH(qint64, dailyGoal);
    const QDate day(2026, 12, 18);
    // The third argument says whose entries come from memory whatever their time. For every other
    // id, the later copy is taken.
    const Data result = ULJournal::merged(mine, theirs, A);
    QCOMPARE(ULJournal::wordsWritten(result, day), words);
    QCOMPARE(ULJournal::bookWords(result, day), bookWords);
    QCOMPARE(result.goals.dailyWords, dailyGoal);
    // Nothing either side had is dropped.
    for (const Data &side : {mine, theirs}) {
        // The outer map goes by day, the inner one by computer id. Only the presence of each entry
        // is checked here; its count is covered by the sums above.
        for (auto d = side.days.constBegin(); d != side.days.constEnd(); ++d)
            for (const QString &computer : d->keys())
                QVERIFY(result.days.value(d.key()).contains(computer));
    }
}

// Two computers, each with the notebook open, each saving pages while the sync folder carries
// the file from one to the other: neither loses the other's words.
void tst_Journal::twoComputersThroughOneFile()
{
    HandClock clock;
    ULJournal first(m_notebook, A, clock.clock());
    ULJournal second(m_notebook, B, clock.clock());
    // No journal was written yet in this notebook, and load() still succeeds: a missing file is an
    // empty journal, not a failure.
    QVERIFY(first.load());
    QVERIFY(second.load());

    // The first number is all the words written, the second the part of them written in the Book.
    // Both add to the day's entry for this computer.
    first.addWords(120, 120);
    first.setBookWords(40120);
    QVERIFY(first.save());
    clock.time = clock.time.addSecs(60);
    // The second computer never read the first one's file before writing its own words.
    second.addWords(45, 0);
    QVERIFY(second.save());
    clock.time = clock.time.addSecs(60);
    first.addWords(10, 10);
    first.setBookWords(40130);
    // This save must merge the file before writing it. The first computer's memory does not know
    // of the 45 words saved by the second one meanwhile, and writing memory alone would erase
    // them.
    QVERIFY(first.save());

    const std::optional<Data> read = ULJournal::read(m_notebook);
    QVERIFY(read);
    const QDate day = clock.time.date();
    // A has 120 + 10 = 130 and B has 45, so the day has 175. For the Book, B gave 0, which leaves
    // A's 130.
    QCOMPARE(ULJournal::wordsWritten(*read, day), qint64(175));
    QCOMPARE(ULJournal::bookWritten(*read, day), qint64(130));
    QCOMPARE(ULJournal::bookWords(*read, day), qint64(40130));
    QCOMPARE(read->days.value(day).value(A).words, qint64(130));
    QCOMPARE(read->days.value(day).value(B).words, qint64(45));
    // The sum comes from memory this time: saving also brought B's 45 words into the first
    // journal, with no new load().
    QCOMPARE(first.wordsWritten(day), qint64(175));
}

void tst_Journal::sameFileReadBack()
{
    // A file edited by hand, with an id no computer of ours would make.
    const QString path = ULJournal::journalPathOfNotebook(m_notebook);
    // mkpath also succeeds when the folder already exists, so it can be called whatever the
    // example notebook holds.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    // The id holds quotes, a backslash, accents and a tab, which need escaping in JSON. It must
    // come through the reading here and the writing further down unchanged. The time has an offset
    // of one hour: 08:00+01:00 is the same instant as 07:00Z.
    QVERIFY(ULTestFiles::writeBytes(
        path, "{\"days\": {\"2026-12-01\": {\"le \\\"portable\\\" \\\\ \u00e9t\u00e9\\t\": "
              "{\"words\": 7, \"at\": \"2026-12-01T08:00:00+01:00\"}}}}"));
    HandClock clock;
    ULJournal journal(m_notebook, A, clock.clock());
    QVERIFY(journal.load());
    QCOMPARE(journal.data().days.value(QDate(2026, 12, 1)).keys(),
             QStringList{QStringLiteral("le \"portable\" \\ \u00e9t\u00e9\t")});
    QCOMPARE(journal.data().days.value(QDate(2026, 12, 1)).first().at, at("2026-12-01T07:00:00Z"));
    journal.addWords(250, 200);
    journal.setBookWords(40250);
    ULWritingGoals goals;
    goals.bookWords = 80000;
    goals.bookDate = QDate(2027, 6, 1);
    goals.dailyWords = 700;
    journal.setGoals(goals);
    // Moving the clock to the next day opens a second entry for A. The cut of 30 words goes there
    // as -30 and leaves the 250 of the day before as they are.
    clock.time = clock.time.addDays(1);
    journal.addWords(-30, -30);
    QVERIFY(journal.save());
    QVERIFY(!journal.hasUnsavedChanges());

    const std::optional<Data> read = ULJournal::read(m_notebook);
    QVERIFY(read);
    // The whole of Data is compared, so a field that is written but not read back, or the reverse,
    // makes this fail.
    QCOMPARE(*read, journal.data());
    QCOMPARE(read->goals, goals);
    // The hand-edited 1 December, then the 18th and the 19th, on which the journal itself counted
    // words.
    QCOMPARE(read->days.size(), 3);
    // The second day never saw the book's total.
    QCOMPARE(ULJournal::bookWords(*read, clock.time.date()), qint64(-1));
}

void tst_Journal::handEditedNumbers_data()
{
    // The day's entry as a hand-edited file holds it; what it reads as.
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<qint64>("words");
    QTest::addColumn<qint64>("bookWritten");
    QTest::addColumn<qint64>("bookWords");
    QTest::newRow("plain counts") << QByteArray(
                                         "\"words\": 120, \"book\": -8, \"bookWords\": 4000")
                                  << qint64(120) << qint64(-8) << qint64(4000);
    // Fractions are cut, not rounded: 12.75 reads as 12. The missing bookWords reads as -1, "not
    // seen", whereas a missing or unusable count of words is 0.
    QTest::newRow("a fraction") << QByteArray("\"words\": 12.75, \"book\": 3.5") << qint64(12)
                                << qint64(3) << qint64(-1);
    // A number that does not fit a qint64 reads as if it was missing. 1e19 is just over the limit,
    // which is about 9.2e18, and converting it without a check would be undefined behaviour in
    // C++.
    QTest::newRow("beyond any count")
        << QByteArray("\"words\": 1e300, \"book\": -1e300, \"bookWords\": 1e19") << qint64(0)
        << qint64(0) << qint64(-1);
    // Nothing is converted from another type: the string "12" is not 12, and true is not 1. One
    // bad field doesn't make the file a damaged one.
    QTest::newRow("strings, not numbers")
        << QByteArray("\"words\": \"12\", \"book\": true, \"bookWords\": null") << qint64(0)
        << qint64(0) << qint64(-1);
}

void tst_Journal::handEditedNumbers()
{
    QFETCH(QByteArray, fields);
    QFETCH(qint64, words);
    QFETCH(qint64, bookWritten);
    QFETCH(qint64, bookWords);
    // Only the entry's fields vary; the frame around them is fixed. The book goal of 1e300 stands
    // beside a good daily goal to show that the first is dropped without the second.
    const QByteArray bytes = "{\"goals\": {\"book\": 1e300, \"daily\": 500, \"changed\": "
                             "\"2026-12-01T08:00:00Z\"}, \"days\": {\"2026-12-01\": {\"aaaa\": {" +
                             fields + ", \"at\": \"2026-12-01T08:00:00Z\"}}}}";
    // Starting from 0 shows that parse() fills the format in. These bytes name none, and such a
    // file counts as being of the current version.
    int format = 0;
    const std::optional<Data> data = ULJournal::parse(bytes, &format);
    QVERIFY(data);
    QCOMPARE(format, ULJournal::FormatVersion);
    const Entry read = data->days.value(QDate(2026, 12, 1)).value(A);
    QCOMPARE(read.words, words);
    QCOMPARE(read.bookWritten, bookWritten);
    QCOMPARE(read.bookWords, bookWords);
    // A goal beyond any count is no goal; the others stay.
    QCOMPARE(data->goals.bookWords, qint64(0));
    QCOMPARE(data->goals.dailyWords, qint64(500));
}

void tst_Journal::formatBeyondAnyNumberIsLater()
{
    // A format number too large for any version is still a later format: that file is left
    // alone, never read as this one and written over.
    int format = 0;
    // parse() returns data even for a later format and reports the number beside it. Whoever calls
    // it must look at the format before trusting or replacing the file.
    QVERIFY(ULJournal::parse("{\"format\": 1e300, \"days\": {}}", &format));
    QVERIFY(format > ULJournal::FormatVersion);
    const QString path = ULJournal::journalPathOfNotebook(m_notebook);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    // 4294967297 is 2^32 + 1. Cut down to 32 bits it would become 1 and could pass for a known
    // format, so the number must be held to a range before it is narrowed.
    QVERIFY(ULTestFiles::writeBytes(path, "{\"format\": 4294967297, \"days\": {}}"));
    ULJournal journal(m_notebook, A);
    // A later format is the case where load() returns false, while a damaged file makes it succeed
    // with an empty journal. After that save() refuses as well, and the bytes must stay exactly as
    // they were.
    QVERIFY(!journal.load());
    journal.addWords(5, 0);
    QVERIFY(!journal.save());
    QCOMPARE(ULTestFiles::readBytes(path), QByteArray("{\"format\": 4294967297, \"days\": {}}"));
}

void tst_Journal::damagedJournalIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: a folder stands at the journal's place
    QTest::newRow("not JSON") << QByteArray("{\"days\": {\"2026-12-1");
    QTest::newRow("a list, not an object") << QByteArray("[1, 2, 3]");
    QTest::newRow("days not an object") << QByteArray("{\"days\": 12}");
    // One space and not zero bytes, because an empty array already stands for the folder case in
    // this table. The file has nothing to parse all the same.
    QTest::newRow("empty file") << QByteArray(" ");
    QTest::newRow("a folder in its place") << QByteArray();
}

void tst_Journal::damagedJournalIsKeptAside()
{
    QFETCH(QByteArray, bytes);
    const QString path = ULJournal::journalPathOfNotebook(m_notebook);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    // A folder at the journal's path can't be opened as a file. The file placed inside it shows
    // later that the folder was moved whole, not emptied or deleted.
    if (bytes.isEmpty()) {
        QVERIFY(QDir().mkpath(path));
        QVERIFY(ULTestFiles::writeBytes(path + QStringLiteral("/inside"), "kept"));
    } else {
        QVERIFY(ULTestFiles::writeBytes(path, bytes));
    }

    HandClock clock;
    ULJournal journal(m_notebook, A, clock.clock());
    // Damage does not stop the notebook from opening: load() moves the file aside, starts empty
    // and returns true. keptAsidePath() is then the only sign of what happened.
    QVERIFY(journal.load());
    const QString aside = journal.keptAsidePath();
    QVERIFY(!aside.isEmpty());
    // The copy stays in the journal's own folder, with its bytes unchanged, so a person can still
    // recover counts from it.
    QCOMPARE(QFileInfo(aside).path(), QFileInfo(path).path());
    QVERIFY(aside.endsWith(QStringLiteral(".damaged.json")));
    if (bytes.isEmpty())
        QCOMPARE(ULTestFiles::readBytes(aside + QStringLiteral("/inside")), "kept");
    else
        QCOMPARE(ULTestFiles::readBytes(aside), bytes);

    journal.addWords(12, 0);
    QVERIFY(journal.save());
    QCOMPARE(ULJournal::read(m_notebook)->days.value(clock.time.date()).value(A).words,
             qint64(12));

    // Damaged again behind its back: the next save keeps that one aside too, under another
    // name, and carries on from memory.
    QVERIFY(ULTestFiles::writeBytes(path, "garbage"));
    journal.addWords(3, 0);
    // The save reads the file before merging and finds the damage by itself, with no load() in
    // between. Memory still has the 12 words, so 12 + 3 = 15 are written.
    QVERIFY(journal.save());
    QVERIFY(!journal.keptAsidePath().isEmpty());
    // A second name is required. Using the first one again would overwrite the copy that was kept
    // earlier.
    QVERIFY(journal.keptAsidePath() != aside);
    QCOMPARE(ULTestFiles::readBytes(journal.keptAsidePath()), "garbage");
    QCOMPARE(ULJournal::read(m_notebook)->days.value(clock.time.date()).value(A).words,
             qint64(15));
}

void tst_Journal::unwritableJournalKeepsCountsInMemory_data()
{
    // A keyword the test branches on. Any value other than "locked", "newer" and "folder-is-file"
    // takes the last branch, the one with the link, so a new row needs a branch of its own.
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("the file is protected") << "locked";
    QTest::newRow("the hidden folder is a file") << "folder-is-file";
    QTest::newRow("the hidden folder leads out of the notebook") << "link-out";
    QTest::newRow("a newer version's journal") << "newer";
}

void tst_Journal::unwritableJournalKeepsCountsInMemory()
{
    QFETCH(QString, obstacle);
    const QString path = ULJournal::journalPathOfNotebook(m_notebook);
    const QString hidden = QFileInfo(path).path();
    // The row's name is part of the path, since m_dir is shared by all the rows and lasts for the
    // whole run.
    const QString outside = m_dir.path() + QStringLiteral("/ailleurs-") + QTest::currentDataTag();
    HandClock clock;
    {
        // Computer B leaves 40 words in a valid journal before the obstacle is set up. They tell
        // later whether the file could still be read.
        ULJournal before(m_notebook, B, clock.clock());
        before.addWords(40, 0);
        QVERIFY(before.save());
    }
    const QByteArray written = ULTestFiles::readBytes(path);
    if (obstacle == u"locked") {
        // Reading stays allowed and only writing is taken away, so load() still finds B's 40
        // words.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    } else if (obstacle == u"newer") {
        QVERIFY(ULTestFiles::writeBytes(path, "{\"format\": 2, \"days\": {}, \"weeks\": {}}"));
    } else if (obstacle == u"folder-is-file") {
        QVERIFY(QDir(hidden).removeRecursively());
        QVERIFY(ULTestFiles::writeBytes(hidden, "not a folder"));
    } else {
        QVERIFY(QDir().mkpath(outside));
        // The hidden folder is moved out of the notebook with its journal, and a link takes its
        // place. Reading through the link works, but a save must not follow it and change a file
        // outside the notebook.
        QVERIFY(QFile::rename(hidden, outside + QStringLiteral("/hidden")));
        QVERIFY(QFile::link(outside + QStringLiteral("/hidden"), hidden));
    }

    const QByteArray obstructed = ULTestFiles::readBytes(path);
    ULJournal journal(m_notebook, A, clock.clock());
    // Only the later format makes load() fail. With the others, the journal opens and the trouble
    // shows at the first save.
    QCOMPARE(journal.load(), obstacle != u"newer");
    journal.addWords(25, 25);
    ULError error;
    QVERIFY(!journal.save(&error));
    QVERIFY(!error.description.isEmpty());
    // The failed save must leave the changes marked as unsaved, or nothing would ask for them to
    // be written again.
    QVERIFY(journal.hasUnsavedChanges());
    // Where the file could be read, B's 40 and A's 25 make 65. With a plain file in the folder's
    // place there is no journal to read, and a later format is not taken in, which leaves A's 25.
    const qint64 kept = obstacle == u"folder-is-file" || obstacle == u"newer" ? 25 : 65;
    QCOMPARE(journal.wordsWritten(clock.time.date()), kept);
    // A window's statistics show what its memory kept.
    const ULWritingStatistics statistics =
        ULComputeWritingStatistics(ULProject(m_notebook), journal.data(), 3, clock.time.date());
    QCOMPARE(statistics.days.last().wordsWritten, kept);
    // Nothing was written anywhere, inside or out.
    if (obstacle == u"link-out")
        QCOMPARE(ULTestFiles::readBytes(outside + QStringLiteral("/hidden/journal.json")),
                 written);
    else if (obstacle == u"locked" || obstacle == u"newer")
        QCOMPARE(ULTestFiles::readBytes(path), obstructed);
    // Being unable to write is not damage, so nothing may be moved aside in these cases.
    QVERIFY(journal.keptAsidePath().isEmpty());

    // The way cleared, the next save writes what memory kept.
    if (obstacle == u"locked") {
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    } else if (obstacle == u"newer") {
        QVERIFY(QFile::remove(path));
    } else {
        // The path is a plain file or a link here. Removing a link leaves the folder it points to
        // alone, and in both cases the next save has to make the hidden folder anew.
        QVERIFY(QFile::remove(hidden));
    }
    clock.time = clock.time.addSecs(5);
    journal.addWords(5, 5);
    QVERIFY(journal.save());
    // 25 from the save that failed and 5 more make 30: each word is counted once, with none lost.
    QCOMPARE(ULJournal::read(m_notebook)->days.value(clock.time.date()).value(A).words,
             qint64(30));
}

void tst_Journal::readDoesNotTouchADamagedJournal()
{
    const QString path = ULJournal::journalPathOfNotebook(m_notebook);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(ULTestFiles::writeBytes(path, "{oops"));
    ULError error;
    // Unlike load(), the static read() only looks. It returns nothing, fills the error, and the
    // folder's listing shows that no copy was put aside.
    QVERIFY(!ULJournal::read(m_notebook, &error));
    QCOMPARE(error.code, int(ULErrorCode::JournalUnreadable));
    QCOMPARE(ULTestFiles::entries(QFileInfo(path).path()), QStringList{"journal.json"});
    // No journal at all is no error: nothing was written yet.
    QVERIFY(QFile::remove(path));
    // An empty journal comes back, not an empty optional, so callers can tell "nothing written
    // yet" from "can't be read".
    QVERIFY(ULJournal::read(m_notebook));
}

void tst_Journal::oversizedJournalIsSetAsideUnread_data()
{
    QTest::addColumn<bool>("atLoad"); // else brought by another computer before a save
    QTest::newRow("found when the notebook opens") << true;
    QTest::newRow("brought in before a save") << false;
}

// A journal larger than any writer's days make (a hostile or runaway file) is neither read nor
// merged: it is set aside like a damaged one, and the counts in memory carry on in a new one.
void tst_Journal::oversizedJournalIsSetAsideUnread()
{
    QFETCH(bool, atLoad);
    const QString path = ULJournal::journalPathOfNotebook(m_notebook);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    // Valid JSON, with a count of another computer that must not be merged.
    QByteArray bytes = "{\"days\": {\"2026-12-18\": {\"bbbb\": {\"words\": 999}}}}";
    // Spaces after the last brace keep the JSON valid while bringing the size to LargestFile + 1,
    // one byte over the limit. Only the size can be the reason to refuse it.
    bytes += QByteArray(int(ULJournal::LargestFile) - bytes.size() + 1, ' ');

    HandClock clock;
    ULJournal journal(m_notebook, A, clock.clock());
    // In this case the journal is already open and has saved 4 words when the large file replaces
    // its own, so it is the next save that must notice.
    if (!atLoad) {
        QVERIFY(journal.load());
        journal.addWords(4, 0);
        QVERIFY(journal.save());
    }
    QVERIFY(ULTestFiles::writeBytes(path, bytes));
    // Reading alone leaves it as it is.
    ULError error;
    QVERIFY(!ULJournal::read(m_notebook, &error));
    QVERIFY(!error.isNull());
    QCOMPARE(QFileInfo(path).size(), qint64(bytes.size()));

    QString aside;
    if (atLoad) {
        QVERIFY(journal.load());
        aside = journal.keptAsidePath();
    }
    journal.addWords(12, 0);
    QVERIFY(journal.save());
    if (!atLoad)
        aside = journal.keptAsidePath();
    QVERIFY(!aside.isEmpty());
    QVERIFY(aside.endsWith(QStringLiteral(".damaged.json")));
    QCOMPARE(QFileInfo(aside).size(), qint64(bytes.size()));
    const std::optional<Data> written = ULJournal::read(m_notebook);
    QVERIFY(written);
    // At load, only the 12 words added afterwards exist. In the other case memory also has the
    // earlier 4, which gives 16.
    QCOMPARE(written->days.value(clock.time.date()).value(A).words, qint64(atLoad ? 12 : 16));
    // The 999 words stand on the same day as the clock, so they would show up here if the file had
    // been merged.
    QVERIFY(!written->days.value(clock.time.date()).contains(B));
    QCOMPARE(journal.wordsWritten(clock.time.date()), qint64(atLoad ? 12 : 16));
}

// A save of a page gives the desk its words and goes on: the journal's file is read, merged and
// written on the desk's own thread, and what another computer wrote reaches memory the same way.
void tst_Journal::deskWorksOnTheJournalOnItsOwnThread()
{
    HandClock clock;
    const QDate today = clock.time.date();
    ULProject project(m_notebook);
    ULWritingDesk desk(project, A, clock.clock());
    // The desk loads the journal on its own thread too, so the test waits for that first load
    // before it counts changes.
    QVERIFY(desk.waitForJournal());
    int changed = 0;
    desk.whenJournalChanged([&changed] { ++changed; });
    const ULProjectItemPtr page = ULProjectItem::itemWithPath(
        m_notebook + QStringLiteral("/Notes/Phares bretons.md"), ULSection::Notes);

    // The page had 10 words before the save and has 15 after it; the desk counts the difference,
    // 5.
    desk.pageSaved(*page, 10, 15);
    // pageSaved() returns before the file is written, yet progress() already includes the 5 words.
    // The count in memory does not wait for the disk.
    QVERIFY(desk.isJournalBusy());
    QCOMPARE(desk.progress().writtenToday, qint64(5));
    QVERIFY(desk.waitForJournal());
    QVERIFY(!desk.isJournalBusy());
    QCOMPARE(ULJournal::read(m_notebook)->days.value(today).value(A).words, qint64(5));
    QVERIFY(desk.journalError().isNull());
    QCOMPARE(changed, 0); // its own write brought nothing new

    // Another computer's words, through the sync folder.
    Data theirs = *ULJournal::read(m_notebook);
    // The data starts from what is on disk, so A's 5 words stay in the file beside B's 7. The
    // total expected after the reload is 12.
    theirs.days[today][B] = entry(7, "2026-12-18T09:00:00Z");
    QVERIFY(ULFileSystem::writeFileAtomically(ULJournal::journalPathOfNotebook(m_notebook),
                                              ULJournal::serialize(theirs)));
    desk.reloadJournalIfChanged();
    QVERIFY(desk.waitForJournal());
    // One call for one reload that brought something new. The wait comes first, so the callback
    // has had its chance to run before the count is checked.
    QCOMPARE(changed, 1);
    QCOMPARE(desk.progress().writtenToday, qint64(12));
    // Read again for nothing, it says nothing.
    desk.reloadJournal();
    // The same contents are read once more. The callback goes by what changed in the data and not
    // by the reading itself, so the count stays at 1.
    QVERIFY(desk.waitForJournal());
    QCOMPARE(changed, 1);
}

void tst_Journal::wordsOutsideTheBookAreNotBookWords_data()
{
    QTest::addColumn<QString>("page");
    // The section goes through the table as an int and is cast back to ULSection in the test.
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("inBook");

    QTest::newRow("a chapter") << u"Livre/02 - La tempête.md"_qs << int(ULSection::Book) << true;
    QTest::newRow("a character") << u"Personnages/Yann.md"_qs << int(ULSection::Characters)
                                 << false;
    QTest::newRow("a place") << u"Lieux/Le phare.md"_qs << int(ULSection::Places) << false;
    QTest::newRow("a sheet") << u"Fiches/Chronologie.md"_qs << int(ULSection::Sheets) << false;
    QTest::newRow("a note") << u"Notes/Phares bretons.md"_qs << int(ULSection::Notes) << false;
}

void tst_Journal::wordsOutsideTheBookAreNotBookWords()
{
    QFETCH(QString, page);
    QFETCH(int, section);
    QFETCH(bool, inBook);
    HandClock clock;
    const QDate today = clock.time.date();
    ULProject project(m_notebook);
    // The Book's pages counted one by one, whatever the desk sums.
    ULPageWordCounts counts;
    qint64 bookBefore = 0;
    for (const ULProjectItemPtr &item : project.itemsInSection(ULSection::Book))
        bookBefore += counts.wordsOfPage(item->filePath());
    // A Book that counts 0 words would make the comparisons below prove very little.
    QVERIFY(bookBefore > 0);

    ULWritingDesk desk(project, A, clock.clock());
    QVERIFY(desk.waitForJournal());
    QCOMPARE(desk.bookWords(), bookBefore);
    ULWritingGoals goals;
    goals.bookWords = 80000;
    QVERIFY(desk.setGoals(goals));
    const QString path = m_notebook + u'/' + page;
    // Counted before the page is changed, because pageSaved() needs the number of words from
    // before the save.
    const qint64 before = counts.wordsOfPage(path);
    // Five words are added on disk. The space in front keeps the first of them from joining the
    // last word of the page, which would make the difference 4.
    QVERIFY(
        ULTestFiles::writeBytes(path, ULTestFiles::readBytes(path) + " cinq mots de plus ici"));
    const ULProjectItemPtr item = ULProjectItem::itemWithPath(path, ULSection(section));
    desk.pageSaved(*item, before, before + 5);
    QVERIFY(desk.waitForJournal());

    // The day's words grow by 5 whatever the section, but the Book's total and bookWritten grow
    // only for a page of the Book.
    const qint64 book = bookBefore + (inBook ? 5 : 0);
    const qint64 bookWritten = inBook ? 5 : 0;
    QCOMPARE(desk.bookWords(), book);
    QCOMPARE(desk.journal().wordsWritten(today), qint64(5));
    QCOMPARE(desk.journal().bookWritten(today), bookWritten);
    const ULGoalProgress progress = desk.progress();
    QCOMPARE(progress.writtenToday, qint64(5));
    QCOMPARE(progress.bookWords, book);
    QCOMPARE(progress.bookRemaining, 80000 - book);
    const Entry onDisk = ULJournal::read(m_notebook)->days.value(today).value(A);
    QCOMPARE(onDisk.words, qint64(5));
    QCOMPARE(onDisk.bookWritten, bookWritten);
    QCOMPARE(onDisk.bookWords, book);
    // Counted again from the pages, and in the Statistics window, the same.
    desk.recountBook();
    // The desk kept its total by adding differences, and the recount reads the pages again. Both
    // must agree, or the total would drift a little with each save.
    QCOMPARE(desk.bookWords(), book);
    ULError error;
    QCOMPARE(ULComputeWritingStatistics(project, 1, today, &error).bookWords, book);
}

void tst_Journal::goalProgress_data()
{
    QTest::addColumn<qint64>("goal");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<qint64>("daily");
    QTest::addColumn<qint64>("book");      // the Book's total now
    QTest::addColumn<qint64>("bookToday"); // of which written today
    QTest::addColumn<qint64>("today");     // every section today
    // This and the two columns after it use numbers for states: -1 days left means no target date
    // and 0 that the date has passed, while a rate of -1 means that none can be given.
    QTest::addColumn<int>("daysLeft");
    QTest::addColumn<qint64>("perDay");
    QTest::addColumn<qint64>("stillToday");
    QTest::addColumn<qint64>("remaining");
    QTest::addColumn<bool>("dailyMet");

    const QDate today(2026, 12, 18);
    QTest::newRow("no date: what is missing, no rate")
        << qint64(80000) << QDate() << qint64(0) << qint64(40000) << qint64(0) << qint64(0) << -1
        << qint64(-1) << qint64(-1) << qint64(40000) << false;
    QTest::newRow("date passed") << qint64(80000) << today.addDays(-1) << qint64(0)
                                 << qint64(40000) << qint64(0) << qint64(0) << 0 << qint64(-1)
                                 << qint64(-1) << qint64(40000) << false;
    // The share is worked out from the start of the day: 79000 - 400 = 78600, so 1400 were
    // missing, with one day to write them in. Of these 400 are done and 1000 remain.
    QTest::newRow("date today: all that is missing, today")
        << qint64(80000) << today << qint64(0) << qint64(79000) << qint64(400) << qint64(400) << 1
        << qint64(1400) << qint64(1000) << qint64(1000) << false;
    // Today counts as a day, so a date 9 days ahead leaves 10. The 10000 missing words make 1000 a
    // day.
    QTest::newRow("ten days, nothing yet today")
        << qint64(50000) << today.addDays(9) << qint64(0) << qint64(40000) << qint64(0)
        << qint64(0) << 10 << qint64(1000) << qint64(1000) << qint64(10000) << false;
    // The rate does not move while writing: 40600 - 600 = 40000 at the start of the day gives
    // 10000 / 10 = 1000. Then 1000 - 600 = 400 are left for today. The 650 of all sections play no
    // part in the Book's share.
    QTest::newRow("ten days: today's words count toward today's share")
        << qint64(50000) << today.addDays(9) << qint64(0) << qint64(40600) << qint64(600)
        << qint64(650) << 10 << qint64(1000) << qint64(400) << qint64(9400) << false;
    // 1200 written against a share of 1000 leaves 0 for today, not -200. The extra 200 lower the
    // rate only from tomorrow on.
    QTest::newRow("today's share written and more")
        << qint64(50000) << today.addDays(9) << qint64(0) << qint64(41200) << qint64(1200)
        << qint64(1200) << 10 << qint64(1000) << qint64(0) << qint64(8800) << false;
    // 10001 / 3 is 3333.67, rounded up to 3334. With 3333 a day, the writer would end 2 words
    // short on the last day.
    QTest::newRow("a rate rounded up, never short")
        << qint64(10001) << today.addDays(2) << qint64(0) << qint64(0) << qint64(0) << qint64(0)
        << 3 << qint64(3334) << qint64(3334) << qint64(10001) << false;
    QTest::newRow("goal met") << qint64(80000) << today.addDays(30) << qint64(0) << qint64(80500)
                              << qint64(800) << qint64(800) << 31 << qint64(0) << qint64(0)
                              << qint64(0) << false;
    // A goal that is met comes before a date that has passed: the rates are 0, nothing more to
    // write, and not -1 as in the row "date passed".
    QTest::newRow("goal met after its date")
        << qint64(80000) << today.addDays(-3) << qint64(0) << qint64(80000) << qint64(0)
        << qint64(0) << 0 << qint64(0) << qint64(0) << qint64(0) << false;
    // Before the cut the Book had 39900 + 100 = 40000 words, so the rate is 1000 as before. The
    // 100 words cut are added to today's share: 1100.
    QTest::newRow("cut today: the share grows by what was cut")
        << qint64(50000) << today.addDays(9) << qint64(0) << qint64(39900) << qint64(-100)
        << qint64(-100) << 10 << qint64(1000) << qint64(1100) << qint64(10100) << false;
    // The daily goal counts words from every section: 520 of 500 meets it even though none went
    // into the Book. Having no book goal leaves 0 remaining and no rate.
    QTest::newRow("only a daily goal, reached")
        << qint64(0) << QDate() << qint64(500) << qint64(40000) << qint64(0) << qint64(520) << -1
        << qint64(-1) << qint64(-1) << qint64(0) << true;
    QTest::newRow("daily goal not yet reached")
        << qint64(0) << QDate() << qint64(500) << qint64(40000) << qint64(0) << qint64(499) << -1
        << qint64(-1) << qint64(-1) << qint64(0) << false;
}

void tst_Journal::goalProgress()
{
    QFETCH(qint64, goal);
    QFETCH(QDate, date);
    QFETCH(qint64, daily);
    QFETCH(qint64, book);
    QFETCH(qint64, bookToday);
    QFETCH(qint64, today);
    ULWritingGoals goals;
    goals.bookWords = goal;
    goals.bookDate = date;
    goals.dailyWords = daily;
    const ULGoalProgress progress =
        ULComputeGoalProgress(goals, book, bookToday, today, QDate(2026, 12, 18));
    // QTEST compares a value with the column of that name in the current row, so these names must
    // match the ones given to addColumn.
    QTEST(progress.daysLeft, "daysLeft");
    QTEST(progress.wordsPerDay, "perDay");
    QTEST(progress.stillToday, "stillToday");
    QTEST(progress.bookRemaining, "remaining");
    QTEST(progress.dailyGoalMet, "dailyMet");
    // A goal of 0 means that none was set, and it must not count as met although any total is at
    // least 0.
    QCOMPARE(progress.bookGoalMet, goal > 0 && book >= goal);
    QVERIFY(progress.fraction >= 0 && progress.fraction <= 1);
    // With a daily goal, the fraction follows the day and stops at 1: 520 of 500 gives 1.0, and
    // 499 of 500 gives 0.998.
    if (daily > 0)
        QCOMPARE(progress.fraction, std::min(1.0, double(today) / double(daily)));
}

void tst_Journal::goalText_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<qint64>("goal");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<qint64>("daily");
    QTest::addColumn<qint64>("book");
    QTest::addColumn<qint64>("today");
    QTest::addColumn<QStringList>("lines");
    const QDate day(2026, 12, 18);
    // 40000 words at the start of the day leave 40000 to write in 10 days, so 4000 a day, and 4000
    // - 600 = 3400 today. The French numbers are grouped with U+202F, a narrow no-break space, and
    // an ordinary space would not compare equal.
    QTest::newRow("fr, a date ahead")
        << "fr" << qint64(80000) << day.addDays(9) << qint64(1000) << qint64(40600) << qint64(600)
        << QStringList{QStringLiteral("Livre : 40\u202f600 mots sur 80\u202f000"),
                       QStringLiteral("Pour finir le dimanche 27 décembre 2026 : 4\u202f000 mots "
                                      "par jour, aujourd'hui compris."),
                       QStringLiteral("Encore 3\u202f400 mots aujourd'hui."),
                       QStringLiteral("Aujourd'hui : 600 mots sur 1\u202f000")};
    // 80000 - 79999 leaves one word, which checks the singular. Once the date has passed, no daily
    // rate is shown.
    QTest::newRow("en, date passed, daily goal met")
        << "en" << qint64(80000) << day.addDays(-1) << qint64(500) << qint64(79999) << qint64(501)
        << QStringList{QStringLiteral("Book: 79,999 words of 80,000"),
                       QStringLiteral("The target date has passed; 1 word to go."),
                       QStringLiteral("Today: 501 words of 500"),
                       QStringLiteral("Today's goal reached.")};
    QTest::newRow("en, no date, book goal met")
        << "en" << qint64(1000) << QDate() << qint64(0) << qint64(1200) << qint64(0)
        << QStringList{QStringLiteral("Book: 1,200 words of 1,000"),
                       QStringLiteral("Book goal reached.")};
    // Words were written, but without a goal there is nothing to measure them against, so the text
    // is empty.
    QTest::newRow("no goal, nothing to say") << "fr" << qint64(0) << QDate() << qint64(0)
                                             << qint64(1200) << qint64(10) << QStringList{};
}

void tst_Journal::goalText()
{
    QFETCH(QString, language);
    QFETCH(qint64, goal);
    QFETCH(QDate, date);
    QFETCH(qint64, daily);
    QFETCH(qint64, book);
    QFETCH(qint64, today);
    QFETCH(QStringList, lines);
    ULLocalization::setCurrentLanguage(language);
    // The values are set by position: the book goal, its date, then the daily goal. The order of
    // the fields in ULWritingGoals matters here.
    ULWritingGoals goals{goal, date, daily};
    const ULGoalProgress progress =
        ULComputeGoalProgress(goals, book, today, today, QDate(2026, 12, 18));
    const QString text = ULGoalProgressText(goals, progress);
    // French is put back before the comparison, because a failing QCOMPARE returns at once and
    // would leave the other language to the tests that follow.
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    // Splitting an empty text would give a list with one empty string. Skipping empty parts makes
    // it an empty list, as the row without goals expects.
    QCOMPARE(text.split(u'\n', Qt::SkipEmptyParts), lines);
}

void tst_Journal::statisticsOfANotebook()
{
    // The real date is used, and the entries are placed relative to it. The times inside them are
    // fixed and only order the entries of one day; the day itself is the key of the map.
    const QDate today = QDate::currentDate();
    Data data;
    // Forty days back is outside the 30 days asked for, so these 5000 words must not appear.
    data.days[today.addDays(-40)][A] = entry(5000, "2020-01-01T00:00:00Z", 100);
    data.days[today.addDays(-2)][A] = entry(300, "2026-01-01T10:00:00Z", 150);
    data.days[today.addDays(-2)][B] = entry(-20, "2026-01-01T11:00:00Z", 140);
    // The 9999 recorded for today is wrong on purpose: the total for today must come from counting
    // the pages, not from the journal.
    data.days[today][A] = entry(7, "2026-01-02T10:00:00Z", 9999);
    data.goals.bookWords = 80000;
    data.goalsChanged = at("2026-01-01T00:00:00Z");
    const QString path = ULJournal::journalPathOfNotebook(m_notebook);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(ULTestFiles::writeBytes(path, ULJournal::serialize(data)));

    ULProject project(m_notebook);
    ULError error;
    const ULWritingStatistics statistics = ULComputeWritingStatistics(project, 30, today, &error);
    QVERIFY2(error.isNull(), qPrintable(error.description));
    QCOMPARE(statistics.today, today);
    QCOMPARE(statistics.days.size(), 30);
    QCOMPARE(statistics.days.first().day, today.addDays(-29));
    QCOMPARE(statistics.days.last().day, today);
    // The list ends with today at index 29, so index 27 is two days ago: 300 - 20 = 280 words. Its
    // book total is B's 140, seen an hour after A's 150.
    QCOMPARE(statistics.days.at(27).wordsWritten, qint64(280));
    QCOMPARE(statistics.days.at(27).bookWords, qint64(140));
    // A day without an entry still has its place in the list, with 0 words and an unknown book
    // total, so the list has no gaps.
    QCOMPARE(statistics.days.at(28).wordsWritten, qint64(0));
    QCOMPARE(statistics.days.at(28).bookWords, qint64(-1));
    QCOMPARE(statistics.days.at(29).wordsWritten, qint64(7));
    QCOMPARE(statistics.goals.bookWords, qint64(80000));

    // Sections in order, each followed by its pages; today's total is the pages' own.
    QStringList sections;
    qint64 sumOfSections = 0;
    qint64 sumOfPages = 0;
    for (const ULPartCount &part : statistics.parts) {
        // Sections and pages share one flat list. A part without a page is the section's own line
        // and holds its total, so the two kinds are added up apart and must give the same sum.
        if (part.page.isEmpty()) {
            sections.append(part.section);
            sumOfSections += part.words;
        } else {
            sumOfPages += part.words;
        }
    }
    QCOMPARE(sections.size(), ULSectionCount);
    QCOMPARE(sections.first(), ULProject::displayNameForSection(ULSection::Book));
    QCOMPARE(sumOfPages, sumOfSections);
    // The first line is the Book's, and its total is the same number as bookWords and as the last
    // day's total.
    QCOMPARE(statistics.parts.first().words, statistics.bookWords);
    QCOMPARE(statistics.days.last().bookWords, statistics.bookWords);
    QVERIFY(statistics.bookWords > 0);
    QCOMPARE(statistics.parts.at(1).section, sections.first());
    QCOMPARE(statistics.parts.at(1).page,
             project.itemsInSection(ULSection::Book).first()->title());
}

void tst_Journal::statisticsWithADamagedJournal()
{
    const QString path = ULJournal::journalPathOfNotebook(m_notebook);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(ULTestFiles::writeBytes(path, "not json"));
    ULProject project(m_notebook);
    ULError error;
    const ULWritingStatistics statistics =
        ULComputeWritingStatistics(project, 7, QDate(2026, 12, 18), &error);
    // The error is reported, yet the statistics are still filled in: seven days, and a Book total
    // that comes from the pages and needs no journal. The damaged file is left where it is, since
    // computing statistics only reads.
    QCOMPARE(error.code, int(ULErrorCode::JournalUnreadable));
    QCOMPARE(statistics.days.size(), 7);
    QVERIFY(statistics.bookWords > 0);
    QCOMPARE(ULTestFiles::readBytes(path), "not json");
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the class with Q_OBJECT is declared in a .cpp file and not in a header.
QTEST_GUILESS_MAIN(tst_Journal)
#include "tst_journal.moc"
