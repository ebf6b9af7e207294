#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// One run of umberleaf-cli (UL_CLI, set by the test's build) as the tests read it: the exit code
// (-1 when it did not end within the time given), what it wrote on each stream.
struct ULCliRun
{
    int code = -1;
    QString out;
    QString err;
};

inline ULCliRun ULRunCli(const QStringList &arguments, int milliseconds = 30000)
{
    QProcess process;
    process.start(QStringLiteral(UL_CLI), arguments);
    ULCliRun run;
    if (!process.waitForFinished(milliseconds))
        return run;
    run.code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
