#pragma once

#include <QString>

// Where the layout library may break lines, set in a block's HTML before it is laid out. The
// library breaks only at spaces and between any two pieces of text with no space between them,
// so it neither breaks a word too long for any line nor keeps a link with the punctuation that
// follows it:
//   - a word of MaximumWordLength characters or more is cut into pieces between which a line
//     may break when the word does not fit (copied, it is still one word);
//   - a link's last word and the closing punctuation right after it are held together in one
//     unbreakable box.
namespace ULLiteBreaks {

inline constexpr int MaximumWordLength = 30;
inline constexpr int PieceLength = 10;

QString prepared(const QString &html);

} // namespace ULLiteBreaks
