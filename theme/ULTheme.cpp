/*
 * Keeps the appearance in force, light or dark, and answers with the colours, fonts and style
 * sheets of the theme. Theme colours are read through palette() at the moment of the call, so a
 * colour or style sheet that a caller keeps goes stale when the appearance changes. The user's
 * choice goes to the preferences, applyChoice() turns it into an appearance, asking the system
 * when the choice leaves it open, and setAppearance() stores it, swaps the application's palette
 * and then announces the change through ULThemeNotifier. The shared state sits in function-local
 * statics reached by reference.
 */
#include "ULTheme.h"

#include "ULPreferences.h"
#include "ULSystemAppearance.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

ULTheme::Appearance &currentAppearance()
{
    // Light until setAppearance() is called, so colours asked for before applyChoice() are those
    // of the light paper.
    static ULTheme::Appearance appearance = ULTheme::Appearance::Light;
    return appearance;
}

// Not owned. The QPointer turns null when the object is destroyed, and systemAppearance() then
// goes back to the shared one.
QPointer<ULSystemAppearance> &systemOverride()
{
    static QPointer<ULSystemAppearance> system;
    return system;
}

// The system appearance that System follows now; its change signal is connected once.
QPointer<ULSystemAppearance> &followedSystem()
{
    static QPointer<ULSystemAppearance> system;
    return system;
}

// The application's palette before the dark one replaced it, to put back for the light paper.
std::optional<QPalette> &lightPalette()
{
    // Holds a value only while the dark palette is in place; empty means that there is nothing to
    // put back.
    static std::optional<QPalette> palette;
    return palette;
}

const QString Georgia = QStringLiteral("Georgia");

// Three states: empty asks the font database, true or false answers in its place.
std::optional<bool> &georgiaOverride()
{
    static std::optional<bool> value;
    return value;
}

QFont georgia(int size, bool bold)
{
    QFont font(Georgia);
    font.setPixelSize(size);
    font.setBold(bold);
    // Without this a missing weight could quietly fall back to another family.
    font.setStyleStrategy(QFont::PreferMatch);
    return font;
}

} // namespace

const ULThemePalette &ULTheme::palette()
{
    return paletteOf(appearance());
}

QColor ULTheme::paperColor()
{
    return palette().paper;
}

QColor ULTheme::inkColor()
{
    return palette().ink;
}

QColor ULTheme::faintInkColor()
{
    return palette().faintInk;
}

QColor ULTheme::coverColor()
{
    return palette().cover;
}

QColor ULTheme::marginLineColor()
{
    return palette().marginLine;
}

QColor ULTheme::tagsColor()
{
    return palette().tags;
}

QColor ULTheme::selectionColor()
{
    return palette().selection;
}

QColor ULTheme::findMatchColor()
{
    return palette().findMatch;
}

QColor ULTheme::searchResultMarkColor()
{
    return palette().searchResultMark;
}

// The fraction is scaled by the palette's own liftShare before blending towards white: with a
// liftShare of 0.5, a fraction of 0.3 would move the colour 0.15 of the way.
QColor ULTheme::lifted(const QColor &color, qreal fraction)
{
    return blended(color, Qt::white, fraction * palette().liftShare);
}

QColor ULTheme::selectedRowColor(bool focused)
{
    const ULThemePalette &p = palette();
    return blended(p.cover, p.selectedRowToward, focused ? p.focusedRowShare : p.selectedRowShare);
}

QColor ULTheme::wood(const QColor &dayColor)
{
    const qreal darkening = palette().woodDarkening;
    // Without darkening the colour is returned as it came, not rebuilt through blended().
    return darkening > 0 ? blended(dayColor, Qt::black, darkening) : dayColor;
}

// Fraction 0 gives the cover itself and 1 gives the palette's full edgeShare, not the full
// edgeToward colour.
QColor ULTheme::edgeColor(qreal fraction)
{
    const ULThemePalette &p = palette();
    return blended(p.cover, p.edgeToward, fraction * p.edgeShare);
}

QString ULTheme::formatBarStyleSheet()
{
    const QColor ink = inkColor();
    // The first arg() fills the two lowest markers, %1 with the ink and %2 with the tags colour.
    // Each later call fills the lowest marker left, so red, green and blue land in %3, %4 and %5.
    // The sheet has to use all five numbers, or the values shift to the wrong places.
    return palette()
        .formatBarSheet.arg(ink.name(), tagsColor().name())
        .arg(ink.red())
        .arg(ink.green())
        .arg(ink.blue());
}

QString ULTheme::scrollBarStyleSheet(const QColor &background)
{
    // Judged from the background passed in, not from the appearance, so a dark panel gets a light
    // handle on either paper. On pure black the handle is a grey of about 71 out of 255 (0.28 of
    // the way to white).
    const bool dark = background.lightnessF() < 0.5;
    const QColor handle = blended(background, dark ? QColor(Qt::white) : QColor(Qt::black), 0.28);
    const QColor hovered = blended(background, dark ? QColor(Qt::white) : QColor(Qt::black), 0.42);
    return QStringLiteral(
               "QScrollBar:vertical { background: %1; width: 10px; margin: 0; border: none; }"
               "QScrollBar::handle:vertical { background: %2; min-height: 28px;"
               " border-radius: 3px; margin: 2px 2px; }"
               "QScrollBar::handle:vertical:hover { background: %3; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
               " { height: 0; border: none; background: none; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
               " { background: none; }")
        .arg(background.name(), handle.name(), hovered.name());
}

QString ULTheme::pageScrollBarStyleSheet()
{
    // The handle is a thinned ink, so it sits on either paper.
    const ULThemePalette &p = palette();
    // pageScrollHandle is itself a pattern with a place for the alpha. It is filled twice, with
    // the resting and the hover alpha, before the results go into the sheet.
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 11px; margin: 2px 1px; }"
               "QScrollBar::handle:vertical { background: %1; border-radius: 4px;"
               " min-height: 32px; }"
               "QScrollBar::handle:vertical:hover { background: %2; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; "
               "}")
        .arg(p.pageScrollHandle.arg(p.pageScrollAlpha),
             p.pageScrollHandle.arg(p.pageScrollHoverAlpha));
}

QString ULTheme::noticeStyleSheet()
{
    const ULThemePalette &p = palette();
    return QStringLiteral("QLabel { color: %1; background: %2; border-bottom: 1px solid %3; }")
        .arg(p.noticeInk.name(), p.noticeBackground.name(), p.noticeEdge.name());
}

QString ULTheme::findBarStyleSheet()
{
    return palette().findBarSheet.arg(inkColor().name(), faintInkColor().name());
}

QColor ULTheme::colorForSection(ULSection section)
{
    const ULThemePalette &p = palette();
    // The palette's sections must stand in the order that ULSectionIndex() numbers them, and the
    // index must fall inside the array.
    return p.sections[size_t(ULSectionIndex(section))];
}

QFont ULTheme::editorFont()
{
    // The fallback is one pixel smaller than Georgia here, and two pixels smaller in titleFont().
    return hasGeorgia() ? georgia(17, false) : systemFont(16);
}

QFont ULTheme::titleFont()
{
    return hasGeorgia() ? georgia(22, true) : systemFont(20, true);
}

QFont ULTheme::sectionFont()
{
    return systemFont(11, true);
}

QFont ULTheme::sidebarFont()
{
    return hasGeorgia() ? georgia(13, false) : systemFont(13);
}

QFont ULTheme::systemFont(int size, bool bold)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(size);
    font.setBold(bold);
    return font;
}

bool ULTheme::hasFontFamily(const QString &family)
{
    // Matches the whole name, ignoring case: "georgia" counts, a longer name that merely begins
    // with it does not.
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

bool ULTheme::hasGeorgia()
{
    // Tests whether an override is present, not its value, so an override of false is honoured
    // too.
    if (georgiaOverride())
        return *georgiaOverride();
    return hasFontFamily(Georgia);
}

void ULTheme::setGeorgiaAvailableForTesting(bool available)
{
    georgiaOverride() = available;
}

void ULTheme::resetGeorgiaAvailabilityForTesting()
{
    georgiaOverride().reset();
}

// Linear mix of each channel, alpha included: from 0.2 towards 0.6 with fraction 0.25 gives 0.3.
// Fraction 0 keeps the colour and 1 gives the other one; nothing clamps it, so callers keep it
// between 0 and 1. Both colours are converted to RGB first, as a QColor may be held in another
// model such as HSV.
QColor ULTheme::blended(const QColor &color, const QColor &toward, qreal fraction)
{
    const QColor a = color.toRgb();
    const QColor b = toward.toRgb();
    const auto mix = [fraction](float x, float y) { return float(x + (y - x) * fraction); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()),
                            mix(a.blueF(), b.blueF()), mix(a.alphaF(), b.alphaF()));
}

// Contrast ratio of the relative luminances, from 1 for equal colours to 21 for black on white
// (1.05 / 0.05). The order of the arguments does not matter, and alpha is ignored.
double ULTheme::contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        // Undoes the sRGB gamma, since the luminance weights apply to linear light: a straight
        // line near black, a power curve above it.
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        const QColor rgb = c.toRgb();
        return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
               0.0722 * channel(rgb.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

// The application's palette for the dark paper: the cover for windows, the paper for fields.
QPalette darkApplicationPalette()
{
    QPalette palette;
    // These read the current appearance, so it must already be dark when this palette is built.
    const QColor paper = ULTheme::paperColor();
    const QColor cover = ULTheme::coverColor();
    const QColor ink = ULTheme::inkColor();
    const QColor faint = ULTheme::faintInkColor();
    const QColor button = ULTheme::lifted(cover, 0.3);
    // The disabled group too: a role left out keeps the day's colour, as the light that the
    // style etches under a disabled menu item's text.
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, cover);
        palette.setColor(group, QPalette::WindowText, ink);
        palette.setColor(group, QPalette::Base, paper);
        palette.setColor(group, QPalette::AlternateBase, cover);
        palette.setColor(group, QPalette::Text, ink);
        palette.setColor(group, QPalette::PlaceholderText, faint);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, ink);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::ToolTipBase, cover);
        palette.setColor(group, QPalette::ToolTipText, ink);
        palette.setColor(group, QPalette::Highlight, ULTheme::selectionColor());
        palette.setColor(group, QPalette::HighlightedText, ink);
        palette.setColor(group, QPalette::Link, ULTheme::colorForSection(ULSection::Characters));
        // Light and Midlight are raised from the button, Mid and Dark sunk from the cover, so that
        // bevels drawn with them keep a lit and a shaded side.
        palette.setColor(group, QPalette::Light, ULTheme::lifted(button, 0.6));
        palette.setColor(group, QPalette::Midlight, ULTheme::lifted(button, 0.3));
        palette.setColor(group, QPalette::Mid, ULTheme::blended(cover, Qt::black, 0.3));
        palette.setColor(group, QPalette::Dark, ULTheme::blended(cover, Qt::black, 0.5));
        palette.setColor(group, QPalette::Shadow, Qt::black);
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, cover);
    palette.setColor(QPalette::Disabled, QPalette::Base, paper);
    palette.setColor(QPalette::Disabled, QPalette::Button, button);
    // Has to come after the loop, which gave the disabled group the full ink; the text roles now
    // fade from the faint ink towards the cover.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        palette.setColor(QPalette::Disabled, role, ULTheme::blended(faint, cover, 0.3));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, ULTheme::selectionColor());
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, faint);
    return palette;
}

void applyApplicationPalette()
{
    // Only a QApplication has a widget palette. With no application, or a plain QCoreApplication,
    // the cast gives null and the palette is left alone.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (ULTheme::palette().dark) {
        // Saved only if none is held, so that a dark palette of ours cannot overwrite the light
        // one.
        if (!lightPalette())
            lightPalette() = QApplication::palette();
        QApplication::setPalette(darkApplicationPalette());
    } else if (lightPalette()) {
        QApplication::setPalette(*lightPalette());
        // Forgotten once restored, so the next switch to dark saves the palette in use by then.
        lightPalette().reset();
    }
}

} // namespace

ULTheme::Appearance ULTheme::appearance()
{
    return currentAppearance();
}

void ULTheme::setAppearance(Appearance appearance)
{
    if (appearance == currentAppearance())
        return;
    // The order matters: the palette is built from the appearance just stored, and listeners of
    // changed() must find both already new. Setting the same appearance again returns above
    // without a signal.
    currentAppearance() = appearance;
    applyApplicationPalette();
    emit ULThemeNotifier::instance()->changed();
}

ULTheme::Choice ULTheme::choice()
{
    return choiceNamed(ULPreferences::value(QLatin1String(AppearancePreferenceKey)).toString());
}

void ULTheme::setChoice(Choice choice)
{
    // Written first, because applyChoice() reads the choice back from the preferences.
    ULPreferences::setValue(QLatin1String(AppearancePreferenceKey), nameOfChoice(choice));
    applyChoice();
}

void ULTheme::applyChoice()
{
    const Choice chosen = choice();
    // Made whatever the choice, so that the desktop's palette is read before a dark one of ours
    // replaces it, and is there when System is chosen later; the portal is asked only then.
    ULSystemAppearance *const system = systemAppearance();
    if (chosen == Choice::System) {
        system->askDesktop();
        // Connects only when the object differs from the one followed, so applying System
        // repeatedly does not stack up connections. A previous object is disconnected from the
        // notifier, which works for the lambda because the notifier is its context object.
        if (followedSystem() != system) {
            if (followedSystem())
                QObject::disconnect(followedSystem(), nullptr, ULThemeNotifier::instance(),
                                    nullptr);
            followedSystem() = system;
            QObject::connect(
                system, &ULSystemAppearance::changed, ULThemeNotifier::instance(), [] {
                    // The connection outlives a later switch to Light or Dark, so the choice is
                    // read again here and an explicit one wins over the desktop.
                    if (choice() == Choice::System && followedSystem())
                        setAppearance(followedSystem()->prefersDark() ? Appearance::Dark
                                                                      : Appearance::Light);
                });
        }
    }
    setAppearance(appearanceForChoice(chosen, chosen == Choice::System && system->prefersDark()));
}

ULTheme::Appearance ULTheme::appearanceForChoice(Choice choice, bool systemPrefersDark)
{
    switch (choice) {
    case Choice::Light:
        return Appearance::Light;
    case Choice::Dark:
        return Appearance::Dark;
    case Choice::System:
        break;
    }
    // Reached for System; the two explicit choices returned above without regard to the desktop.
    return systemPrefersDark ? Appearance::Dark : Appearance::Light;
}

// These names are what the preferences store, and choiceNamed() must read the same ones: a name
// changed on one side only would turn a saved choice into System.
QString ULTheme::nameOfChoice(Choice choice)
{
    switch (choice) {
    case Choice::Light:
        return QStringLiteral("light");
    case Choice::Dark:
        return QStringLiteral("dark");
    case Choice::System:
        break;
    }
    return QStringLiteral("system");
}

ULTheme::Choice ULTheme::choiceNamed(const QString &name)
{
    if (name == QLatin1String("light"))
        return Choice::Light;
    if (name == QLatin1String("dark"))
        return Choice::Dark;
    // An empty or unknown name counts as System too.
    return Choice::System;
}

// Takes effect at the next applyChoice(), not at once. Null brings the shared one back, and the
// caller keeps ownership.
void ULTheme::setSystemAppearance(ULSystemAppearance *system)
{
    systemOverride() = system;
}

ULSystemAppearance *ULTheme::systemAppearance()
{
    return systemOverride() ? systemOverride().data() : ULSystemAppearance::shared();
}

// The update runs on later changes only, not now, so the caller sets its first state itself. The
// connection ends with the context object, which must therefore not outlive what the update uses.
void ULTheme::whenChanged(QObject *context, const std::function<void()> &update)
{
    QObject::connect(ULThemeNotifier::instance(), &ULThemeNotifier::changed, context, update);
}

ULThemeNotifier *ULThemeNotifier::instance()
{
    // Created on first use and not deleted here, so it is still there for objects torn down late
    // at exit.
    static ULThemeNotifier *notifier = new ULThemeNotifier;
    return notifier;
}
