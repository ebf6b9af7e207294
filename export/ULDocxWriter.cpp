/*
 * Builds a manuscript as a WordprocessingML package, the zipped set of XML parts behind a .docx
 * file. DocxWriter::document() writes the title page, passes a DocxBlocks to the chapters callable
 * so that each block becomes paragraphs, tables or drawings, and closes with the page setup.
 * archive() then takes those bytes and adds the styles, headers, pictures, relationships and
 * content types that they refer to. The parts are tied together by plain strings: style ids,
 * relationship ids and picture names are spelled out on both sides and must change together. The
 * format also fixes the order of child elements, so the order of the write calls matters.
 */
#include "ULExportWriters.h"
#include "ULManuscriptLayout.h"
#include "ULOfficeWriter.h"
#include "ULZipArchive.h"

#include <QSizeF>
#include <QXmlStreamWriter>

namespace {

// The XML writer looks up a prefix by the exact namespace string, so these must match what is
// declared on each part's root element. An undeclared one would make the writer invent a prefix
// and declare it where it is used.
const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString R =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString Wp =
    QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
const QString A = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString Pic = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture");

// An inch is 1440 twips or 2.54 cm, and adding 0.5 before the cast rounds positive lengths to the
// nearest twip: 1.25 cm is 708.66 and becomes 709.
int twips(double cm)
{
    return int(cm * 1440.0 / 2.54 + 0.5);
}

void element(QXmlStreamWriter &xml, const QString &name,
             std::initializer_list<std::pair<const char *, QString>> attributes = {})
{
    // The writer leaves an empty element's tag open until the next write, which is why the
    // attributes can follow it. Nothing else may be written between the two.
    xml.writeEmptyElement(W, name);
    for (const auto &[key, value] : attributes)
        xml.writeAttribute(W, QLatin1String(key), value);
}

// Runs `body` at once, before returning, so callers can let their lambdas capture locals by
// reference. The second argument of the start call marks the document as standalone.
QByteArray part(const std::function<void(QXmlStreamWriter &)> &body)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    body(xml);
    xml.writeEndDocument();
    return bytes;
}

// The smallest piece of text the format knows. The style must be the id of a character style from
// documentStyles(); left empty, the run has no properties and looks as its paragraph's style says.
void run(QXmlStreamWriter &xml, const QString &text, const QString &characterStyle = QString())
{
    xml.writeStartElement(W, QStringLiteral("r"));
    if (!characterStyle.isEmpty()) {
        xml.writeStartElement(W, QStringLiteral("rPr"));
        element(xml, QStringLiteral("rStyle"), {{"val", characterStyle}});
        xml.writeEndElement();
    }
    xml.writeStartElement(W, QStringLiteral("t"));
    // Without this a reader may drop spaces at the ends of the text, such as those listItem() puts
    // before a nested mark or those between two neighbouring runs.
    xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    xml.writeCharacters(ULExporter::xmlSafe(text));
    xml.writeEndElement();
    xml.writeEndElement();
}

// Writes one run per span, as formatting in this format belongs to whole runs.
void spans(QXmlStreamWriter &xml, const QList<ULManuscriptSpan> &spans)
{
    for (const ULManuscriptSpan &span : spans) {
        // Only a span that is exactly one newline becomes a line break; a newline inside a longer
        // text is not looked for here.
        if (span.text == u"\n") {
            xml.writeStartElement(W, QStringLiteral("r"));
            element(xml, QStringLiteral("br"));
            xml.writeEndElement();
            continue;
        }
        // Emphasis by character styles, which a publisher's template can restyle; the direct
        // italic and bold switches are kept too, as every reader of the format knows them.
        xml.writeStartElement(W, QStringLiteral("r"));
        xml.writeStartElement(W, QStringLiteral("rPr"));
        // A run can name one character style, so code wins over italic and italic over bold. The
        // switches below add what the style leaves out: a bold italic span gets Emphasis, then
        // both `b` and `i`, and bold code gets VerbatimChar and `b`.
        if (span.style & ULManuscriptSpan::Code)
            element(xml, QStringLiteral("rStyle"), {{"val", QStringLiteral("VerbatimChar")}});
        else if (span.style & ULManuscriptSpan::Italic)
            element(xml, QStringLiteral("rStyle"), {{"val", QStringLiteral("Emphasis")}});
        else if (span.style & ULManuscriptSpan::Bold)
            element(xml, QStringLiteral("rStyle"), {{"val", QStringLiteral("Strong")}});
        if (span.style & ULManuscriptSpan::Bold)
            element(xml, QStringLiteral("b"));
        if (span.style & ULManuscriptSpan::Italic)
            element(xml, QStringLiteral("i"));
        if (span.style & ULManuscriptSpan::Strike)
            element(xml, QStringLiteral("strike"));
        if (span.style & ULManuscriptSpan::Superscript)
            element(xml, QStringLiteral("vertAlign"), {{"val", QStringLiteral("superscript")}});
        xml.writeEndElement();
        xml.writeStartElement(W, QStringLiteral("t"));
        xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        xml.writeCharacters(ULExporter::xmlSafe(span.text));
        xml.writeEndElement();
        xml.writeEndElement();
    }
}

// `style` must be the id of a paragraph style from documentStyles(). The content is called while
// the paragraph is open and has to close whatever it opens, or the end call here would close the
// wrong element. Without content the paragraph is left empty.
void paragraph(QXmlStreamWriter &xml, const QString &style,
               const std::function<void()> &content = {})
{
    xml.writeStartElement(W, QStringLiteral("p"));
    // The properties have to come first in a paragraph, before its runs.
    xml.writeStartElement(W, QStringLiteral("pPr"));
    element(xml, QStringLiteral("pStyle"), {{"val", style}});
    xml.writeEndElement();
    if (content)
        content();
    xml.writeEndElement();
}

using Attributes = QList<std::pair<const char *, QString>>;

// An empty element of the main namespace, as the properties of a style are.
struct Element
{
    QString name;
    // The keys are kept as bare pointers, so they must outlive the list; string literals do.
    Attributes attributes;
};
using Elements = QList<Element>;

// Does for lists built at run time what element() does for a literal one. The elements come out in
// list order, so each list must already be in the order the format asks for.
void writeElements(QXmlStreamWriter &xml, const Elements &elements)
{
    for (const Element &e : elements) {
        xml.writeEmptyElement(W, e.name);
        for (const auto &[key, value] : e.attributes)
            xml.writeAttribute(W, QLatin1String(key), value);
    }
}

Element el(const char *name, const Attributes &attributes = {})
{
    return {QLatin1String(name), attributes};
}

// Space after none, between the lines `line` (240 for single), before the paragraph `before`.
Element spacing(const QString &line, const QString &before = QString())
{
    // With the rule `auto` the line value counts 240ths of a line, so 480 is double spacing, while
    // `before` and `after` are twips. When `before` is left out, the style takes that value from
    // the one it is based on.
    Attributes attributes;
    if (!before.isEmpty())
        attributes.append({"before", before});
    attributes += Attributes{
        {"after", QStringLiteral("0")}, {"line", line}, {"lineRule", QStringLiteral("auto")}};
    return el("spacing", attributes);
}

Element fonts(const QString &font, bool everyScript)
{
    Attributes attributes{{"ascii", font}, {"hAnsi", font}};
    // Complex and East Asian scripts have their own font slots. The body font fills all four,
    // while Courier New sets two, so code in those other scripts keeps the font it inherits.
    if (everyScript)
        attributes += Attributes{{"cs", font}, {"eastAsia", font}};
    return el("rFonts", attributes);
}

// A style of the document: its paragraph properties, its run properties (no run properties
// element when there are none).
struct DocxStyle
{
    bool character = false;
    QString id;
    // Word knows its built-in styles by this name, which is why some are in lower case ("heading
    // 1", "caption", "header"); the text refers to a style by its id instead.
    QString name;
    Elements paragraph;
    Elements run;
    QString rightTab; // where a right tab stop stands (the word count's, on the contact line)
};

DocxStyle paragraphStyle(const char *id, const char *name, const Elements &paragraph,
                         const Elements &run = {})
{
    DocxStyle style;
    style.id = QLatin1String(id);
    style.name = QLatin1String(name);
    style.paragraph = paragraph;
    style.run = run;
    return style;
}

// Goes through paragraphStyle() with no paragraph properties and then sets the flag, on which
// writeStyle() leaves out the paragraph element and the base style.
DocxStyle characterStyle(const char *id, const char *name, const Elements &run)
{
    DocxStyle style = paragraphStyle(id, name, {}, run);
    style.character = true;
    return style;
}

// Each paragraph style but Normal is based on Normal, so it inherits double spacing and the first
// line's indent, and lists only what differs. That is why so many carry `noIndent`: without it
// even centred lines would be shifted by the indent. Font sizes are in half points, so 24 is 12
// points.
QList<DocxStyle> documentStyles(const ULManuscript &book, const ULExportOptions &options)
{
    const QString font = ULManuscriptLayout::fontFamily(options);
    const QString drop = QString::number(twips(ULManuscriptLayout::chapterDropCm(book, options)));
    const QString indent = QString::number(twips(ULManuscriptLayout::IndentCm));
    const QString twoLines = QStringLiteral("480");
    const QString oneLine = QStringLiteral("240");
    const Element keepNext = el("keepNext");
    const Element noIndent = el("ind", {{"firstLine", QStringLiteral("0")}});
    const Element centred = el("jc", {{"val", QStringLiteral("center")}});
    const Element courier = fonts(QStringLiteral("Courier New"), false);
    QList<DocxStyle> styles{
        paragraphStyle("Normal", "Normal", {spacing(twoLines), el("ind", {{"firstLine", indent}})},
                       {fonts(font, true), el("sz", {{"val", QStringLiteral("24")}})}),
        paragraphStyle("FirstParagraph", "First Paragraph", {noIndent}),
        paragraphStyle("Heading1", "heading 1",
                       {keepNext, el("pageBreakBefore"), spacing(twoLines, drop), noIndent,
                        centred, el("outlineLvl", {{"val", QStringLiteral("0")}})}),
    };
    // paragraphStyle() takes literals, so the digit is added after the append: level 2 becomes id
    // "Heading2" and name "heading 2". Outline levels count from zero, so level 2 has outline
    // level 1. Unlike Heading1, these do not start a new page.
    for (int level = 2; level <= 6; ++level) {
        const Element outline = el("outlineLvl", {{"val", QString::number(level - 1)}});
        styles.append(paragraphStyle("Heading", "heading ", {keepNext, noIndent, outline}));
        styles.last().id += QString::number(level);
        styles.last().name += QString::number(level);
    }
    // The word count stands on the author's line, against the right margin.
    DocxStyle contact =
        paragraphStyle("ContactBlock", "Contact Block", {spacing(oneLine), noIndent});
    // Tab stops are measured from the left margin, so a stop at the right margin stands at the
    // width of the text: the paper's width in centimetres less both margins. Paper 210 mm wide
    // with margins of 2.5 cm would give 16 cm, or 9071 twips.
    contact.rightTab =
        QString::number(twips(ULManuscriptLayout::paperMillimetres(book, options).width() / 10 -
                              2 * ULManuscriptLayout::MarginCm));
    // The first line's indent has to be set back to zero here, as the left and right indents alone
    // would leave the one inherited from Normal in force.
    const Attributes quote{
        {"left", indent}, {"right", indent}, {"firstLine", QStringLiteral("0")}};
    // These ids are the ones paragraph() and spans() are called with, so a renamed style must be
    // renamed there too. Figure passes 240 twice with two meanings: single line spacing, then 240
    // twips, or 12 points, of space before. Its `keepNext` holds a picture on the same page as its
    // caption. A list item's hanging indent pulls its first line back 360 twips from the left
    // indent, to make room for the mark.
    styles += {
        paragraphStyle("SceneBreak", "Scene Break", {noIndent, centred}),
        paragraphStyle("BlockText", "Block Text", {el("ind", quote)}),
        paragraphStyle("Figure", "Figure",
                       {keepNext, spacing(oneLine, oneLine), noIndent, centred}),
        paragraphStyle("Caption", "caption", {noIndent, centred}, {el("i")}),
        paragraphStyle("TableText", "Table Text", {spacing(oneLine), noIndent}),
        paragraphStyle("ListParagraph", "List Paragraph",
                       {el("ind", {{"left", indent}, {"hanging", QStringLiteral("360")}})}),
        paragraphStyle("SourceCode", "Source Code", {spacing(oneLine), noIndent}, {courier}),
        contact,
        paragraphStyle("Title", "Title",
                       {spacing(twoLines, QString::number(twips(7))), noIndent, centred}),
        paragraphStyle("Author", "Author", {noIndent, centred}),
        paragraphStyle("Header", "header",
                       {spacing(oneLine), noIndent, el("jc", {{"val", QStringLiteral("right")}})}),
        characterStyle("Emphasis", "Emphasis", {el("i")}),
        characterStyle("Strong", "Strong", {el("b")}),
        characterStyle("VerbatimChar", "Verbatim Char", {courier}),
    };
    return styles;
}

// The format wants the children in this order: name, base, gallery flag, paragraph properties, run
// properties.
void writeStyle(QXmlStreamWriter &xml, const DocxStyle &style)
{
    xml.writeStartElement(W, QStringLiteral("style"));
    xml.writeAttribute(W, QStringLiteral("type"),
                       style.character ? QStringLiteral("character")
                                       : QStringLiteral("paragraph"));
    xml.writeAttribute(W, QStringLiteral("styleId"), style.id);
    // Normal is the default for paragraphs that name no style, and being the root of the others it
    // has no base of its own.
    const bool normal = !style.character && style.id == u"Normal";
    if (normal)
        xml.writeAttribute(W, QStringLiteral("default"), QStringLiteral("1"));
    element(xml, QStringLiteral("name"), {{"val", style.name}});
    if (!style.character && !normal)
        element(xml, QStringLiteral("basedOn"), {{"val", QStringLiteral("Normal")}});
    element(xml, QStringLiteral("qFormat"));
    if (!style.character) {
        xml.writeStartElement(W, QStringLiteral("pPr"));
        // Tab stops are written ahead of the style's own elements because the format places them
        // before spacing and indents. A style with a right tab therefore must not list something
        // that belongs earlier, such as `keepNext`.
        if (!style.rightTab.isEmpty()) {
            xml.writeStartElement(W, QStringLiteral("tabs"));
            element(xml, QStringLiteral("tab"),
                    {{"val", QStringLiteral("right")}, {"pos", style.rightTab}});
            xml.writeEndElement();
        }
        writeElements(xml, style.paragraph);
        xml.writeEndElement();
    }
    if (!style.run.isEmpty()) {
        xml.writeStartElement(W, QStringLiteral("rPr"));
        writeElements(xml, style.run);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

QByteArray stylesXml(const ULManuscript &book, const ULExportOptions &options)
{
    const QString font = ULManuscriptLayout::fontFamily(options);
    return part([&](QXmlStreamWriter &xml) {
        // The root is opened by its prefixed name because the namespace is declared just after it;
        // opening it through W would come before the declaration and get an invented prefix. The
        // other parts with a prefixed root do the same.
        xml.writeStartElement(QStringLiteral("w:styles"));
        xml.writeNamespace(W, QStringLiteral("w"));
        // The defaults lie beneath every style and must precede them. They are the one place where
        // the book's language is given to the text, for spelling and hyphenation.
        xml.writeStartElement(W, QStringLiteral("docDefaults"));
        xml.writeStartElement(W, QStringLiteral("rPrDefault"));
        xml.writeStartElement(W, QStringLiteral("rPr"));
        writeElements(xml, {fonts(font, true), el("sz", {{"val", QStringLiteral("24")}}),
                            el("szCs", {{"val", QStringLiteral("24")}}),
                            el("lang", {{"val", book.language}})});
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndElement();
        for (const DocxStyle &style : documentStyles(book, options))
            writeStyle(xml, style);
        xml.writeEndElement();
    });
}

// Makes either of the two headers: with text for the running pages, or a single empty paragraph
// for the title page, as a header part must hold at least one paragraph.
QByteArray headerXml(const ULManuscript &book, bool withText)
{
    return part([&](QXmlStreamWriter &xml) {
        xml.writeStartElement(QStringLiteral("w:hdr"));
        xml.writeNamespace(W, QStringLiteral("w"));
        paragraph(xml, QStringLiteral("Header"), [&] {
            if (!withText)
                return;
            run(xml, ULManuscriptLayout::runningHeader(book));
            xml.writeStartElement(W, QStringLiteral("fldSimple"));
            xml.writeAttribute(W, QStringLiteral("instr"), QStringLiteral(" PAGE "));
            // The field's stored result, shown until the reader works out the real number. It is 2
            // because the first page that shows this header is the second.
            run(xml, QStringLiteral("2"));
            xml.writeEndElement();
        });
        xml.writeEndElement();
    });
}

// The path relative to the `word` folder, numbered from 1: index 0 with extension "png" gives
// "media/image-1.png". The relationship uses it as it is and archive() puts "word/" before it, so
// both agree. `index` must be valid for the book's images.
QString imageName(const ULManuscript &book, int index)
{
    return QStringLiteral("media/image-%1.%2").arg(index + 1).arg(book.images.at(index).extension);
}

// A break has to stand inside a run, so it gets one of its own between the runs of text.
void lineBreak(QXmlStreamWriter &xml)
{
    xml.writeStartElement(W, QStringLiteral("r"));
    element(xml, QStringLiteral("br"));
    xml.writeEndElement();
}

// The drawing of a picture `width` by `height` EMU that stands in the text as a character.
void inlinePicture(QXmlStreamWriter &xml, const QString &id, const QString &fileName,
                   const QString &alt, const QString &width, const QString &height,
                   const QString &relationship)
{
    xml.writeStartElement(W, QStringLiteral("drawing"));
    xml.writeStartElement(Wp, QStringLiteral("inline"));
    // The size is given twice, here for the room the drawing takes in the line and in `ext` below
    // for the picture itself, so both come from the same arguments. Attributes of the drawing
    // namespaces have no prefix, so they are written by bare name and not through element().
    xml.writeEmptyElement(Wp, QStringLiteral("extent"));
    xml.writeAttribute(QStringLiteral("cx"), width);
    xml.writeAttribute(QStringLiteral("cy"), height);
    xml.writeEmptyElement(Wp, QStringLiteral("docPr"));
    xml.writeAttribute(QStringLiteral("id"), id);
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("Image ") + id);
    xml.writeAttribute(QStringLiteral("descr"), alt);
    xml.writeStartElement(A, QStringLiteral("graphic"));
    xml.writeStartElement(A, QStringLiteral("graphicData"));
    // Tells the reader which kind of graphic follows, so it must be the namespace of the `pic`
    // element inside.
    xml.writeAttribute(QStringLiteral("uri"), Pic);
    xml.writeStartElement(Pic, QStringLiteral("pic"));
    xml.writeStartElement(Pic, QStringLiteral("nvPicPr"));
    xml.writeEmptyElement(Pic, QStringLiteral("cNvPr"));
    xml.writeAttribute(QStringLiteral("id"), id);
    xml.writeAttribute(QStringLiteral("name"), fileName);
    xml.writeAttribute(QStringLiteral("descr"), alt);
    xml.writeEmptyElement(Pic, QStringLiteral("cNvPicPr"));
    xml.writeEndElement();
    xml.writeStartElement(Pic, QStringLiteral("blipFill"));
    xml.writeEmptyElement(A, QStringLiteral("blip"));
    // The picture's bytes are not in this part: the id leads through the document's relationships
    // to the file under `media`.
    xml.writeAttribute(R, QStringLiteral("embed"), relationship);
    // Stretches the picture over the whole of its frame; its proportions are kept only as far as
    // width and height keep them.
    xml.writeStartElement(A, QStringLiteral("stretch"));
    xml.writeEmptyElement(A, QStringLiteral("fillRect"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(Pic, QStringLiteral("spPr"));
    xml.writeStartElement(A, QStringLiteral("xfrm"));
    xml.writeEmptyElement(A, QStringLiteral("off"));
    xml.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
    xml.writeEmptyElement(A, QStringLiteral("ext"));
    xml.writeAttribute(QStringLiteral("cx"), width);
    xml.writeAttribute(QStringLiteral("cy"), height);
    xml.writeEndElement();
    xml.writeStartElement(A, QStringLiteral("prstGeom"));
    xml.writeAttribute(QStringLiteral("prst"), QStringLiteral("rect"));
    xml.writeEmptyElement(A, QStringLiteral("avLst"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement(); // pic
    xml.writeEndElement(); // graphicData
    xml.writeEndElement(); // graphic
    xml.writeEndElement(); // inline
    xml.writeEndElement(); // drawing
}

// Turns each kind of block into markup at the writer's current place, inside the open body. Most
// calls stand alone, but a table spans several: the first tableRow() opens it, later ones add
// rows, and tableEnd() must follow before other blocks, or they would land inside the table.
class DocxBlocks : public ULOfficeBlocks
{
public:
    DocxBlocks(QXmlStreamWriter &xml, const ULManuscript &book, const ULExportOptions &options)
        : m_xml(xml), m_book(book), m_options(options)
    {
    }

    void chapterTitle(const QString &title) override
    {
        paragraph(m_xml, QStringLiteral("Heading1"), [&] { run(m_xml, title); });
    }

    void tableRow(const ULManuscriptBlock &block, bool first) override
    {
        QXmlStreamWriter &xml = m_xml;
        if (first)
            tableStart(block.cells.size());
        xml.writeStartElement(W, QStringLiteral("tr"));
        // A row marked so is repeated at the top of each page the table runs on to.
        if (block.header) {
            xml.writeStartElement(W, QStringLiteral("trPr"));
            element(xml, QStringLiteral("tblHeader"));
            xml.writeEndElement();
        }
        for (const QList<ULManuscriptSpan> &cell : block.cells) {
            xml.writeStartElement(W, QStringLiteral("tc"));
            // A cell must hold at least one paragraph, so even an empty cell gets one.
            paragraph(xml, QStringLiteral("TableText"), [&] {
                // The block is const, so the spans are copied before bold is added to them. The
                // flag is or-ed in, which keeps italic or code in a header cell.
                QList<ULManuscriptSpan> text = cell;
                if (block.header)
                    for (ULManuscriptSpan &span : text)
                        span.style |= ULManuscriptSpan::Bold;
                spans(xml, text);
            });
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }

    void tableEnd(bool chapterEnds) override
    {
        // Closes the `tbl` element that tableStart() left open.
        m_xml.writeEndElement();
        // A table ends the chapter: the cell's paragraph after it is what the format wants.
        if (chapterEnds)
            paragraph(m_xml, QStringLiteral("TableText"));
    }

    // A picture in a paragraph of its own, as wide as it is at 96 dpi but never wider than the
    // text.
    void picture(const ULManuscriptBlock &block) override
    {
        // A block without a usable picture index is left out whole, its caption included.
        if (block.image < 0 || block.image >= m_book.images.size())
            return;
        const ULManuscriptImage &image = m_book.images.at(block.image);
        constexpr double EmuPerCm = 360000;
        const double textWidth =
            (ULManuscriptLayout::paperMillimetres(m_book, m_options).width() / 10 -
             2 * ULManuscriptLayout::MarginCm) *
            EmuPerCm;
        // An inch is 914400 EMU, so at 96 dpi a pixel is 9525.
        double cx = image.width * 9525.0;
        double cy = image.height * 9525.0;
        // Scales the height by the same factor, and first, while `cx` still has the old width. A
        // picture of 800 by 600 pixels is 7620000 by 5715000 EMU; in a text 16 cm wide, 5760000
        // EMU, it becomes 5760000 by 4320000.
        if (cx > textWidth) {
            cy *= textWidth / cx;
            cx = textWidth;
        }
        // Drawing ids must differ within a document, so they count drawings and not pictures: one
        // picture shown twice gets two ids but the same relationship.
        const QString id = QString::number(++m_drawings);
        paragraph(m_xml, QStringLiteral("Figure"), [&] {
            m_xml.writeStartElement(W, QStringLiteral("r"));
            // Keeps what follows the last slash, "image-1.png" of "media/image-1.png". The
            // alternative text goes into attributes, past run() and spans(), so it needs its own
            // xmlSafe() call.
            inlinePicture(m_xml, id, imageName(m_book, block.image).section(u'/', -1),
                          ULExporter::xmlSafe(block.plainText()), QString::number(qint64(cx)),
                          QString::number(qint64(cy)),
                          QStringLiteral("rIdImage%1").arg(block.image + 1));
            m_xml.writeEndElement(); // r
        });
        if (!block.spans.isEmpty())
            paragraph(m_xml, QStringLiteral("Caption"), [&] { spans(m_xml, block.spans); });
    }

    void sceneBreak() override
    {
        paragraph(m_xml, QStringLiteral("SceneBreak"), [&] { run(m_xml, QStringLiteral("#")); });
    }

    void heading(const ULManuscriptBlock &block) override
    {
        // The styles cover levels 1 to 6. Level 1 shares its style with the chapter titles, page
        // break and space above included.
        paragraph(m_xml, QStringLiteral("Heading%1").arg(block.level),
                  [&] { spans(m_xml, block.spans); });
    }

    void listItem(const ULManuscriptBlock &block) override
    {
        paragraph(m_xml, QStringLiteral("ListParagraph"), [&] {
            // Marks are written as plain text, so the package needs no numbering part and the
            // numbers are those the block carries. A number of zero or less means an unnumbered
            // item, which gets a dash.
            const QString mark = block.number > 0 ? QStringLiteral("%1.\t").arg(block.number)
                                                  : QStringLiteral("–\t");
            // Two spaces for each level below the first: depth 1 has none, depth 3 has four.
            run(m_xml, QString(2 * (block.listDepth - 1), u' ') + mark);
            spans(m_xml, block.spans);
        });
    }

    void codeBlock(const ULManuscriptBlock &block) override
    {
        paragraph(m_xml, QStringLiteral("SourceCode"), [&] {
            // A newline in the text would show as a mere space, so the block is split and joined
            // again with breaks inside one paragraph. Empty lines survive the split and stay as
            // blank lines.
            const QStringList lines = block.plainText().split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    lineBreak(m_xml);
                run(m_xml, lines.at(i));
            }
        });
    }

    void textParagraph(const ULManuscriptBlock &block, bool opening) override
    {
        paragraph(m_xml,
                  block.quoteDepth > 0 ? QStringLiteral("BlockText")
                  : opening            ? QStringLiteral("FirstParagraph")
                                       : QStringLiteral("Normal"),
                  [&] { spans(m_xml, block.spans); });
    }

private:
    // Leaves `tbl` open for the rows. Properties and grid must both come before the first row.
    void tableStart(qsizetype columns)
    {
        QXmlStreamWriter &xml = m_xml;
        xml.writeStartElement(W, QStringLiteral("tbl"));
        xml.writeStartElement(W, QStringLiteral("tblPr"));
        element(xml, QStringLiteral("tblW"),
                {{"w", QStringLiteral("0")}, {"type", QStringLiteral("auto")}});
        xml.writeStartElement(W, QStringLiteral("tblBorders"));
        // Border widths are in eighths of a point, so 4 is half a point.
        for (const char *side : {"top", "left", "bottom", "right", "insideH", "insideV"})
            element(xml, QLatin1String(side),
                    {{"val", QStringLiteral("single")},
                     {"sz", QStringLiteral("4")},
                     {"space", QStringLiteral("0")},
                     {"color", QStringLiteral("auto")}});
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeStartElement(W, QStringLiteral("tblGrid"));
        // The grid needs one entry for each column; as the table's width is `auto`, these 2000
        // twips are a starting width the reader may fit to the content.
        for (qsizetype i = 0; i < columns; ++i)
            element(xml, QStringLiteral("gridCol"), {{"w", QStringLiteral("2000")}});
        xml.writeEndElement();
    }

    // The writer, book and options are borrowed, so they must outlive this object; document()
    // keeps all of them alive while the chapters are written.
    QXmlStreamWriter &m_xml;
    const ULManuscript &m_book;
    const ULExportOptions &m_options;
    int m_drawings = 0;
};

struct Relationship
{
    QString id, type, target;
};

// Supplies the two halves of the export, the main text and the package around it. It keeps no
// state of its own between them: the text's bytes come back to archive() as an argument.
class DocxWriter : public ULOfficeWriter
{
protected:
    QByteArray document(const ULManuscript &book, const ULExportOptions &options,
                        const Chapters &chapters) override
    {
        return part([&](QXmlStreamWriter &xml) {
            xml.writeStartElement(QStringLiteral("w:document"));
            // All five namespaces are declared once on the root, so the drawings deep in the text
            // can use their prefixes without declaring them again.
            xml.writeNamespace(W, QStringLiteral("w"));
            xml.writeNamespace(R, QStringLiteral("r"));
            xml.writeNamespace(Wp, QStringLiteral("wp"));
            xml.writeNamespace(A, QStringLiteral("a"));
            xml.writeNamespace(Pic, QStringLiteral("pic"));
            xml.writeStartElement(W, QStringLiteral("body"));
            titlePage(xml, book);
            DocxBlocks blocks(xml, book, options);
            chapters(blocks);
            // The section's properties must be the last child of the body, after every paragraph
            // and table.
            sectionProperties(xml, book, options);
            xml.writeEndElement();
            xml.writeEndElement();
        });
    }

    QList<Entry> archive(const ULManuscript &book, const ULExportOptions &options,
                         const QByteArray &document) override
    {
        const QString officeDocument =
            QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
        const QString package =
            QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships/");
        // Targets are relative to the folder of the part they belong to: the package's root for
        // this list, `word` for the document's list below.
        const QList<Relationship> packageParts{
            {QStringLiteral("rId1"), officeDocument + QStringLiteral("officeDocument"),
             QStringLiteral("word/document.xml")},
            {QStringLiteral("rId2"), package + QStringLiteral("metadata/core-properties"),
             QStringLiteral("docProps/core.xml")}};
        QList<Relationship> documentParts{
            {QStringLiteral("rIdStyles"), officeDocument + QStringLiteral("styles"),
             QStringLiteral("styles.xml")},
            {QStringLiteral("rIdHeader"), officeDocument + QStringLiteral("header"),
             QStringLiteral("header1.xml")},
            {QStringLiteral("rIdFirstHeader"), officeDocument + QStringLiteral("header"),
             QStringLiteral("header2.xml")}};
        // The id counts from 1, the same way DocxBlocks::picture() forms it. Every picture of the
        // book is listed and stored, whether or not a block shows it.
        for (int i = 0; i < book.images.size(); ++i)
            documentParts.append({QStringLiteral("rIdImage%1").arg(i + 1),
                                  officeDocument + QStringLiteral("image"), imageName(book, i)});
        QList<Entry> entries{
            {QStringLiteral("[Content_Types].xml"), contentTypes(book)},
            {QStringLiteral("_rels/.rels"), relationships(packageParts)},
            {QStringLiteral("word/_rels/document.xml.rels"), relationships(documentParts)}};
        for (int i = 0; i < book.images.size(); ++i)
            entries.append(
                {QStringLiteral("word/") + imageName(book, i), book.images.at(i).bytes});
        entries += {{QStringLiteral("word/document.xml"), document},
                    {QStringLiteral("word/styles.xml"), stylesXml(book, options)},
                    {QStringLiteral("word/header1.xml"), headerXml(book, true)},
                    {QStringLiteral("word/header2.xml"), headerXml(book, false)},
                    {QStringLiteral("docProps/core.xml"), coreProperties(book)}};
        return entries;
    }

private:
    static void titlePage(QXmlStreamWriter &xml, const ULManuscript &book)
    {
        const QStringList contact = contactLines(book);
        // The first contact line also carries the word count: the tab in between carries it to the
        // right tab stop of ContactBlock. The tab is an element in a run of its own, not a
        // character in the text.
        for (qsizetype i = 0; i < contact.size(); ++i)
            paragraph(xml, QStringLiteral("ContactBlock"), [&] {
                run(xml, contact.at(i));
                if (i > 0)
                    return;
                xml.writeStartElement(W, QStringLiteral("r"));
                element(xml, QStringLiteral("tab"));
                xml.writeEndElement();
                run(xml, book.roundedWordCountText());
            });
        // No page break is written after the title page, since the Heading1 style brings one
        // before each chapter title.
        paragraph(xml, QStringLiteral("Title"), [&] { run(xml, book.title.toUpper()); });
        if (!book.author.isEmpty())
            paragraph(xml, QStringLiteral("Author"),
                      [&] { run(xml, ULManuscriptLayout::byline(book)); });
    }

    static void sectionProperties(QXmlStreamWriter &xml, const ULManuscript &book,
                                  const ULExportOptions &options)
    {
        const QSizeF paper = ULManuscriptLayout::paperMillimetres(book, options);
        const QString margin = QString::number(twips(ULManuscriptLayout::MarginCm));
        xml.writeStartElement(W, QStringLiteral("sectPr"));
        // The ids must match those archive() gives the header parts. `type` belongs to the main
        // namespace and `id` to the relationships one, which is why element() is not used here.
        xml.writeEmptyElement(W, QStringLiteral("headerReference"));
        xml.writeAttribute(W, QStringLiteral("type"), QStringLiteral("default"));
        xml.writeAttribute(R, QStringLiteral("id"), QStringLiteral("rIdHeader"));
        // The empty header, which takes effect only because `titlePg` is set below.
        xml.writeEmptyElement(W, QStringLiteral("headerReference"));
        xml.writeAttribute(W, QStringLiteral("type"), QStringLiteral("first"));
        xml.writeAttribute(R, QStringLiteral("id"), QStringLiteral("rIdFirstHeader"));
        // The paper comes in millimetres and twips() takes centimetres: 210 by 297 mm gives 11906
        // by 16838 twips.
        element(xml, QStringLiteral("pgSz"),
                {{"w", QString::number(twips(paper.width() / 10))},
                 {"h", QString::number(twips(paper.height() / 10))}});
        element(xml, QStringLiteral("pgMar"),
                {{"top", margin},
                 {"right", margin},
                 {"bottom", margin},
                 {"left", margin},
                 {"header", QString::number(twips(1.25))},
                 {"footer", QString::number(twips(1.25))},
                 {"gutter", QStringLiteral("0")}});
        // The title page has no running header.
        element(xml, QStringLiteral("titlePg"));
        xml.writeEndElement();
    }

    // Every part needs a type, found by its file extension or, taking precedence, by its full
    // name. The headers, styles and text all end in "xml", so they need the entries by name.
    static QByteArray contentTypes(const ULManuscript &book)
    {
        return part([&book](QXmlStreamWriter &xml) {
            xml.writeStartElement(QStringLiteral("Types"));
            xml.writeDefaultNamespace(
                QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
            const auto fallback = [&xml](const char *extension, const char *type) {
                xml.writeEmptyElement(QStringLiteral("Default"));
                xml.writeAttribute(QStringLiteral("Extension"), QLatin1String(extension));
                xml.writeAttribute(QStringLiteral("ContentType"), QLatin1String(type));
            };
            fallback("rels", "application/vnd.openxmlformats-package.relationships+xml");
            fallback("xml", "application/xml");
            QStringList pictures;
            for (const ULManuscriptImage &image : book.images) {
                // An extension may be listed only once, so the first picture with it settles the
                // type for the others.
                if (pictures.contains(image.extension))
                    continue;
                pictures << image.extension;
                fallback(image.extension.toLatin1().constData(),
                         image.mediaType.toLatin1().constData());
            }
            const auto override = [&xml](const char *name, const char *type) {
                xml.writeEmptyElement(QStringLiteral("Override"));
                xml.writeAttribute(QStringLiteral("PartName"), QLatin1String(name));
                xml.writeAttribute(QStringLiteral("ContentType"), QLatin1String(type));
            };
            const char *ml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
            // These are kept in named arrays because the calls below take bare pointers into them.
            const QByteArray document = QByteArray(ml) + "document.main+xml";
            const QByteArray styles = QByteArray(ml) + "styles+xml";
            const QByteArray header = QByteArray(ml) + "header+xml";
            // Part names start at the package's root with a slash, unlike the entry names in
            // archive(). A part added there under a new name needs its type here too.
            override("/word/document.xml", document.constData());
            override("/word/styles.xml", styles.constData());
            override("/word/header1.xml", header.constData());
            override("/word/header2.xml", header.constData());
            override("/docProps/core.xml",
                     "application/vnd.openxmlformats-package.core-properties+xml");
            xml.writeEndElement();
        });
    }

    // Serves both the package's list and the document's. Ids need to be unique only within one
    // list.
    static QByteArray relationships(const QList<Relationship> &list)
    {
        return part([&list](QXmlStreamWriter &xml) {
            xml.writeStartElement(QStringLiteral("Relationships"));
            xml.writeDefaultNamespace(
                QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships"));
            for (const Relationship &r : list) {
                xml.writeEmptyElement(QStringLiteral("Relationship"));
                xml.writeAttribute(QStringLiteral("Id"), r.id);
                xml.writeAttribute(QStringLiteral("Type"), r.type);
                xml.writeAttribute(QStringLiteral("Target"), r.target);
            }
            xml.writeEndElement();
        });
    }

    // The file's metadata, apart from the text. An empty author still gives a `creator` element,
    // though titlePage() leaves out the byline.
    static QByteArray coreProperties(const ULManuscript &book)
    {
        return part([&book](QXmlStreamWriter &xml) {
            const QString cp = QStringLiteral(
                "http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
            const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
            xml.writeStartElement(QStringLiteral("cp:coreProperties"));
            xml.writeNamespace(cp, QStringLiteral("cp"));
            xml.writeNamespace(dc, QStringLiteral("dc"));
            xml.writeTextElement(dc, QStringLiteral("title"), ULExporter::xmlSafe(book.title));
            xml.writeTextElement(dc, QStringLiteral("creator"), ULExporter::xmlSafe(book.author));
            xml.writeTextElement(dc, QStringLiteral("language"), book.language);
            xml.writeEndElement();
        });
    }
};

} // namespace

// The one way into this code from outside, as everything else has internal linkage. The caller
// owns the writer it gets.
std::unique_ptr<ULExportWriter> ULMakeDocxWriter()
{
    return std::make_unique<DocxWriter>();
}
