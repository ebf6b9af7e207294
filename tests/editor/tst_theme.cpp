#include "ULTheme.h"

#include <QFontDatabase>
#include <QtTest>

class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ULTheme::resetGeorgiaAvailabilityForTesting(); }
    void colours_data();
    void colours();
    void sectionColours_data();
    void sectionColours();
    void fonts_data();
    void fonts();
    void everyCallIsANewValue();
};

void TestTheme::colours_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<double>("alpha");
    QTest::newRow("paper") << ULTheme::paperColor() << "#faf6ea" << 1.0;
    QTest::newRow("ink") << ULTheme::inkColor() << "#2b2621" << 1.0;
    QTest::newRow("faint ink") << ULTheme::faintInkColor() << "#8c8070" << 1.0;
    QTest::newRow("cover") << ULTheme::coverColor() << "#e8dec7" << 1.0;
    QTest::newRow("tags") << ULTheme::tagsColor() << "#307880" << 1.0;
}

void TestTheme::colours()
{
    QFETCH(QColor, colour);
    QFETCH(QString, hex);
    QFETCH(double, alpha);
    QCOMPARE(colour.name(), hex);
    QCOMPARE(colour.alphaF(), float(alpha));
}

void TestTheme::sectionColours_data()
{
    QTest::addColumn<qint64>("section");
    QTest::addColumn<QString>("hex");
    QTest::newRow("book") << qint64(ULSectionBook) << "#9e3434";
    QTest::newRow("characters") << qint64(ULSectionCharacters) << "#386299";
    QTest::newRow("places") << qint64(ULSectionPlaces) << "#4d8552";
    QTest::newRow("sheets") << qint64(ULSectionSheets) << "#cc9933";
    QTest::newRow("notes") << qint64(ULSectionNotes) << "#7a5794";
    QTest::newRow("negative: faint ink") << qint64(-1) << "#8c8070";
    QTest::newRow("five: faint ink") << qint64(5) << "#8c8070";
    QTest::newRow("huge: faint ink") << qint64(1) * 1000000000000 << "#8c8070";
}

void TestTheme::sectionColours()
{
    QFETCH(qint64, section);
    QFETCH(QString, hex);
    QCOMPARE(ULTheme::colorForSection(section).name(), hex);
    QCOMPARE(ULTheme::colorForSection(section).alphaF(), 1.0f);
}

void TestTheme::fonts_data()
{
    QTest::addColumn<bool>("georgia");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<bool>("isGeorgia");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bold");

    ULTheme::setGeorgiaAvailableForTesting(true);
    QTest::newRow("with Georgia: editor") << true << ULTheme::editorFont() << true << 17 << false;
    QTest::newRow("with Georgia: title") << true << ULTheme::titleFont() << true << 22 << true;
    QTest::newRow("with Georgia: sidebar")
        << true << ULTheme::sidebarFont() << true << 13 << false;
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

void TestTheme::everyCallIsANewValue()
{
    QColor paper = ULTheme::paperColor();
    paper.setRed(0);
    QCOMPARE(ULTheme::paperColor().name(), QStringLiteral("#faf6ea"));
    // The colour keeps 16 bits a component: close enough is exact here.
    const QColor margin = ULTheme::marginLineColor();
    QVERIFY(qAbs(margin.redF() - 0.8) < 1e-4);
    QVERIFY(qAbs(margin.greenF() - 0.35) < 1e-4);
    QVERIFY(qAbs(margin.blueF() - 0.35) < 1e-4);
    QVERIFY(qAbs(margin.alphaF() - 0.45) < 1e-4);
    // The system's own answer, whatever it is, decides without a test override.
    QCOMPARE(ULTheme::hasGeorgia(),
             QFontDatabase::families().contains(QStringLiteral("Georgia"), Qt::CaseInsensitive));
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
