/*
 * Turns a text and a selection into a ULTextEdit: the range to replace, its replacement and the
 * selection to leave, without touching the text itself. The inline commands build that edit
 * straight from offsets. The line commands meet in transformSelectedLines, which widens the
 * selection to whole lines and hands them to a callback taking a line list and returning joined
 * text, the shape of toggleLinePrefix and toggleHeading. Markers are found by ICU patterns, whose
 * offsets count UTF-16 units as QString's do, so a match can index the line directly.
 */
#include "ULMarkdownCommands.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

const QChar LineFeed(u'\n');

// The patterns are compiled at each use rather than cached: a command runs once per click, and
// compiling three tiny patterns costs nothing next to the edit itself.
std::unique_ptr<icu::RegexPattern> compile(const QString &pattern)
{
    // ICU calls return at once when handed a status that already failed, so it has to start as
    // U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    const icu::UnicodeString source(reinterpret_cast<const UChar *>(pattern.utf16()),
                                    int32_t(pattern.size()));
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(source, 0, parseError, status));
    // A pattern that does not compile comes back as null, which firstMatch treats as matching
    // nothing.
    if (U_FAILURE(status))
        return nullptr;
    return compiled;
}

// The first match of the pattern in the line, as a range of the line, or nullopt.
std::optional<ULTextRange> firstMatch(const icu::RegexPattern *pattern, const QString &line)
{
    if (!pattern)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this string instead of copying it, so the subject must outlive the
    // matcher.
    const icu::UnicodeString subject(reinterpret_cast<const UChar *>(line.utf16()),
                                     int32_t(line.size()));
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(subject, status));
    // The status is tested before the matcher is used, since a failed creation may leave no
    // matcher to call.
    if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status))
        return std::nullopt;
    const int32_t start = matcher->start(status);
    const int32_t end = matcher->end(status);
    if (U_FAILURE(status))
        return std::nullopt;
    // ICU's end is exclusive: "- item" against BulletPattern gives 0 and 2, hence the range {0,
    // 2}.
    return ULTextRange{int(start), int(end - start)};
}

QString withoutMatch(const QString &line, const std::optional<ULTextRange> &match)
{
    if (!match)
        return line;
    return line.left(match->location) + line.mid(match->end());
}

} // namespace

// At most one space goes with the sign, so deeper indentation inside a quote survives: ">  a"
// becomes " a".
const QString ULMarkdownCommands::QuotePattern = QStringLiteral("^>\\s?");
// The white space after the sign is required, which keeps a line starting with "**bold**" from
// passing for a bullet.
const QString ULMarkdownCommands::BulletPattern = QStringLiteral("^\\s*[-*+]\\s+");
const QString ULMarkdownCommands::NumberPattern = QStringLiteral("^\\s*\\d+[.)]\\s+");

bool ULMarkdownCommands::isWhiteSpaceOrNewline(QChar c)
{
    // Unicode separators, tab to carriage return and U+0085: what QChar counts as space.
    return c.isSpace();
}

// The order of the cases matters: markers inside the selection, markers just outside it, an empty
// selection, then a plain wrap. Each unwrap leaves the bare text selected, so running the command
// again wraps it once more.
std::optional<ULTextEdit> ULMarkdownCommands::toggleWrap(const QString &text,
                                                         ULTextRange selection,
                                                         const QString &marker,
                                                         const QString &placeholder)
{
    const int m = int(marker.size());
    const int loc = selection.location;
    const int len = selection.length;
    const QString selected = text.mid(loc, len);

    // The length test keeps one marker from serving as both ends: a selected "***" starts and ends
    // with "**" but is shorter than 4.
    if (len >= 2 * m && selected.startsWith(marker) && selected.endsWith(marker)) {
        const QString inner = selected.mid(m, len - 2 * m);
        return ULTextEdit{selection, inner, {loc, int(inner.size())}};
    }
    // The bounds are tested before the views are taken. In "a **b** c" with {4, 1} selected, the
    // markers at 2 and 5 match, so {2, 5} is replaced by "b" and {2, 1} selected.
    if (loc >= m && loc + len + m <= text.size() && QStringView(text).mid(loc - m, m) == marker &&
        QStringView(text).mid(loc + len, m) == marker) {
        return ULTextEdit{{loc - m, len + 2 * m}, selected, {loc - m, len}};
    }
    // This comes after the unwrap tests so that a caret inside an empty marker pair removes the
    // pair instead of nesting another.
    if (len == 0) {
        return ULTextEdit{
            selection, marker + placeholder + marker, {loc + m, int(placeholder.size())}};
    }
    // Markdown emphasis does not take hold next to inner white space, so the markers go inside it:
    // " ab " at 0 with "**" replaces {1, 2} and selects {3, 2}.
    int start = loc;
    int end = loc + len;
    while (start < end && isWhiteSpaceOrNewline(text.at(start)))
        ++start;
    while (end > start && isWhiteSpaceOrNewline(text.at(end - 1)))
        --end;
    if (start == end)
        return std::nullopt;
    const QString inner = text.mid(start, end - start);
    return ULTextEdit{{start, end - start}, marker + inner + marker, {start + m, end - start}};
}

ULTextRange ULMarkdownCommands::lineRange(const QString &text, ULTextRange selection)
{
    const int size = int(text.size());
    const int loc = qBound(0, selection.location, size);
    // This is the last character touched, not the position after it: in "ab\ncd", {0, 3} ends on
    // the feed at 2 and leaves "cd" out.
    const int last = selection.length > 0 ? qMin(loc + selection.length - 1, size - 1) : loc;
    // A search from -1 would begin at the text's last character, so position 0 is handled apart.
    // On the first line nothing is found, and -1 + 1 gives 0.
    const int start = loc == 0 ? 0 : int(text.lastIndexOf(LineFeed, loc - 1)) + 1;
    const qsizetype feed = last < size ? text.indexOf(LineFeed, last) : -1;
    const int end = feed < 0 ? size : int(feed) + 1;
    return {start, end - start};
}

ULTextEdit ULMarkdownCommands::transformSelectedLines(const QString &text, ULTextRange selection,
                                                      const LinesTransform &transform)
{
    const ULTextRange lines = lineRange(text, selection);
    QString chunk = text.mid(lines.location, lines.length);
    // Left in place, the last feed would make split yield an extra empty line; it is put back
    // after the transform.
    const bool endsWithFeed = chunk.endsWith(LineFeed);
    if (endsWithFeed)
        chunk.chop(1);
    const QString result = transform(chunk.split(LineFeed));

    ULTextRange newSelection;
    if (selection.length > 0) {
        newSelection = {lines.location, int(result.size())};
    } else {
        // A bare caret lands at the end of the first resulting line rather than selecting it.
        const qsizetype feed = result.indexOf(LineFeed);
        newSelection = {lines.location + int(feed < 0 ? result.size() : feed), 0};
    }
    return ULTextEdit{lines, endsWithFeed ? result + LineFeed : result, newSelection};
}

QString ULMarkdownCommands::toggleLinePrefix(const QStringList &lines, const QString &pattern,
                                             const PrefixMaker &makePrefix)
{
    const std::unique_ptr<icu::RegexPattern> marker = compile(pattern);
    // Empty lines have no say, so a selection made up of empty lines counts as marked and comes
    // back unchanged.
    bool allMarked = true;
    for (const QString &line : lines) {
        if (!line.isEmpty() && !firstMatch(marker.get(), line)) {
            allMarked = false;
            break;
        }
    }

    QStringList result;
    result.reserve(lines.size());
    if (allMarked) {
        for (const QString &line : lines)
            result.append(line.isEmpty() ? line
                                         : withoutMatch(line, firstMatch(marker.get(), line)));
        return result.join(LineFeed);
    }

    // Any kind of marker is stripped before the new prefix goes on, so kinds replace each other:
    // "- a" given the prefix "1. " becomes "1. a", not "1. - a".
    const std::unique_ptr<icu::RegexPattern> anyMarker =
        compile(QStringLiteral("^(\\s*([-*+]|\\d+[.)]|>)\\s+)"));
    quint64 counter = 0;
    for (const QString &line : lines) {
        if (line.isEmpty()) {
            result.append(line);
            continue;
        }
        // Empty lines take no number: "a", "", "b" are numbered 1 and 2.
        ++counter;
        result.append(makePrefix(counter) + withoutMatch(line, firstMatch(anyMarker.get(), line)));
    }
    return result.join(LineFeed);
}

QString ULMarkdownCommands::toggleHeading(const QStringList &lines, int level)
{
    const std::unique_ptr<icu::RegexPattern> hashes = compile(QStringLiteral("^#{1,6}\\s*"));
    QStringList result;
    result.reserve(lines.size());
    for (const QString &line : lines) {
        if (line.isEmpty()) {
            result.append(line);
            continue;
        }
        int count = 0;
        while (count < line.size() && line.at(count) == u'#')
            ++count;
        const QString rest = withoutMatch(line, firstMatch(hashes.get(), line));
        // Each line is decided by itself, unlike in toggleLinePrefix: at level 2, "## a" becomes
        // "a" while "# a" becomes "## a".
        result.append(count == level ? rest : QString(level, u'#') + QLatin1Char(' ') + rest);
    }
    return result.join(LineFeed);
}

ULTextEdit ULMarkdownCommands::sceneBreak(const QString &text, ULTextRange selection)
{
    const int loc = selection.location;
    // The break gets a blank line above it unless it opens the text. With the caret at the end of
    // "ab", nine characters go in and the caret moves to 11.
    const QString lead = loc == 0                       ? QString()
                         : text.at(loc - 1) == LineFeed ? QStringLiteral("\n")
                                                        : QStringLiteral("\n\n");
    const QString inserted = lead + QStringLiteral("* * *\n\n");
    return ULTextEdit{selection, inserted, {loc + int(inserted.size()), 0}};
}

ULTextEdit ULMarkdownCommands::link(const QString &text, ULTextRange selection,
                                    const QString &placeholder)
{
    const int loc = selection.location;
    const QString label = selection.length > 0 ? text.mid(loc, selection.length) : placeholder;
    const QString replacement = QLatin1Char('[') + label + QStringLiteral("](http://)");
    const ULTextRange selected = selection.length > 0
                                     ? ULTextRange{loc + int(label.size()) + 3, 7}
                                     : ULTextRange{loc + 1, int(placeholder.size())};
    return ULTextEdit{selection, replacement, selected};
}

int ULMarkdownCommands::headingLevelForTag(int tag)
{
    return qBound(1, tag, 6);
}
