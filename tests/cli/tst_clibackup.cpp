// umberleaf-cli backup and backups, run as a writer runs them, on a copy of the sample notebook
// with the backup folder given on the command line.
#include "ULCliRun.h"
#include "ULTestFiles.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Runs command lines through ULRunCli and judges the exit code, the output and the error text. One
// test follows a notebook through backup, listing and restore, where each step relies on the
// backups left by the steps before it; the other is a table of refused calls. Both start from the
// fresh notebook and the unused backup folder that init sets up.
class tst_CliBackup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void backUpListAndRestore();
    void errors_data();
    void errors();

private:
    using Run = ULCliRun;
    static Run cli(const QStringList &arguments) { return ULRunCli(arguments); }

    // Replaced by init before each test and each data row; destroying the old QTemporaryDir
    // deletes its notebook and backups.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_notebook;
    QString m_folder;
};

void tst_CliBackup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_notebook = m_dir->path() + QStringLiteral("/Le Phare");
    m_folder = m_dir->path() + QStringLiteral("/Copies");
    QVERIFY(ULTestFiles::copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), m_notebook));
}

void tst_CliBackup::backUpListAndRestore()
{
    Run run = cli({QStringLiteral("backup"), m_notebook, QStringLiteral("--to"), m_folder});
    QCOMPARE(run.code, 0);
    QVERIFY2(run.out.contains(QStringLiteral("/sauvegarde-")), qPrintable(run.out));
    // Nothing has changed since the first backup, so this run succeeds without making another.
    run = cli({QStringLiteral("backup"), m_notebook, QStringLiteral("--to"), m_folder});
    QCOMPARE(run.code, 0);
    QVERIFY2(run.out.startsWith(QStringLiteral("unchanged since ")), qPrintable(run.out));
    run = cli({QStringLiteral("backup"), m_notebook, QStringLiteral("--to"), m_folder,
               QStringLiteral("--force")});
    QCOMPARE(run.code, 0);
    QVERIFY(!run.out.startsWith(QStringLiteral("unchanged")));

    run = cli({QStringLiteral("backups"), m_notebook, QStringLiteral("--from"), m_folder});
    QCOMPARE(run.code, 0);
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    // Three runs, two backups: the first and the forced one.
    QCOMPARE(lines.size(), 2);
    // A line gives the number that --restore takes, the date and time, the words, the size in KB
    // and an absolute path.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^ +1  \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d +\\d+ "
                                          "words +[\\d.]+ KB  /"))
            .match(lines.first())
            .hasMatch(),
        qPrintable(lines.first()));

    // Taken before the restore, to show afterwards that the notebook itself was not touched.
    const QStringList before = ULTestFiles::treeOf(m_notebook);
    run = cli({QStringLiteral("backups"), m_notebook, QStringLiteral("--from"), m_folder,
               QStringLiteral("--restore"), QStringLiteral("2")});
    QCOMPARE(run.code, 0);
    const QString copy = run.out.trimmed();
    // The restored copy is a new folder beside the notebook, neither over it nor among the
    // backups.
    QCOMPARE(QFileInfo(copy).absolutePath(), m_dir->path());
    QVERIFY(ULTestFiles::filesOf(copy) == ULTestFiles::filesOf(m_notebook));
    QCOMPARE(ULTestFiles::treeOf(m_notebook), before);
}

void tst_CliBackup::errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    // Code 1 is for a correct command that cannot be carried out, 2 for arguments that are
    // refused. A backup number not in the list counts among the latter.
    QTest::newRow("backup of no notebook")
        << QStringList{QStringLiteral("backup"), QStringLiteral("/nulle/part")} << 1;
    QTest::newRow("backup without a notebook") << QStringList{QStringLiteral("backup")} << 2;
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("backup"), QStringLiteral("x"), QStringLiteral("--vite")}
        << 2;
    QTest::newRow("--to without a folder")
        << QStringList{QStringLiteral("backup"), QStringLiteral("x"), QStringLiteral("--to")} << 2;
    QTest::newRow("restore of a backup not listed")
        << QStringList{QStringLiteral("backups"), QStringLiteral("NOTEBOOK"),
                       QStringLiteral("--restore"), QStringLiteral("3")}
        << 2;
}

void tst_CliBackup::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    // The rows are built before init has made this row's notebook, so they carry a placeholder
    // that is filled in here.
    arguments.replaceInStrings(QStringLiteral("NOTEBOOK"), m_notebook);
    const Run run = cli(arguments);
    QCOMPARE(run.code, code);
    QVERIFY(!run.err.isEmpty());
    QVERIFY(run.out.isEmpty());
}

QTEST_GUILESS_MAIN(tst_CliBackup)
#include "tst_clibackup.moc"
