// The Markdown converter on any text: it always answers, and what it answers is HTML made only
// of the converter's own elements, with every character of the page escaped, so that no page
// can put markup or script of its own into the preview.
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
    static const QSet<QString> names{u"class"_qs, u"src"_qs, u"alt"_qs, u"href"_qs};
    return names;
}

bool isEntity(QStringView rest)
{
    return rest.startsWith(u"&amp;") || rest.startsWith(u"&lt;") || rest.startsWith(u"&gt;") ||
           rest.startsWith(u"&quot;");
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
            if (!attributes().contains(html.mid(attributeStart, i - attributeStart)))
                return false;
            if (!QStringView(html).mid(i).startsWith(u"=\""))
                return false;
            const qsizetype close = html.indexOf(u'"', i + 2);
            if (close < 0)
                return false;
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
