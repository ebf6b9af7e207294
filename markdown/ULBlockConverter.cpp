/*
 * Turns lines of Markdown into HTML blocks appended to one output string. convert() works on the
 * top of a stack of levels, the page at the bottom and each open quote above it: a step resumes
 * the level, feeds it its next line or finishes it. Paragraph, quote and code lines wait in the
 * level until something closes them, so pending blocks must be written before new markup is. When
 * a quote is pending, openQuote() pushes a level for it and records the interrupted work as a
 * Resume value, which resume() carries out once that level is gone.
 */
#include "ULBlockConverter.h"

#include "ULCompiledRegex.h"
#include "ULInlineFormatter.h"
#include "ULMarkdown.h"
#include "ULMarkdownFunctions.h"

#include <unicode/uchar.h>

namespace {

const QLatin1StringView Fence("```");

// U+00A0 is a space separator and is trimmed; line feed and carriage return are control characters
// and are not.
bool isTrimmedSpace(char16_t c)
{
    if (c == u' ' || c == u'\t')
        return true;
    return c >= 0x80 && QChar::category(char32_t(c)) == QChar::Separator_Space;
}

// Group 1 is the run of hashes and group 2 the title without closing hashes: "## Titre ##" gives
// "##" and "Titre". "#Titre" does not match, as white space must follow the hashes.
ULCompiledRegex *headingRegex()
{
    static ULCompiledRegex *const regex =
        ULCompiledRegex::cached(QStringLiteral(R"(^(#{1,6})\s+(.*?)\s*#*$)"));
    return regex;
}

// The back-reference demands the same character at least three times: "* * *" is a rule, "*-*" is
// not.
ULCompiledRegex *ruleRegex()
{
    static ULCompiledRegex *const regex =
        ULCompiledRegex::cached(QStringLiteral(R"(^([-*_])(?:\s*\1){2,}$)"));
    return regex;
}

ULCompiledRegex *bulletRegex()
{
    static ULCompiledRegex *const regex =
        ULCompiledRegex::cached(QStringLiteral(R"(^[-*+]\s+(.*)$)"));
    return regex;
}

ULCompiledRegex *numberRegex()
{
    static ULCompiledRegex *const regex =
        ULCompiledRegex::cached(QStringLiteral(R"(^\d+[.)]\s+(.*)$)"));
    return regex;
}

// The expressions are anchored at the start, so a line whose first character cannot begin a
// match is settled without running them.
bool startsWithDigit(QStringView text)
{
    if (text.isEmpty())
        return false;
    char32_t c = text.at(0).unicode();
    if (QChar::isHighSurrogate(c) && text.size() > 1 && text.at(1).isLowSurrogate())
        c = QChar::surrogateToUcs4(text.at(0), text.at(1));
    // ICU's \d takes every Unicode decimal digit, not just 0 to 9, so this test must be as wide or
    // it would reject lines that numberRegex() accepts. That is also why a surrogate pair is
    // joined first.
    return u_isdigit(UChar32(c));
}

// A null expression, one that did not compile, counts as no match.
bool match(ULCompiledRegex *regex, QStringView text, ULCompiledRegex::Groups *groups)
{
    return regex && regex->firstMatch(text, groups);
}

QStringView group(QStringView text, const ULCompiledRegex::Groups &groups, int index)
{
    const ULCompiledRegex::Group &g = groups[index];
    return g.start < 0 ? QStringView() : text.mid(g.start, g.length);
}

} // namespace

QStringView ULBlockConverter::trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedSpace(text.at(begin).unicode()))
        ++begin;
    while (end > begin && isTrimmedSpace(text.at(end - 1).unicode()))
        --end;
    return text.mid(begin, end - begin);
}

void ULBlockConverter::convert(QList<QStringView> lines)
{
    m_levels.emplace_back();
    m_levels.back().lines = std::move(lines);
    while (!m_levels.empty()) {
        Level &level = m_levels.back();
        bool done = false;
        // Interrupted work comes before the next line, because the quote's closing tag has to be
        // written first.
        if (level.resume != Resume::Nothing)
            done = resume(level);
        else if (level.next < level.lines.size())
            addLine(level, level.lines.at(level.next++));
        else
            done = finish(level);
        // A step reports done only when it pushed no level, so the top is still the level it
        // worked on.
        if (done)
            m_levels.pop_back();
    }
}

void ULBlockConverter::addLine(Level &level, QStringView line)
{
    const QStringView t = trimmed(line);
    // Inside a fence only another fence is recognised. Other lines are stored untrimmed, which
    // keeps the indentation of the code.
    if (level.inCode) {
        if (t.startsWith(Fence))
            flushCode(level);
        else
            level.code.append(line);
        return;
    }
    // Whatever follows the three backticks is dropped: "```cpp" opens a code block and "cpp" is
    // not written.
    if (t.startsWith(Fence)) {
        flushParagraph(level);
        if (openQuote(level, Resume::AfterFence))
            return;
        closeList(level);
        level.inCode = true;
        return;
    }
    if (t.isEmpty()) {
        flushParagraph(level);
        if (openQuote(level, Resume::AfterEmptyLine))
            return;
        closeList(level);
        return;
    }
    // m_levels holds the page itself and one level for each quote around this line.
    if (t.startsWith(u'>') && m_levels.size() <= size_t(ULMarkdown::MaximumQuoteDepth)) {
        flushParagraph(level);
        closeList(level);
        // One marker and at most one space come off per level: ">> a" leaves "> a", which the
        // nested level reads as a quote again.
        QStringView rest = t.mid(1);
        if (rest.startsWith(u' '))
            rest = rest.mid(1);
        level.quote.append(rest);
        return;
    }
    // A line without '>' ends the quote before it, even if the quote's last paragraph could have
    // gone on. At the depth limit a line with '>' also arrives here and becomes ordinary text.
    if (openQuote(level, Resume::AfterOtherLine, t))
        return;
    addOtherLine(level, t);
}

// The line must not be empty, since its first character is read at once; addLine() handles empty
// lines before it gets here.
void ULBlockConverter::addOtherLine(Level &level, QStringView t)
{
    ULCompiledRegex::Groups groups;
    const char16_t first = t.at(0).unicode();
    if (first == u'#' && match(headingRegex(), t, &groups)) {
        flushParagraph(level);
        closeList(level);
        // The number of hashes is the heading level: "###" has length 3 and gives an h3.
        const QString number = QString::number(groups[1].length);
        m_out.append(QLatin1StringView("<h")).append(number).append(u'>');
        ULInlineFormatter::appendInline(m_out, group(t, groups, 2));
        m_out.append(QLatin1StringView("</h")).append(number).append(QLatin1StringView(">\n"));
        return;
    }
    // Rules are tried before bullets, because "* * *" also fits the bullet expression and would
    // become an item with the text "* *".
    if ((first == u'-' || first == u'*' || first == u'_') && match(ruleRegex(), t, nullptr)) {
        flushParagraph(level);
        closeList(level);
        m_out.append(QLatin1StringView("<hr>\n"));
        return;
    }
    const bool bulleted =
        (first == u'-' || first == u'*' || first == u'+') && match(bulletRegex(), t, &groups);
    // Whichever expression matched has filled the groups, and both keep the item's text in group
    // 1.
    if (bulleted || (startsWithDigit(t) && match(numberRegex(), t, &groups))) {
        flushParagraph(level);
        openList(level, bulleted ? ListKind::Bulleted : ListKind::Numbered, t);
        m_out.append(QLatin1StringView("<li>"));
        ULInlineFormatter::appendInline(m_out, group(t, groups, 1));
        m_out.append(QLatin1StringView("</li>\n"));
        return;
    }
    // Plain text ends an open list; it does not continue the last item.
    closeList(level);
    level.paragraph.append(t);
}

// Runs when the nested level has been popped and this one is on top again: closes the quote, then
// does what the line or the end that closed it still had to do.
bool ULBlockConverter::resume(Level &level)
{
    m_out.append(QLatin1StringView("</blockquote>\n"));
    const Resume what = level.resume;
    level.resume = Resume::Nothing;
    switch (what) {
    case Resume::AfterFence:
        closeList(level);
        level.inCode = true;
        return false;
    case Resume::AfterEmptyLine:
        closeList(level);
        return false;
    case Resume::AfterOtherLine:
        addOtherLine(level, level.resumeLine);
        return false;
    case Resume::AfterEnd:
        closeList(level);
        return true;
    case Resume::Nothing:
        break;
    }
    return false;
}

bool ULBlockConverter::finish(Level &level)
{
    // An unclosed fence runs to the end of the text.
    if (level.inCode)
        flushCode(level);
    flushParagraph(level);
    // With a quote still pending the level is not finished; it stays on the stack, and resume()
    // ends it through AfterEnd.
    if (openQuote(level, Resume::AfterEnd))
        return false;
    closeList(level);
    return true;
}

bool ULBlockConverter::openQuote(Level &level, Resume then, QStringView line)
{
    if (level.quote.isEmpty())
        return false;
    m_out.append(QLatin1StringView("<blockquote>\n"));
    level.resume = then;
    level.resumeLine = line;
    QList<QStringView> quoted = std::move(level.quote);
    // The emptiness test above decides whether a quote is pending, so lines left here would open
    // the same quote twice.
    level.quote = QList<QStringView>();
    // `level` may not be used after this: the deque grows under it.
    m_levels.emplace_back();
    m_levels.back().lines = std::move(quoted);
    return true;
}

void ULBlockConverter::flushParagraph(Level &level)
{
    if (level.paragraph.isEmpty())
        return;
    m_out.append(QLatin1StringView("<p>"));
    if (m_joinLines && level.paragraph.size() > 1) {
        // One span, so that emphasis may run from one line to the next.
        QString joined;
        for (qsizetype i = 0; i < level.paragraph.size(); ++i) {
            if (i > 0)
                joined.append(u' ');
            joined.append(level.paragraph.at(i));
        }
        ULInlineFormatter::appendInline(m_out, joined);
    } else {
        // Here each line is formatted alone, so emphasis cannot run across the break.
        for (qsizetype i = 0; i < level.paragraph.size(); ++i) {
            if (i > 0)
                m_out.append(QLatin1StringView("<br>\n"));
            ULInlineFormatter::appendInline(m_out, level.paragraph.at(i));
        }
    }
    m_out.append(QLatin1StringView("</p>\n"));
    level.paragraph.clear();
}

// Code is only escaped, without inline formatting. A fence with no lines still gives an empty
// block, unlike an empty paragraph, which writes nothing.
void ULBlockConverter::flushCode(Level &level)
{
    m_out.append(QLatin1StringView("<pre><code>"));
    for (qsizetype i = 0; i < level.code.size(); ++i) {
        if (i > 0)
            m_out.append(u'\n');
        ULAppendEscapedHTML(m_out, level.code.at(i));
    }
    m_out.append(QLatin1StringView("</code></pre>\n"));
    level.code.clear();
    level.inCode = false;
}

void ULBlockConverter::closeList(Level &level)
{
    if (level.list == ListKind::None)
        return;
    m_out.append(level.list == ListKind::Bulleted ? QLatin1StringView("</ul>\n")
                                                  : QLatin1StringView("</ol>\n"));
    level.list = ListKind::None;
}

// The number that an item begins with, when it is one a list may start at (ASCII digits, nine
// at most, as CommonMark reads them); -1 otherwise.
static qint64 itemNumber(QStringView item)
{
    qint64 number = 0;
    qsizetype digits = 0;
    for (; digits < item.size(); ++digits) {
        const char16_t c = item.at(digits).unicode();
        if (c < u'0' || c > u'9')
            break;
        const int value = c - u'0';
        // Ten digits at most are taken in before the check below, which fits easily in 64 bits.
        number = number * 10 + value;
        // The index 9 is a tenth digit: 123456789 is accepted, 1234567890 is not.
        if (digits >= 9)
            return -1;
    }
    return digits > 0 ? number : -1;
}

void ULBlockConverter::openList(Level &level, ListKind kind, QStringView item)
{
    // Only the first item's number counts: "3." followed by "7." stays one list, shown as 3 and 4.
    if (level.list == kind)
        return;
    closeList(level);
    level.list = kind;
    if (kind == ListKind::Bulleted) {
        m_out.append(QLatin1StringView("<ul>\n"));
        return;
    }
    // "1914. La guerre éclate." shows 1914, not 1.
    const qint64 start = itemNumber(item);
    // A list starts at 1 by default, so the attribute is left out then, and also when no usable
    // number was read (-1). Zero is written.
    if (start >= 0 && start != 1)
        m_out.append(QLatin1StringView("<ol start=\""))
            .append(QString::number(start))
            .append(QLatin1StringView("\">\n"));
    else
        m_out.append(QLatin1StringView("<ol>\n"));
}
