/*
 * Writes a book as an OpenDocument text package. OdtWriter::document streams content.xml: the
 * title page first, then the chapters, whose callback drives an OdtBlocks that writes into the
 * same XML stream. OdtWriter::archive puts those bytes beside the styles, metadata, manifest and
 * pictures. The parts are tied together by names alone: a style named in the content has to be
 * defined by namedStyles or among the content's automatic styles, and a picture's path comes from
 * imageName wherever it is needed. Most helpers write to an open stream, so their order of calls
 * is the order of the elements.
 */
#include "ULExportWriters.h"
#include "ULManuscriptLayout.h"
#include "ULOfficeWriter.h"
#include "ULZipArchive.h"

#include <QSizeF>
#include <QXmlStreamWriter>

namespace {

// The stream writer finds an element's prefix by these URIs, so they have to match the format's
// own to the letter.
const QString Office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString Style = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString Text = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString Fo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString Meta = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:meta:1.0");
const QString Dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString Manifest = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");
const QString Svg = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0");
const QString Draw = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
const QString XLink = QStringLiteral("http://www.w3.org/1999/xlink");
const QString Table = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");

QString cm(double value)
{
    // Three decimals with a point whatever the locale, as the format requires: 0.4 gives
    // "0.400cm".
    return QString::number(value, 'f', 3) + QStringLiteral("cm");
}

// A document part: its root element in the office namespace with every prefix declared.
QByteArray part(const QString &root, const std::function<void(QXmlStreamWriter &)> &body)
{
    // The declarations and the version are written while the root's start tag is still open, so
    // they have to come before `body`, whose first element closes that tag. Declared on the root,
    // the prefixes hold for everything inside it. writeEndDocument closes what is still open.
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    xml.writeStartElement(Office, root);
    xml.writeNamespace(Office, QStringLiteral("office"));
    xml.writeNamespace(Style, QStringLiteral("style"));
    xml.writeNamespace(Text, QStringLiteral("text"));
    xml.writeNamespace(Fo, QStringLiteral("fo"));
    xml.writeNamespace(Meta, QStringLiteral("meta"));
    xml.writeNamespace(Dc, QStringLiteral("dc"));
    xml.writeNamespace(Svg, QStringLiteral("svg"));
    xml.writeNamespace(Draw, QStringLiteral("draw"));
    xml.writeNamespace(XLink, QStringLiteral("xlink"));
    xml.writeNamespace(Table, QStringLiteral("table"));
    xml.writeAttribute(Office, QStringLiteral("version"), QStringLiteral("1.3"));
    body(xml);
    xml.writeEndDocument();
    return bytes;
}

void textWithSpaces(QXmlStreamWriter &xml, const QString &text)
{
    // Runs of spaces and tabs are markup of their own in this format.
    QString pending;
    // Ordinary text is gathered and written in one piece before each markup element, which keeps
    // text and elements in order. Pieces are cut only at spaces and tabs, so xmlSafe gets
    // surrogate pairs whole.
    const auto flush = [&] {
        if (!pending.isEmpty())
            xml.writeCharacters(ULExporter::xmlSafe(pending));
        pending.clear();
    };
    // A reader collapses repeated spaces, so only a single space after another character stays
    // plain: "a  b" becomes "a ", one space element, then "b". A space at the start is an element
    // too, because this function can't see what the previous run ended with. Line feeds get no
    // treatment here; callers write those as line breaks.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\t') {
            flush();
            xml.writeEmptyElement(Text, QStringLiteral("tab"));
        } else if (c == u' ' && (i == 0 || text.at(i - 1) == u' ')) {
            flush();
            xml.writeEmptyElement(Text, QStringLiteral("s"));
        } else {
            pending += c;
        }
    }
    flush();
}

void spans(QXmlStreamWriter &xml, const QList<ULManuscriptSpan> &spans)
{
    for (const ULManuscriptSpan &span : spans) {
        // A break has to be a run of its own holding just the line feed to be recognised.
        if (span.text == u"\n") {
            xml.writeEmptyElement(Text, QStringLiteral("line-break"));
            continue;
        }
        // A run gets one style name, since only one attribute is written. Code goes before italic
        // and bold, strike counts only where nothing else was chosen, and superscript replaces
        // whatever was chosen. Mind the names: "Strong_20_Emphasis" is bold and italic together,
        // and bold alone is the one ending in "_Only".
        QString style;
        if (span.style & ULManuscriptSpan::Code)
            style = QStringLiteral("Source_20_Text");
        else if ((span.style & ULManuscriptSpan::Italic) && (span.style & ULManuscriptSpan::Bold))
            style = QStringLiteral("Strong_20_Emphasis");
        else if (span.style & ULManuscriptSpan::Italic)
            style = QStringLiteral("Emphasis");
        else if (span.style & ULManuscriptSpan::Bold)
            style = QStringLiteral("Strong_20_Emphasis_20_Only");
        if (span.style & ULManuscriptSpan::Strike)
            style = style.isEmpty() ? QStringLiteral("Strike") : style;
        if (span.style & ULManuscriptSpan::Superscript)
            style = QStringLiteral("Superscript");
        if (style.isEmpty()) {
            textWithSpaces(xml, span.text);
            continue;
        }
        xml.writeStartElement(Text, QStringLiteral("span"));
        xml.writeAttribute(Text, QStringLiteral("style-name"), style);
        textWithSpaces(xml, span.text);
        xml.writeEndElement();
    }
}

void paragraph(QXmlStreamWriter &xml, const QString &style, const std::function<void()> &content,
               const char *element = "p", int outline = 0)
{
    // `content` runs at once, between the start and end tags, so it may capture locals by
    // reference. It has to close each element it opens, or the end tag written here would close
    // the wrong one.
    xml.writeStartElement(Text, QLatin1String(element));
    xml.writeAttribute(Text, QStringLiteral("style-name"), style);
    if (outline > 0)
        xml.writeAttribute(Text, QStringLiteral("outline-level"), QString::number(outline));
    content();
    xml.writeEndElement();
}

using Properties = QList<std::pair<QString, QString>>;

// A named style of the document: its paragraph and text properties ("fo:…" or "style:…").
struct OdtStyle
{
    bool textFamily = false; // otherwise of the paragraph family
    // Written with "_20_" for each space, since a style name can't hold one; this exact form is
    // what the content refers to.
    QString name;
    QString display; // when it is not the name with its spaces
    // When empty, no parent is written and the style stands at the root of its chain.
    QString parent;
    Properties paragraphProperties;
    Properties textProperties;
    QString rightTab; // where a right tab stop stands (the word count's, on the contact line)
};

std::pair<QString, QString> p(const char *key, const QString &value)
{
    // The prefix in the key isn't written out as it stands: writeProperties uses it to choose the
    // namespace.
    return {QLatin1String(key), value};
}

OdtStyle paragraphStyle(const char *name, const Properties &paragraph, const Properties &text = {},
                        const char *parent = "Standard")
{
    // Only what differs from the parent has to be given. By default that is "Standard", with its
    // double spacing and first-line indent, which is why so many styles set the indent back to
    // zero.
    OdtStyle style;
    style.name = QLatin1String(name);
    style.parent = QLatin1String(parent);
    style.paragraphProperties = paragraph;
    style.textProperties = text;
    return style;
}

OdtStyle textStyle(const char *name, const Properties &text, const char *display = "")
{
    // Character styles get no parent: they change just the listed properties and take the rest
    // from the paragraph around them.
    OdtStyle style;
    style.textFamily = true;
    style.name = QLatin1String(name);
    style.display = QLatin1String(display);
    style.textProperties = text;
    return style;
}

// The body's paragraph style: the font, double spacing, the language of the hyphenation.
OdtStyle standardStyle(const ULManuscript &book, const ULExportOptions &options)
{
    // The language tag is split at its hyphen: "fr-CA" gives language "fr" and country "CA", while
    // "fr" alone gives no country attribute.
    Properties text{p("style:font-name", ULManuscriptLayout::fontFamily(options)),
                    p("fo:font-size", QStringLiteral("12pt")),
                    p("fo:language", book.language.section(u'-', 0, 0))};
    if (!book.language.section(u'-', 1, 1).isEmpty())
        text.append(p("fo:country", book.language.section(u'-', 1, 1)));
    return paragraphStyle("Standard",
                          {p("fo:line-height", QStringLiteral("200%")),
                           p("fo:margin-top", QStringLiteral("0cm")),
                           p("fo:margin-bottom", QStringLiteral("0cm")),
                           p("fo:text-indent", cm(ULManuscriptLayout::IndentCm))},
                          text, "");
}

// Defines the styles that the content names. Renaming one here means renaming it in spans,
// OdtBlocks and titlePage as well, because a reader doesn't report an unknown style name but falls
// back to default formatting.
QList<OdtStyle> namedStyles(const ULManuscript &book, const ULExportOptions &options)
{
    const QString indent = cm(ULManuscriptLayout::IndentCm);
    const auto noIndent = p("fo:text-indent", QStringLiteral("0cm"));
    const auto centred = p("fo:text-align", QStringLiteral("center"));
    const auto single = p("fo:line-height", QStringLiteral("100%"));
    const auto keepNext = p("fo:keep-with-next", QStringLiteral("always"));
    const auto italic = p("fo:font-style", QStringLiteral("italic"));
    const auto bold = p("fo:font-weight", QStringLiteral("bold"));
    const auto courier = p("style:font-name", QStringLiteral("Courier New"));
    const auto drop = p("fo:margin-top", cm(ULManuscriptLayout::chapterDropCm(book, options)));
    // The page break belongs to the chapter heading's style, so the content itself holds no break.
    // It also ends the title page before the first chapter.
    const auto newPage = p("fo:break-before", QStringLiteral("page"));
    QList<OdtStyle> styles{
        standardStyle(book, options),
        paragraphStyle("Text_20_body", {}),
        paragraphStyle("First_20_Paragraph", {noIndent}, {}, "Text_20_body"),
        paragraphStyle("Heading_20_1", {noIndent, centred, newPage, drop, keepNext}),
    };
    // The number is added afterwards because paragraphStyle takes a fixed C string. These levels,
    // unlike the first, keep the current page and have no drop above them.
    for (int level = 2; level <= 6; ++level) {
        styles.append(paragraphStyle("Heading_20_", {noIndent, keepNext}));
        styles.last().name += QString::number(level);
    }
    // The word count stands on the author's line, against the right margin.
    OdtStyle contact = paragraphStyle("Contact_20_Block", {noIndent, single});
    // A tab stop is measured from the left edge of the text, not of the paper, so both margins
    // come off the width: paper of 210 mm gives 21 cm less twice the margin.
    contact.rightTab = cm(ULManuscriptLayout::paperMillimetres(book, options).width() / 10 -
                          2 * ULManuscriptLayout::MarginCm);
    const auto left = p("fo:margin-left", indent);
    const auto right = p("fo:margin-right", indent);
    styles += {
        paragraphStyle("Scene_20_Break", {noIndent, centred}),
        paragraphStyle("Quotations", {noIndent, left, right}),
        paragraphStyle("List_20_Paragraph",
                       {left, p("fo:text-indent", QStringLiteral("-0.635cm"))}),
        paragraphStyle("Preformatted_20_Text", {noIndent, single}, {courier}),
        contact,
        paragraphStyle("Title", {noIndent, centred, p("fo:margin-top", cm(7))}),
        paragraphStyle("Author", {noIndent, centred}),
        paragraphStyle("Header", {noIndent, single, p("fo:text-align", QStringLiteral("end"))}),
        textStyle("Emphasis", {italic}),
        textStyle("Strong_20_Emphasis_20_Only", {bold}, "Strong"),
        textStyle("Strong_20_Emphasis", {italic, bold}),
        textStyle("Strike", {p("style:text-line-through-style", QStringLiteral("solid"))}),
        textStyle("Superscript", {p("style:text-position", QStringLiteral("super 58%"))}),
        paragraphStyle("Figure",
                       {noIndent, centred, single, p("fo:margin-top", cm(0.4)), keepNext}),
        paragraphStyle("Caption", {noIndent, centred}, {italic}),
        paragraphStyle("Table_20_Contents", {noIndent, single}),
        paragraphStyle("Table_20_Heading", {}, {bold}, "Table_20_Contents"),
        textStyle("Source_20_Text", {courier}),
    };
    return styles;
}

void writeProperties(QXmlStreamWriter &xml, const char *element, const Properties &list,
                     const QString &rightTab = QString())
{
    // With no properties the whole element is left out, and a right tab with it, so a style that
    // has a tab stop needs at least one paragraph property.
    if (list.isEmpty())
        return;
    // A tab stop is a child element, so the element has to stay open for it; without one it can be
    // written as empty.
    if (rightTab.isEmpty())
        xml.writeEmptyElement(Style, QLatin1String(element));
    else
        xml.writeStartElement(Style, QLatin1String(element));
    // Keys lose their prefix here: "style:font-name" becomes font-name in the style namespace, and
    // a key with another prefix lands in the fo namespace. The attributes have to precede the tab
    // stops, as nothing can be added to a start tag once a child has begun.
    for (const auto &[key, value] : list)
        xml.writeAttribute(key.startsWith(u"style:") ? Style : Fo, key.section(u':', 1), value);
    if (rightTab.isEmpty())
        return;
    xml.writeStartElement(Style, QStringLiteral("tab-stops"));
    xml.writeEmptyElement(Style, QStringLiteral("tab-stop"));
    xml.writeAttribute(Style, QStringLiteral("position"), rightTab);
    xml.writeAttribute(Style, QStringLiteral("type"), QStringLiteral("right"));
    xml.writeEndElement();
    xml.writeEndElement();
}

void writeStyle(QXmlStreamWriter &xml, const OdtStyle &style)
{
    xml.writeStartElement(Style, QStringLiteral("style"));
    xml.writeAttribute(Style, QStringLiteral("name"), style.name);
    // The name that a word processor shows: "Heading_20_1" reads "Heading 1" unless the style
    // brings its own.
    xml.writeAttribute(
        Style, QStringLiteral("display-name"),
        style.display.isEmpty()
            ? QString(style.name).replace(QStringLiteral("_20_"), QStringLiteral(" "))
            : style.display);
    xml.writeAttribute(Style, QStringLiteral("family"),
                       style.textFamily ? QStringLiteral("text") : QStringLiteral("paragraph"));
    if (!style.parent.isEmpty())
        xml.writeAttribute(Style, QStringLiteral("parent-style-name"), style.parent);
    // Paragraph properties precede text properties, the order the format lays down. Text styles
    // have an empty first list, so nothing is written for it.
    writeProperties(xml, "paragraph-properties", style.paragraphProperties, style.rightTab);
    writeProperties(xml, "text-properties", style.textProperties);
    xml.writeEndElement();
}

void writeFontFaces(QXmlStreamWriter &xml, const ULExportOptions &options)
{
    xml.writeStartElement(Office, QStringLiteral("font-face-decls"));
    // A style's font-name refers to one of these declarations, not directly to a font, so a face
    // used by a style has to be declared here under the same name. The family is quoted because it
    // may contain spaces.
    for (const QString &face :
         {ULManuscriptLayout::fontFamily(options), QStringLiteral("Courier New")}) {
        xml.writeEmptyElement(Style, QStringLiteral("font-face"));
        xml.writeAttribute(Style, QStringLiteral("name"), face);
        xml.writeAttribute(Svg, QStringLiteral("font-family"), QLatin1Char('\'') + face + u'\'');
    }
    xml.writeEndElement();
}

// `topMargin`: what the page keeps above its text, the header's room taken out of it.
void writePageLayout(QXmlStreamWriter &xml, const QString &name, const QSizeF &paper,
                     double topMargin)
{
    // Leaves the page-layout element open so that the caller can add a header style; the caller
    // has to close it.
    xml.writeStartElement(Style, QStringLiteral("page-layout"));
    xml.writeAttribute(Style, QStringLiteral("name"), name);
    xml.writeEmptyElement(Style, QStringLiteral("page-layout-properties"));
    // Paper sizes come in millimetres and are written in centimetres: 210 becomes "21.000cm".
    xml.writeAttribute(Fo, QStringLiteral("page-width"), cm(paper.width() / 10));
    xml.writeAttribute(Fo, QStringLiteral("page-height"), cm(paper.height() / 10));
    // The comparison goes through string_view because comparing two C strings with == would
    // compare their addresses.
    for (const char *side : {"margin-top", "margin-bottom", "margin-left", "margin-right"})
        xml.writeAttribute(
            Fo, QLatin1String(side),
            cm(std::string_view(side) == "margin-top" ? topMargin : ULManuscriptLayout::MarginCm));
}

void writePageLayouts(QXmlStreamWriter &xml, const QSizeF &paper)
{
    xml.writeStartElement(Office, QStringLiteral("automatic-styles"));
    // The header takes 0.6 cm of height and 0.65 cm of space below it, 1.25 cm together. Taking
    // the same amount off the top margin makes the text start at MarginCm, as on the title page,
    // so these three numbers have to change together.
    writePageLayout(xml, QStringLiteral("Manuscript"), paper, ULManuscriptLayout::MarginCm - 1.25);
    xml.writeStartElement(Style, QStringLiteral("header-style"));
    xml.writeEmptyElement(Style, QStringLiteral("header-footer-properties"));
    xml.writeAttribute(Fo, QStringLiteral("min-height"), cm(0.6));
    xml.writeAttribute(Fo, QStringLiteral("margin-bottom"), cm(0.65));
    // Closes the header style, and the next call closes the page layout that writePageLayout left
    // open.
    xml.writeEndElement();
    xml.writeEndElement();
    // The title page has no header to make room for: its text starts at the margin itself.
    writePageLayout(xml, QStringLiteral("TitlePage"), paper, ULManuscriptLayout::MarginCm);
    xml.writeEndElement();
    xml.writeEndElement();
}

void writeMasterPages(QXmlStreamWriter &xml, const ULManuscript &book)
{
    xml.writeStartElement(Office, QStringLiteral("master-styles"));
    // The title page has a master of its own, without the running header.
    xml.writeStartElement(Style, QStringLiteral("master-page"));
    xml.writeAttribute(Style, QStringLiteral("name"), QStringLiteral("First_20_Page"));
    xml.writeAttribute(Style, QStringLiteral("display-name"), QStringLiteral("First Page"));
    xml.writeAttribute(Style, QStringLiteral("page-layout-name"), QStringLiteral("TitlePage"));
    // Once the first page is full or broken off, the pages that follow take the "Standard" master
    // and with it the running header.
    xml.writeAttribute(Style, QStringLiteral("next-style-name"), QStringLiteral("Standard"));
    xml.writeEndElement();
    xml.writeStartElement(Style, QStringLiteral("master-page"));
    xml.writeAttribute(Style, QStringLiteral("name"), QStringLiteral("Standard"));
    xml.writeAttribute(Style, QStringLiteral("page-layout-name"), QStringLiteral("Manuscript"));
    xml.writeStartElement(Style, QStringLiteral("header"));
    paragraph(xml, QStringLiteral("Header"), [&] {
        xml.writeCharacters(ULManuscriptLayout::runningHeader(book));
        xml.writeStartElement(Text, QStringLiteral("page-number"));
        xml.writeAttribute(Text, QStringLiteral("select-page"), QStringLiteral("current"));
        // The field's stored text; a reader that lays out the pages puts the current page number
        // in its place.
        xml.writeCharacters(QStringLiteral("2"));
        xml.writeEndElement();
    });
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
}

QByteArray stylesXml(const ULManuscript &book, const ULExportOptions &options)
{
    // The format fixes this order: fonts, named styles, automatic styles, master pages. The page
    // layouts are written as automatic styles, and the master pages refer to them by name.
    return part(QStringLiteral("document-styles"), [&](QXmlStreamWriter &xml) {
        writeFontFaces(xml, options);
        xml.writeStartElement(Office, QStringLiteral("styles"));
        for (const OdtStyle &style : namedStyles(book, options))
            writeStyle(xml, style);
        xml.writeEndElement();
        writePageLayouts(xml, ULManuscriptLayout::paperMillimetres(book, options));
        writeMasterPages(xml, book);
    });
}

QString imageName(const ULManuscript &book, int index)
{
    // Numbers start at 1 and the dot is added here: index 0 with the extension "png" gives
    // "Pictures/image-1.png". The picture's link, the archive entry and the manifest all use this
    // name, and the index has to be within the book's images.
    return QStringLiteral("Pictures/image-%1.%2")
        .arg(index + 1)
        .arg(book.images.at(index).extension);
}

// Turns a chapter's blocks into elements on a stream that it doesn't own. Calls write immediately,
// so they have to come in reading order, and a table stays open from its first row until tableEnd.
// One object serves the whole book, which keeps the table numbers unique.
class OdtBlocks : public ULOfficeBlocks
{
public:
    OdtBlocks(QXmlStreamWriter &xml, const ULManuscript &book, const ULExportOptions &options)
        : m_xml(xml), m_book(book), m_options(options)
    {
    }

    void chapterTitle(const QString &title) override
    {
        paragraph(
            m_xml, QStringLiteral("Heading_20_1"), [&] { textWithSpaces(m_xml, title); }, "h", 1);
    }

    void tableRow(const ULManuscriptBlock &block, bool first) override
    {
        QXmlStreamWriter &xml = m_xml;
        // The first row opens the table and fixes its column count from its own cells, at least
        // one. The table element stays open for the rows that follow, and tableEnd closes it.
        if (first) {
            xml.writeStartElement(Table, QStringLiteral("table"));
            xml.writeAttribute(Table, QStringLiteral("name"),
                               QStringLiteral("Tableau%1").arg(++m_tables));
            xml.writeEmptyElement(Table, QStringLiteral("table-column"));
            xml.writeAttribute(Table, QStringLiteral("number-columns-repeated"),
                               QString::number(std::max<qsizetype>(1, block.cells.size())));
        }
        // The heading row stays a row of the table, in bold: some readers of the format skip a
        // table's header rows altogether.
        xml.writeStartElement(Table, QStringLiteral("table-row"));
        for (const QList<ULManuscriptSpan> &cell : block.cells) {
            xml.writeStartElement(Table, QStringLiteral("table-cell"));
            // Declares the cell as text, so that digits in it aren't taken for a number.
            xml.writeAttribute(Office, QStringLiteral("value-type"), QStringLiteral("string"));
            paragraph(xml,
                      block.header ? QStringLiteral("Table_20_Heading")
                                   : QStringLiteral("Table_20_Contents"),
                      [&] { spans(xml, cell); });
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }

    // Rows close themselves, so what is left open here is the table.
    void tableEnd(bool) override { m_xml.writeEndElement(); }

    // A picture in a paragraph of its own, as wide as it is at 96 dpi but never wider than the
    // text, its caption below it.
    void picture(const ULManuscriptBlock &block) override
    {
        // A block whose index points to no image writes nothing, not even its caption.
        if (block.image < 0 || block.image >= m_book.images.size())
            return;
        QXmlStreamWriter &xml = m_xml;
        const ULManuscriptImage &image = m_book.images.at(block.image);
        const double textWidth =
            ULManuscriptLayout::paperMillimetres(m_book, m_options).width() / 10 -
            2 * ULManuscriptLayout::MarginCm;
        // Pixels become centimetres at 2.54 cm for 96 of them: 960 by 480 pixels make 25.4 by 12.7
        // cm. With a text width of 12.7 cm that is halved to 12.7 by 6.35 cm. The height has to be
        // scaled first, while `width` still holds the old value.
        double width = image.width * 2.54 / 96;
        double height = image.height * 2.54 / 96;
        if (width > textWidth) {
            height *= textWidth / width;
            width = textWidth;
        }
        paragraph(xml, QStringLiteral("Figure"), [&] {
            xml.writeStartElement(Draw, QStringLiteral("frame"));
            xml.writeAttribute(Draw, QStringLiteral("name"),
                               QStringLiteral("Image %1").arg(block.image + 1));
            // Anchored as a character, the picture sits in the paragraph's line and is centred by
            // the "Figure" style.
            xml.writeAttribute(Text, QStringLiteral("anchor-type"), QStringLiteral("as-char"));
            xml.writeAttribute(Svg, QStringLiteral("width"), cm(width));
            xml.writeAttribute(Svg, QStringLiteral("height"), cm(height));
            xml.writeEmptyElement(Draw, QStringLiteral("image"));
            xml.writeAttribute(XLink, QStringLiteral("href"), imageName(m_book, block.image));
            xml.writeAttribute(XLink, QStringLiteral("type"), QStringLiteral("simple"));
            xml.writeAttribute(XLink, QStringLiteral("show"), QStringLiteral("embed"));
            xml.writeAttribute(XLink, QStringLiteral("actuate"), QStringLiteral("onLoad"));
            // The caption's plain text also serves as the picture's description for readers that
            // can't show it.
            if (!block.spans.isEmpty())
                xml.writeTextElement(Svg, QStringLiteral("desc"),
                                     ULExporter::xmlSafe(block.plainText()));
            xml.writeEndElement();
        });
        if (!block.spans.isEmpty())
            paragraph(xml, QStringLiteral("Caption"), [&] { spans(xml, block.spans); });
    }

    void sceneBreak() override
    {
        paragraph(m_xml, QStringLiteral("Scene_20_Break"),
                  [&] { m_xml.writeCharacters(QStringLiteral("#")); });
    }

    void heading(const ULManuscriptBlock &block) override
    {
        // The level picks both the style and the place in the outline. Styles exist for levels 1
        // to 6, and level 1 shares the chapter title's style, including its page break.
        paragraph(
            m_xml, QStringLiteral("Heading_20_%1").arg(block.level),
            [&] { spans(m_xml, block.spans); }, "h", block.level);
    }

    void listItem(const ULManuscriptBlock &block) override
    {
        paragraph(m_xml, QStringLiteral("List_20_Paragraph"), [&] {
            // The marker is ordinary text rather than a list of the format, so the number printed
            // is exactly the block's: 3 gives "3." and a tab. A number of zero or less means a
            // dash.
            textWithSpaces(m_xml, block.number > 0 ? QStringLiteral("%1.\t").arg(block.number)
                                                   : QStringLiteral("–\t"));
            spans(m_xml, block.spans);
        });
    }

    void codeBlock(const ULManuscriptBlock &block) override
    {
        paragraph(m_xml, QStringLiteral("Preformatted_20_Text"), [&] {
            // The whole block is one paragraph with line breaks inside it. Passing each line
            // separately makes its leading spaces count as the start of a text, so an indent of
            // two spaces becomes two space elements and isn't collapsed.
            const QStringList lines = block.plainText().split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    m_xml.writeEmptyElement(Text, QStringLiteral("line-break"));
                textWithSpaces(m_xml, lines.at(i));
            }
        });
    }

    void textParagraph(const ULManuscriptBlock &block, bool opening) override
    {
        // A quotation goes before an opening paragraph: a quoted block that opens a section still
        // gets the quotation's margins.
        paragraph(m_xml,
                  block.quoteDepth > 0 ? QStringLiteral("Quotations")
                  : opening            ? QStringLiteral("First_20_Paragraph")
                                       : QStringLiteral("Text_20_body"),
                  [&] { spans(m_xml, block.spans); });
    }

private:
    QXmlStreamWriter &m_xml;
    const ULManuscript &m_book;
    const ULExportOptions &m_options;
    int m_tables = 0;
};

class OdtWriter : public ULOfficeWriter
{
protected:
    QByteArray document(const ULManuscript &book, const ULExportOptions &options,
                        const Chapters &chapters) override
    {
        return part(QStringLiteral("document-content"), [&](QXmlStreamWriter &xml) {
            // Automatic styles have to precede the body. The style defined here is based on
            // "Contact_20_Block" from the styles part and so inherits its right tab stop, which
            // the word count on the first line needs.
            xml.writeStartElement(Office, QStringLiteral("automatic-styles"));
            // Only the first paragraph carries the title page's master.
            xml.writeStartElement(Style, QStringLiteral("style"));
            xml.writeAttribute(Style, QStringLiteral("name"), QStringLiteral("TitlePageStart"));
            xml.writeAttribute(Style, QStringLiteral("family"), QStringLiteral("paragraph"));
            xml.writeAttribute(Style, QStringLiteral("parent-style-name"),
                               QStringLiteral("Contact_20_Block"));
            xml.writeAttribute(Style, QStringLiteral("master-page-name"),
                               QStringLiteral("First_20_Page"));
            xml.writeEndElement();
            xml.writeEndElement();
            xml.writeStartElement(Office, QStringLiteral("body"));
            xml.writeStartElement(Office, QStringLiteral("text"));
            titlePage(xml, book);
            // The title page is complete at this point; the chapters are written through this
            // object into the same open text element.
            OdtBlocks blocks(xml, book, options);
            chapters(blocks);
            xml.writeEndElement();
            xml.writeEndElement();
        });
    }

    QList<Entry> archive(const ULManuscript &book, const ULExportOptions &options,
                         const QByteArray &document) override
    {
        const QByteArray type = QByteArrayLiteral("application/vnd.oasis.opendocument.text");
        // The package format wants the mimetype entry first and stored without compression, so
        // that a file's type can be read from its first bytes. Keep it at the head of the list.
        QList<Entry> entries{{QStringLiteral("mimetype"), type, true},
                             {QStringLiteral("META-INF/manifest.xml"), manifest(type, book)}};
        for (int i = 0; i < book.images.size(); ++i)
            entries.append({imageName(book, i), book.images.at(i).bytes});
        entries.append({QStringLiteral("content.xml"), document});
        entries.append({QStringLiteral("styles.xml"), stylesXml(book, options)});
        entries.append({QStringLiteral("meta.xml"), meta(book)});
        return entries;
    }

private:
    static void titlePage(QXmlStreamWriter &xml, const ULManuscript &book)
    {
        const QStringList contact = contactLines(book);
        // The first contact line carries the style that selects the title page's master, so that
        // page's layout depends on there being at least one line.
        for (qsizetype i = 0; i < contact.size(); ++i)
            paragraph(xml,
                      i == 0 ? QStringLiteral("TitlePageStart")
                             : QStringLiteral("Contact_20_Block"),
                      [&] {
                          textWithSpaces(xml, contact.at(i));
                          // This leaves only the paragraph's content; paragraph still writes the
                          // end tag. The first line goes on with a tab and the word count, which
                          // the right tab stop sets against the margin.
                          if (i > 0)
                              return;
                          xml.writeEmptyElement(Text, QStringLiteral("tab"));
                          xml.writeCharacters(book.roundedWordCountText());
                      });
        paragraph(xml, QStringLiteral("Title"),
                  [&] { xml.writeCharacters(ULExporter::xmlSafe(book.title.toUpper())); });
        // Without an author there is no byline paragraph at all, rather than an empty one.
        if (!book.author.isEmpty())
            paragraph(xml, QStringLiteral("Author"),
                      [&] { xml.writeCharacters(ULManuscriptLayout::byline(book)); });
    }

    static QByteArray manifest(const QByteArray &type, const ULManuscript &book)
    {
        // Built without part because its root belongs to the manifest namespace and needs none of
        // the office prefixes.
        QByteArray bytes;
        QXmlStreamWriter xml(&bytes);
        xml.writeStartDocument();
        xml.writeStartElement(Manifest, QStringLiteral("manifest"));
        xml.writeNamespace(Manifest, QStringLiteral("manifest"));
        xml.writeAttribute(Manifest, QStringLiteral("version"), QStringLiteral("1.3"));
        const auto entry = [&xml](const QString &path, const QString &mediaType) {
            xml.writeEmptyElement(Manifest, QStringLiteral("file-entry"));
            xml.writeAttribute(Manifest, QStringLiteral("full-path"), path);
            xml.writeAttribute(Manifest, QStringLiteral("media-type"), mediaType);
        };
        // The entry "/" stands for the package as a whole, and its type has to equal the content
        // of the mimetype entry; archive passes the same bytes for both.
        entry(QStringLiteral("/"), QString::fromLatin1(type));
        for (const char *name : {"content.xml", "styles.xml", "meta.xml"})
            entry(QLatin1String(name), QStringLiteral("text/xml"));
        // Each picture that archive adds needs its line here, under the same name. A new XML part
        // has to be added to the list above as well as to archive.
        for (int i = 0; i < book.images.size(); ++i)
            entry(imageName(book, i), book.images.at(i).mediaType);
        xml.writeEndDocument();
        return bytes;
    }

    static QByteArray meta(const ULManuscript &book)
    {
        return part(QStringLiteral("document-meta"), [&book](QXmlStreamWriter &xml) {
            xml.writeStartElement(Office, QStringLiteral("meta"));
            // The metadata keeps the title in its own case, whereas the title page prints it in
            // capitals. The author is given both as first creator and as last editor, and the
            // language stays one tag such as "fr-CA" instead of being split as in the styles.
            xml.writeTextElement(Dc, QStringLiteral("title"), ULExporter::xmlSafe(book.title));
            xml.writeTextElement(Meta, QStringLiteral("initial-creator"),
                                 ULExporter::xmlSafe(book.author));
            xml.writeTextElement(Dc, QStringLiteral("creator"), ULExporter::xmlSafe(book.author));
            xml.writeTextElement(Dc, QStringLiteral("language"), book.language);
            xml.writeEndElement();
        });
    }
};

} // namespace

std::unique_ptr<ULExportWriter> ULMakeOdtWriter()
{
    // The caller owns the writer and sees just its interface, so the class itself can stay private
    // to this source.
    return std::make_unique<OdtWriter>();
}
