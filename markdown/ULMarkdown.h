#pragma once

#include <QString>
#include <QStringList>

// The preview's Markdown: a page's text as the HTML fragment of the preview, the whole preview
// document around it, and the page's word count. Only class-level operations; the one state
// behind them is the process-wide cache of compiled expressions, so call from the main thread.
class ULMarkdown
{
public:
    ULMarkdown() = delete;

    // The fragment that goes inside the preview's content element; a null text converts as the
    // empty text, which gives the placeholder paragraph in the interface language.
    static QString HTMLFromMarkdown(const QString &markdown);
    // How a notebook's pages take their line breaks (its "retours" field): each one a break, as
    // typed in Umberleaf, or the lines of a paragraph joined, as other editors hard-wrap them.
    enum class LineBreaks { Kept, Joined };
    static QString HTMLFromMarkdown(const QString &markdown, LineBreaks lineBreaks);
    // The setting that a notebook's "retours" field names: joined only for "joints".
    static LineBreaks lineBreaksOfField(const QString &value);
    // Quotes nest this deep at most; further ">" markers stay in the text. Each level indents
    // the column by about twenty pixels, so deeper levels could only show a column of nothing,
    // and thousands of nested elements are more than a layout engine should be asked to bear.
    static constexpr int MaximumQuoteDepth = 32;
    // The block HTML of lines that hold no line feed; calls itself for a block quote's content.
    static QString blocksHTMLFromLines(const QStringList &lines);
    // One span of inline text: code spans, then formattedSpan() on what lies between them.
    static QString inlineHTML(const QString &text);
    // Text without code spans, escaped and with the emphasis, link, image and
    // cross-reference substitutions applied.
    static QString formattedSpan(const QString &span);

    // The paper the preview is drawn on: the day's, or the night's dark one.
    enum class Paper { Light, Dark };
    // The complete preview document: language code, style sheet and the body unchanged (a null
    // body gives an empty content element, which a later in-place update can still find).
    // `language` is the text's ("fr", "en_GB"), the interface's when empty; on dark paper the
    // dark style sheet follows the other.
    static QString pageWithBodyHTML(const QString &bodyHTML, const QString &language = QString(),
                                    Paper paper = Paper::Light);
    // The words of the page's body (the front-matter block never counts); null counts as empty.
    static quint64 wordCountOfMarkdown(const QString &markdown);
    // The words of a text taken as it stands, front matter or not. A line break always ends a
    // word, so the words of a text are the sum of its lines' words: the editor counts again
    // only the lines that changed.
    static quint64 wordCountOfText(QStringView text);

    // The preview's style sheet, one line of CSS.
    static QString styleSheet();
    // The colours of the dark paper, over styleSheet(); one line of CSS.
    static QString darkStyleSheet();
    // The id of the element whose content the preview replaces in place.
    static QString contentElementId();
};
