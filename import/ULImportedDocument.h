#pragma once

#include <QHash>
#include <QList>
#include <QString>

// A manuscript as a reader found it, before it is cut into chapters: its paragraphs already in
// Markdown (emphasis, footnote references), in order, with the marks the cut may use.
struct ULImportBlock
{
    enum Kind { Paragraph, Heading, SceneBreak, PageBreak };
    Kind kind = Paragraph;
    int level = 0;    // of a heading, 1 to 6
    QString markdown; // the paragraph's or heading's text as Markdown
    QString plain;    // the same without marks, for the chapter lines and the titles
};

struct ULImportedDocument
{
    QString title;
    QString author;
    QList<ULImportBlock> blocks;
    // Footnote labels as the text references them ("[^3]") to their Markdown text.
    QHash<QString, QString> footnotes;
};
