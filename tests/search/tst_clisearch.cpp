/*
 * Runs the command-line program as a child process on notebooks built in temporary folders, then
 * checks its exit code and what it prints. initTestCase() fills one notebook in m_dir, and
 * search() queries it once per row of search_data(); the later tests build notebooks of their own.
 * Those go through run(), except the memory test, which has to set up its process itself. The rows
 * fix the exit codes: 0 when something matches, 1 when nothing does or the folder is no notebook,
 * 2 when the arguments or the expression cannot be used.
 */
#include "ULProject.h"
#include "ULTestFiles.h"

#include <QProcess>

#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>

using namespace ULTestFiles;

class tst_CliSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void search_data();
    void search();
    void runawayExpressionEnds();
    void matchesComeInPageOrder();
    void moreMatchesThanMemoryCouldHold();
    void pageLeadingOutsideIsNotPrinted();

private:
    // What one run of the command left behind. exitCode stays at -1 when the command did not
    // finish, so comparing it with 0 or 1 fails.
    struct Run
    {
        int exitCode = -1;
        QString output;
        QString errors;
    };
    static Run run(const QStringList &arguments);
    QTemporaryDir m_dir;
};

void tst_CliSearch::initTestCase()
{
    QVERIFY(ULProject::createNotebook(m_dir.path(), u"Le Phare"_qs));
    const QString root = m_dir.path() + u'/';
    // The new notebook comes with pages in Livre; they go, so that the output can be compared
    // whole.
    for (const QString &name : QDir(root + u"Livre"_qs).entryList(QDir::Files))
        QFile::remove(root + u"Livre/"_qs + name);
    writeBytes(root + u"Livre/01 - L’arrivée.md"_qs,
               "---\ntags: Yann\n---\n\nL'\xc3\xa9l\xc3\xa8ve arrive.\nYann le voit : YANN !\n");
    writeBytes(root + u"Personnages/Yann.md"_qs, "Gardien du phare.\n");
}

void tst_CliSearch::search_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");

    QTest::newRow("accents and case aside")
        << QStringList{u"eleve"_qs} << 0 << u"Livre/01 - L’arrivée.md:5:3: L'élève arrive.\n"_qs;
    // Order within a page is tag, then text from top to bottom. Two matches in one line print that
    // line twice, at columns 1 and 16.
    QTest::newRow("titles, tags and every match")
        << QStringList{u"yann"_qs} << 0
        << u"Livre/01 - L’arrivée.md: tag: Yann\n"
           u"Livre/01 - L’arrivée.md:6:1: Yann le voit : YANN !\n"
           u"Livre/01 - L’arrivée.md:6:16: Yann le voit : YANN !\n"
           u"Personnages/Yann.md: title: Yann\n"_qs;
    // The tag and the title are both written Yann, so they drop out along with column 1.
    QTest::newRow("match case") << QStringList{u"YANN"_qs, u"--case"_qs} << 0
                                << u"Livre/01 - L’arrivée.md:6:16: Yann le voit : YANN !\n"_qs;
    QTest::newRow("match accents finds nothing")
        << QStringList{u"eleve"_qs, u"--accents"_qs} << 1 << QString();
    // arriv occurs inside arrive and arrivée, but never as a word of its own.
    QTest::newRow("whole words") << QStringList{u"arriv"_qs, u"--words"_qs} << 1 << QString();
    // The match is on the sixth line of the file, so ^ has to mean the start of a line, not of the
    // page.
    QTest::newRow("regex") << QStringList{u"^y\\w+ le"_qs, u"--regex"_qs} << 0
                           << u"Livre/01 - L’arrivée.md:6:1: Yann le voit : YANN !\n"_qs;
    QTest::newRow("bad regex") << QStringList{u"(y"_qs, u"--regex"_qs} << 2 << QString();
    QTest::newRow("a soft hyphen matches nothing") << QStringList{u"\u00AD"_qs} << 1 << QString();
    QTest::newRow("a regex matching only empty matches nothing")
        << QStringList{u"x*"_qs, u"--regex"_qs} << 1 << QString();
    QTest::newRow("unknown option") << QStringList{u"y"_qs, u"--fast"_qs} << 2 << QString();
    QTest::newRow("missing query") << QStringList() << 2 << QString();
    // The argument is a marker for search(), which never passes it to the command.
    QTest::newRow("not a notebook") << QStringList{u"--not-a-notebook--"_qs} << 1 << QString();
}

void tst_CliSearch::search()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);

    QStringList all{u"search"_qs};
    // Livre is a folder inside a notebook but not one itself. Its pages do contain the query, so
    // finding nothing there comes from refusing the folder.
    if (arguments.value(0) == u"--not-a-notebook--")
        all << m_dir.path() + u"/Livre"_qs << u"yann"_qs;
    else if (!arguments.isEmpty())
        all << m_dir.path() << arguments;
    else
        all << m_dir.path();
    QProcess process;
    process.start(QStringLiteral(UL_CLI_PATH), all);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), exitCode);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), output);
    // Exit code 1 is shared by a search without matches and a folder that is no notebook; a
    // message is required of the second alone.
    if (exitCode == 2 || arguments.value(0) == u"--not-a-notebook--")
        QVERIFY(!process.readAllStandardError().isEmpty());
}

tst_CliSearch::Run tst_CliSearch::run(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(UL_CLI_PATH), QStringList{u"search"_qs} + arguments);
    Run result;
    // On a timeout the child is killed and waited for, so that it does not outlive its QProcess,
    // and the default Run is returned.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// (a+)+$ on a line of 40 a and a b would backtrack for ever: the page is named, the others
// are searched.
void tst_CliSearch::runawayExpressionEnds()
{
    QTemporaryDir dir;
    QVERIFY(ULProject::createNotebook(dir.path(), u"Le Phare"_qs));
    const QString root = dir.path() + u'/';
    for (const QString &name : QDir(root + u"Livre"_qs).entryList(QDir::Files))
        QFile::remove(root + u"Livre/"_qs + name);
    writeBytes(root + u"Livre/01 - Un.md"_qs, QByteArray(40, 'a') + "b\n");
    writeBytes(root + u"Livre/02 - Deux.md"_qs, "aaa\n");
    const Run result = run({dir.path(), u"(a+)+$"_qs, u"--regex"_qs});
    // One page given up on does not turn the run into a failure: the match in the second page
    // still gives 0, and the complaint goes to standard error.
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.output, u"Livre/02 - Deux.md:1:1: aaa\n"_qs);
    QVERIFY2(result.errors.contains(u"Livre/01 - Un.md: the expression is too complex"_qs),
             qPrintable(result.errors));
}

// Pages are searched on several threads; what they print still comes in the sidebar's order,
// each page's lines together.
void tst_CliSearch::matchesComeInPageOrder()
{
    QTemporaryDir dir;
    QVERIFY(ULProject::createNotebook(dir.path(), u"Le Phare"_qs));
    const QString root = dir.path() + u'/';
    for (const QString &name : QDir(root + u"Livre"_qs).entryList(QDir::Files))
        QFile::remove(root + u"Livre/"_qs + name);
    QString expected;
    for (int i = 1; i <= 120; ++i) {
        // Padding to three digits (7 becomes 007) makes the order of names the order of numbers,
        // which is how expected is built.
        const QString name = u"Livre/%1 - Page.md"_qs.arg(i, 3, 10, QChar(u'0'));
        // Long pages and short ones, so that the threads finish out of order.
        const int lines = i % 7 == 0 ? 3000 : 2;
        QByteArray text;
        for (int line = 1; line <= lines; ++line) {
            text += "Yann " + QByteArray::number(line) + "\n";
            expected += u"%1:%2:1: Yann %2\n"_qs.arg(name).arg(line);
        }
        writeBytes(root + name, text);
    }
    const Run result = run({dir.path(), u"yann"_qs});
    QCOMPARE(result.exitCode, 0);
    // The sizes are compared first because a mismatch then reports two numbers; the texts, over
    // 51,000 lines, are not printed on failure.
    QCOMPARE(result.output.size(), expected.size());
    QVERIFY(result.output == expected);
}

// Every character of a 2 MB page matches `.`: the lines go out as they are found, so that the
// command ends as it should in an address space a tenth of what keeping them all would take.
void tst_CliSearch::moreMatchesThanMemoryCouldHold()
{
    QTemporaryDir dir;
    QVERIFY(ULProject::createNotebook(dir.path(), u"Le Phare"_qs));
    const QString root = dir.path() + u'/';
    for (const QString &name : QDir(root + u"Livre"_qs).entryList(QDir::Files))
        QFile::remove(root + u"Livre/"_qs + name);
    const QByteArray line = "la mer et le vent sur la lande, encore, jusqu au soir.\n";
    // The line is 55 bytes with its newline, so it is repeated 36,363 times, which gives 54
    // matches a line and nearly two million in all.
    writeBytes(root + u"Livre/01 - Gros.md"_qs, line.repeated(2000000 / line.size()));
    QProcess process;
    // Without this QProcess would gather the whole output in the memory of the test itself.
    process.setStandardOutputFile(QProcess::nullDevice());
    // Runs in the child between fork and exec: the limit of 640 MB carries over to the command and
    // leaves the test process alone. Only async-signal-safe calls belong here.
    process.setChildProcessModifier([] {
        const rlimit limit{640ul << 20, 640ul << 20};
        setrlimit(RLIMIT_AS, &limit);
    });
    process.start(QStringLiteral(UL_CLI_PATH), {u"search"_qs, dir.path(), u"."_qs, u"--regex"_qs});
    QVERIFY(process.waitForFinished(60000));
    // Checked before the exit code, which means nothing after a crash, such as an abort on a
    // failed allocation.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardError(), QByteArray());
}

// Livre/00.md -> ~/.ssh/id_rsa: the command says the page leads outside and prints nothing of
// what it points to.
void tst_CliSearch::pageLeadingOutsideIsNotPrinted()
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    QVERIFY(ULProject::createNotebook(dir.path(), u"Le Phare"_qs));
    writeBytes(outside.path() + u"/id_rsa"_qs, "BEGIN OPENSSH PRIVATE KEY\n");
    // The target comes first, then the name of the link.
    QVERIFY(QFile::link(outside.path() + u"/id_rsa"_qs, dir.path() + u"/Livre/00 - Clef.md"_qs));
    const Run result = run({dir.path(), u"openssh"_qs});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.output, QString());
    QVERIFY2(result.errors.contains(u"00 - Clef.md"_qs), qPrintable(result.errors));
    // The query was typed in lower case, so capitals in the message could only come from the file.
    QVERIFY(!result.errors.contains(u"OPENSSH"_qs));
}

QTEST_GUILESS_MAIN(tst_CliSearch)
#include "tst_clisearch.moc"
