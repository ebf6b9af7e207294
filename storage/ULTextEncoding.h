#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// How the bytes of a notebook's text files become text.
namespace ULTextEncoding {

// Strict UTF-8: nullopt on any byte sequence that is not UTF-8, rather than a silent U+FFFD that
// the next save would write back over a writer's accents. A leading byte-order mark is dropped.
std::optional<QString> decodeUTF8(const QByteArray &bytes);

// The second reading of a page that is not UTF-8: UTF-32 or UTF-16 when a byte-order mark says
// so; otherwise its well-formed UTF-8 sequences as UTF-8 and every other byte on its own as
// Windows-1252, the usual encoding of older French texts (every byte maps to a character, so
// this never fails, and a file without UTF-8 sequences reads wholly as Windows-1252).
QString decodeDetected(const QByteArray &bytes);

// The length of the well-formed UTF-8 sequence of two to four bytes at `p` (of `left` bytes),
// 0 when none starts there: overlong forms, surrogates and code points past U+10FFFF are not
// UTF-8.
int utf8SequenceLength(const unsigned char *p, qsizetype left);
// The code point of a sequence that utf8SequenceLength measured as `length` bytes.
char32_t utf8CodePoint(const unsigned char *p, int length);

// The character of one byte in Windows-1252 (its five undefined bytes keep their C1 code point).
QChar windows1252Character(char byte);

// UTF-8 first, then the detected encoding.
QString decodePage(const QByteArray &bytes);

} // namespace ULTextEncoding
