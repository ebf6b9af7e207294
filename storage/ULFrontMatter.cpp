/*
 * Splits a page's text into the fields of its leading dashed block and the body below, and joins
 * the two again. Both directions rest on closingLineEnd: the reader cuts header and body at the
 * offset it returns, and the writer asks it, through wouldReadAsBlock, whether a body without
 * fields can stand alone. No state is kept between calls.
 */
#include "ULFrontMatter.h"

#include "ULBlanks.h"

namespace {

const QString OpeningLine = QStringLiteral("---\n");
const QString ClosingMark = QStringLiteral("\n---");

} // namespace

qsizetype ULFrontMatter::closingLineEnd(QStringView text)
{
    if (!text.startsWith(OpeningLine))
        return -1;
    // The search starts at the opening line's own line feed, so an empty block matches at once:
    // "---\n---" gives 7.
    qsizetype p = 3;
    while (p < text.size()) {
        const qsizetype m = text.indexOf(ClosingMark, p);
        if (m < 0)
            return -1;
        const qsizetype e = m + 4;
        // A longer line such as "----" closes nothing, and the search goes on after it.
        if (e == text.size() || text.at(e) == u'\n')
            return e;
        p = e;
    }
    return -1;
}

ULFrontMatter::Fields ULFrontMatter::fieldsFromString(const QString &text, QString *body,
                                                      QStringList *keys)
{
    if (keys)
        keys->clear();
    QString normalized = text;
    if (normalized.contains(u'\r'))
        normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    Fields fields;
    const qsizetype e = closingLineEnd(normalized);
    if (e < 0) {
        if (body)
            *body = normalized;
        return fields;
    }
    const qsizetype m = e - 4;
    // For "---\na: 1\n---", e is 12 and m is 8, leaving the 4 characters "a: 1". An empty block
    // has m at 3: a length of -1 would make mid() take everything to the end.
    const QStringView header = m > 3 ? QStringView(normalized).mid(4, m - 4) : QStringView();
    QStringList order;
    for (QStringView line : header.split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = ULTrimmedHorizontal(line.left(colon)).toString().toLower();
        if (key.isEmpty())
            continue;
        // A repeated key keeps its first place but takes its last value.
        if (!fields.contains(key))
            order.append(key);
        fields.insert(key, ULTrimmedHorizontal(line.mid(colon + 1)).toString());
    }
    if (fields.isEmpty() && m > 3) {
        // Lines between two dashed lines, and not one field among them: the writer's own text
        // (scene breaks), which a block would drop at the next save.
        if (body)
            *body = normalized;
        return fields;
    }
    if (keys)
        *keys = order;

    if (body) {
        qsizetype start = e;
        // Skips the closing line's line feed and the empty line stringWithKeys adds; further blank
        // lines belong to the body.
        for (int skipped = 0;
             skipped < 2 && start < normalized.size() && normalized.at(start) == u'\n'; ++skipped)
            ++start;
        *body = normalized.mid(start);
    }
    return fields;
}

bool ULFrontMatter::wouldReadAsBlock(const QString &body)
{
    if (!body.startsWith(u'-'))
        return false;
    if (!body.contains(u'\r'))
        return closingLineEnd(body) >= 0;
    QString normalized = body;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return closingLineEnd(normalized) >= 0;
}

QString ULFrontMatter::stringWithKeys(const QStringList &keys, const Fields &values,
                                      const QString &body)
{
    if (keys.isEmpty() && !body.isNull()) {
        // A page without fields is its text alone, unless that text would itself pass for a
        // block: then an empty block in front keeps its first lines in the body.
        if (!wouldReadAsBlock(body))
            return body;
        // The body starts with a hyphen here, so the reader skips one line feed and none of the
        // body.
        return QStringLiteral("---\n---\n") + body;
    }
    QString out = OpeningLine;
    for (const QString &key : keys) {
        QString value = values.value(key);
        for (QChar &c : value) {
            // A break left in would end the field's line, and the rest could read as another field
            // or the closing line.
            if (ULIsLineBreak(c))
                c = u' ';
        }
        out += key;
        if (value.isEmpty()) {
            out += u":\n";
        } else {
            out += u": ";
            out += value;
            out += u'\n';
        }
    }
    out += QStringLiteral("---\n\n");
    if (!body.isNull())
        out += body;
    return out;
}
