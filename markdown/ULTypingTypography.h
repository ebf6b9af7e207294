#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The typography of the book as the writer types it, one key at a time, the way a word
// processor's autocorrect works: each rule looks only at the line up to the caret, right after
// the key went in, and gives back the one change to make there (or none). For French, a narrow
// no-break space (U+202F) before ; ! ? and inside « », a no-break space before a colon that
// follows a space, a curly apostrophe; for English, curly quotes; for every language, "..." as
// an ellipsis and "--", "---" as en and em dashes. Code spans, link addresses, web addresses,
// cross-references' names, HTML tags and comments and the lines of a rule stay as typed.
namespace ULTypingTypography {

enum class Rules { French, English, Other };

// The rules of a BCP 47 language code: "fr", "fr-CA" are French, "en…" English.
Rules rulesOfLanguage(const QString &language);

// Replace `length` characters from `position` of the line by `text`; the caret ends after it.
struct Correction
{
    int position = 0;
    int length = 0;
    QString text;
    bool operator==(const Correction &other) const
    {
        return position == other.position && length == other.length && text == other.text;
    }
};

// The change that the character just typed at `caret - 1` of `line` calls for.
std::optional<Correction> correctionAfterTyping(QStringView line, int caret, Rules rules);

} // namespace ULTypingTypography
