/*
 * Multiplies by 33 and adds each UTF-16 unit, wrapping modulo 2^64.
 */
#include "ULShelfBook.h"

quint64 ULBookHash(const ULShelfBook &book)
{
    const QString &source = !book.url.isEmpty() ? book.url : book.title;
    quint64 hash = 5381;
    for (const QChar unit : source)
        hash = hash * 33 + unit.unicode();
    return hash;
}
