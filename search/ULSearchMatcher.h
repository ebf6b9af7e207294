#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>

// How a query is matched. By default a French writer's search: letter case and accents do not
// count ("eleve" finds "Élève" and "élevé", "oe" finds "œ").
struct ULSearchOptions
{
    bool matchCase = false;
    bool matchAccents = false;
    bool wholeWords = false;
    bool regularExpression = false;

    bool operator==(const ULSearchOptions &other) const
    {
        return matchCase == other.matchCase && matchAccents == other.matchAccents &&
               wholeWords == other.wholeWords && regularExpression == other.regularExpression;
    }
};

// Where one match lies, in code units of the text searched.
struct ULTextSpan
{
    qsizetype start = 0;
    qsizetype length = 0;

    bool operator==(const ULTextSpan &other) const
    {
        return start == other.start && length == other.length;
    }
};

// Finds a query in texts, by the collation rules of a language (a collation-based search, so that
// letters that differ only by their accents or case are the same letter at the strength the
// options leave) or as an ICU regular expression. Apostrophes are one character whichever way
// they were typed (' and ’). One matcher is used by one thread at a time.
class ULSearchMatcher
{
public:
    // `language` is a locale name ("fr", "en_GB"); empty takes French.
    ULSearchMatcher(const QString &query, const ULSearchOptions &options,
                    const QString &language = QString());
    ~ULSearchMatcher();
    ULSearchMatcher(const ULSearchMatcher &) = delete;
    ULSearchMatcher &operator=(const ULSearchMatcher &) = delete;

    // False for an empty query or an expression that does not compile (errorString says why).
    bool isValid() const;
    QString errorString() const { return m_error; }
    QString query() const { return m_query; }
    ULSearchOptions options() const { return m_options; }

    // Why the last search of a text ended before its end: a regular expression that ran past its
    // time limit on one match, or the cancel check that said stop.
    enum class Stop { None, TooComplex, Cancelled };

    // Every match in the text, in order and not overlapping (never of length 0), as positions in
    // `text` itself.
    QList<ULTextSpan> matches(QStringView text);
    bool containsMatch(QStringView text);
    // The same, one match at a time as it is found, so that nothing holds them all; `found`
    // returns false to stop. Returns why the search stopped early (None when it did not, or
    // when `found` stopped it).
    using MatchFound = std::function<bool(const ULTextSpan &span)>;
    Stop forEachMatch(QStringView text, const MatchFound &found);
    // How the last search ended.
    Stop lastStop() const { return m_lastStop; }

    // The time one match of a regular expression may take, in milliseconds (none when 0 or
    // less): an expression that backtracks without end, as (a+)+$ does on a line of a, gives
    // up there and the text is said too complex.
    static constexpr int DefaultTimeLimit = 500;
    void setTimeLimit(int milliseconds);
    int timeLimit() const { return m_timeLimit; }
    // Asked often while a text is searched (every few microseconds inside a regular
    // expression's match, every few matches otherwise): true stops the search at once.
    using CancelCheck = std::function<bool()>;
    void setCancelCheck(CancelCheck check);

    // Whether a plain search first looks for what any match must contain, letter by letter, in
    // a folded copy of the text, so that the collation search runs only around those places.
    // On by default; the results are the same either way.
    void setPrefilterEnabled(bool enabled) { m_prefilter = enabled; }

    // The match of a regular expression at `span` of `text` with "$0".."$9" in `replacement`
    // filled in; the replacement itself for a plain search.
    QString expandedReplacement(QStringView text, const ULTextSpan &span,
                                const QString &replacement);
    // The same for every span of `text`, in order, as matches() gave them, in one pass.
    QStringList expandedReplacements(QStringView text, const QList<ULTextSpan> &spans,
                                     const QString &replacement);

private:
    struct Engine;
    bool isWholeWord(QStringView text, const ULTextSpan &span) const;
    Stop searchRegex(QStringView text, const MatchFound &found);
    bool keepsMatch(QStringView text, const ULTextSpan &span) const;
    Stop searchCollation(QStringView text, const MatchFound &found);
    Stop searchRange(QStringView text, qsizetype from, qsizetype to, const qsizetype *starts,
                     const qsizetype *startsEnd, const MatchFound &found, bool *stopped);

    QString m_query;
    ULSearchOptions m_options;
    QString m_error;
    std::unique_ptr<Engine> m_engine;
    Stop m_lastStop = Stop::None;
    int m_timeLimit = DefaultTimeLimit;
    bool m_prefilter = true;
};
