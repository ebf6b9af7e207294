#pragma once

#include "ULSection.h"

#include <QColor>
#include <QFont>

// The palette of warm paper and ink colours and the three typefaces that every window shares.
// Each call returns a fresh value; nothing is cached, so a font installed while the program runs
// is picked up by the next view that asks.
//
// Sizes are the design's points. The layout of every view is given in the same unit and one
// point is one logical pixel there, so the fonts are sized in pixels to keep text and boxes in
// proportion whatever DPI the desktop reports.
class ULTheme
{
public:
    ULTheme() = delete;

    static QColor paperColor();
    static QColor inkColor();
    static QColor faintInkColor();
    static QColor coverColor();
    // The page's red margin line; the one translucent colour, meant to be blended over paper.
    static QColor marginLineColor();
    static QColor tagsColor();
    // The style sheets of the format bar's buttons and of the find bar, in the colours above.
    static QString formatBarStyleSheet();
    static QString findBarStyleSheet();
    // A thin scroll bar without arrows, its handle a shade of the background it runs over.
    static QString scrollBarStyleSheet(const QColor &background);
    // The mark of each section; any value that names no section gets faintInkColor().
    static QColor colorForSection(ULSection section);

    // Georgia 17 for the page text, else the system font at 16.
    static QFont editorFont();
    // Georgia bold 22 for the library's title, else the bold system font at 20.
    static QFont titleFont();
    // The bold system font at 11, for the sidebar's section headings.
    static QFont sectionFont();
    // Georgia 13 for the sidebar's rows, else the system font at 13.
    static QFont sidebarFont();

    // The system font at the given size, in the same unit as the fonts above.
    static QFont systemFont(int size, bool bold = false);
    // Whether a family is installed under exactly that name (no substitution).
    static bool hasFontFamily(const QString &family);
    static bool hasGeorgia();

    // Tests: pretend Georgia is or is not installed; the reset asks the system again.
    static void setGeorgiaAvailableForTesting(bool available);
    static void resetGeorgiaAvailabilityForTesting();

    // The lightening and darkening of the bars: a share of the way toward white or black.
    static QColor blended(const QColor &color, const QColor &toward, qreal fraction);
};
