#pragma once

#include <QStringList>

// Whether a notebook's pages were hard-wrapped by another editor (Vim, Emacs and many others
// break every paragraph's lines at about one width), in which case their line breaks are no
// breaks the writer meant and the notebook had better join them.
namespace ULHardWrap {

// The width the pages' paragraphs look wrapped at, from 60 to 100 columns, or 0 when they do
// not look hard-wrapped: most lines of a paragraph but its last are within a few characters of
// that width. Headings, lists, quotes, tables and code are not paragraphs here.
int wrapWidth(const QStringList &bodies);
inline bool looksHardWrapped(const QStringList &bodies)
{
    return wrapWidth(bodies) > 0;
}

} // namespace ULHardWrap
