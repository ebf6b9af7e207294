/*
 * Builds a zip archive in a growable memory buffer: the constructor opens it, add() queues
 * entries, and finish() has libzip write the archive, then reads the buffer back. A failed add
 * sets m_failed, after which both methods refuse, so no archive with a missing entry is handed
 * out.
 */
#include "ULZipArchive.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>

ULZipArchive::ULZipArchive()
{
    zip_error_t error;
    zip_error_init(&error);
    m_source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (m_source)
        m_archive = zip_open_from_source(m_source, ZIP_TRUNCATE, &error);
    if (!m_archive)
        m_failed = true;
    else
        zip_source_keep(m_source);
    zip_error_fini(&error);
}

ULZipArchive::~ULZipArchive()
{
    if (m_archive)
        zip_discard(m_archive);
    if (m_source)
        zip_source_free(m_source);
}

bool ULZipArchive::add(const QString &name, const QByteArray &bytes, bool stored)
{
    if (m_failed || !m_archive)
        return false;
    // libzip reads the buffer when the archive closes: it gets a copy of its own.
    void *copy = std::malloc(size_t(std::max<qsizetype>(1, bytes.size())));
    if (!copy) {
        m_failed = true;
        return false;
    }
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    // The final 1 makes the source free the copy, so past this point only the source is released.
    zip_source_t *data = zip_source_buffer(m_archive, copy, zip_uint64_t(bytes.size()), 1);
    if (!data) {
        std::free(copy);
        m_failed = true;
        return false;
    }
    const zip_int64_t index =
        zip_file_add(m_archive, name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
    // A name already in the archive also ends here, as overwriting isn't requested.
    if (index < 0) {
        zip_source_free(data);
        m_failed = true;
        return false;
    }
    zip_set_file_compression(m_archive, zip_uint64_t(index),
                             stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, stored ? 0 : 6);
    // The same bytes every time: no time stamp of the moment.
    zip_file_set_mtime(m_archive, zip_uint64_t(index), 1577836800, 0);
    return true;
}

bool ULZipArchive::finish(QByteArray *bytes, ULError *error)
{
    const auto fail = [error]() {
        ULSetError(error, ULError::system(ENOMEM, QStringLiteral("zip")));
        return false;
    };
    if (m_failed || !m_archive)
        return fail();
    const int closed = zip_close(m_archive);
    if (closed != 0)
        return fail();
    // A successful zip_close has freed the archive: null keeps the destructor from discarding it
    // again.
    m_archive = nullptr;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(m_source, &stat) != 0 || zip_source_open(m_source) != 0)
        return fail();
    bytes->resize(qsizetype(stat.size));
    const zip_int64_t read = zip_source_read(m_source, bytes->data(), stat.size);
    zip_source_close(m_source);
    if (read < 0 || zip_uint64_t(read) != stat.size)
        return fail();
    return true;
}
