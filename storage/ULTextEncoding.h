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
// so, otherwise Windows-1252, the usual encoding of older French texts (every byte maps to a
// character, so this never fails).
QString decodeDetected(const QByteArray &bytes);

// UTF-8 first, then the detected encoding.
QString decodePage(const QByteArray &bytes);

} // namespace ULTextEncoding
