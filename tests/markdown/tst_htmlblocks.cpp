/*
 * Checks a small HTML reader that works on text: it cuts a fragment into its top-level blocks,
 * takes the language, style sheet and content out of a whole page, recognizes a paragraph, and
 * rewrites the strings of CSS "content" properties. The tables concentrate on markup that a plain
 * text search would misread, such as tags inside comments, attribute values or style elements, and
 * on input that stops before it is complete.
 */
#include "ULHTMLBlocks.h"

#include <QtTest>

class TestHTMLBlocks : public QObject
{
    Q_OBJECT

private slots:
    void topLevelBlocks_data();
    void topLevelBlocks();
    void parseDocument_data();
    void parseDocument();
    void beginsWithParagraph_data();
    void beginsWithParagraph();
    void normalizedStyleSheet_data();
    void normalizedStyleSheet();
};

void TestHTMLBlocks::topLevelBlocks_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QStringList>("blocks");
    // The line feed after a closing tag goes with the block before it. No text is left between two
    // blocks, so joining them needs no separator.
    QTest::newRow("paragraphs, each with its line end")
        << "<p>un</p>\n<p>deux</p>\n"
        << QStringList{"<p>un</p>\n", "<p>deux</p>\n"};
    QTest::newRow("a rule between paragraphs")
        << "<p>a</p>\n<hr>\n<p>b</p>\n"
        << QStringList{"<p>a</p>\n", "<hr>\n", "<p>b</p>\n"};
    // The first closing tag ends the inner quote only. The cut has to wait for the second, when
    // the nesting is back to zero.
    QTest::newRow("a nested quote is one block")
        << "<blockquote>\n<p>a</p>\n<blockquote>\n<p>b</p>\n</blockquote>\n</blockquote>\n<p>c</p>"
        << QStringList{"<blockquote>\n<p>a</p>\n<blockquote>\n<p>b</p>\n</blockquote>\n"
                       "</blockquote>\n",
                       "<p>c</p>"};
    QTest::newRow("inline elements stay inside their paragraph")
        << "<p>a <strong>b</strong> <a href=\"x\">c</a></p>\n<ul>\n<li>d</li>\n</ul>\n"
        << QStringList{"<p>a <strong>b</strong> <a href=\"x\">c</a></p>\n",
                       "<ul>\n<li>d</li>\n</ul>\n"};
    QTest::newRow("a quoted > in an attribute does not end the tag")
        << "<p title=\"a > b\">x</p><p>y</p>"
        << QStringList{"<p title=\"a > b\">x</p>", "<p>y</p>"};
    // If the "<p>" in the comment counted as an opening tag, the single "</p>" would close the
    // wrong element and the comment would not be cut off on its own.
    QTest::newRow("a comment is a piece of its own")
        << "<!-- <p> -->\n<p>x</p>" << QStringList{"<!-- <p> -->\n", "<p>x</p>"};
    QTest::newRow("text before an element")
        << "libre <p>x</p>" << QStringList{"libre ", "<p>x</p>"};
    // A second "<p>" does not close the first, as it would in a browser. It nests, nothing closes
    // it, and the whole rest is one block.
    QTest::newRow("an unclosed element runs to the end") << "<p>a<p>b" << QStringList{"<p>a<p>b"};
    // The text is cut before the "<" and again before the "b". Where the cuts fall matters less
    // than that no character is lost.
    QTest::newRow("a lone < is text") << "a < b" << QStringList{"a ", "< ", "b"};
    QTest::newRow("nothing") << "" << QStringList{};
}

void TestHTMLBlocks::topLevelBlocks()
{
    QFETCH(QString, fragment);
    QFETCH(QStringList, blocks);
    QStringList found;
    // The blocks come as views, not strings, so they are copied here while fragment is still
    // alive.
    for (QStringView block : ULHTMLBlocks::topLevelBlocks(fragment))
        found.append(block.toString());
    QCOMPARE(found, blocks);
    // The pieces always give the fragment back.
    QCOMPARE(found.join(QString()), fragment);
}

void TestHTMLBlocks::parseDocument_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("styleSheet");
    // True when the element with the wanted id was found. The content column is then what that
    // element holds, without its own tags; otherwise it is what the body holds.
    QTest::addColumn<bool>("hasContent");
    QTest::addColumn<QString>("content");
    // The line feed before the closing "</div>" belongs to the content and is kept.
    QTest::newRow("the preview's own document")
        << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><style>p { x: 1; }"
           "</style></head><body><div id=\"contenu\"><p>a</p>\n</div></body></html>"
        << "en"
        << "p { x: 1; }" << true << "<p>a</p>\n";
    // Of the three "</div>", the first two close the inner elements and the third the content, so
    // "b" is inside and the paragraph after it is not.
    QTest::newRow("nested divs inside the content element")
        << "<html><body><div id=\"contenu\"><div><div>a</div></div>b</div><p>after</p>"
           "</body></html>"
        << ""
        << "" << true << "<div><div>a</div></div>b";
    QTest::newRow("a document without the element shows its body")
        << "<html lang='fr'><body class=\"x\"><p>autre</p></body></html>"
        << "fr"
        << "" << false << "<p>autre</p>";
    // Here id="contenu" is text within a single-quoted title. Attributes have to be read one by
    // one, since a search for the string would find an element that does not exist.
    QTest::newRow("the id inside another attribute's value is not the element")
        << "<html><body><p title='id=\"contenu\"'>a</p></body></html>"
        << ""
        << "" << false << "<p title='id=\"contenu\"'>a</p>";
    // The text of a style element runs to "</style>" whatever it contains, so the div in this CSS
    // string opens nothing and the body is used.
    QTest::newRow("a style element's text is not markup")
        << "<html><head><style>a:after { content: \"<div id=contenu>\"; }</style></head>"
           "<body>b</body></html>"
        << ""
        << "a:after { content: \"<div id=contenu>\"; }" << false << "b";
    // A page cut off in the middle still shows what it has, with the element reported as found.
    QTest::newRow("an unclosed content element runs to the end")
        << "<html><body><div id=\"contenu\"><p>a"
        << ""
        << "" << true << "<p>a";
}

void TestHTMLBlocks::parseDocument()
{
    QFETCH(QString, html);
    QFETCH(QString, language);
    QFETCH(QString, styleSheet);
    QFETCH(bool, hasContent);
    QFETCH(QString, content);
    const ULHTMLBlocks::Document document =
        ULHTMLBlocks::parseDocument(html, QStringLiteral("contenu"));
    QCOMPARE(document.language, language);
    QCOMPARE(document.styleSheet, styleSheet);
    QCOMPARE(document.hasContentElement, hasContent);
    QCOMPARE(document.content, content);
}

void TestHTMLBlocks::beginsWithParagraph_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<bool>("paragraph");
    QTest::newRow("paragraph") << "<p>a</p>\n" << true;
    QTest::newRow("paragraph with a class") << "<p class=\"vide\">a</p>" << true;
    // "<pre>" and "<param>" also begin with "<p": the whole tag name has to be compared, up to a
    // space or the ">".
    QTest::newRow("preformatted") << "<pre><code>a</code></pre>" << false;
    QTest::newRow("param") << "<param>" << false;
    QTest::newRow("heading") << "<h2>a</h2>" << false;
    QTest::newRow("text") << "p" << false;
}

void TestHTMLBlocks::beginsWithParagraph()
{
    QFETCH(QString, block);
    QFETCH(bool, paragraph);
    QCOMPARE(ULHTMLBlocks::beginsWithParagraph(block), paragraph);
}

void TestHTMLBlocks::normalizedStyleSheet_data()
{
    // In the "content" strings, escapes become the characters they name and the quotes become
    // double quotes. The doubled backslashes are C++ spelling: '\\2766' is the CSS text \2766.
    QTest::addColumn<QString>("css");
    QTest::addColumn<QString>("normalized");
    QTest::newRow("the scene-break ornament")
        << "hr:after { content: '\\2766'; color: #9e3434; }"
        << QString::fromUtf8("hr:after { content: \"\u2766\"; color: #9e3434; }");
    // The space after the digits ends the escape and is part of it, so no space remains between
    // the dash and the "x".
    QTest::newRow("an escape ended by a space")
        << "a:before{content:'\\2014 x'}" << QString::fromUtf8("a:before{content:\"\u2014x\"}");
    // 1F600 does not fit in one 16-bit QChar and has to become a surrogate pair.
    QTest::newRow("a character above the first plane")
        << "a:before{content:'\\1F600'}" << QString::fromUtf8("a:before{content:\"\U0001F600\"}");
    // The space matters here, as "b" is a hexadecimal digit too: without it, \41b would be a
    // single character, 41B, instead of "A" followed by "b".
    QTest::newRow("double quotes are read the same way") << "a:before{content:\"\\41 b\"}"
                                                         << "a:before{content:\"Ab\"}";
    // The apostrophe needs no backslash once the string is in double quotes, and must not end the
    // string while it is read.
    QTest::newRow("an escaped quote") << "a:before{content:'l\\'eau'}"
                                      << "a:before{content:\"l'eau\"}";
    // Single quotes outside "content" stay single, around a font name as well as in url().
    QTest::newRow("other properties are left alone")
        << "p { font: 12px 'Lucida Grande'; background: url('a.png'); }"
        << "p { font: 12px 'Lucida Grande'; background: url('a.png'); }";
    // The property name has to match as a whole, although "x-content" ends with the same letters.
    QTest::newRow("a name that only contains the word") << "p { x-content: 'a'; }"
                                                        << "p { x-content: 'a'; }";
    // The missing quote is added at the end of the text; the missing brace is not.
    QTest::newRow("an unfinished string") << "a:after{content:'abc"
                                          << "a:after{content:\"abc\"";
}

void TestHTMLBlocks::normalizedStyleSheet()
{
    QFETCH(QString, css);
    QFETCH(QString, normalized);
    QCOMPARE(ULHTMLBlocks::normalizedStyleSheet(css), normalized);
}

QTEST_GUILESS_MAIN(TestHTMLBlocks)
#include "tst_htmlblocks.moc"
