/*
 * Opens a zip archive and hands out its entries as whole byte arrays. A successful open must come
 * before read or contains can find anything, and the archive handle then stays with the object
 * until its destructor. A failed read leaves the output empty and reports the file as unreadable,
 * naming only its last path component.
 */
#include "ULZipReader.h"

#include "ULErrorCode.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULLocalization.h"

#include <zip.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

ULError unreadable(const QString &path)
{
    return ULError::program(
        ULErrorCode::ManuscriptUnreadable,
        ULFormat(ULLocalizedString(QStringLiteral("« %@ » ne peut pas être lu comme un "
                                                  "manuscrit.")),
                 {ULFileSystem::readablePath(ULFileSystem::lastComponent(path))}));
}

} // namespace

ULZipReader::~ULZipReader()
{
    // Nothing was changed, so the archive is dropped without writing; this closes its descriptor
    // too.
    if (m_archive)
        zip_discard(m_archive);
}

bool ULZipReader::open(const QString &path, ULError *error)
{
    m_path = path;
    // Through our own descriptor: only a regular file, never a FIFO that would block.
    const int fd = ULFileSystem::openRegularFile(path, error);
    if (fd < 0)
        return false;
    int code = 0;
    // On success libzip takes over the descriptor; on failure it is still ours to close.
    m_archive = zip_fdopen(fd, 0, &code);
    if (!m_archive) {
        ::close(fd);
        ULSetError(error, unreadable(path));
        return false;
    }
    return true;
}

bool ULZipReader::contains(const QString &name) const
{
    return m_archive && zip_name_locate(m_archive, name.toUtf8().constData(), 0) >= 0;
}

bool ULZipReader::read(const QString &name, QByteArray *bytes, ULError *error) const
{
    bytes->clear();
    if (!m_archive) {
        ULSetError(error, unreadable(m_path));
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // The declared size is checked before the buffer grows, so an entry declaring 300 MiB
    // allocates nothing.
    if (zip_stat(m_archive, name.toUtf8().constData(), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE) || st.size > quint64(LargestEntry)) {
        ULSetError(error, unreadable(m_path));
        return false;
    }
    zip_file_t *file = zip_fopen_index(m_archive, st.index, 0);
    if (!file) {
        ULSetError(error, unreadable(m_path));
        return false;
    }
    bytes->resize(qsizetype(st.size));
    qint64 done = 0;
    // zip_fread may give fewer bytes than asked, hence the loop.
    while (done < qint64(st.size)) {
        const zip_int64_t n = zip_fread(file, bytes->data() + done, st.size - quint64(done));
        if (n <= 0)
            break;
        done += n;
    }
    zip_fclose(file);
    if (done != qint64(st.size)) {
        bytes->clear();
        ULSetError(error, unreadable(m_path));
        return false;
    }
    return true;
}
