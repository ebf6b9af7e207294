#pragma once

#include "ULError.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One run of text inside a block, with the emphasis that the writer kept.
struct ULManuscriptSpan
{
    enum Style : unsigned {
        Plain = 0,
        Italic = 1u << 0,
        Bold = 1u << 1,
        Strike = 1u << 2,
        Code = 1u << 3,
        Superscript = 1u << 4, // a footnote's number
        Literal = 1u << 5,     // as typed, whatever the typography: an address, a name
    };
    QString text; // "\n" alone is a line break inside the block
    unsigned style = Plain;

    bool operator==(const ULManuscriptSpan &other) const
    {
        return text == other.text && style == other.style;
    }
};

// One block of a chapter, as every format lays it out.
struct ULManuscriptBlock
{
    // Consecutive table rows make one table. An image stands alone, its alt text as caption.
    enum Kind { Paragraph, Heading, SceneBreak, ListItem, CodeBlock, TableRow, Image };
    Kind kind = Paragraph;
    int level = 0;       // a heading's level (2 to 6: the chapter's own heading is its title)
    int quoteDepth = 0;  // how many block quotes hold it
    int listDepth = 0;   // for list items, 1 for the outer list
    int number = 0;      // an ordered list item's number, 0 for a bullet
    int image = -1;      // an image's index in the manuscript's images
    bool header = false; // a table's heading row
    QList<ULManuscriptSpan> spans;
    QList<QList<ULManuscriptSpan>> cells; // a table row's cells

    // The block's text without its emphasis.
    QString plainText() const;
};

// A picture of the notebook that the book carries.
struct ULManuscriptImage
{
    QString path; // its real path, inside the notebook
    QByteArray bytes;
    QString mediaType; // "image/png", "image/jpeg", "image/gif"
    QString extension; // "png", "jpg", "gif"
    int width = 0;     // in pixels
    int height = 0;
};

// How the pages' Markdown is read.
struct ULManuscriptReading
{
    // "retours: joints": the lines of a paragraph are one line, as CommonMark reads them;
    // otherwise every line break the writer typed is kept.
    bool joinLines = false;
};

struct ULManuscriptChapter
{
    QString title;      // the page's first level-one heading, else the page's title
    QString sourcePath; // the page file
    QString markdown;   // the page's body: no front matter, no level-one heading
    QList<ULManuscriptBlock> blocks;
    quint64 wordCount = 0;
};

// The book as it leaves the notebook: what every writer is given.
struct ULManuscript
{
    QString title;
    QString author;
    QString authorShortName; // the field "nom-court": the surname as the header gives it
    QString language;        // a BCP 47 code, "fr" when the notebook names none
    QStringList contactLines;
    QString identifier; // urn:uuid:…, the same for every export of the same book
    QString coverPath;  // empty when the notebook has no cover
    QList<ULManuscriptChapter> chapters;
    QList<ULManuscriptImage> images;
    ULManuscriptReading reading;
    // What the writer should know of this export: an image left out, for one.
    QStringList warnings;

    quint64 wordCount() const;
    // "environ 12 300 mots" in the book's language, rounded to the hundred.
    QString roundedWordCountText() const;
    // The author's surname, for the running header: "nom-court" when the notebook has it, else
    // from the first particle on ("de La Tour d'Auvergne"), else the last word.
    QString authorSurname() const;
    bool isFrench() const { return language.startsWith(QLatin1String("fr")); }
};

namespace ULManuscriptBuilder {

// Reads the pages (absolute paths, in book order) and the notebook's metadata into a
// manuscript. Fails, naming the page, on the first page that cannot be read. `progress` (may be
// empty) is called after each page; returning false cancels, which fails with an empty error.
bool build(const QString &notebook, const QStringList &pages, ULManuscript *manuscript,
           ULError *error = nullptr,
           const std::function<bool(int done, int total)> &progress = {});

// How the notebook's fields say its pages are read ("retours: joints" or "gardés").
ULManuscriptReading readingOfFields(const QHash<QString, QString> &fields);

// One page's text (with or without its front matter) as a chapter. `path` is the page's file,
// which the images' addresses are relative to; `book` (may be null) receives the images that
// the chapter embeds and the warnings of those it cannot.
ULManuscriptChapter chapterFromMarkdown(const QString &text, const QString &fallbackTitle,
                                        const ULManuscriptReading &reading = {},
                                        const QString &notebook = QString(),
                                        const QString &path = QString(),
                                        ULManuscript *book = nullptr);

// The body of a page (no front matter) as blocks, read as CommonMark with GitHub's tables,
// strike-through, footnotes and autolinks. Raw HTML is text, a comment nothing; "[[name]]"
// gives its words; a link its words, not its address.
QList<ULManuscriptBlock> blocksFromMarkdown(const QString &body,
                                            const ULManuscriptReading &reading = {},
                                            const QString &notebook = QString(),
                                            const QString &path = QString(),
                                            ULManuscript *book = nullptr);

// What the book counts of a chapter: its words as a reader sees them (a link's words, an
// image's caption, no comment, no address).
quint64 wordCountOfBlocks(const QList<ULManuscriptBlock> &blocks);

} // namespace ULManuscriptBuilder
