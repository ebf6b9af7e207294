/*
 * Holds the table that ties a command's name to its help line and to the function that runs it. A
 * function declared in the header but absent from the table cannot be found through it.
 */
#include "ULCliCommand.h"

// Each command lives in a file of its own and is listed here once.
const QList<ULCliCommand> &ULCliCommands()
{
    // Built on the first call and kept until the process ends, so callers may hold on to the
    // reference.
    static const QList<ULCliCommand> commands{
        {"search", "find a word or an expression in every page of a notebook", &ULCliSearch},
        {"export", "write the book as EPUB, DOCX, ODT, PDF, HTML or Markdown", &ULCliExport},
        {"history", "list the versions of a page, or every snapshot", &ULCliHistory},
        {"show", "print a page as it was in one version", &ULCliShow},
        {"restore", "put a page back as it was in one version", &ULCliRestore},
        {"import", "bring a manuscript in (Markdown, text, DOCX, ODT, EPUB)", &ULCliImport},
        {"move", "move a chapter in the book, or a page to another section", &ULCliMove},
        {"stats", "words per section, the book's goal, words written per day", &ULCliStats},
        {"backup", "write a zip of the notebook into the backup folder", &ULCliBackup},
        {"backups", "list the notebook's backups, or restore one beside it", &ULCliBackups},
    };
    return commands;
}
