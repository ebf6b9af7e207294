#include "ULSanitizedFileName.h"

#include "ULLocalization.h"

namespace {

bool isLineBreak(char16_t u)
{
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

QString ULSanitizedFileName(const QString &title)
{
    QString name = title.trimmed(); // whitespace and line breaks
    for (QChar &c : name) {
        const char16_t u = c.unicode();
        // NUL too: the system would end the path there, and the counter of a taken name after it.
        if (u == u'/' || u == u'\\' || u == u':' || u == u'*' || u == u'?' || u == u'"' ||
            u == u'<' || u == u'>' || u == u'|' || u == 0)
            c = u'-';
        else if (isLineBreak(u))
            c = u' ';
    }
    // Blanks between the dots go too: trimmed later, they would leave a dot in front (". .x"
    // would name a hidden file, a page that no listing shows).
    qsizetype dots = 0;
    while (dots < name.size() && QStringView(u". \t").contains(name.at(dots)))
        ++dots;
    name.remove(0, dots);
    if (name.size() > 120) {
        // Never keep half of a surrogate pair: that would not be a valid file name.
        qsizetype keep = 120;
        if (name.at(keep - 1).isHighSurrogate())
            --keep;
        name.truncate(keep);
    }
    // 120 code units of accented or CJK letters are up to 360 bytes on disk, past the 255 that
    // file systems allow; keep room for a chapter number, a counter and ".md" as well.
    constexpr qsizetype MaximumBytes = 200;
    while (name.toUtf8().size() > MaximumBytes) {
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && (name.at(begin) == u' ' || name.at(begin) == u'\t'))
        ++begin;
    while (end > begin && (name.at(end - 1) == u' ' || name.at(end - 1) == u'\t'))
        --end;
    name = name.mid(begin, end - begin);
    if (name.isEmpty())
        return ULLocalizedString(QStringLiteral("Sans titre"));
    return name;
}
