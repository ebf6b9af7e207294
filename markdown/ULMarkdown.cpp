/*
 * Builds the preview's HTML from a page's Markdown: the front matter is split off, its tags become
 * a row of labels, and the block converter appends the body's blocks to the same output string.
 * Lines travel as views, not copies, so the string behind them must stay alive and unchanged until
 * the conversion ends. Inline text skips the block stage and goes straight to the inline
 * formatter.
 */
#include "ULMarkdown.h"

#include "ULBlockConverter.h"
#include "ULFrontMatter.h"
#include "ULInlineFormatter.h"
#include "ULLocalization.h"
#include "ULMarkdownFunctions.h"

namespace {

// Empty text gives one empty line, and a final line break gives an empty last one: "a\nb\n"
// becomes "a", "b" and "".
QList<QStringView> linesOf(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            break;
        lines.append(text.mid(start, end - start));
        start = end + 1;
    }
    lines.append(text.mid(start));
    return lines;
}

// The row of tag labels above the text; false when the page has no tags field worth showing.
bool appendTags(QString &out, const QString &tags)
{
    if (tags.isEmpty())
        return false;
    out.append(QLatin1StringView("<p class=\"tags\">"));
    for (QStringView piece : QStringView(tags).split(u',')) {
        const QStringView tag = ULBlockConverter::trimmed(piece);
        // Blank pieces get no label, so "a, ,b" shows two.
        if (tag.isEmpty())
            continue;
        out.append(QLatin1StringView("<span class=\"tag\">"));
        ULAppendEscapedHTML(out, tag);
        out.append(QLatin1StringView("</span>"));
    }
    out.append(QLatin1StringView("</p>\n"));
    return true;
}

} // namespace

QString ULMarkdown::HTMLFromMarkdown(const QString &markdown)
{
    return HTMLFromMarkdown(markdown, LineBreaks::Kept);
}

ULMarkdown::LineBreaks ULMarkdown::lineBreaksOfField(const QString &value)
{
    // Case and outer spaces do not count, so " Joints " joins; any other value, an empty one
    // included, keeps the breaks.
    const QString word = value.trimmed().toCaseFolded();
    return word == u"joints" || word == u"joint" ? LineBreaks::Joined : LineBreaks::Kept;
}

QString ULMarkdown::HTMLFromMarkdown(const QString &markdown, LineBreaks lineBreaks)
{
    QString body;
    const ULFrontMatter::Fields fields = ULFrontMatter::fieldsFromString(markdown, &body);

    QString out;
    out.reserve(body.size() + body.size() / 4 + 256);
    const bool hasTags = appendTags(out, fields.value(QStringLiteral("tags")));
    // Measured after the tags, so that growth beyond it means the converter wrote something; the
    // placeholder needs neither tags nor blocks.
    const qsizetype blocksStart = out.size();
    ULBlockConverter(out, lineBreaks == LineBreaks::Joined).convert(linesOf(body));
    if (hasTags || out.size() > blocksStart)
        return out;

    // The placeholder is a text of our own, so it goes in as it stands.
    return QLatin1StringView("<p class=\"vide\">") +
           ULLocalizedString(QStringLiteral("L'aperçu de votre texte apparaîtra ici.")) +
           QLatin1StringView("</p>");
}

QString ULMarkdown::blocksHTMLFromLines(const QStringList &lines)
{
    QList<QStringView> views;
    views.reserve(lines.size());
    qsizetype size = 0;
    for (const QString &line : lines) {
        views.append(line);
        // One more for each line's break, which the list does not hold.
        size += line.size() + 1;
    }
    QString out;
    out.reserve(size + size / 4 + 64);
    ULBlockConverter(out).convert(std::move(views));
    return out;
}

QString ULMarkdown::inlineHTML(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 4 + 16);
    ULInlineFormatter::appendInline(out, text);
    return out;
}

QString ULMarkdown::formattedSpan(const QString &span)
{
    QString out;
    out.reserve(span.size() + span.size() / 4 + 16);
    // Backticks stay ordinary characters here, and no space is made no-break, unlike in
    // inlineHTML().
    ULInlineFormatter::appendFormatted(out, span);
    return out;
}
