#include "ULFrontMatter.h"

namespace {

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmedHorizontal(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isHorizontalSpace(s.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

const QString OpeningLine = QStringLiteral("---\n");
const QString ClosingMark = QStringLiteral("\n---");

} // namespace

qsizetype ULFrontMatter::closingLineEnd(QStringView text)
{
    if (!text.startsWith(OpeningLine))
        return -1;
    qsizetype p = 3;
    while (p < text.size()) {
        const qsizetype m = text.indexOf(ClosingMark, p);
        if (m < 0)
            return -1;
        const qsizetype e = m + 4;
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
    const QStringView header = m > 3 ? QStringView(normalized).mid(4, m - 4) : QStringView();
    for (QStringView line : header.split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = trimmedHorizontal(line.left(colon)).toString().toLower();
        if (key.isEmpty())
            continue;
        if (keys && !fields.contains(key))
            keys->append(key);
        fields.insert(key, trimmedHorizontal(line.mid(colon + 1)).toString());
    }

    if (body) {
        qsizetype start = e;
        for (int skipped = 0; skipped < 2 && start < normalized.size() &&
                              normalized.at(start) == u'\n';
             ++skipped)
            ++start;
        *body = normalized.mid(start);
    }
    return fields;
}

QString ULFrontMatter::stringWithKeys(const QStringList &keys, const Fields &values,
                                      const QString &body)
{
    // A body that no block could be read from needs none before it.
    if (keys.isEmpty() && !body.isNull() && closingLineEnd(body) < 0)
        return body;
    QString out = OpeningLine;
    for (const QString &key : keys) {
        QString value = values.value(key);
        for (QChar &c : value) {
            if (isLineBreak(c))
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
