#include "ULTestFiles.h"
#include "ULLocalization.h"
#include "ULProject.h"
#include "ULSanitizedFileName.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ULTestFiles;

class tst_Pages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void listing_data();
    void listing();
    void listingMissingFolder();
    void fixtureListingAndTags_data();
    void fixtureListingAndTags();
    void sanitize_data();
    void sanitize();
    void availableURL_data();
    void availableURL();
    void create_data();
    void create();
    void createFailureWritesNothing();
    void rename_data();
    void rename();
    void renameFailureKeepsThePage();
    void trash();

private:
    std::unique_ptr<ULProject> makeProject(QTemporaryDir &dir,
                                           const QHash<qint64, QStringList> &files);
};

void tst_Pages::init()
{
    ULLocalization::setCurrentLanguage(u"fr"_qs);
}

std::unique_ptr<ULProject> tst_Pages::makeProject(QTemporaryDir &dir,
                                                  const QHash<qint64, QStringList> &files)
{
    writeBytes(dir.filePath(u"projet.md"_qs), "---\ntitre: Test\n---\n");
    auto project = ULProject::openProjectAtURL(dir.path());
    for (auto it = files.begin(); it != files.end(); ++it) {
        for (const QString &name : it.value()) {
            const QString path = project->URLForSection(it.key()) + u'/' + name;
            if (name.endsWith(u'/'))
                QDir().mkpath(path);
            else
                writeBytes(path, "# " + name.toUtf8() + "\n");
        }
    }
    return project;
}

static QStringList titles(const QList<ULProjectItemPtr> &items)
{
    QStringList out;
    for (const auto &item : items)
        out << (item->number() ? QString::number(item->number()) + u':' : QString()) +
                   item->title();
    return out;
}

void tst_Pages::listing_data()
{
    QTest::addColumn<qint64>("section");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("book: numbers, then unnumbered by title")
        << qint64(0) << QStringList{"10 - Dix.md", "02 - Deux.md", "Annexe.md", "01 - Un.md"}
        << QStringList{"1:Un", "2:Deux", "10:Dix", "Annexe"};
    QTest::newRow("book: several unnumbered by title")
        << qint64(0) << QStringList{"Prologue.md", "Annexe.md", "3 - C.md"}
        << QStringList{"3:C", "Annexe", "Prologue"};
    QTest::newRow("book: equal numbers by title")
        << qint64(0) << QStringList{"02 - Beta.md", "2 - alpha.md"}
        << QStringList{"2:alpha", "2:Beta"};
    QTest::newRow("characters: file-browser order")
        << qint64(1) << QStringList{"Zoé.md", "adèle.md", "Marc 10.md", "Marc 9.md"}
        << QStringList{"adèle", "Marc 9", "Marc 10", "Zoé"};
    QTest::newRow("characters: numbers stay in titles")
        << qint64(1) << QStringList{"10 - B.md", "2 - A.md"} << QStringList{"2 - A", "10 - B"};
    QTest::newRow("notes: only visible markdown files")
        << qint64(4)
        << QStringList{".cachée.md", "x.md/", "image.txt", "Note.MD", "sans extension", "b.md",
                       ".md", "Archive.md.bak"}
        << QStringList{"b", "Note"};
}

void tst_Pages::listing()
{
    QFETCH(qint64, section);
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const auto project = makeProject(dir, {{section, files}});
    QCOMPARE(titles(project->itemsInSection(section)), expected);
}

void tst_Pages::listingMissingFolder()
{
    QTemporaryDir dir;
    const auto project = makeProject(dir, {});
    QVERIFY(QDir(project->URLForSection(ULSectionPlaces)).removeRecursively());
    QVERIFY(project->itemsInSection(ULSectionPlaces).isEmpty());
}

void tst_Pages::fixtureListingAndTags_data()
{
    QTest::addColumn<qint64>("section");
    QTest::addColumn<QStringList>("expected"); // title [tags]

    QTest::newRow("book") << qint64(0)
                          << QStringList{"1:L'arrivée []", "2:La tempête [Ouessant|Tempête]",
                                         "3:Le gardien [Yann|Le phare]", "10:Épilogue []",
                                         "Prologue []"};
    QTest::newRow("places") << qint64(2)
                            << QStringList{"Lampaul []", "Le phare [le phare|Ouessant]"};
    QTest::newRow("notes") << qint64(4)
                           << QStringList{"Note UTF-16 []", "Phares bretons [Le phare]",
                                          "Vieille note []"};
}

void tst_Pages::fixtureListingAndTags()
{
    QFETCH(qint64, section);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QVERIFY(copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), dir.path()));
    const auto project = ULProject::openProjectAtURL(dir.path());
    QVERIFY(project);
    QStringList got;
    for (const auto &item : project->itemsInSection(section))
        got << (item->number() ? QString::number(item->number()) + u':' : QString()) +
                   item->title() + u" ["_qs + item->readTags().join(u'|') + u']';
    QCOMPARE(got, expected);
}

void tst_Pages::sanitize_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    QTest::newRow("colon and outer blanks") << "  Partie 1 : l'arrivée  "
                                            << "Partie 1 - l'arrivée";
    QTest::newRow("all reserved characters") << "a/b\\c:d*e?f\"g<h>i|j" << "a-b-c-d-e-f-g-h-i-j";
    QTest::newRow("line breaks inside") << "un\ndeux\u2029trois" << "un deux trois";
    QTest::newRow("dots only") << "..." << "Sans titre";
    QTest::newRow("blanks only") << " \t\n " << "Sans titre";
    QTest::newRow("null") << QString() << "Sans titre";
    QTest::newRow("leading dots") << ".cache" << "cache";
    QTest::newRow("dots then blanks trimmed after") << ".. x" << "x";
    QTest::newRow("120 code units kept") << QString(130, u'a') << QString(120, u'a');
    QTest::newRow("blank at the cut is trimmed")
        << QString(119, u'a') + u" b"_qs << QString(119, u'a');
    QTest::newRow("surrogate pair never split")
        << QString(119, u'a') + u"😀😀"_qs << QString(119, u'a');
    QTest::newRow("inner dots stay") << "v1.2" << "v1.2";
    QTest::newRow("at most 200 bytes on disk")
        << QString(120, u'漢') << QString(66, u'漢');
    QTest::newRow("byte cut never splits a surrogate pair")
        << u"😀"_qs.repeated(60) << u"😀"_qs.repeated(50);
}

void tst_Pages::sanitize()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(ULSanitizedFileName(title), expected);
}

void tst_Pages::availableURL_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<qint64>("section");
    QTest::addColumn<QString>("ignoring");
    QTest::addColumn<QString>("expected");

    QTest::newRow("free") << QStringList{} << "Yann" << qint64(0) << qint64(1) << "" << "Yann.md";
    QTest::newRow("taken twice")
        << QStringList{"Yann.md", "Yann 2.md"} << "Yann" << qint64(0) << qint64(1) << ""
        << "Yann 3.md";
    QTest::newRow("book keeps its prefix")
        << QStringList{"03 - Titre.md"} << "Titre" << qint64(3) << qint64(0) << ""
        << "03 - Titre 2.md";
    QTest::newRow("own file is no collision, whatever the case")
        << QStringList{"Yann.md"} << "yann" << qint64(0) << qint64(1) << "Yann.md" << "yann.md";
    QTest::newRow("a folder is a collision")
        << QStringList{"Yann.md/"} << "Yann" << qint64(0) << qint64(1) << "" << "Yann 2.md";
}

void tst_Pages::availableURL()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, title);
    QFETCH(qint64, number);
    QFETCH(qint64, section);
    QFETCH(QString, ignoring);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString &name : existing) {
        if (name.endsWith(u'/'))
            QVERIFY(QDir().mkpath(dir.filePath(name)));
        else
            QVERIFY(writeBytes(dir.filePath(name), ""));
    }
    QCOMPARE(ULProject::availableURLInFolder(dir.path(), title, number, section,
                                             ignoring.isEmpty() ? QString()
                                                                : dir.filePath(ignoring)),
             dir.filePath(expected));
}

void tst_Pages::create_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<qint64>("section");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("firstLine");

    QTest::newRow("book after a gap")
        << "fr" << qint64(0) << QStringList{"01 - A.md", "07 - B.md", "Annexe.md"} << ""
        << "08 - Chapitre 8.md" << qint64(8) << "# Chapitre 8";
    QTest::newRow("wholly unnumbered book starts at 1")
        << "fr" << qint64(0) << QStringList{"Prologue.md"} << "" << "01 - Chapitre 1.md"
        << qint64(1) << "# Chapitre 1";
    QTest::newRow("english chapter") << "en" << qint64(0) << QStringList{} << ""
                                     << "01 - Chapter 1.md" << qint64(1) << "# Chapter 1";
    QTest::newRow("second untitled character")
        << "fr" << qint64(1) << QStringList{"Nouveau personnage.md"} << ""
        << "Nouveau personnage 2.md" << qint64(0) << "---";
    QTest::newRow("title sanitised") << "fr" << qint64(3) << QStringList{} << " Date : 1978 "
                                     << "Date - 1978.md" << qint64(0) << "---";
    QTest::newRow("book title beginning with digits reads back as a number")
        << "fr" << qint64(0) << QStringList{} << "2 ans après" << "01 - 2 ans après.md"
        << qint64(1) << "# 2 ans après";
}

void tst_Pages::create()
{
    QFETCH(QString, language);
    QFETCH(qint64, section);
    QFETCH(QStringList, existing);
    QFETCH(QString, title);
    QFETCH(QString, fileName);
    QFETCH(qint64, number);
    QFETCH(QString, firstLine);
    ULLocalization::setCurrentLanguage(language);
    QTemporaryDir dir;
    const auto project = makeProject(dir, {{section, existing}});
    ULError error;
    const ULProjectItemPtr item = project->createItemInSection(section, title, &error);
    QVERIFY2(item, qPrintable(error.description));
    QCOMPARE(QFileInfo(item->fileURL()).fileName(), fileName);
    QCOMPARE(item->number(), number);
    const QString text = QString::fromUtf8(readBytes(item->fileURL()));
    QCOMPARE(text, ULProject::templateForSection(section, item->title()));
    QCOMPARE(text.section(u'\n', 0, 0), firstLine);
}

void tst_Pages::createFailureWritesNothing()
{
    QTemporaryDir dir;
    const auto project = makeProject(dir, {});
    // The section folder was removed under the program: it is not re-created here.
    QVERIFY(QDir(project->URLForSection(ULSectionNotes)).removeRecursively());
    ULError error;
    QVERIFY(!project->createItemInSection(ULSectionNotes, QString(), &error));
    QCOMPARE(error.code, ENOENT);
    QVERIFY(!QFileInfo::exists(project->URLForSection(ULSectionNotes)));
}

void tst_Pages::rename_data()
{
    QTest::addColumn<qint64>("section");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("newTitle");
    QTest::addColumn<qint64>("newNumber");

    QTest::newRow("chapter keeps its number")
        << qint64(0) << QStringList{"03 - Fuite.md"} << "03 - Fuite.md" << "Retour"
        << QStringList{"03 - Retour.md"} << "Retour" << qint64(3);
    QTest::newRow("case only goes through a temporary name")
        << qint64(0) << QStringList{"03 - Fuite.md"} << "03 - Fuite.md" << "fuite"
        << QStringList{"03 - fuite.md"} << "fuite" << qint64(3);
    QTest::newRow("own title touches nothing")
        << qint64(0) << QStringList{"03 - Fuite.md"} << "03 - Fuite.md" << " Fuite "
        << QStringList{"03 - Fuite.md"} << "Fuite" << qint64(3);
    QTest::newRow("another page's title gets a counter")
        << qint64(1) << QStringList{"Anne.md", "Yann.md"} << "Anne.md" << "Yann"
        << QStringList{"Yann 2.md", "Yann.md"} << "Yann 2" << qint64(0);
    QTest::newRow("unnumbered chapter gains the number of its title")
        << qint64(0) << QStringList{"Prologue.md"} << "Prologue.md" << "5 avant"
        << QStringList{"5 avant.md"} << "avant" << qint64(5);
    QTest::newRow("sanitised title")
        << qint64(4) << QStringList{"Note.md"} << "Note.md" << "a/b"
        << QStringList{"a-b.md"} << "a-b" << qint64(0);
}

void tst_Pages::rename()
{
    QFETCH(qint64, section);
    QFETCH(QStringList, existing);
    QFETCH(QString, from);
    QFETCH(QString, title);
    QFETCH(QStringList, after);
    QFETCH(QString, newTitle);
    QFETCH(qint64, newNumber);
    QTemporaryDir dir;
    const auto project = makeProject(dir, {{section, existing}});
    const QString folder = project->URLForSection(section);
    const QByteArray content = readBytes(folder + u'/' + from);
    auto item = ULProjectItem::itemWithURL(folder + u'/' + from, section);
    ULError error;
    QVERIFY2(project->renameItem(*item, title, &error), qPrintable(error.description));
    QCOMPARE(entries(folder), after);
    QCOMPARE(item->title(), newTitle);
    QCOMPARE(item->number(), newNumber);
    QVERIFY(QFileInfo::exists(item->fileURL()));
    QCOMPARE(readBytes(item->fileURL()), content);
}

void tst_Pages::renameFailureKeepsThePage()
{
    QTemporaryDir dir;
    const auto project = makeProject(dir, {{ULSectionNotes, {u"Note.md"_qs, u"Autre.md"_qs}}});
    const QString folder = project->URLForSection(ULSectionNotes);
    auto item = ULProjectItem::itemWithURL(folder + u"/Note.md"_qs, ULSectionNotes);
    // The file went away under the program (another program, a stick pulled out).
    QVERIFY(QFile::remove(folder + u"/Note.md"_qs));
    ULError error;
    QVERIFY(!project->renameItem(*item, u"Nouveau nom"_qs, &error));
    QCOMPARE(error.code, ENOENT);
    QCOMPARE(error.description, QString::fromLocal8Bit(strerror(ENOENT)));
    QCOMPARE(item->fileURL(), folder + u"/Note.md"_qs);
    QCOMPARE(item->title(), u"Note"_qs);
    QCOMPARE(entries(folder), QStringList{u"Autre.md"_qs});
}

void tst_Pages::trash()
{
    // Inside this test's home, so that the page goes to the home trash whatever /tmp is.
    QTemporaryDir dir(QDir::homePath() + u"/carnet-XXXXXX"_qs);
    const auto project = makeProject(dir, {{ULSectionPlaces, {u"Lampaul.md"_qs}}});
    const QString path = project->URLForSection(ULSectionPlaces) + u"/Lampaul.md"_qs;
    auto item = ULProjectItem::itemWithURL(path, ULSectionPlaces);
    ULError error;
    QVERIFY2(project->trashItem(*item, &error), qPrintable(error.description));
    QVERIFY(!QFileInfo::exists(path));
    // In the user's trash of this test's own home, not deleted.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          u"/Trash/files"_qs;
    QVERIFY(entries(trash).contains(u"Lampaul.md"_qs));

    // A page that is no longer there cannot go to the trash.
    QVERIFY(!project->trashItem(*item, &error));
    QCOMPARE(error.domain, QLatin1String(ULErrorDomain));
    QCOMPARE(error.code, 1);
    QCOMPARE(error.description, u"Impossible de mettre « Lampaul » à la corbeille."_qs);
}

QTEST_GUILESS_MAIN(tst_Pages)
#include "tst_pages.moc"
