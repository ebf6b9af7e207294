#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Shared by the fuzz targets: how bytes become a text, and how a broken property is reported
// (as a crash, so that libFuzzer keeps the input).
namespace UlFuzz {

// UTF-8, invalid sequences read as U+FFFD; after a UTF-16 little-endian mark, the code units
// themselves, so that unpaired surrogates reach the code too.
inline QString textFromBytes(const uint8_t *data, size_t size)
{
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        return QString(reinterpret_cast<const QChar *>(data + 2), qsizetype((size - 2) / 2));
    }
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

[[noreturn]] inline void broken(const char *property, const char *file, int line)
{
    fprintf(stderr, "%s:%d: property broken: %s\n", file, line, property);
    fflush(stderr);
    std::abort();
}

} // namespace UlFuzz

#define UL_FUZZ_CHECK(condition)                                                                  \
    do {                                                                                          \
        if (!(condition))                                                                         \
            UlFuzz::broken(#condition, __FILE__, __LINE__);                                       \
    } while (false)
