/*
 * Small helpers that write, read, list and copy files for the storage tests. They assert nothing
 * themselves: a failure comes back as false or as a marker value, so the calling test has to check
 * the result.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// Small file helpers shared by the storage tests.
namespace StorageTest {

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

// A failed open gives the marker text rather than empty bytes, so a comparison can tell a missing
// file from an empty one.
inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The names in a folder, hidden ones included, sorted bytewise.
inline QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Copies a fixture folder into `target`, writable.
inline bool copyTree(const QString &source, const QString &target)
{
    QDir().mkpath(target);
    const QDir dir(source);
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // QFile::copy never overwrites, so a file already standing at this path makes the whole
        // copy fail.
        const QString to = target + u'/' + info.fileName();
        if (info.isDir()) {
            if (!copyTree(info.filePath(), to))
                return false;
        } else if (!QFile::copy(info.filePath(), to) ||
                   !QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ReadGroup | QFile::ReadOther)) {
            // The first failure ends the copy and leaves in `target` what was copied before it.
            return false;
        }
    }
    return true;
}

} // namespace StorageTest
