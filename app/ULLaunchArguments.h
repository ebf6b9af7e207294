#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// What the command line of `umberleaf` asks for, read before any window system is reached, so
// that --help and --version answer on a machine without a display, and so that a folder whose
// name begins with "-" can be named after "--" without Qt taking it for one of its own options.
struct ULLaunchArguments
{
    enum class Action { Run, Help, Version };

    Action action = Action::Run;
    // The words before "--", with argv[0], for QApplication to take its own options from.
    std::vector<char *> toolkitArguments;
    // The words after "--": paths, whatever they begin with.
    QStringList pathsAfterSeparator;

    static ULLaunchArguments parse(int argc, char **argv);
    // The paths among the words before "--" that QApplication left (it takes its own options out
    // of the list in place), then those after it, made absolute against the current folder.
    QStringList paths(int leftCount, char **left) const;
    // What is wrong with the words before "--" that QApplication left: an option that is none
    // of the program's nor of the toolkit's. Empty when nothing is.
    QString misuse(int leftCount, char **left) const;

    static QString helpText();
    static QString versionText();
};
