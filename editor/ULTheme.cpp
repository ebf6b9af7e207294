/*
 * Answers requests for colours, fonts and style sheets, choosing day or night values at the moment
 * of the call. The choice of light, dark or system is kept in the preferences; applyChoice turns
 * it into an appearance, and setAppearance stores that, swaps the application's palette and then
 * signals the change. Views registered through whenChanged must ask for their colours again at
 * that signal, since none are pushed to them. Under the system choice, the followed system
 * object's own signal leads into setAppearance too. The shared state sits in function-local
 * statics, reached by reference through small helpers.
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

// Starts as Light, so a first setAppearance(Light) returns early and a first Dark one counts as a
// change.
ULTheme::Appearance &currentAppearance()
{
    static ULTheme::Appearance appearance = ULTheme::Appearance::Light;
    return appearance;
}

// The QPointer turns null when its object is destroyed, and systemAppearance then falls back to
// the shared one.
QPointer<ULSystemAppearance> &systemOverride()
{
    static QPointer<ULSystemAppearance> system;
    return system;
}

// The system appearance that System follows now; its change signal is connected once.
QPointer<ULSystemAppearance> &followedSystem()
{
    // If the followed object is destroyed this reads as null, so the next applyChoice under System
    // sees a different object and connects to it.
    static QPointer<ULSystemAppearance> system;
    return system;
}

// The application's palette before the dark one replaced it, to put back for the light paper.
std::optional<QPalette> &lightPalette()
{
    // Holds a value only while the dark palette is in place. applyApplicationPalette relies on
    // that to know whether there is something to save or to put back.
    static std::optional<QPalette> palette;
    return palette;
}

const QString Georgia = QStringLiteral("Georgia");

std::optional<bool> &georgiaOverride()
{
    // Three states: empty asks the font database, while true or false answers in its place.
    static std::optional<bool> value;
    return value;
}

QColor rgb255(int red, int green, int blue)
{
    return QColor::fromRgbF(float(red / 255.0), float(green / 255.0), float(blue / 255.0), 1.0f);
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

// The night's paper is a warm near-black, not a grey: the same paper in low light, under a warm
// off-white ink. The page's text reads on it at 7:1 at least, the faint ink and tags at 4.5:1.
QColor ULTheme::paperColor()
{
    return isDark() ? rgb255(30, 27, 24) : rgb255(250, 246, 234);
}

QColor ULTheme::inkColor()
{
    return isDark() ? rgb255(232, 223, 206) : rgb255(43, 38, 33);
}

QColor ULTheme::faintInkColor()
{
    // By day as dark as 4.5:1 on the sidebar asks, the lightest ground it is written on.
    return isDark() ? rgb255(172, 162, 145) : rgb255(105, 96, 84);
}

QColor ULTheme::coverColor()
{
    return isDark() ? rgb255(43, 39, 35) : rgb255(232, 222, 199);
}

QColor ULTheme::marginLineColor()
{
    return isDark() ? QColor::fromRgbF(0.85f, 0.4f, 0.4f, 0.4f)
                    : QColor::fromRgbF(0.8f, 0.35f, 0.35f, 0.45f);
}

QColor ULTheme::tagsColor()
{
    return isDark() ? rgb255(96, 180, 188) : rgb255(41, 102, 109);
}

QColor ULTheme::selectionColor()
{
    return isDark() ? rgb255(84, 72, 50) : rgb255(0xe2, 0xd2, 0xa6);
}

QColor ULTheme::findMatchColor()
{
    return isDark() ? rgb255(104, 82, 24) : rgb255(0xf3, 0xd9, 0x7a);
}

QColor ULTheme::searchResultMarkColor()
{
    // The day's mark is translucent, 170 of 255 or two thirds opaque, so what lies under it shows
    // through; the night's is the find colour.
    return isDark() ? findMatchColor() : QColor(255, 214, 102, 170);
}

QColor ULTheme::lifted(const QColor &color, qreal fraction)
{
    // A quarter of the share is enough at night, where a step toward white shows far more: a
    // fraction of 0.7 moves 70% of the way by day and 17.5% by night.
    return blended(color, Qt::white, isDark() ? fraction / 4 : fraction);
}

QColor ULTheme::selectedRowColor(bool focused)
{
    // The row moves away from the cover in whichever direction stands out, lighter at night and
    // darker by day, and further when focused.
    if (isDark())
        return blended(coverColor(), Qt::white, focused ? 0.13 : 0.08);
    return blended(coverColor(), Qt::black, focused ? 0.16 : 0.09);
}

QColor ULTheme::wood(const QColor &dayColor)
{
    // Blending halfway to black halves each channel, so a red of 200 becomes 100 at night.
    return isDark() ? blended(dayColor, Qt::black, 0.5) : dayColor;
}

QColor ULTheme::edgeColor(qreal fraction)
{
    // The night edge is lighter than the cover, not darker, and takes half the share: 0.1 gives 5%
    // toward white.
    return isDark() ? blended(coverColor(), Qt::white, fraction / 2)
                    : blended(coverColor(), Qt::black, fraction);
}

QString ULTheme::formatBarStyleSheet()
{
    // The order of the arg calls matters. The first fills %1 and %2 together, wherever they occur;
    // each later call fills the lowest number left, so red, green and blue land in %3, %4 and %5.
    // The disabled text needs separate channels because it is the ink with its own alpha.
    if (isDark())
        return QStringLiteral(
                   "QPushButton { color: %1; border: 1px solid rgba(0, 0, 0, 0.55);"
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
                   "QToolTip { color: %1; background: #2f2a25; border: 1px solid #5a5045; }")
            .arg(inkColor().name(), tagsColor().name())
            .arg(inkColor().red())
            .arg(inkColor().green())
            .arg(inkColor().blue());
    return QStringLiteral(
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
               "QToolTip { color: %1; background: #fffdf5; border: 1px solid #c9b994; }")
        .arg(inkColor().name(), tagsColor().name())
        .arg(inkColor().red())
        .arg(inkColor().green())
        .arg(inkColor().blue());
}

QString ULTheme::scrollBarStyleSheet(const QColor &background)
{
    // Judged from the ground that is passed in, not from the appearance, so a dark panel gets a
    // light handle by day as well. Hovering moves the handle further from the ground, from 28% to
    // 42%.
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
    const QString handle = isDark() ? QStringLiteral("rgba(232, 220, 200, %1)")
                                    : QStringLiteral("rgba(90, 70, 40, %1)");
    // The handle string has a %1 of its own for the alpha, filled before it goes into the sheet:
    // at night the resting handle becomes rgba(232, 220, 200, 0.22) and the hovered one uses 0.4.
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 11px; margin: 2px 1px; }"
               "QScrollBar::handle:vertical { background: %1; border-radius: 4px;"
               " min-height: 32px; }"
               "QScrollBar::handle:vertical:hover { background: %2; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; "
               "}")
        .arg(handle.arg(isDark() ? QStringLiteral("0.22") : QStringLiteral("0.28")),
             handle.arg(isDark() ? QStringLiteral("0.4") : QStringLiteral("0.45")));
}

QString ULTheme::noticeStyleSheet()
{
    return isDark() ? QStringLiteral("QLabel { color: #f0dfb4; background: #4a3d22;"
                                     " border-bottom: 1px solid #6b5830; }")
                    : QStringLiteral("QLabel { color: #4a3a1c; background: #f3e2b3;"
                                     " border-bottom: 1px solid #c9b078; }");
}

QString ULTheme::findBarStyleSheet()
{
    // The notFound rule matches a dynamic property of the line edit. Qt does not evaluate such a
    // selector again when the property changes, so whoever sets it must also have the style
    // polished again.
    if (isDark())
        return QStringLiteral(
                   "QLineEdit { background: #1e1b18; border: 1px solid #5a5045;"
                   " border-radius: 4px; padding: 1px 6px; color: %1; }"
                   "QLineEdit[notFound=\"true\"] { background: #5a2a24; }"
                   "QPushButton { color: %1; border: 1px solid #5a5045; border-radius: 4px;"
                   " padding: 0 8px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                   " stop:0 #423b34, stop:1 #35302a); }"
                   "QPushButton:pressed { background: #26221e; }"
                   "QPushButton:disabled { color: #6f665a; }"
                   "QLabel { color: %2; }")
            .arg(inkColor().name(), faintInkColor().name());
    return QStringLiteral(
               "QLineEdit { background: #fffdf8; border: 1px solid #cdbf9f; border-radius: 4px;"
               " padding: 1px 6px; color: %1; }"
               "QLineEdit[notFound=\"true\"] { background: #f6d9d3; }"
               "QPushButton { color: %1; border: 1px solid #c4b594; border-radius: 4px;"
               " padding: 0 8px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
               " stop:0 #fffdf7, stop:1 #ece3cd); }"
               "QPushButton:pressed { background: #d8cba9; }"
               "QPushButton:disabled { color: #b0a48f; }"
               "QLabel { color: %2; }")
        .arg(inkColor().name(), faintInkColor().name());
}

QColor ULTheme::colorForSection(ULSection section)
{
    // On the dark paper each mark keeps its hue, lighter, so that it reads as well as by day.
    if (isDark()) {
        switch (section) {
        case ULSection::Book:
            return rgb255(222, 116, 110);
        case ULSection::Characters:
            return rgb255(120, 162, 222);
        case ULSection::Places:
            return rgb255(128, 188, 132);
        case ULSection::Sheets:
            return rgb255(222, 184, 96);
        case ULSection::Notes:
            return rgb255(184, 148, 212);
        default:
            return faintInkColor();
        }
    }
    // These are the day's marks; a section added to the enum needs a case in both switches, or it
    // gets the faint ink.
    switch (section) {
    case ULSection::Book:
        return rgb255(158, 52, 52);
    case ULSection::Characters:
        return rgb255(56, 98, 153);
    case ULSection::Places:
        return rgb255(77, 133, 82);
    case ULSection::Sheets:
        return rgb255(153, 115, 38);
    case ULSection::Notes:
        return rgb255(122, 87, 148);
    default:
        return faintInkColor();
    }
}

QFont ULTheme::editorFont()
{
    // ULTextSize::standard() reads its size from this font, so a change here also moves the normal
    // text size: 17 with Georgia, 16 without.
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
    // Starts from the desktop's general font and replaces only size and weight, so the family
    // remains the user's.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(size);
    font.setBold(bold);
    return font;
}

bool ULTheme::hasFontFamily(const QString &family)
{
    // Searches the list of installed families because a QFont built from a missing name would
    // quietly take a substitute. Case is ignored, so "georgia" matches "Georgia".
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

bool ULTheme::hasGeorgia()
{
    // This tests whether an override is set, not what it says: an override of false enters the
    // branch and returns false.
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

QColor ULTheme::blended(const QColor &color, const QColor &toward, qreal fraction)
{
    const QColor a = color.toRgb();
    const QColor b = toward.toRgb();
    // A straight line between the two: 0 gives the first colour, 1 the second, and a red of 250
    // moved 0.03 toward black gives 242.5. Alpha is mixed the same way, so a translucent colour
    // grows more opaque on its way to an opaque one. Keep the fraction between 0 and 1, or
    // channels can leave their range.
    const auto mix = [fraction](float x, float y) { return float(x + (y - x) * fraction); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()),
                            mix(a.blueF(), b.blueF()), mix(a.alphaF(), b.alphaF()));
}

// The WCAG contrast ratio, from 1 for equal colours to 21 for black on white (1.05 / 0.05). The
// order of the arguments makes no difference. Alpha is ignored, so blend a translucent colour over
// its ground before measuring it.
double ULTheme::contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        // Undoes the sRGB curve, since the weights below hold only for linear light; they add up
        // to 1, which gives white a luminance of 1.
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
QPalette darkPalette()
{
    QPalette palette;
    // These calls return the night's colours only once the appearance is dark, so the palette must
    // be built after the switch.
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
        // The bevel shades must keep their order from light to dark: Light, Midlight, Button, then
        // Mid, Dark and Shadow. As lifted quarters its share at night, 0.6 and 0.3 mean 15% and
        // 7.5% toward white.
        palette.setColor(group, QPalette::Light, ULTheme::lifted(button, 0.6));
        palette.setColor(group, QPalette::Midlight, ULTheme::lifted(button, 0.3));
        palette.setColor(group, QPalette::Mid, ULTheme::blended(cover, Qt::black, 0.3));
        palette.setColor(group, QPalette::Dark, ULTheme::blended(cover, Qt::black, 0.5));
        palette.setColor(group, QPalette::Shadow, Qt::black);
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, cover);
    palette.setColor(QPalette::Disabled, QPalette::Base, paper);
    palette.setColor(QPalette::Disabled, QPalette::Button, button);
    // Has to follow the loop, which gave the disabled group the full ink. The faint ink goes 30%
    // of the way to the cover, so its red drops from 172 to about 133.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        palette.setColor(QPalette::Disabled, role, ULTheme::blended(faint, cover, 0.3));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, ULTheme::selectionColor());
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, faint);
    return palette;
}

void applyApplicationPalette()
{
    // Without an application, or with one that has no widgets, there is no palette to set; the
    // cast gives null in both cases.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (ULTheme::isDark()) {
        // Saved only when empty: a second pass while dark would otherwise record our own dark
        // palette as the light one.
        if (!lightPalette())
            lightPalette() = QApplication::palette();
        QApplication::setPalette(darkPalette());
    } else if (lightPalette()) {
        QApplication::setPalette(*lightPalette());
        // Emptied so that the next switch to dark saves the palette in force at that time.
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
    // Repeated calls cost nothing and send no signal, so applyChoice can call this each time.
    if (appearance == currentAppearance())
        return;
    // The order matters: the palette is built from colours that depend on the appearance, and
    // listeners must find both in place when the signal reaches them.
    currentAppearance() = appearance;
    applyApplicationPalette();
    emit ULThemeNotifier::instance()->changed();
}

ULTheme::Choice ULTheme::choice()
{
    // With no preference stored the name is empty, which choiceNamed reads as System.
    return choiceNamed(ULPreferences::value(QLatin1String(AppearancePreferenceKey)).toString());
}

void ULTheme::setChoice(Choice choice)
{
    // Stored first, because applyChoice reads the choice back from the preferences.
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
        // Connects only when the object differs from the one followed so far; otherwise each call
        // would add a connection and the handler would run several times per change.
        if (followedSystem() != system) {
            // The notifier is the handler's context object, so cutting everything between the old
            // system object and the notifier removes the handler as well.
            if (followedSystem())
                QObject::disconnect(followedSystem(), nullptr, ULThemeNotifier::instance(),
                                    nullptr);
            followedSystem() = system;
            QObject::connect(
                system, &ULSystemAppearance::changed, ULThemeNotifier::instance(), [] {
                    // The connection stays when the user later picks Light or Dark, so the choice
                    // is read again here and a change of the desktop is then ignored.
                    if (choice() == Choice::System && followedSystem())
                        setAppearance(followedSystem()->prefersDark() ? Appearance::Dark
                                                                      : Appearance::Light);
                });
        }
    }
    // The desktop's preference is read only for System; for the other choices the flag is false
    // and has no effect.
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
        // Leaves the switch so that the desktop's preference decides below.
        break;
    }
    return systemPrefersDark ? Appearance::Dark : Appearance::Light;
}

// These names are what the preferences hold, and choiceNamed must read them back. If one changes
// here alone, a stored light or dark choice comes back as System.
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
    // Whatever else is stored ends here, including an empty name or another case: "Dark" gives
    // System.
    return Choice::System;
}

void ULTheme::setSystemAppearance(ULSystemAppearance *system)
{
    // Ownership stays with the caller, and null brings back the shared object. Nothing is applied
    // here: the new object counts from the next applyChoice.
    systemOverride() = system;
}

ULSystemAppearance *ULTheme::systemAppearance()
{
    return systemOverride() ? systemOverride().data() : ULSystemAppearance::shared();
}

void ULTheme::whenChanged(QObject *context, const std::function<void()> &update)
{
    // The connection ends when the context is destroyed, so the update may use the context freely.
    // It is not run at once: a view must apply its colours itself the first time, as the tag bar's
    // constructor does.
    QObject::connect(ULThemeNotifier::instance(), &ULThemeNotifier::changed, context, update);
}

ULThemeNotifier *ULThemeNotifier::instance()
{
    // Made on first use and not deleted here, so it is still there for objects that are torn down
    // late as the program exits.
    static ULThemeNotifier *notifier = new ULThemeNotifier;
    return notifier;
}
