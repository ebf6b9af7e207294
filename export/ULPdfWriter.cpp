/*
 * Lays the book out as PDF pages, painting through a QPainter onto a QPdfWriter that writes into
 * memory. The writer's resolution, paper and margins are set first, because Pages measures them
 * once when it is made; then come begin(), the title page, the chapters in order, and end(). The
 * drawing methods share a running height on the page and a page number: text lines, pictures and
 * table rows that do not fit below that height turn the page, which puts it back to the top
 * margin. Progress is reported after each chapter, and a cancel there leaves the caller's file
 * untouched.
 */
#include "ULExportWriters.h"
#include "ULManuscriptLayout.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace {

// Draws the book page after page: the manuscript (double-spaced, header from page 2, chapters a
// third of the way down) or the book (the preview's look, page numbers, chapters on a right-hand
// page).
class Pages
{
public:
    Pages(QPdfWriter &writer, const ULManuscript &book, const ULExportOptions &options)
        : m_writer(writer), m_book(book),
          m_manuscript(options.layout == ULExportOptions::Layout::Manuscript)
    {
        // The order counts here: cm() needs m_dpi, and the metrics below need the finished font.
        // Lengths are kept in the writer's own units, so at 1200 dpi a 2 cm margin is 2 / 2.54 *
        // 1200, about 945.
        m_dpi = writer.resolution();
        const QString family = m_manuscript ? ULManuscriptLayout::fontFamily(options)
                                            : QStringLiteral("Liberation Serif");
        m_font = QFont(family);
        m_font.setPointSizeF(m_manuscript ? 12 : 11);
        m_font.setStyleHint(options.font == ULExportOptions::Font::Courier ? QFont::TypeWriter
                                                                           : QFont::Serif);
        m_margin = cm(m_manuscript ? ULManuscriptLayout::MarginCm : 2.0);
        m_width = writer.width();
        m_height = writer.height();
        // Measured against the writer, so the spacing comes out in its units and not the screen's.
        // m_line is the full step from the top of one line to the top of the next, with the double
        // or 1.3 spacing already in it.
        const QFontMetricsF metrics(m_font, &writer);
        m_line = metrics.lineSpacing() * (m_manuscript ? 2.0 : 1.3);
        m_indent = m_manuscript ? cm(ULManuscriptLayout::IndentCm) : metrics.height() * 1.5;
    }

    // Starting the painter also opens the first page, so titlePage() draws straight away without
    // newPage().
    void begin() { m_painter.begin(&m_writer); }
    void end() { m_painter.end(); }

    void titlePage()
    {
        m_page = 1;
        m_y = m_margin;
        if (m_manuscript) {
            QStringList contact;
            if (!m_book.author.isEmpty())
                contact << m_book.author;
            contact << m_book.contactLines;
            // m_line is double-spaced in a manuscript, so half of it sets the contact lines
            // single-spaced. `top` keeps the height of the first of them, which puts the word
            // count level with it after m_y has moved down.
            const double single = m_line / 2;
            const double top = m_y;
            for (const QString &line : std::as_const(contact)) {
                drawText(line, m_margin, m_y, Qt::AlignLeft);
                m_y += single;
            }
            drawText(m_book.roundedWordCountText(), m_width - m_margin, top, Qt::AlignRight);
            m_y = m_height * 0.4;
            drawText(m_book.title.toUpper(), m_width / 2, m_y, Qt::AlignHCenter);
            m_y += m_line;
            if (!m_book.author.isEmpty())
                drawText(ULManuscriptLayout::byline(m_book), m_width / 2, m_y, Qt::AlignHCenter);
        } else {
            QFont big = m_font;
            big.setPointSizeF(22);
            drawText(m_book.title, m_width / 2, m_height * 0.33, Qt::AlignHCenter, &big);
            drawText(m_book.author, m_width / 2, m_height * 0.33 + m_line * 3, Qt::AlignHCenter);
        }
    }

    void chapter(const ULManuscriptChapter &chapter)
    {
        // A book's chapter opens on a right-hand page, without a number; the blank left-hand
        // page before it has none either.
        if (!m_manuscript && (m_page + 1) % 2 == 0)
            newPage(false);
        // newPage() sets m_y to the top margin, so the chapter's starting height has to be set
        // after it. In a book the title page is 1, page 2 stays blank and the first chapter opens
        // on 3; if it ends on 3, page 4 is blank and the next opens on 5, and if it ends on 4, the
        // next goes straight to 5.
        newPage(m_manuscript);
        m_y = m_manuscript ? m_height / 3.0 : m_height / 4.0;
        QFont title = m_font;
        if (!m_manuscript) {
            title.setPointSizeF(18);
        }
        paragraph({{chapter.title, ULManuscriptSpan::Plain}}, Qt::AlignHCenter, 0, 0, &title);
        m_y += m_line;
        // While this is true the next paragraph takes no first-line indent. List items and code
        // blocks clear it, so a paragraph after them is indented like one in running text.
        bool afterBreak = true;
        for (const ULManuscriptBlock &block : chapter.blocks) {
            switch (block.kind) {
            case ULManuscriptBlock::SceneBreak:
                paragraph({{m_manuscript ? QStringLiteral("#") : QString(QChar(0x2766)),
                            ULManuscriptSpan::Plain}},
                          Qt::AlignHCenter, 0, 0);
                afterBreak = true;
                break;
            case ULManuscriptBlock::Heading: {
                QFont heading = m_font;
                heading.setBold(true);
                paragraph(block.spans, Qt::AlignLeft, 0, 0, &heading);
                afterBreak = true;
                break;
            }
            case ULManuscriptBlock::ListItem: {
                // The block is const, so the marker goes into a copy of its spans: number 3 gives
                // "3. ", and zero or less gives a dash. The whole item moves right by its depth,
                // and wrapped lines start where the marker does.
                QList<ULManuscriptSpan> spans = block.spans;
                spans.prepend({block.number > 0 ? QStringLiteral("%1. ").arg(block.number)
                                                : QStringLiteral("– "),
                               ULManuscriptSpan::Plain});
                paragraph(spans, Qt::AlignLeft, m_indent * block.listDepth, 0);
                afterBreak = false;
                break;
            }
            case ULManuscriptBlock::CodeBlock:
                // Each line of code is a paragraph of its own, and a blank one is set as a space,
                // so "a", an empty line and "b" take three lines. A code line too long for the
                // page wraps at its spaces.
                for (const QString &line : block.plainText().split(u'\n'))
                    paragraph(
                        {{line.isEmpty() ? QStringLiteral(" ") : line, ULManuscriptSpan::Code}},
                        Qt::AlignLeft, 0, 0);
                afterBreak = false;
                break;
            case ULManuscriptBlock::TableRow:
                tableRow(block);
                afterBreak = true;
                break;
            case ULManuscriptBlock::Image:
                picture(block);
                afterBreak = true;
                break;
            case ULManuscriptBlock::Paragraph:
                // A quotation is moved in as a whole and has no first-line indent: at depth 2 its
                // lines all start 2 * m_indent from the margin. Outside a quotation only the first
                // line moves, and only when no break came before.
                paragraph(block.spans, m_manuscript ? Qt::AlignLeft : Qt::AlignJustify,
                          block.quoteDepth * m_indent,
                          afterBreak || block.quoteDepth ? 0 : m_indent);
                afterBreak = false;
                break;
            }
        }
    }

    int pageCount() const { return m_page; }

private:
    double cm(double value) const { return value / 2.54 * m_dpi; }

    // Draws one unwrapped line and leaves m_y alone, so callers move down themselves.
    // `baselineTop` is the top of the line; the ascent is added because QPainter places text by
    // its baseline. `x` is the left edge, the centre or the right edge, by alignment: text 2000
    // wide at x 6000 starts at 6000, 5000 or 4000.
    void drawText(const QString &text, double x, double baselineTop, Qt::Alignment alignment,
                  const QFont *font = nullptr)
    {
        const QFont &used = font ? *font : m_font;
        m_painter.setFont(used);
        const QFontMetricsF metrics(used, &m_writer);
        // The width is measured on the same cleaned text that is drawn, otherwise centred and
        // right-aligned lines could be off.
        const QString safe = ULExporter::xmlSafe(text);
        const double width = metrics.horizontalAdvance(safe);
        double left = x;
        if (alignment & Qt::AlignHCenter)
            left = x - width / 2;
        else if (alignment & Qt::AlignRight)
            left = x - width;
        m_painter.drawText(QPointF(left, baselineTop + metrics.ascent()), safe);
    }

    // Reads m_page, so newPage() counts the new page before calling this. Both lines stand in the
    // margins, outside the text area: the header half a margin below the top edge, the book's
    // number three quarters of a margin above the bottom edge.
    void decorate()
    {
        if (m_manuscript) {
            if (m_page >= 2) {
                drawText(ULManuscriptLayout::runningHeader(m_book) + QString::number(m_page),
                         m_width - m_margin, m_margin / 2, Qt::AlignRight);
            }
        } else if (m_page >= 2) {
            drawText(QString::number(m_page), m_width / 2, m_height - m_margin * 0.75,
                     Qt::AlignHCenter);
        }
    }

    // An undecorated page is still counted: a book's chapter that opens bare on page 3 shows 4 on
    // its next page. Callers that were about to draw at m_y must read it again afterwards.
    void newPage(bool decorated = true)
    {
        m_writer.newPage();
        ++m_page;
        if (decorated)
            decorate();
        m_y = m_margin;
    }

    // A picture as wide as it is at 96 dpi, never wider than the text nor taller than the page,
    // on the next page when it does not fit in what is left of this one; its caption below.
    void picture(const ULManuscriptBlock &block)
    {
        // A block with no valid image index, or whose bytes Qt cannot decode, is skipped before
        // anything is drawn or m_y moves, and its caption goes with it.
        if (block.image < 0 || block.image >= m_book.images.size())
            return;
        const ULManuscriptImage &source = m_book.images.at(block.image);
        QImage image;
        if (!image.loadFromData(source.bytes) || image.isNull())
            return;
        const double textWidth = m_width - 2 * m_margin;
        const double textHeight = m_height - 2 * m_margin - m_line;
        double width = source.width * m_dpi / 96.0;
        double height = source.height * m_dpi / 96.0;
        // The 1.0 keeps small pictures from being enlarged, and one factor for both sides keeps
        // the proportions. At 1200 dpi a picture of 960 by 480 pixels is 12000 by 6000 units; with
        // a text width of 5100 the factor is 0.425, which gives 5100 by 2550.
        const double scale = std::min({1.0, textWidth / width, textHeight / height});
        width *= scale;
        height *= scale;
        if (m_y + height > m_height - m_margin)
            newPage();
        m_painter.drawImage(QRectF((m_width - width) / 2, m_y, width, height), image);
        m_y += height + m_line / 2;
        if (!block.spans.isEmpty()) {
            QList<ULManuscriptSpan> caption = block.spans;
            for (ULManuscriptSpan &span : caption)
                span.style |= ULManuscriptSpan::Italic;
            paragraph(caption, Qt::AlignHCenter, 0, 0);
        }
    }

    // A table's row: its cells side by side in equal columns, as tall as its tallest cell.
    void tableRow(const ULManuscriptBlock &block)
    {
        // At least one column, so a row without cells does not divide by zero; it still takes one
        // line of height and its rule.
        const qsizetype columns = std::max<qsizetype>(1, block.cells.size());
        const double column = (m_width - 2 * m_margin) / double(columns);
        const double gap = cm(0.2);
        // The cells are all laid out before any is drawn, because the row's height, and so the
        // page turn, depends on the tallest: cells of 1, 3 and 2 lines make a row of 3 * m_line.
        // The layouts have to stay alive until the drawing loop has used their lines.
        std::vector<std::unique_ptr<QTextLayout>> layouts;
        int rows = 1;
        for (const QList<ULManuscriptSpan> &cell : block.cells) {
            QList<ULManuscriptSpan> spans = cell;
            if (block.header)
                for (ULManuscriptSpan &span : spans)
                    span.style |= ULManuscriptSpan::Bold;
            // The text is narrower than its column by a gap on either side; the drawing below
            // shifts it right by one of them.
            layouts.push_back(layoutOf(spans, Qt::AlignLeft, column - 2 * gap, 0, m_font));
            rows = std::max(rows, layouts.back()->lineCount());
        }
        const double height = rows * m_line;
        if (m_y + height > m_height - m_margin)
            newPage();
        for (qsizetype i = 0; i < qsizetype(layouts.size()); ++i) {
            const QTextLayout &layout = *layouts.at(i);
            for (int l = 0; l < layout.lineCount(); ++l)
                layout.lineAt(l).draw(&m_painter,
                                      QPointF(m_margin + i * column + gap, m_y + l * m_line));
        }
        // The rule is drawn inside the row's own height, 0.15 of a line above its bottom, so it
        // adds nothing to m_y. Saving and restoring the painter keeps this pen from staying on for
        // what is drawn next.
        m_painter.save();
        m_painter.setPen(QPen(Qt::black, m_dpi / 150.0));
        m_painter.drawLine(QPointF(m_margin, m_y + height - m_line * 0.15),
                           QPointF(m_width - m_margin, m_y + height - m_line * 0.15));
        m_painter.restore();
        m_y += height;
    }

    // Breaks spans into lines without drawing them. Each line is placed at height 0, so the caller
    // decides how far apart they stand. The layout is returned by pointer because QTextLayout
    // cannot be copied and its lines refer back to it.
    std::unique_ptr<QTextLayout> layoutOf(const QList<ULManuscriptSpan> &spans,
                                          Qt::Alignment alignment, double width,
                                          double firstIndent, const QFont &base)
    {
        QString text;
        QList<QTextLayout::FormatRange> formats;
        for (const ULManuscriptSpan &span : spans) {
            // A span that is exactly one newline becomes the separator at which QTextLayout starts
            // a new line; other text is cleaned first.
            const QString piece = span.text == u"\n" ? QString(QChar::LineSeparator)
                                                     : ULExporter::xmlSafe(span.text);
            if (span.style != ULManuscriptSpan::Plain) {
                QTextCharFormat format;
                if (span.style & ULManuscriptSpan::Italic)
                    format.setFontItalic(true);
                if (span.style & ULManuscriptSpan::Bold)
                    format.setFontWeight(QFont::Bold);
                if (span.style & ULManuscriptSpan::Strike)
                    format.setFontStrikeOut(true);
                if (span.style & ULManuscriptSpan::Code)
                    format.setFontFamilies({QStringLiteral("Liberation Mono")});
                if (span.style & ULManuscriptSpan::Superscript)
                    format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
                // The range is taken before the piece is appended, and its length from the piece
                // and not from span.text, so that it matches the joined text: a plain "He "
                // followed by an italic "ran" gives start 3, length 3.
                formats.append({int(text.size()), int(piece.size()), format});
            }
            text += piece;
        }
        auto layout = std::make_unique<QTextLayout>(text, base, &m_writer);
        QTextOption option(alignment);
        option.setWrapMode(QTextOption::WordWrap);
        layout->setTextOption(option);
        layout->setFormats(formats);
        layout->beginLayout();
        // The width decides how much text a line takes, so it must be set before the next line is
        // created. createLine() returns an invalid line once the text is used up.
        for (;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            const double indent = line.lineNumber() == 0 ? firstIndent : 0;
            line.setLineWidth(width - indent);
            line.setPosition(QPointF(indent, 0));
        }
        layout->endLayout();
        return layout;
    }

    // Sets one paragraph from m_y down and leaves m_y below its last line. `left` moves all its
    // lines and `firstIndent` only the first. The step is m_line whatever `font` is given.
    void paragraph(const QList<ULManuscriptSpan> &spans, Qt::Alignment alignment, double left,
                   double firstIndent, const QFont *font = nullptr)
    {
        const QFont &base = font ? *font : m_font;
        QString text;
        QList<QTextLayout::FormatRange> formats;
        for (const ULManuscriptSpan &span : spans) {
            const QString piece = span.text == u"\n" ? QString(QChar::LineSeparator)
                                                     : ULExporter::xmlSafe(span.text);
            // Styles are bit flags, so one span can be bold and italic at once; plain text needs
            // no range and keeps the base font.
            if (span.style != ULManuscriptSpan::Plain) {
                QTextCharFormat format;
                if (span.style & ULManuscriptSpan::Italic)
                    format.setFontItalic(true);
                if (span.style & ULManuscriptSpan::Bold)
                    format.setFontWeight(QFont::Bold);
                if (span.style & ULManuscriptSpan::Strike)
                    format.setFontStrikeOut(true);
                if (span.style & ULManuscriptSpan::Code)
                    format.setFontFamilies({QStringLiteral("Liberation Mono")});
                if (span.style & ULManuscriptSpan::Superscript)
                    format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
                formats.append({int(text.size()), int(piece.size()), format});
            }
            text += piece;
        }
        QTextLayout layout(text, base, &m_writer);
        QTextOption option(alignment);
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.setFormats(formats);
        // The text width less the left shift, so a quotation or list item moved in still ends at
        // the right margin.
        const double width = m_width - 2 * m_margin - left;
        layout.beginLayout();
        QList<QTextLine> lines;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            const double indent = lines.isEmpty() ? firstIndent : 0;
            line.setLineWidth(width - indent);
            line.setPosition(QPointF(indent, 0));
            lines << line;
        }
        layout.endLayout();
        // Drawing waits until the layout has ended, and m_y is checked line by line, so a long
        // paragraph runs on over as many pages as it needs. The lines belong to `layout`, which
        // has to live until this loop is done.
        for (const QTextLine &line : std::as_const(lines)) {
            if (m_y + m_line > m_height - m_margin)
                newPage();
            // The layout has placed the line within its width, centred or justified.
            line.draw(&m_painter, QPointF(m_margin + left, m_y));
            m_y += m_line;
        }
    }

    QPdfWriter &m_writer;
    // Held by reference, like the writer, so both must outlive this object.
    const ULManuscript &m_book;
    bool m_manuscript;
    QPainter m_painter;
    QFont m_font;
    double m_dpi = 1200;
    double m_margin = 0;
    double m_width = 0;
    double m_height = 0;
    // Step between line tops, spacing included; the page checks and row heights are counted in it.
    double m_line = 0;
    double m_indent = 0;
    // Top of the next thing to be drawn, measured down from the paper's upper edge.
    double m_y = 0;
    int m_page = 1;
};

// Qt writes this packet in place of the one it would generate itself, so the title is repeated
// here although the writer has it already. An empty author leaves out the creator element, while
// title and language are written even when empty.
QByteArray xmpMetadata(const ULManuscript &book)
{
    // Cleaning comes first, then escaping, so an ampersand or angle bracket in a title cannot
    // break the XML; the result is UTF-8.
    const auto escaped = [](const QString &text) {
        return ULExporter::xmlSafe(text).toHtmlEscaped().toUtf8();
    };
    QByteArray xmp = "<?xpacket begin='\xef\xbb\xbf' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                     "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
                     "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
                     "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
                     " xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>\n";
    xmp += "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>" + escaped(book.title) +
           "</rdf:li></rdf:Alt></dc:title>\n";
    if (!book.author.isEmpty())
        xmp += "<dc:creator><rdf:Seq><rdf:li>" + escaped(book.author) +
               "</rdf:li></rdf:Seq></dc:creator>\n";
    xmp += "<dc:language><rdf:Bag><rdf:li>" + escaped(book.language) +
           "</rdf:li></rdf:Bag></dc:language>\n";
    xmp += "<pdf:Producer>Umberleaf</pdf:Producer>\n";
    xmp += "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
    return xmp;
}

class PdfWriter : public ULExportWriter
{
public:
    bool write(const ULManuscript &book, const ULExportOptions &options, QByteArray *file,
               ULError *error, const ULExportProgress &progress) override
    {
        // Declared ahead of the buffer and the writer that fill it, so it outlives them. It
        // reaches `file` only after the whole book is drawn.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setResolution(1200);
            writer.setTitle(book.title);
            writer.setCreator(QStringLiteral("Umberleaf"));
            // The author and the language, which this writer has no setter for, in the
            // document's metadata.
            writer.setDocumentXmpMetadata(xmpMetadata(book));
            writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
            const QSizeF paper = ULManuscriptLayout::paperMillimetres(book, options);
            ULExportOptions::Paper asked = options.paper;
            // Automatic means A5 for the book layout. In a manuscript it stays Automatic, matches
            // none of the named sizes below and so takes the measured `paper`.
            if (options.layout == ULExportOptions::Layout::Book &&
                asked == ULExportOptions::Paper::Automatic)
                asked = ULExportOptions::Paper::A5;
            const QPageSize size = asked == ULExportOptions::Paper::A5   ? QPageSize(QPageSize::A5)
                                   : asked == ULExportOptions::Paper::A4 ? QPageSize(QPageSize::A4)
                                   : asked == ULExportOptions::Paper::Letter
                                       ? QPageSize(QPageSize::Letter)
                                       : QPageSize(paper, QPageSize::Millimeter);
            writer.setPageSize(size);
            // Without margins the writer's width and height are those of the whole sheet, which
            // Pages relies on: it takes its own margins off and draws header and page number
            // inside them.
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            Pages pages(writer, book, options);
            pages.begin();
            pages.titlePage();
            const int total = int(book.chapters.size());
            for (int i = 0; i < total; ++i) {
                pages.chapter(book.chapters.at(i));
                // Asked after each chapter, the last one included, so a false there still discards
                // a fully drawn book. The painter is ended before returning, while its writer
                // still exists, and the error is reset to a default one.
                if (progress && !progress(i + 1, total)) {
                    pages.end();
                    ULSetError(error, ULError());
                    return false;
                }
            }
            // Ending the painter makes Qt write the closing part of the PDF into the buffer, so
            // `bytes` is complete only after this.
            pages.end();
        }
        *file = bytes;
        return true;
    }
};

} // namespace

// The class is local to this file, so callers get it only through this function and only as a
// ULExportWriter.
std::unique_ptr<ULExportWriter> ULMakePdfWriter()
{
    return std::make_unique<PdfWriter>();
}
