#pragma once

#include "ULError.h"
#include "ULFrontMatter.h"
#include "ULSection.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// One page of a notebook: a Markdown file in its section's folder. Its title and, in the book,
// its chapter number come from the file name; its tags from the file's front matter.
class ULProjectItem
{
public:
    ULProjectItem() = default;

    // A page for the file at `path`, with the title and number read from the file name.
    static std::shared_ptr<ULProjectItem> itemWithPath(const QString &path, ULSection section);
    // "03 - Title.md" for a numbered chapter, "Title.md" otherwise; the title is used unchanged.
    static QString fileNameForTitle(const QString &title, qint64 number, ULSection section);

    // Trimmed, commas made blanks, empty ones dropped, the first of case-insensitive twins kept.
    static QStringList normalizedTags(const QStringList &tags);
    // The tags of a `tags` field value (null counts as empty).
    static QStringList tagsFromString(const QString &value);
    // The `tags` field value: the normalised tags joined with ", ".
    static QString stringFromTags(const QStringList &tags);

    // The tags of the file's front matter; none when the file has none or cannot be read, or
    // leaves its notebook. Reads only as far into the file as the front matter goes.
    QStringList readTags() const;
    // The fields of the file's front matter, read the same way (its status, its synopsis...).
    ULFrontMatter::Fields readFrontMatter() const;
    // The whole text: UTF-8, else a byte-order-marked UTF-16/32, else Windows-1252. A page that
    // leaves its notebook is not read (ULErrorCode::OutsideNotebook).
    [[nodiscard]] std::optional<QString> readContents(ULError *error = nullptr) const;
    // Writes the text whole and atomically as UTF-8: after a failure the old file is intact.
    [[nodiscard]] bool writeContents(const QString &text, ULError *error = nullptr) const;
    // The bytes that a page's text is written as: UTF-8, read back to the same text.
    static QByteArray encodedContents(const QString &text);
    // The same, refused when the file (or a folder above it) is a link that leads out of the
    // notebook folder `root`.
    [[nodiscard]] bool writeContentsWithin(const QString &text, const QString &root,
                                           ULError *error = nullptr) const;
    // Whether both denote the same file (paths with dot segments resolved, case kept).
    bool isSameFileAsItem(const ULProjectItem *other) const;
    QString description() const;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    ULSection section() const { return m_section; }
    void setSection(ULSection section) { m_section = section; }
    qint64 number() const { return m_number; }
    void setNumber(qint64 number) { m_number = number; }
    // The page file's absolute path.
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }
    // The notebook folder the page was listed in; empty for a page made from a path alone.
    QString notebookFolder() const { return m_notebookFolder; }
    void setNotebookFolder(const QString &folder) { m_notebookFolder = folder; }
    // Whether the page's real path (a link, or a section folder that is one) leaves its
    // notebook: such a page is listed under its name, and its bytes are never read here, so that
    // a received notebook cannot have a file of the writer's (~/.ssh/id_rsa) counted, tagged or
    // copied as one of its pages. False when the notebook is not known.
    bool leavesNotebook() const;
    // The files that a sync tool left beside the page as its conflict copies (see
    // ULConflictCopies), absolute paths in name order; filled by ULProject's listing.
    QStringList conflictCopies() const { return m_conflictCopies; }
    void setConflictCopies(const QStringList &paths) { m_conflictCopies = paths; }

private:
    QString m_title;
    ULSection m_section = ULSection::Book;
    qint64 m_number = 0;
    QString m_filePath;
    QString m_notebookFolder;
    QStringList m_conflictCopies;
};

using ULProjectItemPtr = std::shared_ptr<ULProjectItem>;
