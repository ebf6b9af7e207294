/*
 * Escapes text for HTML, decides whether a link's address may go live, and runs regular
 * expressions over strings. ULEscapeHTML() is a sized buffer around ULAppendEscapedHTML(), which
 * asks ULHTMLEntity() for each replacement. The three regex helpers fetch their pattern from
 * ULCompiledRegex::cached(), so they share that cache, and each turns a pattern it cannot get into
 * its own plain result: the string unchanged, nullopt or null.
 */
#include "ULMarkdownFunctions.h"

#include "ULCompiledRegex.h"

void ULAppendEscapedHTML(QString &out, QStringView text)
{
    // One pass that copies runs of plain text whole; doing the four replacements one after the
    // other, "&" first, gives the same result.
    const QChar *data = text.data();
    const qsizetype size = text.size();
    // `run` is where the text not yet copied starts. For "a<b" the loop appends "a" and "&lt;" and
    // sets `run` to 2; the append after the loop adds "b".
    qsizetype run = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        // ">" has the highest code of the four escaped characters, so letters and non-ASCII text
        // skip the lookup.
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

namespace {

bool isASCIILetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isASCIIDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(char16_t c)
{
    return isASCIIDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Whether what follows an ampersand is read as a character reference by an HTML parser: "#" and a
// digit, "#x" and a hexadecimal digit, or a name closed by a semicolon.
bool beginsCharacterReference(QStringView rest)
{
    if (rest.isEmpty())
        return false;
    if (rest.at(0) == u'#') {
        if (rest.size() < 2)
            return false;
        const char16_t second = rest.at(1).unicode();
        if (isASCIIDigit(second))
            return true;
        return (second == u'x' || second == u'X') && rest.size() > 2 &&
               isHexDigit(rest.at(2).unicode());
    }
    // The numeric forms above need no semicolon, but a name does: "a&b=1" stays an address,
    // "a&colon;b" does not.
    qsizetype i = 0;
    while (i < rest.size() &&
           (isASCIILetter(rest.at(i).unicode()) || (i > 0 && isASCIIDigit(rest.at(i).unicode()))))
        ++i;
    return i > 0 && i < rest.size() && rest.at(i) == u';';
}

} // namespace

bool ULIsLinkAddress(QStringView address)
{
    // The whole address is checked first, because the last loop stops at the first "/", "?" or
    // "#".
    for (const QChar c : address) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return false;
    }
    // Tested before the loop below, which would refuse "https:" for its colon.
    for (const char *scheme : {"http:", "https:", "mailto:"}) {
        if (address.startsWith(QLatin1StringView(scheme), Qt::CaseInsensitive))
            return true;
    }
    for (qsizetype i = 0; i < address.size(); ++i) {
        switch (address.at(i).unicode()) {
        case u'/':
        case u'?':
        case u'#':
            return true;
        case u':':
            return false;
        case u'&':
            if (beginsCharacterReference(address.mid(i + 1)))
                return false;
            break;
        default:
            break;
        }
    }
    return true;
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
    // A non-null empty string holds the place of an unused group, so an index in the list stays
    // the group's number.
    for (const ULCompiledRegex::Group &g : groups)
        result.append(g.start < 0 ? QStringLiteral("") : string.mid(g.start, g.length));
    return result;
}

const icu::RegexPattern *ULRegex(const QString &pattern)
{
    ULCompiledRegex *regex = ULCompiledRegex::cached(pattern);
    return regex ? &regex->pattern() : nullptr;
}
