#pragma once

#include "ULError.h"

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
    enum Kind { Paragraph, Heading, SceneBreak, ListItem, CodeBlock };
    Kind kind = Paragraph;
    int level = 0;      // a heading's level (2 to 6: the chapter's own heading is its title)
    int quoteDepth = 0; // how many block quotes hold it
    int listDepth = 0;  // for list items, 1 for the outer list
    int number = 0;     // an ordered list item's number, 0 for a bullet
    QList<ULManuscriptSpan> spans;

    // The block's text without its emphasis.
    QString plainText() const;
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
    QString language; // a BCP 47 code, "fr" when the notebook names none
    QStringList contactLines;
    QString identifier; // urn:uuid:…, the same for every export of the same book
    QString coverPath;  // empty when the notebook has no cover
    QList<ULManuscriptChapter> chapters;

    quint64 wordCount() const;
    // "environ 12 300 mots" in the book's language, rounded to the hundred.
    QString roundedWordCountText() const;
    // The author's last name, for the running header.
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

// One page's text (with or without its front matter) as a chapter.
ULManuscriptChapter chapterFromMarkdown(const QString &text, const QString &fallbackTitle);

// The preview's HTML as blocks: unknown elements give their text, links give their words.
QList<ULManuscriptBlock> blocksFromHTML(const QString &html);

} // namespace ULManuscriptBuilder
