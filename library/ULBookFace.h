#pragma once

#include "ULShelfBook.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// What a book on the shelf looks like whatever the shelf: its cloth, its spine's size and the
// lettering of its cover, spine and label.
class ULBookFace
{
public:
    static QColor colorForBook(const ULShelfBook &book);
    static QSizeF spineSizeForBook(const ULShelfBook &book);
    // A cloth cover's title in a box: broken between words only. When a word is wider than the
    // box, the font shrinks step by step down to MinimumTitleSize pixels; a word still too wide
    // there is elided on its line. Returns the lines, `fitted` the font they are drawn in.
    static constexpr double MinimumTitleSize = 10;
    static QStringList titleLines(const QString &title, const QFont &font, double width,
                                  QFont *fitted = nullptr);
    // One line cut to the width with an ellipsis that follows the last letter kept, never a
    // space left before it.
    static QString elidedLine(const QString &text, const QFontMetricsF &metrics, double width);
    // Whether a title is written in Chinese, Japanese or Korean letters for the most part: such a
    // title stands upright on a spine, one character under another.
    static bool isUprightTitle(const QString &title);
    // The characters of an upright title that a spine of that length holds, top to bottom, the
    // last one a vertical ellipsis when the title runs longer.
    static QStringList uprightCharacters(const QString &title, const QFontMetricsF &metrics,
                                         double length);
    // The text under a cover: the title, marked as missing for an unavailable notebook.
    static QString labelOfBook(const ULShelfBook &book);
};
