#include "ULManuscript.h"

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

QString ULManuscript::roundedWordCountText() const
{
    // Publishers read the length at a glance: to the hundred, never "0" for a short text.
    const quint64 rounded = std::max<quint64>(100, (wordCount() + 50) / 100 * 100);
    if (isFrench()) {
        QString number = QLocale(QLocale::French).toString(qulonglong(rounded));
        number.replace(QChar(0x202F), QChar(0x00A0));
        return QStringLiteral("environ %1 mots").arg(number);
    }
    return QStringLiteral("about %1 words")
        .arg(QLocale(QLocale::English).toString(qulonglong(rounded)));
}

QString ULManuscript::authorSurname() const
{
    const QStringList words = author.split(u' ', Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.last();
}

namespace {

bool isSceneBreakLine(const QString &line)
{
    static const QRegularExpression rule(QStringLiteral(R"(^\s{0,3}([-*_])(?:\s*\1){2,}\s*$)"));
    return rule.match(line).hasMatch();
}

bool isLevelOneHeading(const QString &line, QString *text)
{
    static const QRegularExpression heading(QStringLiteral(R"(^#\s+(.*?)\s*#*\s*$)"));
    const QRegularExpressionMatch match = heading.match(line);
    if (!match.hasMatch())
        return false;
    *text = match.captured(1);
    return true;
}

// The body as the Markdown writer gives it: no level-one heading, cross-references as their
// words, every scene break the same.
QString markdownBody(const QString &body)
{
    static const QRegularExpression reference(QStringLiteral(R"(\[\[([^\]]+)\]\])"));
    QStringList lines = body.split(u'\n');
    bool fenced = false;
    bool headingDropped = false;
    bool skipBlank = false;
    QStringList out;
    for (QString line : lines) {
        if (line.trimmed().startsWith(QLatin1String("```")))
            fenced = !fenced;
        if (!fenced) {
            QString heading;
            if (!headingDropped && isLevelOneHeading(line, &heading)) {
                headingDropped = true;
                skipBlank = true;
                continue;
            }
            // The heading's own blank line goes with it.
            if (skipBlank && line.trimmed().isEmpty() &&
                (out.isEmpty() || out.last().trimmed().isEmpty()))
                continue;
            skipBlank = false;
            if (isSceneBreakLine(line))
                line = QStringLiteral("* * *");
            line.replace(reference, QStringLiteral("\\1"));
        }
        out << line;
    }
    while (!out.isEmpty() && out.first().trimmed().isEmpty())
        out.removeFirst();
    while (!out.isEmpty() && out.last().trimmed().isEmpty())
        out.removeLast();
    return out.join(u'\n');
}

// A language tag that e-readers and validators accept: the field as it stands when it is one,
// the code of a language named in words, French otherwise.
QString languageCode(const QString &field)
{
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

QString decodeEntity(QStringView name)
{
    if (name.startsWith(u'#')) {
        bool ok = false;
        const uint code = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X')
                              ? name.mid(2).toUInt(&ok, 16)
                              : name.mid(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return QString(QChar::ReplacementCharacter);
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
    }
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("nbsp"), QString(QChar(0xA0))},
    };
    return named.value(name.toString(), QStringLiteral("&") + name.toString() + u';');
}

// What the parser keeps while it walks the converter's HTML.
class BlockReader
{
public:
    QList<ULManuscriptBlock> blocks;

    void text(QStringView raw)
    {
        QString decoded;
        decoded.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw.at(i) == u'&') {
                const qsizetype end = raw.indexOf(u';', i);
                if (end > i && end - i <= 10) {
                    decoded += decodeEntity(raw.mid(i + 1, end - i - 1));
                    i = end;
                    continue;
                }
            }
            decoded += raw.at(i);
        }
        if (m_pre) {
            ensureBlock(ULManuscriptBlock::CodeBlock);
            append(decoded);
            return;
        }
        QString collapsed;
        collapsed.reserve(decoded.size());
        for (const QChar c : std::as_const(decoded)) {
            const bool space = c == u' ' || c == u'\n' || c == u'\t' || c == u'\r';
            if (space) {
                if (!collapsed.endsWith(u' '))
                    collapsed += u' ';
            } else {
                collapsed += c;
            }
        }
        if (!m_open && collapsed.trimmed().isEmpty())
            return;
        ensureBlock(ULManuscriptBlock::Paragraph);
        if (m_current.spans.isEmpty() || m_current.spans.last().text == u"\n")
            while (collapsed.startsWith(u' '))
                collapsed.remove(0, 1);
        append(collapsed);
    }

    void tag(QStringView name, bool closing)
    {
        const QString n = name.toString().toLower();
        const auto heading =
            n.size() == 2 && n.at(0) == u'h' && n.at(1) >= u'1' && n.at(1) <= u'6';
        if (n == u"p") {
            flush();
            if (!closing)
                start(ULManuscriptBlock::Paragraph);
        } else if (heading) {
            flush();
            if (!closing) {
                start(ULManuscriptBlock::Heading);
                m_current.level = n.at(1).digitValue();
            }
        } else if (n == u"hr") {
            flush();
            start(ULManuscriptBlock::SceneBreak);
            flush();
        } else if (n == u"br") {
            if (m_open)
                append(QStringLiteral("\n"));
        } else if (n == u"blockquote") {
            flush();
            m_quote = std::max(0, m_quote + (closing ? -1 : 1));
        } else if (n == u"ul" || n == u"ol") {
            flush();
            if (closing) {
                if (!m_lists.isEmpty())
                    m_lists.removeLast();
            } else {
                m_lists.append(n == u"ol" ? 1 : 0);
            }
        } else if (n == u"li") {
            flush();
            if (!closing) {
                start(ULManuscriptBlock::ListItem);
                m_current.listDepth = int(m_lists.size());
                if (!m_lists.isEmpty() && m_lists.last() > 0)
                    m_current.number = m_lists.last()++;
            }
        } else if (n == u"pre") {
            flush();
            m_pre = !closing;
            if (!closing)
                start(ULManuscriptBlock::CodeBlock);
        } else if (n == u"em" || n == u"i") {
            m_italic += closing ? -1 : 1;
        } else if (n == u"strong" || n == u"b") {
            m_bold += closing ? -1 : 1;
        } else if (n == u"del" || n == u"s" || n == u"strike") {
            m_strike += closing ? -1 : 1;
        } else if (n == u"code") {
            if (!m_pre)
                m_code += closing ? -1 : 1;
        } else if (n == u"div" || n == u"table" || n == u"tr") {
            flush();
        }
    }

    void flush()
    {
        if (!m_open)
            return;
        m_open = false;
        if (m_current.kind != ULManuscriptBlock::CodeBlock) {
            while (!m_current.spans.isEmpty()) {
                QString &last = m_current.spans.last().text;
                while (last.endsWith(u' '))
                    last.chop(1);
                if (!last.isEmpty() && last != u"\n")
                    break;
                m_current.spans.removeLast();
            }
        } else if (!m_current.spans.isEmpty() && m_current.spans.last().text.endsWith(u'\n')) {
            m_current.spans.last().text.chop(1);
        }
        if (m_current.kind == ULManuscriptBlock::SceneBreak || !m_current.spans.isEmpty())
            blocks.append(m_current);
    }

private:
    void start(ULManuscriptBlock::Kind kind)
    {
        m_current = ULManuscriptBlock();
        m_current.kind = kind;
        m_current.quoteDepth = m_quote;
        m_open = true;
    }
    void ensureBlock(ULManuscriptBlock::Kind kind)
    {
        if (!m_open)
            start(kind);
    }
    unsigned style() const
    {
        unsigned s = 0;
        if (m_italic > 0)
            s |= ULManuscriptSpan::Italic;
        if (m_bold > 0)
            s |= ULManuscriptSpan::Bold;
        if (m_strike > 0)
            s |= ULManuscriptSpan::Strike;
        if (m_code > 0)
            s |= ULManuscriptSpan::Code;
        return s;
    }
    void append(const QString &text)
    {
        if (text.isEmpty())
            return;
        const unsigned s = style();
        if (text != u"\n" && !m_current.spans.isEmpty() && m_current.spans.last().style == s &&
            m_current.spans.last().text != u"\n") {
            m_current.spans.last().text += text;
            return;
        }
        m_current.spans.append({text, s});
    }

    ULManuscriptBlock m_current;
    bool m_open = false;
    bool m_pre = false;
    int m_quote = 0;
    int m_italic = 0;
    int m_bold = 0;
    int m_strike = 0;
    int m_code = 0;
    QList<int> m_lists; // the next number of each open ordered list, 0 for a bullet list
};

} // namespace

QList<ULManuscriptBlock> ULManuscriptBuilder::blocksFromHTML(const QString &html)
{
    BlockReader reader;
    const QStringView all(html);
    qsizetype i = 0;
    while (i < all.size()) {
        const qsizetype open = all.indexOf(u'<', i);
        if (open < 0) {
            reader.text(all.mid(i));
            break;
        }
        if (open > i)
            reader.text(all.mid(i, open - i));
        const qsizetype close = all.indexOf(u'>', open);
        if (close < 0) {
            reader.text(all.mid(open));
            break;
        }
        QStringView inside = all.mid(open + 1, close - open - 1).trimmed();
        i = close + 1;
        if (inside.startsWith(u'!') || inside.startsWith(u'?'))
            continue;
        const bool closing = inside.startsWith(u'/');
        if (closing)
            inside = inside.mid(1);
        qsizetype nameEnd = 0;
        while (nameEnd < inside.size() && inside.at(nameEnd).isLetterOrNumber())
            ++nameEnd;
        reader.tag(inside.left(nameEnd), closing);
    }
    reader.flush();
    return reader.blocks;
}

ULManuscriptChapter ULManuscriptBuilder::chapterFromMarkdown(const QString &text,
                                                             const QString &fallbackTitle)
{
    ULManuscriptChapter chapter;
    QString body;
    ULFrontMatter::fieldsFromString(text, &body);
    chapter.markdown = markdownBody(body);
    chapter.wordCount = ULMarkdown::wordCountOfMarkdown(body);
    chapter.title = fallbackTitle;
    QList<ULManuscriptBlock> blocks = blocksFromHTML(ULMarkdown::HTMLFromMarkdown(body));
    for (qsizetype i = 0; i < blocks.size(); ++i) {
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
    // A page that is one empty placeholder paragraph has no text of its own.
    if (body.trimmed().isEmpty())
        blocks.clear();
    chapter.blocks = blocks;
    return chapter;
}

bool ULManuscriptBuilder::build(const QString &notebook, const QStringList &pages,
                                ULManuscript *manuscript, ULError *error,
                                const std::function<bool(int, int)> &progress)
{
    const std::optional<ULFrontMatter::Fields> fields =
        ULProject::metadataOfProjectAtURL(notebook);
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
    result.language = fields->value(QStringLiteral("langue")).trimmed();
    if (result.language.isEmpty())
        result.language = fields->value(QStringLiteral("language")).trimmed();
    result.language = languageCode(result.language);
    for (const char *key : {"adresse", "ville", "telephone", "téléphone", "courriel", "email"}) {
        const QString value = fields->value(QString::fromUtf8(key)).trimmed();
        if (!value.isEmpty())
            result.contactLines << value.split(u';', Qt::SkipEmptyParts);
    }
    // What XML cannot carry never reaches a writer.
    result.title = ULExporter::xmlSafe(result.title);
    result.author = ULExporter::xmlSafe(result.author);
    for (QString &line : result.contactLines)
        line = ULExporter::xmlSafe(line.trimmed());
    // Stable across exports of the same book, so that a reader's library updates the book
    // rather than adding a second one.
    const QByteArray seed = (result.title + u'\n' + result.author).toUtf8();
    result.identifier =
        QStringLiteral("urn:uuid:") +
        QUuid::createUuidV5(QUuid(QStringLiteral("{6f1d2b8e-1b7a-4c1e-9a59-3f2b6c0d7e41}")), seed)
            .toString(QUuid::WithoutBraces);
    result.coverPath = ULProject::coverImageURLForProjectAtURL(notebook).value_or(QString());

    const int total = int(pages.size());
    for (int i = 0; i < total; ++i) {
        const QString &path = pages.at(i);
        const ULProjectItemPtr item = ULProjectItem::itemWithURL(path, ULSectionBook);
        ULError readError;
        const std::optional<QString> text = item->readContents(&readError);
        if (!text) {
            ULSetError(error, readError.description.isEmpty()
                                  ? ULError::system(EIO, ULFileSystem::readablePath(path))
                                  : readError);
            return false;
        }
        result.chapters.append(chapterFromMarkdown(*text, item->title()));
        result.chapters.last().title = ULExporter::xmlSafe(result.chapters.last().title);
        result.chapters.last().sourcePath = path;
        if (progress && !progress(i + 1, total)) {
            ULSetError(error, ULError());
            return false;
        }
    }
    *manuscript = std::move(result);
    return true;
}
