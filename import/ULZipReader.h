#pragma once

#include "ULError.h"

#include <QByteArray>
#include <QString>

struct zip;

// A zip container opened for reading (DOCX, ODT and EPUB are all one), its entries read whole,
// each within a cap so that a small hostile file cannot swell into gigabytes.
class ULZipReader
{
public:
    ULZipReader() = default;
    ~ULZipReader();
    ULZipReader(const ULZipReader &) = delete;
    ULZipReader &operator=(const ULZipReader &) = delete;

    [[nodiscard]] bool open(const QString &path, ULError *error = nullptr);
    bool contains(const QString &name) const;
    // The entry's bytes; nullopt-like false when it is missing, too large or damaged.
    [[nodiscard]] bool read(const QString &name, QByteArray *bytes,
                            ULError *error = nullptr) const;

    static constexpr qint64 LargestEntry = 256 * 1024 * 1024;

private:
    zip *m_archive = nullptr;
    QString m_path;
};
