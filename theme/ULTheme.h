#pragma once

#include "ULSection.h"
#include "ULThemePalette.h"

#include <QColor>
#include <QFont>
#include <QObject>

#include <functional>

class ULSystemAppearance;

// The palette of warm paper and ink colours and the three typefaces that every window shares.
// Each call returns a fresh value; nothing is cached, so a font installed while the program runs
// is picked up by the next view that asks.
//
// There are two sets of colours, the day's paper and the night's, each a ULThemePalette (in
// ULThemePalettes.cpp), and one appearance drawn at a time. Every colour and style sheet below is
// the current appearance's: a view asks for them each time it paints or styles itself, and listens
// to ULThemeNotifier::changed() (or calls ULTheme::whenChanged()) to paint or style itself again
// when the appearance changes. Setting a style sheet again restyles the widgets inside and puts
// back the palettes they had before: a view that does both sets its style sheets first and its
// palettes after.
//
// Sizes are the design's points. The layout of every view is given in the same unit and one
// point is one logical pixel there, so the fonts are sized in pixels to keep text and boxes in
// proportion whatever DPI the desktop reports.
class ULTheme
{
public:
    ULTheme() = delete;

    // What is drawn: dark ink on light paper, or light ink on dark paper.
    enum class Appearance { Light, Dark };
    // What the writer chose in the preferences; System follows the desktop's light or dark.
    enum class Choice { Light, Dark, System };

    // The preference holding the choice: "light", "dark" or "system" (nothing stored: system).
    static constexpr const char *AppearancePreferenceKey = "ULAppearance";

    // The appearance drawn now; Light until something sets another.
    static Appearance appearance();
    // The colours of the appearance drawn now, and of any.
    static const ULThemePalette &palette();
    static const ULThemePalette &paletteOf(Appearance appearance);
    static bool isDark() { return palette().dark; }
    // Draws everything in that appearance from now on: the application's palette follows, and
    // ULThemeNotifier::changed() is emitted when it is not the one drawn already.
    static void setAppearance(Appearance appearance);

    // The stored choice, and storing one, which applies it at once.
    static Choice choice();
    static void setChoice(Choice choice);
    // Applies the stored choice: the system's answer for System, followed while it changes.
    // Called once before the first window, it is also when the desktop is first asked.
    static void applyChoice();
    // What a choice comes to, given whether the desktop prefers dark.
    static Appearance appearanceForChoice(Choice choice, bool systemPrefersDark);
    static QString nameOfChoice(Choice choice);
    // The choice a stored name stands for; anything else is System.
    static Choice choiceNamed(const QString &name);
    // Where System asks the desktop; the shared one unless a test gives its own (null resets).
    static void setSystemAppearance(ULSystemAppearance *system);
    static ULSystemAppearance *systemAppearance();

    // Calls `update` on every change of appearance for as long as `context` lives.
    static void whenChanged(QObject *context, const std::function<void()> &update);

    static QColor paperColor();
    static QColor inkColor();
    static QColor faintInkColor();
    static QColor coverColor();
    // The page's red margin line; the one translucent colour, meant to be blended over paper.
    static QColor marginLineColor();
    static QColor tagsColor();
    // The background of selected text on the page.
    static QColor selectionColor();
    // The background of the words that a search found on the page.
    static QColor findMatchColor();
    // The background of the words found in a list of search results; translucent by day.
    static QColor searchResultMarkColor();
    // The style sheets of the format bar's buttons and of the find bar, in the colours above.
    static QString formatBarStyleSheet();
    static QString findBarStyleSheet();
    // The notice above a page that cannot be changed.
    static QString noticeStyleSheet();
    // A thin scroll bar without arrows, its handle a shade of the background it runs over.
    static QString scrollBarStyleSheet(const QColor &background);
    // The page's own scroll bar: a translucent handle over the paper.
    static QString pageScrollBarStyleSheet();
    // The mark of each section, lighter on the dark paper; any value that names no section gets
    // faintInkColor().
    static QColor colorForSection(ULSection section);

    // A colour lifted toward white: the given share of the way on light paper, a quarter of it
    // on dark paper, where white would glare.
    static QColor lifted(const QColor &color, qreal fraction);
    // The thin lines between panes and under bars: the cover colour darkened by that share on
    // light paper, lightened by half of it on dark paper, where a darker line would vanish.
    static QColor edgeColor(qreal fraction);
    // The background of the selected row of a list on the cover: darker on light paper, lighter
    // on dark paper; deeper while the list has the focus.
    static QColor selectedRowColor(bool focused);
    // The library's wood, given its colour by day: the same wood in a dim room at night.
    static QColor wood(const QColor &dayColor);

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
    // The contrast of two opaque colours as the accessibility guidelines measure it, 1 to 21.
    static double contrast(const QColor &a, const QColor &b);
};

// Tells every view that the appearance changed; one for the whole program.
class ULThemeNotifier : public QObject
{
    Q_OBJECT

public:
    static ULThemeNotifier *instance();

signals:
    // The appearance changed: every colour of ULTheme is now the new one's.
    void changed();

private:
    ULThemeNotifier() = default;
};
