#include "ULSections.h"

#include "ULProjectItem.h"

namespace {

constexpr ULSectionInfo Table[ULSectionCount] = {
    {ULSectionBook, "Livre", "book", "Le livre", "Nouveau chapitre", "Chapitre", "un chapitre",
     nullptr, "# %@\n\n", false},
    {ULSectionCharacters, "Personnages", "characters", "Personnages", "Nouveau personnage",
     "Nouveau personnage", "un élément", "personnage",
     "# %@\n\n## En bref\n\n\n## Apparence\n\n\n## Caractère\n\n\n## Histoire\n\n\n"
     "## Relations\n\n",
     true},
    {ULSectionPlaces, "Lieux", "places", "Lieux", "Nouveau lieu", "Nouveau lieu", "un élément",
     "lieu", "# %@\n\n## En bref\n\n\n## Description\n\n\n## Ambiance\n\n\n## Histoire\n\n", true},
    {ULSectionSheets, "Fiches", "sheets", "Fiches", "Nouvelle fiche", "Nouvelle fiche",
     "un élément", "fiche", "# %@\n\n## Description\n\n", false},
    {ULSectionNotes, "Notes", "notes", "Notes de recherche", "Nouvelle note de recherche",
     "Nouvelle note", "un élément", "note", "# %@\n\n", false},
};

} // namespace

const ULSectionInfo *ULSections::find(ULSection section)
{
    return section >= 0 && section < ULSectionCount ? &Table[section] : nullptr;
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
    return ofFolder(relativePath.section(u'/', 0, 0)).value_or(ULSectionNotes);
}

QString ULSections::titleOfPath(const QString &relativePath)
{
    return ULProjectItem::itemWithPath(relativePath, ofPath(relativePath))->title();
}
