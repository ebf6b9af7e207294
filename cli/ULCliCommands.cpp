#include "ULCliCommand.h"

// Each command lives in a file of its own and is listed here once.
const QList<ULCliCommand> &ULCliCommands()
{
    static const QList<ULCliCommand> commands{
        {"search", "find a word or an expression in every page of a notebook", &ULCliSearch},
        {"export", "write the book as EPUB, DOCX, ODT, PDF, HTML or Markdown", &ULCliExport},
    };
    return commands;
}
