/*
 * Builds the day's and the night's look as two plain values and hands them out by reference. Two
 * builders each fill a ULThemePalette field by field; ULTheme::paletteOf() runs both on its first
 * call, keeps the results and picks one by the appearance's number. Plain colours are stored
 * finished, but blends are stored as a share, some with a target colour, and style sheets as
 * templates with numbered markers, for the reader of the palette to complete. Both builders must
 * therefore agree on the markers and on the order of the sections.
 */
#include "ULTheme.h"

namespace {

// Takes channels from 0 to 255 and gives an opaque colour. Dividing by 255.0 rather than 255
// matters: whole-number division would turn each channel below 255 into 0.
QColor rgb255(int red, int green, int blue)
{
    return QColor::fromRgbF(float(red / 255.0), float(green / 255.0), float(blue / 255.0), 1.0f);
}

// Warm paper and ink by day.
ULThemePalette lightPalette()
{
    // The colour fields have no defaults of their own, so one left out here would stay an invalid
    // QColor without any compile error.
    ULThemePalette p;
    p.dark = false;
    p.paper = rgb255(250, 246, 234);
    p.ink = rgb255(43, 38, 33);
    // As dark as 4.5:1 on the sidebar asks, the lightest ground it is written on.
    p.faintInk = rgb255(105, 96, 84);
    p.cover = rgb255(232, 222, 199);
    // At 0.45 over this paper the red channel comes to about 0.8 * 0.45 + 0.98 * 0.55 = 0.90, or
    // 229 of 255.
    p.marginLine = QColor::fromRgbF(0.8f, 0.35f, 0.35f, 0.45f);
    p.tags = rgb255(41, 102, 109);
    p.selection = rgb255(0xe2, 0xd2, 0xa6);
    p.findMatch = rgb255(0xf3, 0xd9, 0x7a);
    // Translucent, so that the row's own colour shows through.
    p.searchResultMark = QColor(255, 214, 102, 170);
    // Position decides which section gets which mark. A sixth section would compile without a
    // colour here and get an invalid one.
    p.sections = {rgb255(158, 52, 52), rgb255(56, 98, 153), rgb255(77, 133, 82),
                  rgb255(153, 115, 38), rgb255(122, 87, 148)};
    p.liftShare = 1;
    p.edgeToward = Qt::black;
    p.edgeShare = 1;
    p.selectedRowToward = Qt::black;
    // On the cover's red of 232 these shares give about 211 for a selected row and 195 with the
    // focus.
    p.selectedRowShare = 0.09;
    p.focusedRowShare = 0.16;
    p.woodDarkening = 0;
    p.markLift = 0;
    p.rowBandShare = 0.035;
    p.previewPaper = ULMarkdown::Paper::Light;
    // Among rules of equal weight the later one wins, so a checked button keeps its checked
    // background while hovered or pressed, and the focus border replaces the checked one. The
    // disabled colour takes three numbers because rgba() cannot take a colour's name.
    p.formatBarSheet = QStringLiteral(
        "QPushButton { color: %1; border: 1px solid rgba(110, 90, 55, 0.38);"
        " border-bottom-color: rgba(90, 70, 40, 0.5); border-radius: 5px; padding: 0;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fffdf8,"
        " stop:1 #efe6d2); }"
        "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #ffffff, stop:1 #f4ecda); }"
        "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #d9ccab, stop:1 #e4d9bf); }"
        "QPushButton:checked { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #d6c9a6, stop:1 #e2d6b9); border-color: rgba(90, 70, 40, 0.55); }"
        "QPushButton:focus { border: 1px solid %2; }"
        "QPushButton:disabled { color: rgba(%3, %4, %5, 0.35); }"
        "QToolTip { color: %1; background: #fffdf5; border: 1px solid #c9b994; }");
    // The notFound rule matches a property set on the line edit; Qt does not re-evaluate it by
    // itself when the property changes, so the widget has to be polished again.
    p.findBarSheet = QStringLiteral(
        "QLineEdit { background: #fffdf8; border: 1px solid #cdbf9f; border-radius: 4px;"
        " padding: 1px 6px; color: %1; }"
        "QLineEdit[notFound=\"true\"] { background: #f6d9d3; }"
        "QPushButton { color: %1; border: 1px solid #c4b594; border-radius: 4px;"
        " padding: 0 8px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #fffdf7, stop:1 #ece3cd); }"
        "QPushButton:pressed { background: #d8cba9; }"
        "QPushButton:disabled { color: #b0a48f; }"
        "QLabel { color: %2; }");
    // The %1 stays open for one of the two opacities below, kept as text to be inserted as
    // written: "rgba(90, 70, 40, 0.28)" at rest.
    p.pageScrollHandle = QStringLiteral("rgba(90, 70, 40, %1)");
    p.pageScrollAlpha = QStringLiteral("0.28");
    p.pageScrollHoverAlpha = QStringLiteral("0.45");
    p.segmentsLikeFormatBar = false;
    p.noticeInk = QColor(0x4a, 0x3a, 0x1c);
    p.noticeBackground = QColor(0xf3, 0xe2, 0xb3);
    p.noticeEdge = QColor(0xc9, 0xb0, 0x78);
    p.noticeButton = QColor(0xfa, 0xf0, 0xd2);
    p.noticeButtonEdge = QColor(0xc9, 0xb0, 0x78);
    p.noticeButtonPressed = QColor(0xea, 0xd4, 0x9a);
    return p;
}

// The night's paper is a warm near-black, not a grey: the same paper in low light, under a warm
// off-white ink. The page's text reads on it at 7:1 at least, the faint ink and tags at 4.5:1.
ULThemePalette darkPalette()
{
    ULThemePalette p;
    p.dark = true;
    p.paper = rgb255(30, 27, 24);
    p.ink = rgb255(232, 223, 206);
    p.faintInk = rgb255(172, 162, 145);
    p.cover = rgb255(43, 39, 35);
    p.marginLine = QColor::fromRgbF(0.85f, 0.4f, 0.4f, 0.4f);
    p.tags = rgb255(96, 180, 188);
    p.selection = rgb255(84, 72, 50);
    p.findMatch = rgb255(104, 82, 24);
    // Copied from the line above, so findMatch must be set first. Unlike the day's mark it is
    // opaque and hides the row's own colour.
    p.searchResultMark = p.findMatch;
    // Each mark keeps its hue, lighter, so that it reads as well as by day.
    p.sections = {rgb255(222, 116, 110), rgb255(120, 162, 222), rgb255(128, 188, 132),
                  rgb255(222, 184, 96), rgb255(184, 148, 212)};
    // White would glare: a quarter of the lift.
    p.liftShare = 0.25;
    // A darker line would vanish: a lighter one, half as far.
    p.edgeToward = Qt::white;
    // An edge asked for at 0.1 moves 0.05 of the way: the cover's red goes from 43 to about 54.
    p.edgeShare = 0.5;
    p.selectedRowToward = Qt::white;
    p.selectedRowShare = 0.08;
    p.focusedRowShare = 0.13;
    // The same wood in a dim room.
    p.woodDarkening = 0.5;
    p.markLift = 0.15;
    // A larger share than by day: the paper's red goes from 30 to about 42, against 250 to about
    // 243 on the light paper.
    p.rowBandShare = 0.06;
    p.previewPaper = ULMarkdown::Paper::Dark;
    // Takes the same five markers as the day's sheet. Here a checked button is lighter than one at
    // rest, not darker, while a pressed one still darkens.
    p.formatBarSheet =
        QStringLiteral("QPushButton { color: %1; border: 1px solid rgba(0, 0, 0, 0.55);"
                       " border-bottom-color: rgba(0, 0, 0, 0.7); border-radius: 5px; padding: 0;"
                       " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #423b34,"
                       " stop:1 #35302a); }"
                       "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 #4d453d, stop:1 #3d3731); }"
                       "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 #26221e, stop:1 #2e2924); }"
                       "QPushButton:checked { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 #6e5d44, stop:1 #5c4d38); border-color: rgba(0, 0, 0, 0.7); }"
                       "QPushButton:focus { border: 1px solid %2; }"
                       "QPushButton:disabled { color: rgba(%3, %4, %5, 0.35); }"
                       "QToolTip { color: %1; background: #2f2a25; border: 1px solid #5a5045; }");
    p.findBarSheet =
        QStringLiteral("QLineEdit { background: #1e1b18; border: 1px solid #5a5045;"
                       " border-radius: 4px; padding: 1px 6px; color: %1; }"
                       "QLineEdit[notFound=\"true\"] { background: #5a2a24; }"
                       "QPushButton { color: %1; border: 1px solid #5a5045; border-radius: 4px;"
                       " padding: 0 8px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 #423b34, stop:1 #35302a); }"
                       "QPushButton:pressed { background: #26221e; }"
                       "QPushButton:disabled { color: #6f665a; }"
                       "QLabel { color: %2; }");
    p.pageScrollHandle = QStringLiteral("rgba(232, 220, 200, %1)");
    p.pageScrollAlpha = QStringLiteral("0.22");
    p.pageScrollHoverAlpha = QStringLiteral("0.4");
    p.segmentsLikeFormatBar = true;
    p.noticeInk = QColor(0xf0, 0xdf, 0xb4);
    p.noticeBackground = QColor(0x4a, 0x3d, 0x22);
    p.noticeEdge = QColor(0x6b, 0x58, 0x30);
    p.noticeButton = QColor(0x5c, 0x4c, 0x2b);
    p.noticeButtonEdge = QColor(0x7d, 0x68, 0x39);
    // Lighter than the button at rest, where the day's pressed button is darker.
    p.noticeButtonPressed = QColor(0x6b, 0x58, 0x30);
    return p;
}

} // namespace

// Both palettes are built once, on the first call, and live until the program ends, so the
// reference stays valid. A reference that is held keeps naming the same appearance after a change;
// ask again to follow it.
const ULThemePalette &ULTheme::paletteOf(Appearance appearance)
{
    // In the order of ULTheme::Appearance.
    static const ULThemePalette palettes[] = {lightPalette(), darkPalette()};
    const auto index = size_t(appearance);
    // A value outside the table, including a negative one, which becomes a huge index, falls back
    // to the day's palette instead of reading past the end.
    return index < std::size(palettes) ? palettes[index] : palettes[0];
}
