#pragma once

#include <QDateTime>
#include <QList>

// Which backups a folder keeps: the newest ten, the newest of each day of the last thirty days
// (today included), and the newest of each month before that. A rule on dates alone, so that
// a test can give it any "now".
namespace ULBackupRotation {

inline constexpr int KeepNewest = 10;
inline constexpr int KeepDays = 30;

// For each backup (the times in any order), whether it stays; the same order as `times`.
QList<bool> kept(const QList<QDateTime> &times, const QDateTime &now);

} // namespace ULBackupRotation
