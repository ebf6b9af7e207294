/*
 * Takes HTML and style sheets apart with a small scanner instead of a full parser. readTag()
 * classifies the markup at one '<' and says where it ends; elementEnd() uses it to find where an
 * element closes. On these, parseDocument() picks a page's language, style sheet and content, and
 * topLevelBlocks() cuts a fragment into consecutive slices. normalizedStyleSheet() works apart
 * from the tags and rewrites the strings of content properties. No state is kept between calls,
 * and the views returned point into the caller's text, which must outlive them.
 */
#include "ULHTMLBlocks.h"

namespace {

bool isVoidElement(QStringView name)
{
    // Most tags of a page are p, em and strong: a look at the length and the first letter
    // settles them without a comparison.
    if (name.size() < 2 || name.size() > 6)
        return false;
    // The length limits above follow from this table, from "br" to "source"; a longer or shorter
    // name added here needs them changed.
    static const char *const voids[] = {"area",  "base",   "br",    "col",  "embed",
                                        "hr",    "img",    "input", "link", "meta",
                                        "param", "source", "track", "wbr"};
    const char16_t first = name.at(0).toLower().unicode();
    for (const char *v : voids) {
        if (first == char16_t(v[0]) &&
            name.compare(QLatin1StringView(v), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Serves tag names and style sheets alike: the hyphen is what keeps normalizedStyleSheet() from
// taking "align-content" for "content".
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u':' || c == u'_';
}

// SelfContained is a void element or a tag ending in "/>", neither of which has a closing tag to
// look for. Other covers comments, declarations and a '<' that is mere text.
enum class TagKind { Open, Close, SelfContained, Other };

// The name is a view into the scanned text and stays empty for Other.
struct Tag
{
    TagKind kind = TagKind::Other;
    QStringView name;
    qsizetype end = 0; // just after the tag
};

// Reads the markup that begins with '<' at `at`. Text that only looks like a tag ("a < b") is
// read as one character of text (kind Other, end at + 1).
Tag readTag(QStringView s, qsizetype at)
{
    Tag tag;
    const qsizetype n = s.size();
    // The end is past the '<' from the outset, so callers that go on from it advance on every
    // return.
    tag.end = at + 1;
    if (at + 1 >= n)
        return tag;
    if (s.mid(at).startsWith(u"<!--")) {
        // A comment ends only at its own terminator, so tags and '>' inside it are skipped; an
        // unclosed one runs to the end of the text.
        const qsizetype close = s.indexOf(u"-->", at + 4);
        tag.end = close < 0 ? n : close + 3;
        return tag;
    }
    qsizetype i = at + 1;
    const bool closing = s.at(i) == u'/';
    if (closing)
        ++i;
    if (s.at(i) == u'!' || s.at(i) == u'?') {
        const qsizetype close = s.indexOf(u'>', i);
        tag.end = close < 0 ? n : close + 1;
        return tag;
    }
    const qsizetype nameStart = i;
    while (i < n && isNameChar(s.at(i)))
        ++i;
    if (i == nameStart || !s.at(nameStart).isLetter())
        return tag;
    tag.name = s.mid(nameStart, i - nameStart);
    // Attributes, with '>' allowed inside quoted values.
    QChar quote;
    bool selfClosing = false;
    for (; i < n; ++i) {
        const QChar c = s.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            selfClosing = i > 0 && s.at(i - 1) == u'/';
            break;
        }
    }
    // A tag cut off by the end of the text ends there and still gets its kind below.
    tag.end = i < n ? i + 1 : n;
    if (closing)
        tag.kind = TagKind::Close;
    else if (selfClosing || isVoidElement(tag.name))
        tag.kind = TagKind::SelfContained;
    else
        tag.kind = TagKind::Open;
    return tag;
}

// The contents of these elements are not markup, so a '<' in a script must not be read as a tag.
bool isRawText(QStringView name)
{
    return name.compare(u"style", Qt::CaseInsensitive) == 0 ||
           name.compare(u"script", Qt::CaseInsensitive) == 0;
}

// The end of the raw text of a style or script element opened just before `from`.
qsizetype rawTextEnd(QStringView s, qsizetype from, QStringView name)
{
    // The result is where the closing tag begins, not where it ends, so the caller's scan still
    // meets that tag.
    const QString closing = QLatin1String("</") + name.toString();
    const qsizetype at = s.indexOf(closing, from, Qt::CaseInsensitive);
    return at < 0 ? s.size() : at;
}

// Scans from `from` (just after an opening tag) to the close tag that ends that element; returns
// the position just after it, and in `innerEnd` the position where that close tag begins.
qsizetype elementEnd(QStringView s, qsizetype from, qsizetype *innerEnd = nullptr)
{
    // Only nesting is tracked; names are not compared, so the markup has to close what it opens.
    // In a div holding one p, the p raises the depth to 1, its closing tag brings it back to 0,
    // and the next closing tag ends the div.
    int depth = 0;
    qsizetype i = from;
    const qsizetype n = s.size();
    while (i < n) {
        const qsizetype next = s.indexOf(u'<', i);
        if (next < 0)
            break;
        const Tag tag = readTag(s, next);
        if (tag.kind == TagKind::Open) {
            if (isRawText(tag.name)) {
                i = rawTextEnd(s, tag.end, tag.name);
                continue;
            }
            ++depth;
        } else if (tag.kind == TagKind::Close) {
            if (depth == 0) {
                if (innerEnd)
                    *innerEnd = next;
                return tag.end;
            }
            --depth;
        }
        i = tag.end;
    }
    // Without a closing tag the element takes the rest of the text.
    if (innerEnd)
        *innerEnd = n;
    return n;
}

// The value of an attribute inside one opening tag, or a null view.
QStringView attributeValue(QStringView tag, QStringView attribute)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = tag.indexOf(attribute, from, Qt::CaseInsensitive);
        if (at < 0)
            return {};
        // Moved on before the checks, so that each "continue" resumes after this occurrence.
        from = at + attribute.size();
        // The name must follow white space, so that searching for "id" passes over "data-id"; the
        // '=' required below rules out longer names such as "idx".
        if (at == 0 || !tag.at(at - 1).isSpace())
            continue;
        qsizetype i = from;
        while (i < tag.size() && tag.at(i).isSpace())
            ++i;
        if (i >= tag.size() || tag.at(i) != u'=')
            continue;
        ++i;
        while (i < tag.size() && tag.at(i).isSpace())
            ++i;
        if (i >= tag.size())
            return {};
        const QChar quote = tag.at(i);
        if (quote == u'"' || quote == u'\'') {
            const qsizetype close = tag.indexOf(quote, i + 1);
            return close < 0 ? tag.mid(i + 1) : tag.mid(i + 1, close - i - 1);
        }
        // An unquoted value stops at white space or '>': "lang=fr>" gives "fr".
        qsizetype end = i;
        while (end < tag.size() && !tag.at(end).isSpace() && tag.at(end) != u'>')
            ++end;
        return tag.mid(i, end - i);
    }
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The characters of a style-sheet string (without its quotes), escapes resolved.
QString resolvedCSSString(QStringView text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash with nothing after it is kept as it is.
        if (text.at(i) != u'\\' || i + 1 >= text.size()) {
            out.append(text.at(i));
            continue;
        }
        ++i;
        // Before a character that is not a hex digit, the backslash just drops out: \" gives a
        // quote. Before a line feed both vanish, which joins the two lines.
        if (hexValue(text.at(i)) < 0) {
            if (text.at(i) != u'\n')
                out.append(text.at(i));
            continue;
        }
        char32_t code = 0;
        int digits = 0;
        // Six hex digits at most: "\2014 a" reads 2014, swallows the space and gives U+2014
        // followed by "a".
        while (i < text.size() && digits < 6 && hexValue(text.at(i)) >= 0) {
            code = code * 16 + char32_t(hexValue(text.at(i)));
            ++i;
            ++digits;
        }
        // One white-space character ends an escape and belongs to it.
        if (i < text.size() && text.at(i).isSpace())
            ++i;
        // The index is now one past the escape, and the loop's own increment would skip a
        // character.
        --i;
        // Zero, surrogates and values beyond Unicode are no characters and become U+FFFD.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        out.append(QString::fromUcs4(&code, 1));
    }
    return out;
}

} // namespace

ULHTMLBlocks::Document ULHTMLBlocks::parseDocument(QStringView html, QStringView elementId)
{
    Document document;
    // -1 stands for a body tag not met so far.
    qsizetype bodyStart = -1;
    qsizetype bodyEnd = -1;
    qsizetype i = 0;
    const qsizetype n = html.size();
    while (i < n) {
        const qsizetype next = html.indexOf(u'<', i);
        if (next < 0)
            break;
        const Tag tag = readTag(html, next);
        const QStringView whole = html.mid(next, tag.end - next);
        if (tag.kind == TagKind::Open || tag.kind == TagKind::SelfContained) {
            if (tag.name.compare(u"html", Qt::CaseInsensitive) == 0) {
                document.language = attributeValue(whole, u"lang").toString();
            } else if (tag.name.compare(u"body", Qt::CaseInsensitive) == 0) {
                bodyStart = tag.end;
            } else if (isRawText(tag.name) && tag.kind == TagKind::Open) {
                const qsizetype end = rawTextEnd(html, tag.end, tag.name);
                // The text of successive style elements is joined in page order; a script's text
                // is skipped.
                if (tag.name.compare(u"style", Qt::CaseInsensitive) == 0)
                    document.styleSheet += html.mid(tag.end, end - tag.end);
                i = end;
                continue;
            } else if (!document.hasContentElement && tag.kind == TagKind::Open &&
                       attributeValue(whole, u"id") == elementId) {
                // The first element with the wanted id gives the content. The scan goes on after
                // it, so a style element inside it stays in the content and is not added to the
                // style sheet.
                qsizetype innerEnd = n;
                const qsizetype end = elementEnd(html, tag.end, &innerEnd);
                document.hasContentElement = true;
                document.content = html.mid(tag.end, innerEnd - tag.end).toString();
                i = end;
                continue;
            }
        } else if (tag.kind == TagKind::Close &&
                   tag.name.compare(u"body", Qt::CaseInsensitive) == 0) {
            bodyEnd = next;
        }
        i = tag.end;
    }
    if (!document.hasContentElement) {
        const qsizetype from = bodyStart < 0 ? 0 : bodyStart;
        // This also covers a missing closing tag, as -1 lies below any start. Without any body tag
        // the whole text is the content.
        const qsizetype to = bodyEnd < from ? n : bodyEnd;
        document.content = html.mid(from, to - from).toString();
    }
    return document;
}

QList<QStringView> ULHTMLBlocks::topLevelBlocks(QStringView fragment)
{
    QList<QStringView> blocks;
    const qsizetype n = fragment.size();
    qsizetype i = 0;
    while (i < n) {
        // Each block starts where the last one ended and takes the white space after it, so the
        // blocks joined together give back the fragment exactly.
        const qsizetype start = i;
        if (fragment.at(i) == u'<') {
            const Tag tag = readTag(fragment, i);
            // For a style or script the search starts at its own closing tag, which elementEnd()
            // then meets at depth 0.
            if (tag.kind == TagKind::Open)
                i = isRawText(tag.name)
                        ? elementEnd(fragment, rawTextEnd(fragment, tag.end, tag.name))
                        : elementEnd(fragment, tag.end);
            else
                i = tag.end;
        } else {
            // A run of text, up to the next markup.
            const qsizetype next = fragment.indexOf(u'<', i + 1);
            i = next < 0 ? n : next;
        }
        while (i < n && fragment.at(i).isSpace())
            ++i;
        blocks.append(fragment.mid(start, i - start));
    }
    return blocks;
}

bool ULHTMLBlocks::beginsWithParagraph(QStringView block)
{
    if (!block.startsWith(u"<p", Qt::CaseInsensitive) || block.size() < 3)
        return false;
    // The third character tells a p from names that merely begin with that letter, such as "pre".
    const QChar after = block.at(2);
    return after == u'>' || after.isSpace();
}

// Rewrites the string that opens a content value with double quotes and its escapes resolved, and
// copies everything else unchanged. Throughout the loop, all text before i has already been
// written to the output.
QString ULHTMLBlocks::normalizedStyleSheet(QStringView css)
{
    QString out;
    out.reserve(css.size());
    qsizetype i = 0;
    const qsizetype n = css.size();
    while (i < n) {
        const qsizetype at = css.indexOf(u"content", i, Qt::CaseInsensitive);
        if (at < 0)
            break;
        qsizetype j = at + 7;
        const bool property = (at == 0 || !isNameChar(css.at(at - 1)));
        while (j < n && css.at(j).isSpace())
            ++j;
        // Part of a longer name, or a selector such as ".content": copied as it stands, and the
        // search goes on after the word.
        if (!property || j >= n || css.at(j) != u':') {
            out.append(css.mid(i, at + 7 - i));
            i = at + 7;
            continue;
        }
        ++j;
        while (j < n && css.at(j).isSpace())
            ++j;
        // Values such as none or attr() do not begin with a string and are left alone.
        if (j >= n || (css.at(j) != u'\'' && css.at(j) != u'"')) {
            out.append(css.mid(i, j - i));
            i = j;
            continue;
        }
        const QChar quote = css.at(j);
        qsizetype k = j + 1;
        while (k < n && css.at(k) != quote) {
            // An escaped quote does not end the string. The extra step can carry k past the end of
            // the text, hence the qMin calls below.
            if (css.at(k) == u'\\')
                ++k;
            ++k;
        }
        out.append(css.mid(i, j - i));
        QString text = resolvedCSSString(css.mid(j + 1, qMin(k, n) - j - 1));
        // The result goes between plain double quotes, where one inside would end the string
        // early, so it becomes a curly one: 'a"b' is written as "a”b".
        text.replace(u'"', QChar(0x201D));
        out.append(u'"').append(text).append(u'"');
        i = qMin(k + 1, n);
    }
    // Copies what follows the last string handled, or the whole sheet when "content" never occurs.
    out.append(css.mid(i));
    return out;
}
