#include "ULTypingTypography.h"

namespace {

constexpr char16_t NarrowNoBreakSpace = 0x202F;
constexpr char16_t NoBreakSpace = 0x00A0;
constexpr char16_t EnDash = 0x2013;
constexpr char16_t EmDash = 0x2014;

bool isSpaceLike(QChar c)
{
    return c == u' ' || c == u'\t' || c.unicode() == NoBreakSpace ||
           c.unicode() == NarrowNoBreakSpace || c.unicode() == 0x2009 || c.unicode() == 0x2007;
}

// Whether the last `open` in `text` has no `close` after it.
bool isOpen(QStringView text, QStringView open, QStringView close)
{
    const qsizetype opened = text.lastIndexOf(open);
    return opened >= 0 && text.indexOf(close, opened + open.size()) < 0;
}

// Whether the character at the end of `before` is one the writer means as typed: in a code
// span, a link's address, a web address, a cross-reference's name, an HTML tag or comment.
bool isLiteralContext(QStringView before)
{
    if (before.count(u'`') % 2 == 1)
        return true;
    if (isOpen(before, u"](", u")") || isOpen(before, u"[[", u"]]") ||
        isOpen(before, u"<!--", u"-->"))
        return true;
    // An HTML tag or an autolink: a "<" followed by a letter, "/" or "!", not closed yet.
    const qsizetype angle = before.lastIndexOf(u'<');
    if (angle >= 0 && angle + 1 < before.size() && before.indexOf(u'>', angle) < 0) {
        const QChar next = before.at(angle + 1);
        if (next.isLetter() || next == u'/' || next == u'!')
            return true;
    }
    // The word being typed is an address.
    qsizetype start = before.size();
    while (start > 0 && !isSpaceLike(before.at(start - 1)) && before.at(start - 1) != u'(')
        --start;
    const QStringView word = before.mid(start);
    return word.contains(u"://") || word.startsWith(u"www.", Qt::CaseInsensitive) ||
           word.startsWith(u"mailto:", Qt::CaseInsensitive);
}

// A line of only dashes, spaces, pipes and colons: a rule, a scene break, a heading's underline,
// a table's delimiter row or the front matter's fence, whose dashes are Markdown.
bool isRuleLine(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    if (trimmed.startsWith(u'|'))
        return true;
    for (const QChar c : trimmed)
        if (c != u'-' && c != u' ' && c != u'|' && c != u':')
            return false;
    return true;
}

// What an opening quote follows: the start of the line, a space, an opening bracket or a dash.
bool opensAfter(QStringView before)
{
    if (before.isEmpty())
        return true;
    const QChar last = before.last();
    return isSpaceLike(last) || last == u'(' || last == u'[' || last == u'{' ||
           last.unicode() == EmDash || last.unicode() == EnDash || last == u'-' ||
           last.unicode() == 0x201C || last.unicode() == 0x2018 || last == u'/' || last == u'*' ||
           last == u'_';
}

using ULTypingTypography::Correction;

// The space before a French high punctuation mark typed at `at`: an ordinary space before it
// becomes `space`; after a word, one is put in.
std::optional<Correction> spaceBefore(QStringView line, int at, char16_t space)
{
    if (at == 0)
        return std::nullopt;
    const QChar last = line.at(at - 1);
    if (last == u' ')
        return Correction{at - 1, 1, QString(QChar(space))};
    // Only after a word, or what closes one: "<!", "(?" and "?!" take none, and "?!" has
    // its space before the first mark.
    const bool closesWord = last.isLetterOrNumber() || last == u')' || last == u']' ||
                            last == u'*' || last == u'_' || last == u'\u00bb' ||
                            last.unicode() == 0x201D || last.unicode() == 0x2019 || last == u'"';
    if (!closesWord)
        return std::nullopt;
    return Correction{at, 1, QString(QChar(space)) + line.at(at)};
}

} // namespace

ULTypingTypography::Rules ULTypingTypography::rulesOfLanguage(const QString &language)
{
    const QString primary = language.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
    if (primary == u"fr")
        return Rules::French;
    if (primary == u"en")
        return Rules::English;
    return Rules::Other;
}

std::optional<ULTypingTypography::Correction>
ULTypingTypography::correctionAfterTyping(QStringView line, int caret, Rules rules)
{
    if (caret < 1 || caret > line.size())
        return std::nullopt;
    const int at = caret - 1;
    const QChar typed = line.at(at);
    const QStringView before = line.left(at);
    if (!before.isEmpty() && before.last() == u'\\')
        return std::nullopt;
    if (isLiteralContext(before))
        return std::nullopt;
    const bool french = rules == Rules::French;

    // Dashes and the ellipsis, in every language. The second "-" makes an en dash, a third one
    // turns it into an em dash.
    if (typed == u'-') {
        if (isRuleLine(line.left(caret)))
            return std::nullopt;
        if (at >= 1 && line.at(at - 1) == u'-')
            return Correction{at - 1, 2, QString(QChar(EnDash))};
        if (at >= 1 && line.at(at - 1).unicode() == EnDash)
            return Correction{at - 1, 2, QString(QChar(EmDash))};
        return std::nullopt;
    }
    if (typed == u'.') {
        if (at >= 2 && line.mid(at - 2, 2) == u"..")
            return Correction{at - 2, 3, QString(QChar(0x2026))};
        return std::nullopt;
    }
    if (rules == Rules::Other)
        return std::nullopt;

    if (typed == u'\'') {
        const char16_t quote = !french && opensAfter(before) ? 0x2018 : 0x2019;
        return Correction{at, 1, QString(QChar(quote))};
    }
    if (!french) {
        if (typed == u'"')
            return Correction{at, 1, QString(QChar(opensAfter(before) ? 0x201C : 0x201D))};
        return std::nullopt;
    }
    switch (typed.unicode()) {
    case u';':
    case u'!':
    case u'?':
        return spaceBefore(line, at, NarrowNoBreakSpace);
    case u':':
        // Only after a space: "10:30", "a:b" and "note:" as a field are no clause's end.
        if (at >= 1 && line.at(at - 1) == u' ')
            return Correction{at - 1, 1, QString(QChar(NoBreakSpace))};
        return std::nullopt;
    case u'\u00ab': // «
        if (caret < line.size() && isSpaceLike(line.at(caret)))
            return std::nullopt;
        return Correction{at, 1, QStringLiteral("\u00ab\u202f")};
    case u'\u00bb': // »
        return spaceBefore(line, at, NarrowNoBreakSpace);
    case u' ':
        // The space the writer types after "«" out of habit: the narrow one is already there.
        if (at >= 2 && line.at(at - 1).unicode() == NarrowNoBreakSpace &&
            line.at(at - 2) == u'\u00ab')
            return Correction{at, 1, QString()};
        if (at >= 1 && line.at(at - 1) == u'\u00ab')
            return Correction{at, 1, QString(QChar(NarrowNoBreakSpace))};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}
