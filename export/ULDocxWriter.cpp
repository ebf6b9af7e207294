#include "ULExportWriters.h"
#include "ULManuscriptLayout.h"
#include "ULZipArchive.h"

#include <QSizeF>
#include <QXmlStreamWriter>

namespace {

const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString R =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString Wp =
    QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
const QString A = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString Pic = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture");

int twips(double cm)
{
    return int(cm * 1440.0 / 2.54 + 0.5);
}

void element(QXmlStreamWriter &xml, const QString &name,
             std::initializer_list<std::pair<const char *, QString>> attributes = {})
{
    xml.writeEmptyElement(W, name);
    for (const auto &[key, value] : attributes)
        xml.writeAttribute(W, QLatin1String(key), value);
}

QByteArray part(const std::function<void(QXmlStreamWriter &)> &body)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    body(xml);
    xml.writeEndDocument();
    return bytes;
}

void run(QXmlStreamWriter &xml, const QString &text, const QString &characterStyle = QString())
{
    xml.writeStartElement(W, QStringLiteral("r"));
    if (!characterStyle.isEmpty()) {
        xml.writeStartElement(W, QStringLiteral("rPr"));
        element(xml, QStringLiteral("rStyle"), {{"val", characterStyle}});
        xml.writeEndElement();
    }
    xml.writeStartElement(W, QStringLiteral("t"));
    xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    xml.writeCharacters(ULExporter::xmlSafe(text));
    xml.writeEndElement();
    xml.writeEndElement();
}

void spans(QXmlStreamWriter &xml, const QList<ULManuscriptSpan> &spans)
{
    for (const ULManuscriptSpan &span : spans) {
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

void paragraph(QXmlStreamWriter &xml, const QString &style,
               const std::function<void()> &content = {})
{
    xml.writeStartElement(W, QStringLiteral("p"));
    xml.writeStartElement(W, QStringLiteral("pPr"));
    element(xml, QStringLiteral("pStyle"), {{"val", style}});
    xml.writeEndElement();
    if (content)
        content();
    xml.writeEndElement();
}

QByteArray stylesXml(const ULManuscript &book, const ULExportOptions &options)
{
    const QString font = ULManuscriptLayout::fontFamily(options);
    const QString drop = QString::number(twips(ULManuscriptLayout::chapterDropCm(book, options)));
    const QString indent = QString::number(twips(ULManuscriptLayout::IndentCm));
    return part([&](QXmlStreamWriter &xml) {
        xml.writeStartElement(QStringLiteral("w:styles"));
        xml.writeNamespace(W, QStringLiteral("w"));
        xml.writeStartElement(W, QStringLiteral("docDefaults"));
        xml.writeStartElement(W, QStringLiteral("rPrDefault"));
        xml.writeStartElement(W, QStringLiteral("rPr"));
        element(xml, QStringLiteral("rFonts"),
                {{"ascii", font}, {"hAnsi", font}, {"cs", font}, {"eastAsia", font}});
        element(xml, QStringLiteral("sz"), {{"val", QStringLiteral("24")}});
        element(xml, QStringLiteral("szCs"), {{"val", QStringLiteral("24")}});
        element(xml, QStringLiteral("lang"), {{"val", book.language}});
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndElement();

        // A paragraph style: its name, what it is based on, then its paragraph properties.
        const auto style = [&xml](const QString &id, const QString &name, const QString &basedOn,
                                  const std::function<void()> &paragraphProperties,
                                  const std::function<void()> &runProperties = {}) {
            xml.writeStartElement(W, QStringLiteral("style"));
            xml.writeAttribute(W, QStringLiteral("type"), QStringLiteral("paragraph"));
            xml.writeAttribute(W, QStringLiteral("styleId"), id);
            if (id == u"Normal")
                xml.writeAttribute(W, QStringLiteral("default"), QStringLiteral("1"));
            element(xml, QStringLiteral("name"), {{"val", name}});
            if (!basedOn.isEmpty())
                element(xml, QStringLiteral("basedOn"), {{"val", basedOn}});
            element(xml, QStringLiteral("qFormat"));
            xml.writeStartElement(W, QStringLiteral("pPr"));
            paragraphProperties();
            xml.writeEndElement();
            if (runProperties) {
                xml.writeStartElement(W, QStringLiteral("rPr"));
                runProperties();
                xml.writeEndElement();
            }
            xml.writeEndElement();
        };
        const auto spacing = [&xml](const QString &line, const QString &before = QString()) {
            xml.writeEmptyElement(W, QStringLiteral("spacing"));
            if (!before.isEmpty())
                xml.writeAttribute(W, QStringLiteral("before"), before);
            xml.writeAttribute(W, QStringLiteral("after"), QStringLiteral("0"));
            xml.writeAttribute(W, QStringLiteral("line"), line);
            xml.writeAttribute(W, QStringLiteral("lineRule"), QStringLiteral("auto"));
        };
        const QString twoLines = QStringLiteral("480");
        const QString oneLine = QStringLiteral("240");
        const auto centred = [] { return std::pair{"val", QStringLiteral("center")}; };
        const auto noIndent = [&xml] {
            element(xml, QStringLiteral("ind"), {{"firstLine", QStringLiteral("0")}});
        };
        style(
            QStringLiteral("Normal"), QStringLiteral("Normal"), QString(),
            [&] {
                spacing(twoLines);
                element(xml, QStringLiteral("ind"), {{"firstLine", indent}});
            },
            [&] {
                element(xml, QStringLiteral("rFonts"),
                        {{"ascii", font}, {"hAnsi", font}, {"cs", font}, {"eastAsia", font}});
                element(xml, QStringLiteral("sz"), {{"val", QStringLiteral("24")}});
            });
        style(QStringLiteral("FirstParagraph"), QStringLiteral("First Paragraph"),
              QStringLiteral("Normal"), [&] { noIndent(); });
        style(QStringLiteral("Heading1"), QStringLiteral("heading 1"), QStringLiteral("Normal"),
              [&] {
                  element(xml, QStringLiteral("keepNext"));
                  element(xml, QStringLiteral("pageBreakBefore"));
                  spacing(twoLines, drop);
                  noIndent();
                  element(xml, QStringLiteral("jc"), {centred()});
                  element(xml, QStringLiteral("outlineLvl"), {{"val", QStringLiteral("0")}});
              });
        for (int level = 2; level <= 6; ++level)
            style(QStringLiteral("Heading%1").arg(level), QStringLiteral("heading %1").arg(level),
                  QStringLiteral("Normal"), [&] {
                      element(xml, QStringLiteral("keepNext"));
                      noIndent();
                      element(xml, QStringLiteral("outlineLvl"),
                              {{"val", QString::number(level - 1)}});
                  });
        style(QStringLiteral("SceneBreak"), QStringLiteral("Scene Break"),
              QStringLiteral("Normal"), [&] {
                  noIndent();
                  element(xml, QStringLiteral("jc"), {centred()});
              });
        style(QStringLiteral("BlockText"), QStringLiteral("Block Text"), QStringLiteral("Normal"),
              [&] {
                  element(
                      xml, QStringLiteral("ind"),
                      {{"left", indent}, {"right", indent}, {"firstLine", QStringLiteral("0")}});
              });
        style(QStringLiteral("Figure"), QStringLiteral("Figure"), QStringLiteral("Normal"), [&] {
            element(xml, QStringLiteral("keepNext"));
            spacing(oneLine, QStringLiteral("240"));
            noIndent();
            element(xml, QStringLiteral("jc"), {centred()});
        });
        style(
            QStringLiteral("Caption"), QStringLiteral("caption"), QStringLiteral("Normal"),
            [&] {
                noIndent();
                element(xml, QStringLiteral("jc"), {centred()});
            },
            [&] { element(xml, QStringLiteral("i")); });
        style(QStringLiteral("TableText"), QStringLiteral("Table Text"), QStringLiteral("Normal"),
              [&] {
                  spacing(oneLine);
                  noIndent();
              });
        style(QStringLiteral("ListParagraph"), QStringLiteral("List Paragraph"),
              QStringLiteral("Normal"), [&] {
                  element(xml, QStringLiteral("ind"),
                          {{"left", indent}, {"hanging", QStringLiteral("360")}});
              });
        style(
            QStringLiteral("SourceCode"), QStringLiteral("Source Code"), QStringLiteral("Normal"),
            [&] {
                spacing(oneLine);
                noIndent();
            },
            [&] {
                element(xml, QStringLiteral("rFonts"),
                        {{"ascii", QStringLiteral("Courier New")},
                         {"hAnsi", QStringLiteral("Courier New")}});
            });
        // The word count stands on the author's line, against the right margin.
        const QString textWidth = QString::number(
            twips(ULManuscriptLayout::paperMillimetres(book, options).width() / 10 -
                  2 * ULManuscriptLayout::MarginCm));
        style(QStringLiteral("ContactBlock"), QStringLiteral("Contact Block"),
              QStringLiteral("Normal"), [&] {
                  xml.writeStartElement(W, QStringLiteral("tabs"));
                  element(xml, QStringLiteral("tab"),
                          {{"val", QStringLiteral("right")}, {"pos", textWidth}});
                  xml.writeEndElement();
                  spacing(oneLine);
                  noIndent();
              });
        style(QStringLiteral("Title"), QStringLiteral("Title"), QStringLiteral("Normal"), [&] {
            spacing(twoLines, QString::number(twips(7)));
            noIndent();
            element(xml, QStringLiteral("jc"), {centred()});
        });
        style(QStringLiteral("Author"), QStringLiteral("Author"), QStringLiteral("Normal"), [&] {
            noIndent();
            element(xml, QStringLiteral("jc"), {centred()});
        });
        style(QStringLiteral("Header"), QStringLiteral("header"), QStringLiteral("Normal"), [&] {
            spacing(oneLine);
            noIndent();
            element(xml, QStringLiteral("jc"), {{"val", QStringLiteral("right")}});
        });

        const auto characterStyle = [&xml](const QString &id, const QString &name,
                                           const std::function<void()> &properties) {
            xml.writeStartElement(W, QStringLiteral("style"));
            xml.writeAttribute(W, QStringLiteral("type"), QStringLiteral("character"));
            xml.writeAttribute(W, QStringLiteral("styleId"), id);
            element(xml, QStringLiteral("name"), {{"val", name}});
            element(xml, QStringLiteral("qFormat"));
            xml.writeStartElement(W, QStringLiteral("rPr"));
            properties();
            xml.writeEndElement();
            xml.writeEndElement();
        };
        characterStyle(QStringLiteral("Emphasis"), QStringLiteral("Emphasis"),
                       [&] { element(xml, QStringLiteral("i")); });
        characterStyle(QStringLiteral("Strong"), QStringLiteral("Strong"),
                       [&] { element(xml, QStringLiteral("b")); });
        characterStyle(QStringLiteral("VerbatimChar"), QStringLiteral("Verbatim Char"), [&] {
            element(xml, QStringLiteral("rFonts"),
                    {{"ascii", QStringLiteral("Courier New")},
                     {"hAnsi", QStringLiteral("Courier New")}});
        });
        xml.writeEndElement();
    });
}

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
            run(xml, QStringLiteral("2"));
            xml.writeEndElement();
        });
        xml.writeEndElement();
    });
}

class DocxWriter : public ULExportWriter
{
public:
    bool write(const ULManuscript &book, const ULExportOptions &options, QByteArray *file,
               ULError *error, const ULExportProgress &progress) override
    {
        bool cancelled = false;
        int drawing = 0;
        const QByteArray document = part([&](QXmlStreamWriter &xml) {
            xml.writeStartElement(QStringLiteral("w:document"));
            xml.writeNamespace(W, QStringLiteral("w"));
            xml.writeNamespace(R, QStringLiteral("r"));
            xml.writeNamespace(Wp, QStringLiteral("wp"));
            xml.writeNamespace(A, QStringLiteral("a"));
            xml.writeNamespace(Pic, QStringLiteral("pic"));
            xml.writeStartElement(W, QStringLiteral("body"));
            titlePage(xml, book);
            const int total = int(book.chapters.size());
            for (int i = 0; i < total && !cancelled; ++i) {
                chapter(xml, book, book.chapters.at(i), options, &drawing);
                cancelled = progress && !progress(i + 1, total);
            }
            sectionProperties(xml, book, options);
            xml.writeEndElement();
            xml.writeEndElement();
        });
        if (cancelled) {
            ULSetError(error, ULError());
            return false;
        }
        ULZipArchive zip;
        zip.add(QStringLiteral("[Content_Types].xml"), contentTypes(book));
        zip.add(QStringLiteral("_rels/.rels"),
                relationships({{QStringLiteral("rId1"),
                                QStringLiteral("http://schemas.openxmlformats.org/officeDocument/"
                                               "2006/relationships/officeDocument"),
                                QStringLiteral("word/document.xml")},
                               {QStringLiteral("rId2"),
                                QStringLiteral("http://schemas.openxmlformats.org/package/2006/"
                                               "relationships/metadata/core-properties"),
                                QStringLiteral("docProps/core.xml")}}));
        const QString rel =
            QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
        QList<Relationship> parts{{QStringLiteral("rIdStyles"), rel + QStringLiteral("styles"),
                                   QStringLiteral("styles.xml")},
                                  {QStringLiteral("rIdHeader"), rel + QStringLiteral("header"),
                                   QStringLiteral("header1.xml")},
                                  {QStringLiteral("rIdFirstHeader"),
                                   rel + QStringLiteral("header"), QStringLiteral("header2.xml")}};
        parts += imageRelationships(book, rel);
        zip.add(QStringLiteral("word/_rels/document.xml.rels"), relationships(parts));
        for (int i = 0; i < book.images.size(); ++i)
            zip.add(QStringLiteral("word/") + imageName(book, i), book.images.at(i).bytes);
        zip.add(QStringLiteral("word/document.xml"), document);
        zip.add(QStringLiteral("word/styles.xml"), stylesXml(book, options));
        zip.add(QStringLiteral("word/header1.xml"), headerXml(book, true));
        zip.add(QStringLiteral("word/header2.xml"), headerXml(book, false));
        zip.add(QStringLiteral("docProps/core.xml"), coreProperties(book));
        return zip.finish(file, error);
    }

private:
    struct Relationship
    {
        QString id, type, target;
    };

    static void titlePage(QXmlStreamWriter &xml, const ULManuscript &book)
    {
        QStringList contact;
        if (!book.author.isEmpty())
            contact << book.author;
        contact << book.contactLines;
        if (contact.isEmpty())
            contact << QString();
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
        paragraph(xml, QStringLiteral("Title"), [&] { run(xml, book.title.toUpper()); });
        if (!book.author.isEmpty())
            paragraph(xml, QStringLiteral("Author"),
                      [&] { run(xml, ULManuscriptLayout::byline(book)); });
    }

    static QString imageName(const ULManuscript &book, int index)
    {
        return QStringLiteral("media/image-%1.%2")
            .arg(index + 1)
            .arg(book.images.at(index).extension);
    }

    static QList<Relationship> imageRelationships(const ULManuscript &book, const QString &rel)
    {
        QList<Relationship> list;
        for (int i = 0; i < book.images.size(); ++i)
            list.append({QStringLiteral("rIdImage%1").arg(i + 1), rel + QStringLiteral("image"),
                         imageName(book, i)});
        return list;
    }

    // A picture in a paragraph of its own, as wide as it is at 96 dpi but never wider than the
    // text.
    static void picture(QXmlStreamWriter &xml, const ULManuscript &book,
                        const ULManuscriptBlock &block, const ULExportOptions &options,
                        int *drawing)
    {
        if (block.image < 0 || block.image >= book.images.size())
            return;
        const ULManuscriptImage &image = book.images.at(block.image);
        constexpr double EmuPerCm = 360000;
        const double textWidth =
            (ULManuscriptLayout::paperMillimetres(book, options).width() / 10 -
             2 * ULManuscriptLayout::MarginCm) *
            EmuPerCm;
        double cx = image.width * 9525.0;
        double cy = image.height * 9525.0;
        if (cx > textWidth) {
            cy *= textWidth / cx;
            cx = textWidth;
        }
        const QString width = QString::number(qint64(cx));
        const QString height = QString::number(qint64(cy));
        const QString id = QString::number(++*drawing);
        const QString alt = ULExporter::xmlSafe(block.plainText());
        paragraph(xml, QStringLiteral("Figure"), [&] {
            xml.writeStartElement(W, QStringLiteral("r"));
            xml.writeStartElement(W, QStringLiteral("drawing"));
            xml.writeStartElement(Wp, QStringLiteral("inline"));
            xml.writeEmptyElement(Wp, QStringLiteral("extent"));
            xml.writeAttribute(QStringLiteral("cx"), width);
            xml.writeAttribute(QStringLiteral("cy"), height);
            xml.writeEmptyElement(Wp, QStringLiteral("docPr"));
            xml.writeAttribute(QStringLiteral("id"), id);
            xml.writeAttribute(QStringLiteral("name"), QStringLiteral("Image ") + id);
            xml.writeAttribute(QStringLiteral("descr"), alt);
            xml.writeStartElement(A, QStringLiteral("graphic"));
            xml.writeStartElement(A, QStringLiteral("graphicData"));
            xml.writeAttribute(QStringLiteral("uri"), Pic);
            xml.writeStartElement(Pic, QStringLiteral("pic"));
            xml.writeStartElement(Pic, QStringLiteral("nvPicPr"));
            xml.writeEmptyElement(Pic, QStringLiteral("cNvPr"));
            xml.writeAttribute(QStringLiteral("id"), id);
            xml.writeAttribute(QStringLiteral("name"),
                               imageName(book, block.image).section(u'/', -1));
            xml.writeAttribute(QStringLiteral("descr"), alt);
            xml.writeEmptyElement(Pic, QStringLiteral("cNvPicPr"));
            xml.writeEndElement();
            xml.writeStartElement(Pic, QStringLiteral("blipFill"));
            xml.writeEmptyElement(A, QStringLiteral("blip"));
            xml.writeAttribute(R, QStringLiteral("embed"),
                               QStringLiteral("rIdImage%1").arg(block.image + 1));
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
            xml.writeEndElement(); // r
        });
        if (!block.spans.isEmpty())
            paragraph(xml, QStringLiteral("Caption"), [&] { spans(xml, block.spans); });
    }

    static void tableRow(QXmlStreamWriter &xml, const ULManuscriptBlock &block, bool first)
    {
        if (first) {
            xml.writeStartElement(W, QStringLiteral("tbl"));
            xml.writeStartElement(W, QStringLiteral("tblPr"));
            element(xml, QStringLiteral("tblW"),
                    {{"w", QStringLiteral("0")}, {"type", QStringLiteral("auto")}});
            xml.writeStartElement(W, QStringLiteral("tblBorders"));
            for (const char *side : {"top", "left", "bottom", "right", "insideH", "insideV"})
                element(xml, QLatin1String(side),
                        {{"val", QStringLiteral("single")},
                         {"sz", QStringLiteral("4")},
                         {"space", QStringLiteral("0")},
                         {"color", QStringLiteral("auto")}});
            xml.writeEndElement();
            xml.writeEndElement();
            xml.writeStartElement(W, QStringLiteral("tblGrid"));
            for (qsizetype i = 0; i < block.cells.size(); ++i)
                element(xml, QStringLiteral("gridCol"), {{"w", QStringLiteral("2000")}});
            xml.writeEndElement();
        }
        xml.writeStartElement(W, QStringLiteral("tr"));
        if (block.header) {
            xml.writeStartElement(W, QStringLiteral("trPr"));
            element(xml, QStringLiteral("tblHeader"));
            xml.writeEndElement();
        }
        for (const QList<ULManuscriptSpan> &cell : block.cells) {
            xml.writeStartElement(W, QStringLiteral("tc"));
            paragraph(xml, QStringLiteral("TableText"), [&] {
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

    static void chapter(QXmlStreamWriter &xml, const ULManuscript &book,
                        const ULManuscriptChapter &chapter, const ULExportOptions &options,
                        int *drawing)
    {
        paragraph(xml, QStringLiteral("Heading1"), [&] { run(xml, chapter.title); });
        bool afterBreak = true;
        bool inTable = false;
        for (const ULManuscriptBlock &block : chapter.blocks) {
            if (inTable && block.kind != ULManuscriptBlock::TableRow) {
                xml.writeEndElement();
                inTable = false;
            }
            switch (block.kind) {
            case ULManuscriptBlock::TableRow:
                tableRow(xml, block, !inTable);
                inTable = true;
                afterBreak = true;
                break;
            case ULManuscriptBlock::Image:
                picture(xml, book, block, options, drawing);
                afterBreak = true;
                break;
            case ULManuscriptBlock::SceneBreak:
                paragraph(xml, QStringLiteral("SceneBreak"),
                          [&] { run(xml, QStringLiteral("#")); });
                afterBreak = true;
                break;
            case ULManuscriptBlock::Heading:
                paragraph(xml, QStringLiteral("Heading%1").arg(block.level),
                          [&] { spans(xml, block.spans); });
                afterBreak = true;
                break;
            case ULManuscriptBlock::ListItem:
                paragraph(xml, QStringLiteral("ListParagraph"), [&] {
                    const QString mark = block.number > 0
                                             ? QStringLiteral("%1.\t").arg(block.number)
                                             : QStringLiteral("–\t");
                    run(xml, QString(2 * (block.listDepth - 1), u' ') + mark);
                    spans(xml, block.spans);
                });
                afterBreak = false;
                break;
            case ULManuscriptBlock::CodeBlock:
                paragraph(xml, QStringLiteral("SourceCode"), [&] {
                    const QStringList lines = block.plainText().split(u'\n');
                    for (qsizetype i = 0; i < lines.size(); ++i) {
                        if (i > 0) {
                            xml.writeStartElement(W, QStringLiteral("r"));
                            element(xml, QStringLiteral("br"));
                            xml.writeEndElement();
                        }
                        run(xml, lines.at(i));
                    }
                });
                afterBreak = false;
                break;
            case ULManuscriptBlock::Paragraph:
                paragraph(xml,
                          block.quoteDepth > 0 ? QStringLiteral("BlockText")
                          : afterBreak         ? QStringLiteral("FirstParagraph")
                                               : QStringLiteral("Normal"),
                          [&] { spans(xml, block.spans); });
                afterBreak = false;
                break;
            }
        }
        // A table ends the chapter: the cell's paragraph after it is what the format wants.
        if (inTable) {
            xml.writeEndElement();
            paragraph(xml, QStringLiteral("TableText"));
        }
    }

    static void sectionProperties(QXmlStreamWriter &xml, const ULManuscript &book,
                                  const ULExportOptions &options)
    {
        const QSizeF paper = ULManuscriptLayout::paperMillimetres(book, options);
        const QString margin = QString::number(twips(ULManuscriptLayout::MarginCm));
        xml.writeStartElement(W, QStringLiteral("sectPr"));
        xml.writeEmptyElement(W, QStringLiteral("headerReference"));
        xml.writeAttribute(W, QStringLiteral("type"), QStringLiteral("default"));
        xml.writeAttribute(R, QStringLiteral("id"), QStringLiteral("rIdHeader"));
        xml.writeEmptyElement(W, QStringLiteral("headerReference"));
        xml.writeAttribute(W, QStringLiteral("type"), QStringLiteral("first"));
        xml.writeAttribute(R, QStringLiteral("id"), QStringLiteral("rIdFirstHeader"));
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
            const QByteArray document = QByteArray(ml) + "document.main+xml";
            const QByteArray styles = QByteArray(ml) + "styles+xml";
            const QByteArray header = QByteArray(ml) + "header+xml";
            override("/word/document.xml", document.constData());
            override("/word/styles.xml", styles.constData());
            override("/word/header1.xml", header.constData());
            override("/word/header2.xml", header.constData());
            override("/docProps/core.xml",
                     "application/vnd.openxmlformats-package.core-properties+xml");
            xml.writeEndElement();
        });
    }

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

std::unique_ptr<ULExportWriter> ULMakeDocxWriter()
{
    return std::make_unique<DocxWriter>();
}
