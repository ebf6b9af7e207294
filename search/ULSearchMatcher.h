#pragma once

#include <QList>
#include <QString>
#include <QStringView>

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

    // Every match in the text, in order and not overlapping, as positions in `text` itself.
    QList<ULTextSpan> matches(QStringView text);
    bool containsMatch(QStringView text);

    // The match of a regular expression at `span` of `text` with "$0".."$9" in `replacement`
    // filled in; the replacement itself for a plain search.
    QString expandedReplacement(QStringView text, const ULTextSpan &span,
                                const QString &replacement);

private:
    struct Engine;
    bool isWholeWord(QStringView text, const ULTextSpan &span) const;

    QString m_query;
    ULSearchOptions m_options;
    QString m_error;
    std::unique_ptr<Engine> m_engine;
};
