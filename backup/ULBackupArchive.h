#pragma once

#include "ULError.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The zip file of one backup: a small marker entry first (what says this program wrote it),
// then the notebook's files under their paths relative to the notebook folder. Reading one
// back never writes outside the destination: names that climb out, absolute names and links
// refuse the whole archive before anything is written.
namespace ULBackupArchive {

inline constexpr const char *MarkerName = "umberleaf-backup.json";
// The largest marker and the largest file that a backup is read with.
inline constexpr qint64 MarkerCap = 64 * 1024;
inline constexpr qint64 EntryCap = qint64(2) * 1024 * 1024 * 1024;

struct Entry
{
    QByteArray name; // the path's bytes, '/' between folders
    QByteArray bytes;
    // Compressed already (a history pack, a picture): stored as it is, which costs no time.
    bool stored = false;
};

// The zip's bytes: the marker, then the entries in order.
[[nodiscard]] bool build(const QByteArray &marker, const QList<Entry> &entries, QByteArray *zip,
                         ULError *error = nullptr);
// The marker's bytes, or nullopt when the file is no zip or holds no marker first.
std::optional<QByteArray> marker(const QString &zipPath);
// Whether an entry of that name may be written under a destination folder.
bool isSafeEntryName(const QByteArray &name);
// Writes every entry but the marker under `destination`, a folder that must not exist yet
// (made here). On failure nothing stays of it.
[[nodiscard]] bool unpack(const QString &zipPath, const QString &destination,
                          ULError *error = nullptr);

} // namespace ULBackupArchive
