#pragma once

#include "ULExportWriter.h"

#include <QSizeF>

// The measures of standard manuscript format that the word processors' writers share.
namespace ULManuscriptLayout {

inline constexpr double MarginCm = 2.5;
inline constexpr double IndentCm = 1.27;

// Paper in millimetres: A4 unless asked, or Letter for a book in American English.
QSizeF paperMillimetres(const ULManuscript &book, const ULExportOptions &options);
QString fontFamily(const ULExportOptions &options);
// How far below the top margin a chapter's title starts: a third of the way down the page.
double chapterDropCm(const ULManuscript &book, const ULExportOptions &options);
// "Morvan / LE PHARE / ", before the page number.
QString runningHeader(const ULManuscript &book);
// The title page's "by …" line.
QString byline(const ULManuscript &book);

} // namespace ULManuscriptLayout
