/*
 * Checks the theme: its colours, fonts and contrasts, the style sheets made from them, the switch
 * between light and dark, and the choice kept in the preferences. Most tests run once per row that
 * their _data method builds, and many rows hold colours or fonts already taken from the theme, so
 * what is in force while rows are built matters as much as what is in force during the test.
 * Appearance, the answer about Georgia, the desktop's appearance and the stored preference are
 * shared by the whole process; cleanup() puts them back after each run. The two helpers for style
 * sheets read values out of CSS text, so that they can be compared with the theme's own.
 */
#include "ULMarkdown.h"
#include "ULPreferences.h"
#include "ULSystemAppearance.h"
#include "ULTheme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

namespace {

using Appearance = ULTheme::Appearance;

QString nameOf(Appearance appearance)
{
    return appearance == Appearance::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// The value of a property for a selector, as the last rule that sets it leaves it.
QString cssValue(const QString &css, const QString &selector, const QString &property)
{
    // Rules are read in order and a later one overwrites an earlier one, as in the cascade:
    // "p{color:red}p{color:blue}" gives "blue" for p and color.
    QString value;
    // Cutting at each closing brace leaves pieces of the form "selector { declarations". The piece
    // after the last brace has no opening one and is passed over.
    for (const QString &rule : css.split(u'}')) {
        const qsizetype brace = rule.indexOf(u'{');
        if (brace < 0 || rule.left(brace).trimmed() != selector)
            continue;
        for (const QString &declaration : rule.mid(brace + 1).split(u';')) {
            // The first colon separates name from value, so a value with a colon of its own stays
            // whole.
            const qsizetype colon = declaration.indexOf(u':');
            if (colon > 0 && declaration.left(colon).trimmed() == property)
                value = declaration.mid(colon + 1).trimmed();
        }
    }
    // Empty when no rule sets the property. A QColor made from it is then invalid, which
    // previewStyleSheet() relies on to notice a missing rule.
    return value;
}

// The style sheet inside a preview document.
QString pageStyle(Appearance appearance)
{
    const QString page = ULMarkdown::pageWithBodyHTML(
        QStringLiteral("<p>x</p>"), QStringLiteral("fr"),
        appearance == Appearance::Dark ? ULMarkdown::Paper::Dark : ULMarkdown::Paper::Light);
    // 7 is the length of "<style>", so start is the first character of the sheet itself. The page
    // must hold that tag.
    const qsizetype start = page.indexOf(QStringLiteral("<style>")) + 7;
    return page.mid(start, page.indexOf(QStringLiteral("</style>")) - start);
}

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void colours_data();
    void colours();
    void sectionColours_data();
    void sectionColours();
    void noticeColours_data();
    void noticeColours();
    void fonts_data();
    void fonts();
    void everyCallIsANewValue();
    void contrast_data();
    void contrast();
    void contrastFormula_data();
    void contrastFormula();
    void previewStyleSheet_data();
    void previewStyleSheet();
    void switchingTellsOnceAndRestoresThePalette();
    void disabledTextAtNight_data();
    void disabledTextAtNight();
    void desktopIsAskedOnlyWhenFollowed_data();
    void desktopIsAskedOnlyWhenFollowed();
    void storedChoice_data();
    void storedChoice();

private:
    // Lives as long as the test object, so the pointer that storedChoice() hands to the theme
    // stays good until cleanup() withdraws it.
    ULSystemAppearance m_system{false};
};

// Qt Test calls this after each test function and each data row, also when a check failed and left
// the test early. A test can therefore change the shared state without undoing it at its end.
void TestTheme::cleanup()
{
    ULTheme::resetGeorgiaAvailabilityForTesting();
    ULTheme::setAppearance(Appearance::Light);
    ULTheme::setSystemAppearance(nullptr);
    ULPreferences::remove(QLatin1String(ULTheme::AppearancePreferenceKey));
}

// The colours are read here, while the rows are built, and not in colours(). The expected values
// are those of the light appearance.
void TestTheme::colours_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<double>("alpha");
    QTest::newRow("paper") << ULTheme::paperColor() << "#faf6ea" << 1.0;
    QTest::newRow("ink") << ULTheme::inkColor() << "#2b2621" << 1.0;
    QTest::newRow("faint ink") << ULTheme::faintInkColor() << "#696054" << 1.0;
    QTest::newRow("cover") << ULTheme::coverColor() << "#e8dec7" << 1.0;
    QTest::newRow("tags") << ULTheme::tagsColor() << "#29666d" << 1.0;
}

void TestTheme::colours()
{
    QFETCH(QColor, colour);
    QFETCH(QString, hex);
    QFETCH(double, alpha);
    QCOMPARE(colour.name(), hex);
    // name() leaves the alpha out, so it is compared apart. alphaF() gives a float, and QCOMPARE
    // wants the same type on both sides.
    QCOMPARE(colour.alphaF(), float(alpha));
}

void TestTheme::sectionColours_data()
{
    QTest::addColumn<ULSection>("section");
    QTest::addColumn<QString>("hex");
    QTest::newRow("book") << ULSection::Book << "#9e3434";
    QTest::newRow("characters") << ULSection::Characters << "#386299";
    QTest::newRow("places") << ULSection::Places << "#4d8552";
    QTest::newRow("sheets") << ULSection::Sheets << "#997326";
    QTest::newRow("notes") << ULSection::Notes << "#7a5794";
}

void TestTheme::sectionColours()
{
    QFETCH(ULSection, section);
    QFETCH(QString, hex);
    QCOMPARE(ULTheme::colorForSection(section).name(), hex);
    QCOMPARE(ULTheme::colorForSection(section).alphaF(), 1.0f);
}

void TestTheme::noticeColours_data()
{
    QTest::addColumn<int>("appearance");
    QTest::addColumn<QString>("ink");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("edge");
    QTest::newRow("light") << int(Appearance::Light) << "#4a3a1c"
                           << "#f3e2b3"
                           << "1px solid #c9b078";
    QTest::newRow("dark") << int(Appearance::Dark) << "#f0dfb4"
                          << "#4a3d22"
                          << "1px solid #6b5830";
}

// The notice above a page that cannot be changed, in each appearance's colours.
void TestTheme::noticeColours()
{
    QFETCH(int, appearance);
    QFETCH(QString, ink);
    QFETCH(QString, background);
    QFETCH(QString, edge);
    // Must come before the sheet is asked for, since the text returned holds the colours of the
    // appearance in force at that moment.
    ULTheme::setAppearance(Appearance(appearance));
    const QString sheet = ULTheme::noticeStyleSheet();
    QCOMPARE(cssValue(sheet, QStringLiteral("QLabel"), QStringLiteral("color")), ink);
    QCOMPARE(cssValue(sheet, QStringLiteral("QLabel"), QStringLiteral("background")), background);
    QCOMPARE(cssValue(sheet, QStringLiteral("QLabel"), QStringLiteral("border-bottom")), edge);
}

void TestTheme::fonts_data()
{
    QTest::addColumn<bool>("georgia");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<bool>("isGeorgia");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bold");

    // Each font is built under a forced answer, so both sets of rows exist whether or not the
    // machine has Georgia.
    ULTheme::setGeorgiaAvailableForTesting(true);
    QTest::newRow("with Georgia: editor") << true << ULTheme::editorFont() << true << 17 << false;
    QTest::newRow("with Georgia: title") << true << ULTheme::titleFont() << true << 22 << true;
    QTest::newRow("with Georgia: sidebar")
        << true << ULTheme::sidebarFont() << true << 13 << false;
    // The section font is the system's even where Georgia is present, and keeps its 11 pixels in
    // both cases. The editor and the title instead go from 17 to 16 and from 22 to 20 without
    // Georgia.
    QTest::newRow("with Georgia: section")
        << true << ULTheme::sectionFont() << false << 11 << true;
    ULTheme::setGeorgiaAvailableForTesting(false);
    QTest::newRow("without Georgia: editor")
        << false << ULTheme::editorFont() << false << 16 << false;
    QTest::newRow("without Georgia: title")
        << false << ULTheme::titleFont() << false << 20 << true;
    QTest::newRow("without Georgia: sidebar")
        << false << ULTheme::sidebarFont() << false << 13 << false;
    QTest::newRow("without Georgia: section")
        << false << ULTheme::sectionFont() << false << 11 << true;
    // The rows hold finished fonts, so the forced answer can be dropped before fonts() runs.
    // cleanup() does not run between a _data method and its test.
    ULTheme::resetGeorgiaAvailabilityForTesting();
}

void TestTheme::fonts()
{
    QFETCH(QFont, font);
    QFETCH(bool, isGeorgia);
    QFETCH(int, size);
    QFETCH(bool, bold);
    QCOMPARE(font.family() == QLatin1String("Georgia"), isGeorgia);
    if (!isGeorgia)
        QCOMPARE(font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    QCOMPARE(font.pixelSize(), size);
    QCOMPARE(font.bold(), bold);
}

// A caller may alter the colour it was given without changing what the theme answers next.
void TestTheme::everyCallIsANewValue()
{
    QColor paper = ULTheme::paperColor();
    paper.setRed(0);
    QCOMPARE(ULTheme::paperColor().name(), QStringLiteral("#faf6ea"));
    // The colour keeps 16 bits a component: close enough is exact here.
    const QColor margin = ULTheme::marginLineColor();
    // One step of 16 bits is 1/65535, about 0.000015, well within the tolerance: 0.35 is kept as
    // 22937/65535, or 0.349996.
    QVERIFY(qAbs(margin.redF() - 0.8) < 1e-4);
    QVERIFY(qAbs(margin.greenF() - 0.35) < 1e-4);
    QVERIFY(qAbs(margin.blueF() - 0.35) < 1e-4);
    QVERIFY(qAbs(margin.alphaF() - 0.45) < 1e-4);
    // The system's own answer, whatever it is, decides without a test override.
    QCOMPARE(ULTheme::hasGeorgia(),
             QFontDatabase::families().contains(QStringLiteral("Georgia"), Qt::CaseInsensitive));
}

// Each text colour on each ground it is drawn on, in both appearances: the page's text at 7:1
// (the guidelines' higher level), secondary text at 4.5:1, section marks, which are shapes and
// not text, at 3:1. No colour is let off: a shortfall column stays for one that a change of
// design would have to accept knowingly.
void TestTheme::contrast_data()
{
    QTest::addColumn<QColor>("foreground");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<bool>("knownShortfall");

    for (const Appearance appearance : {Appearance::Light, Appearance::Dark}) {
        // Set before any colour is fetched: the rows keep the values of this turn, and contrast()
        // never sets an appearance itself.
        ULTheme::setAppearance(appearance);
        const bool day = appearance == Appearance::Light;
        const QColor paper = ULTheme::paperColor();
        const QColor cover = ULTheme::coverColor();
        const QColor ink = ULTheme::inkColor();
        const QColor faint = ULTheme::faintInkColor();
        // The top of the format bar's gradient, where the word count sits nearest to.
        const QColor barTop = ULTheme::lifted(cover, 0.25);
        const QColor tagBar = ULTheme::blended(paper, Qt::black, 0.03);
        // A shortfall counts by day only: passed for a colour, it marks the light row and leaves
        // the dark one to meet its minimum.
        const auto row = [&](const char *what, const QColor &fg, const QColor &bg, double min,
                             bool shortfall = false) {
            QTest::addRow("%s: %s", qPrintable(nameOf(appearance)), what)
                << fg << bg << min << (day && shortfall);
        };
        row("ink on paper", ink, paper, 7.0);
        row("ink on the sidebar", ink, cover, 7.0);
        row("ink on selected text", ink, ULTheme::selectionColor(), 4.5);
        row("ink on a found word", ink, ULTheme::findMatchColor(), 4.5);
        row("faint ink on paper", faint, paper, 4.5);
        row("faint ink on the sidebar", faint, cover, 4.5);
        row("faint ink on the format bar", faint, barTop, 4.5);
        row("tags on the sidebar", ULTheme::tagsColor(), cover, 4.5);
        row("tags on the tag bar", ULTheme::tagsColor(), tagBar, 4.5);
        // Marks are measured on the sidebar's ground alone. The section's index goes into the
        // row's name, to tell the five rows of an appearance apart.
        for (const ULSection section : {ULSection::Book, ULSection::Characters, ULSection::Places,
                                        ULSection::Sheets, ULSection::Notes})
            QTest::addRow("%s: section %lld mark on the sidebar", qPrintable(nameOf(appearance)),
                          qint64(ULSectionIndex(section)))
                << ULTheme::colorForSection(section) << cover << 3.0 << false;
    }
    // The loop ends in the dark appearance, and cleanup() comes only after a test has run, so the
    // light one is put back here.
    ULTheme::setAppearance(Appearance::Light);
}

void TestTheme::contrast()
{
    QFETCH(QColor, foreground);
    QFETCH(QColor, background);
    QFETCH(double, minimum);
    QFETCH(bool, knownShortfall);
    const double ratio = ULTheme::contrast(foreground, background);
    // An expected failure that passes is reported as a failure too, so a row's mark has to go once
    // its colour reaches the minimum.
    if (knownShortfall)
        QEXPECT_FAIL("", "the day's colour, kept as it was", Continue);
    QVERIFY2(ratio >= minimum, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                              .arg(foreground.name(), background.name())
                                              .arg(ratio, 0, 'f', 2)));
}

void TestTheme::contrastFormula_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    // The guidelines count luminance from 0 for black to 1 for white and add 0.05 to both sides:
    // 1.05 / 0.05 = 21, the widest ratio possible. The lighter colour goes on top of the division,
    // so the order of the arguments does not matter.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("white on black, the same") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("a colour on itself")
        << QColor(0x77, 0x55, 0x33) << QColor(0x77, 0x55, 0x33) << 1.0;
    // The guidelines' own example: #777777 on white is just under 4.5:1.
    QTest::newRow("grey 777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
}

void TestTheme::contrastFormula()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    // The expected ratios are rounded to two decimals. Grey 777 comes to about 4.478, which this
    // tolerance accepts as 4.48 but would not accept as 4.5.
    QVERIFY2(qAbs(ULTheme::contrast(a, b) - ratio) < 0.01,
             qPrintable(QString::number(ULTheme::contrast(a, b))));
}

void TestTheme::previewStyleSheet_data()
{
    QTest::addColumn<int>("appearance");
    QTest::newRow("light") << int(Appearance::Light);
    QTest::newRow("dark") << int(Appearance::Dark);
}

// The preview's document is drawn in the theme's paper and ink, whichever engine draws it, and
// its secondary texts read on that paper.
void TestTheme::previewStyleSheet()
{
    QFETCH(int, appearance);
    const auto shown = Appearance(appearance);
    // The page is told its paper by an argument and the expected colours come from the theme, so
    // both must be given the same appearance.
    ULTheme::setAppearance(shown);
    const QString css = pageStyle(shown);
    // For the night, the sheet sets the background twice or the day's value would come back:
    // cssValue() returns the last one, as a browser would apply it.
    const QColor paper(cssValue(css, QStringLiteral("html"), QStringLiteral("background")));
    QCOMPARE(paper.name(), ULTheme::paperColor().name());
    const QColor ink(cssValue(css, QStringLiteral("body"), QStringLiteral("color")));
    QCOMPARE(ink.name(), ULTheme::inkColor().name());
    QCOMPARE(QColor(cssValue(css, QStringLiteral("hr:after"), QStringLiteral("color"))).name(),
             ULTheme::colorForSection(ULSection::Book).name());
    if (shown == Appearance::Light) {
        // The day's document is the style sheet alone, as the export also uses it.
        QCOMPARE(css, ULMarkdown::styleSheet());
        return;
    }
    // The night's sheet is the day's followed by further rules. The order matters: between rules
    // of equal weight, the later one wins.
    QVERIFY(css.startsWith(ULMarkdown::styleSheet()));
    for (const char *selector : {"blockquote", "a", ".lien", "del", ".vide"}) {
        const QColor text(cssValue(css, QLatin1String(selector), QStringLiteral("color")));
        // A selector without a colour of its own gives an empty value, hence an invalid QColor.
        // The selector is the message, to tell which turn of the loop failed.
        QVERIFY2(text.isValid(), selector);
        QVERIFY2(ULTheme::contrast(text, paper) >= 4.5, selector);
    }
    // A tag has a ground of its own, so its text is measured on that and not on the paper.
    const QColor tag(cssValue(css, QStringLiteral(".tag"), QStringLiteral("color")));
    const QColor tagGround(cssValue(css, QStringLiteral(".tag"), QStringLiteral("background")));
    QVERIFY(ULTheme::contrast(tag, tagGround) >= 4.5);
    // Code is measured with the body's ink and held to the 7:1 of the page's text.
    const QColor code(cssValue(css, QStringLiteral("code"), QStringLiteral("background")));
    QVERIFY(ULTheme::contrast(ink, code) >= 7.0);
}

void TestTheme::switchingTellsOnceAndRestoresThePalette()
{
    // Taken before the first switch, to be compared at the end with what the return to light
    // leaves.
    const QPalette original = QApplication::palette();
    const QColor dayPaper = ULTheme::paperColor();
    QSignalSpy changes(ULThemeNotifier::instance(), &ULThemeNotifier::changed);
    QColor paperWhenTold;
    // Declared after paperWhenTold and so destroyed before it, since the callback tied to this
    // object writes there by reference.
    QObject listener;
    ULTheme::whenChanged(&listener, [&paperWhenTold] { paperWhenTold = ULTheme::paperColor(); });

    ULTheme::setAppearance(Appearance::Dark);
    QCOMPARE(changes.size(), 1);
    // Told after the change: what a view asks for then is already the night's.
    QCOMPARE(paperWhenTold, ULTheme::paperColor());
    QVERIFY(paperWhenTold != dayPaper);
    QCOMPARE(QApplication::palette().color(QPalette::Window), ULTheme::coverColor());
    QCOMPARE(QApplication::palette().color(QPalette::Base), ULTheme::paperColor());
    QCOMPARE(QApplication::palette().color(QPalette::Text), ULTheme::inkColor());
    QVERIFY(ULTheme::contrast(QApplication::palette().color(QPalette::WindowText),
                              QApplication::palette().color(QPalette::Window)) >= 7.0);

    // Choosing the appearance already in force tells nobody: the count stays at 1.
    ULTheme::setAppearance(Appearance::Dark);
    QCOMPARE(changes.size(), 1);

    ULTheme::setAppearance(Appearance::Light);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(ULTheme::paperColor(), dayPaper);
    // The application must get back the very palette it started with, not just one with light
    // colours.
    QVERIFY(QApplication::palette() == original);
}

void TestTheme::disabledTextAtNight_data()
{
    QTest::addColumn<QString>("widget");
    QTest::newRow("menu item") << QStringLiteral("menu");
    QTest::newRow("button") << QStringLiteral("button");
}

void TestTheme::disabledTextAtNight()
{
    QFETCH(QString, widget);
    // Set before the widget is made and drawn, so that it takes the night's palette.
    ULTheme::setAppearance(Appearance::Dark);
    // Drawn in the disabled ink and nothing lighter: the style's etched shadow under the text
    // takes the palette's light, which must be the night's too.
    std::unique_ptr<QWidget> shown;
    QRect area;
    if (widget == QLatin1String("menu")) {
        auto *menu = new QMenu;
        menu->addAction(QStringLiteral("Taille normale"))->setEnabled(false);
        // The pointer takes ownership here; menu remains usable below because shown still holds
        // the same object.
        shown.reset(menu);
        shown->adjustSize();
        // Only the item's own rectangle is searched, which keeps the menu's frame out of the
        // measure.
        area = menu->actionGeometry(menu->actions().constFirst());
    } else {
        auto *control = new QPushButton(QStringLiteral("Taille normale"));
        control->setEnabled(false);
        shown.reset(control);
        shown->adjustSize();
        area = shown->rect();
    }
    const QImage image = shown->grab().toImage();
    const QColor ink = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    // Keeps the ink itself visible: without this floor, a disabled ink as dark as the ground could
    // still pass the search for lighter pixels.
    QVERIFY(ULTheme::contrast(ink, ULTheme::coverColor()) >= 2.0);
    float lightest = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= and
    // not <.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            lightest = qMax(lightest, image.pixelColor(x, y).lightnessF());
    }
    // Smoothed edges mix ink and ground, so they stay below the ink as long as the ground is the
    // darker of the two. A lighter ground would fail here, which is why the test is made in the
    // dark appearance only. The 0.02 leaves room for rounding.
    QVERIFY2(
        lightest <= ink.lightnessF() + 0.02,
        qPrintable(
            QStringLiteral("%1 lighter than the ink %2").arg(lightest).arg(ink.lightnessF())));
}

void TestTheme::storedChoice_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("systemDark");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("dark");
    using Choice = ULTheme::Choice;
    // In this row and the next the desktop says the opposite of the stored word, so the right
    // result cannot have come from the desktop.
    QTest::newRow("light, dark desktop")
        << QVariant(u"light"_qs) << true << int(Choice::Light) << false;
    QTest::newRow("dark, light desktop")
        << QVariant(u"dark"_qs) << false << int(Choice::Dark) << true;
    QTest::newRow("system, dark desktop")
        << QVariant(u"system"_qs) << true << int(Choice::System) << true;
    QTest::newRow("system, light desktop")
        << QVariant(u"system"_qs) << false << int(Choice::System) << false;
    // An invalid QVariant means that storedChoice() writes nothing. The desktop is dark here, so
    // following it can be told from merely staying light.
    QTest::newRow("nothing stored: system") << QVariant() << true << int(Choice::System) << true;
    QTest::newRow("another word: system")
        << QVariant(u"Sombre"_qs) << false << int(Choice::System) << false;
    QTest::newRow("a number: system") << QVariant(1) << true << int(Choice::System) << true;
}

void TestTheme::storedChoice()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, systemDark);
    QFETCH(int, choice);
    QFETCH(bool, dark);
    // With nothing written, the row counts on the preference being absent, which cleanup() sees to
    // after each earlier row.
    if (stored.isValid())
        ULPreferences::setValue(QLatin1String(ULTheme::AppearancePreferenceKey), stored);
    // The portal's numbers: 1 prefers dark, 2 prefers light.
    m_system.setPortalScheme(systemDark ? 1u : 2u);
    ULTheme::setSystemAppearance(&m_system);
    // The choice is what was stored, the appearance what comes of it: System with a dark desktop
    // stays System here and gives dark only once applied below.
    QCOMPARE(int(ULTheme::choice()), choice);
    ULTheme::applyChoice();
    QCOMPARE(ULTheme::isDark(), dark);
    // A choice turned into its name and read back must be the same choice, or a saved preference
    // would change its meaning.
    QCOMPARE(ULTheme::choiceNamed(ULTheme::nameOfChoice(ULTheme::choice())), ULTheme::choice());
}

void TestTheme::desktopIsAskedOnlyWhenFollowed_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("asked");
    // Asking the portal may wait for the session bus at start: a writer who chose a paper of
    // their own never pays for it.
    QTest::newRow("light paper") << u"light"_qs << false;
    QTest::newRow("dark paper") << u"dark"_qs << false;
    QTest::newRow("the desktop's") << u"system"_qs << true;
}

void TestTheme::desktopIsAskedOnlyWhenFollowed()
{
    QFETCH(QString, stored);
    QFETCH(bool, asked);
    // A new object for each row, because hasAskedDesktop() must not remember an earlier row's
    // question.
    ULSystemAppearance desktop(true);
    ULTheme::setSystemAppearance(&desktop);
    ULPreferences::setValue(QLatin1String(ULTheme::AppearancePreferenceKey), stored);
    ULTheme::applyChoice();
    QCOMPARE(desktop.hasAskedDesktop(), asked);
    // Chosen later in the preferences, the desktop's choice is asked for then.
    ULTheme::setChoice(ULTheme::Choice::System);
    QVERIFY(desktop.hasAskedDesktop());
    // desktop is destroyed when this function returns, before cleanup() runs, so the theme must
    // let go of it here.
    ULTheme::setSystemAppearance(nullptr);
}

// Palettes, menus and buttons need a QApplication, which this macro makes in a program built with
// widgets.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
