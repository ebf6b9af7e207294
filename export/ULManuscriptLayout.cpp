/*
 * Works out the page measures and fixed lines of a manuscript from the book and the export
 * options, holding no state of its own. The paper size comes first, as the chapter drop is derived
 * from its height.
 */
#include "ULManuscriptLayout.h"

#include "ULExportWriters.h"

#include <QSizeF>

QSizeF ULManuscriptLayout::paperMillimetres(const ULManuscript &book,
                                            const ULExportOptions &options)
{
    switch (options.paper) {
    case ULExportOptions::Paper::A4:
        return {210, 297};
    case ULExportOptions::Paper::A5:
        return {148, 210};
    case ULExportOptions::Paper::Letter:
        return {215.9, 279.4};
    case ULExportOptions::Paper::Automatic:
        break;
    }
    // Reached when no paper was asked for; a book in "en" or "en-GB" therefore gets A4.
    if (book.language == u"en-US" || book.language == u"en_US")
        return {215.9, 279.4};
    return {210, 297};
}

QString ULManuscriptLayout::fontFamily(const ULExportOptions &options)
{
    return options.font == ULExportOptions::Font::Courier ? QStringLiteral("Courier New")
                                                          : QStringLiteral("Times New Roman");
}

double ULManuscriptLayout::chapterDropCm(const ULManuscript &book, const ULExportOptions &options)
{
    // On A4, 297 mm is 29.7 cm, a third is 9.9, and less the 2.5 cm margin the title starts 7.4 cm
    // below it.
    return paperMillimetres(book, options).height() / 10.0 / 3.0 - MarginCm;
}

QString ULManuscriptLayout::runningHeader(const ULManuscript &book)
{
    QString header;
    if (!book.authorSurname().isEmpty())
        header += book.authorSurname() + QStringLiteral(" / ");
    header += book.title.toUpper() + QStringLiteral(" / ");
    return ULExporter::xmlSafe(header);
}

QString ULManuscriptLayout::byline(const ULManuscript &book)
{
    return ULExporter::xmlSafe(ULBookText(book, "by %1").arg(book.author));
}
