/*
 * Sets typed text in typographic form one character at a time, while remembering which run each
 * character belongs to. typesetSpans flattens a block's runs into one list so that the rules can
 * see across the borders of runs, Setter builds a new list from it, and the characters are then
 * dealt back to their runs. Setter judges what follows from the raw input but what precedes from
 * its own output, so an earlier replacement influences later ones. typesetManuscript applies this
 * to the titles, blocks and table cells under the rules of the book's language.
 */
#include "ULManuscriptTypography.h"

namespace {

constexpr char16_t NarrowNoBreakSpace = 0x202F;
constexpr char16_t NoBreakSpace = 0x00A0;

// One character of the block, with the run it came from and whether it may change.
// Kept small: a paragraph of a whole page is millions of them.
struct Character
{
    QChar c;
    bool fixed;
    // Index of the run in typesetSpans' list. The character goes back to that run, so one that
    // Setter adds needs a valid index too.
    qint32 span;
};

bool isSpaceLike(QChar c)
{
    // The word joiner (U+2060) has no width but counts as a space here, like the thin and figure
    // spaces: a mark after one gets no second space.
    return c == u' ' || c == u'\t' || c == u'\n' || c.unicode() == NoBreakSpace ||
           c.unicode() == NarrowNoBreakSpace || c.unicode() == 0x2009 || c.unicode() == 0x2007 ||
           c.unicode() == 0x2060;
}

// What an opening quote follows: the start of the text, a space, an opening bracket or a dash.
bool opensAfter(const QList<Character> &out)
{
    // Looks at the converted text, so quotes nest: in "'Hi'" the first mark becomes U+201C, which
    // makes the ' after it an opening one, while the last two marks follow a letter and U+2019 and
    // therefore close.
    if (out.isEmpty())
        return true;
    const QChar last = out.last().c;
    return isSpaceLike(last) || last == u'(' || last == u'[' || last == u'{' ||
           last.unicode() == 0x2014 || last.unicode() == 0x2013 || last == u'-' ||
           last.unicode() == 0x201C || last.unicode() == 0x2018 || last == u'/';
}

class Setter
{
public:
    // Keeps a reference to `in`, so the list must outlive the Setter.
    Setter(const QList<Character> &in, ULManuscriptTypography::Rules rules)
        : m_in(in), m_rules(rules)
    {
    }

    QList<Character> run()
    {
        m_out.reserve(m_in.size() + m_in.size() / 16 + 8);
        for (m_i = 0; m_i < m_in.size(); ++m_i) {
            const Character &ch = m_in.at(m_i);
            if (ch.fixed) {
                m_out.append(ch);
                continue;
            }
            // step moves m_i itself when it consumes more than one character; the loop then steps
            // over the last of them.
            step(ch);
        }
        return m_out;
    }

private:
    bool french() const { return m_rules == ULManuscriptTypography::Rules::French; }

    // The null character past the end lets a rule look ahead without a bounds check: spells fails
    // on it, and a colon takes it as the end of a clause.
    QChar at(qsizetype i) const { return i < m_in.size() ? m_in.at(i).c : QChar(); }
    bool fixedAt(qsizetype i) const { return i < m_in.size() && m_in.at(i).fixed; }
    // Whether the characters from i on spell `text`, none of them fixed.
    bool spells(qsizetype i, QStringView text) const
    {
        for (qsizetype k = 0; k < text.size(); ++k)
            if (at(i + k) != text.at(k) || fixedAt(i + k))
                return false;
        return true;
    }

    void put(QChar c, qint32 span) { m_out.append({c, false, span}); }

    // The space before a French high punctuation mark: an ordinary one becomes `space`, none
    // is added after a word; a no-break one the writer typed stays.
    void spaceBefore(char16_t space, qint32 span)
    {
        if (m_out.isEmpty())
            return;
        // A converted space stays in its own run, while an added one joins the mark's run: "mot ?"
        // keeps its length and "mot?" grows by one.
        Character &last = m_out.last();
        if (last.c == u' ' && !last.fixed) {
            last.c = QChar(space);
            return;
        }
        if (isSpaceLike(last.c) || last.c == u'(' || last.c == u'[')
            return;
        // "?!" takes one space, before the first mark.
        if (last.c == u'?' || last.c == u'!' || last.c == u';' || last.c == u':' ||
            last.c.unicode() == 0x2026)
            return;
        put(QChar(space), span);
    }

    void step(const Character &ch)
    {
        const QChar c = ch.c;
        const qint32 span = ch.span;
        // Dashes and the ellipsis, in every language.
        if (c == u'-' && spells(m_i, u"---")) {
            put(QChar(0x2014), span);
            m_i += 2;
            return;
        }
        // Tested after "---", or an em dash would come out as an en dash and a hyphen. The result
        // belongs to the first hyphen's run.
        if (c == u'-' && spells(m_i, u"--")) {
            put(QChar(0x2013), span);
            m_i += 1;
            return;
        }
        if (c == u'.' && spells(m_i, u"...")) {
            put(QChar(0x2026), span);
            m_i += 2;
            return;
        }
        if (m_rules == ULManuscriptTypography::Rules::Other) {
            m_out.append(ch);
            return;
        }
        if (c == u'\'') {
            if (!french() && opensAfter(m_out))
                put(QChar(0x2018), span);
            else
                put(QChar(0x2019), span);
            return;
        }
        if (!french()) {
            if (c == u'"') {
                put(QChar(opensAfter(m_out) ? 0x201C : 0x201D), span);
                return;
            }
            m_out.append(ch);
            return;
        }
        switch (c.unicode()) {
        case u';':
        case u'!':
        case u'?':
            spaceBefore(NarrowNoBreakSpace, span);
            m_out.append(ch);
            return;
        case u':': {
            // A colon between digits or letters ("10:30", "a:b") is no punctuation of the
            // sentence; one that ends a clause is.
            const QChar next = at(m_i + 1);
            const bool endsClause = next.isNull() || isSpaceLike(next) || next == u'«' ||
                                    next == u'"' || next.unicode() == 0x2014;
            // A space typed before the colon marks it as punctuation even when none follows: "a
            // :b" gets its no-break space, while "10:30" meets neither test and stays as it is.
            const bool afterSpace = !m_out.isEmpty() && m_out.last().c == u' ';
            if (endsClause || afterSpace)
                spaceBefore(NoBreakSpace, span);
            m_out.append(ch);
            return;
        }
        case u'\u00ab': { // «
            m_out.append(ch);
            const QChar next = at(m_i + 1);
            // The typed space is consumed here and replaced by one in the mark's run. At the end
            // of the block, or before a space that is already no-break, nothing is added.
            if (next == u' ' && !fixedAt(m_i + 1)) {
                put(QChar(NarrowNoBreakSpace), span);
                ++m_i;
            } else if (!next.isNull() && !isSpaceLike(next)) {
                put(QChar(NarrowNoBreakSpace), span);
            }
            return;
        }
        case u'\u00bb': // »
            spaceBefore(NarrowNoBreakSpace, span);
            m_out.append(ch);
            return;
        default:
            m_out.append(ch);
            return;
        }
    }

    const QList<Character> &m_in;
    ULManuscriptTypography::Rules m_rules;
    QList<Character> m_out;
    qsizetype m_i = 0;
};

} // namespace

QList<ULManuscriptSpan> ULManuscriptTypography::typesetSpans(const QList<ULManuscriptSpan> &spans,
                                                             Rules rules)
{
    QList<Character> in;
    qsizetype size = 0;
    for (const ULManuscriptSpan &span : spans)
        size += span.text.size();
    in.reserve(size);
    for (qsizetype s = 0; s < spans.size(); ++s) {
        const ULManuscriptSpan &span = spans.at(s);
        const bool fixed = span.style & (ULManuscriptSpan::Code | ULManuscriptSpan::Literal);
        for (const QChar c : span.text)
            in.append({c, fixed, qint32(s)});
    }
    const QList<Character> out = Setter(in, rules).run();
    // Starting from copies keeps everything about a run but its text, which is refilled in the
    // order of `out`.
    QList<ULManuscriptSpan> result = spans;
    for (ULManuscriptSpan &span : result)
        span.text.clear();
    for (const Character &ch : out)
        result[ch.span].text.append(ch.c);
    // A run that was only the space after "«" is gone into it.
    result.removeIf([](const ULManuscriptSpan &span) { return span.text.isEmpty(); });
    return result;
}

QString ULManuscriptTypography::typesetText(const QString &text, Rules rules)
{
    // An empty text leaves no run at all, hence the check before first().
    const QList<ULManuscriptSpan> spans = typesetSpans({{text, ULManuscriptSpan::Plain}}, rules);
    return spans.isEmpty() ? QString() : spans.first().text;
}

void ULManuscriptTypography::typesetManuscript(ULManuscript &book)
{
    const Rules rules = rulesOfLanguage(book.language);
    book.title = typesetText(book.title, rules);
    for (ULManuscriptChapter &chapter : book.chapters) {
        chapter.title = typesetText(chapter.title, rules);
        for (ULManuscriptBlock &block : chapter.blocks) {
            if (block.kind == ULManuscriptBlock::CodeBlock)
                continue;
            block.spans = typesetSpans(block.spans, rules);
            for (QList<ULManuscriptSpan> &cell : block.cells)
                cell = typesetSpans(cell, rules);
        }
    }
}
