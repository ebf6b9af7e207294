/*
 * Turns the bytes of a text file into a QString, strictly as UTF-8 first and by detection when
 * that fails. The detection trusts a byte-order mark for UTF-16 and UTF-32, and otherwise walks
 * the bytes, using utf8SequenceLength to choose between utf8CodePoint and windows1252Character at
 * each step. The functions share no state.
 */
#include "ULTextEncoding.h"

#include <QStringDecoder>

namespace ULTextEncoding {

namespace {

// Windows-1252 from 0x80 to 0x9F; the five bytes that it leaves undefined keep their C1 code
// point, so that any byte sequence still reads.
const char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool startsWith(const QByteArray &bytes, std::initializer_list<unsigned char> mark)
{
    if (bytes.size() < qsizetype(mark.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char c : mark) {
        if (static_cast<unsigned char>(bytes.at(i++)) != c)
            return false;
    }
    return true;
}

QString decodeWith(QStringConverter::Encoding encoding, const QByteArray &bytes)
{
    QStringDecoder decoder(encoding); // drops the byte-order mark
    return decoder.decode(bytes);
}

} // namespace

// Needs at least one byte at p. Only the second byte has a range that depends on the first: E0 80
// would be overlong, ED A0 a surrogate and F4 90 past U+10FFFF, so all three give 0.
int utf8SequenceLength(const unsigned char *p, qsizetype left)
{
    const unsigned char c = p[0];
    int n = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off by the end of the data is refused without
    // reading past it.
    if (left < n || p[1] < low || p[1] > high)
        return 0;
    for (int k = 2; k < n; ++k) {
        if (p[k] < 0x80 || p[k] > 0xBF)
            return 0;
    }
    return n;
}

char32_t utf8CodePoint(const unsigned char *p, int length)
{
    // The mask keeps the first byte's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes. C3
    // A9 gives 3, then 3 * 64 + 0x29 = 0xE9, "é".
    char32_t u = p[0] & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k)
        u = (u << 6) | (p[k] & 0x3F);
    return u;
}

QChar windows1252Character(char byte)
{
    const unsigned char c = static_cast<unsigned char>(byte);
    return (c >= 0x80 && c < 0xA0) ? QChar(Windows1252High[c - 0x80]) : QChar(QLatin1Char(byte));
}

std::optional<QString> decodeUTF8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut short at the end an error, instead of being held back for a
    // next call.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The conversion runs when the result becomes a QString, so hasError means something only
    // after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString decodeDetected(const QByteArray &bytes)
{
    // Must come before the UTF-16 test: FF FE is also the start of this mark.
    if (startsWith(bytes, {0xFF, 0xFE, 0x00, 0x00}))
        return decodeWith(QStringConverter::Utf32LE, bytes);
    if (startsWith(bytes, {0x00, 0x00, 0xFE, 0xFF}))
        return decodeWith(QStringConverter::Utf32BE, bytes);
    if (startsWith(bytes, {0xFF, 0xFE}))
        return decodeWith(QStringConverter::Utf16LE, bytes);
    if (startsWith(bytes, {0xFE, 0xFF}))
        return decodeWith(QStringConverter::Utf16BE, bytes);
    // Byte by byte rather than the whole file one way: a page of UTF-8 accents with one stray
    // byte keeps its accents, and a page without any UTF-8 sequence is wholly Windows-1252.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    QString text;
    text.reserve(size);
    qsizetype i = startsWith(bytes, {0xEF, 0xBB, 0xBF}) ? 3 : 0;
    while (i < size) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            text += QLatin1Char(char(c));
            ++i;
            continue;
        }
        const int n = utf8SequenceLength(p + i, size - i);
        if (n == 0) {
            text += windows1252Character(char(c));
            ++i;
            continue;
        }
        // A code point above U+FFFF becomes two UTF-16 units here.
        text += QStringView(QChar::fromUcs4(utf8CodePoint(p + i, n)));
        i += n;
    }
    return text;
}

QString decodePage(const QByteArray &bytes)
{
    if (std::optional<QString> text = decodeUTF8(bytes))
        return *text;
    return decodeDetected(bytes);
}

} // namespace ULTextEncoding
