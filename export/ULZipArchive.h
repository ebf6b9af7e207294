#pragma once

#include "ULError.h"

#include <QByteArray>
#include <QString>

struct zip;
struct zip_source;

// A zip container made in memory through libzip: EPUB, DOCX and ODT are all one.
class ULZipArchive
{
public:
    ULZipArchive();
    ~ULZipArchive();
    ULZipArchive(const ULZipArchive &) = delete;
    ULZipArchive &operator=(const ULZipArchive &) = delete;

    // `stored`: left uncompressed, as the `mimetype` entry of EPUB and ODT must be.
    bool add(const QString &name, const QByteArray &bytes, bool stored = false);
    // The archive's bytes; the archive takes no more entries after it.
    bool finish(QByteArray *bytes, ULError *error = nullptr);

private:
    zip_source *m_source = nullptr;
    zip *m_archive = nullptr;
    bool m_failed = false;
};
