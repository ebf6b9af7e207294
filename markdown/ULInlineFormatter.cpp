#include "ULInlineFormatter.h"

#include "ULCompiledRegex.h"
#include "ULMarkdownFunctions.h"

#include <array>

namespace {

// What a span may hold, found in one pass before anything is escaped.
enum Marker : unsigned {
    ImageMarker = 1u << 0,            // "!["
    CrossReferenceMarker = 1u << 1,   // "[["
    LinkMarker = 1u << 2,             // "]("
    TripleStarMarker = 1u << 3,       // "***"
    DoubleStarMarker = 1u << 4,       // "**"
    DoubleUnderscoreMarker = 1u << 5, // "__"
    StarMarker = 1u << 6,             // "*"
    UnderscoreMarker = 1u << 7,       // "_"
    DoubleTildeMarker = 1u << 8,      // "~~"
};

struct Substitution
{
    const char16_t *pattern;
    const char16_t *replacement;
    // Every match contains this marker, so a span without it is left alone without running the
    // expression; that is most of a novel's lines for most of the steps.
    unsigned required;
    // The character that every match begins with.
    char16_t first;
    // What every match ends with: a closing parenthesis, "]]", or an emphasis marker.
    enum Closing { Parenthesis, DoubleBracket, Pair, Single } closing;
    const char16_t *marker;
    // Writes the groups of a match into its replacement, and may refuse the match; null copies
    // them as they are.
    ULCompiledRegex::GroupWriter writer;
};

// An attribute's value, with the characters that the emphasis steps look for written as
// character references: emphasis found inside an address would put tags inside the attribute
// (and pair a marker there with one in the text after it), so the page's link would be broken
// and its words spilled. The brackets of an image's address too: the later steps look for
// brackets, and a link or cross-reference found inside the attribute would write quotes of its
// own there, closing it early and letting the page add attributes (a script handler) of its own.
// The engines read the references back, so the file's name is the one that the page spells.
void appendAttributeText(QString *out, QStringView text, bool brackets)
{
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const char *reference = nullptr;
        switch (c) {
        case u'*':
            reference = "&#42;";
            break;
        case u'_':
            reference = "&#95;";
            break;
        case u'~':
            reference = "&#126;";
            break;
        case u'[':
            reference = brackets ? "&#91;" : nullptr;
            break;
        case u']':
            reference = brackets ? "&#93;" : nullptr;
            break;
        default:
            break;
        }
        if (!reference)
            continue;
        out->append(text.mid(run, i - run));
        out->append(QLatin1StringView(reference));
        run = i + 1;
    }
    out->append(text.mid(run));
}

// Both groups of an image are attributes: its text (alt) and its address (src).
bool writeImageGroup(QString *out, int group, QStringView text)
{
    appendAttributeText(out, text, group == 2);
    return true;
}

// The span is escaped already; the address is judged as the page spells it.
QStringView unescaped(QStringView text, QString &buffer)
{
    if (!text.contains(u'&'))
        return text;
    buffer.resize(0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'&') {
            bool found = false;
            for (const char16_t plain : {u'&', u'<', u'>', u'"'}) {
                const QLatin1StringView entity(ULHTMLEntity(plain));
                if (text.mid(i).startsWith(entity)) {
                    buffer.append(QChar(plain));
                    i += entity.size() - 1;
                    found = true;
                    break;
                }
            }
            if (found)
                continue;
        }
        buffer.append(c);
    }
    return buffer;
}

// A link whose address could run a script or open something other than a page or a mail leaves
// its markup as text, the way any other text that is not a link shows.
bool writeLinkGroup(QString *out, int group, QStringView text)
{
    if (group != 2) {
        out->append(text);
        return true;
    }
    thread_local QString buffer;
    if (!ULIsLinkAddress(unescaped(text, buffer)))
        return false;
    appendAttributeText(out, text, false);
    return true;
}

// Run in this order, each on the result of the one before; the later ones see the tags that the
// earlier ones produced.
const std::array<Substitution, 9> Substitutions = {{
    // No bracket in an image's text: a link found later inside its attributes would close them
    // early. Its address may have brackets; they are written so that no later step sees them.
    {uR"(!\[([^\[\]]*)\]\(([^)\s]+)\))", u"<img src=\"$2\" alt=\"$1\">", ImageMarker, u'!',
     Substitution::Parenthesis, u")", writeImageGroup},
    {uR"(\[\[([^\]]+)\]\])", u"<span class=\"lien\">$1</span>", CrossReferenceMarker, u'[',
     Substitution::DoubleBracket, u"]]", nullptr},
    {uR"(\[([^\]]+)\]\(([^)\s]+)\))", u"<a href=\"$2\">$1</a>", LinkMarker, u'[',
     Substitution::Parenthesis, u")", writeLinkGroup},
    {uR"(\*\*\*(?=\S)(.+?)(?<=\S)\*\*\*)", u"<strong><em>$1</em></strong>", TripleStarMarker, u'*',
     Substitution::Pair, u"***", nullptr},
    {uR"(\*\*(?=\S)(.+?)(?<=\S)\*\*)", u"<strong>$1</strong>", DoubleStarMarker, u'*',
     Substitution::Pair, u"**", nullptr},
    {uR"(__(?=\S)(.+?)(?<=\S)__)", u"<strong>$1</strong>", DoubleUnderscoreMarker, u'_',
     Substitution::Pair, u"__", nullptr},
    {uR"((?<![\*\w])\*(?=\S)(.+?)(?<=\S)\*(?![\*\w]))", u"<em>$1</em>", StarMarker, u'*',
     Substitution::Single, u"*", nullptr},
    {uR"((?<![_\w])_(?=\S)(.+?)(?<=\S)_(?![_\w]))", u"<em>$1</em>", UnderscoreMarker, u'_',
     Substitution::Single, u"_", nullptr},
    {uR"(~~(?=\S)(.+?)(?<=\S)~~)", u"<del>$1</del>", DoubleTildeMarker, u'~', Substitution::Pair,
     u"~~", nullptr},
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

// What the escaping pass has to look at: 1 for a character that becomes an entity, 2 for one
// that may begin a marker; everything else is copied as it is.
constexpr std::array<unsigned char, 128> CharacterClasses = [] {
    std::array<unsigned char, 128> classes{};
    for (const char c : {'&', '<', '>', '"'})
        classes[size_t(c)] = 1;
    for (const char c : {'!', '[', ']', '*', '_', '~'})
        classes[size_t(c)] = 2;
    return classes;
}();

// Appends the span escaped and returns the markers that it holds. Escaping only puts entities
// between characters, and every replacement template begins with "<" and ends with ">", so no
// later step can bring two marker characters together: the set found here holds every marker
// that any step will see.
unsigned appendEscapedFindingMarkers(QString &out, QStringView span)
{
    unsigned markers = 0;
    const QChar *data = span.data();
    const qsizetype size = span.size();
    qsizetype run = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c >= 128 || !CharacterClasses[c])
            continue;
        const char16_t next = i + 1 < size ? data[i + 1].unicode() : u'\0';
        const char *entity = ULHTMLEntity(c);
        switch (c) {
        case u'!':
            if (next == u'[')
                markers |= ImageMarker;
            break;
        case u'[':
            if (next == u'[')
                markers |= CrossReferenceMarker;
            break;
        case u']':
            if (next == u'(')
                markers |= LinkMarker;
            break;
        case u'*':
            markers |= StarMarker;
            if (next == u'*') {
                markers |= DoubleStarMarker;
                if (i + 2 < size && data[i + 2] == u'*')
                    markers |= TripleStarMarker;
            }
            break;
        case u'_':
            markers |= UnderscoreMarker;
            if (next == u'_')
                markers |= DoubleUnderscoreMarker;
            break;
        case u'~':
            if (next == u'~')
                markers |= DoubleTildeMarker;
            break;
        default:
            break;
        }
        if (entity) {
            out.append(QStringView(data + run, i - run));
            out.append(QLatin1StringView(entity));
            run = i + 1;
        }
    }
    out.append(QStringView(data + run, size - run));
    return markers;
}

// Characters that the expressions' \\s and \\w surely take, whatever else those classes hold.
bool surelySpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool surelyWordCharacter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

// Where the last match of a step could end at the latest: just after the last closing marker
// that the pattern could accept. Emphasis patterns try, from every opening marker, a lazy run to
// the end of the line; without this bound a long line of markers that never close costs time in
// the square of its length. The test here accepts more than the pattern does (it only rejects a
// marker whose neighbours surely fail), so no match is ever cut off. 0 when none can close.
qsizetype matchLimit(QStringView text, const Substitution &step)
{
    const QStringView marker(step.marker);
    qsizetype from = text.size() - marker.size();
    while (from >= 0) {
        const qsizetype at = text.lastIndexOf(marker, from);
        if (at < 0)
            return 0;
        const qsizetype end = at + marker.size();
        switch (step.closing) {
        case Substitution::Parenthesis:
        case Substitution::DoubleBracket:
            return end;
        case Substitution::Pair:
            if (at > 0 && !surelySpace(text.at(at - 1).unicode()))
                return end;
            break;
        case Substitution::Single: {
            const char16_t after = end < text.size() ? text.at(end).unicode() : u' ';
            if (at > 0 && !surelySpace(text.at(at - 1).unicode()) && after != step.first &&
                !surelyWordCharacter(after))
                return end;
            break;
        }
        }
        from = at - 1;
    }
    return 0;
}

// The two buffers that a span goes back and forth between, kept with their capacity so that
// formatting a page allocates nothing per line.
struct Buffers
{
    QString text;
    QString replaced;
};

Buffers &buffers()
{
    thread_local Buffers kept;
    return kept;
}

bool gluesToTheWordBefore(QChar c)
{
    return c == u';' || c == u':' || c == u'!' || c == u'?' || c == u'\u00bb';
}

// A punctuation mark that French sets after a space, and the word after "«", are glued to their
// neighbour when one ordinary space separates them: the space becomes a no-break one in the
// text (never inside a tag, where the addresses are), so that neither preview engine begins a
// line with "?" or "»", nor ends one with "«". Two spaces or more are left as typed.
void glueHighPunctuation(QString &out, qsizetype begin)
{
    QChar *data = out.data();
    const qsizetype size = out.size();
    bool inTag = false;
    for (qsizetype i = begin; i < size; ++i) {
        const QChar c = data[i];
        if (inTag) {
            inTag = c != u'>';
            continue;
        }
        if (c == u'<') {
            inTag = true;
            continue;
        }
        if (c != u' ' || i + 1 >= size)
            continue;
        const QChar before = i > begin ? data[i - 1] : QChar();
        if (before == u' ')
            continue;
        const QChar after = data[i + 1];
        if ((gluesToTheWordBefore(after) && i > begin) || (before == u'\u00ab' && after != u' '))
            data[i] = QChar(0x00A0);
    }
}

// Whether the span holds a space that glueHighPunctuation() could change.
bool mayGlue(QStringView span)
{
    for (qsizetype i = span.indexOf(u' '); i >= 0 && i + 1 < span.size();
         i = span.indexOf(u' ', i + 1)) {
        if (gluesToTheWordBefore(span.at(i + 1)) || (i > 0 && span.at(i - 1) == u'\u00ab'))
            return true;
    }
    return false;
}

} // namespace

void ULInlineFormatter::appendFormatted(QString &out, QStringView span)
{
    const qsizetype begin = out.size();
    const unsigned markers = appendEscapedFindingMarkers(out, span);
    if (!markers)
        return;
    // The substitutions work on the escaped span alone, then it goes back in its place.
    Buffers &b = buffers();
    b.text.resize(0);
    b.text.append(QStringView(out).mid(begin));
    out.truncate(begin);
    const std::array<ULCompiledRegex *, 9> &regexes = compiledSubstitutions();
    for (size_t i = 0; i < Substitutions.size(); ++i) {
        const Substitution &step = Substitutions[i];
        if (!(markers & step.required) || !regexes[i])
            continue;
        b.replaced.resize(0);
        const ULCompiledRegex::Hint hint{QChar(step.first), matchLimit(b.text, step)};
        if (regexes[i]->replaceAll(b.text, QStringView(step.replacement), &b.replaced, hint,
                                   step.writer))
            b.text.swap(b.replaced);
    }
    out.append(b.text);
}

void ULInlineFormatter::appendGlued(QString &out, QStringView span)
{
    const qsizetype begin = out.size();
    appendFormatted(out, span);
    if (mayGlue(span))
        glueHighPunctuation(out, begin);
}

void ULInlineFormatter::appendInline(QString &out, QStringView text)
{
    qsizetype tick = text.indexOf(u'`');
    if (tick < 0) {
        appendGlued(out, text);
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
            appendGlued(out, part);
        } else if (!last) {
            out.append(QLatin1StringView("<code>"));
            ULAppendEscapedHTML(out, part);
            out.append(QLatin1StringView("</code>"));
        } else {
            out.append(u'`');
            appendGlued(out, part);
        }
        if (last)
            break;
        start = end + 1;
        tick = text.indexOf(u'`', start);
    }
}
