#pragma once

#include "ULSection.h"

#include <QString>

#include <optional>

// All that the program knows of a section, one row each, in section order: a new section is a
// row here (and its colour in each appearance's palette). Texts are French source strings.
struct ULSectionInfo
{
    ULSection section;
    // The folder in the notebook; never translated, so that a notebook opens the same in every
    // language.
    const char *folder;
    // The command line's other name of the section.
    const char *englishName;
    // The name shown for the section and the title of its + button.
    const char *displayName;
    const char *addAction;
    // The title of a new page, and what one page of it is called in a sentence.
    const char *defaultTitle;
    const char *pageNoun;
    // The first text of a new page, %@ its title: the front matter's "type" (none for null)
    // over this body, which is translated or not.
    const char *pageType;
    const char *pageBody;
    bool pageBodyTranslated;
};

namespace ULSections {

// The row of a section.
const ULSectionInfo *find(ULSection section);
// The section whose folder has exactly that name.
std::optional<ULSection> ofFolder(const QString &folderName);
// The section of a page's path in its notebook ("Lieux/Le phare.md"), the folder being its
// first component; a path in no section's folder is taken as a note.
ULSection ofPath(const QString &relativePath);
// The title a page's path in its notebook gives it, as its section reads its file name.
QString titleOfPath(const QString &relativePath);

} // namespace ULSections
