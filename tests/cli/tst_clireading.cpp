// The commands of umberleaf-cli that only read a notebook, run on a copy of the sample notebook
// that lacks some section folders and has a history: the folder is left exactly as it was, and
// a page that leads out of it is never read.
#include "ULHistory.h"
#include "ULTestFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using Change = ULHistory::Change;

// Runs the reading commands as separate processes and compares the notebook folder, or the printed
// text, with what it should be. init prepares a new copy for each row, takes two section folders
// away and records one snapshot, whose version id the rows can refer to. The tables hold markers
// instead of paths, because the paths are not known until init has run; expanded() fills them in
// just before the program starts. All copies sit in one temporary folder, which is also the
// program's working folder and the place for files outside the notebook.
class tst_CliReading : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void readingLeavesTheNotebookAsItWas_data();
    void readingLeavesTheNotebookAsItWas();
    void pageLeadingOutIsNeverRead_data();
    void pageLeadingOutIsNeverRead();
    void doubleDashEndsTheOptions_data();
    void doubleDashEndsTheOptions();

private:
    struct Run
    {
        // Stays at -1 when the program does not finish in time, a value no row accepts.
        int code = -1;
        // Kept as raw bytes, since an EPUB sent to standard output is not text; the tests that
        // look for words decode it themselves.
        QByteArray out;
        QString err;
    };
    Run cli(const QStringList &arguments);
    // NOTEBOOK, VERSION and OUTSIDE in the arguments stand for the notebook, the page's oldest
    // version and a file beside the notebook.
    QStringList expanded(QStringList arguments) const;

    QTemporaryDir m_dir;
    QString m_notebook;
    QString m_version;
};

// The working folder is set to the one holding the notebooks, which lets a test pass a bare
// relative name such as "-carnet".
tst_CliReading::Run tst_CliReading::cli(const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral(UL_CLI), arguments);
    Run run;
    if (!process.waitForFinished(60000))
        return run;
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Replaces an argument when the whole of it is a marker. A path such as "NOTEBOOK/Livre/livre.md"
// passes through unchanged, and the test that uses one completes it itself.
QStringList tst_CliReading::expanded(QStringList arguments) const
{
    for (QString &argument : arguments) {
        if (argument == u"NOTEBOOK")
            argument = m_notebook;
        else if (argument == u"VERSION")
            argument = m_version;
        else if (argument == u"OUTSIDE")
            argument = m_dir.path() + QStringLiteral("/livre.md");
    }
    return arguments;
}

void tst_CliReading::init()
{
    // The folder around the copies outlives each row, so every copy needs a new name: carnet1,
    // carnet2 and so on.
    static int count = 0;
    m_notebook = m_dir.path() + QStringLiteral("/carnet%1").arg(++count);
    QVERIFY(ULTestFiles::copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), m_notebook));
    // A notebook from an older version, or a writer who removed what stayed empty.
    QVERIFY(QDir(m_notebook + QStringLiteral("/Fiches")).removeRecursively());
    QVERIFY(QDir(m_notebook + QStringLiteral("/Lieux")).removeRecursively());
    ULHistory history(m_notebook);
    // The text goes to the history directly, which gives the history and show rows a version to
    // find without running another command first.
    QVERIFY(history.snapshot({Change{QStringLiteral("Personnages/Yann.md"), "Yann.\n", false}},
                             QStringLiteral("autosave")));
    const QList<ULHistory::Version> versions =
        history.versions(QStringLiteral("Personnages/Yann.md"));
    QVERIFY(!versions.isEmpty());
    m_version = versions.last().id;
    // An export of an earlier row may have left this file, as the folder is shared by all rows. It
    // is usually absent, so the result is not checked.
    QFile::remove(m_dir.path() + QStringLiteral("/livre.md"));
}

void tst_CliReading::readingLeavesTheNotebookAsItWas_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::newRow("stats") << QStringList{"stats", "NOTEBOOK"} << 0;
    QTest::newRow("stats --csv") << QStringList{"stats", "NOTEBOOK", "--csv"} << 0;
    QTest::newRow("search") << QStringList{"search", "NOTEBOOK", "phare"} << 0;
    // The dot stands for any character in a regular expression, so this pattern finds "phare"
    // where a literal search would look for the dot.
    QTest::newRow("search --regex") << QStringList{"search", "NOTEBOOK", "--regex", "ph.re"} << 0;
    QTest::newRow("history") << QStringList{"history", "NOTEBOOK"} << 0;
    QTest::newRow("history of a page") << QStringList{"history", "NOTEBOOK", "Yann"} << 0;
    QTest::newRow("show") << QStringList{"show", "NOTEBOOK", "Personnages/Yann.md", "VERSION"}
                          << 0;
    QTest::newRow("export to a file")
        << QStringList{"export", "NOTEBOOK", "--format", "md", "-o", "OUTSIDE"} << 0;
    QTest::newRow("export to the output")
        << QStringList{"export", "NOTEBOOK", "--format", "epub", "-o", "-"} << 0;
    // The target lies inside the notebook, so the export must refuse with 1 and the folder must
    // still be unchanged.
    QTest::newRow("export refused inside")
        << QStringList{"export", "NOTEBOOK", "--format", "md", "-o", "NOTEBOOK/Livre/livre.md"}
        << 1;
}

void tst_CliReading::readingLeavesTheNotebookAsItWas()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    arguments = expanded(arguments);
    // Completes the paths that expanded() left alone because the marker was just the start of the
    // argument.
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("NOTEBOOK/"), m_notebook + u'/');
    // Taken after init has recorded its snapshot, so the history that init wrote counts as part of
    // the starting state.
    const QStringList before = ULTestFiles::treeOf(m_notebook);
    // Two runs a moment apart, so that what only the second would write shows too.
    for (int run = 0; run < 2; ++run) {
        const Run done = cli(arguments);
        QVERIFY2(done.code == code, qPrintable(QString::number(done.code) + u' ' + done.err));
        // Removes the exported file so that the second run starts from the same surroundings as
        // the first; for the other commands there is nothing to remove.
        QFile::remove(m_dir.path() + QStringLiteral("/livre.md"));
        QTest::qWait(20);
    }
    // Compared once, after both runs, so a change made by either of them shows.
    QCOMPARE(ULTestFiles::treeOf(m_notebook), before);
}

void tst_CliReading::pageLeadingOutIsNeverRead_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("printed"); // what must be printed instead, in the output
    QTest::newRow("export") << QStringList{"export", "NOTEBOOK", "--format", "md", "-o", "-"}
                            << u"# Prologue"_qs;
    QTest::newRow("stats") << QStringList{"stats", "NOTEBOOK"} << u"Words per section"_qs;
}

void tst_CliReading::pageLeadingOutIsNeverRead()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, printed);
    // A page of the Book that is a link to a file of the writer's elsewhere, words and all.
    const QString secret = m_dir.path() + QStringLiteral("/secret.txt");
    QByteArray words;
    // A thousand words are enough to shift the statistics visibly if they were counted, and the
    // word itself is easy to look for in an export.
    for (int i = 0; i < 1000; ++i)
        words += "SECRETWORD ";
    QVERIFY(ULTestFiles::writeBytes(secret, words));
    // On Unix this makes a symbolic link, numbered like a chapter so that it sits among the pages
    // of the Book.
    QVERIFY(QFile::link(secret, m_notebook + QStringLiteral("/Livre/06 - Dehors.md")));
    const Run linked = cli(expanded(arguments));
    // Removes the link and not its target. The run that follows then gives the output of the same
    // notebook without that page.
    QVERIFY(QFile::remove(m_notebook + QStringLiteral("/Livre/06 - Dehors.md")));
    const Run without = cli(expanded(arguments));
    // The odd page must not make the command fail: the rest of the notebook is still exported or
    // counted.
    QCOMPARE(linked.code, 0);
    QVERIFY2(QString::fromUtf8(linked.out).contains(printed), linked.out.constData());
    QVERIFY(!linked.out.contains("SECRETWORD"));
    // Statistics must be byte for byte those of the notebook without the link. An export must
    // instead name the page it passed over on standard error.
    if (arguments.first() == u"stats")
        QCOMPARE(linked.out, without.out); // its words counted nowhere
    else
        QVERIFY2(linked.err.contains(u"06 - Dehors.md"), qPrintable(linked.err));
}

void tst_CliReading::doubleDashEndsTheOptions_data()
{
    QTest::addColumn<QStringList>("arguments"); // DASHED stands for the notebook named "-carnet"
    QTest::addColumn<QString>("printed");
    // The notebook comes before "--" and the query after it, so the query's own dashes are not
    // read as an option.
    QTest::newRow("search a query with a dash")
        << QStringList{"search", "NOTEBOOK", "--", "--phare--"} << u"Livre/99 - Tirets.md"_qs;
    // Both operands follow "--", so --case is the text to look for; the page written by the test
    // contains it.
    QTest::newRow("search after -- is no option")
        << QStringList{"search", "--", "NOTEBOOK", "--case"} << u"Livre/99 - Tirets.md"_qs;
    QTest::newRow("stats of a notebook named with a dash")
        << QStringList{"stats", "--", "DASHED"} << u"Words per section"_qs;
    // The options stand before "--", and "-o -" sends the book to standard output, where the words
    // of the test's own page must appear.
    QTest::newRow("export of a notebook named with a dash")
        << QStringList{"export", "--format", "md", "-o", "-", "--", "DASHED"} << u"--phare--"_qs;
    // The label is the one init gave its snapshot, so finding it shows that the right notebook's
    // history was read.
    QTest::newRow("history of a notebook named with a dash")
        << QStringList{"history", "--", "DASHED"} << u"autosave"_qs;
    QTest::newRow("show of a notebook named with a dash")
        << QStringList{"show", "--", "DASHED", "Personnages/Yann.md", "VERSION"} << u"Yann"_qs;
}

void tst_CliReading::doubleDashEndsTheOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, printed);
    QVERIFY(ULTestFiles::writeBytes(m_notebook + QStringLiteral("/Livre/99 - Tirets.md"),
                                    "Un mot entre tirets : --phare-- ou --case.\n"));
    // Named relative to the current folder, as a writer types it.
    const QString dashed = QStringLiteral("-carnet");
    // Noted before the marker is replaced below, after which the arguments no longer show which
    // rows need the folder renamed.
    const bool named = arguments.contains(QStringLiteral("DASHED"));
    arguments = expanded(arguments);
    arguments.replaceInStrings(QStringLiteral("DASHED"), dashed);
    if (named)
        QVERIFY(QDir().rename(m_notebook, m_dir.path() + u'/' + dashed));
    const Run run = cli(arguments);
    // Put back before the checks, since a failed check leaves the function at once. A folder still
    // named "-carnet" would then block the renaming in the next row.
    if (named)
        QVERIFY(QDir().rename(m_dir.path() + u'/' + dashed, m_notebook));
    QVERIFY2(run.code == 0, qPrintable(QString::number(run.code) + u' ' + run.err));
    QVERIFY2(QString::fromUtf8(run.out).contains(printed), run.out.constData());
}

QTEST_GUILESS_MAIN(tst_CliReading)
#include "tst_clireading.moc"
