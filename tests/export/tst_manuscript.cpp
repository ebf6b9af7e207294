#include "ULExportOrder.h"
#include "ULExportWriter.h"
#include "ULLocalization.h"
#include "ULManuscript.h"
#include "ULTestFiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace ULTestFiles;

// The manuscript as every format receives it: each page made a chapter, the pages in the
// writer's order, and the failures that must leave nothing behind.
class tst_Manuscript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { ULLocalization::setCurrentLanguage(u"fr"_qs); }

    void chapter_data();
    void chapter();
    void emphasisAndBlocks_data();
    void emphasisAndBlocks();
    void metadata();
    void wordCountRounded_data();
    void wordCountRounded();

    void defaultOrder();
    void savedOrder_data();
    void savedOrder();
    void writeProtectedNotebookKeepsNoOrder();
    void oversizedOrderFileIsNotRead();

    void unreadablePageStopsTheExport_data();
    void unreadablePageStopsTheExport();
    void unwritableDestination();
    void coverThatIsNoPicture();
    void cancelLeavesNothing();
    void forbiddenCharactersLeaveTheXml();

private:
    static QString notebook(QTemporaryDir &dir, const QMap<QString, QString> &pages,
                            const QString &projet = QString());
};

QString tst_Manuscript::notebook(QTemporaryDir &dir, const QMap<QString, QString> &pages,
                                 const QString &projet)
{
    const QString root = dir.path() + u"/Carnet"_qs;
    writeBytes(
        root + u"/projet.md"_qs,
        (projet.isEmpty() ? u"---\ntitre: Le Phare\nauteur: Claire Morvan\n---\n"_qs : projet)
            .toUtf8());
    for (const char *folder : {"Livre", "Personnages", "Lieux", "Fiches", "Notes"})
        QDir().mkpath(root + u'/' + QLatin1String(folder));
    for (auto it = pages.cbegin(); it != pages.cend(); ++it)
        writeBytes(root + u"/Livre/"_qs + it.key(), it.value().toUtf8());
    return root;
}

void tst_Manuscript::chapter_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firstText");
    QTest::addColumn<QString>("markdown");

    QTest::newRow("heading is the title")
        << u"# La tempête\n\nLe vent."_qs << u"La tempête"_qs << u"Le vent."_qs << u"Le vent."_qs;
    QTest::newRow("no heading: the page's title")
        << u"Le vent."_qs << u"Titre du fichier"_qs << u"Le vent."_qs << u"Le vent."_qs;
    QTest::newRow("front matter dropped")
        << u"---\ntags: Yann\nstatut: à relire\n---\n\n# Le gardien\n\nYann."_qs
        << u"Le gardien"_qs << u"Yann."_qs << u"Yann."_qs;
    QTest::newRow("heading after a first paragraph")
        << u"Avant.\n\n# Plus loin\n\nAprès."_qs << u"Plus loin"_qs << u"Avant."_qs
        << u"Avant.\n\nAprès."_qs;
    QTest::newRow("cross-reference as plain words")
        << u"# Un\n\nElle pensa à [[Yann]]."_qs << u"Un"_qs << u"Elle pensa à Yann."_qs
        << u"Elle pensa à Yann."_qs;
    QTest::newRow("dashed scene break is no front matter in the middle")
        << u"# Un\n\nA.\n\n---\n\nB."_qs << u"Un"_qs << u"A."_qs << u"A.\n\n* * *\n\nB."_qs;
    QTest::newRow("empty page") << u""_qs << u"Vide"_qs << u""_qs << u""_qs;
}

void tst_Manuscript::chapter()
{
    QFETCH(QString, page);
    QFETCH(QString, title);
    QFETCH(QString, firstText);
    QFETCH(QString, markdown);
    const QString fallback = title == u"Titre du fichier" || title == u"Vide" ? title : u"X"_qs;
    const ULManuscriptChapter chapter = ULManuscriptBuilder::chapterFromMarkdown(page, fallback);
    QCOMPARE(chapter.title, title);
    QCOMPARE(chapter.blocks.isEmpty() ? QString() : chapter.blocks.first().plainText(), firstText);
    QCOMPARE(chapter.markdown, markdown);
}

void tst_Manuscript::emphasisAndBlocks_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("quoteDepth");
    QTest::addColumn<int>("number");
    QTest::addColumn<QList<ULManuscriptSpan>>("spans");

    using S = ULManuscriptSpan;
    const int paragraph = ULManuscriptBlock::Paragraph;
    QTest::newRow("italic") << u"Le port du *Stiff* à midi."_qs << 0 << paragraph << 0 << 0
                            << QList<S>{{u"Le port du "_qs, S::Plain},
                                        {u"Stiff"_qs, S::Italic},
                                        {u" à midi."_qs, S::Plain}};
    QTest::newRow("bold, strike, entities")
        << u"**café** ~~non~~ & <b>"_qs << 0 << paragraph << 0 << 0
        << QList<S>{{u"café"_qs, S::Bold},
                    {u" "_qs, S::Plain},
                    {u"non"_qs, S::Strike},
                    {u" & <b>"_qs, S::Plain}};
    QTest::newRow("bold italic") << u"***fort***"_qs << 0 << paragraph << 0 << 0
                                 << QList<S>{{u"fort"_qs, S::Bold | S::Italic}};
    QTest::newRow("star scene break")
        << u"A.\n\n* * *\n\nB."_qs << 1 << int(ULManuscriptBlock::SceneBreak) << 0 << 0
        << QList<S>{};
    QTest::newRow("quote") << u"> Ici, le *vent*."_qs << 0 << paragraph << 1 << 0
                           << QList<S>{{u"Ici, le "_qs, S::Plain},
                                       {u"vent"_qs, S::Italic},
                                       {u"."_qs, S::Plain}};
    QTest::newRow("ordered list keeps its numbers")
        << u"1. Monter\n2. Noter"_qs << 1 << int(ULManuscriptBlock::ListItem) << 0 << 2
        << QList<S>{{u"Noter"_qs, S::Plain}};
    QTest::newRow("bullet") << u"- le *Saint-Michel*"_qs << 0 << int(ULManuscriptBlock::ListItem)
                            << 0 << 0
                            << QList<S>{{u"le "_qs, S::Plain}, {u"Saint-Michel"_qs, S::Italic}};
}

void tst_Manuscript::emphasisAndBlocks()
{
    QFETCH(QString, page);
    QFETCH(int, block);
    QFETCH(int, kind);
    QFETCH(int, quoteDepth);
    QFETCH(int, number);
    QFETCH(QList<ULManuscriptSpan>, spans);
    const QList<ULManuscriptBlock> blocks =
        ULManuscriptBuilder::chapterFromMarkdown(page, u"T"_qs).blocks;
    QVERIFY2(block < blocks.size(), qPrintable(QString::number(blocks.size())));
    QCOMPARE(int(blocks.at(block).kind), kind);
    QCOMPARE(blocks.at(block).quoteDepth, quoteDepth);
    QCOMPARE(blocks.at(block).number, number);
    QCOMPARE(blocks.at(block).spans, spans);
}

void tst_Manuscript::metadata()
{
    QTemporaryDir dir;
    const QString root = notebook(dir, {{u"01 - Un.md"_qs, u"# Un\n\nTexte."_qs}},
                                  u"---\ntitre: Le Phare\nauteur: Anne Marie Le Bihan\n"
                                  "adresse: 3 rue du Port; 29242 Ouessant\n"
                                  "courriel: anne@example.org\n---\n"_qs);
    ULManuscript book;
    QVERIFY(ULManuscriptBuilder::build(root, {root + u"/Livre/01 - Un.md"_qs}, &book));
    QCOMPARE(book.title, u"Le Phare"_qs);
    QCOMPARE(book.language, u"fr"_qs);
    QCOMPARE(book.authorSurname(), u"Bihan"_qs);
    QCOMPARE(book.contactLines,
             (QStringList{u"3 rue du Port"_qs, u"29242 Ouessant"_qs, u"anne@example.org"_qs}));
    QVERIFY(book.identifier.startsWith(u"urn:uuid:"));
    ULManuscript again;
    QVERIFY(ULManuscriptBuilder::build(root, {}, &again));
    QCOMPARE(again.identifier, book.identifier);

    writeBytes(root + u"/projet.md"_qs, "---\ntitre: The Lighthouse\nlangue: en_US\n---\n");
    QVERIFY(ULManuscriptBuilder::build(root, {}, &again));
    QCOMPARE(again.language, u"en-US"_qs);
    QVERIFY(again.identifier != book.identifier);
    // A language named in words still gives a tag that validators accept.
    writeBytes(root + u"/projet.md"_qs, "---\ntitre: The Lighthouse\nlangue: English\n---\n");
    QVERIFY(ULManuscriptBuilder::build(root, {}, &again));
    QCOMPARE(again.language, u"en"_qs);
    writeBytes(root + u"/projet.md"_qs, "---\ntitre: Le Phare\nlangue: \"fr\" <b>\n---\n");
    QVERIFY(ULManuscriptBuilder::build(root, {}, &again));
    QCOMPARE(again.language, u"fr"_qs);
}

void tst_Manuscript::wordCountRounded_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<quint64>("words");
    QTest::addColumn<QString>("text");
    QTest::newRow("short text is never none") << u"fr"_qs << quint64(12) << u"environ 100 mots"_qs;
    QTest::newRow("to the nearest hundred")
        << u"fr"_qs << quint64(12349) << u"environ 12\u00a0300 mots"_qs;
    QTest::newRow("half goes up") << u"en"_qs << quint64(80050) << u"about 80,100 words"_qs;
}

void tst_Manuscript::wordCountRounded()
{
    QFETCH(QString, language);
    QFETCH(quint64, words);
    QFETCH(QString, text);
    ULManuscript book;
    book.language = language;
    book.chapters.append(ULManuscriptChapter());
    book.chapters.last().wordCount = words;
    QCOMPARE(book.roundedWordCountText(), text);
}

void tst_Manuscript::defaultOrder()
{
    QTemporaryDir dir;
    const QString root = notebook(dir, {{u"02 - Deux.md"_qs, u""_qs},
                                        {u"01 - Un.md"_qs, u""_qs},
                                        {u"10 - Épilogue.md"_qs, u""_qs},
                                        {u"Annexe.md"_qs, u""_qs},
                                        {u"Préface.md"_qs, u""_qs}});
    QStringList names;
    for (const ULExportPage &page : ULExportOrder::currentOrder(root))
        names << page.fileName;
    QCOMPARE(names, (QStringList{u"Préface.md"_qs, u"01 - Un.md"_qs, u"02 - Deux.md"_qs,
                                 u"Annexe.md"_qs, u"10 - Épilogue.md"_qs}));
}

void tst_Manuscript::savedOrder_data()
{
    QTest::addColumn<QStringList>("pagesNow");
    QTest::addColumn<QStringList>("expected"); // a leading "-" marks an unchecked page

    // Saved: 02, Prologue (unchecked), 01, 03.
    QTest::newRow("kept as saved") << QStringList{u"Prologue.md"_qs, u"01 - Un.md"_qs,
                                                  u"02 - Deux.md"_qs, u"03 - Trois.md"_qs}
                                   << QStringList{u"02 - Deux.md"_qs, u"-Prologue.md"_qs,
                                                  u"01 - Un.md"_qs, u"03 - Trois.md"_qs};
    QTest::newRow("removed page gone")
        << QStringList{u"Prologue.md"_qs, u"01 - Un.md"_qs, u"03 - Trois.md"_qs}
        << QStringList{u"-Prologue.md"_qs, u"01 - Un.md"_qs, u"03 - Trois.md"_qs};
    QTest::newRow("added page after the one before it, checked")
        << QStringList{u"Prologue.md"_qs,   u"01 - Un.md"_qs,     u"02 - Deux.md"_qs,
                       u"03 - Trois.md"_qs, u"04 - Quatre.md"_qs, u"05 - Cinq.md"_qs}
        << QStringList{u"02 - Deux.md"_qs,  u"-Prologue.md"_qs,   u"01 - Un.md"_qs,
                       u"03 - Trois.md"_qs, u"04 - Quatre.md"_qs, u"05 - Cinq.md"_qs};
    QTest::newRow("added page without one before it goes first")
        << QStringList{u"Avant-propos.md"_qs, u"01 - Un.md"_qs, u"02 - Deux.md"_qs,
                       u"03 - Trois.md"_qs, u"Prologue.md"_qs}
        << QStringList{u"Avant-propos.md"_qs, u"02 - Deux.md"_qs, u"-Prologue.md"_qs,
                       u"01 - Un.md"_qs, u"03 - Trois.md"_qs};
    QTest::newRow("added page follows the sidebar's page before it")
        << QStringList{u"01 - Bis.md"_qs, u"01 - Un.md"_qs, u"02 - Deux.md"_qs,
                       u"03 - Trois.md"_qs, u"Prologue.md"_qs}
        << QStringList{u"02 - Deux.md"_qs, u"-Prologue.md"_qs, u"01 - Bis.md"_qs, u"01 - Un.md"_qs,
                       u"03 - Trois.md"_qs};
}

void tst_Manuscript::savedOrder()
{
    QFETCH(QStringList, pagesNow);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString root = notebook(dir, {{u"Prologue.md"_qs, u""_qs},
                                        {u"01 - Un.md"_qs, u""_qs},
                                        {u"02 - Deux.md"_qs, u""_qs},
                                        {u"03 - Trois.md"_qs, u""_qs}});
    QList<ULExportPage> pages = ULExportOrder::currentOrder(root);
    std::swap(pages[0], pages[2]); // 02, 01, Prologue, 03
    std::swap(pages[1], pages[2]); // 02, Prologue, 01, 03
    pages[1].included = false;
    ULExportSettings settings;
    settings.format = u"odt"_qs;
    QVERIFY(ULExportOrder::save(root, pages, settings));

    QDir book(root + u"/Livre"_qs);
    for (const QString &name : book.entryList(QDir::Files))
        if (!pagesNow.contains(name))
            QVERIFY(book.remove(name));
    for (const QString &name : pagesNow)
        if (!book.exists(name))
            writeBytes(book.filePath(name), "");

    ULExportSettings read;
    QStringList names;
    for (const ULExportPage &page : ULExportOrder::currentOrder(root, &read))
        names << (page.included ? QString() : u"-"_qs) + page.fileName;
    QCOMPARE(names, expected);
    QCOMPARE(read.format, u"odt"_qs);
}

void tst_Manuscript::writeProtectedNotebookKeepsNoOrder()
{
    QTemporaryDir dir;
    const QString root = notebook(dir, {{u"01 - Un.md"_qs, u""_qs}});
    QVERIFY(QFile::setPermissions(root, QFile::ReadOwner | QFile::ExeOwner));
    ULError error;
    QVERIFY(
        !ULExportOrder::save(root, ULExportOrder::currentOrder(root), ULExportSettings(), &error));
    QCOMPARE(error.code, EACCES);
    QVERIFY(!QFile::exists(root + u"/.umberleaf"_qs));
    QVERIFY(QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// A runaway export.json is not read (as JSON it would take ten times its size): the export
// starts from the default order and settings.
void tst_Manuscript::oversizedOrderFileIsNotRead()
{
    QTemporaryDir dir;
    const QString root = notebook(dir, {{u"01 - Un.md"_qs, u""_qs}, {u"02 - Deux.md"_qs, u""_qs}});
    QByteArray bytes = R"({"format": "odt", "pages": [{"file": "02 - Deux.md"}]})";
    bytes += QByteArray((8 << 20) - bytes.size() + 1, ' ');
    QVERIFY(QDir().mkpath(root + u"/.umberleaf"_qs));
    writeBytes(ULExportOrder::orderFileOfNotebook(root), bytes);
    ULExportSettings read;
    QStringList names;
    for (const ULExportPage &page : ULExportOrder::currentOrder(root, &read))
        names << page.fileName;
    QCOMPARE(names, (QStringList{u"01 - Un.md"_qs, u"02 - Deux.md"_qs}));
    QCOMPARE(read.format, ULExportSettings().format);
}

void tst_Manuscript::unreadablePageStopsTheExport_data()
{
    QTest::addColumn<int>("format");
    for (const ULExportFormat format : ULExportWriter::formats())
        QTest::newRow(qPrintable(ULExportWriter::nameOfFormat(format))) << int(format);
}

void tst_Manuscript::unreadablePageStopsTheExport()
{
    QFETCH(int, format);
    QTemporaryDir dir;
    const QString root = notebook(dir, {{u"01 - Un.md"_qs, u"# Un"_qs}});
    // A folder where a page is expected cannot be read, not even by root.
    QVERIFY(QDir().mkpath(root + u"/Livre/02 - Deux.md"_qs));
    const QString destination = dir.path() + u"/sortie/livre.out"_qs;
    QVERIFY(QDir().mkpath(dir.path() + u"/sortie"_qs));
    ULError error;
    QVERIFY(!ULExporter::exportBook(
        root, {root + u"/Livre/01 - Un.md"_qs, root + u"/Livre/02 - Deux.md"_qs},
        ULExportFormat(format), ULExportOptions(), destination, &error));
    QVERIFY2(error.description.contains(u"02 - Deux.md"), qPrintable(error.description));
    QCOMPARE(entries(dir.path() + u"/sortie"_qs), QStringList());
}

void tst_Manuscript::unwritableDestination()
{
    QTemporaryDir dir;
    const QString root = notebook(dir, {{u"01 - Un.md"_qs, u"# Un"_qs}});
    writeBytes(dir.path() + u"/fichier"_qs, "x");
    ULError error;
    QVERIFY(!ULExporter::exportBook(root, {root + u"/Livre/01 - Un.md"_qs}, ULExportFormat::Epub,
                                    ULExportOptions(), dir.path() + u"/fichier/livre.epub"_qs,
                                    &error));
    QVERIFY2(error.description.contains(u"livre.epub"), qPrintable(error.description));
}

void tst_Manuscript::coverThatIsNoPicture()
{
    QTemporaryDir dir;
    const QString root = notebook(dir, {{u"01 - Un.md"_qs, u"# Un"_qs}});
    writeBytes(root + u"/couverture.jpg"_qs, "ceci n'est pas une image");
    ULError error;
    const QString destination = dir.path() + u"/livre.epub"_qs;
    QVERIFY(!ULExporter::exportBook(root, {root + u"/Livre/01 - Un.md"_qs}, ULExportFormat::Epub,
                                    ULExportOptions(), destination, &error));
    QVERIFY2(error.description.contains(u"couverture.jpg"), qPrintable(error.description));
    QVERIFY(!QFile::exists(destination));
}

void tst_Manuscript::cancelLeavesNothing()
{
    QTemporaryDir dir;
    const QString root =
        notebook(dir, {{u"01 - Un.md"_qs, u"# Un"_qs}, {u"02 - Deux.md"_qs, u""_qs}});
    const QString destination = dir.path() + u"/livre.docx"_qs;
    writeBytes(destination, "the previous export");
    ULError error;
    int calls = 0;
    QVERIFY(!ULExporter::exportBook(
        root, ULExportOrder::includedPaths(root, ULExportOrder::currentOrder(root)),
        ULExportFormat::Docx, ULExportOptions(), destination, &error,
        [&calls](int, int) { return ++calls < 3; }));
    QVERIFY(error.isNull());
    QCOMPARE(readBytes(destination), QByteArray("the previous export"));
}

void tst_Manuscript::forbiddenCharactersLeaveTheXml()
{
    QTemporaryDir dir;
    const QString root =
        notebook(dir, {{u"01 - Un.md"_qs, u"# Le \u000bvent\n\nA\u0001B \U0001F30A."_qs}},
                 u"---\ntitre: Le \u0002Phare <&>\n---\n"_qs);
    const QString destination = dir.path() + u"/livre.html"_qs;
    QVERIFY(ULExporter::exportBook(root, {root + u"/Livre/01 - Un.md"_qs}, ULExportFormat::Html,
                                   ULExportOptions(), destination));
    const QString html = QString::fromUtf8(readBytes(destination));
    QVERIFY2(html.contains(u"<title>Le Phare &lt;&amp;&gt;</title>"), qPrintable(html));
    QVERIFY(html.contains(u"Le vent"));
    QVERIFY(html.contains(u"AB \U0001F30A."));
    QXmlStreamReader reader(html.section(u"<!DOCTYPE html>"_qs, 1));
    while (!reader.atEnd())
        reader.readNext();
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
}

QTEST_GUILESS_MAIN(tst_Manuscript)
#include "tst_manuscript.moc"
