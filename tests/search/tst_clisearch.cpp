#include "ULProject.h"
#include "ULTestFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace ULTestFiles;

class tst_CliSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void search_data();
    void search();

private:
    QTemporaryDir m_dir;
};

void tst_CliSearch::initTestCase()
{
    QVERIFY(ULProject::createProjectAtURL(m_dir.path(), u"Le Phare"_qs));
    const QString root = m_dir.path() + u'/';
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
    QTest::newRow("titles, tags and every match")
        << QStringList{u"yann"_qs} << 0
        << u"Livre/01 - L’arrivée.md: tag: Yann\n"
           u"Livre/01 - L’arrivée.md:6:1: Yann le voit : YANN !\n"
           u"Livre/01 - L’arrivée.md:6:16: Yann le voit : YANN !\n"
           u"Personnages/Yann.md: title: Yann\n"_qs;
    QTest::newRow("match case") << QStringList{u"YANN"_qs, u"--case"_qs} << 0
                                << u"Livre/01 - L’arrivée.md:6:16: Yann le voit : YANN !\n"_qs;
    QTest::newRow("match accents finds nothing")
        << QStringList{u"eleve"_qs, u"--accents"_qs} << 1 << QString();
    QTest::newRow("whole words") << QStringList{u"arriv"_qs, u"--words"_qs} << 1 << QString();
    QTest::newRow("regex") << QStringList{u"^y\\w+ le"_qs, u"--regex"_qs} << 0
                           << u"Livre/01 - L’arrivée.md:6:1: Yann le voit : YANN !\n"_qs;
    QTest::newRow("bad regex") << QStringList{u"(y"_qs, u"--regex"_qs} << 2 << QString();
    QTest::newRow("unknown option") << QStringList{u"y"_qs, u"--fast"_qs} << 2 << QString();
    QTest::newRow("missing query") << QStringList() << 2 << QString();
    QTest::newRow("not a notebook") << QStringList{u"--not-a-notebook--"_qs} << 1 << QString();
}

void tst_CliSearch::search()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);

    QStringList all{u"search"_qs};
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
    if (exitCode == 2 || arguments.value(0) == u"--not-a-notebook--")
        QVERIFY(!process.readAllStandardError().isEmpty());
}

QTEST_GUILESS_MAIN(tst_CliSearch)
#include "tst_clisearch.moc"
