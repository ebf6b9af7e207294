#pragma once

#include "ULMarkdown.h"
#include "ULSection.h"

#include <QColor>
#include <QString>

#include <array>

// The colours of one appearance, as data: the day's paper and the night's are two values of
// it, and a third appearance would be a third. ULTheme hands out the current one's.
struct ULThemePalette
{
    // Light ink on dark paper: the application's widgets take a palette made of these colours
    // (otherwise they keep the desktop's).
    bool dark = false;

    QColor paper;
    QColor ink;
    QColor faintInk;
    QColor cover;
    // Translucent, blended over the paper.
    QColor marginLine;
    QColor tags;
    QColor selection;
    QColor findMatch;
    QColor searchResultMark;
    // One mark a section, in section order.
    std::array<QColor, ULSectionCount> sections;

    // How a colour is lifted toward white: the share asked, times this.
    qreal liftShare = 1;
    // The lines between panes: the cover blended toward this colour, by the share asked
    // times edgeShare.
    QColor edgeToward;
    qreal edgeShare = 1;
    // The selected row of a list on the cover: the cover blended toward this colour.
    QColor selectedRowToward;
    qreal selectedRowShare = 0;
    qreal focusedRowShare = 0;
    // The library's wood: its day colour darkened by this share (none by day).
    qreal woodDarkening = 0;
    // The outline's coloured marks (a page's status, a goal reached): blended toward white by
    // this share, so that they read as well on the paper as by day.
    qreal markLift = 0;
    // The outline's every other row: the paper blended toward the ink by this share.
    qreal rowBandShare = 0;
    // The paper the preview's page is drawn on.
    ULMarkdown::Paper previewPaper = ULMarkdown::Paper::Light;

    // The style sheets of the bars. The format bar's takes %1 the ink's name, %2 the tags' and
    // %3 %4 %5 the ink's red, green and blue; the find bar's %1 the ink and %2 the faint ink.
    QString formatBarSheet;
    QString findBarSheet;
    // The page's scroll bar handle, "rgba(r, g, b, %1)", at rest and under the pointer.
    QString pageScrollHandle;
    QString pageScrollAlpha;
    QString pageScrollHoverAlpha;
    // A segmented control takes the format bar's buttons where the style's checked segment is
    // too close to the others to see.
    bool segmentsLikeFormatBar = false;

    // The notice above a page, and its buttons.
    QColor noticeInk;
    QColor noticeBackground;
    QColor noticeEdge;
    QColor noticeButton;
    QColor noticeButtonEdge;
    QColor noticeButtonPressed;
};
