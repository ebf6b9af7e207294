#include "ULExportWriters.h"
#include "ULManuscriptLayout.h"
#include "ULZipArchive.h"

#include <QSizeF>
#include <QXmlStreamWriter>

namespace {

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
    return QString::number(value, 'f', 3) + QStringLiteral("cm");
}

// A document part: its root element in the office namespace with every prefix declared.
QByteArray part(const QString &root, const std::function<void(QXmlStreamWriter &)> &body)
{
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
    const auto flush = [&] {
        if (!pending.isEmpty())
            xml.writeCharacters(ULExporter::xmlSafe(pending));
        pending.clear();
    };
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
        if (span.text == u"\n") {
            xml.writeEmptyElement(Text, QStringLiteral("line-break"));
            continue;
        }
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
    xml.writeStartElement(Text, QLatin1String(element));
    xml.writeAttribute(Text, QStringLiteral("style-name"), style);
    if (outline > 0)
        xml.writeAttribute(Text, QStringLiteral("outline-level"), QString::number(outline));
    content();
    xml.writeEndElement();
}

QByteArray stylesXml(const ULManuscript &book, const ULExportOptions &options)
{
    const QString font = ULManuscriptLayout::fontFamily(options);
    const QSizeF paper = ULManuscriptLayout::paperMillimetres(book, options);
    const QString language = book.language.section(u'-', 0, 0);
    const QString country = book.language.section(u'-', 1, 1);
    return part(QStringLiteral("document-styles"), [&](QXmlStreamWriter &xml) {
        xml.writeStartElement(Office, QStringLiteral("font-face-decls"));
        for (const QString &face : {font, QStringLiteral("Courier New")}) {
            xml.writeEmptyElement(Style, QStringLiteral("font-face"));
            xml.writeAttribute(Style, QStringLiteral("name"), face);
            xml.writeAttribute(Svg, QStringLiteral("font-family"),
                               QLatin1Char('\'') + face + u'\'');
        }
        xml.writeEndElement();

        xml.writeStartElement(Office, QStringLiteral("styles"));
        // One style: family, name, parent, then its paragraph and text properties.
        const auto style = [&xml](const QString &family, const QString &name,
                                  const QString &display, const QString &parent,
                                  const QList<std::pair<QString, QString>> &paragraphProps,
                                  const QList<std::pair<QString, QString>> &textProps) {
            xml.writeStartElement(Style, QStringLiteral("style"));
            xml.writeAttribute(Style, QStringLiteral("name"), name);
            xml.writeAttribute(Style, QStringLiteral("display-name"), display);
            xml.writeAttribute(Style, QStringLiteral("family"), family);
            if (!parent.isEmpty())
                xml.writeAttribute(Style, QStringLiteral("parent-style-name"), parent);
            const auto props = [&xml](const char *element,
                                      const QList<std::pair<QString, QString>> &list) {
                if (list.isEmpty())
                    return;
                xml.writeEmptyElement(Style, QLatin1String(element));
                for (const auto &[key, value] : list) {
                    const QString ns = key.startsWith(u"fo:")      ? Fo
                                       : key.startsWith(u"style:") ? Style
                                                                   : Fo;
                    xml.writeAttribute(ns, key.section(u':', 1), value);
                }
            };
            props("paragraph-properties", paragraphProps);
            props("text-properties", textProps);
            xml.writeEndElement();
        };
        const QString paragraphFamily = QStringLiteral("paragraph");
        const QString indent = cm(ULManuscriptLayout::IndentCm);
        QList<std::pair<QString, QString>> standardText{
            {QStringLiteral("style:font-name"), font},
            {QStringLiteral("fo:font-size"), QStringLiteral("12pt")},
            {QStringLiteral("fo:language"), language},
        };
        if (!country.isEmpty())
            standardText.append({QStringLiteral("fo:country"), country});
        style(paragraphFamily, QStringLiteral("Standard"), QStringLiteral("Standard"), QString(),
              {{QStringLiteral("fo:line-height"), QStringLiteral("200%")},
               {QStringLiteral("fo:margin-top"), QStringLiteral("0cm")},
               {QStringLiteral("fo:margin-bottom"), QStringLiteral("0cm")},
               {QStringLiteral("fo:text-indent"), indent}},
              standardText);
        const QString standard = QStringLiteral("Standard");
        const QList<std::pair<QString, QString>> none;
        const std::pair<QString, QString> noIndent{QStringLiteral("fo:text-indent"),
                                                   QStringLiteral("0cm")};
        const std::pair<QString, QString> centred{QStringLiteral("fo:text-align"),
                                                  QStringLiteral("center")};
        const std::pair<QString, QString> single{QStringLiteral("fo:line-height"),
                                                 QStringLiteral("100%")};
        style(paragraphFamily, QStringLiteral("Text_20_body"), QStringLiteral("Text body"),
              standard, none, none);
        style(paragraphFamily, QStringLiteral("First_20_Paragraph"),
              QStringLiteral("First Paragraph"), QStringLiteral("Text_20_body"), {noIndent}, none);
        style(paragraphFamily, QStringLiteral("Heading_20_1"), QStringLiteral("Heading 1"),
              standard,
              {noIndent,
               centred,
               {QStringLiteral("fo:break-before"), QStringLiteral("page")},
               {QStringLiteral("fo:margin-top"),
                cm(ULManuscriptLayout::chapterDropCm(book, options))},
               {QStringLiteral("fo:keep-with-next"), QStringLiteral("always")}},
              none);
        for (int level = 2; level <= 6; ++level)
            style(paragraphFamily, QStringLiteral("Heading_20_%1").arg(level),
                  QStringLiteral("Heading %1").arg(level), standard,
                  {noIndent, {QStringLiteral("fo:keep-with-next"), QStringLiteral("always")}},
                  none);
        style(paragraphFamily, QStringLiteral("Scene_20_Break"), QStringLiteral("Scene Break"),
              standard, {noIndent, centred}, none);
        style(paragraphFamily, QStringLiteral("Quotations"), QStringLiteral("Quotations"),
              standard,
              {noIndent,
               {QStringLiteral("fo:margin-left"), indent},
               {QStringLiteral("fo:margin-right"), indent}},
              none);
        style(paragraphFamily, QStringLiteral("List_20_Paragraph"),
              QStringLiteral("List Paragraph"), standard,
              {{QStringLiteral("fo:margin-left"), indent},
               {QStringLiteral("fo:text-indent"), QStringLiteral("-0.635cm")}},
              none);
        style(paragraphFamily, QStringLiteral("Preformatted_20_Text"),
              QStringLiteral("Preformatted Text"), standard, {noIndent, single},
              {{QStringLiteral("style:font-name"), QStringLiteral("Courier New")}});
        // The word count stands on the author's line, against the right margin.
        xml.writeStartElement(Style, QStringLiteral("style"));
        xml.writeAttribute(Style, QStringLiteral("name"), QStringLiteral("Contact_20_Block"));
        xml.writeAttribute(Style, QStringLiteral("display-name"), QStringLiteral("Contact Block"));
        xml.writeAttribute(Style, QStringLiteral("family"), paragraphFamily);
        xml.writeAttribute(Style, QStringLiteral("parent-style-name"), standard);
        xml.writeStartElement(Style, QStringLiteral("paragraph-properties"));
        xml.writeAttribute(Fo, QStringLiteral("text-indent"), QStringLiteral("0cm"));
        xml.writeAttribute(Fo, QStringLiteral("line-height"), QStringLiteral("100%"));
        xml.writeStartElement(Style, QStringLiteral("tab-stops"));
        xml.writeEmptyElement(Style, QStringLiteral("tab-stop"));
        xml.writeAttribute(Style, QStringLiteral("position"),
                           cm(paper.width() / 10 - 2 * ULManuscriptLayout::MarginCm));
        xml.writeAttribute(Style, QStringLiteral("type"), QStringLiteral("right"));
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndElement();
        style(paragraphFamily, QStringLiteral("Title"), QStringLiteral("Title"), standard,
              {noIndent, centred, {QStringLiteral("fo:margin-top"), cm(7)}}, none);
        style(paragraphFamily, QStringLiteral("Author"), QStringLiteral("Author"), standard,
              {noIndent, centred}, none);
        style(paragraphFamily, QStringLiteral("Header"), QStringLiteral("Header"), standard,
              {noIndent, single, {QStringLiteral("fo:text-align"), QStringLiteral("end")}}, none);
        const QString textFamily = QStringLiteral("text");
        const std::pair<QString, QString> italic{QStringLiteral("fo:font-style"),
                                                 QStringLiteral("italic")};
        const std::pair<QString, QString> bold{QStringLiteral("fo:font-weight"),
                                               QStringLiteral("bold")};
        style(textFamily, QStringLiteral("Emphasis"), QStringLiteral("Emphasis"), QString(), none,
              {italic});
        style(textFamily, QStringLiteral("Strong_20_Emphasis_20_Only"), QStringLiteral("Strong"),
              QString(), none, {bold});
        style(textFamily, QStringLiteral("Strong_20_Emphasis"), QStringLiteral("Strong Emphasis"),
              QString(), none, {italic, bold});
        style(textFamily, QStringLiteral("Strike"), QStringLiteral("Strike"), QString(), none,
              {{QStringLiteral("style:text-line-through-style"), QStringLiteral("solid")}});
        style(textFamily, QStringLiteral("Superscript"), QStringLiteral("Superscript"), QString(),
              none, {{QStringLiteral("style:text-position"), QStringLiteral("super 58%")}});
        style(paragraphFamily, QStringLiteral("Figure"), QStringLiteral("Figure"), standard,
              {noIndent,
               centred,
               single,
               {QStringLiteral("fo:margin-top"), cm(0.4)},
               {QStringLiteral("fo:keep-with-next"), QStringLiteral("always")}},
              none);
        style(paragraphFamily, QStringLiteral("Caption"), QStringLiteral("Caption"), standard,
              {noIndent, centred}, {italic});
        style(paragraphFamily, QStringLiteral("Table_20_Contents"),
              QStringLiteral("Table Contents"), standard, {noIndent, single}, none);
        style(paragraphFamily, QStringLiteral("Table_20_Heading"), QStringLiteral("Table Heading"),
              QStringLiteral("Table_20_Contents"), none, {bold});
        style(textFamily, QStringLiteral("Source_20_Text"), QStringLiteral("Source Text"),
              QString(), none,
              {{QStringLiteral("style:font-name"), QStringLiteral("Courier New")}});
        xml.writeEndElement();

        xml.writeStartElement(Office, QStringLiteral("automatic-styles"));
        xml.writeStartElement(Style, QStringLiteral("page-layout"));
        xml.writeAttribute(Style, QStringLiteral("name"), QStringLiteral("Manuscript"));
        xml.writeEmptyElement(Style, QStringLiteral("page-layout-properties"));
        xml.writeAttribute(Fo, QStringLiteral("page-width"), cm(paper.width() / 10));
        xml.writeAttribute(Fo, QStringLiteral("page-height"), cm(paper.height() / 10));
        for (const char *side : {"margin-top", "margin-bottom", "margin-left", "margin-right"})
            xml.writeAttribute(Fo, QLatin1String(side),
                               cm(std::string_view(side) == "margin-top"
                                      ? ULManuscriptLayout::MarginCm - 1.25
                                      : ULManuscriptLayout::MarginCm));
        xml.writeStartElement(Style, QStringLiteral("header-style"));
        xml.writeEmptyElement(Style, QStringLiteral("header-footer-properties"));
        xml.writeAttribute(Fo, QStringLiteral("min-height"), cm(0.6));
        xml.writeAttribute(Fo, QStringLiteral("margin-bottom"), cm(0.65));
        xml.writeEndElement();
        xml.writeEndElement();
        // The title page has no header to make room for: its text starts at the margin itself.
        xml.writeStartElement(Style, QStringLiteral("page-layout"));
        xml.writeAttribute(Style, QStringLiteral("name"), QStringLiteral("TitlePage"));
        xml.writeEmptyElement(Style, QStringLiteral("page-layout-properties"));
        xml.writeAttribute(Fo, QStringLiteral("page-width"), cm(paper.width() / 10));
        xml.writeAttribute(Fo, QStringLiteral("page-height"), cm(paper.height() / 10));
        for (const char *side : {"margin-top", "margin-bottom", "margin-left", "margin-right"})
            xml.writeAttribute(Fo, QLatin1String(side), cm(ULManuscriptLayout::MarginCm));
        xml.writeEndElement();
        xml.writeEndElement();

        xml.writeStartElement(Office, QStringLiteral("master-styles"));
        // The title page has a master of its own, without the running header.
        xml.writeStartElement(Style, QStringLiteral("master-page"));
        xml.writeAttribute(Style, QStringLiteral("name"), QStringLiteral("First_20_Page"));
        xml.writeAttribute(Style, QStringLiteral("display-name"), QStringLiteral("First Page"));
        xml.writeAttribute(Style, QStringLiteral("page-layout-name"), QStringLiteral("TitlePage"));
        xml.writeAttribute(Style, QStringLiteral("next-style-name"), QStringLiteral("Standard"));
        xml.writeEndElement();
        xml.writeStartElement(Style, QStringLiteral("master-page"));
        xml.writeAttribute(Style, QStringLiteral("name"), QStringLiteral("Standard"));
        xml.writeAttribute(Style, QStringLiteral("page-layout-name"),
                           QStringLiteral("Manuscript"));
        xml.writeStartElement(Style, QStringLiteral("header"));
        paragraph(xml, QStringLiteral("Header"), [&] {
            xml.writeCharacters(ULManuscriptLayout::runningHeader(book));
            xml.writeStartElement(Text, QStringLiteral("page-number"));
            xml.writeAttribute(Text, QStringLiteral("select-page"), QStringLiteral("current"));
            xml.writeCharacters(QStringLiteral("2"));
            xml.writeEndElement();
        });
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndElement();
    });
}

class OdtWriter : public ULExportWriter
{
public:
    bool write(const ULManuscript &book, const ULExportOptions &options, QByteArray *file,
               ULError *error, const ULExportProgress &progress) override
    {
        bool cancelled = false;
        int tables = 0;
        const QByteArray content =
            part(QStringLiteral("document-content"), [&](QXmlStreamWriter &xml) {
                xml.writeStartElement(Office, QStringLiteral("automatic-styles"));
                // Only the first paragraph carries the title page's master.
                xml.writeStartElement(Style, QStringLiteral("style"));
                xml.writeAttribute(Style, QStringLiteral("name"),
                                   QStringLiteral("TitlePageStart"));
                xml.writeAttribute(Style, QStringLiteral("family"), QStringLiteral("paragraph"));
                xml.writeAttribute(Style, QStringLiteral("parent-style-name"),
                                   QStringLiteral("Contact_20_Block"));
                xml.writeAttribute(Style, QStringLiteral("master-page-name"),
                                   QStringLiteral("First_20_Page"));
                xml.writeEndElement();
                xml.writeEndElement();
                xml.writeStartElement(Office, QStringLiteral("body"));
                xml.writeStartElement(Office, QStringLiteral("text"));
                QStringList contact;
                if (!book.author.isEmpty())
                    contact << book.author;
                contact << book.contactLines;
                if (contact.isEmpty())
                    contact << QString();
                for (qsizetype i = 0; i < contact.size(); ++i)
                    paragraph(xml,
                              i == 0 ? QStringLiteral("TitlePageStart")
                                     : QStringLiteral("Contact_20_Block"),
                              [&] {
                                  textWithSpaces(xml, contact.at(i));
                                  if (i > 0)
                                      return;
                                  xml.writeEmptyElement(Text, QStringLiteral("tab"));
                                  xml.writeCharacters(book.roundedWordCountText());
                              });
                paragraph(xml, QStringLiteral("Title"),
                          [&] { xml.writeCharacters(ULExporter::xmlSafe(book.title.toUpper())); });
                if (!book.author.isEmpty())
                    paragraph(xml, QStringLiteral("Author"),
                              [&] { xml.writeCharacters(ULManuscriptLayout::byline(book)); });
                const int total = int(book.chapters.size());
                for (int i = 0; i < total && !cancelled; ++i) {
                    chapter(xml, book, book.chapters.at(i), options, &tables);
                    cancelled = progress && !progress(i + 1, total);
                }
                xml.writeEndElement();
                xml.writeEndElement();
            });
        if (cancelled) {
            ULSetError(error, ULError());
            return false;
        }
        ULZipArchive zip;
        const QByteArray type = QByteArrayLiteral("application/vnd.oasis.opendocument.text");
        zip.add(QStringLiteral("mimetype"), type, true);
        zip.add(QStringLiteral("META-INF/manifest.xml"), manifest(type, book));
        for (int i = 0; i < book.images.size(); ++i)
            zip.add(imageName(book, i), book.images.at(i).bytes);
        zip.add(QStringLiteral("content.xml"), content);
        zip.add(QStringLiteral("styles.xml"), stylesXml(book, options));
        zip.add(QStringLiteral("meta.xml"), meta(book));
        return zip.finish(file, error);
    }

private:
    static QString imageName(const ULManuscript &book, int index)
    {
        return QStringLiteral("Pictures/image-%1.%2")
            .arg(index + 1)
            .arg(book.images.at(index).extension);
    }

    // A picture in a paragraph of its own, as wide as it is at 96 dpi but never wider than the
    // text, its caption below it.
    static void picture(QXmlStreamWriter &xml, const ULManuscript &book,
                        const ULManuscriptBlock &block, const ULExportOptions &options)
    {
        if (block.image < 0 || block.image >= book.images.size())
            return;
        const ULManuscriptImage &image = book.images.at(block.image);
        const double textWidth = ULManuscriptLayout::paperMillimetres(book, options).width() / 10 -
                                 2 * ULManuscriptLayout::MarginCm;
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
            xml.writeAttribute(Text, QStringLiteral("anchor-type"), QStringLiteral("as-char"));
            xml.writeAttribute(Svg, QStringLiteral("width"), cm(width));
            xml.writeAttribute(Svg, QStringLiteral("height"), cm(height));
            xml.writeEmptyElement(Draw, QStringLiteral("image"));
            xml.writeAttribute(XLink, QStringLiteral("href"), imageName(book, block.image));
            xml.writeAttribute(XLink, QStringLiteral("type"), QStringLiteral("simple"));
            xml.writeAttribute(XLink, QStringLiteral("show"), QStringLiteral("embed"));
            xml.writeAttribute(XLink, QStringLiteral("actuate"), QStringLiteral("onLoad"));
            if (!block.spans.isEmpty())
                xml.writeTextElement(Svg, QStringLiteral("desc"),
                                     ULExporter::xmlSafe(block.plainText()));
            xml.writeEndElement();
        });
        if (!block.spans.isEmpty())
            paragraph(xml, QStringLiteral("Caption"), [&] { spans(xml, block.spans); });
    }

    static void tableRow(QXmlStreamWriter &xml, const ULManuscriptBlock &block, bool first,
                         int *tables)
    {
        if (first) {
            xml.writeStartElement(Table, QStringLiteral("table"));
            xml.writeAttribute(Table, QStringLiteral("name"),
                               QStringLiteral("Tableau%1").arg(++*tables));
            xml.writeEmptyElement(Table, QStringLiteral("table-column"));
            xml.writeAttribute(Table, QStringLiteral("number-columns-repeated"),
                               QString::number(std::max<qsizetype>(1, block.cells.size())));
        }
        // The heading row stays a row of the table, in bold: some readers of the format skip a
        // table's header rows altogether.
        xml.writeStartElement(Table, QStringLiteral("table-row"));
        for (const QList<ULManuscriptSpan> &cell : block.cells) {
            xml.writeStartElement(Table, QStringLiteral("table-cell"));
            xml.writeAttribute(Office, QStringLiteral("value-type"), QStringLiteral("string"));
            paragraph(xml,
                      block.header ? QStringLiteral("Table_20_Heading")
                                   : QStringLiteral("Table_20_Contents"),
                      [&] { spans(xml, cell); });
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }

    static void chapter(QXmlStreamWriter &xml, const ULManuscript &book,
                        const ULManuscriptChapter &chapter, const ULExportOptions &options,
                        int *tables)
    {
        paragraph(
            xml, QStringLiteral("Heading_20_1"), [&] { textWithSpaces(xml, chapter.title); }, "h",
            1);
        bool afterBreak = true;
        bool inTable = false;
        for (const ULManuscriptBlock &block : chapter.blocks) {
            if (inTable && block.kind != ULManuscriptBlock::TableRow) {
                xml.writeEndElement();
                inTable = false;
            }
            switch (block.kind) {
            case ULManuscriptBlock::TableRow:
                tableRow(xml, block, !inTable, tables);
                inTable = true;
                afterBreak = true;
                break;
            case ULManuscriptBlock::Image:
                picture(xml, book, block, options);
                afterBreak = true;
                break;
            case ULManuscriptBlock::SceneBreak:
                paragraph(xml, QStringLiteral("Scene_20_Break"),
                          [&] { xml.writeCharacters(QStringLiteral("#")); });
                afterBreak = true;
                break;
            case ULManuscriptBlock::Heading:
                paragraph(
                    xml, QStringLiteral("Heading_20_%1").arg(block.level),
                    [&] { spans(xml, block.spans); }, "h", block.level);
                afterBreak = true;
                break;
            case ULManuscriptBlock::ListItem:
                paragraph(xml, QStringLiteral("List_20_Paragraph"), [&] {
                    textWithSpaces(xml, block.number > 0
                                            ? QStringLiteral("%1.\t").arg(block.number)
                                            : QStringLiteral("–\t"));
                    spans(xml, block.spans);
                });
                afterBreak = false;
                break;
            case ULManuscriptBlock::CodeBlock:
                paragraph(xml, QStringLiteral("Preformatted_20_Text"), [&] {
                    const QStringList lines = block.plainText().split(u'\n');
                    for (qsizetype i = 0; i < lines.size(); ++i) {
                        if (i > 0)
                            xml.writeEmptyElement(Text, QStringLiteral("line-break"));
                        textWithSpaces(xml, lines.at(i));
                    }
                });
                afterBreak = false;
                break;
            case ULManuscriptBlock::Paragraph:
                paragraph(xml,
                          block.quoteDepth > 0 ? QStringLiteral("Quotations")
                          : afterBreak         ? QStringLiteral("First_20_Paragraph")
                                               : QStringLiteral("Text_20_body"),
                          [&] { spans(xml, block.spans); });
                afterBreak = false;
                break;
            }
        }
        if (inTable)
            xml.writeEndElement();
    }

    static QByteArray manifest(const QByteArray &type, const ULManuscript &book)
    {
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
        entry(QStringLiteral("/"), QString::fromLatin1(type));
        for (const char *name : {"content.xml", "styles.xml", "meta.xml"})
            entry(QLatin1String(name), QStringLiteral("text/xml"));
        for (int i = 0; i < book.images.size(); ++i)
            entry(imageName(book, i), book.images.at(i).mediaType);
        xml.writeEndDocument();
        return bytes;
    }

    static QByteArray meta(const ULManuscript &book)
    {
        return part(QStringLiteral("document-meta"), [&book](QXmlStreamWriter &xml) {
            xml.writeStartElement(Office, QStringLiteral("meta"));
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
    return std::make_unique<OdtWriter>();
}
