// The Markdown converter on any text: it always answers, and what it answers is HTML made only
// of the converter's own elements, with every character of the page escaped, so that no page
// can put markup or script of its own into the preview; and no link's address, read the way a
// browser reads it, names any scheme but http, https or mailto.
#include "FuzzSupport.h"
#include "ULLocalization.h"
#include "ULMarkdown.h"

#include <QSet>

namespace {

const QSet<QString> &elements()
{
    static const QSet<QString> names{
        u"p"_qs,   u"br"_qs,         u"h1"_qs, u"h2"_qs,     u"h3"_qs, u"h4"_qs,  u"h5"_qs,
        u"h6"_qs,  u"hr"_qs,         u"ul"_qs, u"ol"_qs,     u"li"_qs, u"pre"_qs, u"code"_qs,
        u"img"_qs, u"blockquote"_qs, u"a"_qs,  u"strong"_qs, u"em"_qs, u"del"_qs, u"span"_qs};
    return names;
}

const QSet<QString> &attributes()
{
    // "start": a numbered list that does not begin at 1 keeps its first number.
    static const QSet<QString> names{u"class"_qs, u"src"_qs, u"alt"_qs, u"href"_qs, u"start"_qs};
    return names;
}

// The four escapes, the brackets of an image's address and the emphasis markers of attributes.
bool isEntity(QStringView rest)
{
    return rest.startsWith(u"&amp;") || rest.startsWith(u"&lt;") || rest.startsWith(u"&gt;") ||
           rest.startsWith(u"&quot;") || rest.startsWith(u"&#91;") || rest.startsWith(u"&#93;") ||
           rest.startsWith(u"&#42;") || rest.startsWith(u"&#95;") || rest.startsWith(u"&#126;");
}

// An attribute's value as the browser reads it, with the converter's escapes resolved.
QString attributeText(QStringView value)
{
    QString text = value.toString();
    text.replace(u"&lt;"_qs, u"<"_qs)
        .replace(u"&gt;"_qs, u">"_qs)
        .replace(u"&quot;"_qs, u"\""_qs)
        .replace(u"&#91;"_qs, u"["_qs)
        .replace(u"&#93;"_qs, u"]"_qs)
        .replace(u"&#42;"_qs, u"*"_qs)
        .replace(u"&#95;"_qs, u"_"_qs)
        .replace(u"&#126;"_qs, u"~"_qs)
        .replace(u"&amp;"_qs, u"&"_qs);
    return text;
}

// The scheme of an address the way the web's address parser finds it: blanks and controls at
// either end dropped, tabs and line ends dropped anywhere, then a letter and letters, digits,
// "+", "-" or "." up to a colon. Empty for a relative address.
QString schemeOf(const QString &address)
{
    QString text;
    for (const QChar c : address) {
        if (c != u'\t' && c != u'\n' && c != u'\r')
            text.append(c);
    }
    qsizetype start = 0;
    while (start < text.size() && text.at(start).unicode() <= 0x20)
        ++start;
    auto isLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (start >= text.size() || !isLetter(text.at(start)))
        return QString();
    for (qsizetype i = start + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u':')
            return text.mid(start, i - start).toLower();
        if (!isLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.')
            return QString();
    }
    return QString();
}

bool isAllowedHref(QStringView value)
{
    const QString scheme = schemeOf(attributeText(value));
    return scheme.isEmpty() || scheme == u"http"_qs || scheme == u"https"_qs ||
           scheme == u"mailto"_qs;
}

// Walks the fragment; false at the first thing that the converter itself could not have made.
bool onlyOwnMarkup(const QString &html)
{
    qsizetype i = 0;
    const qsizetype n = html.size();
    while (i < n) {
        const QChar c = html.at(i);
        if (c == u'>' || c == u'"')
            return false;
        if (c == u'&') {
            if (!isEntity(QStringView(html).mid(i)))
                return false;
            ++i;
            continue;
        }
        if (c != u'<') {
            ++i;
            continue;
        }
        ++i;
        if (i < n && html.at(i) == u'/')
            ++i;
        const qsizetype nameStart = i;
        while (i < n && html.at(i).isLetterOrNumber())
            ++i;
        if (!elements().contains(html.mid(nameStart, i - nameStart)))
            return false;
        for (;;) {
            if (i >= n)
                return false;
            if (html.at(i) == u'>') {
                ++i;
                break;
            }
            if (html.at(i) != u' ')
                return false;
            ++i;
            const qsizetype attributeStart = i;
            while (i < n && html.at(i).isLetter())
                ++i;
            const QString attribute = html.mid(attributeStart, i - attributeStart);
            if (!attributes().contains(attribute))
                return false;
            if (!QStringView(html).mid(i).startsWith(u"=\""))
                return false;
            const qsizetype close = html.indexOf(u'"', i + 2);
            if (close < 0)
                return false;
            if (attribute == u"href"_qs &&
                !isAllowedHref(QStringView(html).mid(i + 2, close - i - 2)))
                return false;
            if (attribute == u"start"_qs) {
                bool number = false;
                html.mid(i + 2, close - i - 2).toULongLong(&number);
                if (!number)
                    return false;
            }
            i = close + 1;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = UlFuzz::textFromBytes(data, size);
    const QString html = ULMarkdown::HTMLFromMarkdown(text);
    UL_FUZZ_CHECK(!html.isEmpty());
    UL_FUZZ_CHECK(onlyOwnMarkup(html));
    const QString page = ULMarkdown::pageWithBodyHTML(html);
    UL_FUZZ_CHECK(page.contains(html));
    return 0;
}
