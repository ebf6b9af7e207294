#include "ULProcessTreeMemory.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace {

QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    // Files of /proc report a size of 0: read until the end rather than by size.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The parent's id from /proc/PID/stat; the command name in brackets may hold spaces and
// brackets itself, so the fields are counted from the last closing bracket.
qint64 parentOf(const QString &pid)
{
    const QByteArray stat = readProcFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // After the name: state, then the parent's id.
    return fields.size() > 1 ? fields.at(1).toLongLong() : -1;
}

qint64 fieldKilobytes(const QByteArray &text, const QByteArray &name)
{
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith(name)) {
            const QList<QByteArray> parts = line.mid(name.size()).simplified().split(' ');
            return parts.isEmpty() ? 0 : parts.first().toLongLong();
        }
    }
    return -1;
}

} // namespace

QList<qint64> ULProcessTreeMemory::processTree(qint64 root)
{
    QHash<qint64, QList<qint64>> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const qint64 parent = parentOf(entry);
        if (parent > 0)
            children[parent].append(pid);
    }
    QList<qint64> tree{root};
    for (qsizetype i = 0; i < tree.size(); ++i)
        tree.append(children.value(tree.at(i)));
    return tree;
}

qint64 ULProcessTreeMemory::processKilobytes(qint64 pid, bool *proportional)
{
    const QByteArray rollup = readProcFile(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    const qint64 pss = fieldKilobytes(rollup, "Pss:");
    if (pss >= 0) {
        if (proportional)
            *proportional = true;
        return pss;
    }
    if (proportional)
        *proportional = false;
    return fieldKilobytes(readProcFile(QStringLiteral("/proc/%1/status").arg(pid)), "VmRSS:");
}

ULProcessTreeMemory::Figure ULProcessTreeMemory::measure(qint64 root)
{
    Figure figure;
    for (const qint64 pid : processTree(root)) {
        bool proportional = true;
        const qint64 kilobytes = processKilobytes(pid, &proportional);
        // A helper that ended between the listing and the reading holds nothing any more.
        if (kilobytes < 0)
            continue;
        figure.kilobytes += kilobytes;
        ++figure.processes;
        figure.proportional = figure.proportional && proportional;
    }
    return figure;
}
