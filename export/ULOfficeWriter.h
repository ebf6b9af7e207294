#pragma once

#include "ULExportWriter.h"

#include <QList>

// The markup a word processor's format gives each kind of block of a chapter, written into the
// document part as the walk over the chapter reaches it.
class ULOfficeBlocks
{
public:
    virtual ~ULOfficeBlocks() = default;
    virtual void chapterTitle(const QString &title) = 0;
    // `first`: the table's first row, which opens it.
    virtual void tableRow(const ULManuscriptBlock &block, bool first) = 0;
    // The table closed by the block after it, or by the end of its chapter.
    virtual void tableEnd(bool chapterEnds) = 0;
    virtual void picture(const ULManuscriptBlock &block) = 0;
    virtual void sceneBreak() = 0;
    virtual void heading(const ULManuscriptBlock &block) = 0;
    virtual void listItem(const ULManuscriptBlock &block) = 0;
    virtual void codeBlock(const ULManuscriptBlock &block) = 0;
    // `opening`: the first paragraph after the chapter's title, a heading, a scene break, a
    // picture or a table, which takes no indent.
    virtual void textParagraph(const ULManuscriptBlock &block, bool opening) = 0;
};

// What DOCX and ODT share: the walk over the chapters and their blocks, with the progress and
// its cancel, the title page's lines, and the zip the parts go into. Each format gives its
// document part around the chapters, the markup of each block, and its archive's entries.
class ULOfficeWriter : public ULExportWriter
{
public:
    bool write(const ULManuscript &book, const ULExportOptions &options, QByteArray *file,
               ULError *error, const ULExportProgress &progress) final;

protected:
    // One entry of the archive, in the order it is written.
    struct Entry
    {
        QString name;
        QByteArray bytes;
        bool stored = false; // left uncompressed
    };
    // Writes the book's chapters where the document part calls it, with the format's blocks.
    using Chapters = std::function<void(ULOfficeBlocks &blocks)>;

    virtual QByteArray document(const ULManuscript &book, const ULExportOptions &options,
                                const Chapters &chapters) = 0;
    virtual QList<Entry> archive(const ULManuscript &book, const ULExportOptions &options,
                                 const QByteArray &document) = 0;

    // The title page's lines at the top left: the author, then the contact lines; one empty
    // line when there are none, which still carries the word count.
    static QStringList contactLines(const ULManuscript &book);
};
