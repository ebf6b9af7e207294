// umberleaf-cli history, show and restore, run as a writer runs them, on a copy of the sample
// notebook with a history of its own.
#include "ULHistory.h"
#include "ULHistoryWords.h"
#include "ULTestFiles.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using Change = ULHistory::Change;

// Prepares a history through ULHistory, runs the built program on it as a child process, then
// compares the output, the exit code and the files on disk with what was prepared. Before each
// test and each data row, init makes a new notebook in which one page has three versions, and
// keeps their ids for the tests to pass on the command line. Tests that need another state add
// snapshots or damage files first, in an inner block, so that their ULHistory is gone before the
// program opens the same history.
class tst_CliHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void historyListsVersionsNewestFirst();
    void historyWordsAreTheSameWhereverCounted_data();
    void historyWordsAreTheSameWhereverCounted();
    void showPrintsTheBytesAsSaved_data();
    void showPrintsTheBytesAsSaved();
    void restoreKeepsTheCurrentTextFirst();
    void restoreBringsBackADeletedPage();
    void errors_data();
    void errors();
    void ambiguousVersionIsRefused_data();
    void ambiguousVersionIsRefused();
    void damagedHistoryAnswers_data();
    void damagedHistoryAnswers();

private:
    // A code of -1 means the program did not finish. The output stays as bytes because show prints
    // pages in their own encodings, which decoding would spoil.
    struct Run
    {
        int code = -1;
        QByteArray out;
        QString err;
    };
    Run cli(const QStringList &arguments);

    QTemporaryDir m_dir;
    QString m_notebook;
    // Index 0 is "leave", 1 is "autosave" and 2 is "start", the text as copied from the sample.
    QStringList m_ids; // of Personnages/Yann.md, newest first
};

// Waits for the program at most 20 seconds. On a timeout or a failed start it returns the
// untouched Run, whose -1 matches no expected code, so a program that hangs fails its test and
// does not block the suite.
tst_CliHistory::Run tst_CliHistory::cli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(UL_CLI), arguments);
    Run run;
    if (!process.waitForFinished(20000))
        return run;
    run.code = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void tst_CliHistory::init()
{
    // The temporary directory lasts for the whole run, so each call takes a new name, carnet1,
    // carnet2 and so on, and no test sees a notebook changed by another.
    static int count = 0;
    m_notebook = m_dir.path() + QStringLiteral("/carnet%1").arg(++count);
    QVERIFY(ULTestFiles::copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), m_notebook));
    ULHistory history(m_notebook);
    const QString page = QStringLiteral("Personnages/Yann.md");
    // The first snapshot of a new history also records the notebook as it was, under "start": two
    // calls here give the page three versions.
    QVERIFY(history.snapshot({Change{page, "Yann, premier jet.\n", false}},
                             QStringLiteral("autosave")));
    QVERIFY(history.snapshot({Change{page, "Yann, second jet plus long.\n", false}},
                             QStringLiteral("leave")));
    // The list outlives the test that filled it, so the ids of the previous notebook must go
    // first.
    m_ids.clear();
    for (const ULHistory::Version &version : history.versions(page))
        m_ids.append(version.id);
    QCOMPARE(m_ids.size(), 3);
}

void tst_CliHistory::historyListsVersionsNewestFirst()
{
    const Run run = cli({QStringLiteral("history"), m_notebook, QStringLiteral("Yann")});
    QCOMPARE(run.code, 0);
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    // Four columns parted by tabs: a short id of ten hex digits, the date and time, the number of
    // words, and what made the snapshot.
    const QRegularExpression line(QStringLiteral(
        "^([0-9a-f]{10})\t\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\t(\\d+)\t(.+)$"));
    QStringList ids;
    QStringList words;
    QStringList whats;
    for (const QString &text : lines) {
        const QRegularExpressionMatch match = line.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        ids.append(match.captured(1));
        words.append(match.captured(2));
        whats.append(match.captured(3));
    }
    QCOMPARE(ids, m_ids);
    // "Yann, second jet plus long." has five words and "Yann, premier jet." three. The oldest
    // count depends on the sample's text and is left out.
    QCOMPARE(words.mid(0, 2), QStringList({"5", "3"}));
    QCOMPARE(whats, QStringList({"leave", "autosave", "start"}));

    // Without a page: every snapshot.
    const Run all = cli({QStringLiteral("history"), m_notebook});
    QCOMPARE(all.code, 0);
    QCOMPARE(QString::fromUtf8(all.out).split(u'\n', Qt::SkipEmptyParts).size(), 3);
    // In the list of all snapshots the last column also names the page that changed.
    QVERIFY(QString::fromUtf8(all.out).contains(QStringLiteral("\tleave: Personnages/Yann.md\n")));
}

void tst_CliHistory::historyWordsAreTheSameWhereverCounted_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("kept by the snapshots") << "kept";
    QTest::newRow("none (an older history)") << "none";
    QTest::newRow("damaged") << "damaged";
}

// The words of each version come from .umberleaf/history-words when it has them, are counted
// from the bytes when it has not: the lines printed are the same, and the file is left as it
// was, since a command that reads writes nothing into the notebook.
void tst_CliHistory::historyWordsAreTheSameWhereverCounted()
{
    QFETCH(QString, file);
    const QString page = QStringLiteral("Personnages/Yann.md");
    const QString kept = ULHistoryWords::pathForNotebook(m_notebook);
    QStringList expected;
    {
        // The expected numbers are counted from the stored bytes, without the kept file, so they
        // hold for all three rows.
        ULHistory history(m_notebook);
        QVERIFY(history.open(false));
        for (const ULHistory::Version &version : history.versions(page))
            expected.append(
                QString::number(ULHistory::wordsOfBytes(history.blobBytes(version.blob).value())));
    }
    // The snapshots made by init must have written the file; otherwise there would be nothing to
    // remove or damage, and the three rows would test the same thing.
    QVERIFY(QFile::exists(kept));
    if (file == QLatin1String("none")) {
        QVERIFY(QFile::remove(kept));
    } else if (file == QLatin1String("damaged")) {
        QByteArray bytes = ULTestFiles::readBytes(kept);
        // Flipping one bit is certain to change the byte while the file keeps its length.
        bytes[10] = char(bytes.at(10) ^ 0x40);
        QVERIFY(ULTestFiles::writeBytes(kept, bytes));
    }
    // Read after the damage: for that row the damaged bytes are what must remain, so a silent
    // repair by the command would fail too.
    const QByteArray before = QFile::exists(kept) ? ULTestFiles::readBytes(kept) : QByteArray();
    // The second run shows that the first left nothing behind that changes the answer.
    for (int run = 0; run < 2; ++run) {
        const Run listed = cli({QStringLiteral("history"), m_notebook, page});
        QCOMPARE(listed.code, 0);
        QStringList words;
        // Column 2, counted from 0, holds the words.
        for (const QString &line : QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts))
            words.append(line.section(u'\t', 2, 2));
        QCOMPARE(words, expected);
        QCOMPARE(QFile::exists(kept), file != QLatin1String("none"));
        if (QFile::exists(kept))
            QCOMPARE(ULTestFiles::readBytes(kept), before);
    }
}

void tst_CliHistory::showPrintsTheBytesAsSaved_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("UTF-16") << "Notes/Note UTF-16.md";
    QTest::newRow("Windows-1252") << "Notes/Vieille note.md";
    QTest::newRow("CRLF, by title") << "Le gardien";
}

void tst_CliHistory::showPrintsTheBytesAsSaved()
{
    QFETCH(QString, page);
    // The row given by title needs the path of its file for the comparison.
    const QString file =
        page.endsWith(QLatin1String(".md")) ? page : QStringLiteral("Livre/03 - Le gardien.md");
    // The id comes from the list of another page, Yann. It works here because a version id names a
    // snapshot of the whole notebook, and the oldest one holds the pages as copied.
    const Run run = cli({QStringLiteral("show"), m_notebook, page, m_ids.last()});
    QCOMPARE(run.code, 0);
    // Compared byte for byte: a change of encoding or of line endings on the way out would show.
    QCOMPARE(run.out, ULTestFiles::readBytes(m_notebook + u'/' + file));
}

void tst_CliHistory::restoreKeepsTheCurrentTextFirst()
{
    const QString file = m_notebook + QStringLiteral("/Personnages/Yann.md");
    // This text reaches the disk without a snapshot, so the restore is the last chance to keep it.
    QVERIFY(ULTestFiles::writeBytes(file, "Yann, écrit ailleurs.\n"));
    const Run run = cli({QStringLiteral("restore"), m_notebook,
                         QStringLiteral("Personnages/Yann.md"), m_ids.at(1)});
    QCOMPARE(run.code, 0);
    QCOMPARE(ULTestFiles::readBytes(file), QByteArray("Yann, premier jet.\n"));
    ULHistory history(m_notebook);
    QVERIFY(history.open(false));
    const QList<ULHistory::Version> versions =
        history.versions(QStringLiteral("Personnages/Yann.md"));
    // The three versions from init, plus one for the text found on disk and one for the text put
    // back.
    QCOMPARE(versions.size(), 5);
    QCOMPARE(versions.at(0).what, QStringLiteral("restore"));
    QCOMPARE(versions.at(1).what, QStringLiteral("before restore"));
    // A blob that cannot be read becomes an empty text and fails the comparison, where value()
    // would throw.
    QCOMPARE(history.blobBytes(versions.at(1).blob).value_or(""),
             QByteArray("Yann, écrit ailleurs.\n"));
}

void tst_CliHistory::restoreBringsBackADeletedPage()
{
    const QString file = m_notebook + QStringLiteral("/Personnages/Yann.md");
    {
        ULHistory history(m_notebook);
        // The last field set to true records the page as deleted, with no bytes of its own.
        QVERIFY(history.snapshot({Change{QStringLiteral("Personnages/Yann.md"), {}, true}},
                                 QStringLiteral("trash")));
    }
    QVERIFY(QFile::remove(file));
    // The title has to be resolved although its file is gone. The ids in m_ids were read before
    // the deletion, so the first is still the "leave" version and not the "trash" one.
    const Run run =
        cli({QStringLiteral("restore"), m_notebook, QStringLiteral("Yann"), m_ids.first()});
    QCOMPARE(run.code, 0);
    QCOMPARE(ULTestFiles::readBytes(file), QByteArray("Yann, second jet plus long.\n"));
}

void tst_CliHistory::errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("help") << QStringList{"history", "--help"} << 0 << "";
    QTest::newRow("no notebook") << QStringList{"history"} << 2 << "usage";
    QTest::newRow("show without a version")
        << QStringList{"show", "NOTEBOOK", "Yann"} << 2 << "usage";
    QTest::newRow("not a notebook")
        << QStringList{"history", "/nonexistent"} << 1 << "is not a notebook";
    QTest::newRow("no such page") << QStringList{"history", "NOTEBOOK", "Personne"} << 1
                                  << "no page \"Personne\"";
    // A title shared by two pages gives 2, like a usage error, whereas an ambiguous version gives
    // 1 in ambiguousVersionIsRefused.
    QTest::newRow("a title two pages have")
        << QStringList{"history", "NOTEBOOK", "Doublon"} << 2 << "more than one page";
    // Ten hex digits, the form of a listed id, so the refusal is about the version not being there
    // and not about how it is written.
    QTest::newRow("no such version")
        << QStringList{"show", "NOTEBOOK", "Yann", "0123456789"} << 1 << "cannot be found";
    QTest::newRow("restore of no such version")
        << QStringList{"restore", "NOTEBOOK", "Yann", "abcdef0123"} << 1 << "cannot be found";
    // This version does not exist either, yet the answer speaks of the folder: the page is checked
    // before the version.
    QTest::newRow("a folder for a page")
        << QStringList{"show", "NOTEBOOK", "Livre", "0123456789"} << 1 << "is a folder";
    QTest::newRow("history of a folder")
        << QStringList{"history", "NOTEBOOK", "Livre"} << 1 << "is a folder";
}

void tst_CliHistory::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    // Two pages in different folders with the same title, for the row that asks for "Doublon"; the
    // other rows ignore them.
    QVERIFY(ULTestFiles::writeBytes(m_notebook + QStringLiteral("/Notes/Doublon.md"), "a"));
    QVERIFY(ULTestFiles::writeBytes(m_notebook + QStringLiteral("/Lieux/Doublon.md"), "b"));
    // Whatever the refusal, the page must keep its bytes, which matters most for the restore row.
    const QByteArray before = ULTestFiles::readBytes(m_notebook + "/Personnages/Yann.md");
    arguments.replaceInStrings(QStringLiteral("NOTEBOOK"), m_notebook);
    const Run run = cli(arguments);
    QCOMPARE(run.code, code);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(ULTestFiles::readBytes(m_notebook + "/Personnages/Yann.md"), before);
}

void tst_CliHistory::ambiguousVersionIsRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("show") << "show";
    QTest::newRow("restore") << "restore";
}

// A short id that begins more than one version names none: refused, with the candidates, and
// the page is left as it is.
void tst_CliHistory::ambiguousVersionIsRefused()
{
    QFETCH(QString, command);
    const QString page = QStringLiteral("Personnages/Yann.md");
    {
        ULHistory history(m_notebook);
        // With seventeen versions two begin with the same digit.
        for (int i = 0; i < 16; ++i)
            QVERIFY(history.snapshot({Change{page, QByteArray::number(i), false}},
                                     QStringLiteral("autosave")));
    }
    const Run listed = cli({QStringLiteral("history"), m_notebook, page});
    QCOMPARE(listed.code, 0);
    // An id begins with one of sixteen hex digits. The three versions from init and the sixteen
    // added above make nineteen, so at least one list here has two ids or more.
    QHash<QChar, QStringList> byDigit;
    for (const QString &line : QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts))
        byDigit[line.at(0)].append(line.section(u'\t', 0, 0));
    QChar digit;
    // Which digit is found may differ between runs, since the ids and the order of a QHash do;
    // whichever shared digit is left at the end serves.
    for (auto it = byDigit.cbegin(); it != byDigit.cend(); ++it) {
        if (it->size() > 1)
            digit = it.key();
    }
    QVERIFY(!digit.isNull());
    const QByteArray before = ULTestFiles::readBytes(m_notebook + u'/' + page);
    // A single digit is passed as the version, the shortest id that can match several.
    const Run run = cli({command, m_notebook, page, QString(digit)});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(QLatin1String("ambiguous")), qPrintable(run.err));
    for (const QString &candidate : byDigit.value(digit))
        QVERIFY2(run.err.contains(candidate), qPrintable(run.err));
    // A refused show must not print the text of one of the candidates.
    QVERIFY(run.out.isEmpty());
    QCOMPARE(ULTestFiles::readBytes(m_notebook + u'/' + page), before);
}

void tst_CliHistory::damagedHistoryAnswers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("damage");
    QTest::newRow("history") << QStringList{"history", "NOTEBOOK"} << "commit";
    QTest::newRow("history of a page") << QStringList{"history", "NOTEBOOK", "Yann"} << "commit";
    QTest::newRow("show") << QStringList{"show", "NOTEBOOK", "Yann", "NEWEST"} << "commit";
    // Here the pack is cut instead of a single object, so damage to the storage as a whole is
    // covered too.
    QTest::newRow("history, pack cut short") << QStringList{"history", "NOTEBOOK"} << "pack";
}

// The newest snapshot's commit cut short, or the pack: the commands answer that the history is
// damaged (libgit2 alone would spin on the commit for good), in the interface's words only, and
// a reading command sets nothing aside.
void tst_CliHistory::damagedHistoryAnswers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, damage);
    const QString repository = ULHistory::repositoryPathForNotebook(m_notebook);
    QString object;
    {
        ULHistory history(m_notebook);
        QVERIFY(history.open(false));
        const QString newest = history.snapshots().first().fullId;
        // Git keeps a loose object in a folder named by the first two digits of its id, in a file
        // named by the rest: ab12... is objects/ab/12... The short id would not be enough to find
        // it.
        object = repository + QStringLiteral("/objects/") + newest.left(2) + u'/' + newest.mid(2);
        if (damage == QLatin1String("pack")) {
            // Packing gathers the objects into one file, which replaces the loose commit as the
            // thing to damage.
            QVERIFY(history.pack());
            const QStringList packs = QDir(repository + QStringLiteral("/objects/pack"))
                                          .entryList({QStringLiteral("*.pack")});
            QCOMPARE(packs.size(), 1);
            object = repository + QStringLiteral("/objects/pack/") + packs.first();
        }
    }
    // Git's object files are read-only, and cutting them short needs the right to write.
    QFile::setPermissions(object, QFile::ReadOwner | QFile::WriteOwner);
    // Ten bytes leave an incomplete compressed stream of the commit; a hundred leave the pack its
    // header but not its whole content.
    QVERIFY(QFile::resize(object, damage == QLatin1String("pack") ? 100 : 10));
    arguments.replaceInStrings(QStringLiteral("NOTEBOOK"), m_notebook);
    // The newest version of the page belongs to the snapshot whose commit was just cut, so show
    // has to meet the damage.
    arguments.replaceInStrings(QStringLiteral("NEWEST"), m_ids.first());
    const Run run = cli(arguments);
    // A program that spins is stopped by the time limit in cli and shows up here as -1.
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(QLatin1String("damaged")), qPrintable(run.err));
    QVERIFY2(!run.err.contains(QLatin1String("saved")) && !run.err.contains(QLatin1String("peel")),
             qPrintable(run.err));
    // A damaged history moved aside would appear as a second folder beside "history". Only folders
    // are listed, so files such as the kept words do not count.
    QCOMPARE(QDir(m_notebook + QStringLiteral("/.umberleaf"))
                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("history")});
}

QTEST_GUILESS_MAIN(tst_CliHistory)
#include "tst_clihistory.moc"
