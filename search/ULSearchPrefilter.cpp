/*
 * Compares texts by 16-bit primary weights instead of letters, to dismiss a text or narrow it to a
 * few regions before a collation search. Each code point is folded once through the collation
 * iterator and kept in a table that the passes over a text read. The query's weights must be in
 * place before chooseAnchor picks one of them. For a text, mayHoldAnchor is the cheap first test,
 * fold then writes weights and positions side by side, and findRegions searches them, so it
 * belongs after a fold that returned true.
 */
#include "ULSearchPrefilter.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Any other space, such as a no-break space, does not end a region and only makes it longer.
bool isRegionEdge(QChar c)
{
    return c == u' ' || c == u'\n' || c == u'\t';
}

} // namespace

const USet *ULSearchPrefilter::contractionCharacters(const QByteArray &locale,
                                                     const UCollator *collator)
{
    // Kept for the whole process, never freed: a search thread may still read one as it quits.
    static std::mutex mutex;
    static auto *const sets = new std::map<QByteArray, USet *>;
    // Held through the computation, so that two threads asking for the same language do not both
    // build its set.
    const std::lock_guard<std::mutex> lock(mutex);
    USet *&kept = (*sets)[locale];
    if (kept)
        return kept;
    UErrorCode status = U_ZERO_ERROR;
    USet *contractions = uset_openEmpty();
    // The true asks for prefixes too, so that characters weighed by what stands before them are
    // included.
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
        // On overflow the returned length is the one needed, so a second call with a larger buffer
        // succeeds where the first was cut short.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            string.resize(size_t(length) + 1);
            status = U_ZERO_ERROR;
            length = uset_getItem(contractions, i, &start, &end, string.data(),
                                  int32_t(string.size()), &status);
        }
        if (U_FAILURE(status))
            continue;
        // Length 0 marks a range of code points rather than a string.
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
        // k already stands past the first character, be it one unit or two: "ch" adds "h" and
        // leaves "c" foldable.
        while (k < length) {
            UChar32 c = 0;
            U16_NEXT(string.data(), k, length, c);
            uset_add(characters, c);
        }
    }
    uset_close(contractions);
    // A frozen set can no longer change, so threads can go on reading it after the lock is
    // released.
    uset_freeze(characters);
    kept = characters;
    return kept;
}

// Appends to `out` without clearing it. Setting the text restarts the one iterator all calls
// share. An element with primary 0, such as a plain accent's, differs only at the lower levels and
// is skipped.
void ULSearchPrefilter::primariesOf(const UChar *string, int32_t length, std::vector<quint16> *out)
{
    UErrorCode status = U_ZERO_ERROR;
    ucol_setText(elements, string, length, &status);
    for (int32_t element = ucol_next(elements, &status);
         element != UCOL_NULLORDER && U_SUCCESS(status); element = ucol_next(elements, &status)) {
        const quint16 primary = quint16(ucol_primaryOrder(element));
        if (primary != 0)
            out->push_back(primary);
    }
}

ULSearchFolding ULSearchPrefilter::foldingOf(char32_t c)
{
    // Every apostrophe is searched as the straight one.
    if (c < 0x10000 && ULIsSearchApostrophe(QChar(char16_t(c))))
        c = u'\'';
    ULSearchFolding folding;
    // Stays Unsafe through every early return below; only a character that passes all the checks
    // becomes Simple.
    folding.state = ULSearchFolding::Unsafe;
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
        // "é" gives "e" and an acute accent: the accent has a combining class but no primary
        // weight in French, so "é" stays Simple with the weight of "e".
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
    folding.state = ULSearchFolding::Simple;
    folding.count = quint8(tokens.size());
    // Places past the count stay 0, which mayHoldAnchor relies on when it compares all three.
    std::copy(tokens.begin(), tokens.end(), folding.tokens);
    return folding;
}

// The basic plane's table is sized once and does not move, so pointers into it last. A reference
// into the hash may not outlive the next insertion, so use it before folding another character.
const ULSearchFolding &ULSearchPrefilter::folding(char32_t c)
{
    if (c < 0x10000) {
        if (basicPlane.empty())
            basicPlane.resize(0x10000);
        ULSearchFolding &kept = basicPlane[c];
        if (kept.state == ULSearchFolding::Unknown)
            kept = foldingOf(c);
        return kept;
    }
    auto it = otherPlanes.find(c);
    if (it == otherPlanes.end())
        it = otherPlanes.insert(c, foldingOf(c));
    return *it;
}

qsizetype ULSearchPrefilter::plainEnd(QStringView text, size_t first, size_t count) const
{
    const size_t last = first + count - 1;
    const qsizetype start = sources[first];
    const qsizetype end = sources[last] + 1;
    // A neighbouring weight from the same character means the place starts or stops inside it: for
    // "e" in "œ", the weights of "o" and "e" share one source, and the place is refused.
    if ((first > 0 && sources[first - 1] == start) ||
        (last + 1 < folded.size() && sources[last + 1] == sources[last]))
        return -1;
    const qsizetype from = std::max<qsizetype>(0, start - 1);
    const qsizetype to = std::min<qsizetype>(text.size(), end + 1);
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = text.utf16()[i];
        // Read directly, since fold has already filled the entry of each unit here that is not a
        // surrogate.
        const ULSearchFolding &f = basicPlane[c];
        if (QChar::isSurrogate(c) || f.state != ULSearchFolding::Simple || f.count == 0 ||
            QChar::isMark(c) || isConjoiningJamo(c))
            return -1;
    }
    return end;
}

bool ULSearchPrefilter::isConjoiningJamo(char16_t c)
{
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) ||
           (c >= 0xD7B0 && c <= 0xD7FF);
}

bool ULSearchPrefilter::mayHoldAnchor(QStringView text)
{
    // Without an anchor there is nothing to rule the text out by.
    if (anchor == 0)
        return true;
    if (basicPlane.empty())
        basicPlane.resize(0x10000);
    const ULSearchFolding *table = basicPlane.data();
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const ULSearchFolding *f = &table[units[i]];
        if (Q_UNLIKELY(f->state != ULSearchFolding::Simple)) {
            if (QChar::isSurrogate(units[i]))
                return true;
            f = &folding(units[i]);
            if (f->state != ULSearchFolding::Simple)
                return true;
        }
        // The anchor is not 0 here, so the unused places cannot match and the count need not be
        // read.
        if (f->tokens[0] == anchor || f->tokens[1] == anchor || f->tokens[2] == anchor)
            return true;
    }
    return false;
}

void ULSearchPrefilter::chooseAnchor(QStringView query)
{
    // The position in this string is the rank, commonest first. In "rouge", "g" at 19 beats "o" at
    // 9 and "r" at 6.
    static const QString byFrequency = QStringLiteral("esaitnrulodcmpévqfbghjàxyèêzwçùkœâîôûïëüæ");
    qsizetype rarest = -1;
    for (qsizetype i = 0; i < query.size(); ++i) {
        const QChar c = query.at(i);
        // Ends the choice, keeping the anchor found among the letters before, if any.
        if (c.isSurrogate())
            return;
        const ULSearchFolding &f = folding(c.unicode());
        // A letter of a contraction in the query ("aa" in Danish) weighs as the whole, not
        // as itself: only a weight the query's own holds can anchor.
        if (f.state != ULSearchFolding::Simple || f.count == 0 ||
            std::find(queryTokens.begin(), queryTokens.end(), f.tokens[0]) == queryTokens.end())
            continue;
        const qsizetype rank = byFrequency.indexOf(c.toLower());
        const qsizetype weight = rank < 0 ? byFrequency.size() : rank;
        if (weight > rarest) {
            rarest = weight;
            anchor = f.tokens[0];
        }
    }
}

bool ULSearchPrefilter::fold(QStringView text)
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
    const ULSearchFolding *table = basicPlane.data();
    for (qsizetype i = 0; i < size; ++i) {
        const ULSearchFolding *f = &table[units[i]];
        // Taken before a pair advances i, so that its weights point to its high surrogate.
        const qsizetype at = i;
        if (Q_UNLIKELY(f->state != ULSearchFolding::Simple)) {
            char32_t c = units[i];
            if (QChar::isSurrogate(c)) {
                if (!QChar::isHighSurrogate(c) || i + 1 >= size ||
                    !QChar::isLowSurrogate(units[i + 1]))
                    return false;
                c = QChar::surrogateToUcs4(char16_t(c), units[++i]);
            }
            f = &folding(c);
            if (f->state != ULSearchFolding::Simple)
                return false;
        }
        // For 10 units the capacity is 26. If each gives three weights, the ninth finds 24 used,
        // and 27 exceeds 26, so it grows to 55.
        if (Q_UNLIKELY(used + 3 > capacity)) {
            capacity = capacity + capacity / 2 + 16;
            folded.resize(capacity);
            sources.resize(capacity);
            out = folded.data();
            from = sources.data();
        }
        // All three are written without a branch, but `used` advances only by the count, so the
        // next character overwrites the surplus. "cœur" leaves the sources 0, 1, 1, 2, 3.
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

// Needs at least one query weight. Places are appended in text order, and each region refers to
// its own by index.
void ULSearchPrefilter::findRegions(QStringView original, QList<ULSearchRegion> *regions)
{
    const qsizetype count = qsizetype(queryTokens.size());
    const size_t needle = size_t(count) * sizeof(quint16);
    const char *haystack = reinterpret_cast<const char *>(folded.data());
    const size_t size = folded.size() * sizeof(quint16);
    size_t offset = 0;
    while (offset + needle <= size) {
        const void *hit = memmem(haystack + offset, size - offset, queryTokens.data(), needle);
        if (!hit)
            break;
        const size_t byte = size_t(static_cast<const char *>(hit) - haystack);
        // memmem compares bytes, so a hit at an odd offset straddles two weights and is no place.
        if (byte % sizeof(quint16) != 0) {
            offset = byte + 1;
            continue;
        }
        const qsizetype first = qsizetype(byte / sizeof(quint16));
        // Advances by one weight, not by the whole query, so overlapping places are found too:
        // "aa" in "aaa" gives two.
        offset = byte + sizeof(quint16);
        qsizetype from = std::max<qsizetype>(0, sources[size_t(first)] - 8);
        // The 2 covers a last character that is a pair, the 8 is margin: a last weight from unit
        // 20 gives 30, or the text's end if nearer.
        qsizetype to =
            std::min<qsizetype>(original.size(), sources[size_t(first + count - 1)] + 2 + 8);
        while (from > 0 && !isRegionEdge(original.at(from - 1)))
            --from;
        while (to < original.size() && !isRegionEdge(original.at(to)))
            ++to;
        starts.push_back(sources[size_t(first)]);
        qsizetype placeEnd = -1;
        if (primaryOnly && plainQuery)
            placeEnd = plainEnd(original, size_t(first), size_t(count));
        ends.push_back(placeEnd);
        // Sources never decrease, so only the last region can meet the new one. Merging makes it
        // plain only if each of its places is.
        if (!regions->isEmpty() && from <= regions->last().to) {
            regions->last().to = std::max(regions->last().to, to);
            regions->last().endStart = starts.size();
            regions->last().plain = regions->last().plain && placeEnd >= 0;
        } else {
            regions->append({from, to, starts.size() - 1, starts.size(), placeEnd >= 0});
        }
    }
}
