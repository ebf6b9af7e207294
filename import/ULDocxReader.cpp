// DOCX: word/document.xml read with its styles (headings by style or outline level, emphasis
// by run or character style), page breaks, and word/footnotes.xml as Markdown footnotes.
#include "ULManuscriptReader.h"
#include "ULMarkdownRuns.h"
#include "ULStyleInheritance.h"
#include "ULZipReader.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <optional>

namespace {

// Turns the XML parts of a DOCX archive into the title, author, blocks and footnotes of a
// ULImportedDocument. The styles are gathered first, because Parser keeps a reference to that
// table and asks it for emphasis and heading levels. Parser walks the stream once, lets properties
// and runs pile up in its members, and makes a block of them at the outermost paragraph's end tag.
// Core properties are read before the body, so that a paragraph styled as a title fills only a
// title still empty. Footnotes go through the same class, one fresh instance per note, into a list
// instead of the blocks.
const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// What one style says by itself. An unset italic or bold means the style is silent, which is not
// the same as false: in addText a false found for the run's style hides the paragraph style's
// true, while an unset one lets it through. A headingLevel of 0 means no heading.
struct Style
{
    QString basedOn;
    int headingLevel = 0;
    bool isTitle = false;
    std::optional<bool> italic;
    std::optional<bool> bold;
};

using Styles = QHash<QString, Style>;

// A switch element counts as on by its mere presence: an i element without val gives true, one
// with val="0" or "off" gives false.
bool onValue(const QXmlStreamReader &xml)
{
    const QString v = xml.attributes().value(W, QStringLiteral("val")).toString();
    return v.isEmpty() || (v != u"0" && v != u"false" && v != u"off" && v != u"none");
}

QString val(const QXmlStreamReader &xml)
{
    return xml.attributes().value(W, QStringLiteral("val")).toString();
}

// Reads the stream flat, with `id` and `style` holding the style now open; it enters the table
// only at its end tag, once its children have all been seen.
Styles readStyles(const QByteArray &bytes)
{
    Styles styles;
    QXmlStreamReader xml(bytes);
    QString id;
    Style style;
    bool inRunProperties = false;
    // Group 2 is the level: "heading 2" gives 2 and "Titre3" gives 3, while "Heading 7" does not
    // match and leaves the level at 0.
    static const QRegularExpression headingName(
        QStringLiteral(R"(^(heading|titre|überschrift|título|titolo)\s*([1-6])$)"),
        QRegularExpression::CaseInsensitiveOption);
    while (!xml.atEnd()) {
        xml.readNext();
        const QStringView name = xml.name();
        if (xml.isStartElement()) {
            if (name == u"style") {
                id = xml.attributes().value(W, QStringLiteral("styleId")).toString();
                // A fresh value, so that nothing from the style before, or from run properties met
                // outside a style, carries over.
                style = Style();
            } else if (name == u"name") {
                const QString n = val(xml);
                const QRegularExpressionMatch m = headingName.match(n);
                if (m.hasMatch())
                    style.headingLevel = m.captured(2).toInt();
                if (n.compare(u"Title", Qt::CaseInsensitive) == 0 ||
                    n.compare(u"Titre", Qt::CaseInsensitive) == 0)
                    style.isTitle = true;
            } else if (name == u"basedOn") {
                style.basedOn = val(xml);
            } else if (name == u"outlineLvl") {
                // The file counts outline levels from 0: 0 becomes level 1 and 5 becomes 6, while
                // 9 becomes 10 and is ignored, which keeps a level found in the name. A title
                // stays out of the headings, which relies on its name element coming before this
                // one.
                const int level = val(xml).toInt() + 1;
                if (level >= 1 && level <= 6 && !style.isTitle)
                    style.headingLevel = level;
            } else if (name == u"rPr") {
                inRunProperties = true;
            } else if (inRunProperties && name == u"i") {
                style.italic = onValue(xml);
            } else if (inRunProperties && name == u"b") {
                style.bold = onValue(xml);
            }
        } else if (xml.isEndElement()) {
            if (name == u"rPr")
                inRunProperties = false;
            else if (name == u"style" && !id.isEmpty())
                styles.insert(id, style);
        }
    }
    return styles;
}

// The styles are held by reference and the document by pointer, so both must outlive the parser.
// Paragraph state is reset when an outermost paragraph starts and run state when a run starts; the
// text in m_runs is handed over when the paragraph ends.
class Parser
{
public:
    Parser(const Styles &styles, ULImportedDocument *document)
        : m_styles(styles), m_document(document)
    {
    }

    // The paragraphs of document.xml, or of one footnote (into `paragraphs`).
    void parse(QXmlStreamReader &xml, const QString &until, QStringList *paragraphs = nullptr)
    {
        // Null sends the paragraphs to the document's blocks. For a footnote the reader already
        // stands inside the element, so the first end tag named `until` is the note's own.
        m_paragraphs = paragraphs;
        while (!xml.atEnd()) {
            xml.readNext();
            const QStringView name = xml.name();
            if (xml.isEndElement() && name == until)
                return;
            if (xml.isStartElement()) {
                if (name == u"Fallback" || name == u"del" || name == u"instrText" ||
                    name == u"delText" || name == u"footnotes" ||
                    (name == u"footnote" && !paragraphs)) {
                    // Fallback repeats, for older programs, content already given in another form;
                    // the others are tracked deletions, field codes and notes, which are not
                    // running text. Skipping also consumes the end tag, so the loop never sees it.
                    xml.skipCurrentElement();
                } else if (name == u"p") {
                    // Paragraphs can nest, as in a text box. Only the outermost one starts and
                    // ends a block, so the inner text joins it.
                    if (m_depth++ == 0)
                        startParagraph();
                } else if (name == u"pStyle") {
                    m_paragraphStyle = val(xml);
                } else if (name == u"outlineLvl" && m_inParagraphProperties) {
                    m_outline = val(xml).toInt() + 1;
                } else if (name == u"pPr") {
                    m_inParagraphProperties = true;
                } else if (name == u"pageBreakBefore" && onValue(xml)) {
                    m_breakBefore = true;
                } else if (name == u"sectPr" && m_inParagraphProperties) {
                    // A section's properties inside a paragraph's mark that paragraph as the
                    // section's last, hence a break after it. Those of the final section stand
                    // outside any paragraph and add none.
                    m_breakAfter = true;
                } else if (name == u"r") {
                    // Direct formatting belongs to one run; without this reset an italic run would
                    // slant the ones after it.
                    m_runStyle.clear();
                    m_italic.reset();
                    m_bold.reset();
                } else if (name == u"rStyle") {
                    m_runStyle = val(xml);
                } else if (name == u"i" && !m_inParagraphProperties) {
                    // Inside paragraph properties an i or b formats the paragraph mark, not the
                    // text.
                    m_italic = onValue(xml);
                } else if (name == u"b" && !m_inParagraphProperties) {
                    m_bold = onValue(xml);
                } else if (name == u"t") {
                    addText(xml.readElementText());
                } else if (name == u"tab") {
                    // Inside paragraph properties a tab element defines a tab stop and is no
                    // character.
                    if (!m_inParagraphProperties)
                        addText(QStringLiteral(" "));
                } else if (name == u"br" || name == u"cr") {
                    const QString type =
                        xml.attributes().value(W, QStringLiteral("type")).toString();
                    if (type == u"page") {
                        // A block cannot be split, so the break goes to the nearer edge: before
                        // the paragraph while it has no text yet, otherwise after the whole of it.
                        if (m_runs.isEmpty())
                            m_breakBefore = true;
                        else
                            m_breakAfter = true;
                    } else if (type != u"column") {
                        addText(QStringLiteral("\n"));
                    }
                } else if (name == u"noBreakHyphen") {
                    addText(QString(QChar(0x2011)));
                } else if (name == u"footnoteReference") {
                    // The id must stay as written, since readFootnotes files the note under the
                    // same one.
                    const QString id = xml.attributes().value(W, QStringLiteral("id")).toString();
                    m_runs.addMarkdown(QStringLiteral("[^%1]").arg(id));
                }
            } else if (xml.isEndElement()) {
                if (name == u"pPr")
                    m_inParagraphProperties = false;
                else if (name == u"p" && --m_depth == 0)
                    endParagraph();
            }
        }
    }

private:
    void startParagraph()
    {
        m_paragraphStyle.clear();
        m_outline = 0;
        m_breakBefore = m_breakAfter = false;
    }

    void addText(const QString &text)
    {
        // The first source with an answer wins: the run's own switch, its character style, the
        // paragraph's style, then false. In an italic paragraph style, a run with i set to "0" has
        // m_italic holding false, so its text comes out upright.
        const auto italic =
            m_italic ? m_italic : ULInheritedStyleValue(m_styles, m_runStyle, [](const Style &s) {
                return s.italic;
            });
        const auto paragraphItalic = ULInheritedStyleValue(
            m_styles, m_paragraphStyle, [](const Style &s) { return s.italic; });
        const auto bold = m_bold ? m_bold
                                 : ULInheritedStyleValue(m_styles, m_runStyle,
                                                         [](const Style &s) { return s.bold; });
        const auto paragraphBold = ULInheritedStyleValue(m_styles, m_paragraphStyle,
                                                         [](const Style &s) { return s.bold; });
        const int level = headingLevel();
        // A heading's own bold is the style's, not emphasis.
        m_runs.add(text, italic.value_or(paragraphItalic.value_or(false)) && level == 0,
                   bold.value_or(paragraphBold.value_or(false)) && level == 0);
    }

    int headingLevel() const
    {
        // The paragraph's own outline level wins over its style's. A value of 10, from outlineLvl
        // 9, falls through to the style.
        if (m_outline >= 1 && m_outline <= 6)
            return m_outline;
        const int level =
            ULInheritedStyleValue(m_styles, m_paragraphStyle, [](const Style &s) {
                // A 0 is turned into an unset value, so that it reads as no answer rather than as
                // a level.
                return s.headingLevel ? std::optional<int>(s.headingLevel) : std::nullopt;
            }).value_or(0);
        return level;
    }

    void endParagraph()
    {
        const bool title = ULInheritedStyleValue(m_styles, m_paragraphStyle, [](const Style &s) {
                               return s.isTitle ? std::optional<bool>(true) : std::nullopt;
                           }).value_or(false);
        // The plain text is read before takeMarkdown hands the runs over; nothing else here
        // empties m_runs between paragraphs.
        const QString plain = m_runs.plain().simplified();
        const QString markdown = m_runs.takeMarkdown();
        if (m_paragraphs) {
            // A note keeps only its text: titles, headings and page breaks do not apply to it.
            if (!markdown.isEmpty())
                m_paragraphs->append(markdown);
            return;
        }
        if (m_breakBefore)
            m_document->blocks.append({ULImportBlock::PageBreak, 0, {}, {}});
        // The first title paragraph becomes the document's title and leaves the blocks. If the
        // core properties gave a title already, it stays in the text as a block. Empty paragraphs
        // are dropped, though their page breaks are kept, and one holding nothing but a note
        // reference survives by the second test.
        if (title && m_document->title.isEmpty() && !plain.isEmpty()) {
            m_document->title = plain;
        } else if (!plain.isEmpty() || markdown.contains(QLatin1String("[^"))) {
            ULImportBlock block;
            const int level = headingLevel();
            if (level > 0) {
                block.kind = ULImportBlock::Heading;
                block.level = level;
            } else if (ULManuscriptReader::isSceneBreak(plain)) {
                block.kind = ULImportBlock::SceneBreak;
            }
            block.markdown = markdown;
            block.plain = plain;
            m_document->blocks.append(block);
        }
        if (m_breakAfter)
            m_document->blocks.append({ULImportBlock::PageBreak, 0, {}, {}});
    }

    const Styles &m_styles;
    ULImportedDocument *m_document;
    QStringList *m_paragraphs = nullptr;
    ULMarkdownRuns m_runs;
    int m_depth = 0;
    QString m_paragraphStyle;
    QString m_runStyle;
    int m_outline = 0;
    bool m_inParagraphProperties = false;
    bool m_breakBefore = false;
    bool m_breakAfter = false;
    std::optional<bool> m_italic;
    std::optional<bool> m_bold;
};

void readFootnotes(const QByteArray &bytes, const Styles &styles, ULImportedDocument *document)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"footnote")
            continue;
        const QString type = xml.attributes().value(W, QStringLiteral("type")).toString();
        const QString id = xml.attributes().value(W, QStringLiteral("id")).toString();
        // Other types are the separator lines drawn above notes, not notes of the writer's.
        if (!type.isEmpty() && type != u"normal") {
            xml.skipCurrentElement();
            continue;
        }
        QStringList paragraphs;
        Parser parser(styles, document);
        parser.parse(xml, QStringLiteral("footnote"), &paragraphs);
        // A note is a single string, so its paragraphs are joined by spaces.
        document->footnotes.insert(id, paragraphs.join(u' ').trimmed());
    }
}

// Runs before the body is parsed; an empty title here still leaves room for the one styled in the
// text.
void readCore(const QByteArray &bytes, ULImportedDocument *document)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"title")
            document->title = xml.readElementText().simplified();
        else if (xml.name() == u"creator")
            document->author = xml.readElementText().simplified();
    }
}

} // namespace

bool ULManuscriptReader::readDocx(const QString &path, ULImportedDocument *document,
                                  ULError *error)
{
    ULZipReader zip;
    QByteArray body;
    // Only the body is required. The other parts are read without `error`, so a document lacking
    // them still imports.
    if (!zip.open(path, error) || !zip.read(QStringLiteral("word/document.xml"), &body, error))
        return false;
    QByteArray bytes;
    Styles styles;
    if (zip.read(QStringLiteral("word/styles.xml"), &bytes))
        styles = readStyles(bytes);
    QByteArray core;
    if (zip.read(QStringLiteral("docProps/core.xml"), &core))
        readCore(core, document);
    QXmlStreamReader xml(body);
    Parser parser(styles, document);
    parser.parse(xml, QStringLiteral("document"));
    if (zip.read(QStringLiteral("word/footnotes.xml"), &bytes))
        readFootnotes(bytes, styles, document);
    return true;
}
