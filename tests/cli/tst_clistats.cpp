// umberleaf-cli stats, run as a writer runs it, on a copy of the sample notebook with a journal
// written by two computers.
#include "ULJournal.h"
#include "ULPageWordCounts.h"
#include "ULProject.h"
#include "ULTestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// Checks the statistics command against a journal with known figures and against word counts made
// by the library itself. init copies the sample notebook, notes today's date, counts the Book's
// words into m_book and writes the journal; the tests then run the program and compare its text or
// CSV with values derived from those two. Journal days are set relative to today, so the expected
// rows hold whatever the date. The tests of goals and errors rewrite the journal before their run.
class tst_CliStats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void summary();
    void csvHasOneRowADayTodayIncluded_data();
    void csvHasOneRowADayTodayIncluded();
    void goalLine_data();
    void goalLine();
    void errors_data();
    void errors();
    void pageLeavingTheNotebookIsNotCounted();
    void notebookNamedInLatin1();

private:
    struct Run
    {
        // Stays at -1 when the program is not done in time, so a run that hangs matches no
        // expected code.
        int code = -1;
        QString out;
        QString err;
    };
    Run cli(const QStringList &arguments);
    void writeJournal(const ULWritingGoals &goals);

    QTemporaryDir m_dir;
    QString m_notebook;
    // Set once by init and used both for the journal's days and for the expected dates, so the two
    // agree.
    QDate m_today;
    // Counted from the pages rather than written as a number here, so editing the sample's text
    // does not break the expected lines.
    qint64 m_book = 0;
};

tst_CliStats::Run tst_CliStats::cli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(UL_CLI), arguments);
    Run run;
    if (!process.waitForFinished(20000))
        return run;
    run.code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Replaces the whole journal: the same entries each time, with the goals given. init calls it
// first, and goalLine calls it again to swap the goals while the days stay the same.
void tst_CliStats::writeJournal(const ULWritingGoals &goals)
{
    ULJournal::Data data;
    // Uses one figure both for all the words written and for those written in the Book, so in
    // these entries the two do not differ.
    const auto entry = [](qint64 words, qint64 bookWords, const char *at) {
        ULJournal::Entry e;
        e.words = words;
        e.bookWritten = words;
        e.bookWords = bookWords;
        e.at = QDateTime::fromString(QString::fromLatin1(at), Qt::ISODate);
        return e;
    };
    // Two computers on one day: their words add up, 400 - 50 = 350, while the Book's total is not
    // a sum. The tests expect 950, the figure of the entry with the later time.
    data.days[m_today.addDays(-3)][QStringLiteral("pc1")] =
        entry(400, 1000, "2026-01-01T10:00:00Z");
    data.days[m_today.addDays(-3)][QStringLiteral("pc2")] =
        entry(-50, 950, "2026-01-01T12:00:00Z");
    // With -1 as its Book total, this day must show an empty last field in the CSV, "120,", and
    // not a number.
    data.days[m_today.addDays(-1)][QStringLiteral("pc1")] = entry(120, -1, "2026-01-02T10:00:00Z");
    // The total of 5 is deliberately unlike the real one: today's row must show the count made
    // from the pages instead.
    data.days[m_today][QStringLiteral("pc2")] = entry(33, 5, "2026-01-03T10:00:00Z");
    // Far enough back to stay out of the usual thirty days, and reached when a year is asked for.
    data.days[m_today.addDays(-90)][QStringLiteral("pc1")] =
        entry(9000, 9000, "2025-01-01T10:00:00Z");
    data.goals = goals;
    data.goalsChanged = QDateTime::fromString(QStringLiteral("2026-01-01T00:00:00Z"), Qt::ISODate);
    const QString path = ULJournal::journalPathOfNotebook(m_notebook);
    // The journal's folder may not be there yet in a fresh copy, and writing the file needs it.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(ULTestFiles::writeBytes(path, ULJournal::serialize(data)));
}

void tst_CliStats::init()
{
    static int count = 0;
    m_notebook = m_dir.path() + QStringLiteral("/carnet%1").arg(++count);
    QVERIFY(ULTestFiles::copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), m_notebook));
    m_today = QDate::currentDate();
    ULPageWordCounts counts;
    m_book = counts.sectionTotal(ULProject(m_notebook), ULSection::Book);
    // A goal of 80000 words without a date, and 500 words a day: what summary expects to find
    // printed.
    writeJournal(ULWritingGoals{80000, QDate(), 500});
}

void tst_CliStats::summary()
{
    const Run run =
        cli({QStringLiteral("stats"), m_notebook, QStringLiteral("--days"), QStringLiteral("7")});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.err, QString());
    const QStringList lines = run.out.split(u'\n');
    // One line a section with its words; they add up to the pages' words.
    ULProject project(m_notebook);
    ULPageWordCounts counts;
    for (const ULSection section : ULAllSections) {
        // Matches a whole line: two spaces, the section's name, at least one space, then its
        // count. The name is escaped so that no character in it is read as part of the pattern.
        const QRegularExpression line(
            QStringLiteral("^  %1 +%2$")
                .arg(QRegularExpression::escape(ULProject::displayNameForSection(section)))
                .arg(counts.sectionTotal(project, section)));
        QVERIFY2(!lines.filter(line).isEmpty(), qPrintable(line.pattern()));
    }
    // The goal has no date here, so the line gives the words still to write and no daily share.
    QVERIFY(lines.contains(QStringLiteral("Book: %1 words, goal 80000 (%2 words to go)")
                               .arg(m_book)
                               .arg(80000 - m_book)));
    QVERIFY(lines.contains(QStringLiteral("Daily goal: 500 words")));
    // Seven days, oldest first, today last; two computers' entries summed.
    const qsizetype first = lines.indexOf(QStringLiteral("Words written per day")) + 1;
    // A missing heading gives -1, which the + 1 turns into 0, so this check catches it before the
    // lines are read from the wrong place.
    QVERIFY(first > 0);
    QStringList days = lines.mid(first, 7);
    // Figures are aligned to the right in nine columns, so the spaces count: six before 350, seven
    // before 33. Days without an entry are still listed, with 0.
    const QStringList expected{
        QStringLiteral("  %1        0").arg(m_today.addDays(-6).toString(Qt::ISODate)),
        QStringLiteral("  %1        0").arg(m_today.addDays(-5).toString(Qt::ISODate)),
        QStringLiteral("  %1        0").arg(m_today.addDays(-4).toString(Qt::ISODate)),
        QStringLiteral("  %1      350").arg(m_today.addDays(-3).toString(Qt::ISODate)),
        QStringLiteral("  %1        0").arg(m_today.addDays(-2).toString(Qt::ISODate)),
        QStringLiteral("  %1      120").arg(m_today.addDays(-1).toString(Qt::ISODate)),
        QStringLiteral("  %1       33").arg(m_today.toString(Qt::ISODate))};
    QCOMPARE(days, expected);
}

void tst_CliStats::csvHasOneRowADayTodayIncluded_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("rows");
    QTest::newRow("thirty days unless told") << QStringList{"--csv"} << 30;
    QTest::newRow("--days 4") << QStringList{"--csv", "--days", "4"} << 4;
    // The count of days includes today, so 1 means today's row and no other.
    QTest::newRow("--days=1: today alone") << QStringList{"--days=1", "--csv"} << 1;
    // Long enough to take in the entry of ninety days ago, which the shorter rows leave out.
    QTest::newRow("a year reaches the old day") << QStringList{"--csv", "--days", "365"} << 365;
}

void tst_CliStats::csvHasOneRowADayTodayIncluded()
{
    QFETCH(QStringList, options);
    QFETCH(int, rows);
    const Run run = cli(QStringList{QStringLiteral("stats"), m_notebook} + options);
    QCOMPARE(run.code, 0);
    QVERIFY(run.out.endsWith(u'\n'));
    // The output ends with a line break, checked just above, which would otherwise leave an empty
    // last element and upset the count.
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    // One more than the days asked for, because of the header.
    QCOMPARE(lines.size(), rows + 1);
    QCOMPARE(lines.first(), QStringLiteral("date,words_written,book_words"));
    QMap<QString, QString> byDay;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(u',');
        QCOMPARE(fields.size(), 3);
        QCOMPARE(QDate::fromString(fields.first(), Qt::ISODate),
                 m_today.addDays(i - lines.size() + 1));
        byDay.insert(fields.first(), fields.at(1) + u',' + fields.at(2));
    }
    // Turns a number of days back into the date as the CSV prints it, which is the key used in
    // byDay.
    const auto day = [this](int back) { return m_today.addDays(-back).toString(Qt::ISODate); };
    // Today's Book total is the pages' own; a day without a total says nothing.
    QCOMPARE(byDay.value(day(0)), QStringLiteral("33,%1").arg(m_book));
    // The day three days back is present from four rows on, so the one-row case stops at today.
    if (rows > 3) {
        QCOMPARE(byDay.value(day(1)), QStringLiteral("120,"));
        // No entry exists for this day, yet it has its row: 0 words written and an empty Book
        // total.
        QCOMPARE(byDay.value(day(2)), QStringLiteral("0,"));
        QCOMPARE(byDay.value(day(3)), QStringLiteral("350,950"));
    }
    // Ninety days back is the ninety-first row counting from today, hence more than 90.
    if (rows > 90)
        QCOMPARE(byDay.value(day(90)), QStringLiteral("9000,9000"));
}

void tst_CliStats::goalLine_data()
{
    QTest::addColumn<int>("goal");      // added to the book's words
    QTest::addColumn<int>("daysAhead"); // the date, from today; 9999: none
    QTest::addColumn<QString>("line");  // %1 the goal, %2 the date
    // A goal of 0 stands for no goal at all, and the line then has neither a date nor a remainder.
    QTest::newRow("no goal") << 0 << 9999 << "Book: %3 words, no goal";
    // Nine days ahead makes ten days with today: (1000 + 33) / 10 = 103.3, rounded up to 104.
    QTest::newRow("a date ahead: today's share included")
        << 1000 << 9
        << "Book: %3 words, goal %1 by %2 (104 words a day still needed, today "
           "included)";
    // Today is the one day left, so the whole 1000 + 33 falls on it.
    QTest::newRow("the date today") << 1000 << 0
                                    << "Book: %3 words, goal %1 by %2 (1033 words a "
                                       "day still needed, today included)";
    // Once the date is behind there is no daily share: the line gives the plain 1000 words
    // missing, without today's 33.
    QTest::newRow("the date passed")
        << 1000 << -1 << "Book: %3 words, goal %1 by %2 (the date has passed, 1000 words to go)";
    // Ten words below what the Book already has, so the goal counts as met although its date is
    // still ahead.
    QTest::newRow("goal met") << -10 << 5 << "Book: %3 words, goal %1 by %2 (met)";
}

void tst_CliStats::goalLine()
{
    QFETCH(int, goal);
    QFETCH(int, daysAhead);
    // Its markers are filled by name with replace, not with arg, which fills the lowest number
    // present: in the row that has %3 alone, the goal would land where the Book's words belong.
    QFETCH(QString, line);
    const QDate date = daysAhead == 9999 ? QDate() : m_today.addDays(daysAhead);
    // The rows give a distance from the Book's present length, except 0, which is passed on as 0
    // to mean no goal.
    const qint64 goalWords = goal == 0 ? 0 : m_book + goal;
    // The daily goal is 0 here, which is why no "Daily goal" line may appear in the output.
    writeJournal(ULWritingGoals{goalWords, date, 0});
    const Run run = cli({QStringLiteral("stats"), m_notebook});
    QCOMPARE(run.code, 0);
    // Today's journal entry wrote 33 words into the Book: they count toward today's share,
    // (1000 + 33) / 10 days, rounded up.
    line.replace(QStringLiteral("%1"), QString::number(goalWords))
        .replace(QStringLiteral("%2"), date.toString(Qt::ISODate))
        .replace(QStringLiteral("%3"), QString::number(m_book));
    // Splitting first makes this a match of the whole line, so extra words at either end would
    // fail.
    QVERIFY2(run.out.split(u'\n').contains(line), qPrintable(run.out));
    QVERIFY(!run.out.contains(QStringLiteral("Daily goal")));
}

void tst_CliStats::errors_data()
{
    QTest::addColumn<QStringList>("arguments"); // NOTEBOOK stands for the notebook
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("no notebook") << QStringList{} << 2 << "Usage: umberleaf-cli stats";
    QTest::newRow("two notebooks") << QStringList{"NOTEBOOK", "NOTEBOOK"} << 2 << "Usage:";
    // Zero lies just under the accepted range of 1 to 36500, and the message repeats the value
    // that was typed.
    QTest::newRow("days zero") << QStringList{"NOTEBOOK", "--days", "0"} << 2
                               << "--days takes a number from 1 to 36500, not \"0\"";
    QTest::newRow("days not a number")
        << QStringList{"NOTEBOOK", "--days=trois"} << 2 << "not \"trois\"";
    QTest::newRow("days missing") << QStringList{"NOTEBOOK", "--days"} << 2
                                  << "--days needs a number";
    QTest::newRow("unknown option")
        << QStringList{"NOTEBOOK", "--json"} << 2 << "unknown option --json";
    // The arguments are well formed here and the notebook is what fails, so the code is 1, where a
    // misused command gives 2.
    QTest::newRow("not a notebook") << QStringList{"/nonexistent/carnet"} << 1 << "stats: ";
    // The message must name the damaged file, so that the writer knows which one to look at.
    QTest::newRow("a damaged journal")
        << QStringList{"DAMAGED"} << 1 << "/.umberleaf/journal.json";
}

void tst_CliStats::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    const QString journal = ULJournal::journalPathOfNotebook(m_notebook);
    for (QString &argument : arguments) {
        if (argument == u"DAMAGED") {
            // Cut off in the middle of a list, this cannot be read as JSON.
            QVERIFY(ULTestFiles::writeBytes(journal, "{\"days\": [truncated"));
            argument = m_notebook;
        } else if (argument == u"NOTEBOOK") {
            argument = m_notebook;
        }
    }
    // Read after the damage is done, so the last comparison would also notice a journal repaired
    // or replaced by the command.
    const QByteArray journalBefore = ULTestFiles::readBytes(journal);
    const Run run = cli(QStringList{QStringLiteral("stats")} + arguments);
    QCOMPARE(run.code, code);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // Errors and the usage shown for a wrong call go to standard error, so a script reading the
    // CSV gets no stray text.
    QCOMPARE(run.out, QString());
    // Reading statistics never changes the notebook, damaged journal included.
    QCOMPARE(ULTestFiles::readBytes(journal), journalBefore);
}

void tst_CliStats::pageLeavingTheNotebookIsNotCounted()
{
    // A received notebook's chapter that is a link to a file of the writer's: listed, never
    // counted (nor read).
    QTemporaryDir outside;
    const QString theirs = outside.filePath(QStringLiteral("journal-intime.md"));
    // Four bytes repeated a thousand times make a thousand words, far too many to go unnoticed in
    // the Book's line.
    QVERIFY(ULTestFiles::writeBytes(theirs, QByteArray("mot ").repeated(1000)));
    // The link is made after init counted the Book, so m_book does not include it.
    QVERIFY(QFile::link(theirs, m_notebook + QStringLiteral("/Livre/00 - Lien.md")));
    const Run run = cli({QStringLiteral("stats"), m_notebook});
    QCOMPARE(run.code, 0);
    // Both figures on this line depend on the count: had the page been read, the first would be
    // 1000 higher and the second 1000 lower.
    QVERIFY2(run.out.split(u'\n').contains(QStringLiteral("Book: %1 words, goal 80000 (%2 words "
                                                          "to go)")
                                               .arg(m_book)
                                               .arg(80000 - m_book)),
             qPrintable(run.out));
}

void tst_CliStats::notebookNamedInLatin1()
{
    // A folder named by an older system in Latin-1 ("Carnet été"): its bytes reach the
    // program through the shell, as they would from a terminal.
    const QByteArray name = "Carnet \xe9t\xe9";
    // Put together as bytes, because a lone 0xE9 is not valid UTF-8 and the name could be altered
    // on its way through a QString.
    const QByteArray folder = QFile::encodeName(m_dir.path()) + '/' + name;
    // The C function takes the bytes as they are, where Qt's own file functions take a QString.
    QVERIFY(::rename(QFile::encodeName(m_notebook).constData(), folder.constData()) == 0);
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    // The shell makes the name itself: printf turns the octal \351 into the byte 0xE9. The
    // program's path comes in as $0, and exec puts the program in the shell's place, so the exit
    // code read below is its own.
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("exec \"$0\" stats \"$(printf 'Carnet \\351t\\351')\""),
                   QStringLiteral(UL_CLI)});
    // This run does not go through cli(), since that helper passes its arguments as QStrings.
    QVERIFY(process.waitForFinished(20000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(process.exitCode() == 0, qPrintable(err));
    QVERIFY(QString::fromUtf8(process.readAllStandardOutput())
                .contains(QStringLiteral("Book: %1 words").arg(m_book)));
    // Gives the folder its usual name back, using the same raw bytes, so m_notebook names an
    // existing folder again.
    QVERIFY(::rename(folder.constData(), QFile::encodeName(m_notebook).constData()) == 0);
}

QTEST_GUILESS_MAIN(tst_CliStats)
#include "tst_clistats.moc"
