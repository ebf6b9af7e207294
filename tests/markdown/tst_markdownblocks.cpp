/*
 * Compares the exact HTML, line feeds included, that ULMarkdown gives for small pages. Most rows
 * go through HTMLFromMarkdown(), which handles front matter, line ends and the text shown for an
 * empty page around the block grammar; blocksFromLines() calls the grammar directly. The interface
 * language is shared by all the tests of the process: initTestCase() sets it to French, and
 * placeholder(), which changes it, puts French back.
 */
#include "ULLocalization.h"
#include "ULMarkdown.h"

#include <QTest>

// The block grammar, through the whole conversion of a page: which rule takes a line, how pending
// paragraphs, quotes, lists and code are closed, and what the page as a whole turns into.
class tst_MarkdownBlocks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void blocks_data();
    void blocks();
    void frontMatter_data();
    void frontMatter();
    void placeholder_data();
    void placeholder();
    void blocksFromLines();
    void joinedLines_data();
    void joinedLines();
    void deeplyNestedQuotes_data();
    void deeplyNestedQuotes();
};

void tst_MarkdownBlocks::initTestCase()
{
    // A page with nothing to show gives a translated sentence, so the language must not be left to
    // the machine that runs the tests.
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
}

void tst_MarkdownBlocks::blocks_data()
{
    // In the expected HTML, each block ends with a line feed, and a line break inside a paragraph
    // is "<br>" followed by one. Several rows depart from CommonMark on purpose, so that standard
    // is no guide to changing them.
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("html");

    // Paragraphs
    QTest::newRow("paragraph: heading, empty line and emphasis")
        << u"# Titre\n\nTexte *italique* et **gras**."_qs
        << u"<h1>Titre</h1>\n<p>Texte <em>italique</em> et <strong>gras</strong>.</p>\n"_qs;
    // Trimming takes tabs and the no-break space as well as plain spaces, at both ends of each
    // line.
    QTest::newRow("paragraph: lines are hard breaks and are trimmed")
        << u"  ligne un  \n\tligne deux\u00a0\n\nautre"_qs
        << u"<p>ligne un<br>\nligne deux</p>\n<p>autre</p>\n"_qs;
    // CommonMark would make a code block of four leading spaces. Here a fence is the way to write
    // code, and indentation is trimmed like any other.
    QTest::newRow("paragraph: indented text is not code")
        << u"    x = 1"_qs << u"<p>x = 1</p>\n"_qs;
    QTest::newRow("paragraph: several empty lines make no empty paragraph")
        << u"a\n\n\n\nb\n"_qs << u"<p>a</p>\n<p>b</p>\n"_qs;
    // CommonMark would turn "Titre" into a heading. Here the dashes close the pending paragraph
    // and stand as a rule of their own.
    QTest::newRow("paragraph: underline is a rule, not a heading")
        << u"Titre\n---"_qs << u"<p>Titre</p>\n<hr>\n"_qs;

    // Headings
    QTest::newRow("heading: closing hashes dropped")
        << u"## Titre ##"_qs << u"<h2>Titre</h2>\n"_qs;
    // The hashes at the end go whatever comes before them, so "C#" loses its own.
    QTest::newRow("heading: closing hashes dropped without a space")
        << u"# C#"_qs << u"<h1>C</h1>\n"_qs;
    QTest::newRow("heading: level six") << u"###### six"_qs << u"<h6>six</h6>\n"_qs;
    // A heading takes one to six hashes. The seventh makes the line ordinary text, and its hashes
    // are kept.
    QTest::newRow("heading: seven hashes is text")
        << u"####### sept"_qs << u"<p>####### sept</p>\n"_qs;
    QTest::newRow("heading: no space is text") << u"#Titre"_qs << u"<p>#Titre</p>\n"_qs;
    // With no text after it, the hash is not a heading marker. The line falls through to the
    // paragraph rule, which trims it.
    QTest::newRow("heading: a lone hash is text") << u"  #  "_qs << u"<p>#</p>\n"_qs;
    QTest::newRow("heading: a tab separates") << u"#\tTitre"_qs << u"<h1>Titre</h1>\n"_qs;
    // The first hash has a space and something after it, so this is a heading. The second is then
    // dropped as a closing hash, which leaves the heading empty.
    QTest::newRow("heading: only closing hashes") << u"# #"_qs << u"<h1></h1>\n"_qs;
    QTest::newRow("heading: inline markup inside")
        << u"### Le *titre* & `code`"_qs
        << u"<h3>Le <em>titre</em> &amp; <code>code</code></h3>\n"_qs;
    QTest::newRow("heading: ends the paragraph and the list")
        << u"texte\n# T\n- a\n## U"_qs
        << u"<p>texte</p>\n<h1>T</h1>\n<ul>\n<li>a</li>\n</ul>\n<h2>U</h2>\n"_qs;

    // Rules
    QTest::newRow("rule: the four spellings")
        << u"* * *\n---\n___\n- - -"_qs << u"<hr>\n<hr>\n<hr>\n<hr>\n"_qs;
    // This line also reads as a bullet, a space and some text, so the rule has to be tried before
    // the list. The same goes for "* * *" and "- - -" above.
    QTest::newRow("rule: long and spaced") << u"*  *   *****"_qs << u"<hr>\n"_qs;
    // Three markers are the minimum, and they must all be the same character, as the next row
    // shows.
    QTest::newRow("rule: two markers are text") << u"**"_qs << u"<p>**</p>\n"_qs;
    QTest::newRow("rule: mixed markers are text") << u"-*-"_qs << u"<p>-*-</p>\n"_qs;
    QTest::newRow("rule: ends a list")
        << u"- a\n***\n- b"_qs << u"<ul>\n<li>a</li>\n</ul>\n<hr>\n<ul>\n<li>b</li>\n</ul>\n"_qs;

    // Lists
    QTest::newRow("list: bulleted then numbered then text")
        << u"- a\n- b\n1. c\n2) d\nfin"_qs
        << u"<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n<ol>\n<li>c</li>\n<li>d</li>\n</ol>\n"
           u"<p>fin</p>\n"_qs;
    // A list stays open as long as its kind, bulleted or numbered, is the same; which bullet is
    // used makes no difference.
    QTest::newRow("list: the three bullets share one list")
        << u"- a\n* b\n+ c"_qs << u"<ul>\n<li>a</li>\n<li>b</li>\n<li>c</li>\n</ul>\n"_qs;
    // The empty line closes the list, so the next item opens another one, where CommonMark would
    // go on with the same list.
    QTest::newRow("list: an empty line starts a new list")
        << u"- a\n\n- b"_qs << u"<ul>\n<li>a</li>\n</ul>\n<ul>\n<li>b</li>\n</ul>\n"_qs;
    // There are no nested lists: the indentation is dropped and the item joins the list already
    // open.
    QTest::newRow("list: an indented item stays in the list")
        << u"- a\n    - b"_qs << u"<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n"_qs;
    QTest::newRow("list: an item ends the paragraph")
        << u"texte\n- a"_qs << u"<p>texte</p>\n<ul>\n<li>a</li>\n</ul>\n"_qs;
    // Text on the line after an item is not added to it. It closes the list and starts a
    // paragraph.
    QTest::newRow("list: no lazy continuation")
        << u"1. a\nsuite"_qs << u"<ol>\n<li>a</li>\n</ol>\n<p>suite</p>\n"_qs;
    // An item needs text after its marker. Without any, the line is a paragraph, trimmed to its
    // dash.
    QTest::newRow("list: a bullet without text is text") << u"- "_qs << u"<p>-</p>\n"_qs;
    QTest::newRow("list: a number without a space is text")
        << u"1.a\n2."_qs << u"<p>1.a<br>\n2.</p>\n"_qs;
    // The "x" keeps this from being a rule, so the list rule takes the line and removes the first
    // dash alone.
    QTest::newRow("list: a rule-like item keeps its dashes")
        << u"- - - x"_qs << u"<ul>\n<li>- - x</li>\n</ul>\n"_qs;
    // An Arabic-Indic three, a fullwidth one and a mathematical bold one, the last a surrogate
    // pair. They mark items, but the list has no start attribute although it opens with a three,
    // unlike "3." below.
    QTest::newRow("list: any decimal digits number an item")
        << u"\u0663. trois\n\uff11) un\n\U0001D7CF. deux"_qs
        << u"<ol>\n<li>trois</li>\n<li>un</li>\n<li>deux</li>\n</ol>\n"_qs;
    // A list that does not begin at 1 keeps its first number; nothing else of the line changes.
    QTest::newRow("list: a year begins a paragraph")
        << u"1914. La guerre éclate."_qs
        << u"<ol start=\"1914\">\n<li>La guerre éclate.</li>\n</ol>\n"_qs;
    // The start comes from the item that opens the list. The 7 is read as a marker and then
    // ignored, so a browser numbers the items 3 and 4.
    QTest::newRow("list: its first number, not the next ones")
        << u"3. c\n7) d"_qs << u"<ol start=\"3\">\n<li>c</li>\n<li>d</li>\n</ol>\n"_qs;
    QTest::newRow("list: zero") << u"0. z"_qs << u"<ol start=\"0\">\n<li>z</li>\n</ol>\n"_qs;
    // The attribute carries the value, not the digits as typed: 007 gives 7.
    QTest::newRow("list: leading zeros")
        << u"007. b"_qs << u"<ol start=\"7\">\n<li>b</li>\n</ol>\n"_qs;
    // Ten digits still mark an item, but the start is left out. Nine digits reach 999999999, which
    // a 32-bit integer holds; ten may not fit.
    QTest::newRow("list: more than nine digits keep no number")
        << u"1234567890. x"_qs << u"<ol>\n<li>x</li>\n</ol>\n"_qs;
    // The change of kind closes the bulleted list, and the 2 opens a list of its own, so it counts
    // as a first number.
    QTest::newRow("list: a new list after a bulleted one keeps its number")
        << u"- a\n2. b"_qs << u"<ul>\n<li>a</li>\n</ul>\n<ol start=\"2\">\n<li>b</li>\n</ol>\n"_qs;
    QTest::newRow("list: a no-break space separates")
        << u"-\u00a0a"_qs << u"<ul>\n<li>a</li>\n</ul>\n"_qs;

    // Quotes
    QTest::newRow("quote: lines, empty line and nested quote")
        << u"> cite\n>suite\n>\n> > imbriqué\nhors"_qs
        << u"<blockquote>\n<p>cite<br>\nsuite</p>\n<blockquote>\n<p>imbriqué</p>\n"
           u"</blockquote>\n</blockquote>\n<p>hors</p>\n"_qs;
    // One of the three spaces goes with the marker and the other two are trimmed by the paragraph.
    // The row with a fence inside a quote, further down, is where the remaining two can be seen.
    QTest::newRow("quote: only one space is removed")
        << u">   retrait"_qs << u"<blockquote>\n<p>retrait</p>\n</blockquote>\n"_qs;
    QTest::newRow("quote: holds a list and a heading")
        << u"> # T\n> - a\n> - b"_qs
        << u"<blockquote>\n<h1>T</h1>\n<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n</blockquote>\n"_qs;
    // A line without a marker ends the quote, even directly below it: "texte" is not taken in as a
    // continuation, as it would be in CommonMark.
    QTest::newRow("quote: ends the list and the paragraph before it")
        << u"- a\n> q\ntexte\n> r"_qs
        << u"<ul>\n<li>a</li>\n</ul>\n<blockquote>\n<p>q</p>\n</blockquote>\n<p>texte</p>\n"
           u"<blockquote>\n<p>r</p>\n</blockquote>\n"_qs;
    QTest::newRow("quote: a list item after it")
        << u"> q\n- a"_qs
        << u"<blockquote>\n<p>q</p>\n</blockquote>\n<ul>\n<li>a</li>\n</ul>\n"_qs;
    // The fence has no marker, so the quote is closed before the code block opens, and the code
    // lands after it rather than inside.
    QTest::newRow("quote: closed by a fence")
        << u"> q\n```\nc\n```"_qs
        << u"<blockquote>\n<p>q</p>\n</blockquote>\n<pre><code>c</code></pre>\n"_qs;
    // An empty line with no ">" separates two quotes, while a bare ">" ends a paragraph inside the
    // same quote.
    QTest::newRow("quote: closed by an empty line")
        << u"> q\n\n> r"_qs
        << u"<blockquote>\n<p>q</p>\n</blockquote>\n<blockquote>\n<p>r</p>\n</blockquote>\n"_qs;
    // The quote is written even though it holds nothing, but no empty paragraph is put inside it.
    QTest::newRow("quote: only a marker") << u">"_qs << u"<blockquote>\n</blockquote>\n"_qs;
    // The end of the quote also ends the fence left open in it, so "hors" is a paragraph outside.
    // Of the three spaces after the marker, one is removed and two stay, as code is not trimmed.
    QTest::newRow("quote: holds a fence that is never closed")
        << u"> ```\n>   a < b\nhors"_qs
        << u"<blockquote>\n<pre><code>  a &lt; b</code></pre>\n</blockquote>\n<p>hors</p>\n"_qs;

    // Code
    QTest::newRow("code: language ignored, indentation kept, text escaped")
        << u"```python\nif a < b:\n    x = 1\n```"_qs
        << u"<pre><code>if a &lt; b:\n    x = 1</code></pre>\n"_qs;
    QTest::newRow("code: empty block") << u"```\n```"_qs << u"<pre><code></code></pre>\n"_qs;
    // Inside the fence, empty lines, trailing spaces and the markers of other blocks are plain
    // text, and the end of the page closes the block.
    QTest::newRow("code: an unclosed fence takes the rest")
        << u"avant\n```\n# pas un titre\n\n> pas une citation  "_qs
        << u"<p>avant</p>\n<pre><code># pas un titre\n\n&gt; pas une citation  </code></pre>\n"_qs;
    // The closing fence may be indented and followed by text, which is dropped: "fin" appears
    // nowhere, and "b" is already outside the block.
    QTest::newRow("code: indented fences, and a closing fence with text")
        << u"  ```\n\ta\n   ```fin\nb"_qs << u"<pre><code>\ta</code></pre>\n<p>b</p>\n"_qs;
    QTest::newRow("code: a fence ends the list")
        << u"- a\n```\nx\n```\n- b"_qs
        << u"<ul>\n<li>a</li>\n</ul>\n<pre><code>x</code></pre>\n<ul>\n<li>b</li>\n</ul>\n"_qs;
    QTest::newRow("code: no inline markup inside")
        << u"```\n*a* `b` [c](d)\n```"_qs << u"<pre><code>*a* `b` [c](d)</code></pre>\n"_qs;

    // Line ends: CR LF pairs become LF before the grammar runs; a lone CR is kept, untrimmed,
    // and is a line terminator for the expressions' "." and "$".
    QTest::newRow("CR: pairs are line feeds")
        << u"# T\r\n\r\n- a\r\n- b\r\n"_qs
        << u"<h1>T</h1>\n<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n"_qs;
    // Neither CR belongs to a pair, so this is one line. Both are kept, the one at the end
    // included, since trimming does not touch CR.
    QTest::newRow("CR: a lone one stays in the paragraph")
        << u"a\rb\r"_qs << u"<p>a\rb\r</p>\n"_qs;
    // The CR is followed by a line feed, so the two become one and the page reads "a", an empty
    // line, "b".
    QTest::newRow("CR: a lone one is not an empty line")
        << u"a\n\r\nb"_qs << u"<p>a</p>\n<p>b</p>\n"_qs;
    // Neither of these is followed by a line feed. The second line is therefore "\r\rb", which is
    // not empty and goes on with the paragraph.
    QTest::newRow("CR: alone on a line is paragraph text")
        << u"a\n\r\rb"_qs << u"<p>a<br>\n\r\rb</p>\n"_qs;
    QTest::newRow("CR: emphasis does not cross it") << u"*a\rb*"_qs << u"<p>*a\rb*</p>\n"_qs;
    QTest::newRow("CR: ends a heading's text") << u"# Titre\r"_qs << u"<h1>Titre</h1>\n"_qs;
    // The final CR is left out of the item's text, whereas the paragraph above keeps its own.
    QTest::newRow("CR: at the end of an item is dropped")
        << u"- a\r"_qs << u"<ul>\n<li>a</li>\n</ul>\n"_qs;
    // The text of an item cannot run past a CR, so the list rule does not match the line and it
    // goes to the paragraph rule, dash included.
    QTest::newRow("CR: inside an item makes it text") << u"- a\rb"_qs << u"<p>- a\rb</p>\n"_qs;
}

void tst_MarkdownBlocks::blocks()
{
    QFETCH(QString, markdown);
    QFETCH(QString, html);
    QCOMPARE(ULMarkdown::HTMLFromMarkdown(markdown), html);
}

// A notebook whose pages are hard-wrapped ("retours: joints") joins a paragraph's lines into
// one, so that emphasis runs across them; kept, each is a break as always.
void tst_MarkdownBlocks::joinedLines_data()
{
    // Each page is converted both ways. The two results differ in what inline markup gets to see:
    // single lines when breaks are kept, the whole paragraph once it is joined.
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("joined");
    // Lines are trimmed before they are joined, so the indentation of the second one does not add
    // to the single space put between them.
    QTest::newRow("paragraph") << u"ligne un\n  ligne deux\nligne trois"_qs
                               << u"<p>ligne un<br>\nligne deux<br>\nligne trois</p>\n"_qs
                               << u"<p>ligne un ligne deux ligne trois</p>\n"_qs;
    // Kept, each asterisk is alone on its line and stays as text. Joined, the pair is found
    // because the lines are put together before emphasis is looked for.
    QTest::newRow("emphasis across lines")
        << u"Elle *traversa\nla lande* seule."_qs
        << u"<p>Elle *traversa<br>\nla lande* seule.</p>\n"_qs
        << u"<p>Elle <em>traversa la lande</em> seule.</p>\n"_qs;
    QTest::newRow("inside a quote")
        << u"> un\n> deux"_qs << u"<blockquote>\n<p>un<br>\ndeux</p>\n</blockquote>\n"_qs
        << u"<blockquote>\n<p>un deux</p>\n</blockquote>\n"_qs;
    QTest::newRow("a code span across two lines, once joined")
        << u"a `b\nc` d"_qs << u"<p>a `b<br>\nc` d</p>\n"_qs
        << u"<p>a <code>b c</code> d</p>\n"_qs;
    // Joining stops at the empty line: it replaces breaks inside a paragraph, not the limit
    // between two.
    QTest::newRow("paragraphs stay apart")
        << u"un\n\ndeux"_qs << u"<p>un</p>\n<p>deux</p>\n"_qs << u"<p>un</p>\n<p>deux</p>\n"_qs;
}

void tst_MarkdownBlocks::joinedLines()
{
    QFETCH(QString, markdown);
    QFETCH(QString, kept);
    QFETCH(QString, joined);
    QCOMPARE(ULMarkdown::HTMLFromMarkdown(markdown, ULMarkdown::LineBreaks::Kept), kept);
    // Leaving out the second argument must mean Kept, which other tests here rely on.
    QCOMPARE(ULMarkdown::HTMLFromMarkdown(markdown), kept);
    QCOMPARE(ULMarkdown::HTMLFromMarkdown(markdown, ULMarkdown::LineBreaks::Joined), joined);
    // The field is read without regard to case or to spaces around it. Another word, or no value
    // at all, gives Kept.
    QCOMPARE(ULMarkdown::lineBreaksOfField(u" Joints "_qs), ULMarkdown::LineBreaks::Joined);
    QCOMPARE(ULMarkdown::lineBreaksOfField(u"gardés"_qs), ULMarkdown::LineBreaks::Kept);
    QCOMPARE(ULMarkdown::lineBreaksOfField(QString()), ULMarkdown::LineBreaks::Kept);
}

void tst_MarkdownBlocks::frontMatter_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("html");

    QTest::newRow("tags: trimmed, empty ones skipped, escaped")
        << u"---\ntags: a, b,, <c>\n---\n"_qs
        << u"<p class=\"tags\"><span class=\"tag\">a</span><span class=\"tag\">b</span>"
           u"<span class=\"tag\">&lt;c&gt;</span></p>\n"_qs;
    // A tags field with something in it, even just commas, gives a row. That row counts as output,
    // so the page is not treated as empty; compare the "tags:" with no value in
    // placeholder_data().
    QTest::newRow("tags: only commas still give the row, and no placeholder")
        << u"---\ntags: , ,\n---\n"_qs << u"<p class=\"tags\"></p>\n"_qs;
    // The field name is matched whatever its case, and the empty line between the front matter and
    // the body leaves nothing in the output.
    QTest::newRow("tags: followed by the body")
        << u"---\ntype: Personnage\nTags: Marc\n---\n\n# Marc\n"_qs
        << u"<p class=\"tags\"><span class=\"tag\">Marc</span></p>\n<h1>Marc</h1>\n"_qs;
    // The pairs have to become line feeds before the front matter is looked for, or "---\r" would
    // not be seen as its limit.
    QTest::newRow("tags: with CR LF line ends")
        << u"---\r\ntags: x\r\n---\r\nCorps\r\n"_qs
        << u"<p class=\"tags\"><span class=\"tag\">x</span></p>\n<p>Corps</p>\n"_qs;
    QTest::newRow("tags: a no-break space is trimmed")
        << u"---\ntags: \u00a0un\u00a0,deux\n---\n"_qs
        << u"<p class=\"tags\"><span class=\"tag\">un</span><span class=\"tag\">deux</span>"
           u"</p>\n"_qs;
    QTest::newRow("tags: other fields show nothing")
        << u"---\ntype: Note\n---\ntexte"_qs << u"<p>texte</p>\n"_qs;
    // With no closing "---", the first line is an ordinary rule and the field is the text of a
    // paragraph.
    QTest::newRow("tags: a block that is not closed is text")
        << u"---\ntags: a\ntexte"_qs << u"<hr>\n<p>tags: a<br>\ntexte</p>\n"_qs;
}

void tst_MarkdownBlocks::frontMatter()
{
    QFETCH(QString, markdown);
    QFETCH(QString, html);
    QCOMPARE(ULMarkdown::HTMLFromMarkdown(markdown), html);
}

void tst_MarkdownBlocks::placeholder_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("html");

    // These must match the localization table to the letter: the French sentence is the key, the
    // English one its translation.
    const QString fr = u"<p class=\"vide\">L'aperçu de votre texte apparaîtra ici.</p>"_qs;
    const QString en = u"<p class=\"vide\">A preview of your text will appear here.</p>"_qs;
    QTest::newRow("placeholder: null text, French") << u"fr"_qs << QString() << fr;
    QTest::newRow("placeholder: empty text, English") << u"en"_qs << u""_qs << en;
    // The ideographic space, U+3000, counts as blank like the others, so this page has no content.
    QTest::newRow("placeholder: spaces, tabs and empty lines")
        << u"fr"_qs << u" \t\n\n\u3000\n"_qs << fr;
    // Front matter alone does not make a page: with no tags to show and no body, the reader gets
    // the sentence.
    QTest::newRow("placeholder: front matter without tags")
        << u"en"_qs << u"---\ntype: Lieu\ntags:\n---\n\n"_qs << en;
}

void tst_MarkdownBlocks::placeholder()
{
    QFETCH(QString, language);
    QFETCH(QString, markdown);
    QFETCH(QString, html);
    ULLocalization::setCurrentLanguage(language);
    const QString result = ULMarkdown::HTMLFromMarkdown(markdown);
    // French is put back before the comparison, because a failed QCOMPARE returns at once and
    // would leave English to the tests that follow.
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    QCOMPARE(result, html);
}

void tst_MarkdownBlocks::blocksFromLines()
{
    // Called on lines directly, there is no front matter and no placeholder.
    QCOMPARE(ULMarkdown::blocksHTMLFromLines({}), QString());
    QCOMPARE(ULMarkdown::blocksHTMLFromLines({u""_qs, u"  "_qs}), QString());
    // The same three lines at the top of a page would be front matter and show a tag. Here the
    // grammar sees two rules around a paragraph.
    QCOMPARE(ULMarkdown::blocksHTMLFromLines({u"---"_qs, u"tags: a"_qs, u"---"_qs}),
             u"<hr>\n<p>tags: a</p>\n<hr>\n"_qs);
    // The third line has one marker fewer, which closes the inner quote but not the outer one. "c"
    // is a new paragraph there and does not continue "b".
    QCOMPARE(ULMarkdown::blocksHTMLFromLines({u"> a"_qs, u"> > b"_qs, u"> c"_qs}),
             u"<blockquote>\n<p>a</p>\n<blockquote>\n<p>b</p>\n</blockquote>\n<p>c</p>\n"
             u"</blockquote>\n"_qs);
}

void tst_MarkdownBlocks::deeplyNestedQuotes_data()
{
    QTest::addColumn<int>("markers");
    QTest::newRow("one level") << 1;
    // The limit is taken from ULMarkdown, so these three rows follow it if it changes.
    QTest::newRow("just under the cap") << ULMarkdown::MaximumQuoteDepth - 1;
    QTest::newRow("at the cap") << ULMarkdown::MaximumQuoteDepth;
    QTest::newRow("one past the cap") << ULMarkdown::MaximumQuoteDepth + 1;
    // Far more than a call stack, or a layout engine, would survive.
    QTest::newRow("a hundred thousand markers") << 100000;
}

void tst_MarkdownBlocks::deeplyNestedQuotes()
{
    QFETCH(int, markers);
    // Each ">" opens one more quote, up to the cap; the markers past it stay in the text.
    const QString markdown = QString(markers, u'>') + u"x\nfin"_qs;
    // Below the limit, each marker is a quote and the loop that writes "&gt;" does not run. One
    // past it, the last marker comes out as a single "&gt;" before the "x".
    const int depth = qMin(markers, ULMarkdown::MaximumQuoteDepth);
    QString expected;
    for (int i = 0; i < depth; ++i)
        expected += u"<blockquote>\n"_qs;
    expected += u"<p>"_qs;
    for (int i = depth; i < markers; ++i)
        expected += u"&gt;"_qs;
    expected += u"x</p>\n"_qs;
    // Each quote that was opened has to be closed before "fin", which has no marker and belongs
    // outside them all.
    for (int i = 0; i < depth; ++i)
        expected += u"</blockquote>\n"_qs;
    expected += u"<p>fin</p>\n"_qs;
    QCOMPARE(ULMarkdown::HTMLFromMarkdown(markdown), expected);
}

QTEST_GUILESS_MAIN(tst_MarkdownBlocks)
#include "tst_markdownblocks.moc"
