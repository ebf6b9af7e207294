#include "ULPageMarkup.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

namespace {

const QChar LineFeed(u'\n');

// Quote markers, indentation, the list marker and the spaces after it, then a task's box.
const QRegularExpression &itemPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^((?:[ \t]{0,3}>[ \t]?)*)([ \t]*)([-*+]|(\d{1,9})([.)]))([ \t]+)(\[[ xX]\][ \t]+)?)"));
    return pattern;
}

// "* * *", "- - -", "***": a scene break, which looks like an item of a list but is none.
bool isThematicBreak(const QString &line)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[ \t]*([-*_])([ \t]*\1){2,}[ \t]*$)"));
    return pattern.match(line).hasMatch();
}

} // namespace

namespace ULPageMarkup {

std::optional<ULTextEdit> listBreak(const QString &text, ULTextRange selection)
{
    const int start = qBound(0, selection.location, int(text.size()));
    const int end = qBound(start, selection.end(), int(text.size()));
    // (lastIndexOf from -1 would search from the end.)
    const int lineStart = start > 0 ? int(text.lastIndexOf(LineFeed, start - 1)) + 1 : 0;
    const qsizetype feed = text.indexOf(LineFeed, start);
    const int lineEnd = feed < 0 ? int(text.size()) : int(feed);
    // A selection that runs onto another line is replaced as by any Enter.
    if (end > lineEnd)
        return std::nullopt;
    const QString line = text.mid(lineStart, lineEnd - lineStart);
    if (isThematicBreak(line))
        return std::nullopt;
    const QRegularExpressionMatch item = itemPattern().match(line);
    if (!item.hasMatch() || start - lineStart < item.capturedLength(0))
        return std::nullopt;

    const QString quotes = item.captured(1);
    const bool empty = line.mid(item.capturedLength(0)).trimmed().isEmpty();
    if (empty) {
        // Enter on an item with nothing in it ends the list. What follows an item on the very
        // next line would still be that item's (a lazy continuation, "lait Fin"): the list ends
        // with a blank line, and the writer goes on below it.
        const QString kept = quotes.trimmed().isEmpty() ? QString() : quotes;
        const int previousStart =
            lineStart >= 2 ? int(text.lastIndexOf(LineFeed, lineStart - 2)) + 1 : 0;
        const QString previous =
            lineStart > 0 ? text.mid(previousStart, lineStart - 1 - previousStart) : QString();
        const bool afterText = !previous.mid(quotes.size()).trimmed().isEmpty();
        const QString replacement = afterText ? kept.trimmed() + LineFeed + kept : kept;
        const int caret = lineStart + int(replacement.size());
        return ULTextEdit{{lineStart, lineEnd - lineStart}, replacement, {caret, 0}};
    }
    QString marker = item.captured(3);
    if (item.capturedLength(4) > 0) {
        bool ok = false;
        const qulonglong number = item.captured(4).toULongLong(&ok);
        marker = QString::number(ok ? number + 1 : 1) + item.captured(5);
    }
    QString prefix = quotes + item.captured(2) + marker + item.captured(6);
    if (item.capturedLength(7) > 0)
        prefix += QStringLiteral("[ ]") + item.captured(7).mid(3);
    // The rest of a split item begins at its first word, after the new marker.
    int restStart = end;
    while (restStart < lineEnd && (text.at(restStart) == u' ' || text.at(restStart) == u'\t'))
        ++restStart;
    const QString replacement = LineFeed + prefix;
    const int caret = start + int(replacement.size());
    return ULTextEdit{{start, restStart - start}, replacement, {caret, 0}};
}

QList<PageLink> pageLinksIn(const QString &line)
{
    QList<PageLink> links;
    const qsizetype size = line.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = line.at(i);
        if (c == u'\\') {
            i += 2;
            continue;
        }
        if (c == u'`') {
            // A code span: as many backticks close it as opened it; unclosed, they are text.
            qsizetype run = i;
            while (run < size && line.at(run) == u'`')
                ++run;
            const QString ticks(run - i, u'`');
            qsizetype close = line.indexOf(ticks, run);
            while (close >= 0 && close + ticks.size() < size &&
                   line.at(close + ticks.size()) == u'`')
                close = line.indexOf(ticks, close + ticks.size() + 1);
            i = close < 0 ? run : close + ticks.size();
            continue;
        }
        if (c == u'[' && i + 1 < size && line.at(i + 1) == u'[') {
            const qsizetype close = line.indexOf(QStringLiteral("]]"), i + 2);
            if (close < 0)
                break;
            const QString inside = line.mid(i + 2, close - i - 2);
            const QString title = inside.trimmed();
            if (!title.isEmpty() && !inside.contains(u'[') && !inside.contains(u'`')) {
                links.append({{int(i), int(close + 2 - i)}, title});
                i = close + 2;
                continue;
            }
            ++i;
            continue;
        }
        ++i;
    }
    return links;
}

std::optional<PageLink> pageLinkAt(const QString &line, int column)
{
    for (const PageLink &link : pageLinksIn(line)) {
        if (column >= link.range.location && column < link.range.end())
            return link;
    }
    return std::nullopt;
}

bool isInsideCodeFence(const QTextBlock &block)
{
    // Only the lines that begin with a fence's character are read whole.
    bool open = false;
    QChar fence;
    for (QTextBlock line = block.document()->begin(); line.isValid() && line != block;
         line = line.next()) {
        const QChar first = block.document()->characterAt(line.position());
        if (first != u'`' && first != u'~' && first != u' ')
            continue;
        const QString text = line.text().trimmed();
        if (text.startsWith(QLatin1String("```")) || text.startsWith(QLatin1String("~~~"))) {
            if (!open) {
                open = true;
                fence = text.at(0);
            } else if (text.at(0) == fence) {
                open = false;
            }
        }
    }
    return open;
}

} // namespace ULPageMarkup
