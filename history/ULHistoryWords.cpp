#include "ULHistoryWords.h"

#include "ULFileSystem.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// "ULWORDS" and the format's number, then records of two ids and two counts, then the SHA-1 of
// all that comes before it.
const QByteArray Magic = QByteArrayLiteral("ULWORDS1");
constexpr qsizetype IdBytes = 20;
constexpr qsizetype RecordBytes = 2 * IdBytes + 8;
constexpr qsizetype SumBytes = 20;
// A temporary this old was left by a program killed while it wrote.
constexpr qint64 StaleSeconds = 24 * 60 * 60;

std::atomic<int> temporaries{0};

// Named as the storage names its temporaries, so that one left by a program killed in the middle
// goes with the others.
bool replaceWith(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = ULFileSystem::encodedPath(path);
    const QByteArray temporary = ULFileSystem::encodedPath(ULFileSystem::directoryOf(path)) +
                                 "/.umberleaf-history-words-" + QByteArray::number(::getpid()) +
                                 '-' + QByteArray::number(++temporaries) + ".tmp";
    const int fd =
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const bool closed = ::close(fd) == 0;
    if (written != bytes.size() || !closed ||
        ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

} // namespace

QString ULHistoryWords::pathForNotebook(const QString &notebookFolder)
{
    return notebookFolder + QStringLiteral("/.umberleaf/history-words");
}

ULHistoryWords::ULHistoryWords(const QString &notebookFolder)
    : m_notebook(notebookFolder), m_path(pathForNotebook(notebookFolder))
{
}

ULHistoryWords::Key ULHistoryWords::keyOf(const QString &first, const QString &second)
{
    QByteArray key = QByteArray::fromHex(first.toLatin1());
    if (key.size() != IdBytes)
        return {};
    if (second.isEmpty()) {
        key.append(IdBytes, '\0');
    } else {
        const QByteArray other = QByteArray::fromHex(second.toLatin1());
        if (other.size() != IdBytes)
            return {};
        key.append(other);
    }
    return key;
}

QHash<ULHistoryWords::Key, ULHistoryWords::Value> ULHistoryWords::read(const QString &path)
{
    QHash<Key, Value> entries;
    // Only a regular file, and never more than the cap: a FIFO or a huge file in its place
    // costs nothing.
    if (ULFileSystem::kindOfEntry(path) != ULFileSystem::EntryKind::File ||
        ULFileSystem::stampOf(path).size > MaximumFileBytes)
        return entries;
    QByteArray bytes;
    if (!ULFileSystem::readFilePrefix(
            path, &bytes, [](const QByteArray &so) { return so.size() <= MaximumFileBytes; }) ||
        bytes.size() > MaximumFileBytes || bytes.size() < Magic.size() + SumBytes ||
        (bytes.size() - Magic.size() - SumBytes) % RecordBytes != 0 || !bytes.startsWith(Magic))
        return entries;
    const qsizetype end = bytes.size() - SumBytes;
    if (QCryptographicHash::hash(QByteArrayView(bytes).first(end), QCryptographicHash::Sha1) !=
        QByteArrayView(bytes).sliced(end))
        return entries;
    entries.reserve((end - Magic.size()) / RecordBytes);
    for (qsizetype at = Magic.size(); at < end; at += RecordBytes) {
        const char *record = bytes.constData() + at;
        entries.insert(QByteArray(record, 2 * IdBytes),
                       {qFromLittleEndian<quint32>(record + 2 * IdBytes),
                        qFromLittleEndian<quint32>(record + 2 * IdBytes + 4)});
    }
    return entries;
}

void ULHistoryWords::load()
{
    m_entries = read(m_path);
    for (auto it = m_added.cbegin(); it != m_added.cend(); ++it)
        m_entries.insert(it.key(), it.value());
}

std::optional<quint64> ULHistoryWords::words(const QString &blob) const
{
    const auto it = m_entries.constFind(keyOf(blob, QString()));
    if (it == m_entries.constEnd())
        return std::nullopt;
    return it->first;
}

std::optional<ULHistoryWords::Changes> ULHistoryWords::changes(const QString &before,
                                                               const QString &after) const
{
    const auto it = m_entries.constFind(keyOf(before, after));
    if (it == m_entries.constEnd())
        return std::nullopt;
    return Changes{it->first, it->second};
}

void ULHistoryWords::setWords(const QString &blob, quint64 words)
{
    const Key key = keyOf(blob, QString());
    if (key.isEmpty())
        return;
    const Value value{quint32(std::min<quint64>(words, 0xffffffffu)), 0};
    m_entries.insert(key, value);
    m_added.insert(key, value);
}

void ULHistoryWords::setChanges(const QString &before, const QString &after, Changes changes)
{
    const Key key = keyOf(before, after);
    if (key.isEmpty() || before == after)
        return;
    const Value value{changes.added, changes.removed};
    m_entries.insert(key, value);
    m_added.insert(key, value);
}

bool ULHistoryWords::save()
{
    if (m_added.isEmpty())
        return true;
    // What another writer saved since it was read is kept; past the bound, the older entries go
    // and those just counted stay.
    QHash<Key, Value> entries = read(m_path);
    if (entries.size() + m_added.size() > MaximumEntries)
        entries.clear();
    for (auto it = m_added.cbegin(); it != m_added.cend() && entries.size() < MaximumEntries; ++it)
        entries.insert(it.key(), it.value());
    QByteArray bytes = Magic;
    bytes.reserve(Magic.size() + entries.size() * RecordBytes + SumBytes);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        char counts[8];
        qToLittleEndian<quint32>(it->first, counts);
        qToLittleEndian<quint32>(it->second, counts + 4);
        bytes.append(it.key());
        bytes.append(counts, 8);
    }
    bytes.append(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1));
    // Never written through a link out of the notebook, nor into a notebook without its hidden
    // folder. Renamed into place, but not flushed to the device: this is written at every
    // snapshot, and a file a crash leaves short or empty fails its checksum and is only counted
    // again.
    if (!ULFileSystem::isDirectory(ULFileSystem::directoryOf(m_path)) ||
        !ULFileSystem::staysWithin(m_path, m_notebook) || !replaceWith(m_path, bytes))
        return false;
    m_entries = std::move(entries);
    m_added.clear();
    (void)ULFileSystem::removeStaleTemporaries(ULFileSystem::directoryOf(m_path), StaleSeconds);
    return true;
}
