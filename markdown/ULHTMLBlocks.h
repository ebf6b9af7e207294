#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Reading the preview document the way the light preview engine lays it out: the style sheet and
// language of the page, the content element's inner HTML, and that HTML cut into its top-level
// blocks, so that a long page can be laid out in groups of blocks and a change redone only in the
// groups that it touches.
//
// The scanner expects the well-formed HTML that the Markdown converter writes, but any text goes
// through it in one linear pass: unbalanced or broken markup only makes blocks larger.
class ULHTMLBlocks
{
public:
    struct Document
    {
        QString language;
        // The text of every style element, in order.
        QString styleSheet;
        // Whether the document has the content element; when it does not, `content` is the
        // whole body and the page cannot be updated in place.
        bool hasContentElement = false;
        QString content;
    };

    // Splits a whole document. `elementId` names the element whose content is replaced in place.
    static Document parseDocument(QStringView html, QStringView elementId);

    // The top-level pieces of an HTML fragment, each with the white space that follows it. A
    // block is one element with everything inside it, or a run of text and inline elements; the
    // pieces, joined, give the fragment back unchanged.
    static QList<QStringView> topLevelBlocks(QStringView fragment);

    // Whether a block may begin a new group: only before a paragraph, whose top margin is zero, do
    // groups laid out one under the other look exactly like one page (the margin of the block
    // above stands alone either way).
    static bool beginsWithParagraph(QStringView block);

    // A style sheet with the `content` strings that the layout library would drop made readable to
    // it: single-quoted strings become double-quoted, with their escapes resolved.
    static QString normalizedStyleSheet(QStringView css);
};
