// A manuscript brought in: read from each kind of file, cut into chapters, written as pages.
#include "ULManuscriptImport.h"
#include "ULManuscriptReader.h"
#include "ULProject.h"
#include "ULTestFiles.h"
#include "ULZipArchive.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace ULTestFiles;

// The tests follow the three steps of an import. ULManuscriptReader fills a ULImportedDocument
// from a file or a text, ULManuscriptImport::chapters cuts it under a split rule, and
// ULManuscriptImport::write makes the pages. Two tests go through the command line program
// instead, one to make the file to be read and one to check what a dry run prints.
class tst_Import : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chapterLines_data();
    void chapterLines();
    void madeByLibreOffice_data();
    void madeByLibreOffice();
    void epubOfTheExport();
    void hardWrappedMarkdownNovel();
    void plainTextCutAtChapterLines();
    void newNotebook();
    void intoAnExistingBookNeverOverAPage();
    void folderThatIsNotEmptyIsRefused();
    void dryRunWritesNothing();
    void unreadableFiles_data();
    void unreadableFiles();
    void deeplyNestedFilesAreRead_data();
    void deeplyNestedFilesAreRead();

private:
    // Shared by all the tests and not emptied between them, so each file or folder made in it
    // needs a name of its own.
    QTemporaryDir m_dir;
};

namespace {

QStringList titlesOf(const QList<ULImportedChapter> &chapters)
{
    QStringList titles;
    for (const ULImportedChapter &chapter : chapters)
        titles << chapter.title;
    return titles;
}

// Skips the file and its format: the text goes straight to readText, with the flag deciding
// whether marks are read as Markdown or as plain characters.
ULImportedDocument documentOfText(const QString &text, bool markdown)
{
    ULImportedDocument document;
    ULManuscriptReader::readText(text, markdown, &document);
    return document;
}

} // namespace

void tst_Import::chapterLines_data()
{
    // A chapter line is the word and a number, then nothing, a full stop, or a separator and a
    // title. A prologue or an epilogue needs no number.
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("chapter");

    QTest::newRow("digits") << "Chapitre 12" << true;
    QTest::newRow("roman, capitals") << "CHAPITRE XII" << true;
    QTest::newRow("english words") << "Chapter Twelve" << true;
    QTest::newRow("english compound") << "Chapter Twenty-One" << true;
    QTest::newRow("french words") << "Chapitre vingt et un" << true;
    QTest::newRow("premier") << "CHAPITRE PREMIER" << true;
    QTest::newRow("with a title after a colon") << "Chapitre 3 : La mer" << true;
    QTest::newRow("with a title after a dash") << "Chapter 3 — The Sea" << true;
    QTest::newRow("a full stop") << "Chapitre 4." << true;
    QTest::newRow("short form") << "Chap. 7" << true;
    QTest::newRow("prologue") << "Prologue" << true;
    QTest::newRow("épilogue with a title") << "Épilogue : dix ans après" << true;
    QTest::newRow("blanks around") << "   Chapitre 2   " << true;
    // The number is followed by words without a colon or a dash, which makes this a sentence and
    // not a title.
    QTest::newRow("a sentence that starts like one") << "Chapitre 12 commençait mal." << false;
    // "un" is a number word, but what follows is neither more of the number nor a separator.
    QTest::newRow("words that are no number") << "Chapitre un peu long pour un titre" << false;
    QTest::newRow("the word inside a sentence") << "Le chapitre 12 est fini." << false;
    QTest::newRow("plural") << "Chapitres" << false;
    QTest::newRow("no number") << "Chapitre" << false;
    // The start has the accepted form; the line is refused for its length, 13 characters and 120
    // more.
    QTest::newRow("far too long") << "Chapitre 1 : " + QString(120, u'a') << false;
    QTest::newRow("empty") << "" << false;
}

void tst_Import::chapterLines()
{
    QFETCH(QString, line);
    QFETCH(bool, chapter);
    QCOMPARE(ULManuscriptImport::isChapterLine(line), chapter);
}

void tst_Import::madeByLibreOffice_data()
{
    QTest::addColumn<QString>("file");
    // Both files must give the same document, so the two formats share all the expected texts
    // below.
    QTest::newRow("docx") << "manuscrit.docx";
    QTest::newRow("odt") << "manuscrit.odt";
}

void tst_Import::madeByLibreOffice()
{
    QFETCH(QString, file);
    ULImportedDocument document;
    ULError error;
    QVERIFY2(ULManuscriptReader::read(QStringLiteral(UL_FIXTURES_DIR "/import/") + file, &document,
                                      &error),
             qPrintable(error.description));
    QCOMPARE(document.title, QStringLiteral("Le Phare"));
    QCOMPARE(document.author, QStringLiteral("Anne Martin"));

    // Set to a value other than the expected one, so the check proves that the call reported the
    // rule it chose.
    ULSplitRule used = ULSplitRule::Automatic;
    const QList<ULImportedChapter> chapters =
        ULManuscriptImport::chapters(document, ULSplitRule::Automatic, &used);
    QCOMPARE(int(used), int(ULSplitRule::Headings));
    // The author's line under the title is no chapter of its own.
    QCOMPARE(titlesOf(chapters), (QStringList{"L'arrivée", "La tempête", "Le gardien"}));
    // A chapter carries its own notes: the note's text comes last, under the mark that the second
    // paragraph calls. The title is held apart and is not repeated in the text.
    QCOMPARE(chapters.at(0).markdown,
             QStringLiteral("Le bateau accosta au matin, sous une pluie *fine et froide*, et Yann "
                            "descendit le premier.\n\n"
                            "Il portait une lettre[^1] dans sa poche, et le mot **urgent** y "
                            "figurait deux fois.\n\n"
                            "* * *\n\n"
                            "Le soir tomba sur Lampaul.\n\n"
                            "[^1]: Écrite par son oncle, en 1952."));
    // Cut by headings, the second chapter has both paragraphs; the page break between them leaves
    // no trace in the text.
    QCOMPARE(chapters.at(1).markdown,
             QStringLiteral("Le vent se leva vers minuit. *Personne* ne dormit.\n\n"
                            "La mer, au matin, avait tout repris."));
    QCOMPARE(chapters.at(2).words, quint64(7));

    // At the page breaks, the break inside the second chapter cuts too.
    const QList<ULImportedChapter> pages =
        ULManuscriptImport::chapters(document, ULSplitRule::PageBreaks);
    // Three headings and one break inside the second chapter make four pieces. The piece at 2
    // begins at that break and holds the paragraph that was the end of "La tempête".
    QCOMPARE(pages.size(), 4);
    QCOMPARE(pages.at(1).title, QStringLiteral("La tempête"));
    QCOMPARE(pages.at(2).markdown, QStringLiteral("La mer, au matin, avait tout repris."));
    QCOMPARE(pages.at(3).title, QStringLiteral("Le gardien"));
}

void tst_Import::epubOfTheExport()
{
    // A round trip: the program exports the sample notebook to an EPUB, and the reader has to get
    // the chapters back out of it.
    const QString epub = m_dir.path() + QStringLiteral("/exemple.epub");
    QProcess cli;
    // As typed, so that what comes back is the writer's own text, apostrophes included.
    cli.start(QStringLiteral(UL_CLI), {"export", QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"),
                                       "--format", "epub", "--no-typography", "-o", epub});
    // False as well when the program could not be started, so the exit code is looked at only
    // after a real run.
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);

    ULImportedDocument document;
    ULError error;
    QVERIFY2(ULManuscriptReader::read(epub, &document, &error), qPrintable(error.description));
    QCOMPARE(document.title, QStringLiteral("Le Phare d'Ouessant"));
    QCOMPARE(document.author, QStringLiteral("Claire Morvan"));
    const QList<ULImportedChapter> chapters =
        ULManuscriptImport::chapters(document, ULSplitRule::Automatic);
    // The title page and the table of contents are no chapters.
    QCOMPARE(titlesOf(chapters),
             (QStringList{"Prologue", "L'arrivée", "La tempête", "Le gardien", "Épilogue"}));
    const QString arrival = chapters.at(1).markdown;
    // Italics, bold, the scene break and the quotation have each been through HTML and must come
    // back as Markdown. On a failure the whole chapter is printed.
    QVERIFY2(arrival.contains(QLatin1String("au port du *Stiff* un peu")), qPrintable(arrival));
    QVERIFY(arrival.contains(QStringLiteral("au **café du port**, personne")));
    QVERIFY(arrival.contains(QLatin1String("\n\n* * *\n\n")));
    QVERIFY(arrival.contains(QStringLiteral("> Ici, disait sa grand-mère")));
}

void tst_Import::hardWrappedMarkdownNovel()
{
    // Holds in one text what a hand-wrapped manuscript may mix: title and author on % lines, both
    // styles of heading, hard-wrapped paragraphs, a list, a scene break and a named note.
    const QString novel = QStringLiteral("% La Baie\n% Jeanne Le Goff\n\n"
                                         "# Un\n\n"
                                         "La mer montait vite ce soir-là, et personne, sur\n"
                                         "la digue, ne voulut *croire* ce que disait\n"
                                         "le vieux Corentin.\n\n"
                                         "- une liste\n- qui reste une liste\n\n"
                                         "***\n\n"
                                         "Le lendemain, **tout** avait changé.[^n]\n\n"
                                         "[^n]: Une note.\n\n"
                                         "Deux\n====\n\n"
                                         "## Une scène\n\n"
                                         "Il revint\nà l'aube.\n");
    const ULImportedDocument document = documentOfText(novel, true);
    QCOMPARE(document.title, QStringLiteral("La Baie"));
    QCOMPARE(document.author, QStringLiteral("Jeanne Le Goff"));
    const QList<ULImportedChapter> chapters =
        ULManuscriptImport::chapters(document, ULSplitRule::Automatic);
    // "# Un" and the underlined "Deux" are of the same level and both cut. "## Une scène" is a
    // level below and stays inside its chapter.
    QCOMPARE(titlesOf(chapters), (QStringList{"Un", "Deux"}));
    // The wrapped lines of a paragraph are joined with spaces, but those of the list are not. The
    // scene break takes the form "* * *" whatever it was written as, and the note named n is
    // numbered 1.
    QCOMPARE(chapters.at(0).markdown,
             QStringLiteral("La mer montait vite ce soir-là, et personne, sur la digue, ne voulut "
                            "*croire* ce que disait le vieux Corentin.\n\n"
                            "- une liste\n- qui reste une liste\n\n"
                            "* * *\n\n"
                            "Le lendemain, **tout** avait changé.[^1]\n\n"
                            "[^1]: Une note."));
    QCOMPARE(chapters.at(1).markdown, QStringLiteral("## Une scène\n\nIl revint à l'aube."));
}

void tst_Import::plainTextCutAtChapterLines()
{
    // The two lines before the first chapter line are taken as title and author. The chapter lines
    // mix languages and kinds of number, and the paragraph that starts with "1." looks like a list
    // in Markdown.
    const QString text =
        QStringLiteral("LE PHARE\nAnne Martin\n\n"
                       "CHAPITRE PREMIER\n\nLe bateau accosta, sous une pluie\nfine, au matin.\n\n"
                       "* * *\n\nLe soir tomba.\n\n"
                       "CHAPITRE II\n\n1. Pas une liste, et *pas* d'italique.\n\n"
                       "Chapter Twelve\n\nThe end.\n");
    const ULImportedDocument document = documentOfText(text, false);
    QCOMPARE(document.title, QStringLiteral("LE PHARE"));
    QCOMPARE(document.author, QStringLiteral("Anne Martin"));
    ULSplitRule used = ULSplitRule::Automatic;
    const QList<ULImportedChapter> chapters =
        ULManuscriptImport::chapters(document, ULSplitRule::Automatic, &used);
    // With no heading to go by, the automatic rule falls back on the chapter lines.
    QCOMPARE(int(used), int(ULSplitRule::ChapterLines));
    QCOMPARE(titlesOf(chapters),
             (QStringList{"CHAPITRE PREMIER", "CHAPITRE II", "Chapter Twelve"}));
    QCOMPARE(chapters.at(0).markdown,
             QStringLiteral("Le bateau accosta, sous une pluie fine, au matin.\n\n* * *\n\n"
                            "Le soir tomba."));
    // A plain text's marks are its characters.
    QCOMPARE(chapters.at(1).markdown,
             QStringLiteral("1\\. Pas une liste, et \\*pas\\* d'italique."));
    // Under another rule the text is one chapter, never lost.
    const QList<ULImportedChapter> whole =
        ULManuscriptImport::chapters(document, ULSplitRule::Headings);
    QCOMPARE(whole.size(), 1);
    QVERIFY(whole.at(0).markdown.contains(QLatin1String("The end.")));
}

void tst_Import::newNotebook()
{
    // The title and the author come from the block between the --- lines, and have to reach the
    // notebook's own settings.
    const ULImportedDocument document = documentOfText(
        QStringLiteral("---\ntitre: La Baie\nauteur: Jeanne\n---\n# Un\n\nA.\n\n# Deux\n\nB.\n"),
        true);
    // The folder does not exist yet; write() has to make it.
    const QString folder = m_dir.path() + QStringLiteral("/nouveau");
    QStringList written;
    ULError error;
    QVERIFY2(ULManuscriptImport::write(
                 document, ULManuscriptImport::chapters(document, ULSplitRule::Automatic), folder,
                 &written, &error),
             qPrintable(error.description));
    QCOMPARE(written.size(), 2);
    // No empty first chapter of a new notebook beside them.
    QCOMPARE(entries(folder + QStringLiteral("/Livre")),
             (QStringList{"01 - Un.md", "02 - Deux.md"}));
    // The page starts with its title as a heading and ends with a line break, neither of which is
    // in the chapter's own text.
    QCOMPARE(readBytes(folder + QStringLiteral("/Livre/02 - Deux.md")), "# Deux\n\nB.\n");
    // Opened again from the disk, so the title and author are checked as stored and not as held in
    // memory.
    std::unique_ptr<ULProject> project = ULProject::openNotebook(folder);
    QVERIFY(project);
    QCOMPARE(project->title(), QStringLiteral("La Baie"));
    QCOMPARE(project->author(), QStringLiteral("Jeanne"));
}

void tst_Import::intoAnExistingBookNeverOverAPage()
{
    const QString notebook = m_dir.path() + QStringLiteral("/existant");
    // Works on a copy, so the sample notebook shared with other tests stays as it is.
    QVERIFY(copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), notebook));
    // The name the first chapter would take is there already, as something that is no page.
    QVERIFY(QDir().mkpath(notebook + QStringLiteral("/Livre/11 - Un.md")));
    // Maps each file's path to its bytes. Comparing it with the same map after the import shows
    // any page that was changed, added or lost.
    const QMap<QString, QByteArray> before = filesOf(notebook);
    const ULImportedDocument document =
        documentOfText(QStringLiteral("# Un\n\nA.\n\n# Deux\n\nB.\n"), true);
    ULError error;
    // The list of written pages is optional: null is passed where the caller has no use for it.
    QVERIFY2(ULManuscriptImport::write(
                 document, ULManuscriptImport::chapters(document, ULSplitRule::Automatic),
                 notebook, nullptr, &error),
             qPrintable(error.description));
    QMap<QString, QByteArray> after = filesOf(notebook);
    // The name "11 - Un.md" is taken by a folder, so the page keeps its number and gets a 2 after
    // its title. The next chapter goes on at 12.
    QCOMPARE(after.take(QStringLiteral("Livre/11 - Un 2.md")), QByteArray("# Un\n\nA.\n"));
    QCOMPARE(after.take(QStringLiteral("Livre/12 - Deux.md")), QByteArray("# Deux\n\nB.\n"));
    // take() has removed the two new pages from the map, so what is left must equal the notebook
    // from before, byte for byte.
    QCOMPARE(after, before);
}

void tst_Import::folderThatIsNotEmptyIsRefused()
{
    const QString folder = m_dir.path() + QStringLiteral("/plein");
    // One foreign file is enough: the folder is neither empty nor a notebook, the two cases in
    // which the other tests see the import succeed.
    QVERIFY(writeBytes(folder + QStringLiteral("/lettre.txt"), "x"));
    const ULImportedDocument document = documentOfText(QStringLiteral("# Un\n\nA.\n"), true);
    ULError error;
    QVERIFY(!ULManuscriptImport::write(
        document, ULManuscriptImport::chapters(document, ULSplitRule::Automatic), folder, nullptr,
        &error));
    QVERIFY(!error.description.isEmpty());
    // A refusal must come before anything is written, so the letter is still alone in the folder.
    QCOMPARE(entries(folder), QStringList{"lettre.txt"});
}

void tst_Import::dryRunWritesNothing()
{
    const QString folder = m_dir.path() + QStringLiteral("/essai");
    QProcess cli;
    // --split asks for the page breaks, which give four chapters for this manuscript where its
    // headings give three.
    cli.start(QStringLiteral(UL_CLI),
              {"import", QStringLiteral(UL_FIXTURES_DIR "/import/manuscrit.docx"), folder,
               "--split", "pagebreaks", "--dry-run"});
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitCode(), 0);
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    QVERIFY2(out.contains(QLatin1String("split: pagebreaks")), qPrintable(out));
    QVERIFY(out.contains(QStringLiteral("     44  L'arrivée\n")));
    // The counts add up from the chapters: 44 for the first, 9 and 7 for the two halves of "La
    // tempête" and 7 for the last make 67.
    QVERIFY(out.contains(QLatin1String("4 chapters, 67 words")));
    QVERIFY(!QFile::exists(folder));

    // The same folder without --dry-run: it is really made this time. No split is named, so the
    // headings decide, and three pages are expected.
    cli.start(QStringLiteral(UL_CLI),
              {"import", QStringLiteral(UL_FIXTURES_DIR "/import/manuscrit.odt"), folder});
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(entries(folder + QStringLiteral("/Livre")).size(), 3);
}

void tst_Import::unreadableFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("a docx that is no zip") << "faux.docx" << QByteArray("not a zip at all");
    // The four signature bytes and 18 zeros are the 22 bytes of a zip's end record: a well-formed
    // archive with no entries, so the reader gets past the zip and fails on the missing content.
    QTest::newRow("a zip without a document")
        << "vide.odt" << QByteArray("PK\x05\x06" + QByteArray(18, '\0'));
    QTest::newRow("an epub without its container")
        << "vide.epub" << QByteArray("PK\x05\x06" + QByteArray(18, '\0'));
    // The length is given because the bytes contain zeros, and a QByteArray made from the bare
    // literal would end at the first of them.
    QTest::newRow("a binary file") << "image.bin" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11);
}

void tst_Import::unreadableFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.path() + u'/' + name;
    QVERIFY(writeBytes(path, bytes));
    ULImportedDocument document;
    ULError error;
    QVERIFY(!ULManuscriptReader::read(path, &document, &error));
    // False alone is not enough: each failure must also leave a text that can be shown to the
    // writer.
    QVERIFY(!error.description.isEmpty());
}

void tst_Import::deeplyNestedFilesAreRead_data()
{
    // Deep enough that a reader calling itself once for each level would be likely to run out of
    // stack.
    constexpr int Levels = 200000;
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("xml");
    // The nest sits between two plain paragraphs. Finding the second one shows that the reader
    // came out at the right level and went on.
    QTest::newRow("odt spans within spans")
        << "profond.odt"
        << "content.xml"
        << "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:"
           "office:1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
           "<office:body><office:text><text:p>Avant.</text:p><text:p>" +
               QByteArray("<text:span>").repeated(Levels) + "x" +
               QByteArray("</text:span>").repeated(Levels) +
               "</text:p><text:p>Après.</text:p></office:text></office:body>"
               "</office:document-content>";
    QTest::newRow("epub elements within elements")
        << "profond.epub"
        << "OEBPS/c.xhtml"
        << "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Avant.</p>" +
               QByteArray("<span>").repeated(Levels) + "x" +
               QByteArray("</span>").repeated(Levels) + "<p>Après.</p></body></html>";
}

void tst_Import::deeplyNestedFilesAreRead()
{
    QFETCH(QString, name);
    QFETCH(QString, entry);
    QFETCH(QByteArray, xml);
    ULZipArchive zip;
    QVERIFY(zip.add(entry, xml));
    // An ODT has its text in content.xml at a fixed place. An EPUB is read through a chain: the
    // container names p.opf, whose spine names an item of the manifest, whose href is relative to
    // p.opf and so leads to OEBPS/c.xhtml.
    if (name.endsWith(QLatin1String(".epub"))) {
        QVERIFY(zip.add(QStringLiteral("META-INF/container.xml"),
                        "<container><rootfiles><rootfile full-path=\"OEBPS/p.opf\"/>"
                        "</rootfiles></container>"));
        QVERIFY(zip.add(QStringLiteral("OEBPS/p.opf"),
                        "<package><manifest><item id=\"c\" href=\"c.xhtml\"/></manifest>"
                        "<spine><itemref idref=\"c\"/></spine></package>"));
    }
    QByteArray bytes;
    // The archive's bytes are complete only after finish(), so they are written to disk after it.
    QVERIFY(zip.finish(&bytes));
    const QString path = m_dir.path() + u'/' + name;
    QVERIFY(writeBytes(path, bytes));
    ULImportedDocument document;
    ULError error;
    QVERIFY2(ULManuscriptReader::read(path, &document, &error), qPrintable(error.description));
    // Only the first and last blocks are compared; what becomes of the nested paragraph between
    // them is left open.
    QCOMPARE(document.blocks.first().plain, QStringLiteral("Avant."));
    QCOMPARE(document.blocks.last().plain, QStringLiteral("Après."));
}

// Runs the tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(tst_Import)
#include "tst_import.moc"
