#include "ULSearchMatcher.h"

#include <QElapsedTimer>
#include <QHash>

#include <unicode/coll.h>
#include <unicode/regex.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/usearch.h>
#include <unicode/uset.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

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

// The code points whose weight in the language's collation can depend on what comes before them
// (the second "a" of "aa" in Danish, the "h" of "ch" in Slovak, a mark after a letter, a
// Japanese prefix), so that a letter-by-letter folding cannot stand for them. Computed once per
// language.
const USet *contractionCharacters(const QByteArray &locale, const UCollator *collator)
{
    // Kept for the whole process, never freed: a search thread may still read one as it quits.
    static std::mutex mutex;
    static auto *const sets = new std::map<QByteArray, USet *>;
    const std::lock_guard<std::mutex> lock(mutex);
    USet *&kept = (*sets)[locale];
    if (kept)
        return kept;
    UErrorCode status = U_ZERO_ERROR;
    USet *contractions = uset_openEmpty();
    ucol_getContractionsAndExpansions(collator, contractions, nullptr, true, &status);
    USet *characters = uset_openEmpty();
    const int32_t items = uset_getItemCount(contractions);
    std::vector<UChar> string(64);
    for (int32_t i = 0; i < items; ++i) {
        UChar32 start = 0;
        UChar32 end = 0;
        status = U_ZERO_ERROR;
        int32_t length = uset_getItem(contractions, i, &start, &end, string.data(),
                                      int32_t(string.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            string.resize(size_t(length) + 1);
            status = U_ZERO_ERROR;
            length = uset_getItem(contractions, i, &start, &end, string.data(),
                                  int32_t(string.size()), &status);
        }
        if (U_FAILURE(status))
            continue;
        if (length == 0) {
            uset_addRange(characters, start, end);
            continue;
        }
        // A contraction changes the weight of the characters after its first, which alone
        // weighs as always ("l" but not "l·" in Catalan). The alphabetic index's contractions
        // begin with a noncharacter instead, which no text holds.
        UChar32 first = 0;
        int32_t k = 0;
        U16_NEXT(string.data(), k, length, first);
        if (U_IS_UNICODE_NONCHAR(first)) {
            uset_add(characters, first);
            continue;
        }
        while (k < length) {
            UChar32 c = 0;
            U16_NEXT(string.data(), k, length, c);
            uset_add(characters, c);
        }
    }
    uset_close(contractions);
    uset_freeze(characters);
    kept = characters;
    return kept;
}

// How one code point folds for the prefilter: the primary weights of its collation elements,
// in halves of 16 bits, when they are its own whatever stands around it.
struct Folding
{
    enum State : quint8 { Unknown, Simple, Unsafe };
    State state = Unknown;
    quint8 count = 0;
    quint16 tokens[3] = {0, 0, 0};
};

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
    // The query weighs nothing at the strength searched (only characters collation ignores):
    // it would match with length 0 everywhere, which is no match.
    bool matchesNothing = false;

    // The regular expression's watch: what the callback reads while a match runs.
    CancelCheck cancel;
    qint64 limit = 0;
    QElapsedTimer clock;
    Stop stopped = Stop::None;

    // The prefilter: the query's primary weights, and how each character of a text folds.
    UCollationElements *elements = nullptr;
    const USet *contractions = nullptr;
    std::vector<quint16> queryTokens;
    // The weight of the query's rarest letter, which every match holds (0 when none).
    quint16 anchor = 0;
    // Only the first level is compared: a place of the folded query whose edges are plain
    // letters is a match as it stands, with no collation search to confirm it.
    bool primaryOnly = false;
    // Every character of the query weighs something of its own (none ignored, no mark).
    bool plainQuery = false;
    std::vector<Folding> basicPlane;
    QHash<char32_t, Folding> otherPlanes;
    std::vector<quint16> folded;
    std::vector<qint32> sources;
    std::vector<qsizetype> starts;
    std::vector<qsizetype> ends;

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

    void primariesOf(const UChar *string, int32_t length, std::vector<quint16> *out)
    {
        UErrorCode status = U_ZERO_ERROR;
        ucol_setText(elements, string, length, &status);
        for (int32_t element = ucol_next(elements, &status);
             element != UCOL_NULLORDER && U_SUCCESS(status);
             element = ucol_next(elements, &status)) {
            const quint16 primary = quint16(ucol_primaryOrder(element));
            if (primary != 0)
                out->push_back(primary);
        }
    }

    Folding foldingOf(char32_t c)
    {
        // Every apostrophe is searched as the straight one.
        if (c < 0x10000 && isApostrophe(QChar(char16_t(c))))
            c = u'\'';
        Folding folding;
        folding.state = Folding::Unsafe;
        if (QChar::isSurrogate(c))
            return folding;
        if (uset_contains(contractions, UChar32(c)))
            return folding;
        UChar buffer[2];
        int32_t length = 0;
        U16_APPEND_UNSAFE(buffer, length, UChar32(c));
        std::vector<quint16> tokens;
        primariesOf(buffer, length, &tokens);
        if (tokens.size() > 3)
            return folding;
        // A mark that weighs at the first level can be moved by the normalization of its
        // sequence, within the character or across its neighbours.
        if (!tokens.empty()) {
            const QString decomposed =
                QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
            for (const char32_t part : decomposed.toUcs4()) {
                if (QChar::combiningClass(part) == 0)
                    continue;
                std::vector<quint16> weights;
                int32_t partLength = 0;
                U16_APPEND_UNSAFE(buffer, partLength, UChar32(part));
                primariesOf(buffer, partLength, &weights);
                if (!weights.empty())
                    return folding;
            }
        }
        folding.state = Folding::Simple;
        folding.count = quint8(tokens.size());
        std::copy(tokens.begin(), tokens.end(), folding.tokens);
        return folding;
    }

    const Folding &folding(char32_t c)
    {
        if (c < 0x10000) {
            if (basicPlane.empty())
                basicPlane.resize(0x10000);
            Folding &kept = basicPlane[c];
            if (kept.state == Folding::Unknown)
                kept = foldingOf(c);
            return kept;
        }
        auto it = otherPlanes.find(c);
        if (it == otherPlanes.end())
            it = otherPlanes.insert(c, foldingOf(c));
        return *it;
    }

    // Where the match at the place of the folded query beginning at token `first` ends, when
    // the place needs no collation search to be one: it begins on its first character's first
    // weight and ends on its last character's last, every character from the one before it to
    // the one after it weighs something of its own (no ignored character, no mark, no half of
    // a pair), so that the match can neither take in more nor begin or end inside a letter.
    // -1 otherwise.
    qsizetype plainEnd(QStringView text, size_t first, size_t count) const
    {
        const size_t last = first + count - 1;
        const qsizetype start = sources[first];
        const qsizetype end = sources[last] + 1;
        if ((first > 0 && sources[first - 1] == start) ||
            (last + 1 < folded.size() && sources[last + 1] == sources[last]))
            return -1;
        const qsizetype from = std::max<qsizetype>(0, start - 1);
        const qsizetype to = std::min<qsizetype>(text.size(), end + 1);
        for (qsizetype i = from; i < to; ++i) {
            const char16_t c = text.utf16()[i];
            const Folding &f = basicPlane[c];
            if (QChar::isSurrogate(c) || f.state != Folding::Simple || f.count == 0 ||
                QChar::isMark(c) || isConjoiningJamo(c))
                return -1;
        }
        return end;
    }

    static bool isConjoiningJamo(char16_t c)
    {
        return (c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) ||
               (c >= 0xD7B0 && c <= 0xD7FF);
    }

    // Whether the text may hold a match: false only when every character folds on its own and
    // none gives the anchor's weight. A pass that writes nothing, before the folding that does.
    bool mayHoldAnchor(QStringView text)
    {
        if (anchor == 0)
            return true;
        if (basicPlane.empty())
            basicPlane.resize(0x10000);
        const Folding *table = basicPlane.data();
        const char16_t *units = text.utf16();
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            const Folding *f = &table[units[i]];
            if (Q_UNLIKELY(f->state != Folding::Simple)) {
                if (QChar::isSurrogate(units[i]))
                    return true;
                f = &folding(units[i]);
                if (f->state != Folding::Simple)
                    return true;
            }
            if (f->tokens[0] == anchor || f->tokens[1] == anchor || f->tokens[2] == anchor)
                return true;
        }
        return false;
    }

    // The query's letter least often met in a text, by the frequency of letters in French
    // and English prose (any letter not listed counts as rarer still): its weight anchors the
    // first pass over a text.
    void chooseAnchor()
    {
        static const QString byFrequency =
            QStringLiteral("esaitnrulodcmpévqfbghjàxyèêzwçùkœâîôûïëüæ");
        qsizetype rarest = -1;
        for (qsizetype i = 0; i < query.size(); ++i) {
            const QChar c = query.at(i);
            if (c.isSurrogate())
                return;
            const Folding &f = folding(c.unicode());
            // A letter of a contraction in the query ("aa" in Danish) weighs as the whole, not
            // as itself: only a weight the query's own holds can anchor.
            if (f.state != Folding::Simple || f.count == 0 ||
                std::find(queryTokens.begin(), queryTokens.end(), f.tokens[0]) ==
                    queryTokens.end())
                continue;
            const qsizetype rank = byFrequency.indexOf(c.toLower());
            const qsizetype weight = rank < 0 ? byFrequency.size() : rank;
            if (weight > rarest) {
                rarest = weight;
                anchor = f.tokens[0];
            }
        }
    }

    // The text folded to its primary weights, each with the character it came from; false when
    // a character cannot be folded on its own (the text is then searched whole).
    bool fold(QStringView text)
    {
        if (basicPlane.empty())
            basicPlane.resize(0x10000);
        const qsizetype size = text.size();
        // Most characters give one weight, marks none, a ligature two or three; three more
        // places let every character write all three of its own without a check.
        size_t capacity = size_t(size) + 16;
        folded.resize(capacity);
        sources.resize(capacity);
        quint16 *out = folded.data();
        qint32 *from = sources.data();
        size_t used = 0;
        const char16_t *units = text.utf16();
        const Folding *table = basicPlane.data();
        for (qsizetype i = 0; i < size; ++i) {
            const Folding *f = &table[units[i]];
            const qsizetype at = i;
            if (Q_UNLIKELY(f->state != Folding::Simple)) {
                char32_t c = units[i];
                if (QChar::isSurrogate(c)) {
                    if (!QChar::isHighSurrogate(c) || i + 1 >= size ||
                        !QChar::isLowSurrogate(units[i + 1]))
                        return false;
                    c = QChar::surrogateToUcs4(char16_t(c), units[++i]);
                }
                f = &folding(c);
                if (f->state != Folding::Simple)
                    return false;
            }
            if (Q_UNLIKELY(used + 3 > capacity)) {
                capacity = capacity + capacity / 2 + 16;
                folded.resize(capacity);
                sources.resize(capacity);
                out = folded.data();
                from = sources.data();
            }
            out[used] = f->tokens[0];
            out[used + 1] = f->tokens[1];
            out[used + 2] = f->tokens[2];
            from[used] = qint32(at);
            from[used + 1] = qint32(at);
            from[used + 2] = qint32(at);
            used += f->count;
        }
        folded.resize(used);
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
        engine->contractions = contractionCharacters(locale, engine->collator);
        engine->primariesOf(units(engine->query), int32_t(engine->query.size()),
                            &engine->queryTokens);
        if (!engine->queryTokens.empty())
            engine->chooseAnchor();
        engine->plainQuery = !engine->queryTokens.empty();
        for (const QChar c : std::as_const(engine->query)) {
            if (c.isSurrogate() || c.isMark() || Engine::isConjoiningJamo(c.unicode()) ||
                engine->folding(c.unicode()).state != Folding::Simple ||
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

namespace {

bool isRegionEdge(QChar c)
{
    return c == u' ' || c == u'\n' || c == u'\t';
}

} // namespace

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
    // Each region with the range of its places in `starts`: where the folded query begins.
    struct Region
    {
        qsizetype from;
        qsizetype to;
        size_t firstStart;
        size_t endStart;
        bool plain; // every place in it is a match as it stands (plainEnds)
    };
    QList<Region> regions;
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
        const qsizetype count = qsizetype(engine.queryTokens.size());
        const size_t needle = size_t(count) * sizeof(quint16);
        const char *haystack = reinterpret_cast<const char *>(engine.folded.data());
        const size_t size = engine.folded.size() * sizeof(quint16);
        size_t offset = 0;
        while (offset + needle <= size) {
            const void *hit =
                memmem(haystack + offset, size - offset, engine.queryTokens.data(), needle);
            if (!hit)
                break;
            const size_t byte = size_t(static_cast<const char *>(hit) - haystack);
            if (byte % sizeof(quint16) != 0) {
                offset = byte + 1;
                continue;
            }
            const qsizetype first = qsizetype(byte / sizeof(quint16));
            offset = byte + sizeof(quint16);
            qsizetype from = std::max<qsizetype>(0, engine.sources[size_t(first)] - 8);
            qsizetype to = std::min<qsizetype>(original.size(),
                                               engine.sources[size_t(first + count - 1)] + 2 + 8);
            while (from > 0 && !isRegionEdge(original.at(from - 1)))
                --from;
            while (to < original.size() && !isRegionEdge(original.at(to)))
                ++to;
            starts.push_back(engine.sources[size_t(first)]);
            qsizetype plainEnd = -1;
            if (engine.primaryOnly && engine.plainQuery)
                plainEnd = engine.plainEnd(original, size_t(first), size_t(count));
            ends.push_back(plainEnd);
            if (!regions.isEmpty() && from <= regions.last().to) {
                regions.last().to = std::max(regions.last().to, to);
                regions.last().endStart = starts.size();
                regions.last().plain = regions.last().plain && plainEnd >= 0;
            } else {
                regions.append({from, to, starts.size() - 1, starts.size(), plainEnd >= 0});
            }
        }
        if (regions.isEmpty())
            return Stop::None;
    }

    if (whole)
        regions = {{0, original.size(), 0, 0, false}};
    bool stopped = false;
    for (const Region &region : regions) {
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
