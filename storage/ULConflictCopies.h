#pragma once

#include <QString>

// The copies a file-sync tool makes of a page that two computers changed before they met: it
// keeps one version under the page's name and the other beside it under a name of its own.
// Recognised, with the page's own name before the marker and ".md" after it:
//   Syncthing           "Name.sync-conflict-20261219-101010-ABCDEFG.md" (older: no device)
//   Nextcloud, ownCloud "Name (conflicted copy 2026-12-19 101010).md", with the account's name
//                       before the date in newer clients, "Name (copie en conflit ...).md" in
//                       French, and the older "Name_conflict-20261219-101010.md"
//   Dropbox             "Name (Anne's conflicted copy 2026-12-19).md",
//                       "Name (Copie en conflit de Anne 2026-12-19).md", each maybe with " (1)"
//                       after the date
// A name that only looks like one (no date, a date of the wrong shape, nothing before the
// marker) is none: such a file is a page the writer named so.
namespace ULConflictCopies {

// The file name of the page that `fileName` (a name, not a path) is a conflict copy of, every
// marker taken off when a copy was itself copied in a conflict; empty when it is none.
QString originalFileName(const QString &fileName);

} // namespace ULConflictCopies
