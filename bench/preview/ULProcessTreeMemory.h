#pragma once

#include <QList>
#include <QtGlobal>

// What a process and every process it started, directly or not, hold in memory. The web engine
// runs its pages in helper processes, so the process alone would hide most of its cost.
// PSS shares each shared page among the processes that map it, so the figures of a tree add up;
// where the kernel gives no smaps_rollup, the resident size stands in (and counts shared pages
// once per process).
class ULProcessTreeMemory
{
public:
    struct Figure
    {
        qint64 kilobytes = 0;
        int processes = 0;
        // False when at least one process gave only its resident size.
        bool proportional = true;
    };

    // The process and its descendants, at this moment.
    static QList<qint64> processTree(qint64 root);
    static Figure measure(qint64 root);
    // One process's PSS (else RSS) in kilobytes, -1 when it is gone.
    static qint64 processKilobytes(qint64 pid, bool *proportional = nullptr);
};
