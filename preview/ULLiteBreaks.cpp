#include "ULLiteBreaks.h"

#include <QRegularExpression>

namespace {

// One character of text as the page counts it: an entity ("&amp;") or a surrogate pair is one.
qsizetype unitEnd(const QString &text, qsizetype at)
{
    if (text.at(at) == u'&') {
        const qsizetype end = text.indexOf(u';', at);
        if (end > at && end - at <= 10)
            return end + 1;
    }
    if (text.at(at).isHighSurrogate() && at + 1 < text.size())
        return at + 2;
    return at + 1;
}

// Cuts the long words of a piece of text (no tag inside) into pieces of their own.
QString cutLongWords(const QString &text)
{
    QString out;
    qsizetype at = 0;
    while (at < text.size()) {
        if (text.at(at).isSpace()) {
            out.append(text.at(at++));
            continue;
        }
        QStringList units;
        while (at < text.size() && !text.at(at).isSpace()) {
            const qsizetype end = unitEnd(text, at);
            units.append(text.mid(at, end - at));
            at = end;
        }
        if (units.size() < ULLiteBreaks::MaximumWordLength) {
            out.append(units.join(QString()));
            continue;
        }
        for (qsizetype i = 0; i < units.size(); i += ULLiteBreaks::PieceLength) {
            out.append(QStringLiteral("<span>"));
            out.append(units.mid(i, ULLiteBreaks::PieceLength).join(QString()));
            out.append(QStringLiteral("</span>"));
        }
    }
    return out;
}

// A link with plain text, and the closing punctuation that touches it.
const QRegularExpression &linkAndPunctuation()
{
    static const QRegularExpression pattern(
        QStringLiteral("<a\\b([^>]*)>([^<]*)</a>([)\\]}»”’.,;:!?…]+)"));
    return pattern;
}

QString glueLinks(const QString &html)
{
    QString out;
    qsizetype last = 0;
    for (auto it = linkAndPunctuation().globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out.append(QStringView(html).mid(last, match.capturedStart() - last));
        const QString attributes = match.captured(1);
        const QString text = match.captured(2);
        qsizetype split = text.size();
        while (split > 0 && !text.at(split - 1).isSpace())
            --split;
        const QString open = QStringLiteral("<a") + attributes + u'>';
        if (split > 0)
            out.append(open + text.left(split) + QStringLiteral("</a>"));
        out.append(QStringLiteral("<span style=\"display:inline-block\">") + open +
                   text.mid(split) + QStringLiteral("</a>") + match.captured(3) +
                   QStringLiteral("</span>"));
        last = match.capturedEnd();
    }
    out.append(QStringView(html).mid(last));
    return out;
}

// White space as a browser lays it out: a run of it is one space, and none begins the line
// after a hard break. The layout library keeps each space of a run as a box of its own, so a
// run that a line ended inside left a space at the start of the next line, and the justified
// line was drawn over the one after it.
QString collapsedSpaces(const QString &text, bool afterBreak)
{
    QString out;
    out.reserve(text.size());
    bool space = afterBreak;
    for (const QChar c : text) {
        const bool blank = c == u' ' || c == u'\n' || c == u'\t' || c == u'\r';
        if (blank) {
            if (!space)
                out.append(u' ');
            space = true;
            continue;
        }
        space = false;
        out.append(c);
    }
    return out;
}

} // namespace

namespace ULLiteBreaks {

QString prepared(const QString &html)
{
    // Text between tags only: attributes (a link's address) are left whole, and so is
    // preformatted text, which never wraps.
    QString cut;
    cut.reserve(html.size());
    qsizetype at = 0;
    int preformatted = 0;
    bool afterBreak = false;
    while (at < html.size()) {
        const qsizetype tag = html.indexOf(u'<', at);
        const qsizetype textEnd = tag < 0 ? html.size() : tag;
        const QString text = html.mid(at, textEnd - at);
        if (preformatted > 0) {
            cut.append(text);
        } else {
            const QString collapsed = collapsedSpaces(text, afterBreak);
            cut.append(cutLongWords(collapsed));
            if (!collapsed.isEmpty())
                afterBreak = false;
        }
        if (tag < 0)
            break;
        const qsizetype tagEnd = html.indexOf(u'>', tag);
        const qsizetype end = tagEnd < 0 ? html.size() : tagEnd + 1;
        const QStringView name = QStringView(html).mid(tag, end - tag);
        if (name.startsWith(u"<br", Qt::CaseInsensitive) ||
            name.startsWith(u"<p", Qt::CaseInsensitive) ||
            name.startsWith(u"<li", Qt::CaseInsensitive))
            afterBreak = true;
        if (name.startsWith(u"<pre", Qt::CaseInsensitive))
            ++preformatted;
        else if (name.startsWith(u"</pre", Qt::CaseInsensitive) && preformatted > 0)
            --preformatted;
        cut.append(name);
        at = end;
    }
    return glueLinks(cut);
}

} // namespace ULLiteBreaks
