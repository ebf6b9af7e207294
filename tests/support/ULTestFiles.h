#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

// Small file helpers shared by the tests: write and read bytes, list and copy folders, and take
// a picture of every file of a notebook to compare byte for byte.
namespace ULTestFiles {

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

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
        const QString to = target + u'/' + info.fileName();
        if (info.isDir()) {
            if (!copyTree(info.filePath(), to))
                return false;
        } else if (!QFile::copy(info.filePath(), to) ||
                   !QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ReadGroup | QFile::ReadOther)) {
            return false;
        }
    }
    return true;
}

// Every file under the folder, hidden ones included, by relative path, with its bytes.
inline QMap<QString, QByteArray> filesOf(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readBytes(path));
    }
    return files;
}

// Every entry under the folder, hidden ones and folders included, links not followed, as
// "path kind size mtime" lines: what a command that only reads must leave exactly as it was.
inline QStringList treeOf(const QString &folder)
{
    QStringList tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        const char *kind = S_ISDIR(st.st_mode) ? "dir" : S_ISLNK(st.st_mode) ? "link" : "file";
        tree << QStringLiteral("%1 %2 %3 %4.%5")
                    .arg(QDir(folder).relativeFilePath(path), QLatin1String(kind))
                    .arg(qint64(st.st_size))
                    .arg(qint64(st.st_mtim.tv_sec))
                    .arg(qint64(st.st_mtim.tv_nsec));
    }
    tree.sort();
    return tree;
}

} // namespace ULTestFiles
