/*
 * Runs the command-line program as a separate process and checks its exit code, its messages and
 * the files it leaves. run() does this for nearly all tests and folds every way of not ending
 * normally into -1. The notebook copied by initTestCase() is shared and only read; a test that
 * adds pages or risks damage works on a further copy in its own temporary folder. One order
 * counts: standardOutputTakesTheBook() compares with the file that
 * defaultFileNameInTheCurrentFolder() has left behind.
 */
#include "ULTestFiles.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace ULTestFiles;

// `umberleaf-cli export` as a script runs it: exit codes, messages, where the file goes.
class tst_CliExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void misuseAndFailure_data();
    void misuseAndFailure();
    void defaultFileNameInTheCurrentFolder();
    void unreadablePageNamedAndNothingWritten();
    void destinationInsideTheNotebookRefused_data();
    void destinationInsideTheNotebookRefused();
    void existingDestinationReplacedOnlyWhenForced();
    void linkDestinationNeverWrittenThrough();
    void standardOutputTakesTheBook();
    void markdownLeavesControlCharactersOut();
    void coverThatIsNoPictureLeftOut();

private:
    int run(const QStringList &arguments, QString *output = nullptr, QString *errors = nullptr);
    // The working folder of each run(), which is why the tests can name the notebook simply
    // "carnet". It is removed with its contents when the test object goes.
    QTemporaryDir m_dir;
    QString m_notebook;
};

int tst_CliExport::run(const QStringList &arguments, QString *output, QString *errors)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral(UL_CLI_PATH), arguments);
    // False when the program could not start as well as after 60 seconds. The -1 matches no exit
    // code expected here, so the caller's comparison fails; output and errors are then left as
    // they were.
    if (!process.waitForFinished(60000))
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    if (errors)
        *errors = QString::fromUtf8(process.readAllStandardError());
    // After a crash exitCode() means nothing, so it is not passed on.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Qt Test runs this once before the tests, and skips them all if the copy fails.
void tst_CliExport::initTestCase()
{
    m_notebook = m_dir.path() + u"/carnet"_qs;
    QVERIFY(copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), m_notebook));
}

// The codes tell two kinds of failure apart: 2 for a command line that is wrong in itself, 1 for a
// well-formed request that cannot be carried out. Asking for help is a success, 0.
void tst_CliExport::misuseAndFailure_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("help") << QStringList{u"export"_qs, u"--help"_qs} << 0
                          << u"Usage: umberleaf-cli export NOTEBOOK"_qs;
    QTest::newRow("no format") << QStringList{u"export"_qs, u"carnet"_qs} << 2 << u"--format"_qs;
    QTest::newRow("unknown format")
        << QStringList{u"export"_qs, u"carnet"_qs, u"--format"_qs, u"rtf"_qs} << 2 << u"rtf"_qs;
    QTest::newRow("unknown layout") << QStringList{u"export"_qs, u"carnet"_qs,   u"--format"_qs,
                                                   u"pdf"_qs,    u"--layout"_qs, u"poster"_qs}
                                    << 2 << u"poster"_qs;
    QTest::newRow("value missing")
        << QStringList{u"export"_qs, u"carnet"_qs, u"--format"_qs} << 2 << u"--format"_qs;
    QTest::newRow("not a notebook")
        << QStringList{u"export"_qs, u"nulle-part"_qs, u"--format"_qs, u"md"_qs} << 1
        << u"nulle-part: not a notebook"_qs;
    // projet.md is a file and not a folder, so nothing can be created below it.
    QTest::newRow("destination cannot be written")
        << QStringList{u"export"_qs, u"carnet"_qs, u"--format"_qs,
                       u"epub"_qs,   u"-o"_qs,     u"carnet/projet.md/livre.epub"_qs}
        << 1 << u"livre.epub"_qs;
}

void tst_CliExport::misuseAndFailure()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QString output, errors;
    QCOMPARE(run(arguments, &output, &errors), exitCode);
    // Help is expected on standard output, complaints on standard error. Both are printed if the
    // check fails, to show a message that went the wrong way.
    QVERIFY2((exitCode == 0 ? output : errors).contains(message), qPrintable(output + errors));
}

void tst_CliExport::defaultFileNameInTheCurrentFolder()
{
    QString errors;
    // Without -o the file is named after the book, not after the folder "carnet", and lands in the
    // working folder. It stays there for standardOutputTakesTheBook().
    QCOMPARE(run({u"export"_qs, u"carnet"_qs, u"--format"_qs, u"md"_qs}, nullptr, &errors), 0);
    const QString text =
        QString::fromUtf8(readBytes(m_dir.path() + u"/Le Phare d'Ouessant.md"_qs));
    QVERIFY2(text.startsWith(u"# Prologue\n\n*Ouessant, 1978.*"), qPrintable(text + errors));
    QVERIFY(text.trimmed().endsWith(u"Le printemps revint sur l'île comme on rentre chez soi."));
}

void tst_CliExport::unreadablePageNamedAndNothingWritten()
{
    QTemporaryDir dir;
    const QString notebook = dir.path() + u"/carnet"_qs;
    QVERIFY(copyTree(m_notebook, notebook));
    // A link to itself is listed with the pages but cannot be opened, not even by root.
    QVERIFY(QFile::link(u"05 - Illisible.md"_qs, notebook + u"/Livre/05 - Illisible.md"_qs));
    QString errors;
    QCOMPARE(run({u"export"_qs, notebook, u"--format"_qs, u"docx"_qs, u"-o"_qs,
                  dir.path() + u"/livre.docx"_qs},
                 nullptr, &errors),
             1);
    QVERIFY2(errors.contains(u"05 - Illisible.md"), qPrintable(errors));
    // The failure must leave no file at the destination, not even a partial one that could be
    // taken for the book.
    QVERIFY(!QFile::exists(dir.path() + u"/livre.docx"_qs));
}

void tst_CliExport::destinationInsideTheNotebookRefused_data()
{
    QTest::addColumn<QString>("destination"); // relative to the notebook copy
    QTest::newRow("over projet.md") << u"projet.md"_qs;
    QTest::newRow("over a chapter") << u"Livre/01 - L'arrivée.md"_qs;
    QTest::newRow("a new page of the Book") << u"Livre/Le Phare.md"_qs;
    QTest::newRow("over the order file") << u".umberleaf/export.json"_qs;
    // The destination's folder does not exist yet, so the refusal cannot depend on finding it on
    // disk, and the folder must not be left behind either.
    QTest::newRow("in a folder still to make") << u"Livre/exports/Le Phare.md"_qs;
    // Read from the notebook, this goes up and back in through the link "lien": the written path
    // looks to be outside, the file it reaches is inside.
    QTest::newRow("through a link to the notebook") << u"../lien/projet.md"_qs;
    QTest::newRow("the notebook itself") << u"."_qs;
}

void tst_CliExport::destinationInsideTheNotebookRefused()
{
    QFETCH(QString, destination);
    QTemporaryDir dir;
    const QString notebook = dir.path() + u"/carnet"_qs;
    QVERIFY(copyTree(m_notebook, notebook));
    // Makes sure that the row for the order file has an existing file to aim at.
    QVERIFY(writeBytes(notebook + u"/.umberleaf/export.json"_qs, "{}"));
    QVERIFY(QFile::link(notebook, dir.path() + u"/lien"_qs));
    // Taken before the run and compared after it: the refusal must leave the notebook exactly as
    // it was, not just return 1.
    const QStringList before = treeOf(notebook);
    const QMap<QString, QByteArray> files = filesOf(notebook);
    QString errors;
    // Even forced: no file of the notebook is the book's to replace.
    QCOMPARE(run({u"export"_qs, notebook, u"--format"_qs, u"md"_qs, u"--force"_qs, u"-o"_qs,
                  notebook + u'/' + destination},
                 nullptr, &errors),
             1);
    QVERIFY2(errors.contains(u"carnet"_qs) || errors.contains(u"notebook"_qs), qPrintable(errors));
    QCOMPARE(filesOf(notebook), files);
    QCOMPARE(treeOf(notebook), before);
}

void tst_CliExport::existingDestinationReplacedOnlyWhenForced()
{
    QTemporaryDir dir;
    const QString destination = dir.path() + u"/livre.md"_qs;
    QVERIFY(writeBytes(destination, "le livre d'avant\n"));
    QString errors;
    const QStringList arguments{u"export"_qs, m_notebook, u"--format"_qs,
                                u"md"_qs,     u"-o"_qs,   destination};
    // The first run must refuse, name the option that would allow it and leave the old bytes
    // alone. The second differs only by --force, so the replacement is due to that option.
    QCOMPARE(run(arguments, nullptr, &errors), 1);
    QVERIFY2(errors.contains(u"--force"_qs), qPrintable(errors));
    QCOMPARE(readBytes(destination), QByteArray("le livre d'avant\n"));
    QCOMPARE(run(arguments + QStringList{u"--force"_qs}, nullptr, &errors), 0);
    QVERIFY(readBytes(destination).startsWith("# Prologue\n"));
}

void tst_CliExport::linkDestinationNeverWrittenThrough()
{
    QTemporaryDir dir;
    const QString other = dir.path() + u"/autre.epub"_qs;
    const QString link = dir.path() + u"/lien.epub"_qs;
    QVERIFY(writeBytes(other, "le fichier de quelqu'un d'autre\n"));
    QVERIFY(QFile::link(other, link));
    QString errors;
    // The link ends in .epub but the format asked for is md: --format decides, not the name, which
    // is why the book is recognised below by its Markdown heading.
    QCOMPARE(run({u"export"_qs, m_notebook, u"--format"_qs, u"md"_qs, u"-o"_qs, link}, nullptr,
                 &errors),
             1);
    // Forced, the link itself is replaced or the export refused: the file it names is kept.
    run({u"export"_qs, m_notebook, u"--format"_qs, u"md"_qs, u"--force"_qs, u"-o"_qs, link},
        nullptr, &errors);
    QCOMPARE(readBytes(other), QByteArray("le fichier de quelqu'un d'autre\n"));
    // Still a link means that the export was refused; otherwise the link has given way to the book
    // itself. Either will do, so the exit code of the forced run is not checked.
    QVERIFY(QFileInfo(link).isSymLink() || readBytes(link).startsWith("# Prologue\n"));
}

void tst_CliExport::standardOutputTakesTheBook()
{
    // An empty folder is the working folder here, instead of the one run() uses, so that any file
    // written by mistake shows up in the last check.
    QTemporaryDir dir;
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(UL_CLI_PATH),
                  {u"export"_qs, m_notebook, u"--format"_qs, u"md"_qs, u"-o"_qs, u"-"_qs});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    // "-" sends the book to standard output, byte for byte what the export to a file wrote earlier
    // in m_dir.
    QCOMPARE(process.readAllStandardOutput(),
             readBytes(m_dir.path() + u"/Le Phare d'Ouessant.md"_qs));
    QCOMPARE(entries(dir.path()), QStringList());
}

void tst_CliExport::markdownLeavesControlCharactersOut()
{
    QTemporaryDir dir;
    const QString notebook = dir.path() + u"/carnet"_qs;
    QVERIFY(copyTree(m_notebook, notebook));
    // The NUL is added on its own because a QByteArray made from a plain literal stops at the
    // first one, and the rest of the page would be lost.
    QVERIFY(writeBytes(notebook + u"/Livre/04 - Bruit.md"_qs,
                       QByteArray("Un") + '\0' +
                           QByteArray(" NUL, un \x1b[31méchappement\x1b[0m, un \x07 et un "
                                      "\x7f.\tFin\n")));
    const QString destination = dir.path() + u"/livre.md"_qs;
    QCOMPARE(run({u"export"_qs, notebook, u"--format"_qs, u"md"_qs, u"-o"_qs, destination}), 0);
    // In "0m, un  et un ." the two spaces are those that stood around the byte 0x07, and the full
    // stop follows directly because 0x7f has gone. The word "échappement" is cut in the literal
    // because its c would be read as one more hexadecimal digit.
    const QByteArray book = readBytes(destination);
    // The words stay (the Markdown writer may escape a bracket), the control bytes go.
    for (const char *kept : {"Un NUL, un ",
                             "31m\xc3\xa9"
                             "chappement",
                             "0m, un  et un .", "Fin"})
        QVERIFY2(book.contains(kept), book.constData());
    // Covers 0 to 31 except newline and tab, which text needs. 0x7f lies outside this range and is
    // covered by the pieces above.
    for (char c = 0; c < 0x20; ++c)
        QVERIFY2(c == '\n' || c == '\t' || !book.contains(c), qPrintable(QString::number(c)));
}

void tst_CliExport::coverThatIsNoPictureLeftOut()
{
    QTemporaryDir dir;
    const QString notebook = dir.path() + u"/carnet"_qs;
    QVERIFY(copyTree(m_notebook, notebook));
    QVERIFY(writeBytes(notebook + u"/couverture.jpg"_qs, "ceci n'est pas une image"));
    const QString destination = dir.path() + u"/livre.epub"_qs;
    QString errors;
    // A bad cover costs the book its cover and not the export: the code is 0 and the file is only
    // named among the messages.
    QCOMPARE(run({u"export"_qs, notebook, u"--format"_qs, u"epub"_qs, u"-o"_qs, destination},
                 nullptr, &errors),
             0);
    QVERIFY2(errors.contains(u"couverture.jpg"_qs), qPrintable(errors));
    const QByteArray epub = readBytes(destination);
    // An EPUB is a ZIP archive, which begins with "PK". Its entry names are stored uncompressed,
    // so a cover page would show in the raw bytes.
    QVERIFY(epub.startsWith("PK"));
    QVERIFY(!epub.contains("cover.xhtml"));
}

// The exports run in their own process, so the test itself needs no graphical application.
QTEST_GUILESS_MAIN(tst_CliExport)
#include "tst_cliexport.moc"
