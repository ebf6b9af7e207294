#include "ULTheme.h"

#include <QFontDatabase>

#include <optional>

namespace {

const QString Georgia = QStringLiteral("Georgia");

std::optional<bool> &georgiaOverride()
{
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

QColor ULTheme::paperColor()
{
    return rgb255(250, 246, 234);
}

QColor ULTheme::inkColor()
{
    return rgb255(43, 38, 33);
}

QColor ULTheme::faintInkColor()
{
    return rgb255(140, 128, 112);
}

QColor ULTheme::coverColor()
{
    return rgb255(232, 222, 199);
}

QColor ULTheme::marginLineColor()
{
    return QColor::fromRgbF(0.8f, 0.35f, 0.35f, 0.45f);
}

QColor ULTheme::tagsColor()
{
    return rgb255(48, 120, 128);
}

QString ULTheme::formatBarStyleSheet()
{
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

QString ULTheme::findBarStyleSheet()
{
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
    switch (section) {
    case ULSectionBook:
        return rgb255(158, 52, 52);
    case ULSectionCharacters:
        return rgb255(56, 98, 153);
    case ULSectionPlaces:
        return rgb255(77, 133, 82);
    case ULSectionSheets:
        return rgb255(204, 153, 51);
    case ULSectionNotes:
        return rgb255(122, 87, 148);
    default:
        return faintInkColor();
    }
}

QFont ULTheme::editorFont()
{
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
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

bool ULTheme::hasGeorgia()
{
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
    const auto mix = [fraction](float x, float y) { return float(x + (y - x) * fraction); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()),
                            mix(a.blueF(), b.blueF()), mix(a.alphaF(), b.alphaF()));
}
