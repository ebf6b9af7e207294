/*
 * Derives a book's cloth colour, spine size and lettering from the book or its title alone,
 * keeping no state that depends on earlier calls. Colour and spine size both come from ULBookHash,
 * so books with equal hashes look alike in both. The text functions only measure and cut strings;
 * a caller of titleLines() has to draw with the font returned through `fitted`, since the line
 * breaks were measured with it.
 */
#include "ULBookFace.h"

#include "ULFormat.h"
#include "ULLocalization.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

QColor paletteColor(int red, int green, int blue)
{
    return QColor::fromRgbF(float(red / 255.0), float(green / 255.0), float(blue / 255.0));
}

} // namespace

QColor ULBookFace::colorForBook(const ULShelfBook &book)
{
    static const QColor palette[8] = {
        paletteColor(122, 34, 38),  paletteColor(36, 58, 98), paletteColor(41, 84, 56),
        paletteColor(98, 62, 36),   paletteColor(30, 92, 96), paletteColor(86, 44, 92),
        paletteColor(150, 104, 40), paletteColor(64, 72, 80),
    };
    // The divisor must match the palette's length. Changing either one, or the order of the
    // entries, changes the cloth of books already on the shelf.
    return palette[ULBookHash(book) % 8];
}

QSizeF ULBookFace::spineSizeForBook(const ULShelfBook &book)
{
    const quint64 hash = ULBookHash(book);
    // Width uses the remainder and height the quotient, so they vary separately: 30 to 46 wide,
    // 150 to 190 high. A hash of 100 gives 15 and 5, hence 45 by 155.
    return QSizeF(30 + double(hash % 17), 150 + double((hash / 17) % 41));
}

QStringList ULBookFace::titleLines(const QString &title, const QFont &font, double width,
                                   QFont *fitted)
{
    const QStringList words = title.simplified().split(u' ', Qt::SkipEmptyParts);
    const QStringList paragraphs = title.split(u'\n');
    QFont current = font;
    const bool inPixels = font.pixelSize() > 0;
    auto size = [&current, inPixels] {
        return inPixels ? double(current.pixelSize()) : current.pointSizeF() * 96.0 / 72.0;
    };
    auto widest = [&words](const QFontMetricsF &metrics) {
        double w = 0;
        for (const QString &word : words)
            w = std::max(w, metrics.horizontalAdvance(word));
        return w;
    };
    // Either unit shrinks by one pixel a step, 0.75 point being one pixel at 96 dpi. The test
    // looks a step ahead: a 12-pixel font may go to 11 and 10, not to 9.
    while (widest(QFontMetricsF(current)) > width && size() - 1 >= MinimumTitleSize) {
        if (inPixels)
            current.setPixelSize(current.pixelSize() - 1);
        else
            current.setPointSizeF(current.pointSizeF() - 0.75);
    }
    const QFontMetricsF metrics(current);
    QStringList lines;
    for (const QString &paragraph : paragraphs) {
        QString line;
        for (const QString &word : paragraph.simplified().split(u' ', Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + u' ' + word;
            // An empty line accepts a word of any width, so an overwide word is returned whole on
            // its own line.
            if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
                lines << line;
                line = word;
            } else {
                line = longer;
            }
        }
        // A blank paragraph between two others stays as an empty line; those at the end are
        // dropped below, so a blank title gives an empty list.
        lines << line;
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (fitted)
        *fitted = current;
    return lines;
}

QString ULBookFace::labelOfBook(const ULShelfBook &book)
{
    if (book.available)
        return book.title;
    return ULFormat(ULLocalizedString(QStringLiteral("%@ (introuvable)")), {book.title});
}

QString ULBookFace::elidedLine(const QString &text, const QFontMetricsF &metrics, double width)
{
    QString elided = metrics.elidedText(text, Qt::ElideRight, width);
    if (elided == text || !elided.endsWith(QChar(0x2026)))
        return elided;
    // "Le Phare …" reads as two words: the ellipsis goes against the last letter kept.
    elided.chop(1);
    while (!elided.isEmpty() && elided.back().isSpace())
        elided.chop(1);
    return elided + QChar(0x2026);
}

bool ULBookFace::isUprightTitle(const QString &title)
{
    qsizetype upright = 0, letters = 0;
    // Code points are counted rather than UTF-16 units, so a rare ideograph stored as a surrogate
    // pair counts once.
    for (const uint c : title.toUcs4()) {
        if (!QChar::isLetterOrNumber(c))
            continue;
        ++letters;
        switch (QChar::script(c)) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Hangul:
        case QChar::Script_Bopomofo:
            ++upright;
            break;
        default:
            break;
        }
    }
    // A strict majority is needed: two ideographs and one Latin letter pass (4 > 3), two and two
    // do not (4 > 4).
    return letters > 0 && upright * 2 > letters;
}

QStringList ULBookFace::uprightCharacters(const QString &title, const QFontMetricsF &metrics,
                                          double length)
{
    QStringList characters;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
    qsizetype start = 0;
    // `start` stays put when a boundary is skipped, so the next piece holds both halves of the
    // pair.
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
        // Never half of a character outside the first plane, whatever the finder says.
        if (end < title.size() && title.at(end - 1).isHighSurrogate())
            continue;
        const QString character = title.mid(start, end - start);
        start = end;
        if (!character.trimmed().isEmpty())
            characters << character;
    }
    // With a length of 100 and a height of 18 there is room for 5: a title of 8 characters keeps 4
    // and gets the ellipsis. With room for 1, only the ellipsis is left.
    const int room = std::max(1, int(length / metrics.height()));
    if (characters.size() > room) {
        characters = characters.mid(0, room - 1);
        characters << QString(QChar(0xFE19)); // the vertical ellipsis
    }
    return characters;
}
