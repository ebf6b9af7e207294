#include "ULInlineFormatter.h"

#include "ULCompiledRegex.h"
#include "ULMarkdownFunctions.h"

#include <array>

namespace {

struct Substitution
{
    const char16_t *pattern;
    const char16_t *replacement;
    // A text that every match contains; a span without it is left alone without running the
    // expression, which is most of a novel's lines for most of the steps.
    QLatin1StringView required;
};

// Run in this order, each on the result of the one before; the later ones see the tags that the
// earlier ones produced.
const std::array<Substitution, 9> Substitutions = {{
    {uR"(!\[([^\]]*)\]\(([^)\s]+)\))", u"<img src=\"$2\" alt=\"$1\">", QLatin1StringView("![")},
    {uR"(\[\[([^\]]+)\]\])", u"<span class=\"lien\">$1</span>", QLatin1StringView("[[")},
    {uR"(\[([^\]]+)\]\(([^)\s]+)\))", u"<a href=\"$2\">$1</a>", QLatin1StringView("](")},
    {uR"(\*\*\*(?=\S)(.+?)(?<=\S)\*\*\*)", u"<strong><em>$1</em></strong>",
     QLatin1StringView("***")},
    {uR"(\*\*(?=\S)(.+?)(?<=\S)\*\*)", u"<strong>$1</strong>", QLatin1StringView("**")},
    {uR"(__(?=\S)(.+?)(?<=\S)__)", u"<strong>$1</strong>", QLatin1StringView("__")},
    {uR"((?<![\*\w])\*(?=\S)(.+?)(?<=\S)\*(?![\*\w]))", u"<em>$1</em>", QLatin1StringView("*")},
    {uR"((?<![_\w])_(?=\S)(.+?)(?<=\S)_(?![_\w]))", u"<em>$1</em>", QLatin1StringView("_")},
    {uR"(~~(?=\S)(.+?)(?<=\S)~~)", u"<del>$1</del>", QLatin1StringView("~~")},
}};

// Compiled through the shared cache on the first formatted span and kept from then on.
const std::array<ULCompiledRegex *, 9> &compiledSubstitutions()
{
    static const std::array<ULCompiledRegex *, 9> compiled = [] {
        std::array<ULCompiledRegex *, 9> regexes{};
        for (size_t i = 0; i < Substitutions.size(); ++i)
            regexes[i] = ULCompiledRegex::cached(QString::fromUtf16(Substitutions[i].pattern));
        return regexes;
    }();
    return compiled;
}

// Every substitution needs one of these characters; escaping neither adds nor removes any.
bool mayNeedSubstitution(QStringView span)
{
    for (const QChar c : span) {
        const char16_t u = c.unicode();
        if (u == u'[' || u == u'*' || u == u'_' || u == u'~')
            return true;
    }
    return false;
}

} // namespace

void ULInlineFormatter::appendFormatted(QString &out, QStringView span)
{
    if (!mayNeedSubstitution(span)) {
        ULAppendEscapedHTML(out, span);
        return;
    }
    QString text;
    text.reserve(span.size() + span.size() / 4 + 16);
    ULAppendEscapedHTML(text, span);
    const std::array<ULCompiledRegex *, 9> &regexes = compiledSubstitutions();
    for (size_t i = 0; i < Substitutions.size(); ++i) {
        if (!regexes[i] || !text.contains(Substitutions[i].required))
            continue;
        QString replaced;
        if (regexes[i]->replaceAll(text, QStringView(Substitutions[i].replacement), &replaced))
            text = std::move(replaced);
    }
    out.append(text);
}

void ULInlineFormatter::appendInline(QString &out, QStringView text)
{
    qsizetype tick = text.indexOf(u'`');
    if (tick < 0) {
        appendFormatted(out, text);
        return;
    }
    // The parts between backticks: odd ones are code, except an odd last part, which follows a
    // backtick that nothing closes.
    qsizetype start = 0;
    for (qsizetype index = 0;; ++index) {
        const bool last = tick < 0;
        const qsizetype end = last ? text.size() : tick;
        const QStringView part = text.mid(start, end - start);
        if (index % 2 == 0) {
            appendFormatted(out, part);
        } else if (!last) {
            out.append(QLatin1StringView("<code>"));
            ULAppendEscapedHTML(out, part);
            out.append(QLatin1StringView("</code>"));
        } else {
            out.append(u'`');
            appendFormatted(out, part);
        }
        if (last)
            break;
        start = end + 1;
        tick = text.indexOf(u'`', start);
    }
}
