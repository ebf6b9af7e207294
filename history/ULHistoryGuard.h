#pragma once

#include "ULFileSystem.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// What the history checks of its repository itself, before libgit2 reads any of it: a received
// notebook may bring a repository that libgit2 1.5 would spin on forever (a loose object cut
// short makes its inflate loop without end), or whose settings would have a writer's own git
// run a program of the notebook's choosing. Only the file system and zlib are used here.
namespace ULHistoryGuard {

enum class Verdict {
    Sound,
    // Damaged beyond reading: set aside, never read by libgit2.
    Damaged,
    // The disk did not answer (an I/O error, a permission): says nothing of the repository.
    Unreadable,
};

// Whether the file is a whole loose object: one zlib stream, to its end and no further, that
// holds "type size\0" and exactly that many bytes. `err` gets the errno of a read that failed.
Verdict checkLooseObject(const QString &file, int *err = nullptr);

// The loose objects of the repository checked so far, with the state of their file then: an
// object is checked once, and again only when its file changes.
using Checked = QHash<QString, ULFileSystem::Stamp>;
// Checks every loose object not checked yet; `damaged` gets the first damaged one's path.
Verdict checkLooseObjects(const QString &repository, Checked *checked, QString *damaged,
                          int *err = nullptr);
// The number of loose objects on disk.
int countLooseObjects(const QString &repository);

// The configuration the program writes into its repository.
QByteArray ownConfig();
// Whether the repository's configuration holds only what git itself puts in a bare repository
// (the format version 0, bare, filemode and their like): no pager, hook path, include,
// monitor or anything else that a writer's own git would act on. A missing file is no
// configuration of anyone else's.
bool configIsOwn(const QString &repository);
// Whether the repository takes objects or settings from elsewhere (alternates, a common
// folder, a part of it that is a link leaving the notebook): such a one is never used.
bool reachesOutside(const QString &repository, const QString &notebook);
// Whether the folder holds nothing but what setting up a repository writes before its first
// object (a set-up cut short): no object, no reference, no pack.
bool holdsNoVersion(const QString &repository);

} // namespace ULHistoryGuard
