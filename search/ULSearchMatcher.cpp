#include "ULSearchMatcher.h"
#include "ULSearchPrefilter.h"

#include <QElapsedTimer>
#include <QHash>

#include <unicode/coll.h>
#include <unicode/regex.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/usearch.h>
#include <unicode/uset.h>

#include <cstring>
#include <vector>

namespace {

const UChar *units(QStringView text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

// The text with every apostrophe written as ', position for position; the text itself (no copy)
// when it has none.
QStringView withPlainApostrophes(QStringView text, QString *storage)
{
    qsizetype first = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (ULIsSearchApostrophe(text.at(i))) {
            first = i;
            break;
        }
    }
    if (first < 0)
        return text;
    *storage = text.toString();
    for (qsizetype i = first; i < storage->size(); ++i) {
        if (ULIsSearchApostrophe(storage->at(i)))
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

struct ULSearchMatcher::Engine : ULSearchPrefilter
{
    UCollator *collator = nullptr;
    // Primary strength with the case level: the same letters, accents aside, in the same case.
    UCollator *caseCollator = nullptr;
    UStringSearch *search = nullptr;
    std::unique_ptr<icu::RegexPattern> pattern;
    std::unique_ptr<icu::RegexMatcher> regex;
    QString query; // with plain apostrophes
    icu::UnicodeString subject;
    // The query weighs nothing at the strength searched (only characters collation ignores):
    // it would match with length 0 everywhere, which is no match.
    bool matchesNothing = false;

    // The regular expression's watch: what the callback reads while a match runs.
    CancelCheck cancel;
    qint64 limit = 0;
    QElapsedTimer clock;
    Stop stopped = Stop::None;

    static UBool U_CALLCONV regexCallback(const void *context, int32_t)
    {
        auto *engine = static_cast<Engine *>(const_cast<void *>(context));
        if (engine->cancel && engine->cancel()) {
            engine->stopped = Stop::Cancelled;
            return false;
        }
        if (engine->limit > 0 && engine->clock.elapsed() > engine->limit) {
            engine->stopped = Stop::TooComplex;
            return false;
        }
        return true;
    }

    ~Engine()
    {
        if (elements)
            ucol_closeElements(elements);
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
        if (U_SUCCESS(status))
            engine->regex->setMatchCallback(&Engine::regexCallback, engine.get(), status);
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
    engine->primaryOnly = strength == UCOL_PRIMARY;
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
    static const UChar nothing[] = {0};
    engine->matchesNothing = ucol_strcoll(engine->collator, units(engine->query),
                                          int32_t(engine->query.size()), nothing, 0) == UCOL_EQUAL;
    engine->elements = ucol_openElements(engine->collator, placeholder, 1, &status);
    if (U_SUCCESS(status)) {
        engine->contractions = ULSearchPrefilter::contractionCharacters(locale, engine->collator);
        engine->primariesOf(units(engine->query), int32_t(engine->query.size()),
                            &engine->queryTokens);
        if (!engine->queryTokens.empty())
            engine->chooseAnchor(engine->query);
        engine->plainQuery = !engine->queryTokens.empty();
        for (const QChar c : std::as_const(engine->query)) {
            if (c.isSurrogate() || c.isMark() ||
                ULSearchPrefilter::isConjoiningJamo(c.unicode()) ||
                engine->folding(c.unicode()).state != ULSearchFolding::Simple ||
                engine->folding(c.unicode()).count == 0)
                engine->plainQuery = false;
        }
    } else {
        engine->elements = nullptr;
    }
    m_engine = std::move(engine);
}

ULSearchMatcher::~ULSearchMatcher() = default;

void ULSearchMatcher::setTimeLimit(int milliseconds)
{
    m_timeLimit = milliseconds;
    if (m_engine)
        m_engine->limit = milliseconds;
}

void ULSearchMatcher::setCancelCheck(CancelCheck check)
{
    if (m_engine)
        m_engine->cancel = std::move(check);
}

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

QList<ULTextSpan> ULSearchMatcher::matches(QStringView text)
{
    QList<ULTextSpan> found;
    forEachMatch(text, [&found](const ULTextSpan &span) {
        found.append(span);
        return true;
    });
    return found;
}

ULSearchMatcher::Stop ULSearchMatcher::forEachMatch(QStringView text, const MatchFound &found)
{
    m_lastStop = Stop::None;
    if (!m_engine || text.isEmpty())
        return m_lastStop;
    m_engine->limit = m_timeLimit;
    m_lastStop = m_engine->regex ? searchRegex(text, found) : searchCollation(text, found);
    return m_lastStop;
}

ULSearchMatcher::Stop ULSearchMatcher::searchRegex(QStringView original, const MatchFound &found)
{
    QString storage;
    const QStringView text = withPlainApostrophes(original, &storage);
    UErrorCode status = U_ZERO_ERROR;
    Engine &engine = *m_engine;
    // The callback is asked every few thousand steps of the engine; its own limit, in those
    // steps, only backs up the clock (a step takes far less than a microsecond).
    engine.regex->setTimeLimit(
        m_timeLimit > 0 ? int32_t(std::min(m_timeLimit, 10000000) * 100) : 0, status);
    engine.subject.setTo(false, units(text), int32_t(text.size()));
    engine.regex->reset(engine.subject);
    Stop stop = Stop::None;
    for (;;) {
        engine.stopped = Stop::None;
        engine.clock.start();
        const bool matched = engine.regex->find(status);
        if (U_FAILURE(status)) {
            stop = engine.stopped != Stop::None ? engine.stopped : Stop::TooComplex;
            break;
        }
        if (!matched)
            break;
        const ULTextSpan span{engine.regex->start(status),
                              engine.regex->end(status) - engine.regex->start(status)};
        if (span.length > 0 && (!m_options.wholeWords || isWholeWord(text, span)) && !found(span))
            break;
    }
    engine.subject.remove();
    return stop;
}

bool ULSearchMatcher::keepsMatch(QStringView original, const ULTextSpan &span) const
{
    // Read as the collation search reads it, with plain apostrophes (ʼ is a letter, ' is not).
    const qsizetype from = std::max<qsizetype>(0, span.start - 2);
    const qsizetype to = std::min<qsizetype>(original.size(), span.start + span.length + 2);
    QString window;
    const QStringView around = withPlainApostrophes(original.mid(from, to - from), &window);
    if (m_options.wholeWords && !isWholeWord(around, {span.start - from, span.length}))
        return false;
    if (!m_engine->caseCollator)
        return true;
    QString storage;
    const QStringView found =
        withPlainApostrophes(original.mid(span.start, span.length), &storage);
    return ucol_strcoll(m_engine->caseCollator, units(found), int32_t(found.size()),
                        units(m_engine->query), int32_t(m_engine->query.size())) == UCOL_EQUAL;
}

ULSearchMatcher::Stop ULSearchMatcher::searchRange(QStringView original, qsizetype from,
                                                   qsizetype to, const qsizetype *starts,
                                                   const qsizetype *startsEnd,
                                                   const MatchFound &found, bool *stopped)
{
    Engine &engine = *m_engine;
    QString storage;
    // Positions in the region are the text's own less `from`.
    const QStringView text = withPlainApostrophes(original.mid(from, to - from), &storage);
    UErrorCode status = U_ZERO_ERROR;
    usearch_setText(engine.search, units(text), int32_t(text.size()), &status);
    int checked = 0;
    Stop stop = Stop::None;
    for (int32_t position = usearch_first(engine.search, &status);
         position != USEARCH_DONE && U_SUCCESS(status);
         position = usearch_next(engine.search, &status)) {
        if (++checked % 64 == 0 && engine.cancel && engine.cancel()) {
            stop = Stop::Cancelled;
            break;
        }
        const ULTextSpan local{position, usearch_getMatchedLength(engine.search)};
        // A later match begins at or after this one's end, where one of the folded query's
        // places must begin: with none left, the rest of the region holds no match.
        bool last = false;
        if (starts) {
            const qsizetype end = from + local.start + std::max<qsizetype>(local.length, 0);
            while (starts != startsEnd && *starts < end)
                ++starts;
            last = starts == startsEnd;
        }
        if (local.length <= 0) {
            if (last)
                break;
            continue;
        }
        // The region begins after a blank or at the text's start, and ends before a blank or
        // at its end, so that a word's edges read the same in it as in the whole text.
        const bool kept =
            (!m_options.wholeWords || isWholeWord(text, local)) &&
            (!engine.caseCollator ||
             ucol_strcoll(engine.caseCollator, units(text.mid(local.start)), int32_t(local.length),
                          units(engine.query), int32_t(engine.query.size())) == UCOL_EQUAL);
        if (!kept) {
            if (last)
                break;
            continue;
        }
        if (!found({from + local.start, local.length})) {
            *stopped = true;
            break;
        }
        if (last)
            break;
    }
    // The search keeps a pointer to the text, which goes with this call.
    static const UChar placeholder[] = {u' '};
    status = U_ZERO_ERROR;
    usearch_setText(engine.search, placeholder, 1, &status);
    return stop;
}

ULSearchMatcher::Stop ULSearchMatcher::searchCollation(QStringView original,
                                                       const MatchFound &found)
{
    Engine &engine = *m_engine;
    if (engine.matchesNothing)
        return Stop::None;
    if (engine.cancel && engine.cancel())
        return Stop::Cancelled;

    // The places where the query's primary weights follow each other in the folded text, each
    // widened to the blanks around it: every match lies in one of them, and the collation
    // search, which costs far more, only reads those.
    QList<ULSearchRegion> regions;
    std::vector<qsizetype> &starts = engine.starts;
    std::vector<qsizetype> &ends = engine.ends;
    starts.clear();
    ends.clear();
    bool whole = true;
    constexpr qsizetype ShortText = 256;
    if (m_prefilter && engine.elements && !engine.queryTokens.empty() &&
        original.size() > ShortText) {
        if (!engine.mayHoldAnchor(original))
            return Stop::None;
    }
    if (m_prefilter && engine.elements && !engine.queryTokens.empty() &&
        original.size() > ShortText && engine.fold(original)) {
        whole = false;
        engine.findRegions(original, &regions);
        if (regions.isEmpty())
            return Stop::None;
    }

    if (whole)
        regions = {{0, original.size(), 0, 0, false}};
    bool stopped = false;
    for (const ULSearchRegion &region : regions) {
        if (engine.cancel && engine.cancel())
            return Stop::Cancelled;
        if (region.plain) {
            // The places in order, each after the end of the last one taken, as the collation
            // search would find them.
            qsizetype taken = region.from;
            for (size_t k = region.firstStart; k < region.endStart; ++k) {
                if (starts[k] < taken)
                    continue;
                const ULTextSpan span{starts[k], ends[k] - starts[k]};
                taken = ends[k];
                if (!keepsMatch(original, span))
                    continue;
                if (!found(span))
                    return Stop::None;
            }
            continue;
        }
        const qsizetype *first = whole ? nullptr : starts.data() + region.firstStart;
        const qsizetype *end = whole ? nullptr : starts.data() + region.endStart;
        const Stop stop =
            searchRange(original, region.from, region.to, first, end, found, &stopped);
        if (stopped || stop != Stop::None)
            return stop;
    }
    return Stop::None;
}

bool ULSearchMatcher::containsMatch(QStringView text)
{
    bool any = false;
    forEachMatch(text, [&any](const ULTextSpan &) {
        any = true;
        return false;
    });
    return any;
}

QString ULSearchMatcher::expandedReplacement(QStringView text, const ULTextSpan &span,
                                             const QString &replacement)
{
    return expandedReplacements(text, {span}, replacement).value(0, replacement);
}

QStringList ULSearchMatcher::expandedReplacements(QStringView original,
                                                  const QList<ULTextSpan> &spans,
                                                  const QString &replacement)
{
    QStringList out;
    out.reserve(spans.size());
    if (!m_engine || !m_engine->regex) {
        for (qsizetype i = 0; i < spans.size(); ++i)
            out.append(replacement);
        return out;
    }
    Engine &engine = *m_engine;
    QString storage;
    const QStringView text = withPlainApostrophes(original, &storage);
    UErrorCode status = U_ZERO_ERROR;
    engine.subject.setTo(false, units(text), int32_t(text.size()));
    engine.regex->reset(engine.subject);
    engine.limit = m_timeLimit;
    m_lastStop = Stop::None;
    // "$1" is filled in from the match itself; a group that took no part, or a span the
    // expression no longer finds, gives nothing.
    const auto expand = [&](bool matched) {
        QString expanded;
        for (qsizetype i = 0; i < replacement.size(); ++i) {
            const QChar c = replacement.at(i);
            if (c == u'\\' && i + 1 < replacement.size()) {
                expanded += replacement.at(++i);
            } else if (c == u'$' && i + 1 < replacement.size() &&
                       replacement.at(i + 1).isDigit()) {
                const int group = replacement.at(++i).digitValue();
                if (matched && group <= engine.regex->groupCount()) {
                    const int32_t start = engine.regex->start(group, status);
                    const int32_t end = engine.regex->end(group, status);
                    if (start >= 0)
                        expanded += original.mid(start, end - start);
                }
            } else {
                expanded += c;
            }
        }
        return expanded;
    };
    // The matches are found again in order, as the search found them: an expression's match
    // can depend on where the previous one ended (\G, an empty match), which a search begun
    // at the span itself would not see.
    qsizetype next = 0;
    while (next < spans.size()) {
        engine.stopped = Stop::None;
        engine.clock.start();
        const bool matched = engine.regex->find(status);
        if (U_FAILURE(status)) {
            m_lastStop = engine.stopped != Stop::None ? engine.stopped : Stop::TooComplex;
            break;
        }
        if (!matched)
            break;
        const qsizetype start = engine.regex->start(status);
        const qsizetype end = engine.regex->end(status);
        while (next < spans.size() && spans.at(next).start < start) {
            out.append(expand(false));
            ++next;
        }
        if (next < spans.size() && spans.at(next).start == start &&
            spans.at(next).length == end - start) {
            out.append(expand(true));
            ++next;
        }
    }
    while (out.size() < spans.size())
        out.append(expand(false));
    engine.subject.remove();
    return out;
}
