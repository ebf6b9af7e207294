/*
 * Gathers a notebook's metadata and pages into one manuscript that the writers can lay out without
 * going back to the files. The build step fills a local result: first the book's fields, cleaned
 * for XML, then one chapter per page in the order given. Each page is parsed with that same result
 * at hand, so the images and warnings it meets collect in the book. The caller's manuscript is
 * assigned after the last page, so a failed or cancelled build leaves it as it was. The small
 * accessors compute from the finished fields at each call.
 */
#include "ULManuscript.h"
#include "ULErrorCode.h"
#include "ULManuscriptMarkdown.h"

#include "ULExportWriter.h"
#include "ULFileSystem.h"
#include "ULFrontMatter.h"
#include "ULMarkdown.h"
#include "ULProject.h"
#include "ULProjectItem.h"

#include <QCryptographicHash>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

QString ULManuscriptBlock::plainText() const
{
    QString text;
    for (const ULManuscriptSpan &span : spans)
        text += span.text;
    return text;
}

quint64 ULManuscript::wordCount() const
{
    quint64 words = 0;
    for (const ULManuscriptChapter &chapter : chapters)
        words += chapter.wordCount;
    return words;
}

// Adding 50 before the whole-number division rounds to the nearest hundred: 12 349 gives 12 300
// and 12 350 gives 12 400. A text of 49 words gives 0, which the floor raises to 100.
QString ULManuscript::roundedWordCountText() const
{
    // Publishers read the length at a glance: to the hundred, never "0" for a short text.
    const quint64 rounded = std::max<quint64>(100, (wordCount() + 50) / 100 * 100);
    if (isFrench()) {
        // Where the locale groups thousands with the narrow no-break space U+202F, the ordinary
        // no-break space U+00A0 takes its place; the number still cannot split across lines.
        QString number = QLocale(QLocale::French).toString(qulonglong(rounded));
        number.replace(QChar(0x202F), QChar(0x00A0));
        return QStringLiteral("environ %1 mots").arg(number);
    }
    return QStringLiteral("about %1 words")
        .arg(QLocale(QLocale::English).toString(qulonglong(rounded)));
}

QString ULManuscript::authorSurname() const
{
    if (!authorShortName.isEmpty())
        return authorShortName;
    const QStringList words = author.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QString();
    // The particles that begin a surname in the languages a novelist's name most often comes
    // from ("de", "van", "d'…"); the first word is always a given name.
    static const char *const particles[] = {"de",  "du",    "des", "le",  "la",  "les", "van",
                                            "von", "der",   "den", "ter", "ten", "di",  "da",
                                            "del", "della", "dos", "das", "do",  "zu",  "af"};
    // The last word is not tested, since it is the answer anyway when no particle is found. "Jean
    // de La Tour" stops at "de" and gives "de La Tour"; "Anne Marie Morvan" finds none and gives
    // "Morvan". The words are compared in lower case but returned as typed.
    for (qsizetype i = 1; i + 1 < words.size(); ++i) {
        const QString word = words.at(i).toLower();
        bool particle = (word.startsWith(QLatin1String("d'")) || word.startsWith(u"d\u2019")) &&
                        word.size() > 2;
        for (const char *p : particles)
            particle = particle || word == QLatin1String(p);
        if (particle)
            return QStringList(words.mid(i)).join(u' ');
    }
    return words.last();
}

namespace {

// A language tag that e-readers and validators accept: the field as it stands when it is one,
// the code of a language named in words, French otherwise.
QString languageCode(const QString &field)
{
    // Two or three letters, then optional subtags: "fr_CA" has become "fr-CA" by the time it is
    // matched and passes, while "English" is too long for a code and goes on to the names below.
    // An empty field also fails the match and ends as "fr".
    static const QRegularExpression tag(QStringLiteral("^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*$"));
    const QString value = field.trimmed().replace(u'_', u'-');
    if (tag.match(value).hasMatch())
        return value;
    const QString word = value.toCaseFolded();
    if (word == u"english" || word == u"anglais")
        return QStringLiteral("en");
    if (word == u"deutsch" || word == u"allemand")
        return QStringLiteral("de");
    if (word == u"español" || word == u"espagnol")
        return QStringLiteral("es");
    return QStringLiteral("fr");
}

} // namespace

ULManuscriptReading ULManuscriptBuilder::readingOfFields(const QHash<QString, QString> &fields)
{
    ULManuscriptReading reading;
    reading.joinLines = ULMarkdown::lineBreaksOfField(fields.value(QStringLiteral("retours"))) ==
                        ULMarkdown::LineBreaks::Joined;
    return reading;
}

ULManuscriptChapter ULManuscriptBuilder::chapterFromMarkdown(
    const QString &text, const QString &fallbackTitle, const ULManuscriptReading &reading,
    const QString &notebook, const QString &path, ULManuscript *book)
{
    ULManuscriptChapter chapter;
    QString body;
    ULFrontMatter::fieldsFromString(text, &body);
    chapter.markdown = ULManuscriptMarkdown::markdownOfBody(body, reading);
    chapter.title = fallbackTitle;
    QList<ULManuscriptBlock> blocks = blocksFromMarkdown(body, reading, notebook, path, book);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // The first level-one heading leaves the blocks even when it is empty, in which case the
        // fallback title stands. Later ones stay and are moved down to level 2 with the rest. As
        // the heading is gone before the count, the title's words are not in the chapter's word
        // count.
        if (blocks.at(i).kind == ULManuscriptBlock::Heading && blocks.at(i).level == 1) {
            const QString heading = blocks.at(i).plainText().trimmed();
            if (!heading.isEmpty())
                chapter.title = heading;
            blocks.removeAt(i);
            break;
        }
    }
    // Headings inside a chapter stay below its title.
    for (ULManuscriptBlock &block : blocks)
        if (block.kind == ULManuscriptBlock::Heading)
            block.level = std::min(6, std::max(2, block.level + 1));
    chapter.blocks = blocks;
    chapter.wordCount = wordCountOfBlocks(blocks);
    return chapter;
}

bool ULManuscriptBuilder::build(const QString &notebook, const QStringList &pages,
                                ULManuscript *manuscript, ULError *error,
                                const std::function<bool(int, int)> &progress)
{
    const std::optional<ULFrontMatter::Fields> fields = ULProject::metadataOfNotebook(notebook);
    if (!fields) {
        ULSetError(
            error,
            ULError::program(
                ULErrorCode::NotANotebook,
                QStringLiteral("%1: not a notebook").arg(ULFileSystem::readablePath(notebook))));
        return false;
    }
    ULManuscript result;
    result.title = fields->value(QStringLiteral("titre")).trimmed();
    if (result.title.isEmpty())
        result.title = ULFileSystem::lastComponent(notebook);
    result.author = fields->value(QStringLiteral("auteur")).trimmed();
    result.authorShortName = fields->value(QStringLiteral("nom-court")).trimmed();
    result.language = fields->value(QStringLiteral("langue")).trimmed();
    if (result.language.isEmpty())
        result.language = fields->value(QStringLiteral("language")).trimmed();
    result.language = languageCode(result.language);
    // The order of the keys is the order of the lines on the page. One field may hold several
    // lines, parted by semicolons; the spaces around them go further down.
    for (const char *key : {"adresse", "ville", "telephone", "téléphone", "courriel", "email"}) {
        const QString value = fields->value(QString::fromUtf8(key)).trimmed();
        if (!value.isEmpty())
            result.contactLines << value.split(u';', Qt::SkipEmptyParts);
    }
    // What XML cannot carry never reaches a writer.
    result.title = ULExporter::xmlSafe(result.title);
    result.author = ULExporter::xmlSafe(result.author);
    result.authorShortName = ULExporter::xmlSafe(result.authorShortName);
    for (QString &line : result.contactLines)
        line = ULExporter::xmlSafe(line.trimmed());
    // Stable across exports of the same book, so that a reader's library updates the book
    // rather than adding a second one.
    const QByteArray seed = (result.title + u'\n' + result.author).toUtf8();
    // A version 5 UUID is a hash of the namespace and the seed, so equal title and author give an
    // equal identifier. Changing the namespace, the separator or the cleaning done before would
    // give existing books new identifiers.
    result.identifier =
        QStringLiteral("urn:uuid:") +
        QUuid::createUuidV5(QUuid(QStringLiteral("{6f1d2b8e-1b7a-4c1e-9a59-3f2b6c0d7e41}")), seed)
            .toString(QUuid::WithoutBraces);
    result.coverPath = ULProject::coverImagePathOfNotebook(notebook).value_or(QString());
    result.reading = readingOfFields(*fields);

    const int total = int(pages.size());
    for (int i = 0; i < total; ++i) {
        const QString &path = pages.at(i);
        const ULProjectItemPtr item = ULProjectItem::itemWithPath(path, ULSection::Book);
        ULError readError;
        const std::optional<QString> text = item->readContents(&readError);
        if (!text) {
            // A read that fails without a description is reported as an input/output error on that
            // page, because an empty error is how a cancelled build is told from a failed one.
            ULSetError(error, readError.description.isEmpty()
                                  ? ULError::system(EIO, ULFileSystem::readablePath(path))
                                  : readError);
            return false;
        }
        result.chapters.append(
            chapterFromMarkdown(*text, item->title(), result.reading, notebook, path, &result));
        result.chapters.last().title = ULExporter::xmlSafe(result.chapters.last().title);
        result.chapters.last().sourcePath = path;
        // Called once the page is in the result, so the count runs from 1 to the total; refusing
        // after the last page still cancels the build.
        if (progress && !progress(i + 1, total)) {
            ULSetError(error, ULError());
            return false;
        }
    }
    *manuscript = std::move(result);
    return true;
}
