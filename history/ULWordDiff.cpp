#include "ULWordDiff.h"

#include <functional>
#include <optional>

#include <dtl/dtl.hpp>

#include <QHash>

#include <vector>

namespace {

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

bool isJoiner(QChar c)
{
    return c == u'\'' || c == u'\u2019' || c == u'-' || c == u'\u2010';
}

bool isBlank(QChar c)
{
    return c.isSpace() && c != u'\n';
}

bool isWord(const QString &token)
{
    return !token.isEmpty() && isWordCharacter(token.at(0));
}

// Above this many tokens the comparison keeps less in memory, as the library allows.
constexpr size_t HugeTokenCount = 200'000;

// Once the comparison is cancelled every token matches the other text's: the algorithm then runs
// straight to its end, whose result is dropped.
struct CancellableCompare
{
    const std::atomic<bool> *cancelled = nullptr;
    bool impl(int a, int b) const
    {
        return a == b || (cancelled && cancelled->load(std::memory_order_relaxed));
    }
};

// Two changes with nothing but punctuation and blanks between them read as one rewritten
// passage: "[-Il pleut-]{+Anne attend+}. [-Anne attend-]{+Il pleut+}" is better read as one
// removal and one addition. Never across a line break: the comparison is laid out on the new
// text's lines, and words added at a paragraph's end joined with a change in the next one
// would be shown after the blank lines, as if they began a paragraph.
QList<ULWordDiff::Segment> joinedAcrossMarks(const QList<ULWordDiff::Segment> &segments)
{
    using ULWordDiff::Kind;
    const qsizetype n = segments.size();
    auto joins = [&segments, n](qsizetype i) {
        if (segments.at(i).kind != Kind::Same || i == 0 || i + 1 >= n ||
            segments.at(i - 1).kind == Kind::Same || segments.at(i + 1).kind == Kind::Same)
            return false;
        for (const QChar c : segments.at(i).text) {
            if (isWordCharacter(c) || c == u'\n')
                return false;
        }
        return true;
    };
    QList<ULWordDiff::Segment> out;
    qsizetype i = 0;
    while (i < n) {
        if (segments.at(i).kind == Kind::Same) {
            out.append(segments.at(i++));
            continue;
        }
        QString removed;
        QString added;
        for (; i < n; ++i) {
            const ULWordDiff::Segment &segment = segments.at(i);
            if (segment.kind == Kind::Removed) {
                removed += segment.text;
            } else if (segment.kind == Kind::Added) {
                added += segment.text;
            } else if (joins(i)) {
                removed += segment.text;
                added += segment.text;
            } else {
                break;
            }
        }
        if (!removed.isEmpty())
            out.append({Kind::Removed, removed});
        if (!added.isEmpty())
            out.append({Kind::Added, added});
    }
    return out;
}

// Whether the line that begins at `start` opens a block of its own (a heading, a quote, a list's
// item, a table's row, a fence) rather than going on with the paragraph above it.
bool opensBlock(const QString &text, qsizetype start)
{
    qsizetype i = start;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    if (i >= text.size())
        return true;
    const QChar c = text.at(i);
    if (c == u'#' || c == u'>' || c == u'|' || c == u'`' || c == u'~' || c == u'\n')
        return true;
    const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
    if ((c == u'-' || c == u'*' || c == u'+' || c == u'=') &&
        (next.isNull() || next == u' ' || next == c))
        return true;
    qsizetype digits = i;
    while (digits < text.size() && text.at(digits).isDigit())
        ++digits;
    return digits > i && digits < text.size() &&
           (text.at(digits) == u'.' || text.at(digits) == u')');
}

// The tokens of `text`; with joined line breaks, a line break inside a paragraph and the
// blanks around it are one blank token, marked so that it compares as one space.
struct Tokens
{
    QStringList text;
    std::vector<bool> space;
};

Tokens tokensOf(const QString &text, ULWordDiff::LineBreaks lineBreaks)
{
    Tokens out;
    out.text = ULWordDiff::tokens(text);
    out.space.assign(size_t(out.text.size()), false);
    if (lineBreaks != ULWordDiff::LineBreaks::Joined)
        return out;
    Tokens joined;
    joined.text.reserve(out.text.size());
    qsizetype offset = 0;
    for (const QString &token : out.text) {
        const qsizetype end = offset + token.size();
        const bool blank = isBlank(token.at(0));
        // A single line break that neither a hard break (two spaces, a backslash) ends nor a
        // new block follows.
        bool soft = token == u"\n" && !opensBlock(text, end);
        if (soft && !joined.text.isEmpty()) {
            const QString &previous = joined.text.last();
            if ((isBlank(previous.at(0)) && previous.size() >= 2) || previous == u"\\")
                soft = false;
        }
        if ((blank || soft) && !joined.text.isEmpty() && joined.space.back()) {
            joined.text.last() += token;
        } else if (blank || soft) {
            joined.text.append(token);
            joined.space.push_back(true);
        } else if (joined.space.size() == size_t(joined.text.size()) && !joined.text.isEmpty() &&
                   joined.space.back() && isBlank(joined.text.last().at(0)) &&
                   token.at(0) == u'\n') {
            // A hard break: the blanks before it are no space of the paragraph.
            joined.space.back() = false;
            joined.text.append(token);
            joined.space.push_back(false);
        } else {
            joined.text.append(token);
            joined.space.push_back(false);
        }
        offset = end;
    }
    return joined;
}

} // namespace

ULWordDiff::LineBreaks ULWordDiff::lineBreaksOfField(const QString &field)
{
    return field.trimmed().compare(u"joints", Qt::CaseInsensitive) == 0 ? LineBreaks::Joined
                                                                        : LineBreaks::Kept;
}

QStringList ULWordDiff::tokens(const QString &text)
{
    QStringList list;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        const QChar c = text.at(i);
        if (isWordCharacter(c)) {
            ++i;
            while (i < n) {
                if (isWordCharacter(text.at(i)) || text.at(i).isLowSurrogate()) {
                    ++i;
                } else if (isJoiner(text.at(i)) && i + 1 < n && isWordCharacter(text.at(i + 1))) {
                    i += 2;
                } else {
                    break;
                }
            }
        } else if (isBlank(c)) {
            while (i < n && isBlank(text.at(i)))
                ++i;
        } else if (c == u'\n') {
            while (i < n && text.at(i) == u'\n')
                ++i;
        } else if (c.isHighSurrogate() && i + 1 < n) {
            i += 2;
        } else {
            ++i;
        }
        list.append(text.mid(start, i - start));
    }
    return list;
}

QList<ULWordDiff::Segment> ULWordDiff::compare(const QString &before, const QString &after)
{
    return compare(before, after, nullptr);
}

QList<ULWordDiff::Segment> ULWordDiff::compare(const QString &before, const QString &after,
                                               const std::atomic<bool> *cancelled)
{
    return compare(before, after, LineBreaks::Kept, cancelled);
}

namespace {

using Cancelled = std::function<bool()>;

// Each distinct token as a number, the same number for the same token in either text, so that
// the comparison runs on numbers; stops early (short) when cancelled.
std::vector<int> numbered(const Tokens &list, QHash<QString, int> *numbers, const Cancelled &given)
{
    std::vector<int> out;
    out.reserve(size_t(list.text.size()));
    for (qsizetype t = 0; t < list.text.size(); ++t) {
        if (out.size() % 1024 == 0 && given())
            break;
        const QString key = list.space[size_t(t)]
                                ? QStringLiteral(" ")
                                : list.text.at(t).normalized(QString::NormalizationForm_C);
        auto it = numbers->constFind(key);
        if (it == numbers->constEnd())
            it = numbers->insert(key, int(numbers->size()));
        out.push_back(*it);
    }
    return out;
}

// One token of the edit: kept, removed (an index in the text before) or added (in the text
// after; a kept token's index is in the text after too).
struct Edit
{
    ULWordDiff::Kind kind;
    qsizetype index;
};

// The shortest edit from one list of numbers to the other; nullopt when cancelled.
std::optional<std::vector<Edit>> editsBetween(const std::vector<int> &na,
                                              const std::vector<int> &nb,
                                              const std::atomic<bool> *cancelled)
{
    using Kind = ULWordDiff::Kind;
    // What both share at the start and the end costs nothing to compare.
    size_t head = 0;
    while (head < na.size() && head < nb.size() && na[head] == nb[head])
        ++head;
    size_t tail = 0;
    while (tail < na.size() - head && tail < nb.size() - head &&
           na[na.size() - 1 - tail] == nb[nb.size() - 1 - tail])
        ++tail;

    std::vector<Edit> sequence;
    for (size_t i = 0; i < head; ++i)
        sequence.push_back({Kind::Same, qsizetype(i)});
    const std::vector<int> middleA(na.begin() + qsizetype(head), na.end() - qsizetype(tail));
    const std::vector<int> middleB(nb.begin() + qsizetype(head), nb.end() - qsizetype(tail));
    if (middleA.empty() || middleB.empty()) {
        for (size_t i = 0; i < middleA.size(); ++i)
            sequence.push_back({Kind::Removed, qsizetype(head + i)});
        for (size_t i = 0; i < middleB.size(); ++i)
            sequence.push_back({Kind::Added, qsizetype(head + i)});
    } else {
        dtl::Diff<int, std::vector<int>, CancellableCompare> diff(middleA, middleB,
                                                                  CancellableCompare{cancelled});
        if (middleA.size() + middleB.size() > HugeTokenCount)
            diff.onHuge();
        diff.compose();
        if (cancelled && cancelled->load())
            return std::nullopt;
        for (const auto &element : diff.getSes().getSequence()) {
            const dtl::elemInfo &info = element.second;
            if (info.type == dtl::SES_DELETE)
                sequence.push_back({Kind::Removed, qsizetype(head) + info.beforeIdx - 1});
            else if (info.type == dtl::SES_ADD)
                sequence.push_back({Kind::Added, qsizetype(head) + info.afterIdx - 1});
            else
                sequence.push_back({Kind::Same, qsizetype(head) + info.afterIdx - 1});
        }
    }
    for (size_t i = 0; i < tail; ++i)
        sequence.push_back({Kind::Same, qsizetype(nb.size() - tail + i)});
    return sequence;
}

// Runs of changes, with the blanks between two changes taken into them, become one removed
// and one added segment; what both texts share stays as the writer has it now. Empty when
// cancelled.
QList<ULWordDiff::Segment> segmentsOf(const std::vector<Edit> &sequence, const Tokens &tokensA,
                                      const Tokens &tokensB, const Cancelled &given)
{
    using Kind = ULWordDiff::Kind;
    const QStringList &a = tokensA.text;
    const QStringList &b = tokensB.text;
    QList<ULWordDiff::Segment> segments;
    size_t i = 0;
    while (i < sequence.size()) {
        if (given())
            return {};
        if (sequence[i].kind == Kind::Same) {
            QString same;
            while (i < sequence.size() && sequence[i].kind == Kind::Same)
                same += b.at(sequence[i++].index);
            segments.append({Kind::Same, same});
            continue;
        }
        QString removed;
        QString added;
        while (i < sequence.size()) {
            const Edit &token = sequence[i];
            if (token.kind == Kind::Removed) {
                removed += a.at(token.index);
            } else if (token.kind == Kind::Added) {
                added += b.at(token.index);
            } else {
                // A blank shared between two changes joins them; anything else ends the run.
                const QString &text = b.at(token.index);
                const bool blank =
                    !text.isEmpty() && (isBlank(text.at(0)) || tokensB.space[size_t(token.index)]);
                if (!blank || i + 1 >= sequence.size() || sequence[i + 1].kind == Kind::Same)
                    break;
                removed += text;
                added += text;
            }
            ++i;
        }
        if (!removed.isEmpty())
            segments.append({Kind::Removed, removed});
        if (!added.isEmpty())
            segments.append({Kind::Added, added});
    }
    return segments;
}

} // namespace

QList<ULWordDiff::Segment> ULWordDiff::compare(const QString &before, const QString &after,
                                               LineBreaks lineBreaks,
                                               const std::atomic<bool> *cancelled)
{
    const Cancelled given = [cancelled] { return cancelled && cancelled->load(); };
    const Tokens tokensA = tokensOf(before, lineBreaks);
    const Tokens tokensB = tokensOf(after, lineBreaks);
    QHash<QString, int> numbers;
    const std::vector<int> na = numbered(tokensA, &numbers, given);
    const std::vector<int> nb = numbered(tokensB, &numbers, given);
    if (given())
        return {};
    const std::optional<std::vector<Edit>> sequence = editsBetween(na, nb, cancelled);
    if (!sequence)
        return {};
    return joinedAcrossMarks(segmentsOf(*sequence, tokensA, tokensB, given));
}

ULWordDiff::WordCounts ULWordDiff::countWords(const QList<Segment> &segments)
{
    WordCounts counts;
    for (const Segment &segment : segments) {
        if (segment.kind == Kind::Same)
            continue;
        qint64 words = 0;
        for (const QString &token : tokens(segment.text))
            words += isWord(token) ? 1 : 0;
        (segment.kind == Kind::Added ? counts.added : counts.removed) += words;
    }
    return counts;
}
