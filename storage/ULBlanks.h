#pragma once

#include <QChar>
#include <QStringView>

// The blanks of a text, as the readers and the file names see them.

// A line ends at LF, VT, FF, CR, NEL, or the Unicode line and paragraph separators.
inline bool ULIsLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// The blanks that can stand inside a line: tabs and every space of Unicode (no-break, ideographic,
// thin...), which titles pasted from elsewhere and fields typed on another system carry.
inline bool ULIsHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The text without the horizontal blanks at either end.
inline QStringView ULTrimmedHorizontal(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && ULIsHorizontalSpace(s.at(begin)))
        ++begin;
    while (end > begin && ULIsHorizontalSpace(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}
