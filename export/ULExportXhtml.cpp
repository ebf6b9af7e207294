#include "ULExportXhtml.h"

#include "ULExportWriter.h"

#include <QXmlStreamWriter>

QString ULExportXhtml::sceneBreakOrnament()
{
    return QString(QChar(0x2766));
}

void ULExportXhtml::writeSpans(QXmlStreamWriter &xml, const QList<ULManuscriptSpan> &spans)
{
    for (const ULManuscriptSpan &span : spans) {
        if (span.text == u"\n") {
            xml.writeEmptyElement(QStringLiteral("br"));
            continue;
        }
        int opened = 0;
        const auto open = [&](unsigned style, const char *element) {
            if (span.style & style) {
                xml.writeStartElement(QLatin1String(element));
                ++opened;
            }
        };
        open(ULManuscriptSpan::Bold, "strong");
        open(ULManuscriptSpan::Italic, "em");
        open(ULManuscriptSpan::Strike, "del");
        open(ULManuscriptSpan::Code, "code");
        open(ULManuscriptSpan::Superscript, "sup");
        xml.writeCharacters(ULExporter::xmlSafe(span.text));
        while (opened-- > 0)
            xml.writeEndElement();
    }
}

namespace {

// The elements that hold a block, outermost first: its quotes, then for a list item each list
// level with the item of the level above, so that a nested list sits inside its item ("list" for
// a level of either kind), then for a table row its table.
QStringList containersOf(const ULManuscriptBlock &block)
{
    QStringList wanted;
    for (int i = 0; i < block.quoteDepth; ++i)
        wanted << QStringLiteral("blockquote");
    if (block.kind == ULManuscriptBlock::ListItem) {
        const QString list = block.number > 0 ? QStringLiteral("ol") : QStringLiteral("ul");
        for (int level = 1; level <= block.listDepth; ++level) {
            if (level > 1)
                wanted << QStringLiteral("li");
            wanted << (level == block.listDepth ? list : QStringLiteral("list"));
        }
    }
    // Table rows in a row are one table, which stays open over them.
    if (block.kind == ULManuscriptBlock::TableRow)
        wanted << QStringLiteral("table");
    return wanted;
}

// Closes the open elements the block is not in, and opens those it wants.
void openContainers(QXmlStreamWriter &xml, QStringList *open, const QStringList &wanted,
                    const ULManuscriptBlock &block)
{
    const auto same = [](const QString &a, const QString &b) {
        return a == b || (b == u"list" && (a == u"ul" || a == u"ol"));
    };
    qsizetype common = 0;
    while (common < open->size() && common < wanted.size() &&
           same(open->at(common), wanted.at(common)))
        ++common;
    // A list of the other kind at the same level starts a list of its own.
    while (open->size() > common) {
        xml.writeEndElement();
        open->removeLast();
    }
    for (qsizetype i = common; i < wanted.size(); ++i) {
        const QString element = wanted.at(i) == u"list" ? QStringLiteral("ul") : wanted.at(i);
        xml.writeStartElement(element);
        // A list that begins at 1914 shows 1914.
        if (element == u"ol" && i == wanted.size() - 1 && block.number != 1)
            xml.writeAttribute(QStringLiteral("start"), QString::number(block.number));
        *open << element;
    }
}

void writeElement(QXmlStreamWriter &xml, const QString &name, const QList<ULManuscriptSpan> &spans)
{
    xml.writeStartElement(name);
    ULExportXhtml::writeSpans(xml, spans);
    xml.writeEndElement();
}

void writeFigure(QXmlStreamWriter &xml, const ULManuscriptBlock &block,
                 const ULExportXhtml::ImageSource &imageSource)
{
    xml.writeStartElement(QStringLiteral("figure"));
    xml.writeEmptyElement(QStringLiteral("img"));
    xml.writeAttribute(QStringLiteral("src"), imageSource ? imageSource(block.image) : QString());
    xml.writeAttribute(QStringLiteral("alt"), ULExporter::xmlSafe(block.plainText()));
    if (!block.spans.isEmpty())
        writeElement(xml, QStringLiteral("figcaption"), block.spans);
    xml.writeEndElement();
}

// Writes the block inside its containers; a list item stays open (on `open`) for a list nested
// in it. Returns whether the next paragraph is the first after a break.
bool writeBlock(QXmlStreamWriter &xml, const ULManuscriptBlock &block, bool afterBreak,
                const ULExportXhtml::ImageSource &imageSource, QStringList *open)
{
    switch (block.kind) {
    case ULManuscriptBlock::SceneBreak:
        xml.writeStartElement(QStringLiteral("p"));
        xml.writeAttribute(QStringLiteral("class"), QStringLiteral("scene-break"));
        xml.writeCharacters(ULExportXhtml::sceneBreakOrnament());
        xml.writeEndElement();
        return true;
    case ULManuscriptBlock::Heading:
        writeElement(xml, QStringLiteral("h%1").arg(block.level), block.spans);
        return true;
    case ULManuscriptBlock::ListItem:
        xml.writeStartElement(QStringLiteral("li"));
        *open << QStringLiteral("li");
        ULExportXhtml::writeSpans(xml, block.spans);
        return false;
    case ULManuscriptBlock::CodeBlock:
        xml.writeStartElement(QStringLiteral("pre"));
        xml.writeCharacters(ULExporter::xmlSafe(block.plainText()));
        xml.writeEndElement();
        return false;
    case ULManuscriptBlock::TableRow:
        xml.writeStartElement(QStringLiteral("tr"));
        for (const QList<ULManuscriptSpan> &cell : block.cells)
            writeElement(xml, block.header ? QStringLiteral("th") : QStringLiteral("td"), cell);
        xml.writeEndElement();
        return true;
    case ULManuscriptBlock::Image:
        writeFigure(xml, block, imageSource);
        return true;
    case ULManuscriptBlock::Paragraph:
        xml.writeStartElement(QStringLiteral("p"));
        if (afterBreak && block.quoteDepth == 0)
            xml.writeAttribute(QStringLiteral("class"), QStringLiteral("first"));
        ULExportXhtml::writeSpans(xml, block.spans);
        xml.writeEndElement();
        return false;
    }
    return afterBreak;
}

} // namespace

void ULExportXhtml::writeBlocks(QXmlStreamWriter &xml, const QList<ULManuscriptBlock> &blocks,
                                const ImageSource &imageSource)
{
    QStringList open;
    bool afterBreak = true;
    for (const ULManuscriptBlock &block : blocks) {
        openContainers(xml, &open, containersOf(block), block);
        afterBreak = writeBlock(xml, block, afterBreak, imageSource, &open);
    }
    while (!open.isEmpty()) {
        xml.writeEndElement();
        open.removeLast();
    }
}
