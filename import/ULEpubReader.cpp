// EPUB: META-INF/container.xml names the package, whose spine gives the documents in reading
// order; each XHTML document's headings, paragraphs, emphasis and scene breaks.
#include "ULFileSystem.h"
#include "ULManuscriptReader.h"
#include "ULMarkdownRuns.h"
#include "ULZipReader.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// Turns the spine documents of an EPUB into one run of blocks, with footnotes filed by id.
// readEpub finds the package file, collects the manifest and spine from it, then gives each
// document's bytes to a single Parser. The parser descends recursively, passing emphasis, heading
// level and class down as arguments, while text gathers in m_runs until a block boundary makes
// endBlock cut it. Each document's blocks wait in a local list, so that one marked for skipping
// can be dropped whole. Note text gathers apart in m_footnote.
const QString Ops = QStringLiteral("http://www.idpf.org/2007/ops");

// The named entities of HTML that books carry without declaring them.
class Entities : public QXmlStreamEntityResolver
{
public:
    QString resolveUndeclaredEntity(const QString &name) override
    {
        static const QHash<QString, QString> known{
            {QStringLiteral("nbsp"), QString(QChar(0xA0))},
            {QStringLiteral("mdash"), QString(QChar(0x2014))},
            {QStringLiteral("ndash"), QString(QChar(0x2013))},
            {QStringLiteral("hellip"), QString(QChar(0x2026))},
            {QStringLiteral("laquo"), QString(QChar(0xAB))},
            {QStringLiteral("raquo"), QString(QChar(0xBB))},
            {QStringLiteral("lsquo"), QString(QChar(0x2018))},
            {QStringLiteral("rsquo"), QString(QChar(0x2019))},
            {QStringLiteral("ldquo"), QString(QChar(0x201C))},
            {QStringLiteral("rdquo"), QString(QChar(0x201D))},
            {QStringLiteral("thinsp"), QString(QChar(0x2009))},
            {QStringLiteral("copy"), QString(QChar(0xA9))},
        };
        // An unknown name becomes a space, because an entity left unresolved is an error that
        // would end the parsing there.
        return known.value(name, QStringLiteral(" "));
    }
};

// Makes an href a path inside the archive. With base "OEBPS/text", "../a%20b.xhtml#n1" loses its
// fragment, is decoded, and climbs one folder to give "OEBPS/a b.xhtml". The fragment is cut
// before decoding, so that an encoded # in a file name survives. A ".." at the root is ignored.
QString resolved(const QString &base, const QString &href)
{
    const QString decoded = QUrl::fromPercentEncoding(href.section(u'#', 0, 0).toUtf8());
    QStringList parts = base.isEmpty() ? QStringList() : base.split(u'/');
    for (const QString &part : decoded.split(u'/')) {
        if (part == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (!part.isEmpty() && part != u".") {
            parts << part;
        }
    }
    return parts.join(u'/');
}

// One instance serves the whole spine. m_blocks points at a list local to document() and is valid
// only during that call.
class Parser
{
public:
    explicit Parser(ULImportedDocument *document) : m_document(document) {}

    // One spine document; false when it is a cover, a title page or a table of contents.
    void document(const QByteArray &bytes)
    {
        QXmlStreamReader xml(bytes);
        Entities entities;
        xml.setEntityResolver(&entities);
        QList<ULImportBlock> blocks;
        m_blocks = &blocks;
        m_skipDocument = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"body") {
                element(xml, false, false);
                // Text left directly in the body after its last block has no end tag to cut it;
                // without this it would leak into the next document.
                endBlock(0, QString());
                break;
            }
        }
        // Only the blocks are dropped: footnotes met on the way are already in the document.
        if (m_skipDocument)
            return;
        // The break goes between two documents that both have something to show, so there is none
        // at the start and no pair around an empty document.
        if (!m_document->blocks.isEmpty() && !blocks.isEmpty())
            m_document->blocks.append({ULImportBlock::PageBreak, 0, {}, {}});
        m_document->blocks += blocks;
    }

private:
    static bool isBlock(QStringView name)
    {
        return name == u"p" || name == u"div" || name == u"li" || name == u"blockquote" ||
               name == u"section" || name == u"article" || name == u"dd" || name == u"dt" ||
               (name.size() == 2 && name.at(0) == u'h' && name.at(1) >= u'1' &&
                name.at(1) <= u'6');
    }

    // Closes the text gathered so far as one block, with the level and class of the element it
    // stood in. It is called at each block's start and end, so finding nothing to close is normal.
    // The runs are taken even then, and blank text between tags does not pile up.
    void endBlock(int level, const QString &cssClass)
    {
        const QString plain = m_runs.plain().simplified();
        const QString markdown = m_runs.takeMarkdown();
        if (plain.isEmpty() && !markdown.contains(QLatin1String("[^")))
            return;
        ULImportBlock block;
        // The quote mark goes into the Markdown only, and `plain` stays bare. Headings get none,
        // and nested quotes still get a single mark.
        block.markdown = m_quote > 0 && level == 0 ? QStringLiteral("> ") + markdown : markdown;
        block.plain = plain;
        // A heading level wins over the scene break tests. Otherwise a class containing "scene" is
        // enough, whatever the text is.
        if (level > 0) {
            block.kind = ULImportBlock::Heading;
            block.level = level;
        } else if (cssClass.contains(QLatin1String("scene")) ||
                   ULManuscriptReader::isSceneBreak(plain)) {
            block.kind = ULImportBlock::SceneBreak;
        }
        m_blocks->append(block);
    }

    // The element's content, until its end tag.
    void element(QXmlStreamReader &xml, bool italic, bool bold, int level = 0,
                 const QString &cssClass = QString())
    {
        // No deeper than a book ever nests its elements: a hostile file's thousands of levels
        // must not exhaust the stack.
        const Depth depth(&m_depth);
        // The depth is already counted for this element, so 200 levels are read and the 201st is
        // skipped. The reader ends on the element's end tag, as after a normal return, so the
        // caller needs no special case.
        if (m_depth > MaximumDepth) {
            xml.skipCurrentElement();
            return;
        }
        while (!xml.atEnd()) {
            xml.readNext();
            // Each child's end tag is consumed by a skip or a recursive call, so an end tag seen
            // here is this element's own.
            if (xml.isEndElement())
                return;
            if (xml.isCharacters()) {
                QString text = xml.text().toString();
                // A newline in the source is mere layout. The line breaks that count come from br,
                // which adds its own.
                text.replace(u'\n', u' ');
                if (m_inFootnote)
                    m_footnote.add(text, italic, bold);
                else
                    m_runs.add(text, italic && level == 0, bold && level == 0);
                continue;
            }
            if (!xml.isStartElement())
                continue;
            const QStringView name = xml.name();
            const QString type = xml.attributes().value(Ops, QStringLiteral("type")).toString();
            if (type.contains(QLatin1String("titlepage")) ||
                type.contains(QLatin1String("cover")) || type.contains(QLatin1String("toc"))) {
                // The flag acts only once document() has read to the end; until then the rest is
                // parsed as usual.
                m_skipDocument = true;
                xml.skipCurrentElement();
            } else if (name == u"aside" || type.contains(QLatin1String("footnote")) ||
                       type.contains(QLatin1String("endnote"))) {
                footnote(xml);
            } else if (name == u"a" && type.contains(QLatin1String("noteref"))) {
                // The fragment is the note's id: "notes.xhtml#fn3" gives [^fn3], matching the key
                // footnote() files it under. The link's own text, usually the number, is skipped,
                // since the reference replaces it.
                const QString href = xml.attributes().value(QStringLiteral("href")).toString();
                m_runs.addMarkdown(QStringLiteral("[^%1]").arg(href.section(u'#', -1)));
                xml.skipCurrentElement();
            } else if (name == u"script" || name == u"style" || name == u"nav" || name == u"img" ||
                       name == u"svg") {
                xml.skipCurrentElement();
            } else if (name == u"hr") {
                // Closes the text before the rule first, so that the scene break lands after it.
                endBlock(level, cssClass);
                m_blocks->append({ULImportBlock::SceneBreak, 0, {}, {}});
                xml.skipCurrentElement();
            } else if (name == u"br") {
                m_runs.add(QStringLiteral("\n"), italic, bold);
                xml.skipCurrentElement();
            } else if (isBlock(name)) {
                // Text standing directly in the parent becomes a block of its own: a div with
                // "Intro", a paragraph "One", then "end" gives three blocks in that order.
                endBlock(level, cssClass);
                // The level is the digit's distance from '0', so h2 gives 2; isBlock has let
                // through only h1 to h6. This, the class and the quote test are read before the
                // recursive call, which moves the reader on to other elements.
                const int own =
                    name.at(0) == u'h' && name.size() == 2 ? name.at(1).unicode() - u'0' : 0;
                const QString ownClass =
                    xml.attributes().value(QStringLiteral("class")).toString();
                const bool quote = name == u"blockquote";
                // Counted rather than flagged, so that leaving an inner quote does not end the
                // outer one. It rises after the text before the quote is closed and falls after
                // the quote's last text is, which keeps the mark on the right blocks.
                m_quote += quote;
                // A block without a level of its own keeps its parent's, so a paragraph inside an
                // h2 is still a level 2 heading.
                element(xml, italic, bold, own ? own : level, ownClass);
                endBlock(own ? own : level, ownClass);
                m_quote -= quote;
            } else if (name == u"em" || name == u"i" || name == u"cite") {
                element(xml, true, bold, level, cssClass);
            } else if (name == u"strong" || name == u"b") {
                element(xml, italic, true, level, cssClass);
            } else {
                // Elements without a meaning here, such as span, are transparent: their text is
                // kept with the formatting around it.
                element(xml, italic, bold, level, cssClass);
            }
        }
    }

    // While m_inFootnote is set, character data goes to m_footnote, which endBlock does not touch,
    // so a note of several paragraphs stays one text. A note without an id is dropped, as no
    // reference could name it.
    void footnote(QXmlStreamReader &xml)
    {
        const QString id = xml.attributes().value(QStringLiteral("id")).toString();
        m_inFootnote = true;
        element(xml, false, false);
        m_inFootnote = false;
        QString text = m_footnote.takeMarkdown();
        // The note's own number or back link at its start.
        text.remove(QRegularExpression(QStringLiteral(R"(^\s*\d+[.)]?\s*)")));
        if (!id.isEmpty())
            m_document->footnotes.insert(id, text.simplified());
    }

    // Lowers the counter on every way out of element(), the early return included.
    struct Depth
    {
        explicit Depth(int *d) : depth(d) { ++*depth; }
        ~Depth() { --*depth; }
        int *depth;
    };
    static constexpr int MaximumDepth = 200;

    ULImportedDocument *m_document;
    QList<ULImportBlock> *m_blocks = nullptr;
    int m_depth = 0;
    ULMarkdownRuns m_runs;
    ULMarkdownRuns m_footnote;
    bool m_inFootnote = false;
    int m_quote = 0;
    bool m_skipDocument = false;
};

} // namespace

bool ULManuscriptReader::readEpub(const QString &path, ULImportedDocument *document,
                                  ULError *error)
{
    ULZipReader zip;
    QByteArray container;
    if (!zip.open(path, error) ||
        !zip.read(QStringLiteral("META-INF/container.xml"), &container, error))
        return false;
    QString package;
    {
        QXmlStreamReader xml(container);
        // Stops at the first rootfile that names a path.
        while (!xml.atEnd() && package.isEmpty()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"rootfile")
                package = xml.attributes().value(QStringLiteral("full-path")).toString();
        }
    }
    QByteArray opf;
    if (package.isEmpty() || !zip.read(package, &opf, error))
        return false;
    // The manifest's hrefs are relative to the package's folder: "OEBPS/content.opf" gives
    // "OEBPS", and a package at the root gives an empty base.
    const QString base = package.contains(u'/') ? package.section(u'/', 0, -2) : QString();
    QHash<QString, QString> manifest;
    QSet<QString> navigation;
    QStringList spine;
    {
        QXmlStreamReader xml(opf);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            // The first title and creator with any text win; later ones are ignored.
            if (xml.name() == u"title" && document->title.isEmpty()) {
                document->title = xml.readElementText().simplified();
            } else if (xml.name() == u"creator" && document->author.isEmpty()) {
                document->author = xml.readElementText().simplified();
            } else if (xml.name() == u"item") {
                const QString id = a.value(QStringLiteral("id")).toString();
                manifest.insert(id, resolved(base, a.value(QStringLiteral("href")).toString()));
                // The navigation document is a list of links, so it is remembered here and passed
                // over in the spine.
                if (a.value(QStringLiteral("properties")).contains(QLatin1String("nav")))
                    navigation.insert(id);
            } else if (xml.name() == u"itemref" && a.value(QStringLiteral("linear")) != u"no") {
                spine << a.value(QStringLiteral("idref")).toString();
            }
        }
    }
    Parser parser(document);
    // Ids are looked up only now, with the manifest complete. A document that cannot be read is
    // passed over and the rest of the book still imports.
    for (const QString &id : spine) {
        QByteArray bytes;
        if (navigation.contains(id) || !zip.read(manifest.value(id), &bytes))
            continue;
        parser.document(bytes);
    }
    return true;
}
