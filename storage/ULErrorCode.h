#pragma once

#include "ULError.h"

// The codes of the errors that the program creates, under ULErrorDomain. The first three have
// always shared the code 1 that callers check for, and keep it; their texts tell them apart.
enum class ULErrorCode : int {
    // Each failure its own number; none is stored or read outside the program.
    FileWhereFolderExpected = 1,
    ImageTypeNotAccepted = 7,
    CannotMoveToTrash = 8,
    NotANotebook = 2,
    // A write refused because the page's real path leaves its notebook.
    OutsideNotebook = 3,
    // A page rewritten by a command (a replace across the notebook) that had changed since the
    // command read it: it was left alone.
    ChangedSinceRead = 4,
    // A move of pages (a renumbering of the book) whose plan a crash left could not be
    // finished or rolled back.
    MoveUnfinished = 5,
    // A manuscript to import that cannot be read as one (a damaged archive, an unknown kind).
    ManuscriptUnreadable = 6,
    // The notebook's history (its hidden repository) could not be read or written.
    HistoryUnavailable = 20,
    // The notebook's writing journal is there but cannot be read as one.
    JournalUnreadable = 30,
    // A backup that cannot be read as one, or holds a file that would land outside the
    // restored notebook.
    BackupUnreadable = 40,
    BackupEntryRefused = 41,
};
