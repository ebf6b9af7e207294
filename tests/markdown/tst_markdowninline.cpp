/*
 * Checks how inline Markdown becomes HTML, from single spans up to whole pages. Text is escaped
 * first, then images, cross-references, links and emphasis are substituted in that order, so a
 * row's result often depends on which step came earlier. Fixed tables cover the known cases, and a
 * random test compares ULMarkdown::formattedSpan with a plain model built from ULEscapeHTML and
 * ULReplace. Further tables check which addresses may become links and where a space before
 * punctuation becomes a no-break space, both in a span and in full pages.
 */
#include "ULMarkdown.h"
#include "ULMarkdownFunctions.h"

#include <random>

#include <QRegularExpression>

#include <QTest>

// Inline text: code spans, escaping, and the substitutions in their order, each seeing the
// escaped text and the tags of the ones before it.
class tst_MarkdownInline : public QObject
{
    Q_OBJECT

private slots:
    void inlineHTML_data();
    void inlineHTML();
    void formattedSpan_data();
    void formattedSpan();
    // Has no data slot, so it runs once and makes its own input.
    void formattedSpanMatchesTheSubstitutionsOneByOne();
    void previewGluesPunctuation_data();
    void previewGluesPunctuation();
    void linkAddresses_data();
    void linkAddresses();
};

void tst_MarkdownInline::inlineHTML_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");

    // Stars, brackets and the link form stay as typed inside code, but "<", ">" and "&" are still
    // escaped.
    QTest::newRow("code: escaped, nothing else applied")
        << u"`<b>` et `*a* & [b](c)`"_qs
        << u"<code>&lt;b&gt;</code> et <code>*a* &amp; [b](c)</code>"_qs;
    QTest::newRow("code: a lone backtick stays") << u"a ` b *c*"_qs << u"a ` b <em>c</em>"_qs;
    QTest::newRow("code: two adjacent backticks are an empty span")
        << u"a``b"_qs << u"a<code></code>b"_qs;
    // Backticks pair from left to right: the first two enclose "b", and the third has no partner
    // and stays as text.
    QTest::newRow("code: a third backtick is unmatched")
        << u"a`b`c`d"_qs << u"a<code>b</code>c`d"_qs;
    // The text around a code span is formatted piece by piece. "*a " and " c*" hold one star each,
    // so neither has a pair and no emphasis spans the code.
    QTest::newRow("code: splits emphasis around it")
        << u"*a `b` c*"_qs << u"*a <code>b</code> c*"_qs;
    QTest::newRow("code: formatting on both sides")
        << u"**x** `y` **z**"_qs << u"<strong>x</strong> <code>y</code> <strong>z</strong>"_qs;
    QTest::newRow("code: only backticks") << u"```"_qs << u"<code></code>`"_qs;
    QTest::newRow("code: empty text") << u""_qs << u""_qs;
}

void tst_MarkdownInline::inlineHTML()
{
    QFETCH(QString, text);
    QFETCH(QString, html);
    QCOMPARE(ULMarkdown::inlineHTML(text), html);
}

void tst_MarkdownInline::formattedSpan_data()
{
    QTest::addColumn<QString>("span");
    QTest::addColumn<QString>("html");

    QTest::newRow("escape: the four characters, not the apostrophe")
        << u"a & b < c > d \"e\" 'f'"_qs << u"a &amp; b &lt; c &gt; d &quot;e&quot; 'f'"_qs;
    QTest::newRow("escape: an entity is escaped again") << u"&lt;"_qs << u"&amp;lt;"_qs;
    // Raw markup and address brackets never pass through, so no link comes but from "[..](..)".
    QTest::newRow("escape: a link in raw markup is text")
        << u"<a href=\"javascript:x\">y</a>"_qs
        << u"&lt;a href=&quot;javascript:x&quot;&gt;y&lt;/a&gt;"_qs;
    QTest::newRow("escape: an address in angle brackets is text")
        << u"<javascript:alert(1)> <https://e.fr>"_qs
        << u"&lt;javascript:alert(1)&gt; &lt;https://e.fr&gt;"_qs;
    // A link found inside an image's address would close its attribute and add a handler.
    QTest::newRow("image: no link inside its attributes")
        << u"![A](x[)Z](onerror=alert(1)//)"_qs
        << u"<img src=\"x&#91;\" alt=\"A\">Z](onerror=alert(1)//)"_qs;
    // The address ends at the first ")", so it is "x[y](z" and the last ")" is left as text. With
    // raw brackets in src, the later link step would find "[y](z" there and write a tag inside the
    // attribute.
    QTest::newRow("image: a link spelt in its address stays in the address")
        << u"![A](x[y](z))"_qs << u"<img src=\"x&#91;y&#93;(z\" alt=\"A\">)"_qs;
    QTest::newRow("image: a cross-reference spelt in its address stays in the address")
        << u"![A](x[[y]].png)"_qs << u"<img src=\"x&#91;&#91;y&#93;&#93;.png\" alt=\"A\">"_qs;
    QTest::newRow("image: brackets in its file name")
        << u"![Plan](plan[v2].png)"_qs << u"<img src=\"plan&#91;v2&#93;.png\" alt=\"Plan\">"_qs;
    QTest::newRow("image: a lone bracket in its file name")
        << u"![Plan](plan]v2.png)"_qs << u"<img src=\"plan&#93;v2.png\" alt=\"Plan\">"_qs;
    QTest::newRow("image: with brackets in its file name, then a link")
        << u"![a](b[1].png) [c](d.md)"_qs
        << u"<img src=\"b&#91;1&#93;.png\" alt=\"a\"> <a href=\"d.md\">c</a>"_qs;
    // The image is replaced first and becomes part of the link's text. That text may not contain
    // "]", so the link is found only because the image's brackets are already written as
    // references.
    QTest::newRow("image: inside a link")
        << u"[![a](b[1].png)](c.md)"_qs
        << u"<a href=\"c.md\"><img src=\"b&#91;1&#93;.png\" alt=\"a\"></a>"_qs;
    // An image's text may hold no bracket. The link step fails too, because the "]" after "b" is
    // followed by another "]" and not by "(".
    QTest::newRow("image: brackets in its text leave it as text")
        << u"![a [b]](c)"_qs << u"![a [b]](c)"_qs;
    QTest::newRow("image: a closing bracket in its text leaves it as text")
        << u"![a]b](c.png)"_qs << u"![a]b](c.png)"_qs;
    // A link's text may contain "[", unlike an image's, so the link starts at the first bracket
    // and its text is "a[b".
    QTest::newRow("image: an opening bracket in its text leaves it to the link step")
        << u"![a[b](c.png)"_qs << u"!<a href=\"c.png\">a[b</a>"_qs;
    QTest::newRow("escape: a tag inside emphasis")
        << u"**<b>**"_qs << u"<strong>&lt;b&gt;</strong>"_qs;

    QTest::newRow("image") << u"![Une carte](carte.png)"_qs
                           << u"<img src=\"carte.png\" alt=\"Une carte\">"_qs;
    QTest::newRow("image: empty alt") << u"![](a.png)"_qs << u"<img src=\"a.png\" alt=\"\">"_qs;
    // Escaping runs before the image step, so the quote is already "&quot;" when it lands in src
    // and cannot close the attribute.
    QTest::newRow("image: a quote in the target is escaped")
        << u"![x](a\"b)"_qs << u"<img src=\"a&quot;b\" alt=\"x\">"_qs;
    QTest::newRow("cross-reference")
        << u"voir [[Marc Dupont]]"_qs << u"voir <span class=\"lien\">Marc Dupont</span>"_qs;
    // Cross-references go before links. "[[a]]" is used up first, and "(b)" has no bracket left in
    // front of it.
    QTest::newRow("cross-reference: before a link")
        << u"[[a]](b)"_qs << u"<span class=\"lien\">a</span>(b)"_qs;
    QTest::newRow("cross-reference: empty is text") << u"[[]]"_qs << u"[[]]"_qs;
    QTest::newRow("link") << u"[le site](https://exemple.fr)"_qs
                          << u"<a href=\"https://exemple.fr\">le site</a>"_qs;
    QTest::newRow("link: an ampersand arrives escaped")
        << u"[x](p?a=1&b=2)"_qs << u"<a href=\"p?a=1&amp;b=2\">x</a>"_qs;
    // An address ends at white space or ")", so the space stops the match before the closing
    // bracket.
    QTest::newRow("link: a space in the target is text") << u"[a](b c)"_qs << u"[a](b c)"_qs;
    QTest::newRow("link: emphasis in the text")
        << u"[*a*](u)"_qs << u"<a href=\"u\"><em>a</em></a>"_qs;
    // Emphasis never reaches into an address or an image's text: its markers are written as
    // references there, so no tag lands inside an attribute and no marker there pairs with one
    // in the text after it.
    QTest::newRow("address: italic markers inside a link's address")
        << u"[la carte](https://ex.fr/_carte_/ouessant)"_qs
        << u"<a href=\"https://ex.fr/&#95;carte&#95;/ouessant\">la carte</a>"_qs;
    QTest::newRow("address: bold markers inside a link's address")
        << u"[x](__init__)"_qs << u"<a href=\"&#95;&#95;init&#95;&#95;\">x</a>"_qs;
    // Were the "_" in src left raw, it could pair with the one after the image and put an <em>
    // across the end of the tag. As a reference it leaves the last "_" alone.
    QTest::newRow("address: a marker in an image's address and one after it")
        << u"![i](_)_"_qs << u"<img src=\"&#95;\" alt=\"i\">_"_qs;
    QTest::newRow("address: a marker in a link's address and italic after it")
        << u"Un [lien](_) puis _italique_."_qs
        << u"Un <a href=\"&#95;\">lien</a> puis <em>italique</em>."_qs;
    QTest::newRow("address: stars and tildes")
        << u"[a](/*b*/~~c~~) *d*"_qs
        << u"<a href=\"/&#42;b&#42;/&#126;&#126;c&#126;&#126;\">a</a> <em>d</em>"_qs;
    QTest::newRow("address: an image's text keeps its markers")
        << u"![_vue_ **mer**](v_1.png)"_qs
        << u"<img src=\"v&#95;1.png\" alt=\"&#95;vue&#95; &#42;&#42;mer&#42;&#42;\">"_qs;
    // The references hide only the address's own markers; the outer pair still sees the finished
    // link as its content.
    QTest::newRow("address: emphasis around a link still applies")
        << u"_[a](b_c)_"_qs << u"<em><a href=\"b&#95;c\">a</a></em>"_qs;
    QTest::newRow("address: a link's own words are still formatted")
        << u"[_a_](/_b_)"_qs << u"<a href=\"/&#95;b&#95;\"><em>a</em></a>"_qs;
    QTest::newRow("link: brackets alone are text") << u"[a] (b)"_qs << u"[a] (b)"_qs;
    // The address stops at the first ")", and the refusal puts back the text as it was after
    // escaping, which is why the quotes appear as "&quot;".
    QTest::newRow("link: a refused address stays text, escaped")
        << u"[x](javascript:alert(\"1\"))"_qs << u"[x](javascript:alert(&quot;1&quot;))"_qs;
    QTest::newRow("link: a refused address leaves the next link alone")
        << u"[a](javascript:x) [b](https://e.fr)"_qs
        << u"[a](javascript:x) <a href=\"https://e.fr\">b</a>"_qs;
    QTest::newRow("link: emphasis still applies around a refused one")
        << u"*[a](vbscript:x)*"_qs << u"<em>[a](vbscript:x)</em>"_qs;

    // Three stars must be tried before two. Otherwise "**" would take "*très" as its content and
    // leave a star over: "<strong>*très</strong>*".
    QTest::newRow("bold italic") << u"***très***"_qs << u"<strong><em>très</em></strong>"_qs;
    QTest::newRow("bold") << u"un **gros** mot"_qs << u"un <strong>gros</strong> mot"_qs;
    QTest::newRow("bold: underscores") << u"__gras__"_qs << u"<strong>gras</strong>"_qs;
    // Bold needs a non-space right after its opening "**", so it fails. Italic then opens at the
    // first star, where the next character is the second star, and closes at the last one, keeping
    // one star on each side of the content.
    QTest::newRow("bold: a space inside leaves the outer markers to italic")
        << u"** pas gras **"_qs << u"<em>* pas gras *</em>"_qs;
    QTest::newRow("bold: shortest match")
        << u"**a** b **c**"_qs << u"<strong>a</strong> b <strong>c</strong>"_qs;
    QTest::newRow("italic") << u"*a* et _b_"_qs << u"<em>a</em> et <em>b</em>"_qs;
    // Bold has already replaced the inner "**" pairs when italic runs, so the two single stars
    // find each other.
    QTest::newRow("italic: around bold")
        << u"*a **b** c*"_qs << u"<em>a <strong>b</strong> c</em>"_qs;
    // An italic marker may not have a word character on its outer side. In "2*3*4" the first star
    // follows "2", and the second, tried as an opener, follows "3".
    QTest::newRow("italic: inside a word stays")
        << u"snake_case_name 2*3*4"_qs << u"snake_case_name 2*3*4"_qs;
    QTest::newRow("italic: an accented letter is a word character")
        << u"é*x* é_x_"_qs << u"é*x* é_x_"_qs;
    // The look-behind has to read the whole surrogate pair; half of one is not a letter, and the
    // first "*x*" would wrongly become italic.
    QTest::newRow("italic: a letter outside the basic plane is a word character")
        << u"\U0001D49C*x* *y*"_qs << u"\U0001D49C*x* <em>y</em>"_qs;
    QTest::newRow("italic: punctuation is not")
        << u"«*x*» l'_y_"_qs << u"«<em>x</em>» l'<em>y</em>"_qs;
    // The marker now follows the ";" of "&quot;" and precedes the "&" of the next one. Neither is
    // a word character, so italic still applies.
    QTest::newRow("italic: a quote arrives as an entity")
        << u"\"_x_\""_qs << u"&quot;<em>x</em>&quot;"_qs;
    // The no-break space counts as white space, so the opening star is not followed by a
    // non-space.
    QTest::newRow("italic: a no-break space inside the markers")
        << u"*\u00a0a*"_qs << u"*\u00a0a*"_qs;
    QTest::newRow("strike-through") << u"~~barré~~ ~~ non~~"_qs << u"<del>barré</del> ~~ non~~"_qs;
    QTest::newRow("no markup") << u"Il était une fois."_qs << u"Il était une fois."_qs;
}

void tst_MarkdownInline::formattedSpan()
{
    QFETCH(QString, span);
    QFETCH(QString, html);
    QCOMPARE(ULMarkdown::formattedSpan(span), html);
    // Without backticks the inline conversion is the same.
    QCOMPARE(ULMarkdown::inlineHTML(span), html);
}

// After escaping, a double quote comes only from a template, so every `name="` opens one of the
// converter's attributes and runs to the next quote. Their emphasis markers are references, and
// so are the brackets of an image's address.
static QString withAttributeMarkersAsReferences(const QString &html)
{
    // Matches src, alt and href only, so class="lien" is left alone. Group 2 is the value without
    // its quotes, which can be empty.
    static const QRegularExpression attribute(uR"re((src|alt|href)="([^"]*)")re"_qs);
    QString out;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &match : attribute.globalMatch(html)) {
        QString value = match.captured(2);
        // None of the references contains "*", "_" or "~", so the order of the three replacements
        // is free. A second pass over the same HTML changes nothing, which matters because this
        // runs after the image step and again after the link step.
        value.replace(u'*', u"&#42;"_qs).replace(u'_', u"&#95;"_qs).replace(u'~', u"&#126;"_qs);
        if (match.captured(1) == u"src"_qs)
            value.replace(u'[', u"&#91;"_qs).replace(u']', u"&#93;"_qs);
        // Copies the text since the last value, up to and including the opening quote, then the
        // changed value. The closing quote goes out with the next piece.
        out += html.mid(from, match.capturedStart(2) - from) + value;
        from = match.capturedEnd(2);
    }
    // The rest after the last value, or the whole HTML when no attribute was found.
    return out + html.mid(from);
}

void tst_MarkdownInline::formattedSpanMatchesTheSubstitutionsOneByOne()
{
    // The converter skips steps and positions that cannot match; whatever it skips, the result
    // must be that of escaping and then running each substitution over the whole span in turn.
    const QStringList steps[] = {
        {uR"(!\[([^\[\]]*)\]\(([^)\s]+)\))"_qs, u"<img src=\"$2\" alt=\"$1\">"_qs},
        {uR"(\[\[([^\]]+)\]\])"_qs, u"<span class=\"lien\">$1</span>"_qs},
        {uR"(\[([^\]]+)\]\(([^)\s]+)\))"_qs, u"<a href=\"$2\">$1</a>"_qs},
        {uR"(\*\*\*(?=\S)(.+?)(?<=\S)\*\*\*)"_qs, u"<strong><em>$1</em></strong>"_qs},
        {uR"(\*\*(?=\S)(.+?)(?<=\S)\*\*)"_qs, u"<strong>$1</strong>"_qs},
        {uR"(__(?=\S)(.+?)(?<=\S)__)"_qs, u"<strong>$1</strong>"_qs},
        {uR"((?<![\*\w])\*(?=\S)(.+?)(?<=\S)\*(?![\*\w]))"_qs, u"<em>$1</em>"_qs},
        {uR"((?<![_\w])_(?=\S)(.+?)(?<=\S)_(?![_\w]))"_qs, u"<em>$1</em>"_qs},
        {uR"(~~(?=\S)(.+?)(?<=\S)~~)"_qs, u"<del>$1</del>"_qs},
    };
    // Markers, their neighbours, and the characters that the classes \s and \w treat apart.
    const QStringList pieces = {
        u"*"_qs, u"**"_qs,     u"_"_qs,          u"~"_qs,       u"["_qs, u"]"_qs,
        u"("_qs, u")"_qs,      u"!"_qs,          u"a"_qs,       u"é"_qs, u"9"_qs,
        u" "_qs, u"\u00a0"_qs, u"\r"_qs,         u"\u2028"_qs,  u"&"_qs, u"\""_qs,
        u"<"_qs, u"'"_qs,      u"\U0001D49C"_qs, u"e\u0301"_qs, u"/"_qs, u"\t"_qs,
    };
    // A fixed seed gives the same spans on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> piece(0, int(pieces.size()) - 1);
    // Counts pieces, not characters; 0 gives an empty span, which has to pass too.
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 20000; ++round) {
        QString span;
        for (int n = length(random); n > 0; --n)
            span += pieces.at(piece(random));
        // The model has no address check, and it needs none because no piece contains a colon and
        // so no scheme can arise. Adding one to the pieces would make the two sides differ on
        // refused links.
        QString expected = ULEscapeHTML(span);
        // Iterating by reference is required: the test below compares the address of the step with
        // those of steps[0] and steps[2], and a copy would match neither.
        for (const QStringList &step : steps) {
            expected = ULReplace(expected, step.at(0), step.at(1));
            // An image's and a link's attributes keep their markers from the later steps.
            if (&step == &steps[0] || &step == &steps[2])
                expected = withAttributeMarkersAsReferences(expected);
        }
        // Spaces before "!" occur in these spans, and the model leaves them plain, so
        // formattedSpan has to do so as well; the gluing rows further down call inlineHTML
        // instead.
        const QString actual = ULMarkdown::formattedSpan(span);
        if (actual != expected)
            QFAIL(qPrintable(u"span "_qs + span + u"\n gives   "_qs + actual + u"\n expected "_qs +
                             expected));
    }
}

void tst_MarkdownInline::linkAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("linked");

    QTest::newRow("secure web address") << u"https://exemple.fr/a?b=1&c=2"_qs << true;
    QTest::newRow("web address") << u"http://exemple.fr"_qs << true;
    QTest::newRow("web address in capitals") << u"HTTPS://EXEMPLE.FR"_qs << true;
    QTest::newRow("mail address") << u"mailto:marie@exemple.fr"_qs << true;
    QTest::newRow("page beside this one") << u"plan.md"_qs << true;
    QTest::newRow("page in another folder") << u"../Lieux/Le%20phare.md"_qs << true;
    QTest::newRow("place in the page") << u"#chapitre-2"_qs << true;
    // A colon ends a scheme only if no "/", "?" or "#" comes before it. This row and the three
    // after it each put one of those first, so the address is relative.
    QTest::newRow("colon after a slash") << u"notes/a:b.md"_qs << true;
    QTest::newRow("colon after a dot segment") << u"./a:b.md"_qs << true;
    QTest::newRow("colon in the query") << u"?heure=10:30"_qs << true;
    QTest::newRow("colon in the place") << u"#a:b"_qs << true;
    // A bare ampersand is no reason to refuse, while the rows below that spell a character as a
    // reference are refused.
    QTest::newRow("ampersand that is no reference") << u"Tom&Jerry.md"_qs << true;
    // A percent-encoded colon does not end a scheme, so this is the name of a page beside this
    // one.
    QTest::newRow("encoded colon") << u"javascript%3Aalert(1"_qs << true;

    // The addresses have no final ")" because the span in the test adds one, and a link's address
    // would end at the first ")" anyway.
    QTest::newRow("script") << u"javascript:alert(1"_qs << false;
    QTest::newRow("script, mixed case") << u"JavaScript:alert(1"_qs << false;
    QTest::newRow("script, capitals") << u"JAVASCRIPT:alert(1"_qs << false;
    QTest::newRow("script, decimal reference") << u"&#106;avascript:alert(1"_qs << false;
    QTest::newRow("script, hexadecimal reference") << u"&#x6A;avascript:alert(1"_qs << false;
    QTest::newRow("script, named reference") << u"javascript&colon;alert(1"_qs << false;
    QTest::newRow("script, reference for a tab") << u"java&Tab;script:alert(1"_qs << false;
    // A hexadecimal escape in C++ runs on for as long as hexadecimal digits follow. "j" here and
    // "s" in the vertical tab row are not digits, so the escapes end where intended.
    QTest::newRow("script, control before") << u"\x01javascript:alert(1"_qs << false;
    // The literal's length is known at compile time, so the string continues past the null
    // character instead of ending at "java".
    QTest::newRow("script, null inside") << QString(u"java\0script:alert(1"_qs) << false;
    QTest::newRow("script, vertical tab inside") << u"java\x0bscript:alert(1"_qs << false;
    QTest::newRow("script, C1 control before") << u"\u0085javascript:alert(1"_qs << false;
    // White space already keeps the link pattern from matching, so in this row and the next two
    // the direct call to ULIsLinkAddress is what tests the address rule itself.
    QTest::newRow("script, blank before") << u" javascript:alert(1"_qs << false;
    QTest::newRow("script, tab inside") << u"java\tscript:alert(1"_qs << false;
    QTest::newRow("script, line feed inside") << u"java\nscript:alert(1"_qs << false;
    QTest::newRow("data") << u"data:text/html;base64,PHNjcmlwdD4="_qs << false;
    QTest::newRow("basic script") << u"vbscript:msgbox"_qs << false;
    QTest::newRow("file") << u"file:///etc/passwd"_qs << false;
    // The whole scheme has to be an accepted one; comparing only its beginning would let this
    // through.
    QTest::newRow("scheme that only begins with http") << u"httpx://exemple.fr"_qs << false;
    // Without "./" in front, "a" reads as a scheme. The same name with the dot segment is accepted
    // above.
    QTest::newRow("colon before any slash") << u"a:b.md"_qs << false;
}

// A link is written with its address only when the engines could do no more with it than show a
// page or write a mail; any other stays the text that the writer typed.
void tst_MarkdownInline::linkAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, linked);
    // Text put in by arg is not scanned again, so "%20" or "%3A" in an address is not taken for a
    // place marker.
    const QString span = u"[le lien](%1)"_qs.arg(address);
    const QString html = ULMarkdown::formattedSpan(span);
    if (linked)
        QCOMPARE(html, u"<a href=\"%1\">le lien</a>"_qs.arg(ULEscapeHTML(address)));
    else
        QVERIFY2(!html.contains(u"<a"_qs), qPrintable(html));
    // Takes the address as typed, before escaping, while the href expected above holds the escaped
    // form.
    QCOMPARE(ULIsLinkAddress(address), linked);
    // The same in a heading and a list item, which format their text the same way.
    const QString page = ULMarkdown::HTMLFromMarkdown(u"# "_qs + span + u"\n\n- "_qs + span);
    // One link from the heading and one from the list item, or none at all. In the line feed row
    // the break also splits the blocks, and the count must still be 0.
    QCOMPARE(page.count(u"<a href"_qs), linked ? 2 : 0);
}

// The slots defined below run as well: they are declared in the class, and this line needs no more
// than that.
QTEST_GUILESS_MAIN(tst_MarkdownInline)
// A punctuation mark set after a space is glued to its word in the preview's text, so that no
// line of either engine begins with "?" or "»"; code, attributes and two spaces are left.
void tst_MarkdownInline::previewGluesPunctuation_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("html");
    // The space is replaced by U+00A0, not kept beside it, so the text keeps its length.
    QTest::newRow("question mark") << u"Quoi ?"_qs << u"Quoi\u00a0?"_qs;
    QTest::newRow("every high mark")
        << u"Oui ; non : enfin !"_qs << u"Oui\u00a0; non\u00a0: enfin\u00a0!"_qs;
    QTest::newRow("guillemets") << u"« Oui »"_qs << u"«\u00a0Oui\u00a0»"_qs;
    // The space comes after a closing tag rather than a letter and is glued all the same.
    QTest::newRow("after emphasis") << u"*Quoi* ?"_qs << u"<em>Quoi</em>\u00a0?"_qs;
    QTest::newRow("link text glued, address left")
        << u"[Quoi ?](http://x.fr/?a=1) !"_qs
        << u"<a href=\"http://x.fr/?a=1\">Quoi\u00a0?</a>\u00a0!"_qs;
    // The alt text has the same space and mark as the first row, but it is an attribute and keeps
    // its plain space.
    QTest::newRow("image alt left")
        << u"![Un chat ?](chat.png)"_qs << u"<img src=\"chat.png\" alt=\"Un chat ?\">"_qs;
    QTest::newRow("code left") << u"`a ?` b ?"_qs << u"<code>a ?</code> b\u00a0?"_qs;
    QTest::newRow("two spaces left") << u"Quoi  ?"_qs << u"Quoi  ?"_qs;
    // U+202F already forbids a line break, so it is not exchanged for U+00A0.
    QTest::newRow("narrow no-break space left") << u"Quoi\u202f?"_qs << u"Quoi\u202f?"_qs;
    QTest::newRow("no space, nothing added") << u"Quoi? «Oui»"_qs << u"Quoi? «Oui»"_qs;
    // The first space has no word before it to hold on to and stays plain; the one between "?" and
    // "»" is replaced.
    QTest::newRow("a space at the span's start left") << u" ? »"_qs << u" ?\u00a0»"_qs;
}

void tst_MarkdownInline::previewGluesPunctuation()
{
    QFETCH(QString, markdown);
    QFETCH(QString, html);
    QCOMPARE(ULMarkdown::inlineHTML(markdown), html);
    // The same in a paragraph, a heading and a list's item, whichever line breaks.
    for (const ULMarkdown::LineBreaks breaks :
         {ULMarkdown::LineBreaks::Kept, ULMarkdown::LineBreaks::Joined}) {
        const QString page = ULMarkdown::HTMLFromMarkdown(
            u"Avant\n\n"_qs + markdown + u"\n\n# "_qs + markdown + u"\n\n- "_qs + markdown,
            breaks);
        // One occurrence each for the paragraph, the heading and the list item. The expected text
        // is trimmed because of the row that begins with a space, which a block need not keep at
        // its start.
        QVERIFY2(page.count(html.trimmed()) == 3, qPrintable(page));
    }
}

#include "tst_markdowninline.moc"
