#pragma once

#include "ULError.h"
#include "ULFrontMatter.h"
#include "ULProjectItem.h"
#include "ULSection.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

inline constexpr const char *ULProjectFileName = "projet.md";

// One notebook: a folder holding projet.md and the five section folders. The class side works on
// notebook folders (recognise, create, open, covers); an instance holds the metadata and the
// pages. Paths are absolute file-system paths; folders have no trailing slash.
class ULProject
{
public:
    explicit ULProject(const QString &folderPath);

    // Per-section names and texts, the last three in the interface language.
    static QString folderNameForSection(ULSection section);
    static QString displayNameForSection(ULSection section);
    static QString addActionTitleForSection(ULSection section);
    static QString defaultTitleForSection(ULSection section);
    // The first text of a new page of the section.
    static QString templateForSection(ULSection section, const QString &title);

    static QString metadataPathForFolder(const QString &folder);
    static bool isNotebookFolder(const QString &folder);
    // The fields of the folder's projet.md, or nullopt when the folder is not a notebook.
    static std::optional<ULFrontMatter::Fields> metadataOfNotebook(const QString &folder);
    // Creates a notebook, or turns an ordinary folder into one; an existing notebook is opened.
    [[nodiscard]] static std::unique_ptr<ULProject>
    createNotebook(const QString &folder, const QString &title, ULError *error = nullptr);
    [[nodiscard]] static std::unique_ptr<ULProject> openNotebook(const QString &folder,
                                                                 ULError *error = nullptr);
    // The notebook as it stands, for a command that only reads it: no missing section folder
    // is made and nothing is tidied away, so that reading never changes the folder.
    [[nodiscard]] static std::unique_ptr<ULProject> readNotebook(const QString &folder,
                                                                 ULError *error = nullptr);

    // Cover pictures: "couverture" plus one of these extensions, in the notebook folder.
    static QStringList coverImageExtensions();
    static std::optional<QString> coverImagePathOfNotebook(const QString &folder);
    [[nodiscard]] static bool removeCoverImageOfNotebook(const QString &folder,
                                                         ULError *error = nullptr);
    [[nodiscard]] static bool setCoverImageFromPath(const QString &image, const QString &folder,
                                                    ULError *error = nullptr);

    [[nodiscard]] bool ensureFolders(ULError *error = nullptr) const;
    [[nodiscard]] bool saveMetadata(ULError *error = nullptr) const;
    QString pathForSection(ULSection section) const;

    // The section's pages in display order; empty when the folder is missing or unreadable.
    // A sync tool's conflict copy of a page of the folder is no page of its own: it is among
    // that page's conflictCopies(). One whose page is gone is listed as a page, so that no text
    // goes out of sight.
    QList<ULProjectItemPtr> itemsInSection(ULSection section) const;
    // The bytes of a page's file name around its title: ".md", and a chapter's "NN - ".
    static qsizetype reservedNameBytes(qint64 number, ULSection section);
    // The first file path free for the title, "Title 2", "Title 3"... after it; `ignoring` (may
    // be empty) is the page's own file, which is no collision.
    static QString availablePathInFolder(const QString &folder, const QString &title,
                                         qint64 number, ULSection section,
                                         const QString &ignoring = QString());
    [[nodiscard]] ULProjectItemPtr createItemInSection(ULSection section,
                                                       const QString &title = QString(),
                                                       ULError *error = nullptr) const;
    // On success the item has its new file, title and number.
    [[nodiscard]] bool renameItem(ULProjectItem &item, const QString &title,
                                  ULError *error = nullptr) const;
    [[nodiscard]] bool trashItem(const ULProjectItem &item, ULError *error = nullptr) const;

    QString folderPath() const { return m_folderPath; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString author() const { return m_author; }
    void setAuthor(const QString &author) { m_author = author; }
    QString created() const { return m_created; }
    QString notes() const { return m_notes; }
    // The language its text is written in (field "langue"), French when the field is absent:
    // spelling, hyphenation and the preview follow it, whatever the interface's language.
    QString language() const;
    void setLanguage(const QString &code) { m_language = code; }
    // How its pages take their line breaks (field "retours"): "gardés", each a break (the
    // default, for text typed here), or "joints", the lines of a paragraph joined as other
    // editors hard-wrap them. The field as written; empty when absent.
    QString lineBreaks() const { return m_lineBreaks; }
    void setLineBreaks(const QString &value) { m_lineBreaks = value; }

private:
    QString m_folderPath;
    QString m_title;
    QString m_author;
    QString m_created;
    QString m_notes;
    QString m_language;
    QString m_lineBreaks;
};
