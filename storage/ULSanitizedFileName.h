#pragma once

#include <QString>

// The longest file name, in UTF-8 bytes, that the file systems of a notebook take (NAME_MAX).
inline constexpr qsizetype ULMaximumFileNameBytes = 255;

// The longest title a page's file name holds, in characters (a surrogate pair is one).
inline constexpr qsizetype ULMaximumTitleLength = 120;

// A free-text title made safe as a file name: no path separators or reserved characters, no
// line breaks, no half of a surrogate pair (U+FFFD in its place), no leading dots, no blanks at
// either end, never empty, at most ULMaximumTitleLength characters, and short enough that
// `reservedBytes` more (the ".md" suffix, a chapter's "NN - " prefix) still fit in
// ULMaximumFileNameBytes.
QString ULSanitizedFileName(const QString &title, qsizetype reservedBytes = 3);

// The longest start of `name` of at most `maxBytes` bytes on disk that ends between two
// characters, without blanks at its end.
QString ULFileNameWithinBytes(const QString &name, qsizetype maxBytes);
// The title cut after at most ULMaximumTitleLength characters, between two characters as a
// reader sees them; blanks are left as they are.
QString ULTitleWithinLength(const QString &title);
