#include "ULMarkdownFunctions.h"

#include "ULCompiledRegex.h"

void ULAppendEscapedHTML(QString &out, QStringView text)
{
    // One pass that copies runs of plain text whole; doing the four replacements one after the
    // other, "&" first, gives the same result.
    const QChar *data = text.data();
    const qsizetype size = text.size();
    qsizetype run = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c > u'>')
            continue;
        const char *entity = ULHTMLEntity(c);
        if (!entity)
            continue;
        out.append(QStringView(data + run, i - run));
        out.append(QLatin1StringView(entity));
        run = i + 1;
    }
    out.append(QStringView(data + run, size - run));
}

QString ULEscapeHTML(const QString &string)
{
    if (string.isEmpty())
        return string;
    QString out;
    out.reserve(string.size() + string.size() / 8);
    ULAppendEscapedHTML(out, string);
    return out;
}

QString ULReplace(const QString &string, const QString &pattern, const QString &replacement)
{
    if (string.isNull())
        return QString();
    ULCompiledRegex *regex = ULCompiledRegex::cached(pattern);
    if (!regex)
        return string;
    QString out;
    if (!regex->replaceAll(string, replacement, &out))
        return string;
    return out;
}

std::optional<QStringList> ULMatch(const QString &string, const QString &pattern)
{
    ULCompiledRegex *regex = ULCompiledRegex::cached(pattern);
    ULCompiledRegex::Groups groups;
    if (!regex || !regex->firstMatch(string, &groups))
        return std::nullopt;
    QStringList result;
    result.reserve(groups.size());
    for (const ULCompiledRegex::Group &g : groups)
        result.append(g.start < 0 ? QStringLiteral("") : string.mid(g.start, g.length));
    return result;
}

const icu::RegexPattern *ULRegex(const QString &pattern)
{
    ULCompiledRegex *regex = ULCompiledRegex::cached(pattern);
    return regex ? &regex->pattern() : nullptr;
}
