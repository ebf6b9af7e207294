// ODT: content.xml with the styles of both content.xml and styles.xml (emphasis by text style,
// page breaks by paragraph style, headings by outline level), notes as Markdown footnotes.
#include "ULManuscriptReader.h"
#include "ULMarkdownRuns.h"
#include "ULStyleInheritance.h"
#include "ULZipReader.h"

#include <QXmlStreamReader>

#include <optional>

namespace {

const QString Text = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString StyleNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString Fo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");

// What one named style sets by itself; values it leaves open are looked up through basedOn when a
// paragraph or span is read.
struct Style
{
    QString basedOn; // its parent style
    // Unset differs from false: unset passes the question to the parent style, false switches the
    // parent's italic off.
    std::optional<bool> italic;
    std::optional<bool> bold;
    bool breakBefore = false;
    bool breakAfter = false;
    int outlineLevel = 0;
    bool isTitle = false;
};

using Styles = QHash<QString, Style>;

// Adds the styles of one XML part to the map. It runs once for styles.xml and once for
// content.xml, and a name met again replaces the earlier entry.
void readStyles(const QByteArray &bytes, Styles *styles)
{
    QXmlStreamReader xml(bytes);
    // The style whose element is open. Properties found while it is empty, such as those of a
    // default style, are passed over.
    QString current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == u"style" && xml.namespaceUri() == StyleNs) {
                current = a.value(StyleNs, QStringLiteral("name")).toString();
                Style &s = (*styles)[current];
                // Starts afresh, so that nothing of an earlier style with this name shows through.
                s = Style();
                s.basedOn = a.value(StyleNs, QStringLiteral("parent-style-name")).toString();
                s.outlineLevel = a.value(StyleNs, QStringLiteral("default-outline-level")).toInt();
                s.isTitle = current == u"Title";
            } else if (xml.name() == u"text-properties" && !current.isEmpty()) {
                Style &s = (*styles)[current];
                const QString fontStyle = a.value(Fo, QStringLiteral("font-style")).toString();
                if (!fontStyle.isEmpty())
                    s.italic = fontStyle == u"italic" || fontStyle == u"oblique";
                // The weight may be a word or a number: "bold" and "700" give true, while "normal"
                // converts to 0 and gives an explicit false.
                const QString weight = a.value(Fo, QStringLiteral("font-weight")).toString();
                if (!weight.isEmpty())
                    s.bold = weight == u"bold" || weight.toInt() >= 600;
            } else if (xml.name() == u"paragraph-properties" && !current.isEmpty()) {
                Style &s = (*styles)[current];
                s.breakBefore = a.value(Fo, QStringLiteral("break-before")) == u"page";
                s.breakAfter = a.value(Fo, QStringLiteral("break-after")) == u"page";
            }
        } else if (xml.isEndElement() && xml.name() == u"style") {
            current.clear();
        }
    }
}

// Walks the document's body and appends its blocks. All methods share one stream reader:
// paragraph, runs and note each start on an element's start tag and leave the reader on its end
// tag, so the caller can simply read on. The styles are held by reference and must outlive the
// parser.
class Parser
{
public:
    Parser(const Styles &styles, ULImportedDocument *document)
        : m_styles(styles), m_document(document)
    {
    }

    // Lists, sections and other containers are not matched, so the loop walks into them and finds
    // their paragraphs in reading order. Skipped elements lose their paragraphs too, such as the
    // deleted text kept among tracked changes.
    void body(QXmlStreamReader &xml)
    {
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const QStringView name = xml.name();
            if (xml.namespaceUri() == Text && (name == u"p" || name == u"h"))
                paragraph(xml, nullptr);
            else if (name == u"tracked-changes" || name == u"frame" || name == u"annotation" ||
                     name == u"sequence-decls" || name == u"table-of-content")
                xml.skipCurrentElement();
        }
    }

private:
    std::optional<bool> italicOf(const QString &style) const
    {
        return ULInheritedStyleValue(m_styles, style, [](const Style &s) { return s.italic; });
    }
    std::optional<bool> boldOf(const QString &style) const
    {
        return ULInheritedStyleValue(m_styles, style, [](const Style &s) { return s.bold; });
    }
    // A false flag counts as unset, so the search goes on to the parent: a style based on "Title"
    // is a title too.
    bool flagOf(const QString &style, bool Style::*flag) const
    {
        return ULInheritedStyleValue(m_styles, style,
                                     [flag](const Style &s) {
                                         return s.*flag ? std::optional<bool>(true) : std::nullopt;
                                     })
            .value_or(false);
    }

    // The runs of a text:p or text:h, spans within spans, until its end.
    void runs(QXmlStreamReader &xml, ULMarkdownRuns &out, bool italic, bool bold, bool heading)
    {
        // Spans within spans go no deeper than a word processor ever nests them: a hostile
        // file's thousands of levels must not exhaust the stack.
        const Depth depth(&m_depth);
        // The counter lives in the parser, so paragraphs inside notes add to the same depth. The
        // 201st nested call skips its element, which leaves the reader on the end tag just as a
        // normal return does.
        if (m_depth > MaximumDepth) {
            xml.skipCurrentElement();
            return;
        }
        while (!xml.atEnd()) {
            xml.readNext();
            // Every child element is read to its own end below, so an end tag seen here closes the
            // element this call was made for.
            if (xml.isEndElement())
                return;
            if (xml.isCharacters()) {
                // A newline in the XML text is mere white space; only a line-break element makes a
                // real one. Headings drop emphasis.
                out.add(xml.text().toString().replace(u'\n', u' '), italic && !heading,
                        bold && !heading);
                continue;
            }
            if (!xml.isStartElement())
                continue;
            const QStringView name = xml.name();
            if (name == u"span" || name == u"a") {
                const QString style =
                    xml.attributes().value(Text, QStringLiteral("style-name")).toString();
                // A span whose style says nothing about italic or bold keeps what surrounds it. A
                // link without a style name does the same, as the lookup of an empty name gives no
                // value.
                runs(xml, out, italicOf(style).value_or(italic), boldOf(style).value_or(bold),
                     heading);
            } else if (name == u"s") {
                // A missing count converts to 0 and is raised to one blank; a count of 5000 is cut
                // to 1000, so that a few bytes cannot ask for a huge string.
                const int count =
                    std::clamp(xml.attributes().value(Text, QStringLiteral("c")).toInt(), 1, 1000);
                // The heading test is not needed for blanks: they join the run before them or are
                // written without marks.
                out.add(QString(count, u' '), italic, bold);
                xml.skipCurrentElement();
            } else if (name == u"tab") {
                out.add(QStringLiteral(" "), italic, bold);
                xml.skipCurrentElement();
            } else if (name == u"line-break") {
                out.add(QStringLiteral("\n"), italic, bold);
                xml.skipCurrentElement();
            } else if (name == u"note") {
                note(xml, out);
            } else {
                // Bookmarks, soft page breaks, frames, annotations, fields: their text (a
                // field's shown value) stays, their marks go.
                if (name == u"annotation" || name == u"frame" || name == u"note-citation")
                    xml.skipCurrentElement();
                else
                    runs(xml, out, italic, bold, heading);
            }
        }
    }

    // Notes are numbered by the parser's own counter in order of appearance, and the file's
    // citation is skipped. That keeps the labels unique, which matters because they are the keys
    // of the footnotes map.
    void note(QXmlStreamReader &xml, ULMarkdownRuns &out)
    {
        const QString label = QString::number(++m_notes);
        QStringList paragraphs;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == u"note")
                break;
            // The note's paragraphs go into a local list rather than the document's blocks; their
            // text is joined with blanks into one footnote.
            if (xml.isStartElement() && xml.name() == u"note-citation")
                xml.skipCurrentElement();
            else if (xml.isStartElement() && (xml.name() == u"p" || xml.name() == u"h"))
                paragraph(xml, &paragraphs);
        }
        out.addMarkdown(QStringLiteral("[^%1]").arg(label));
        m_document->footnotes.insert(label, paragraphs.join(u' ').trimmed());
    }

    // With a null list the paragraph becomes a block of the document. Otherwise only its Markdown
    // goes into the list, and title, page breaks and scene breaks are left aside.
    void paragraph(QXmlStreamReader &xml, QStringList *into)
    {
        const bool heading = xml.name() == u"h";
        const QString style =
            xml.attributes().value(Text, QStringLiteral("style-name")).toString();
        int level =
            heading ? xml.attributes().value(Text, QStringLiteral("outline-level")).toInt() : 0;
        // A heading with no readable level counts as level 1, since 0 marks a body paragraph
        // further down.
        if (heading && level == 0)
            level = 1;
        ULMarkdownRuns out;
        runs(xml, out, italicOf(style).value_or(false), boldOf(style).value_or(false), heading);
        // Must come before takeMarkdown, which empties the plain text as well.
        const QString plain = out.plain().simplified();
        const QString markdown = out.takeMarkdown();
        if (into) {
            if (!markdown.isEmpty())
                into->append(markdown);
            return;
        }
        // Added even when the paragraph is empty, because a blank paragraph may be there just to
        // carry the break.
        if (flagOf(style, &Style::breakBefore))
            m_document->blocks.append({ULImportBlock::PageBreak, 0, {}, {}});
        // The first non-empty title paragraph fills a title that the metadata left empty and adds
        // no block. Once a title is known, such paragraphs stay in the text as ordinary blocks.
        if (flagOf(style, &Style::isTitle) && m_document->title.isEmpty() && !plain.isEmpty()) {
            // A paragraph holding only a note reference has no plain text, so the Markdown is
            // searched for the reference to keep it.
            m_document->title = plain;
        } else if (!plain.isEmpty() || markdown.contains(QLatin1String("[^"))) {
            ULImportBlock block;
            block.markdown = markdown;
            block.plain = plain;
            // The level is tested first, so a heading made only of "* * *" stays a heading.
            // Markdown has six levels, so level 9 becomes 6.
            if (level > 0) {
                block.kind = ULImportBlock::Heading;
                block.level = std::min(level, 6);
            } else if (ULManuscriptReader::isSceneBreak(plain)) {
                block.kind = ULImportBlock::SceneBreak;
            }
            m_document->blocks.append(block);
        }
        if (flagOf(style, &Style::breakAfter))
            m_document->blocks.append({ULImportBlock::PageBreak, 0, {}, {}});
    }

    // Counts one level for as long as it is in scope, so that each return from runs takes the
    // level back.
    struct Depth
    {
        explicit Depth(int *d) : depth(d) { ++*depth; }
        ~Depth() { --*depth; }
        int *depth;
    };
    static constexpr int MaximumDepth = 200;

    const Styles &m_styles;
    ULImportedDocument *m_document;
    int m_notes = 0;
    int m_depth = 0;
};

// The initial creator wins over the creator, which in ODF names whoever last changed the file. It
// is applied after the loop because the two may come in either order.
void readMeta(const QByteArray &bytes, ULImportedDocument *document)
{
    QXmlStreamReader xml(bytes);
    QString initialCreator;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"title")
            document->title = xml.readElementText().simplified();
        else if (xml.name() == u"initial-creator")
            initialCreator = xml.readElementText().simplified();
        else if (xml.name() == u"creator" && document->author.isEmpty())
            document->author = xml.readElementText().simplified();
    }
    if (!initialCreator.isEmpty())
        document->author = initialCreator;
}

} // namespace

// Only content.xml is required; without the other two parts the styles or metadata just stay
// unset. The metadata must be read before the body, since paragraph checks whether a title is
// already known.
bool ULManuscriptReader::readOdt(const QString &path, ULImportedDocument *document, ULError *error)
{
    ULZipReader zip;
    QByteArray content;
    if (!zip.open(path, error) || !zip.read(QStringLiteral("content.xml"), &content, error))
        return false;
    Styles styles;
    QByteArray bytes;
    if (zip.read(QStringLiteral("styles.xml"), &bytes))
        readStyles(bytes, &styles);
    // Read after styles.xml, so that the content's own styles win where names are equal.
    readStyles(content, &styles);
    if (zip.read(QStringLiteral("meta.xml"), &bytes))
        readMeta(bytes, document);
    QXmlStreamReader xml(content);
    // The condition itself moves the reader, past the style definitions and up to the body element
    // named "text", which lies outside the Text namespace.
    while (!xml.atEnd() && !(xml.readNext() == QXmlStreamReader::StartElement &&
                             xml.name() == u"text" && xml.namespaceUri() != Text)) {
    }
    Parser parser(styles, document);
    parser.body(xml);
    return true;
}
