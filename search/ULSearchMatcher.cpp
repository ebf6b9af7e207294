#include "ULSearchMatcher.h"

#include <unicode/coll.h>
#include <unicode/regex.h>
#include <unicode/ucol.h>
#include <unicode/usearch.h>

namespace {

const UChar *units(QStringView text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

bool isApostrophe(QChar c)
{
    return c == QChar(0x2019) || c == QChar(0x02BC) || c == QChar(0xFF07);
}

// The text with every apostrophe written as ', position for position; the text itself (no copy)
// when it has none.
QStringView withPlainApostrophes(QStringView text, QString *storage)
{
    qsizetype first = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isApostrophe(text.at(i))) {
            first = i;
            break;
        }
    }
    if (first < 0)
        return text;
    *storage = text.toString();
    for (qsizetype i = first; i < storage->size(); ++i) {
        if (isApostrophe(storage->at(i)))
            (*storage)[i] = u'\'';
    }
    return *storage;
}

// Letters, digits and the marks on them make words; an apostrophe ends one, as "l’élève" holds
// the word "élève".
bool isWordCodePoint(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    switch (category) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return c == u'_';
    }
}

char32_t codePointBefore(QStringView text, qsizetype index)
{
    if (index <= 0)
        return 0;
    const QChar low = text.at(index - 1);
    if (low.isLowSurrogate() && index >= 2 && text.at(index - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(index - 2), low);
    return low.unicode();
}

char32_t codePointAt(QStringView text, qsizetype index)
{
    if (index >= text.size())
        return 0;
    const QChar high = text.at(index);
    if (high.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(high, text.at(index + 1));
    return high.unicode();
}

} // namespace

struct ULSearchMatcher::Engine
{
    UCollator *collator = nullptr;
    // Primary strength with the case level: the same letters, accents aside, in the same case.
    UCollator *caseCollator = nullptr;
    UStringSearch *search = nullptr;
    std::unique_ptr<icu::RegexPattern> pattern;
    std::unique_ptr<icu::RegexMatcher> regex;
    QString query; // with plain apostrophes
    icu::UnicodeString subject;

    ~Engine()
    {
        if (search)
            usearch_close(search);
        if (caseCollator)
            ucol_close(caseCollator);
        if (collator)
            ucol_close(collator);
    }
};

ULSearchMatcher::ULSearchMatcher(const QString &query, const ULSearchOptions &options,
                                 const QString &language)
    : m_query(query), m_options(options)
{
    if (query.isEmpty())
        return;
    auto engine = std::make_unique<Engine>();
    QString storage;
    engine->query = withPlainApostrophes(query, &storage).toString();
    UErrorCode status = U_ZERO_ERROR;

    if (options.regularExpression) {
        UParseError parseError;
        uint32_t flags = UREGEX_MULTILINE;
        if (!options.matchCase)
            flags |= UREGEX_CASE_INSENSITIVE;
        const icu::UnicodeString source(units(engine->query), int32_t(engine->query.size()));
        engine->pattern.reset(icu::RegexPattern::compile(source, flags, parseError, status));
        if (U_SUCCESS(status))
            engine->regex.reset(engine->pattern->matcher(status));
        if (U_FAILURE(status)) {
            m_error = QString::fromLatin1(u_errorName(status));
            return;
        }
        m_engine = std::move(engine);
        return;
    }

    const QByteArray locale = (language.isEmpty() ? QStringLiteral("fr") : language).toUtf8();
    engine->collator = ucol_open(locale.constData(), &status);
    UCollationStrength strength = UCOL_PRIMARY;
    if (options.matchAccents)
        strength = options.matchCase ? UCOL_TERTIARY : UCOL_SECONDARY;
    ucol_setStrength(engine->collator, strength);
    if (options.matchCase && !options.matchAccents) {
        engine->caseCollator = ucol_open(locale.constData(), &status);
        ucol_setStrength(engine->caseCollator, UCOL_PRIMARY);
        ucol_setAttribute(engine->caseCollator, UCOL_CASE_LEVEL, UCOL_ON, &status);
    }
    static const UChar placeholder[] = {u' '};
    engine->search = usearch_openFromCollator(units(engine->query), int32_t(engine->query.size()),
                                              placeholder, 1, engine->collator, nullptr, &status);
    if (U_FAILURE(status)) {
        m_error = QString::fromLatin1(u_errorName(status));
        return;
    }
    m_engine = std::move(engine);
}

ULSearchMatcher::~ULSearchMatcher() = default;

bool ULSearchMatcher::isValid() const
{
    return m_engine != nullptr;
}

bool ULSearchMatcher::isWholeWord(QStringView text, const ULTextSpan &span) const
{
    if (span.length == 0)
        return false;
    // Only an edge that is itself part of a word needs a word's end beside it: "-t-il" is
    // whole wherever the hyphen stands.
    const char32_t first = codePointAt(text, span.start);
    const char32_t last = codePointBefore(text, span.start + span.length);
    if (isWordCodePoint(first) && isWordCodePoint(codePointBefore(text, span.start)))
        return false;
    if (isWordCodePoint(last) && isWordCodePoint(codePointAt(text, span.start + span.length)))
        return false;
    return true;
}

QList<ULTextSpan> ULSearchMatcher::matches(QStringView original)
{
    QList<ULTextSpan> found;
    if (!m_engine || original.isEmpty())
        return found;
    QString storage;
    const QStringView text = withPlainApostrophes(original, &storage);
    UErrorCode status = U_ZERO_ERROR;

    if (m_engine->regex) {
        m_engine->subject.setTo(false, units(text), int32_t(text.size()));
        m_engine->regex->reset(m_engine->subject);
        while (m_engine->regex->find(status) && U_SUCCESS(status)) {
            const ULTextSpan span{m_engine->regex->start(status),
                                  m_engine->regex->end(status) - m_engine->regex->start(status)};
            if (span.length > 0 && (!m_options.wholeWords || isWholeWord(text, span)))
                found.append(span);
        }
        m_engine->subject.remove();
        return found;
    }

    usearch_setText(m_engine->search, units(text), int32_t(text.size()), &status);
    for (int32_t position = usearch_first(m_engine->search, &status);
         position != USEARCH_DONE && U_SUCCESS(status);
         position = usearch_next(m_engine->search, &status)) {
        const ULTextSpan span{position, usearch_getMatchedLength(m_engine->search)};
        if (m_options.wholeWords && !isWholeWord(text, span))
            continue;
        if (m_engine->caseCollator &&
            ucol_strcoll(m_engine->caseCollator, units(text.mid(span.start)), int32_t(span.length),
                         units(m_engine->query), int32_t(m_engine->query.size())) != UCOL_EQUAL)
            continue;
        found.append(span);
    }
    // The search keeps a pointer to the text, which goes with this call.
    static const UChar placeholder[] = {u' '};
    status = U_ZERO_ERROR;
    usearch_setText(m_engine->search, placeholder, 1, &status);
    return found;
}

bool ULSearchMatcher::containsMatch(QStringView text)
{
    return !matches(text).isEmpty();
}

QString ULSearchMatcher::expandedReplacement(QStringView original, const ULTextSpan &span,
                                             const QString &replacement)
{
    if (!m_engine || !m_engine->regex)
        return replacement;
    QString storage;
    const QStringView text = withPlainApostrophes(original, &storage);
    UErrorCode status = U_ZERO_ERROR;
    m_engine->subject.setTo(false, units(text), int32_t(text.size()));
    m_engine->regex->reset(m_engine->subject);
    QString out;
    const bool found = m_engine->regex->find(span.start, status) && U_SUCCESS(status) &&
                       m_engine->regex->start(status) == span.start;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        if (c == u'\\' && i + 1 < replacement.size()) {
            out += replacement.at(++i);
        } else if (c == u'$' && i + 1 < replacement.size() && replacement.at(i + 1).isDigit()) {
            const int group = replacement.at(++i).digitValue();
            if (found && group <= m_engine->regex->groupCount()) {
                const int32_t start = m_engine->regex->start(group, status);
                const int32_t end = m_engine->regex->end(group, status);
                if (start >= 0)
                    out += original.mid(start, end - start);
            }
        } else {
            out += c;
        }
    }
    m_engine->subject.remove();
    return out;
}
