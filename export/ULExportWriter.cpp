/*
 * Turns a notebook's pages into one book file. exportBook refuses a destination in the notebook,
 * has buildBook make the whole file in memory, and only then writes it to disk. buildBook drops
 * pages that lead out of the notebook, builds a manuscript from the rest, checks its cover, sets
 * its typography where the format takes it, and hands it to the writer that forFormat finds in the
 * ULExportFormats table. The HTML and Markdown writers are here. Progress runs through both the
 * reading and the writing, and a false answer from it ends the export.
 */
#include "ULExportWriter.h"

#include "ULErrorCode.h"
#include "ULExportFormats.h"
#include "ULExportWriters.h"
#include "ULExportXhtml.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULManuscriptTypography.h"
#include "ULMarkdown.h"

#include <QHash>

#include <QImage>
#include <QXmlStreamWriter>
#include <algorithm>

#include <sys/stat.h>

namespace {

// Writes the book as a single page that needs no other file: the style sheet is inline and the
// pictures are data URIs. The layout, font and paper options have no effect here.
class HtmlWriter : public ULExportWriter
{
public:
    bool write(const ULManuscript &book, const ULExportOptions &, QByteArray *file, ULError *error,
               const ULExportProgress &progress) override
    {
        // The page grows in a local buffer and reaches the caller's only at the end, so a cancel
        // leaves *file as it was.
        QByteArray bytes;
        QXmlStreamWriter xml(&bytes);
        xml.writeDTD(QStringLiteral("<!DOCTYPE html>"));
        xml.writeStartElement(QStringLiteral("html"));
        xml.writeAttribute(QStringLiteral("lang"), book.language);
        xml.writeStartElement(QStringLiteral("head"));
        // An empty element stays open for attributes until the next element or text is written, so
        // its attributes must follow at once.
        xml.writeEmptyElement(QStringLiteral("meta"));
        xml.writeAttribute(QStringLiteral("charset"), QStringLiteral("utf-8"));
        // A telephone shows the book at its own width, not a desktop page shrunk to fit.
        xml.writeEmptyElement(QStringLiteral("meta"));
        xml.writeAttribute(QStringLiteral("name"), QStringLiteral("viewport"));
        xml.writeAttribute(QStringLiteral("content"),
                           QStringLiteral("width=device-width, initial-scale=1"));
        // The stream writer escapes & and < by itself; xmlSafe takes out the characters that no
        // escape can carry in XML.
        xml.writeTextElement(QStringLiteral("title"), ULExporter::xmlSafe(book.title));
        if (!book.author.isEmpty()) {
            xml.writeEmptyElement(QStringLiteral("meta"));
            xml.writeAttribute(QStringLiteral("name"), QStringLiteral("author"));
            xml.writeAttribute(QStringLiteral("content"), ULExporter::xmlSafe(book.author));
        }
        // The preview's look, with the book's own pieces: the title page, one section a chapter.
        xml.writeTextElement(
            QStringLiteral("style"),
            ULMarkdown::styleSheet() +
                QStringLiteral(".titre { text-align: center; margin: 3em 0 4em; }"
                               ".titre h1 { font-size: 2.2em; }"
                               "section { margin-bottom: 4em; }"
                               "p.scene-break { text-align: center; color: #9e3434; }"
                               "figure { margin: 1em 0; text-align: center; }"
                               "figcaption { font-size: .9em; font-style: italic; }"
                               "table { border-collapse: collapse; margin: 1em auto; }"
                               "th, td { border: 1px solid #c9b994; padding: .2em .5em; }"));
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("body"));
        xml.writeStartElement(QStringLiteral("div"));
        xml.writeAttribute(QStringLiteral("id"), ULMarkdown::contentElementId());
        xml.writeStartElement(QStringLiteral("header"));
        xml.writeAttribute(QStringLiteral("class"), QStringLiteral("titre"));
        xml.writeTextElement(QStringLiteral("h1"), ULExporter::xmlSafe(book.title));
        if (!book.author.isEmpty())
            xml.writeTextElement(QStringLiteral("p"), ULExporter::xmlSafe(book.author));
        xml.writeEndElement();
        const int total = int(book.chapters.size());
        for (int i = 0; i < total; ++i) {
            const ULManuscriptChapter &chapter = book.chapters.at(i);
            xml.writeStartElement(QStringLiteral("section"));
            // Numbered from 1: the first chapter is chapitre-1. The number is the chapter's place
            // in this export, so it changes when the pages are reordered.
            xml.writeAttribute(QStringLiteral("id"), QStringLiteral("chapitre-%1").arg(i + 1));
            xml.writeTextElement(QStringLiteral("h1"), ULExporter::xmlSafe(chapter.title));
            // The blocks know a picture only by its index in book.images. An index outside the
            // list gives an empty src instead of a read past the end. Base64 turns 3 bytes into 4
            // characters, so a picture of 3 MB adds about 4 MB to the page.
            ULExportXhtml::writeBlocks(xml, chapter.blocks, [&book](int index) {
                // One file for the whole book: its pictures go inside it.
                if (index < 0 || index >= book.images.size())
                    return QString();
                const ULManuscriptImage &image = book.images.at(index);
                return QStringLiteral("data:") + image.mediaType + QStringLiteral(";base64,") +
                       QString::fromLatin1(image.bytes.toBase64());
            });
            xml.writeEndElement();
            // Asked once the chapter's section is closed. A cancel returns false with a default
            // ULError, where a failure would bring a reason.
            if (progress && !progress(i + 1, total)) {
                ULSetError(error, ULError());
                return false;
            }
        }
        // Closes what is still open: the content div, body and html.
        xml.writeEndDocument();
        *file = bytes + '\n';
        return true;
    }
};

// Joins the chapters' Markdown source under a level 1 heading each. It reads chapter.markdown and
// not the parsed blocks, so the writer's own markup goes through as it is.
class MarkdownWriter : public ULExportWriter
{
public:
    bool write(const ULManuscript &book, const ULExportOptions &, QByteArray *file, ULError *error,
               const ULExportProgress &progress) override
    {
        QString text;
        const int total = int(book.chapters.size());
        for (int i = 0; i < total; ++i) {
            const ULManuscriptChapter &chapter = book.chapters.at(i);
            // Makes the blank line between chapters, with none at the top of the file. Chapters A
            // and B with the texts x and y give "# A\n\nx\n\n# B\n\ny\n".
            if (!text.isEmpty())
                text += u'\n';
            text += QStringLiteral("# ") + chapter.title + QStringLiteral("\n\n");
            // What the other formats leave out (a NUL, a stray escape) is no text either here.
            if (!chapter.markdown.isEmpty())
                text += ULExporter::xmlSafe(chapter.markdown) + u'\n';
            if (progress && !progress(i + 1, total)) {
                ULSetError(error, ULError());
                return false;
            }
        }
        *file = text.toUtf8();
        return true;
    }
};

} // namespace

// The writer classes have no name outside this file; these two functions are the way to get one,
// and the caller owns it.
std::unique_ptr<ULExportWriter> ULMakeHtmlWriter()
{
    return std::make_unique<HtmlWriter>();
}

std::unique_ptr<ULExportWriter> ULMakeMarkdownWriter()
{
    return std::make_unique<MarkdownWriter>();
}

// The English text is also the key. A French book gets its translation, or the English when the
// table has none; a book in any other language gets the English. "by %1" comes back with its %1
// for the caller to fill, so a translation must keep it.
QString ULBookText(const ULManuscript &manuscript, const char *english)
{
    static const QHash<QString, QString> french{
        {QStringLiteral("Contents"), QStringLiteral("Table des matières")},
        {QStringLiteral("by %1"), QStringLiteral("par %1")},
    };
    const QString key = QString::fromUtf8(english);
    return manuscript.isFrench() ? french.value(key, key) : key;
}

// Null for a format that the table does not have; buildBook then returns false.
std::unique_ptr<ULExportWriter> ULExportWriter::forFormat(ULExportFormat format)
{
    const ULExportFormatInfo *info = ULExportFormats::find(format);
    return info ? info->makeWriter() : nullptr;
}

std::optional<ULExportFormat> ULExportWriter::formatNamed(const QString &name)
{
    if (const ULExportFormatInfo *info = ULExportFormats::named(name))
        return info->format;
    return std::nullopt;
}

// Empty for a format that the table does not have, as for the extension below.
QString ULExportWriter::nameOfFormat(ULExportFormat format)
{
    const ULExportFormatInfo *info = ULExportFormats::find(format);
    return info ? QLatin1String(info->name) : QString();
}

QString ULExportWriter::extensionOfFormat(ULExportFormat format)
{
    const ULExportFormatInfo *info = ULExportFormats::find(format);
    return info ? QLatin1String(info->extension) : QString();
}

// In the table's order.
QList<ULExportFormat> ULExportWriter::formats()
{
    QList<ULExportFormat> all;
    for (const ULExportFormatInfo &info : ULExportFormats::all())
        all << info.format;
    return all;
}

// Works on UTF-16 units and drops the bad ones without putting anything in their place: "a", NUL,
// "b" becomes "ab". Tab, line feed and carriage return are the control characters below 0x20 that
// stay.
QString ULExporter::xmlSafe(const QString &text)
{
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Pairs must be tested before lone surrogates, or the test below would drop both halves of
        // every character above U+FFFF. U+1F600 is D83D DE00: both units are copied, and the extra
        // ++i steps over the second.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            safe += text.at(i);
            safe += text.at(++i);
            continue;
        }
        if (QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF ||
            (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'))
            continue;
        safe += text.at(i);
    }
    return safe;
}

namespace {

// A path whose real path leaves the notebook; one that cannot be resolved (a link to itself) is
// not judged here: reading it fails with the system's own reason.
bool leavesNotebook(const QString &path, const QString &notebook)
{
    return !ULFileSystem::resolvedPath(path).isEmpty() &&
           !ULFileSystem::resolvesInside(path, notebook);
}

// The cover as the writers will read it, or empty with the reason told: no cover is better than
// no book.
QString usableCover(const QString &cover, const QString &notebook,
                    const ULExportFormatInfo *format, QStringList *warnings)
{
    // A format without a cover gets the path back unchecked, so that the writer is not warned
    // about a picture the book would not show.
    if (cover.isEmpty() || !format || !format->takes(ULExportTakes::Cover))
        return cover;
    const QString name = ULFileSystem::readablePath(ULFileSystem::lastComponent(cover));
    // Comes before the read below, so a cover outside the notebook is never opened.
    if (leavesNotebook(cover, notebook)) {
        if (warnings)
            *warnings << ULFormat(ULLocalizedString(QStringLiteral(
                                      "La couverture « %@ » mène hors du carnet : le livre a été "
                                      "exporté sans couverture.")),
                                  {name});
        return QString();
    }
    QByteArray bytes;
    // The kind is tested first, so that only a plain file is read. The picture is decoded just to
    // see that it can be; what goes on to the writer is the path, not these bytes.
    if (ULFileSystem::kindOfEntry(cover) == ULFileSystem::EntryKind::File &&
        ULFileSystem::readFile(cover, &bytes) && !QImage::fromData(bytes).isNull())
        return cover;
    if (warnings)
        *warnings << ULFormat(ULLocalizedString(QStringLiteral(
                                  "La couverture « %@ » n'est pas une image lisible : le livre a "
                                  "été exporté sans couverture.")),
                              {name});
    return QString();
}

} // namespace

bool ULExporter::isInsideNotebook(const QString &destination, const QString &notebook)
{
    // Climbs to the nearest folder that resolves. With /n/out/x.epub where only /n exists, it
    // tries the file, then /n/out, then judges /n.
    QString path = ULFileSystem::standardizedPath(destination);
    while (ULFileSystem::resolvedPath(path).isEmpty()) {
        const QString up = ULFileSystem::directoryOf(path);
        // At the top a folder is its own parent; without this stop the loop would not end.
        if (up == path || up.isEmpty())
            return false;
        path = up;
    }
    return ULFileSystem::resolvesInside(path, notebook);
}

bool ULExporter::destinationExists(const QString &destination)
{
    struct stat st;
    // lstat looks at the link itself, where stat would follow it and miss a link whose target is
    // gone.
    return ::lstat(ULFileSystem::encodedPath(destination).constData(), &st) == 0;
}

ULError ULExporter::destinationInsideNotebookError(const QString &destination)
{
    return ULError::program(
        ULErrorCode::OutsideNotebook,
        ULFormat(ULLocalizedString(QStringLiteral(
                     "« %@ » est dans le carnet : le livre s'exporte hors du carnet, pour ne "
                     "remplacer aucune de ses pages.")),
                 {ULFileSystem::readablePath(ULFileSystem::lastComponent(destination))}));
}

bool ULExporter::buildBook(const QString &notebook, const QStringList &pages,
                           ULExportFormat format, const ULExportOptions &options, QByteArray *file,
                           ULError *error, const ULExportProgress &progress, QStringList *warnings)
{
    // The pages that stay keep the order they were given in, which is the order of the book.
    QStringList inside;
    for (const QString &page : pages) {
        if (!leavesNotebook(page, notebook)) {
            inside << page;
        } else if (warnings) {
            *warnings << ULFormat(
                ULLocalizedString(QStringLiteral(
                    "« %@ » mène hors du carnet : la page a été laissée hors du livre.")),
                {ULFileSystem::readablePath(ULFileSystem::lastComponent(page))});
        }
    }
    // Reading the pages is the first half of the work, writing the format the second; each
    // half counts in its own steps (chapters, or blocks for a writer that tells them), told
    // here in thousandths of the whole.
    constexpr int Half = 1000;
    // With no progress it gives an empty function, so that the writers' own test skips the call.
    // Otherwise, 3 chapters of 4 are told as 750 of 2000 while reading and as 1750 of 2000 while
    // writing.
    const auto half = [&progress](int offset) -> ULExportProgress {
        if (!progress)
            return {};
        return [&progress, offset](int done, int steps) {
            // The product is made in 64 bits so that a large count cannot overflow. No steps at
            // all count as a finished half, which also avoids a division by zero.
            const qint64 part = steps > 0 ? qint64(done) * Half / steps : Half;
            // The clamp keeps a half within its own range, even if more steps are told than were
            // announced.
            return progress(offset + int(std::clamp<qint64>(part, 0, Half)), 2 * Half);
        };
    };
    ULManuscript manuscript;
    if (!ULManuscriptBuilder::build(notebook, inside, &manuscript, error, half(0)))
        return false;
    if (warnings)
        *warnings += manuscript.warnings;
    const ULExportFormatInfo *info = ULExportFormats::find(format);
    // The cover is known only once the manuscript is built, and it must be settled before the
    // writer sees it. An empty path means a book without a cover.
    manuscript.coverPath = usableCover(manuscript.coverPath, notebook, info, warnings);
    // Changes the manuscript in place, so it has to come after the build and before the writer.
    if (options.typography && info && info->takes(ULExportTakes::Typography))
        ULManuscriptTypography::typesetManuscript(manuscript);
    const std::unique_ptr<ULExportWriter> writer = ULExportWriter::forFormat(format);
    return writer && writer->write(manuscript, options, file, error, half(Half));
}

bool ULExporter::exportBook(const QString &notebook, const QStringList &pages,
                            ULExportFormat format, const ULExportOptions &options,
                            const QString &destination, ULError *error,
                            const ULExportProgress &progress, QStringList *warnings)
{
    if (isInsideNotebook(destination, notebook)) {
        ULSetError(error, destinationInsideNotebookError(destination));
        return false;
    }
    // The whole book is held here until it is complete. Progress is not asked again after
    // buildBook, so a cancel can no longer stop the write to disk.
    QByteArray bytes;
    if (!buildBook(notebook, pages, format, options, &bytes, error, progress, warnings))
        return false;
    return ULFileSystem::writeFileAtomically(destination, bytes, error);
}
