/*
 * Finds out what kind of manuscript a file is and fills a ULImportedDocument from it. read() hands
 * DOCX, ODT and EPUB to their own readers, while Markdown and plain text are decoded and go to
 * readText(). There textLines() evens out the line ends and takes off the title metadata, and a
 * TextWalk goes over the lines, gathering a paragraph until something ends it and then appending a
 * block. The walk carries its state from one line to the next, so lines must come in order and a
 * last flush() must close it.
 */
#include "ULManuscriptReader.h"

#include "ULErrorCode.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULFrontMatter.h"
#include "ULLocalization.h"
#include "ULManuscriptImport.h"
#include "ULMarkdownRuns.h"
#include "ULTextEncoding.h"

#include <QRegularExpression>

namespace {

// A text file of a manuscript is a few megabytes; past this it is no manuscript.
constexpr qsizetype LargestText = 256 * 1024 * 1024;

// Also the answer for a text file larger than LargestText.
ULError unknownKind(const QString &path)
{
    return ULError::program(
        ULErrorCode::ManuscriptUnreadable,
        ULFormat(ULLocalizedString(QStringLiteral("« %@ » n'est pas un manuscrit que Umberleaf "
                                                  "sait lire (Markdown, texte, DOCX, ODT ou "
                                                  "EPUB).")),
                 {ULFileSystem::readablePath(ULFileSystem::lastComponent(path))}));
}

// "Roman.DOCX" gives "docx". A name without a dot gives an empty string, which matches no known
// extension and so sends kindOfFile() to the file's contents.
QString extensionOf(const QString &path)
{
    const QString name = ULFileSystem::lastComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// Lines of Markdown that are structure (lists, quotes, tables, code) and keep their breaks.
bool isStructureLine(const QString &line)
{
    // List marks need white space after them: "- lait" and "12) lait" are structure, "-5 degrés"
    // is not.
    static const QRegularExpression structure(
        QStringLiteral(R"(^(\s{4,}|\t|\s{0,3}([-+*]\s|\d{1,9}[.)]\s|>|\||```|~~~|<)))"));
    return structure.match(line).hasMatch();
}

QString plainOfMarkdown(QString markdown)
{
    // A footnote reference goes whole, the other marks one character at a time: "**Chapitre**
    // 3[^1]" becomes "Chapitre 3", which isChapterLine() can then recognize.
    static const QRegularExpression marks(QStringLiteral(R"([*_`]|\[\^[^\]]*\]|\\(?=.))"));
    return markdown.remove(marks).simplified();
}

} // namespace

bool ULManuscriptReader::isSceneBreak(const QString &plain)
{
    // The back reference asks for the same character throughout, one to ten times, with or without
    // spaces: "* * *" and "---" match, "*-*" does not.
    static const QRegularExpression rule(QStringLiteral(
        "^\\s*(?:([-*_#~=+•·◆◇❦❧⁂§°o])(?:\\s*\\1){0,9}|\\*\\s*\\*\\s*\\*.*|⁂)\\s*$"));
    return !plain.trimmed().isEmpty() && rule.match(plain).hasMatch();
}

// A known extension decides alone, without opening the file. Otherwise the first bytes do, and a
// file that cannot be read counts as Unknown.
ULManuscriptReader::Kind ULManuscriptReader::kindOfFile(const QString &path)
{
    const QString extension = extensionOf(path);
    if (extension == u"docx")
        return Kind::Docx;
    if (extension == u"odt")
        return Kind::Odt;
    if (extension == u"epub")
        return Kind::Epub;
    if (extension == u"md" || extension == u"markdown" || extension == u"mdown" ||
        extension == u"mkd")
        return Kind::Markdown;
    if (extension == u"txt" || extension == u"text")
        return Kind::Text;
    QByteArray head;
    if (!ULFileSystem::readFilePrefix(path, &head,
                                      [](const QByteArray &read) { return read.size() < 512; }))
        return Kind::Unknown;
    // These bytes open a ZIP archive, the container of all three formats. EPUB and ODT keep their
    // MIME type uncompressed in the first entry, so it shows in the head of the file; a DOCX is
    // known by the names of its entries.
    if (head.startsWith("PK\x03\x04")) {
        if (head.contains("application/epub+zip"))
            return Kind::Epub;
        if (head.contains("application/vnd.oasis.opendocument.text"))
            return Kind::Odt;
        if (head.contains("word/") || head.contains("[Content_Types].xml"))
            return Kind::Docx;
        return Kind::Unknown;
    }
    // Text has no NUL byte, save in UTF-16.
    if (head.contains('\0') && !head.startsWith("\xFF\xFE") && !head.startsWith("\xFE\xFF"))
        return Kind::Unknown;
    return Kind::Text;
}

bool ULManuscriptReader::read(const QString &path, ULImportedDocument *document, ULError *error)
{
    *document = ULImportedDocument();
    const Kind kind = kindOfFile(path);
    bool done = false;
    switch (kind) {
    case Kind::Docx:
        done = readDocx(path, document, error);
        break;
    case Kind::Odt:
        done = readOdt(path, document, error);
        break;
    case Kind::Epub:
        done = readEpub(path, document, error);
        break;
    case Kind::Text:
    case Kind::Markdown: {
        QByteArray bytes;
        // Reading goes on while the size is within the limit and so stops just past it. That lets
        // the test below tell a file that is too large from one that fits exactly.
        if (!ULFileSystem::readFilePrefix(
                path, &bytes, [](const QByteArray &read) { return read.size() <= LargestText; },
                error))
            return false;
        if (bytes.size() > LargestText) {
            ULSetError(error, unknownKind(path));
            return false;
        }
        readText(ULTextEncoding::decodePage(bytes), kind == Kind::Markdown, document);
        done = true;
        break;
    }
    case Kind::Unknown:
        ULSetError(error, unknownKind(path));
        return false;
    }
    // A title found by the reader wins over the file name. Only the last extension goes, so
    // "Roman.v2.docx" gives "Roman.v2", and a name whose only dot comes first is kept whole.
    if (done && document->title.isEmpty()) {
        QString name = ULFileSystem::readablePath(ULFileSystem::lastComponent(path));
        const qsizetype dot = name.lastIndexOf(u'.');
        document->title = dot > 0 ? name.left(dot) : name;
    }
    return done;
}

namespace {

// The text's lines once its line ends are plain line feeds, its byte order mark gone, and a
// Markdown text's front matter or title block ("% Title", "% Author") taken as its title and
// author.
QStringList textLines(const QString &source, bool markdown, ULImportedDocument *document)
{
    QString text = source;
    // Pairs go first: replacing lone carriage returns before them would turn each "\r\n" into two
    // line feeds, and so into a blank line that ends a paragraph.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // Must be gone before the tests below, which look at the very first characters.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (markdown && text.startsWith(QLatin1String("---\n"))) {
        QString body;
        const ULFrontMatter::Fields fields = ULFrontMatter::fieldsFromString(text, &body);
        // When no field is found the text is kept whole, its opening "---" included. The French
        // field names win over the English ones.
        if (!fields.isEmpty()) {
            document->title =
                fields.value(QStringLiteral("titre"), fields.value(QStringLiteral("title")));
            document->author =
                fields.value(QStringLiteral("auteur"), fields.value(QStringLiteral("author")));
            text = body;
        }
    }
    QStringList lines = text.split(u'\n');
    // Looked for after the front matter is off, so a title given here replaces the one found
    // there.
    if (markdown && !lines.isEmpty() && lines.first().startsWith(QLatin1String("% "))) {
        document->title = lines.takeFirst().mid(2).trimmed();
        if (!lines.isEmpty() && lines.first().startsWith(QLatin1String("% ")))
            document->author = lines.takeFirst().mid(2).trimmed();
    }
    return lines;
}

// A plain text that opens with a few short lines, a chapter line nowhere among them: its title
// and its author, taken off the lines.
void takePlainTitle(QStringList *lines, ULImportedDocument *document)
{
    qsizetype start = 0;
    while (start < lines->size() && lines->at(start).trimmed().isEmpty())
        ++start;
    qsizetype end = start;
    while (end < lines->size() && !lines->at(end).trimmed().isEmpty())
        ++end;
    static const QRegularExpression sentenceEnd(QStringLiteral(R"([.,;:!?…]\s*$)"));
    // A blank line must follow the block, so a text made of a single short block stays text and
    // does not turn into a title with nothing under it.
    bool heading = end > start && end - start <= 3 && end < lines->size();
    for (qsizetype i = start; heading && i < end; ++i) {
        const QString line = lines->at(i).trimmed();
        // Each line has to pass: one that is long, ends like a sentence or names a chapter means
        // the text has already begun, and nothing is taken.
        heading = line.size() <= 60 && !sentenceEnd.match(line).hasMatch() &&
                  !ULManuscriptImport::isChapterLine(line);
    }
    if (!heading)
        return;
    document->title = lines->at(start).trimmed();
    if (end - start >= 2)
        document->author = lines->at(start + 1).trimmed();
    *lines = lines->mid(end);
}

bool isFence(const QString &line)
{
    return line.trimmed().startsWith(QLatin1String("```")) ||
           line.trimmed().startsWith(QLatin1String("~~~"));
}

// The walk over a text's lines: the lines of the paragraph being read, each blank line, page
// break or structure ending it as a block of the document.
struct TextWalk
{
    // Between paragraphs `paragraph` is empty and `verbatim` false; flush() restores both. Only
    // markdownLine() sets `verbatim` and `fenced`, so they stay false throughout a plain text.
    ULImportedDocument *document = nullptr;
    bool markdown = false;
    QStringList paragraph;
    bool verbatim = false; // the paragraph keeps its lines as they are (code, lists, tables)
    bool fenced = false;   // inside a fenced code block

    void take(QString line)
    {
        // Each form feed at the head of the line is a page break of its own, and what remains is
        // read as an ordinary line: "\f\fTexte" gives two breaks, then "Texte".
        while (line.startsWith(u'\f')) {
            flush();
            document->blocks.append({ULImportBlock::PageBreak, 0, {}, {}});
            line.remove(0, 1);
        }
        // Comes before the test for blank lines, so that those inside a code block stay in it.
        if (fenced) {
            paragraph << line;
            if (isFence(line)) {
                fenced = false;
                flush();
            }
            return;
        }
        if (line.trimmed().isEmpty()) {
            flush();
            return;
        }
        if (markdown && markdownLine(line))
            return;
        paragraph << line;
    }

    // A heading, a footnote, a scene break or a fence, taken; false for a line of the paragraph.
    bool markdownLine(const QString &line)
    {
        // Closing marks are left out of the text: "## Le retour ##" is level 2, "Le retour". White
        // space is required after the marks, so "#mot" is no heading.
        static const QRegularExpression atx(
            QStringLiteral(R"(^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$)"));
        static const QRegularExpression setext(QStringLiteral(R"(^\s{0,3}(=+|-+)\s*$)"));
        static const QRegularExpression footnote(QStringLiteral(R"(^\[\^([^\]\s]+)\]:\s*(.*)$)"));
        const QRegularExpressionMatch h = atx.match(line);
        if (h.hasMatch()) {
            flush();
            heading(int(h.capturedLength(1)), h.captured(2));
            return true;
        }
        // A line of "=" or "-" turns the single line above it into a heading. takeFirst() empties
        // the paragraph, so there is nothing left to flush.
        if (paragraph.size() == 1 && !verbatim && setext.match(line).hasMatch()) {
            heading(line.trimmed().startsWith(u'=') ? 1 : 2, paragraph.takeFirst().trimmed());
            return true;
        }
        const QRegularExpressionMatch f = footnote.match(line);
        // The definition makes no block and leaves the paragraph empty, so several can follow one
        // another. If a label is defined twice, the later text replaces the earlier.
        if (f.hasMatch() && paragraph.isEmpty()) {
            document->footnotes.insert(f.captured(1), f.captured(2).trimmed());
            return true;
        }
        // Must come before isStructureLine(), which would take "* * *" for a list item and make it
        // verbatim; flush() would then keep it as a paragraph.
        if (paragraph.isEmpty() && ULManuscriptReader::isSceneBreak(line)) {
            paragraph << line;
            flush();
            return true;
        }
        if (isFence(line)) {
            // The flush comes first because it resets `verbatim`, which the code block needs set.
            flush();
            fenced = true;
            verbatim = true;
            paragraph << line;
            return true;
        }
        // One such line makes the whole paragraph verbatim, the lines already gathered included.
        if (isStructureLine(line))
            verbatim = true;
        return false;
    }

    // Appends at once, so the caller must have emptied the paragraph first, or the heading would
    // land before the text that precedes it.
    void heading(int level, const QString &text)
    {
        ULImportBlock block;
        block.kind = ULImportBlock::Heading;
        block.level = level;
        block.markdown = text;
        block.plain = plainOfMarkdown(block.markdown);
        document->blocks.append(block);
    }

    // The paragraph's lines as one block: joined into one line of Markdown (hard breaks kept),
    // or kept line by line when verbatim.
    void flush()
    {
        // Makes flush() harmless to repeat: several blank lines in a row add no empty blocks.
        if (paragraph.isEmpty())
            return;
        ULImportBlock block;
        block.markdown = verbatim ? paragraph.join(u'\n') : joinedLines();
        block.plain =
            markdown ? plainOfMarkdown(block.markdown) : paragraph.join(u' ').simplified();
        // Plain text gets its scene breaks here, as it does not go through markdownLine(). The
        // line must be alone in its paragraph.
        if (!verbatim && paragraph.size() == 1 &&
            ULManuscriptReader::isSceneBreak(paragraph.first()))
            block.kind = ULImportBlock::SceneBreak;
        if (!markdown && block.kind == ULImportBlock::Paragraph)
            block.markdown = ULMarkdownRuns::guardedStart(block.markdown);
        document->blocks.append(block);
        paragraph.clear();
        verbatim = false;
    }

    QString joinedLines() const
    {
        QString joined;
        for (qsizetype i = 0; i < paragraph.size(); ++i) {
            const QString &line = paragraph.at(i);
            // Read from the untrimmed line, since trimming would lose the two spaces that mark the
            // break.
            const bool hardBreak =
                markdown && (line.endsWith(QLatin1String("  ")) || line.endsWith(u'\\'));
            joined += markdown ? line.trimmed() : ULMarkdownRuns::escaped(line.trimmed());
            // Both forms of hard break come out as a backslash before the line feed. The line's
            // own backslash is taken off first, so it is not doubled, and after the last line no
            // break is added.
            if (hardBreak && line.endsWith(u'\\'))
                joined.chop(1);
            if (i + 1 < paragraph.size())
                joined += hardBreak ? QStringLiteral("\\\n") : QStringLiteral(" ");
        }
        return joined;
    }
};

} // namespace

void ULManuscriptReader::readText(const QString &source, bool markdown,
                                  ULImportedDocument *document)
{
    QStringList lines = textLines(source, markdown, document);
    // A title already in the document keeps the opening lines in the text.
    if (!markdown && document->title.isEmpty())
        takePlainTitle(&lines, document);
    TextWalk walk;
    walk.document = document;
    walk.markdown = markdown;
    for (const QString &line : std::as_const(lines))
        walk.take(line);
    // Closes the last paragraph, which may have no blank line after it, or a code block whose
    // fence was not closed.
    walk.flush();
}
