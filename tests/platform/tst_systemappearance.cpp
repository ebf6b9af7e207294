// Whether the desktop prefers dark windows: the settings portal's answer first, then GTK_THEME,
// then the platform palette. No session bus is needed: the portal's answers are given by hand,
// in the shapes the portal sends them.
#include "ULSystemAppearance.h"

#include <QDBusVariant>
#include <QSignalSpy>
#include <QtTest>

using Scheme = std::optional<uint>;
// Lets an optional travel through QVariant, which the addColumn and QFETCH calls on Scheme columns
// rely on.
Q_DECLARE_METATYPE(Scheme)

class TestSystemAppearance : public QObject
{
    Q_OBJECT

private slots:
    void decision_data();
    void decision();
    void reply_data();
    void reply();
    void settingChanged_data();
    void settingChanged();
    void fallbackChange();
};

// Each row sets the three sources against each other: the portal's number, the GTK theme name and
// the window colour. An empty Scheme means that the portal gave no answer, which differs from
// Scheme(0), an answer without a preference, though both fall through to the next source.
void TestSystemAppearance::decision_data()
{
    QTest::addColumn<Scheme>("portal");
    QTest::addColumn<QString>("gtkTheme");
    QTest::addColumn<QColor>("window");
    QTest::addColumn<bool>("dark");

    const QColor light(0xef, 0xef, 0xef);
    const QColor dark(0x2a, 0x2a, 0x2e);
    QTest::newRow("portal: dark") << Scheme(1) << QString() << light << true;
    QTest::newRow("portal: light, over a dark GTK theme")
        << Scheme(2) << u"Adwaita:dark"_qs << dark << false;
    QTest::newRow("portal: no preference, GTK dark")
        << Scheme(0) << u"Adwaita:dark"_qs << light << true;
    QTest::newRow("portal: no preference, light palette")
        << Scheme(0) << QString() << light << false;
    // A number outside the known ones must not be taken for dark or light: 7 falls through to the
    // empty theme name, then to the dark palette.
    QTest::newRow("portal: an unknown value, dark palette")
        << Scheme(7) << QString() << dark << true;
    QTest::newRow("no portal, GTK dark in capitals")
        << Scheme() << u"Arc:DARK"_qs << light << true;
    // The variant is what follows the colon, in any case: "Arc:DARK" counts as dark, while
    // "Darkness" has no colon and leaves the choice to the light palette.
    QTest::newRow("no portal, a GTK theme named dark but not its variant")
        << Scheme() << u"Darkness"_qs << light << false;
    QTest::newRow("no portal, dark palette") << Scheme() << QString() << dark << true;
    QTest::newRow("no portal, light palette") << Scheme() << QString() << light << false;
    // A default QColor is invalid, so its lightness must not be read as black and therefore dark.
    QTest::newRow("nothing known: light") << Scheme() << QString() << QColor() << false;
}

void TestSystemAppearance::decision()
{
    QFETCH(Scheme, portal);
    QFETCH(QString, gtkTheme);
    QFETCH(QColor, window);
    QFETCH(bool, dark);
    QCOMPARE(ULSystemAppearance::prefersDark(portal, gtkTheme, window), dark);

    // The same row goes through the object as well, so that the stored state and the static rule
    // cannot drift apart.
    ULSystemAppearance system(false);
    system.setFallback(gtkTheme, window);
    system.setPortalScheme(portal);
    QCOMPARE(system.prefersDark(), dark);
}

void TestSystemAppearance::reply_data()
{
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<Scheme>("scheme");
    // Builds the variant layers of a bus reply; applying it twice gives the nested shape, where 2
    // sits two layers down.
    const auto wrapped = [](const QVariant &value) {
        return QVariant::fromValue(QDBusVariant(value));
    };
    QTest::newRow("ReadOne: a variant") << wrapped(QVariant(uint(1))) << Scheme(1);
    QTest::newRow("Read: a variant in a variant")
        << wrapped(wrapped(QVariant(uint(2)))) << Scheme(2);
    QTest::newRow("a bare number") << QVariant(uint(0)) << Scheme(0);
    QTest::newRow("a signed number") << wrapped(QVariant(int(1))) << Scheme(1);
    QTest::newRow("a string") << wrapped(QVariant(u"prefer-dark"_qs)) << Scheme();
    // QVariant would readily convert "1" to a number, so this row holds only if the type is
    // checked before the value is converted.
    QTest::newRow("a string of digits") << wrapped(QVariant(u"1"_qs)) << Scheme();
    QTest::newRow("nothing") << QVariant() << Scheme();
    QTest::newRow("an empty variant inside") << wrapped(QVariant()) << Scheme();
}

void TestSystemAppearance::reply()
{
    QFETCH(QVariant, reply);
    QFETCH(Scheme, scheme);
    QCOMPARE(ULSystemAppearance::schemeFromReply(reply), scheme);
}

void TestSystemAppearance::settingChanged_data()
{
    QTest::addColumn<QString>("nameSpace");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("dark");
    // How many times the changed signal is expected.
    QTest::addColumn<int>("told");
    const QString appearance = u"org.freedesktop.appearance"_qs;
    QTest::newRow("to dark") << appearance << u"color-scheme"_qs << QVariant(uint(1)) << true << 1;
    QTest::newRow("to light: already")
        << appearance << u"color-scheme"_qs << QVariant(uint(2)) << false << 0;
    QTest::newRow("another key") << appearance << u"accent-color"_qs << QVariant(uint(1)) << false
                                 << 0;
    QTest::newRow("another namespace") << u"org.gnome.desktop.interface"_qs << u"color-scheme"_qs
                                       << QVariant(uint(1)) << false << 0;
}

// The portal's SettingChanged, as the bus delivers it, followed at once.
void TestSystemAppearance::settingChanged()
{
    QFETCH(QString, nameSpace);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(bool, dark);
    QFETCH(int, told);
    ULSystemAppearance system(false);
    system.setFallback(QString(), QColor(Qt::white));
    // Starts from light, and before the spy exists, so the signals of this setup are not counted.
    // A change to 1 then gives one signal, while a second 2 gives none.
    system.setPortalScheme(2u);
    QSignalSpy changes(&system, &ULSystemAppearance::changed);
    system.portalSettingChanged(nameSpace, key, QDBusVariant(value));
    QCOMPARE(system.prefersDark(), dark);
    QCOMPARE(changes.size(), told);
}

// Follows one object through a series of changes and checks that the signal comes when the
// resulting preference flips, not each time a setter is called.
void TestSystemAppearance::fallbackChange()
{
    ULSystemAppearance system(false);
    system.setFallback(QString(), QColor(Qt::white));
    QSignalSpy changes(&system, &ULSystemAppearance::changed);
    // The palette stays white, so the theme name alone turns the preference from light to dark:
    // the first signal.
    system.setFallback(u"Adwaita:dark"_qs, QColor(Qt::white));
    QVERIFY(system.prefersDark());
    QCOMPARE(changes.size(), 1);
    // A portal that says light outweighs the GTK theme; saying it twice tells nothing new.
    system.setPortalScheme(2u);
    // The first call flips dark to light and brings the count to 2; this one changes nothing and
    // must leave it there.
    system.setPortalScheme(2u);
    QVERIFY(!system.prefersDark());
    QCOMPARE(changes.size(), 2);
}

QTEST_MAIN(TestSystemAppearance)
#include "tst_systemappearance.moc"
