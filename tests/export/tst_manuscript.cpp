/*
 * Checks how Markdown pages become a book, from a single string up to a finished file. The first
 * tests give a page to chapterFromMarkdown() and compare the title, blocks, styled spans, cleaned
 * Markdown and word count it returns; typography is applied to those spans in a second step.
 * Others write a small notebook in a temporary folder and build a whole manuscript from it, or
 * save and reread the order of its pages. The last ones run the complete export, mostly to see
 * what is left at the destination when a page, a cover or the writer stops it. Tables of rows
 * supply most cases, and the interface language is reset before each.
 */
#include "ULExportOrder.h"
#include "ULExportWriter.h"
#include "ULLocalization.h"
#include "ULManuscript.h"
#include "ULManuscriptTypography.h"
#include "ULMarkdown.h"
#include "ULTestFiles.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace ULTestFiles;

// The manuscript as every format receives it: each page made a chapter, the pages in the
// writer's order, and the failures that must leave nothing behind.
class tst_Manuscript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each row, so that texts and defaults do not follow the language of
    // the computer.
    void init() { ULLocalization::setCurrentLanguage(u"fr"_qs); }

    void chapter_data();
    void chapter();
    void emphasisAndBlocks_data();
    void emphasisAndBlocks();
    void metadata();
    void authorSurname_data();
    void authorSurname();
    void standardMarkdown_data();
    void standardMarkdown();
    void deepQuotesStopAtTheirLimit();
    void typography_data();
    void typography();
    void bookWordCount_data();
    void bookWordCount();
    void imagesInsideTheNotebookOnly();
    void wordCountRounded_data();
    void wordCountRounded();

    void defaultOrder_data();
    void defaultOrder();
    void savedOrder_data();
    void savedOrder();
    void handEditedOrderEntries_data();
    void handEditedOrderEntries();
    void writeProtectedNotebookKeepsNoOrder();
    void oversizedOrderFileIsNotRead();

    void unreadablePageStopsTheExport_data();
    void unreadablePageStopsTheExport();
    void unwritableDestination();
    void coverThatIsNoPicture();
    void cancelLeavesNothing();
    void forbiddenCharactersLeaveTheXml();

private:
    // Writes a notebook named "Carnet" below the temporary folder and returns its path, which is
    // good for as long as dir lives. An empty projet stands for the usual title and author, so an
    // empty projet.md cannot be asked for this way. Being one level down leaves room beside the
    // notebook for pictures outside it and for destinations.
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
    // The page's source once the front matter and the title's heading are gone, which is kept
    // beside the blocks.
    QTest::addColumn<QString>("markdown");

    QTest::newRow("heading is the title")
        << u"# La tempête\n\nLe vent."_qs << u"La tempête"_qs << u"Le vent."_qs << u"Le vent."_qs;
    QTest::newRow("no heading: the page's title")
        << u"Le vent."_qs << u"Titre du fichier"_qs << u"Le vent."_qs << u"Le vent."_qs;
    QTest::newRow("front matter dropped")
        << u"---\ntags: Yann\nstatut: à relire\n---\n\n# Le gardien\n\nYann."_qs
        << u"Le gardien"_qs << u"Yann."_qs << u"Yann."_qs;
    // The title's heading need not come first: it is lifted out from where it stands, and the
    // paragraphs on either side close up.
    QTest::newRow("heading after a first paragraph")
        << u"Avant.\n\n# Plus loin\n\nAprès."_qs << u"Plus loin"_qs << u"Avant."_qs
        << u"Avant.\n\nAprès."_qs;
    QTest::newRow("cross-reference as plain words")
        << u"# Un\n\nElle pensa à [[Yann]]."_qs << u"Un"_qs << u"Elle pensa à Yann."_qs
        << u"Elle pensa à Yann."_qs;
    // Only dashes at the very start open front matter. These make a scene break, which the cleaned
    // Markdown writes as "* * *".
    QTest::newRow("dashed scene break is no front matter in the middle")
        << u"# Un\n\nA.\n\n---\n\nB."_qs << u"Un"_qs << u"A."_qs << u"A.\n\n* * *\n\nB."_qs;
    // An empty page gives a chapter with no blocks whose title is the fallback.
    QTest::newRow("empty page") << u""_qs << u"Vide"_qs << u""_qs << u""_qs;
}

void tst_Manuscript::chapter()
{
    QFETCH(QString, page);
    QFETCH(QString, title);
    QFETCH(QString, firstText);
    QFETCH(QString, markdown);
    // Two rows expect the fallback as their title and pass it in. The others pass "X", so a
    // heading that was missed would show up as that title.
    const QString fallback = title == u"Titre du fichier" || title == u"Vide" ? title : u"X"_qs;
    const ULManuscriptChapter chapter = ULManuscriptBuilder::chapterFromMarkdown(page, fallback);
    QCOMPARE(chapter.title, title);
    // A page without text has no first block, and first() may not be called on an empty list.
    QCOMPARE(chapter.blocks.isEmpty() ? QString() : chapter.blocks.first().plainText(), firstText);
    QCOMPARE(chapter.markdown, markdown);
}

void tst_Manuscript::emphasisAndBlocks_data()
{
    QTest::addColumn<QString>("page");
    // The index of the block to look at, counted from 0 in the chapter.
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("quoteDepth");
    // The number of an item in an ordered list; bullets and other blocks have 0.
    QTest::addColumn<int>("number");
    // The whole list is compared, so it also matters where runs are cut: neighbouring text of one
    // style has to come as a single span.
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
    // Styles are flags, so bold italic is one span with both and not two nested ones.
    QTest::newRow("bold italic") << u"***fort***"_qs << 0 << paragraph << 0 << 0
                                 << QList<S>{{u"fort"_qs, S::Bold | S::Italic}};
    // The break is a block of its own, at index 1 between the two paragraphs, and carries no
    // spans.
    QTest::newRow("star scene break")
        << u"A.\n\n* * *\n\nB."_qs << 1 << int(ULManuscriptBlock::SceneBreak) << 0 << 0
        << QList<S>{};
    // A quoted paragraph is still a paragraph; the depth of 1 is what marks it as quoted.
    QTest::newRow("quote") << u"> Ici, le *vent*."_qs << 0 << paragraph << 1 << 0
                           << QList<S>{{u"Ici, le "_qs, S::Plain},
                                       {u"vent"_qs, S::Italic},
                                       {u"."_qs, S::Plain}};
    QTest::newRow("ordered list keeps its numbers")
        << u"1. Monter\n2. Noter"_qs << 1 << int(ULManuscriptBlock::ListItem) << 0 << 2
        << QList<S>{{u"Noter"_qs, S::Plain}};
    // An address is no text: its markers pair with nothing, in it or after it.
    QTest::newRow("address: italic markers inside it")
        << u"Voir [la carte](https://ex.fr/_carte_/ouessant) ici."_qs << 0 << paragraph << 0 << 0
        << QList<S>{{u"Voir la carte ici."_qs, S::Plain}};
    QTest::newRow("address: bold markers inside it")
        << u"[x](__init__) et **y**"_qs << 0 << paragraph << 0 << 0
        << QList<S>{{u"x et "_qs, S::Plain}, {u"y"_qs, S::Bold}};
    QTest::newRow("address: a marker in it, italic after it")
        << u"Un [lien](_) puis _italique_."_qs << 0 << paragraph << 0 << 0
        << QList<S>{
               {u"Un lien puis "_qs, S::Plain}, {u"italique"_qs, S::Italic}, {u"."_qs, S::Plain}};
    // An image in the middle of a sentence is replaced by its text. The underscore in its address
    // must not pair with the one after it, which stays as a character.
    QTest::newRow("address: an image's, with a marker after it")
        << u"Avant ![i](_)_ après"_qs << 0 << paragraph << 0 << 0
        << QList<S>{{u"Avant i_ après"_qs, S::Plain}};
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
    // Leaves the test before at() is reached with an index that does not exist, and prints how
    // many blocks there were.
    QVERIFY2(block < blocks.size(), qPrintable(QString::number(blocks.size())));
    QCOMPARE(int(blocks.at(block).kind), kind);
    QCOMPARE(blocks.at(block).quoteDepth, quoteDepth);
    QCOMPARE(blocks.at(block).number, number);
    QCOMPARE(blocks.at(block).spans, spans);
}

// The pages are read as standard Markdown: what another editor wrote shows as it showed there.
void tst_Manuscript::standardMarkdown_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("joined");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("depth"); // a heading's level, a list item's depth
    QTest::addColumn<int>("number");
    QTest::addColumn<QList<ULManuscriptSpan>>("spans");

    using S = ULManuscriptSpan;
    using B = ULManuscriptBlock;
    // A kept line break is a span of its own between the two lines; when lines are joined it turns
    // into a space inside a single span, as the next row shows.
    QTest::newRow("line breaks kept")
        << u"ligne un\nligne deux"_qs << false << 0 << int(B::Paragraph) << 0 << 0
        << QList<S>{
               {u"ligne un"_qs, S::Plain}, {u"\n"_qs, S::Plain}, {u"ligne deux"_qs, S::Plain}};
    QTest::newRow("line breaks joined")
        << u"ligne un\nligne deux"_qs << true << 0 << int(B::Paragraph) << 0 << 0
        << QList<S>{{u"ligne un ligne deux"_qs, S::Plain}};
    // A backslash before the line's end asks for a break, so joining the lines leaves this one
    // alone.
    QTest::newRow("a hard break stays when joined")
        << u"ligne un\\\nligne deux"_qs << true << 0 << int(B::Paragraph) << 0 << 0
        << QList<S>{
               {u"ligne un"_qs, S::Plain}, {u"\n"_qs, S::Plain}, {u"ligne deux"_qs, S::Plain}};
    // The lines are joined inside the italic run too, which stays in one piece.
    QTest::newRow("emphasis across a line break")
        << u"Elle *traversa\nla lande* seule."_qs << true << 0 << int(B::Paragraph) << 0 << 0
        << QList<S>{{u"Elle "_qs, S::Plain},
                    {u"traversa la lande"_qs, S::Italic},
                    {u" seule."_qs, S::Plain}};
    QTest::newRow("setext heading")
        << u"Avant.\n\nPartie deux\n-----------\n\nApres."_qs << false << 1 << int(B::Heading) << 3
        << 0 << QList<S>{{u"Partie deux"_qs, S::Plain}};
    // Markdown takes "1914. " for the start of an ordered list. Keeping 1914 as the item's number
    // lets the year appear in the book.
    QTest::newRow("a paragraph beginning with a year keeps it")
        << u"1914. La guerre éclate."_qs << false << 0 << int(B::ListItem) << 1 << 1914
        << QList<S>{{u"La guerre éclate."_qs, S::Plain}};
    // List depth counts from 1, so the third level is 3, and text outside a list has 0.
    QTest::newRow("nested list") << u"- un\n  - deux\n    - trois"_qs << false << 2
                                 << int(B::ListItem) << 3 << 0
                                 << QList<S>{{u"trois"_qs, S::Plain}};
    // Block 0 is the sentence with its call, block 1 is "Fin." and block 2 is the note, although
    // it was written before "Fin.". The label "a" is replaced by the number 1.
    QTest::newRow("footnote: its number, its text at the chapter's end")
        << u"Une note[^a] ici.\n\n[^a]: Le texte.\n\nFin."_qs << false << 2 << int(B::Paragraph)
        << 0 << 0 << QList<S>{{u"1"_qs, S::Superscript}, {u" Le texte."_qs, S::Plain}};
    // The comment standing alone leaves no empty block behind, so the paragraph after it has index
    // 0. Tags are kept as visible characters.
    QTest::newRow("comment dropped, HTML as text")
        << u"<!-- à moi -->\n\nUn <b>mot</b><!-- x -->."_qs << false << 0 << int(B::Paragraph) << 0
        << 0 << QList<S>{{u"Un <b>mot</b>."_qs, S::Plain}};
    // The name is marked Literal, which keeps the typography rules off it later.
    QTest::newRow("cross-reference as its words")
        << u"Elle pensa à [[Yann]]."_qs << false << 0 << int(B::Paragraph) << 0 << 0
        << QList<S>{
               {u"Elle pensa à "_qs, S::Plain}, {u"Yann"_qs, S::Literal}, {u"."_qs, S::Plain}};
    QTest::newRow("an address as its own text stays as typed")
        << u"Voir https://ex.fr/a?b=1 ici."_qs << false << 0 << int(B::Paragraph) << 0 << 0
        << QList<S>{{u"Voir "_qs, S::Plain},
                    {u"https://ex.fr/a?b=1"_qs, S::Literal},
                    {u" ici."_qs, S::Plain}};
    // One tilde is an ordinary character; two on each side strike the words out.
    QTest::newRow("a lone tilde stays")
        << u"~3 km et ~~non~~"_qs << false << 0 << int(B::Paragraph) << 0 << 0
        << QList<S>{{u"~3 km et "_qs, S::Plain}, {u"non"_qs, S::Strike}};
}

void tst_Manuscript::standardMarkdown()
{
    QFETCH(QString, page);
    QFETCH(bool, joined);
    QFETCH(int, block);
    QFETCH(int, kind);
    QFETCH(int, depth);
    QFETCH(int, number);
    QFETCH(QList<ULManuscriptSpan>, spans);
    // Starts from the default reading and changes nothing but how lines are joined.
    ULManuscriptReading reading;
    reading.joinLines = joined;
    const QList<ULManuscriptBlock> blocks =
        ULManuscriptBuilder::chapterFromMarkdown(page, u"T"_qs, reading).blocks;
    QVERIFY2(block < blocks.size(), qPrintable(QString::number(blocks.size())));
    const ULManuscriptBlock &b = blocks.at(block);
    QCOMPARE(int(b.kind), kind);
    // The depth column serves two fields: a heading is compared by its level, any other block by
    // its list depth.
    QCOMPARE(b.kind == ULManuscriptBlock::Heading ? b.level : b.listDepth, depth);
    QCOMPARE(b.number, number);
    QCOMPARE(b.spans, spans);
}

// Quotes nest as deep as the preview lets them, and the markers beyond are text.
void tst_Manuscript::deepQuotesStopAtTheirLimit()
{
    const QString page = QString(5000, u'>') + u" fond\n\nSurface."_qs;
    const ULManuscriptChapter chapter = ULManuscriptBuilder::chapterFromMarkdown(page, u"T"_qs);
    QCOMPARE(chapter.blocks.size(), 2);
    QCOMPARE(chapter.blocks.first().quoteDepth, int(ULMarkdown::MaximumQuoteDepth));
    // 32 markers make the quote and the remaining 4968 are printed. The 32 is
    // ULMarkdown::MaximumQuoteDepth written out, so a change of that limit has to be made here
    // too.
    QCOMPARE(chapter.blocks.first().plainText(), QString(5000 - 32, u'>') + u" fond"_qs);
    // The blank line ends the quote, so the next paragraph is back at depth 0 however deep the
    // first one was.
    QCOMPARE(chapter.blocks.last().quoteDepth, 0);
    QVERIFY(chapter.markdown.endsWith(u"Surface."_qs));
}

// The book set as a typesetter would: each rule, and what is left as typed.
void tst_Manuscript::typography_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("book");
    const QString fr = u"fr"_qs;
    QTest::newRow("fr: an ordinary space before ? and ! becomes narrow")
        << fr << u"Quoi ? Vraiment !"_qs << u"Quoi\u202f? Vraiment\u202f!"_qs;
    QTest::newRow("fr: none gets one") << fr << u"Quoi? Non!"_qs << u"Quoi\u202f? Non\u202f!"_qs;
    // A semicolon gets its space even between two letters, as in "b;c", unlike the colon two rows
    // down.
    QTest::newRow("fr: semicolon") << fr << u"a ; b;c"_qs << u"a\u202f; b\u202f;c"_qs;
    // The space goes before the pair; none is put between the two marks.
    QTest::newRow("fr: two marks take one space") << fr << u"Hein ?!"_qs << u"Hein\u202f?!"_qs;
    QTest::newRow("fr: colon") << fr << u"Il dit : non. Elle dit: oui."_qs
                               << u"Il dit\u00a0: non. Elle dit\u00a0: oui."_qs;
    QTest::newRow("fr: a colon inside a word or a time stays")
        << fr << u"À 10:30, a:b."_qs << u"À 10:30, a:b."_qs;
    QTest::newRow("fr: inside guillemets")
        << fr << u"« Bonjour », puis «Adieu»."_qs
        << u"«\u202fBonjour\u202f», puis «\u202fAdieu\u202f»."_qs;
    QTest::newRow("fr: apostrophes") << fr << u"l'île d'Ouessant"_qs << u"l’île d’Ouessant"_qs;
    // Three hyphens must be tried before two, or "---" would become a short dash followed by a
    // hyphen.
    QTest::newRow("fr: ellipsis and dashes")
        << fr << u"Attends... Paris--Brest --- enfin"_qs << u"Attends… Paris–Brest — enfin"_qs;
    // A no-break space that was typed is kept, even the wide one where the rule would have chosen
    // the narrow. After the opening guillemet the ordinary space is changed and the no-break one
    // behind it stays, hence two in a row.
    QTest::newRow("fr: a space already no-break stays")
        << fr << u"Quoi\u00a0? Oui\u202f! « \u00a0x »"_qs
        << u"Quoi\u00a0? Oui\u202f! «\u202f\u00a0x\u202f»"_qs;
    // The word and its mark lie in different spans here, so the rules have to look across the
    // border between them.
    QTest::newRow("fr: glued across emphasis")
        << fr << u"*Vraiment* ? Oui **là** !"_qs << u"Vraiment\u202f? Oui là\u202f!"_qs;
    // Nothing within the backticks changes, and the question mark after them is set as usual.
    QTest::newRow("fr: code is left as typed")
        << fr << u"Tape `a ? b... 'c'` puis ?"_qs << u"Tape a ? b... 'c' puis\u202f?"_qs;
    QTest::newRow("fr: an address is left as typed")
        << fr << u"Voir https://ex.fr/l'a?b=1&c=d--e/f ici ?"_qs
        << u"Voir https://ex.fr/l'a?b=1&c=d--e/f ici\u202f?"_qs;
    QTest::newRow("fr: a link's words are set, its address never printed")
        << fr << u"[la carte ?](https://ex.fr/?x=1)"_qs << u"la carte\u202f?"_qs;
    QTest::newRow("fr: a cross-reference's name is left as typed")
        << fr << u"Voir [[Jean--Paul l'ami]] ?"_qs << u"Voir Jean--Paul l'ami\u202f?"_qs;
    const QString en = u"en-GB"_qs;
    // A straight quote opens after a space, a bracket or at the start, and closes after a letter
    // or a mark. The apostrophe in "It's" takes the closing shape.
    QTest::newRow("en: curly quotes") << en << u"\"Yes,\" she said. 'No.' It's (\"so\")"_qs
                                      << u"“Yes,” she said. ‘No.’ It’s (“so”)"_qs;
    QTest::newRow("en: dashes and ellipsis, no French spaces")
        << en << u"Wait... now -- or never --- ok? : « x »"_qs
        << u"Wait… now – or never — ok? : « x »"_qs;
    // German quotes are left straight; only the rules for dashes and dots apply.
    QTest::newRow("de: dashes and ellipsis only")
        << u"de"_qs << u"\"Ja\" -- 'so'..."_qs << u"\"Ja\" – 'so'…"_qs;
}

// Sets a row up to twice: as spans read from the page, and again as one plain string. The second
// pass leaves out rows with Markdown marks or an address, as the bare string would still hold what
// reading the page removes or protects.
void tst_Manuscript::typography()
{
    QFETCH(QString, language);
    QFETCH(QString, page);
    QFETCH(QString, book);
    const QList<ULManuscriptBlock> blocks =
        ULManuscriptBuilder::chapterFromMarkdown(page, u"T"_qs).blocks;
    QVERIFY(!blocks.isEmpty());
    // A copy, since the list is const and typesetSpans() returns the new spans rather than
    // changing those it is given.
    ULManuscriptBlock block = blocks.first();
    block.spans = ULManuscriptTypography::typesetSpans(
        block.spans, ULManuscriptTypography::rulesOfLanguage(language));
    QCOMPARE(block.plainText(), book);
    // The same rules for a title, which is one run.
    if (!page.contains(u'`') && !page.contains(u'[') && !page.contains(u'*') &&
        !page.contains(u"https"))
        QCOMPARE(ULManuscriptTypography::typesetText(
                     page, ULManuscriptTypography::rulesOfLanguage(language)),
                 book);
}

// The title page's count is the words a reader reads: a link's words, not its address; an
// image's text; no comment.
void tst_Manuscript::bookWordCount_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<quint64>("words");
    QTest::newRow("emphasis") << u"Texte *italique* et **gras**."_qs << quint64(4);
    // Two words: "Par" and "l'autrice", the elided article counting with its noun. The address
    // adds none.
    QTest::newRow("a link's words")
        << u"Par [l'autrice](https://exemple.fr/claire-morvan/livres)."_qs << quint64(2);
    QTest::newRow("an image's text") << u"![Le phare de Pern](images/pern.png)"_qs << quint64(4);
    // "Un" and "Deux". Both forms of comment are left out, the one on its own lines and the one at
    // the end of a sentence.
    QTest::newRow("a comment") << u"Un.\n\n<!-- trois mots privés -->\n\nDeux <!-- non -->"_qs
                               << quint64(2);
    QTest::newRow("a cross-reference") << u"[[Yann Kervella]] arrive."_qs << quint64(3);
    // "Une note" and "Deux mots" make four; the figure printed for the call and before the note
    // adds nothing.
    QTest::newRow("a footnote's text, not its number")
        << u"Une note[^1].\n\n[^1]: Deux mots."_qs << quint64(4);
    QTest::newRow("the chapter's title is not counted") << u"# Le titre\n\nUn."_qs << quint64(1);
}

void tst_Manuscript::bookWordCount()
{
    QFETCH(QString, page);
    QFETCH(quint64, words);
    QCOMPARE(ULManuscriptBuilder::chapterFromMarkdown(page, u"T"_qs).wordCount, words);
}

// A picture travels with the book only from inside the notebook, links followed; any other
// leaves its text and a warning.
void tst_Manuscript::imagesInsideTheNotebookOnly()
{
    QTemporaryDir dir;
    // Seven pictures: two names for one good file, one that is missing, one on the web, one above
    // the notebook, one that is a link and one that is not a picture. Paths start from the page's
    // folder, so ../../ leads out of the notebook.
    const QString root =
        notebook(dir, {{u"01 - Un.md"_qs,
                        u"![Plan](plan.png) ![Encore](./plan.png) ![Absente](absente.png) "
                        "![Distante](https://ex.fr/a.png) ![Dehors](../../dehors.png) "
                        "![Lien](lien.png) ![Texte](faux.png)"_qs}});
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(root + u"/Livre/plan.png"_qs));
    QVERIFY(picture.save(dir.path() + u"/dehors.png"_qs));
    // The link's name is inside the notebook but the file it leads to is not, and the latter
    // decides.
    QVERIFY(QFile::link(dir.path() + u"/dehors.png"_qs, root + u"/Livre/lien.png"_qs));
    QVERIFY(writeBytes(root + u"/Livre/faux.png"_qs, "pas une image"));
    ULManuscript book;
    QVERIFY(ULManuscriptBuilder::build(root, {root + u"/Livre/01 - Un.md"_qs}, &book));
    // Plan and Encore spell one path in two ways, so a single picture is carried for both.
    QCOMPARE(book.images.size(), 1);
    QCOMPARE(book.images.first().width, 8);
    QCOMPARE(book.images.first().mediaType, u"image/png"_qs);
    const QList<ULManuscriptBlock> &blocks = book.chapters.first().blocks;
    // The two good pictures become a block each. The five refused ones leave their texts together
    // in one paragraph, which is the third.
    QCOMPARE(blocks.size(), 3);
    QCOMPARE(int(blocks.at(0).kind), int(ULManuscriptBlock::Image));
    QCOMPARE(blocks.at(0).plainText(), u"Plan"_qs);
    QCOMPARE(blocks.at(1).image, 0); // the same file is carried once
    QCOMPARE(blocks.at(2).plainText(), u"Absente Distante Dehors Lien Texte"_qs);
    // One warning for each refused picture, with the name as the page wrote it.
    QCOMPARE(book.warnings.size(), 5);
    for (const char *name :
         {"absente.png", "https://ex.fr/a.png", "dehors.png", "lien.png", "faux.png"})
        QVERIFY2(book.warnings.join(u'\n').contains(QLatin1String(name)),
                 qPrintable(book.warnings.join(u'\n')));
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
    QCOMPARE(book.authorSurname(), u"Le Bihan"_qs);
    // The address is cut at its semicolon and the mail address follows as one more line.
    QCOMPARE(book.contactLines,
             (QStringList{u"3 rue du Port"_qs, u"29242 Ouessant"_qs, u"anne@example.org"_qs}));
    QVERIFY(book.identifier.startsWith(u"urn:uuid:"));
    ULManuscript again;
    // Built without pages: title, language and identifier come from projet.md alone. The
    // identifier has to be the same on each build, so it cannot be drawn at random or from the
    // pages chosen.
    QVERIFY(ULManuscriptBuilder::build(root, {}, &again));
    QCOMPARE(again.identifier, book.identifier);

    // The title changes, a language is added and the author is gone, so the identifier must change
    // as well. The underscore in en_US becomes the hyphen that language tags use.
    writeBytes(root + u"/projet.md"_qs, "---\ntitre: The Lighthouse\nlangue: en_US\n---\n");
    QVERIFY(ULManuscriptBuilder::build(root, {}, &again));
    QCOMPARE(again.language, u"en-US"_qs);
    QVERIFY(again.identifier != book.identifier);
    // A language named in words still gives a tag that validators accept.
    writeBytes(root + u"/projet.md"_qs, "---\ntitre: The Lighthouse\nlangue: English\n---\n");
    QVERIFY(ULManuscriptBuilder::build(root, {}, &again));
    QCOMPARE(again.language, u"en"_qs);
    // Quotes and a stray tag around the code are dropped, leaving a plain "fr".
    writeBytes(root + u"/projet.md"_qs, "---\ntitre: Le Phare\nlangue: \"fr\" <b>\n---\n");
    QVERIFY(ULManuscriptBuilder::build(root, {}, &again));
    QCOMPARE(again.language, u"fr"_qs);
}

// The running header's surname: particles and compound names stay whole.
void tst_Manuscript::authorSurname_data()
{
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("surname");
    QTest::newRow("plain") << u"Claire Morvan"_qs << QString() << u"Morvan"_qs;
    // The surname starts at the first particle, "de", and runs to the end, taking in "La" and the
    // elided "d'".
    QTest::newRow("particles and an elided one")
        << u"Marie-Hélène de La Tour d'Auvergne"_qs << QString() << u"de La Tour d'Auvergne"_qs;
    // "Le" counts as part of the surname although it has a capital, so small letters are not what
    // decides.
    QTest::newRow("a Breton article") << u"Anne Marie Le Bihan"_qs << QString() << u"Le Bihan"_qs;
    QTest::newRow("Dutch") << u"Jan van der Berg"_qs << QString() << u"van der Berg"_qs;
    QTest::newRow("an elided particle alone") << u"Jeanne d’Arc"_qs << QString() << u"d’Arc"_qs;
    // The author's name alone does not show that "Giscard" belongs to the surname; the short name
    // says so.
    QTest::newRow("the notebook's field wins")
        << u"Valéry Giscard d'Estaing"_qs << u"Giscard d'Estaing"_qs << u"Giscard d'Estaing"_qs;
    QTest::newRow("one word") << u"Colette"_qs << QString() << u"Colette"_qs;
    QTest::newRow("none") << u""_qs << QString() << QString();
}

void tst_Manuscript::authorSurname()
{
    QFETCH(QString, author);
    QFETCH(QString, shortName);
    QFETCH(QString, surname);
    QTemporaryDir dir;
    QString projet = u"---\ntitre: Le Phare\nauteur: "_qs + author + u'\n';
    // The line is written only when there is a value, so the other rows test a notebook that lacks
    // the field.
    if (!shortName.isEmpty())
        projet += u"nom-court: "_qs + shortName + u'\n';
    const QString root = notebook(dir, {{u"01 - Un.md"_qs, u"Texte."_qs}}, projet + u"---\n"_qs);
    ULManuscript book;
    QVERIFY(ULManuscriptBuilder::build(root, {}, &book));
    QCOMPARE(book.authorSurname(), surname);
}

void tst_Manuscript::wordCountRounded_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<quint64>("words");
    QTest::addColumn<QString>("text");
    // 12 would round to 0, so 100 is the least the text gives.
    QTest::newRow("short text is never none") << u"fr"_qs << quint64(12) << u"environ 100 mots"_qs;
    QTest::newRow("to the nearest hundred")
        << u"fr"_qs << quint64(12349) << u"environ 12\u00a0300 mots"_qs;
    // 80,050 lies midway and goes up to 80,100. The words and the separator follow the book's
    // language, not the interface, which is French here.
    QTest::newRow("half goes up") << u"en"_qs << quint64(80050) << u"about 80,100 words"_qs;
}

void tst_Manuscript::wordCountRounded()
{
    QFETCH(QString, language);
    QFETCH(quint64, words);
    QFETCH(QString, text);
    ULManuscript book;
    book.language = language;
    // The book's count comes from its chapters, so one empty chapter is added to carry the number.
    book.chapters.append(ULManuscriptChapter());
    book.chapters.last().wordCount = words;
    QCOMPARE(book.roundedWordCountText(), text);
}

void tst_Manuscript::defaultOrder_data()
{
    QTest::addColumn<QString>("epilogue");
    QTest::addColumn<bool>("last");
    QTest::newRow("Épilogue") << u"10 - Épilogue.md"_qs << true;
    QTest::newRow("with a subtitle") << u"10 - Épilogue - Dix ans après.md"_qs << true;
    QTest::newRow("after a colon") << u"10 - Epilogue : le phare.md"_qs << true;
    // The epilogue is known by a whole word. "Épilogues" is another word, so this page keeps the
    // place its number 10 gives it, before the unnumbered Annexe.
    QTest::newRow("a word that only begins so") << u"10 - Épilogues de ma vie.md"_qs << false;
}

void tst_Manuscript::defaultOrder()
{
    QFETCH(QString, epilogue);
    QFETCH(bool, last);
    QTemporaryDir dir;
    // The pages are empty because the order is worked out from the file names. The preface leads,
    // numbered pages come next, then the others; an epilogue goes last in spite of its number.
    const QString root = notebook(dir, {{u"02 - Deux.md"_qs, u""_qs},
                                        {u"01 - Un.md"_qs, u""_qs},
                                        {epilogue, u""_qs},
                                        {u"Annexe.md"_qs, u""_qs},
                                        {u"Préface.md"_qs, u""_qs}});
    QStringList names;
    for (const ULExportPage &page : ULExportOrder::currentOrder(root))
        names << page.fileName;
    const QStringList expected = last ? QStringList{u"Préface.md"_qs, u"01 - Un.md"_qs,
                                                    u"02 - Deux.md"_qs, u"Annexe.md"_qs, epilogue}
                                      : QStringList{u"Préface.md"_qs, u"01 - Un.md"_qs,
                                                    u"02 - Deux.md"_qs, epilogue, u"Annexe.md"_qs};
    QCOMPARE(names, expected);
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
    // 04 goes after 03, and 05 after 04, which is itself new: each added page can be the anchor of
    // the next.
    QTest::newRow("added page after the one before it, checked")
        << QStringList{u"Prologue.md"_qs,   u"01 - Un.md"_qs,     u"02 - Deux.md"_qs,
                       u"03 - Trois.md"_qs, u"04 - Quatre.md"_qs, u"05 - Cinq.md"_qs}
        << QStringList{u"02 - Deux.md"_qs,  u"-Prologue.md"_qs,   u"01 - Un.md"_qs,
                       u"03 - Trois.md"_qs, u"04 - Quatre.md"_qs, u"05 - Cinq.md"_qs};
    // Avant-propos comes before Prologue in the sidebar, so nothing precedes it and it goes to the
    // top, ahead of the saved first page, 02.
    QTest::newRow("added page without one before it goes first")
        << QStringList{u"Avant-propos.md"_qs, u"01 - Un.md"_qs, u"02 - Deux.md"_qs,
                       u"03 - Trois.md"_qs, u"Prologue.md"_qs}
        << QStringList{u"Avant-propos.md"_qs, u"02 - Deux.md"_qs, u"-Prologue.md"_qs,
                       u"01 - Un.md"_qs, u"03 - Trois.md"_qs};
    // In the sidebar the new page stands between Prologue and 01 - Un, so it follows Prologue
    // where the writer moved it. It is checked although Prologue is not.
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
    // With nothing saved yet this is the default order, Prologue, 01, 02, 03, on which the indexes
    // below depend.
    QList<ULExportPage> pages = ULExportOrder::currentOrder(root);
    std::swap(pages[0], pages[2]); // 02, 01, Prologue, 03
    std::swap(pages[1], pages[2]); // 02, Prologue, 01, 03
    pages[1].included = false;
    ULExportSettings settings;
    // A format other than the default, so that reading it back proves it came from the file.
    settings.format = u"odt"_qs;
    QVERIFY(ULExportOrder::save(root, pages, settings));

    // Turns the notebook into the row's list by deleting and creating pages behind the saved
    // order's back, as a file manager would.
    QDir book(root + u"/Livre"_qs);
    for (const QString &name : book.entryList(QDir::Files))
        if (!pagesNow.contains(name))
            QVERIFY(book.remove(name));
    for (const QString &name : pagesNow)
        if (!book.exists(name))
            writeBytes(book.filePath(name), "");

    ULExportSettings read;
    QStringList names;
    // Rebuilds the row's notation, with "-" before a page that is not included.
    for (const ULExportPage &page : ULExportOrder::currentOrder(root, &read))
        names << (page.included ? QString() : u"-"_qs) + page.fileName;
    QCOMPARE(names, expected);
    QCOMPARE(read.format, u"odt"_qs);
}

void tst_Manuscript::handEditedOrderEntries_data()
{
    QTest::addColumn<QByteArray>("entry"); // of "02 - Deux.md", after "01 - Un.md" unchecked
    QTest::addColumn<bool>("included");

    QTest::newRow("no check box: included") << QByteArray(R"({"file": "02 - Deux.md"})") << true;
    QTest::newRow("checked") << QByteArray(R"({"file": "02 - Deux.md", "included": true})")
                             << true;
    QTest::newRow("unchecked") << QByteArray(R"({"file": "02 - Deux.md", "included": false})")
                               << false;
    QTest::newRow("null: included")
        << QByteArray(R"({"file": "02 - Deux.md", "included": null})") << true;
    QTest::newRow("no boolean: included")
        << QByteArray(R"({"file": "02 - Deux.md", "included": "non"})") << true;
}

// An export.json written by hand or by an older version: only an explicit false leaves a page
// out of the book.
void tst_Manuscript::handEditedOrderEntries()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, included);
    const QList<ULExportPage> pages{{u"01 - Un.md"_qs, u"Un"_qs, true},
                                    {u"02 - Deux.md"_qs, u"Deux"_qs, true}};
    // The first page is unchecked in every row, which shows that an explicit false is obeyed even
    // where the tested entry counts as included.
    const QByteArray file =
        R"({"pages": [{"file": "01 - Un.md", "included": false}, )" + entry + "]}";
    // Works on the pages and the bytes given, so this test needs no notebook on disk.
    const QList<ULExportPage> order = ULExportOrder::applied(pages, file);
    QCOMPARE(order.size(), 2);
    QCOMPARE(order.at(0).included, false);
    QCOMPARE(order.at(1).fileName, u"02 - Deux.md"_qs);
    QCOMPARE(order.at(1).included, included);
}

void tst_Manuscript::writeProtectedNotebookKeepsNoOrder()
{
    QTemporaryDir dir;
    const QString root = notebook(dir, {{u"01 - Un.md"_qs, u""_qs}});
    // The folder can still be listed and entered, so the order can be read, but nothing can be
    // created in it. Such permissions hold back an ordinary user, not root.
    QVERIFY(QFile::setPermissions(root, QFile::ReadOwner | QFile::ExeOwner));
    ULError error;
    QVERIFY(
        !ULExportOrder::save(root, ULExportOrder::currentOrder(root), ULExportSettings(), &error));
    QCOMPARE(error.code, EACCES);
    // The failed save leaves no half-made folder either.
    QVERIFY(!QFile::exists(root + u"/.umberleaf"_qs));
    // Write permission is given back so that the temporary folder can delete what the notebook
    // holds.
    QVERIFY(QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// A runaway export.json is not read (as JSON it would take ten times its size): the export
// starts from the default order and settings.
void tst_Manuscript::oversizedOrderFileIsNotRead()
{
    QTemporaryDir dir;
    const QString root = notebook(dir, {{u"01 - Un.md"_qs, u""_qs}, {u"02 - Deux.md"_qs, u""_qs}});
    QByteArray bytes = R"({"format": "odt", "pages": [{"file": "02 - Deux.md"}]})";
    // Fills the file up to 8,388,609 bytes, one more than 8 << 20. Spaces after the closing brace
    // are valid JSON, so the size is the sole reason to turn the file down.
    bytes += QByteArray((8 << 20) - bytes.size() + 1, ' ');
    QVERIFY(QDir().mkpath(root + u"/.umberleaf"_qs));
    writeBytes(ULExportOrder::orderFileOfNotebook(root), bytes);
    ULExportSettings read;
    QStringList names;
    for (const ULExportPage &page : ULExportOrder::currentOrder(root, &read))
        names << page.fileName;
    // Had the file been read, 02 would come first and the format would be odt.
    QCOMPARE(names, (QStringList{u"01 - Un.md"_qs, u"02 - Deux.md"_qs}));
    QCOMPARE(read.format, ULExportSettings().format);
}

// The rows come from the writer's own list, so a format added there is tested without a change
// here.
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
    // The destination has a folder to itself, so the check at the end can ask for it to be empty,
    // which also rules out a temporary file left behind.
    const QString destination = dir.path() + u"/sortie/livre.out"_qs;
    QVERIFY(QDir().mkpath(dir.path() + u"/sortie"_qs));
    ULError error;
    QVERIFY(!ULExporter::exportBook(
        root, {root + u"/Livre/01 - Un.md"_qs, root + u"/Livre/02 - Deux.md"_qs},
        ULExportFormat(format), ULExportOptions(), destination, &error));
    // The first page is fine, so the name shows that the error speaks of the page that failed.
    QVERIFY2(error.description.contains(u"02 - Deux.md"), qPrintable(error.description));
    QCOMPARE(entries(dir.path() + u"/sortie"_qs), QStringList());
}

void tst_Manuscript::unwritableDestination()
{
    QTemporaryDir dir;
    const QString root = notebook(dir, {{u"01 - Un.md"_qs, u"# Un"_qs}});
    // An ordinary file stands where the destination's path needs a folder, so livre.epub cannot be
    // created below it.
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
    QStringList warnings;
    const QString destination = dir.path() + u"/livre.epub"_qs;
    // The book without its cover rather than no book: the writer is told why.
    QVERIFY(ULExporter::exportBook(root, {root + u"/Livre/01 - Un.md"_qs}, ULExportFormat::Epub,
                                   ULExportOptions(), destination, &error, {}, &warnings));
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(u"couverture.jpg"), qPrintable(warnings.first()));
    const QByteArray epub = readBytes(destination);
    QVERIFY(epub.startsWith("PK"));
    // A ZIP archive keeps the names of its entries as plain text even when their contents are
    // compressed, so a search through the raw bytes is enough.
    QVERIFY(!epub.contains("cover.xhtml"));
}

void tst_Manuscript::cancelLeavesNothing()
{
    QTemporaryDir dir;
    const QString root =
        notebook(dir, {{u"01 - Un.md"_qs, u"# Un"_qs}, {u"02 - Deux.md"_qs, u""_qs}});
    const QString destination = dir.path() + u"/livre.docx"_qs;
    // An earlier export is at the destination. It has to survive the cancel, so the new book may
    // not be written over it before it is complete.
    writeBytes(destination, "the previous export");
    ULError error;
    int calls = 0;
    // The callback says yes twice and no at its third call, so the export is stopped after it has
    // begun and not before.
    QVERIFY(!ULExporter::exportBook(
        root, ULExportOrder::includedPaths(root, ULExportOrder::currentOrder(root)),
        ULExportFormat::Docx, ULExportOptions(), destination, &error,
        [&calls](int, int) { return ++calls < 3; }));
    // A null error is how the caller tells a cancel from a failure, as both return false.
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
    // Takes what follows the doctype and gives it to a strict XML reader, which would report a
    // leftover control character or an unclosed tag.
    QXmlStreamReader reader(html.section(u"<!DOCTYPE html>"_qs, 1));
    // atEnd() is also true after an error, so the loop ends on a broken document and the check
    // below reports it.
    while (!reader.atEnd())
        reader.readNext();
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
}

// A core application without a display is enough here, as no test opens a window.
QTEST_GUILESS_MAIN(tst_Manuscript)
#include "tst_manuscript.moc"
