/*
 * Exports a book in two steps that each format fills in: document() builds the main part and calls
 * back for the chapters at the place it wants them, then archive() turns that part into the
 * entries of a zip. The chapter walk passes each block to ULOfficeBlocks and tracks what a block
 * cannot tell by itself: whether a table is open, and whether the next paragraph follows a break.
 * A cancel is kept in a flag outside the callback, and the zip is then not built, so the caller's
 * file stays as it was.
 */
#include "ULOfficeWriter.h"

#include "ULZipArchive.h"

namespace {

void writeChapter(const ULManuscriptChapter &chapter, ULOfficeBlocks &blocks)
{
    blocks.chapterTitle(chapter.title);
    bool afterBreak = true;
    bool inTable = false;
    for (const ULManuscriptBlock &block : chapter.blocks) {
        // No row says that it is the last, so a block of another kind closes the table: row, row,
        // paragraph gives tableRow(first), tableRow, tableEnd(false), textParagraph(opening).
        if (inTable && block.kind != ULManuscriptBlock::TableRow) {
            blocks.tableEnd(false);
            inTable = false;
        }
        switch (block.kind) {
        case ULManuscriptBlock::TableRow:
            blocks.tableRow(block, !inTable);
            inTable = true;
            afterBreak = true;
            break;
        case ULManuscriptBlock::Image:
            blocks.picture(block);
            afterBreak = true;
            break;
        case ULManuscriptBlock::SceneBreak:
            blocks.sceneBreak();
            afterBreak = true;
            break;
        case ULManuscriptBlock::Heading:
            blocks.heading(block);
            afterBreak = true;
            break;
        case ULManuscriptBlock::ListItem:
            blocks.listItem(block);
            afterBreak = false;
            break;
        case ULManuscriptBlock::CodeBlock:
            blocks.codeBlock(block);
            afterBreak = false;
            break;
        case ULManuscriptBlock::Paragraph:
            blocks.textParagraph(block, afterBreak);
            afterBreak = false;
            break;
        }
    }
    if (inTable)
        blocks.tableEnd(true);
}

} // namespace

bool ULOfficeWriter::write(const ULManuscript &book, const ULExportOptions &options,
                           QByteArray *file, ULError *error, const ULExportProgress &progress)
{
    bool cancelled = false;
    const QByteArray body = document(book, options, [&](ULOfficeBlocks &blocks) {
        const int total = int(book.chapters.size());
        // A false from progress after chapter 2 of 5 leaves 3 to 5 unwritten; document() still
        // runs to its end, and its result is dropped.
        for (int i = 0; i < total && !cancelled; ++i) {
            writeChapter(book.chapters.at(i), blocks);
            cancelled = progress && !progress(i + 1, total);
        }
    });
    if (cancelled) {
        ULSetError(error, ULError());
        return false;
    }
    ULZipArchive zip;
    for (const Entry &entry : archive(book, options, body))
        zip.add(entry.name, entry.bytes, entry.stored);
    return zip.finish(file, error);
}

QStringList ULOfficeWriter::contactLines(const ULManuscript &book)
{
    QStringList contact;
    if (!book.author.isEmpty())
        contact << book.author;
    contact << book.contactLines;
    if (contact.isEmpty())
        contact << QString();
    return contact;
}
