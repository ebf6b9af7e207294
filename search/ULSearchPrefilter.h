#pragma once

// The search matcher's prefilter, inside the search target only: the query and each text folded
// to their primary weights, so that most texts are ruled out, and most matches found, without a
// collation search.

#include <QChar>
#include <QHash>
#include <QList>
#include <QStringView>

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include <vector>

// The apostrophes searched as the straight one.
inline bool ULIsSearchApostrophe(QChar c)
{
    return c == QChar(0x2019) || c == QChar(0x02BC) || c == QChar(0xFF07);
}

// How one code point folds for the prefilter: the primary weights of its collation elements,
// in halves of 16 bits, when they are its own whatever stands around it.
struct ULSearchFolding
{
    enum State : quint8 { Unknown, Simple, Unsafe };
    State state = Unknown;
    quint8 count = 0;
    quint16 tokens[3] = {0, 0, 0};
};

// Each region with the range of its places in `starts`: where the folded query begins.
struct ULSearchRegion
{
    qsizetype from;
    qsizetype to;
    size_t firstStart;
    size_t endStart;
    bool plain; // every place in it is a match as it stands (plainEnds)
};

struct ULSearchPrefilter
{
    // The code points whose weight in the language's collation can depend on what comes before
    // them (the second "a" of "aa" in Danish, the "h" of "ch" in Slovak, a mark after a letter,
    // a Japanese prefix), so that a letter-by-letter folding cannot stand for them. Computed
    // once per language.
    static const USet *contractionCharacters(const QByteArray &locale, const UCollator *collator);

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
    std::vector<ULSearchFolding> basicPlane;
    QHash<char32_t, ULSearchFolding> otherPlanes;
    std::vector<quint16> folded;
    std::vector<qint32> sources;
    std::vector<qsizetype> starts;
    std::vector<qsizetype> ends;

    // The primary weights of the string, those that weigh nothing left out.
    void primariesOf(const UChar *string, int32_t length, std::vector<quint16> *out);
    // How the code point folds, worked out; folding() keeps what it found.
    ULSearchFolding foldingOf(char32_t c);
    const ULSearchFolding &folding(char32_t c);

    // Where the match at the place of the folded query beginning at token `first` ends, when
    // the place needs no collation search to be one: it begins on its first character's first
    // weight and ends on its last character's last, every character from the one before it to
    // the one after it weighs something of its own (no ignored character, no mark, no half of
    // a pair), so that the match can neither take in more nor begin or end inside a letter.
    // -1 otherwise.
    qsizetype plainEnd(QStringView text, size_t first, size_t count) const;

    // The Hangul letters that make a syllable with their neighbours.
    static bool isConjoiningJamo(char16_t c);

    // Whether the text may hold a match: false only when every character folds on its own and
    // none gives the anchor's weight. A pass that writes nothing, before the folding that does.
    bool mayHoldAnchor(QStringView text);

    // The query's letter least often met in a text, by the frequency of letters in French
    // and English prose (any letter not listed counts as rarer still): its weight anchors the
    // first pass over a text.
    void chooseAnchor(QStringView query);

    // The text folded to its primary weights, each with the character it came from; false when
    // a character cannot be folded on its own (the text is then searched whole).
    bool fold(QStringView text);
    // The places where the query's primary weights follow each other in the text just folded,
    // each widened to the blanks around it, into `starts`, `ends` and the regions.
    void findRegions(QStringView original, QList<ULSearchRegion> *regions);
};
