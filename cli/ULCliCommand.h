#pragma once

#include <QStringList>

#include <cstdio>

// One command of umberleaf-cli: its name, a line for the help, and what runs it with the
// arguments that follow the name. A command writes its results to standard output, its errors
// to standard error, and returns the process's exit code: 0 done, 1 failed, 2 misused.
struct ULCliCommand
{
    const char *name;
    const char *summary;
    int (*run)(const QStringList &arguments);
};

int ULCliExport(const QStringList &arguments);

// Every command, in the order the help lists them.
const QList<ULCliCommand> &ULCliCommands();

// The commands, each in its own file.
int ULCliHistory(const QStringList &arguments);
int ULCliShow(const QStringList &arguments);
int ULCliRestore(const QStringList &arguments);

// Writes a message to standard error after the program's name; returns `code`.
int ULCliFail(int code, const QString &message);
// Writes UTF-8 text to standard output; false when the output cannot take it (a closed pipe).
bool ULCliPrint(const QString &text);

// The commands, each in its file ULCli<Name>.cpp.
int ULCliSearch(const QStringList &arguments);
int ULCliStats(const QStringList &arguments);
int ULCliMove(const QStringList &arguments);
int ULCliImport(const QStringList &arguments);
int ULCliBackup(const QStringList &arguments);
int ULCliBackups(const QStringList &arguments);
