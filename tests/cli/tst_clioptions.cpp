// The options every umberleaf-cli command shares, read alike by each: --help, --version, an
// unknown option, an option left without its value, and "--" before a word that looks like one.
#include "ULCliRun.h"
#include "ULTestFiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Feeds the program argument lists from a table and compares its exit code, standard output and
// standard error with what the row expects. The first rows are generated, the same five for each
// command in a list, and the rest cover single cases. init builds a new temporary folder and
// notebook for each row, and options() puts their paths in place of the NOTEBOOK and COPIES
// markers just before the run. A second test moves pages whose names look like options.
class tst_CliOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void options_data();
    void options();
    void pageNamedLikeAnOption_data();
    void pageNamedLikeAnOption();

private:
    using Run = ULCliRun;
    static Run cli(const QStringList &arguments) { return ULRunCli(arguments); }

    // Held by pointer so that init can replace it: the old folder is deleted along with whatever
    // the previous row wrote there, backups included.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_notebook;
};

void tst_CliOptions::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The space in the name means that paths containing one go through these runs too.
    m_notebook = m_dir->path() + QStringLiteral("/Le Phare");
    QVERIFY(ULTestFiles::copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), m_notebook));
}

void tst_CliOptions::options_data()
{
    QTest::addColumn<QStringList>("arguments"); // NOTEBOOK stands for the notebook
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out"); // what the standard output begins with
    QTest::addColumn<QString>("err"); // what the standard error holds
    const QString version = QStringLiteral("umberleaf-cli %1\n").arg(QStringLiteral(UL_VERSION));
    // Every command, with the operands that would let it run.
    const QList<QStringList> commands{
        {"search", "NOTEBOOK", "phare"},
        {"export", "NOTEBOOK", "--format", "md", "-o", "-"},
        {"history", "NOTEBOOK"},
        {"show", "NOTEBOOK", "Prologue", "0123456789"},
        {"restore", "NOTEBOOK", "Prologue", "0123456789"},
        {"import", "NOTEBOOK/Livre/Prologue.md", "NOTEBOOK", "--dry-run"},
        {"move", "NOTEBOOK", "Prologue", "--to", "notes"},
        {"stats", "NOTEBOOK"},
        {"backup", "NOTEBOOK", "--to", "COPIES"},
        {"backups", "NOTEBOOK", "--from", "COPIES"},
    };
    // Ten commands with five rows each make fifty rows, named after the command so that a failure
    // tells which one strayed.
    for (const QStringList &command : commands) {
        const QString name = command.first();
        const QStringList operands = command.mid(1);
        const QByteArray row = name.toUtf8();
        // The operands are complete, so the command could run; --help at the very end must still
        // win and end with 0.
        QTest::newRow(row + " --help") << QStringList{name} + operands + QStringList{"--help"} << 0
                                       << u"Usage: umberleaf-cli "_qs + name << QString();
        QTest::newRow(row + " -h, alone")
            << QStringList{name, "-h"} << 0 << u"Usage: umberleaf-cli "_qs + name << QString();
        QTest::newRow(row + " --version")
            << QStringList{name, "--version"} << 0 << version << QString();
        // The message starts with the command's name, as in "search: unknown option --bogus", and
        // the exit code is 2 even though the operands are good.
        QTest::newRow(row + " an unknown option")
            << QStringList{name} + operands + QStringList{"--bogus"} << 2 << QString()
            << name + u": unknown option --bogus"_qs;
        // The option must be named in full, not by its first letter, and be caught before any
        // operand has been read.
        QTest::newRow(row + " an unknown option with one dash, first")
            << QStringList{name, "-bogus=1"} + operands << 2 << QString()
            << name + u": unknown option -bogus"_qs;
    }
    // In this row and the next ones the option comes last, so no word is left to serve as its
    // value.
    QTest::newRow("export --format without a value")
        << QStringList{"export", "NOTEBOOK", "--format"} << 2 << QString()
        << u"export: --format needs a value"_qs;
    QTest::newRow("export -o without a value")
        << QStringList{"export", "NOTEBOOK", "--format", "md", "-o"} << 2 << QString()
        << u"export: -o needs a value"_qs;
    QTest::newRow("backup --to without a value") << QStringList{"backup", "NOTEBOOK", "--to"} << 2
                                                 << QString() << u"backup: --to needs a value"_qs;
    QTest::newRow("move --before without a value")
        << QStringList{"move", "NOTEBOOK", "Prologue", "--before"} << 2 << QString()
        << u"move: --before needs a value"_qs;
    QTest::newRow("import --split without a value")
        << QStringList{"import", "NOTEBOOK/Livre/Prologue.md", "NOTEBOOK", "--split"} << 2
        << QString() << u"import: --split takes headings"_qs;
    // --force takes no value, so "=yes" is refused with 2. The row checks just the start of the
    // message.
    QTest::newRow("a flag given a value")
        << QStringList{"backup", "NOTEBOOK", "--force=yes"} << 2 << QString() << u"backup: "_qs;
    // The one row here in which a command does its work and succeeds: --days=3 must be read like
    // --days 3, and the output must open with the CSV header.
    QTest::newRow("a value after =") << QStringList{"stats", "NOTEBOOK", "--days=3", "--csv"} << 0
                                     << u"date,words_written,book_words\n"_qs << QString();
    // Read as an option, --help would end with 0. As an operand it names a notebook that does not
    // exist, hence 1.
    QTest::newRow("--help after -- is an operand")
        << QStringList{"stats", "--", "--help"} << 1 << QString() << u"stats: "_qs;
    QTest::newRow("the program's help")
        << QStringList{"--help"} << 0 << u"Usage: umberleaf-cli COMMAND"_qs << QString();
    QTest::newRow("the program's help, as a command")
        << QStringList{"help"} << 0 << u"Usage: umberleaf-cli COMMAND"_qs << QString();
    QTest::newRow("the program's version")
        << QStringList{"--version"} << 0 << version << QString();
    // The unknown option stands before the command's name, so the program itself reports it and no
    // command name precedes the message.
    QTest::newRow("the program's unknown option")
        << QStringList{"--bogus", "stats"} << 2 << QString()
        << u"unknown option --bogus; see umberleaf-cli help"_qs;
    // With no command the usage goes to standard output, yet the exit code is 2, unlike when help
    // is asked for.
    QTest::newRow("no command") << QStringList{} << 2 << u"Usage: umberleaf-cli COMMAND"_qs
                                << QString();
    QTest::newRow("an unknown command")
        << QStringList{"relier"} << 2 << QString() << u"unknown command \"relier\""_qs;
}

void tst_CliOptions::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // Replaces the marker inside longer arguments too, so "NOTEBOOK/Livre/Prologue.md" becomes the
    // path of a real page.
    arguments.replaceInStrings(QStringLiteral("NOTEBOOK"), m_notebook);
    arguments.replaceInStrings(QStringLiteral("COPIES"), m_dir->path() + u"/Copies"_qs);
    // Several rows name this page in commands that could move, restore or import it, which makes
    // it a good witness that nothing ran.
    const QByteArray before = ULTestFiles::readBytes(m_notebook + u"/Livre/Prologue.md"_qs);
    const Run run = cli(arguments);
    QCOMPARE(run.code, code);
    QVERIFY2(run.out.startsWith(out), qPrintable(run.out));
    // Any output starts with an empty string, so the check above would let anything through; a row
    // that expects no output needs this exact comparison.
    if (out.isEmpty())
        QCOMPARE(run.out, QString());
    // An empty expectation is contained in any text, so for those rows the check that follows does
    // the work.
    QVERIFY2(run.err.contains(err), qPrintable(run.err));
    // Export's GUI application may say a word of its own about the session.
    if (err.isEmpty())
        QVERIFY2(!run.err.contains(u"umberleaf-cli"_qs), qPrintable(run.err));
    // Nothing that stops at its options touches the notebook.
    if (code != 0 || !out.startsWith(u"date"))
        QCOMPARE(ULTestFiles::readBytes(m_notebook + u"/Livre/Prologue.md"_qs), before);
}

void tst_CliOptions::pageNamedLikeAnOption_data()
{
    QTest::addColumn<QString>("page");
    // Without the "--" this page name would ask for the command's help instead of a move.
    QTest::newRow("--help") << u"--help"_qs;
    // Read as an option, this one would be a second --to with no value after it.
    QTest::newRow("--to") << u"--to"_qs;
    QTest::newRow("-h") << u"-h"_qs;
}

void tst_CliOptions::pageNamedLikeAnOption()
{
    // After "--" the page is a page, whatever it begins with; the options come before it.
    QFETCH(QString, page);
    // Creates the page in Lieux, so that its arrival in Notes and its absence from Lieux can both
    // be checked.
    QVERIFY(ULTestFiles::writeBytes(m_notebook + u"/Lieux/"_qs + page + u".md"_qs, "Un lieu.\n"));
    // --to and its value must come before "--", since whatever follows it is taken as an operand.
    const Run run = cli({u"move"_qs, m_notebook, u"--to"_qs, u"notes"_qs, u"--"_qs, page});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.err, QString());
    QVERIFY2(run.out.contains(u"Notes/"_qs + page + u".md"_qs), qPrintable(run.out));
    // The dashes must survive in the file name: the page arrives as "--help.md", for example, not
    // under an altered name.
    QVERIFY(QFile::exists(m_notebook + u"/Notes/"_qs + page + u".md"_qs));
    QVERIFY(!QFile::exists(m_notebook + u"/Lieux/"_qs + page + u".md"_qs));
}

QTEST_GUILESS_MAIN(tst_CliOptions)
#include "tst_clioptions.moc"
