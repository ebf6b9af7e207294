/*
 * Turns a manuscript into an EPUB 3 book held in memory: a zip of XHTML pages, a style sheet,
 * pictures and the XML that ties them together. EpubWriter::write() reads the cover first, then
 * adds the container files, the pages and, last, the contents tables and the package document.
 * xhtmlPage() frames the XHTML pages and calls back for their body. The names from imageName() and
 * chapterFile() are shared by the archive entries, the links and the manifest, which must agree.
 * Nothing is kept between exports.
 */
#include "ULErrorCode.h"
#include "ULExportWriters.h"
#include "ULExportXhtml.h"
#include "ULFileSystem.h"
#include "ULZipArchive.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QImageReader>
#include <QXmlStreamWriter>

namespace {

// The classes title-page and cover are set by write() on its pages, so a rename must be made in
// both places. A plain h1 opens a new page, which suits chapters; the more specific rule for
// .title-page h1 overrides that.
const char EbookStyle[] =
    "body { font-family: Georgia, serif; line-height: 1.5; margin: 0 5%; color: #2b2621; }\n"
    "h1 { font-size: 1.6em; text-align: center; margin: 3em 0 2em; line-height: 1.25;"
    " page-break-before: always; }\n"
    "h2, h3, h4, h5, h6 { font-size: 1.1em; margin: 1.4em 0 .6em; line-height: 1.25; }\n"
    "p { margin: 0; text-indent: 1.5em; text-align: justify; }\n"
    "p.first { text-indent: 0; }\n"
    "p.scene-break { text-indent: 0; text-align: center; margin: 1em 0; color: #9e3434; }\n"
    "blockquote { margin: .8em 1.5em; font-style: italic; }\n"
    "blockquote p { text-indent: 0; }\n"
    "ul, ol { margin: .6em 0 .6em 1.5em; padding: 0; }\n"
    "pre, code { font-family: monospace; font-size: .9em; }\n"
    "pre { white-space: pre-wrap; }\n"
    "del { color: #8c8070; }\n"
    ".title-page { text-align: center; margin-top: 30%; }\n"
    ".title-page h1 { page-break-before: avoid; margin: 0 0 1em; font-size: 2em; }\n"
    ".title-page p { text-indent: 0; text-align: center; font-size: 1.2em; }\n"
    ".cover { margin: 0; padding: 0; text-align: center; }\n"
    ".cover img { max-width: 100%; max-height: 100%; }\n"
    "figure { margin: 1em 0; text-align: center; }\n"
    "figure img { max-width: 100%; }\n"
    "figcaption { font-size: .9em; font-style: italic; }\n"
    "table { border-collapse: collapse; margin: 1em auto; }\n"
    "th, td { border: 1px solid #c9b994; padding: .2em .5em; text-align: left; }\n";

// Builds one complete page, with the body callback filling the middle through the same writer. The
// callback runs before this function returns, so callers may capture locals by reference. It must
// close exactly the elements it opens, since the end calls after it count on body being the
// innermost open element.
QByteArray xhtmlPage(const ULManuscript &book, const QString &title,
                     const std::function<void(QXmlStreamWriter &)> &body)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE html>"));
    xml.writeStartElement(QStringLiteral("html"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/1999/xhtml"));
    // The pages write epub:type as a ready-made qualified name; without this declaration the
    // prefix would be unbound and a namespace-aware parser would reject the page.
    xml.writeNamespace(QStringLiteral("http://www.idpf.org/2007/ops"), QStringLiteral("epub"));
    xml.writeAttribute(QStringLiteral("xml:lang"), book.language);
    xml.writeAttribute(QStringLiteral("lang"), book.language);
    xml.writeStartElement(QStringLiteral("head"));
    xml.writeTextElement(QStringLiteral("title"), ULExporter::xmlSafe(title));
    xml.writeEmptyElement(QStringLiteral("link"));
    xml.writeAttribute(QStringLiteral("rel"), QStringLiteral("stylesheet"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("text/css"));
    // A relative link, which works because the pages are stored in OEBPS/ beside style.css.
    xml.writeAttribute(QStringLiteral("href"), QStringLiteral("style.css"));
    // Closes head: link was written as an empty element and takes no end call of its own. The same
    // holds for every writeEmptyElement() below, whose attributes must follow it directly.
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("body"));
    body(xml);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// The three fields must describe the same data: the extension names the archive entry, the img
// source and the manifest item, and that item declares the media type.
struct Cover
{
    QByteArray bytes;
    QString mediaType;
    QString extension;
};

// The notebook's cover as an e-book can carry it: JPEG, PNG and GIF as they are, any other
// picture turned into PNG. False when the file is no picture at all.
bool readCover(const QString &path, Cover *cover, ULError *error)
{
    QByteArray bytes;
    if (!ULFileSystem::readFile(path, &bytes, error))
        return false;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Detected from the bytes, as a QBuffer carries no file name: a PNG saved as cover.jpg is
    // stored as cover.png with image/png.
    const QByteArray format = reader.format().toLower();
    QSize size = reader.size();
    if (format.isEmpty() || !size.isValid() || size.isEmpty()) {
        ULSetError(error, ULError::program(ULErrorCode::ImageTypeNotAccepted,
                                           QStringLiteral("%1: the cover is not a picture")
                                               .arg(ULFileSystem::readablePath(path))));
        return false;
    }
    if (format == "jpeg" || format == "jpg") {
        *cover = {bytes, QStringLiteral("image/jpeg"), QStringLiteral("jpg")};
    } else if (format == "png" || format == "gif") {
        *cover = {bytes, QStringLiteral("image/") + QString::fromLatin1(format),
                  QString::fromLatin1(format)};
    } else {
        // Only a picture that needs converting is decoded in full. A null image means that
        // decoding failed although the header gave a format and a size.
        const QImage image = reader.read();
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        if (image.isNull() || !image.save(&out, "PNG")) {
            ULSetError(error, ULError::program(ULErrorCode::ImageTypeNotAccepted,
                                               QStringLiteral("%1: the cover is not a picture")
                                                   .arg(ULFileSystem::readablePath(path))));
            return false;
        }
        *cover = {png, QStringLiteral("image/png"), QStringLiteral("png")};
    }
    return true;
}

// Holds no state, so one writer can export several books in turn; the static helpers see only what
// write() passes them.
class EpubWriter : public ULExportWriter
{
public:
    // Assembles the archive in one pass and hands over file only to finish() at the end, so an
    // early return leaves it untouched. An empty cover path means a book without a cover, while a
    // path that cannot be read as a picture fails the whole export before any entry is built.
    bool write(const ULManuscript &book, const ULExportOptions &, QByteArray *file, ULError *error,
               const ULExportProgress &progress) override
    {
        Cover cover;
        const bool hasCover = !book.coverPath.isEmpty();
        if (hasCover && !readCover(book.coverPath, &cover, error))
            return false;

        ULZipArchive zip;
        // The container's type must come first and uncompressed, for readers that sniff it.
        zip.add(QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip"), true);
        // A reader looks for this fixed path first, to learn where content.opf is.
        zip.add(QStringLiteral("META-INF/container.xml"), containerXml());
        zip.add(QStringLiteral("OEBPS/style.css"), QByteArray(EbookStyle));
        // Gives the block writer a picture's address relative to the page. An index outside
        // book.images yields an empty string instead of reaching images.at(), which demands a
        // valid one.
        const auto imageFile = [&book](int index) {
            return index >= 0 && index < book.images.size() ? imageName(book, index) : QString();
        };
        // Pictures are stored whether or not a chapter shows them, because opf() lists all of
        // book.images; the two loops must cover the same set.
        for (int i = 0; i < book.images.size(); ++i)
            zip.add(QStringLiteral("OEBPS/") + imageName(book, i), book.images.at(i).bytes);
        if (hasCover) {
            zip.add(QStringLiteral("OEBPS/cover.") + cover.extension, cover.bytes);
            zip.add(QStringLiteral("OEBPS/cover.xhtml"),
                    xhtmlPage(book, book.title, [&](QXmlStreamWriter &xml) {
                        xml.writeStartElement(QStringLiteral("div"));
                        xml.writeAttribute(QStringLiteral("class"), QStringLiteral("cover"));
                        xml.writeEmptyElement(QStringLiteral("img"));
                        xml.writeAttribute(QStringLiteral("src"),
                                           QStringLiteral("cover.") + cover.extension);
                        xml.writeAttribute(QStringLiteral("alt"), ULExporter::xmlSafe(book.title));
                        xml.writeEndElement();
                    }));
        }
        zip.add(QStringLiteral("OEBPS/title.xhtml"),
                xhtmlPage(book, book.title, [&](QXmlStreamWriter &xml) {
                    xml.writeStartElement(QStringLiteral("section"));
                    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("title-page"));
                    xml.writeAttribute(QStringLiteral("epub:type"), QStringLiteral("titlepage"));
                    xml.writeTextElement(QStringLiteral("h1"), ULExporter::xmlSafe(book.title));
                    if (!book.author.isEmpty())
                        xml.writeTextElement(QStringLiteral("p"),
                                             ULExporter::xmlSafe(book.author));
                    xml.writeEndElement();
                }));
        const int total = int(book.chapters.size());
        for (int i = 0; i < total; ++i) {
            const ULManuscriptChapter &chapter = book.chapters.at(i);
            zip.add(QStringLiteral("OEBPS/") + chapterFile(i),
                    xhtmlPage(book, chapter.title, [&](QXmlStreamWriter &xml) {
                        xml.writeStartElement(QStringLiteral("section"));
                        xml.writeAttribute(QStringLiteral("epub:type"), QStringLiteral("chapter"));
                        xml.writeTextElement(QStringLiteral("h1"),
                                             ULExporter::xmlSafe(chapter.title));
                        ULExportXhtml::writeBlocks(xml, chapter.blocks, imageFile);
                        xml.writeEndElement();
                    }));
            // Called after each finished chapter, counting from 1: three chapters report 1, 2 and
            // 3 of 3, and a book without chapters reports nothing. An empty callback is skipped. A
            // false answer, even to the last report, abandons the archive and leaves a
            // default-constructed error, where a refused cover sets a program error.
            if (progress && !progress(i + 1, total)) {
                ULSetError(error, ULError());
                return false;
            }
        }
        zip.add(QStringLiteral("OEBPS/nav.xhtml"), navXhtml(book));
        zip.add(QStringLiteral("OEBPS/toc.ncx"), ncx(book));
        // A null pointer makes opf() leave out the cover's metadata, its two manifest items and
        // its spine entry. It has to follow hasCover, or the manifest would name files that the
        // archive lacks.
        zip.add(QStringLiteral("OEBPS/content.opf"), opf(book, hasCover ? &cover : nullptr));
        return zip.finish(file, error);
    }

private:
    // The path is relative to OEBPS/ and numbered from 1: index 0 with the extension png gives
    // images/image-1.png. The index is not checked here, so callers keep it in range.
    static QString imageName(const ULManuscript &book, int index)
    {
        return QStringLiteral("images/image-%1.%2")
            .arg(index + 1)
            .arg(book.images.at(index).extension);
    }

    // Pads the number to at least three digits: index 0 gives chapter-001.xhtml, index 41 gives
    // chapter-042.xhtml, and index 999 grows to chapter-1000.xhtml, so the names stay distinct.
    static QString chapterFile(int index)
    {
        return QStringLiteral("chapter-%1.xhtml").arg(index + 1, 3, 10, QLatin1Char('0'));
    }

    static QByteArray containerXml()
    {
        QByteArray bytes;
        QXmlStreamWriter xml(&bytes);
        xml.writeStartDocument();
        xml.writeStartElement(QStringLiteral("container"));
        xml.writeDefaultNamespace(
            QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:container"));
        xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        xml.writeStartElement(QStringLiteral("rootfiles"));
        xml.writeEmptyElement(QStringLiteral("rootfile"));
        // Counted from the root of the archive, unlike the links in the other files, which start
        // from OEBPS/.
        xml.writeAttribute(QStringLiteral("full-path"), QStringLiteral("OEBPS/content.opf"));
        xml.writeAttribute(QStringLiteral("media-type"),
                           QStringLiteral("application/oebps-package+xml"));
        // Also closes rootfiles and container, still open here; ncx() and opf() end their last
        // elements the same way.
        xml.writeEndDocument();
        return bytes;
    }

    // Writes the EPUB 3 contents page, a flat list with one link per chapter in reading order. The
    // epub:type value toc is what marks the list as the table of contents for a reader.
    static QByteArray navXhtml(const ULManuscript &book)
    {
        const QString heading = ULBookText(book, "Contents");
        return xhtmlPage(book, heading, [&](QXmlStreamWriter &xml) {
            xml.writeStartElement(QStringLiteral("nav"));
            xml.writeAttribute(QStringLiteral("epub:type"), QStringLiteral("toc"));
            xml.writeAttribute(QStringLiteral("id"), QStringLiteral("toc"));
            xml.writeTextElement(QStringLiteral("h1"), heading);
            xml.writeStartElement(QStringLiteral("ol"));
            for (int i = 0; i < book.chapters.size(); ++i) {
                xml.writeStartElement(QStringLiteral("li"));
                xml.writeStartElement(QStringLiteral("a"));
                xml.writeAttribute(QStringLiteral("href"), chapterFile(i));
                xml.writeCharacters(ULExporter::xmlSafe(book.chapters.at(i).title));
                xml.writeEndElement();
                xml.writeEndElement();
            }
            // The list must hold at least one entry, so a book without chapters links to its title
            // page, which is written for every book. ncx() has the same fallback, to keep the two
            // tables alike.
            if (book.chapters.isEmpty()) {
                xml.writeStartElement(QStringLiteral("li"));
                xml.writeStartElement(QStringLiteral("a"));
                xml.writeAttribute(QStringLiteral("href"), QStringLiteral("title.xhtml"));
                xml.writeCharacters(ULExporter::xmlSafe(book.title));
                xml.writeEndElement();
                xml.writeEndElement();
            }
            xml.writeEndElement();
            xml.writeEndElement();
        });
    }

    // Writes the EPUB 2 table of contents, with the same entries as navXhtml(), for readers that
    // do not know the nav page. A change to the entries belongs in both.
    static QByteArray ncx(const ULManuscript &book)
    {
        QByteArray bytes;
        QXmlStreamWriter xml(&bytes);
        xml.writeStartDocument();
        xml.writeStartElement(QStringLiteral("ncx"));
        xml.writeDefaultNamespace(QStringLiteral("http://www.daisy.org/z3986/2005/ncx/"));
        xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2005-1"));
        xml.writeAttribute(QStringLiteral("xml:lang"), book.language);
        xml.writeStartElement(QStringLiteral("head"));
        const auto meta = [&xml](const QString &name, const QString &content) {
            xml.writeEmptyElement(QStringLiteral("meta"));
            xml.writeAttribute(QStringLiteral("name"), name);
            xml.writeAttribute(QStringLiteral("content"), content);
        };
        // Has to match the dc:identifier in content.opf, which is why both take book.identifier.
        meta(QStringLiteral("dtb:uid"), book.identifier);
        // The navPoints below are not nested, hence a depth of one; nesting them would mean
        // raising it. The page counts are zero because reflowing text has no fixed pages.
        meta(QStringLiteral("dtb:depth"), QStringLiteral("1"));
        meta(QStringLiteral("dtb:totalPageCount"), QStringLiteral("0"));
        meta(QStringLiteral("dtb:maxPageNumber"), QStringLiteral("0"));
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("docTitle"));
        xml.writeTextElement(QStringLiteral("text"), ULExporter::xmlSafe(book.title));
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("navMap"));
        // The order doubles as playOrder and, behind a prefix, as the id, since an XML id cannot
        // start with a digit: chapter index 0 becomes point-1 with playOrder 1.
        const auto point = [&xml](int order, const QString &label, const QString &src) {
            xml.writeStartElement(QStringLiteral("navPoint"));
            xml.writeAttribute(QStringLiteral("id"), QStringLiteral("point-%1").arg(order));
            xml.writeAttribute(QStringLiteral("playOrder"), QString::number(order));
            xml.writeStartElement(QStringLiteral("navLabel"));
            xml.writeTextElement(QStringLiteral("text"), ULExporter::xmlSafe(label));
            xml.writeEndElement();
            xml.writeEmptyElement(QStringLiteral("content"));
            xml.writeAttribute(QStringLiteral("src"), src);
            xml.writeEndElement();
        };
        if (book.chapters.isEmpty())
            point(1, book.title, QStringLiteral("title.xhtml"));
        for (int i = 0; i < book.chapters.size(); ++i)
            point(i + 1, book.chapters.at(i).title, chapterFile(i));
        xml.writeEndDocument();
        return bytes;
    }

    // Writes the metadata, the manifest of files and the spine, which sets the reading order. Ids
    // tie them together: the itemrefs, the spine's toc attribute and the cover meta each name a
    // manifest id, and unique-identifier names the id of the dc:identifier element.
    static QByteArray opf(const ULManuscript &book, const Cover *cover)
    {
        QByteArray bytes;
        QXmlStreamWriter xml(&bytes);
        xml.writeStartDocument();
        xml.writeStartElement(QStringLiteral("package"));
        xml.writeDefaultNamespace(QStringLiteral("http://www.idpf.org/2007/opf"));
        xml.writeAttribute(QStringLiteral("version"), QStringLiteral("3.0"));
        xml.writeAttribute(QStringLiteral("unique-identifier"), QStringLiteral("book-id"));
        xml.writeAttribute(QStringLiteral("xml:lang"), book.language);
        xml.writeStartElement(QStringLiteral("metadata"));
        const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
        xml.writeNamespace(dc, QStringLiteral("dc"));
        xml.writeStartElement(dc, QStringLiteral("identifier"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("book-id"));
        xml.writeCharacters(book.identifier);
        xml.writeEndElement();
        xml.writeTextElement(dc, QStringLiteral("title"), ULExporter::xmlSafe(book.title));
        if (!book.author.isEmpty())
            xml.writeTextElement(dc, QStringLiteral("creator"), ULExporter::xmlSafe(book.author));
        xml.writeTextElement(dc, QStringLiteral("language"), book.language);
        xml.writeStartElement(QStringLiteral("meta"));
        xml.writeAttribute(QStringLiteral("property"), QStringLiteral("dcterms:modified"));
        // The Z is copied literally from the pattern, so the time must be UTC for the stamp to be
        // true. It also makes two exports of the same book differ.
        xml.writeCharacters(
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
        xml.writeEndElement();
        if (cover) {
            // For the readers of the second version, which look for the cover this way.
            xml.writeEmptyElement(QStringLiteral("meta"));
            xml.writeAttribute(QStringLiteral("name"), QStringLiteral("cover"));
            xml.writeAttribute(QStringLiteral("content"), QStringLiteral("cover-image"));
        }
        xml.writeEndElement();

        xml.writeStartElement(QStringLiteral("manifest"));
        // Each file stored in OEBPS/, except content.opf itself, needs one item here with an id of
        // its own.
        const auto item = [&xml](const QString &id, const QString &href, const QString &type,
                                 const QString &properties = QString()) {
            xml.writeEmptyElement(QStringLiteral("item"));
            xml.writeAttribute(QStringLiteral("id"), id);
            xml.writeAttribute(QStringLiteral("href"), href);
            xml.writeAttribute(QStringLiteral("media-type"), type);
            if (!properties.isEmpty())
                xml.writeAttribute(QStringLiteral("properties"), properties);
        };
        const QString xhtml = QStringLiteral("application/xhtml+xml");
        // The nav property is how an EPUB 3 reader finds the contents page. That page has no
        // itemref below, so it stays out of the reading flow.
        item(QStringLiteral("nav"), QStringLiteral("nav.xhtml"), xhtml, QStringLiteral("nav"));
        item(QStringLiteral("ncx"), QStringLiteral("toc.ncx"),
             QStringLiteral("application/x-dtbncx+xml"));
        item(QStringLiteral("style"), QStringLiteral("style.css"), QStringLiteral("text/css"));
        if (cover) {
            item(QStringLiteral("cover-image"), QStringLiteral("cover.") + cover->extension,
                 cover->mediaType, QStringLiteral("cover-image"));
            item(QStringLiteral("cover"), QStringLiteral("cover.xhtml"), xhtml);
        }
        item(QStringLiteral("title"), QStringLiteral("title.xhtml"), xhtml);
        // The id has the bare number and the file name the padded one: the first chapter is
        // chapter-1 at chapter-001.xhtml. The spine rebuilds the same id, so the two change
        // together.
        for (int i = 0; i < book.chapters.size(); ++i)
            item(QStringLiteral("chapter-%1").arg(i + 1), chapterFile(i), xhtml);
        for (int i = 0; i < book.images.size(); ++i)
            item(QStringLiteral("image-%1").arg(i + 1), imageName(book, i),
                 book.images.at(i).mediaType);
        xml.writeEndElement();

        xml.writeStartElement(QStringLiteral("spine"));
        xml.writeAttribute(QStringLiteral("toc"), QStringLiteral("ncx"));
        const auto itemref = [&xml](const QString &id) {
            xml.writeEmptyElement(QStringLiteral("itemref"));
            xml.writeAttribute(QStringLiteral("idref"), id);
        };
        if (cover)
            itemref(QStringLiteral("cover"));
        itemref(QStringLiteral("title"));
        for (int i = 0; i < book.chapters.size(); ++i)
            itemref(QStringLiteral("chapter-%1").arg(i + 1));
        xml.writeEndDocument();
        return bytes;
    }
};

} // namespace

// EpubWriter is hidden in the unnamed namespace, so other files get one through this function,
// whose address the format table keeps.
std::unique_ptr<ULExportWriter> ULMakeEpubWriter()
{
    return std::make_unique<EpubWriter>();
}
