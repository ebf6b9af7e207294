#include "ULCliCommand.h"

// Each command lives in a file of its own and is listed here once.
const QList<ULCliCommand> &ULCliCommands()
{
    static const QList<ULCliCommand> commands{
        {"history", "list the versions of a page, or every snapshot", &ULCliHistory},
        {"show", "print a page as it was in one version", &ULCliShow},
        {"restore", "put a page back as it was in one version", &ULCliRestore},
    };
    return commands;
}
