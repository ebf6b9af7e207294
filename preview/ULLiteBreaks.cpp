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
    while (at < html.size()) {
        const qsizetype tag = html.indexOf(u'<', at);
        const qsizetype textEnd = tag < 0 ? html.size() : tag;
        const QString text = html.mid(at, textEnd - at);
        cut.append(preformatted > 0 ? text : cutLongWords(text));
        if (tag < 0)
            break;
        const qsizetype tagEnd = html.indexOf(u'>', tag);
        const qsizetype end = tagEnd < 0 ? html.size() : tagEnd + 1;
        const QStringView name = QStringView(html).mid(tag, end - tag);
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
