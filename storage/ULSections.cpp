/*
 * Holds the fixed description of the five sections and answers lookups by section, by folder name
 * and by page path. ofPath takes the first path component to ofFolder, and titleOfPath hands the
 * resulting section to ULProjectItem, which works out the title.
 */
#include "ULSections.h"

#include "ULProjectItem.h"

namespace {

// The rows must stay in the order of ULSection, because find uses the enum value as an index
// without comparing the row's section.
constexpr ULSectionInfo Table[ULSectionCount] = {
    {ULSection::Book, "Livre", "book", "Le livre", "Nouveau chapitre", "Chapitre", "un chapitre",
     nullptr, "# %@\n\n", false},
    {ULSection::Characters, "Personnages", "characters", "Personnages", "Nouveau personnage",
     "Nouveau personnage", "un élément", "personnage",
     "# %@\n\n## En bref\n\n\n## Apparence\n\n\n## Caractère\n\n\n## Histoire\n\n\n"
     "## Relations\n\n",
     true},
    {ULSection::Places, "Lieux", "places", "Lieux", "Nouveau lieu", "Nouveau lieu", "un élément",
     "lieu", "# %@\n\n## En bref\n\n\n## Description\n\n\n## Ambiance\n\n\n## Histoire\n\n", true},
    {ULSection::Sheets, "Fiches", "sheets", "Fiches", "Nouvelle fiche", "Nouvelle fiche",
     "un élément", "fiche", "# %@\n\n## Description\n\n", false},
    {ULSection::Notes, "Notes", "notes", "Notes de recherche", "Nouvelle note de recherche",
     "Nouvelle note", "un élément", "note", "# %@\n\n", false},
};

} // namespace

const ULSectionInfo *ULSections::find(ULSection section)
{
    return &Table[ULSectionIndex(section)];
}

std::optional<ULSection> ULSections::ofFolder(const QString &folderName)
{
    for (const ULSectionInfo &info : Table)
        if (folderName == QString::fromUtf8(info.folder))
            return info.section;
    return std::nullopt;
}

ULSection ULSections::ofPath(const QString &relativePath)
{
    // "Lieux/Le phare.md" gives "Lieux", hence Places; "projet.md" has no slash, so the whole name
    // is looked up, matches no folder and gives Notes.
    return ofFolder(relativePath.section(u'/', 0, 0)).value_or(ULSection::Notes);
}

QString ULSections::titleOfPath(const QString &relativePath)
{
    return ULProjectItem::itemWithPath(relativePath, ofPath(relativePath))->title();
}
