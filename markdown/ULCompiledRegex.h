#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <unicode/regex.h>

#include <memory>

// One pattern of the process-wide expression cache, compiled once, with a matcher of its own that
// is reset onto each text instead of being created for it: the preview converts a whole page on
// every pause in typing, and a fresh matcher per line would cost more than the match. The text is
// read in place, never copied, so every index is a code unit of the QString. Neither the cache
// nor an entry takes a lock: both are for the main thread only (checked in debug builds and
// tests).
class ULCompiledRegex
{
public:
    // Where a group lies in the text; start is -1 for a group that took no part in the match.
    struct Group
    {
        qsizetype start = -1;
        qsizetype length = 0;
    };
    using Groups = QVarLengthArray<Group, 4>;

    // The cached entry for `pattern`, compiled with no options on first use; null when the
    // pattern does not compile, in which case nothing is cached.
    static ULCompiledRegex *cached(const QString &pattern);

    const icu::RegexPattern &pattern() const { return *m_pattern; }

    // The groups of the first match, group 0 first; false when nothing matches.
    bool firstMatch(QStringView text, Groups *groups);
    // What the caller knows of every match, so that the search can skip what cannot match;
    // the result is the same as without it.
    struct Hint
    {
        // The character that every match begins with (null when not known): the search jumps
        // from one occurrence of it to the next instead of trying every position.
        QChar first;
        // No match ends after this index (-1 when not known): the search stops there instead of
        // trying, from every later start, a match that would run on to the end of the text.
        qsizetype limit = -1;
    };

    // `text` with every match replaced by `replacement` ("$1".."$9" for a group, every other
    // character literal), appended to `out`. Returns false and leaves `out` alone when nothing
    // matches, so that an unchanged text is never copied.
    bool replaceAll(QStringView text, QStringView replacement, QString *out);
    bool replaceAll(QStringView text, QStringView replacement, QString *out, const Hint &hint);

    // Writes one group of a match where the replacement names it, in place of copying it; false
    // refuses the whole match, which then stays in the result as it was in the text.
    using GroupWriter = bool (*)(QString *out, int group, QStringView text);
    bool replaceAll(QStringView text, QStringView replacement, QString *out, const Hint &hint,
                    GroupWriter writer);

    ULCompiledRegex(std::unique_ptr<icu::RegexPattern> pattern,
                    std::unique_ptr<icu::RegexMatcher> matcher);

private:
    void resetOnto(QStringView text);
    // The next match that starts at `from` or later and ends by `limit`.
    bool findFrom(QStringView text, qsizetype from, const Hint &hint, qsizetype limit,
                  UErrorCode &status);

    std::unique_ptr<icu::RegexPattern> m_pattern;
    std::unique_ptr<icu::RegexMatcher> m_matcher;
};
