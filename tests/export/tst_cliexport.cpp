#include "ULTestFiles.h"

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

private:
    int run(const QStringList &arguments, QString *output = nullptr, QString *errors = nullptr);
    QTemporaryDir m_dir;
    QString m_notebook;
};

int tst_CliExport::run(const QStringList &arguments, QString *output, QString *errors)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral(UL_CLI_PATH), arguments);
    if (!process.waitForFinished(60000))
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    if (errors)
        *errors = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void tst_CliExport::initTestCase()
{
    m_notebook = m_dir.path() + u"/carnet"_qs;
    QVERIFY(copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), m_notebook));
}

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
    QVERIFY2((exitCode == 0 ? output : errors).contains(message), qPrintable(output + errors));
}

void tst_CliExport::defaultFileNameInTheCurrentFolder()
{
    QString errors;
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
    QVERIFY(!QFile::exists(dir.path() + u"/livre.docx"_qs));
}

QTEST_GUILESS_MAIN(tst_CliExport)
#include "tst_cliexport.moc"
