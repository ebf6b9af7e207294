// The shelf's painting, read back from an image wherever its colours are fixed.
#include "LibraryTestSupport.h"
#include "ULTheme.h"

#include "ULLocalization.h"

#include <QFontMetricsF>
#include <QPainter>

using namespace LibraryTest;

namespace {

QColor blend(const QColor &over, qreal opacity, QRgb under)
{
    const auto mix = [opacity](int a, int b) {
        return int(std::lround(a * opacity + b * (1 - opacity)));
    };
    return QColor(mix(over.red(), qRed(under)), mix(over.green(), qGreen(under)),
                  mix(over.blue(), qBlue(under)));
}

// Pixels that differ between two images inside the rectangle.
int differences(const QImage &a, const QImage &b, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    }
    return count;
}

} // namespace

class TestShelfDrawing : public QObject
{
    Q_OBJECT

private slots:
    void grainStripes_data();
    void grainStripes();
    void rings_data();
    void rings();
    void focusRingOnlyWithTheKeyboard();
    void unavailableBooksAreDimmed();
    void pictureCoverIsCroppedAndBare();
    void partialRedrawsMatchAFullOne_data();
    void partialRedrawsMatchAFullOne();
    void emptyShelfMessage();
    void labelsOnlyUnderCovers();
    void missingBookLabel();
    void elisionKeepsTheEllipsisOnTheWord_data();
    void elisionKeepsTheEllipsisOnTheWord();
    void uprightTitles_data();
    void uprightTitles();
    void titlesBreakBetweenWords_data();
    void titlesBreakBetweenWords();
};

void TestShelfDrawing::grainStripes_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<QColor>("colour");

    // Away from shelves and shadows (y = 60, left of the first cover): the brown wall with
    // stripe i covering x = 3i and 3i + 1.
    QTest::newRow("stripe 0: white at 0.00718") << 0 << QColor(93, 57, 34);
    QTest::newRow("stripe 0, its second column") << 1 << QColor(93, 57, 34);
    QTest::newRow("the gap after a stripe is bare wall") << 2 << QColor(92, 56, 32);
    QTest::newRow("stripe 1: black at 0.03408") << 3 << QColor(89, 54, 31);
    QTest::newRow("stripe 4: black at 0.10137") << 12 << QColor(83, 50, 29);
    QTest::newRow("stripe 4, its second column") << 13 << QColor(83, 50, 29);
}

void TestShelfDrawing::grainStripes()
{
    QFETCH(int, x);
    QFETCH(QColor, colour);

    ULShelfView view;
    view.resize(900, 500);
    view.setBooks(books(3));
    const QImage image = render(view);
    const QRgb pixel = image.pixel(x, 60);
    QVERIFY2(near(pixel, colour, 1), qPrintable(describe(pixel)));
    // The same stripe from top to bottom of the wall between shadows.
    QCOMPARE(image.pixel(x, 120), pixel);
}

void TestShelfDrawing::rings_data()
{
    QTest::addColumn<qint64>("selected");
    QTest::addColumn<qint64>("drop");
    QTest::addColumn<QColor>("ring"); // invalid: no ring on book 0

    const QColor gold(255, 222, 150);
    const QColor blue(140, 200, 255);
    QTest::newRow("selected: gold") << qint64(0) << qint64(-1) << gold;
    QTest::newRow("drop target: light blue") << qint64(-1) << qint64(0) << blue;
    QTest::newRow("selected and drop target: only the blue ring")
        << qint64(0) << qint64(0) << blue;
    QTest::newRow("another book selected: no ring here") << qint64(1) << qint64(-1) << QColor();
}

void TestShelfDrawing::rings()
{
    QFETCH(qint64, selected);
    QFETCH(qint64, drop);
    QFETCH(QColor, ring);

    ULShelfView view;
    view.resize(900, 500);
    view.setBooks(books(3));
    const QImage bare = render(view);
    view.setSelectedIndex(selected);
    view.setDropIndex(drop);
    const QImage ringed = render(view);

    // Book 0 is (92, 30, 116, 166); its ring is 5 points out with a 3-point line, so the rows
    // y = 24 and 25 above the cover and the columns x = 86 and 87 left of it lie under the line.
    for (const QPoint &at : {QPoint(150, 24), QPoint(150, 25), QPoint(86, 110), QPoint(87, 110)}) {
        const QRgb pixel = ringed.pixel(at);
        if (!ring.isValid()) {
            QCOMPARE(pixel, bare.pixel(at));
            continue;
        }
        const QColor expected = blend(ring, 0.95, bare.pixel(at));
        QVERIFY2(
            near(pixel, expected, 2),
            qPrintable(describe(pixel) + QStringLiteral(" at %1,%2").arg(at.x()).arg(at.y())));
    }
}

// The shelf with the keyboard draws a pale 2-point ring 9 points out from the selected book,
// at 3:1 at least against the wood; without the keyboard, none.
void TestShelfDrawing::focusRingOnlyWithTheKeyboard()
{
    ULShelfView view;
    view.resize(900, 500);
    view.setBooks(books(3));
    view.setSelectedIndex(0);
    const QImage unfocused = render(view);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setFocus();
    QTRY_VERIFY(view.hasFocus());
    const QImage focused = render(view);
    // Book 0 is (92, 30, 116, 166): the ring's line covers y = 20 and 21 above it.
    for (const QPoint &at : {QPoint(150, 20), QPoint(150, 21)}) {
        QVERIFY2(near(focused.pixel(at), ULShelfView::focusRingColor(), 24),
                 qPrintable(describe(focused.pixel(at))));
        QVERIFY(!near(unfocused.pixel(at), ULShelfView::focusRingColor(), 60));
        QVERIFY2(ULTheme::contrast(QColor(focused.pixel(at)), QColor(unfocused.pixel(at))) >= 3.0,
                 qPrintable(describe(unfocused.pixel(at))));
    }
    view.clearFocus();
    QTRY_VERIFY(!view.hasFocus());
    QCOMPARE(render(view).pixel(150, 20), unfocused.pixel(150, 20));
}

void TestShelfDrawing::unavailableBooksAreDimmed()
{
    // The same book with a white and with a black picture: what shows through at 35 % is the
    // difference between the two, whatever lies beneath.
    const auto renderWith = [](const QColor &picture, bool available) {
        ULShelfView view;
        view.resize(900, 500);
        ULShelfBook book = LibraryTest::book(QStringLiteral("/shelf/dim"));
        book.available = available;
        book.cover = solidImage(QSize(116, 166), picture);
        view.setBooks({book});
        return render(view);
    };
    const QPoint inside(92 + 60, 30 + 80); // clear of the binding along the left edge
    const QImage whiteMissing = renderWith(Qt::white, false);
    const QImage blackMissing = renderWith(Qt::black, false);
    const QRgb light = whiteMissing.pixel(inside), dark = blackMissing.pixel(inside);
    for (const int difference :
         {qRed(light) - qRed(dark), qGreen(light) - qGreen(dark), qBlue(light) - qBlue(dark)}) {
        QVERIFY2(std::abs(difference - 89) <= 2, qPrintable(QString::number(difference)));
    }
    // Available, the picture is painted at full strength.
    QCOMPARE(renderWith(Qt::white, true).pixel(inside), qRgb(255, 255, 255));
}

void TestShelfDrawing::pictureCoverIsCroppedAndBare()
{
    // A wide picture in three bands: cropped to its centre, only the green band is on the cover,
    // and no title or author is written over it.
    QImage picture(300, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 100, 100, Qt::red);
    painter.fillRect(100, 0, 100, 100, QColor(0, 200, 0));
    painter.fillRect(200, 0, 100, 100, Qt::blue);
    painter.end();

    ULShelfView view;
    view.resize(900, 500);
    ULShelfBook book =
        LibraryTest::book(QStringLiteral("/shelf/picture"), QStringLiteral("Titre"));
    book.author = QStringLiteral("Auteur");
    book.cover = picture;
    view.setBooks({book});
    const QImage image = render(view);
    int off = 0;
    // Right of the 14-point binding and inside the rounded corners.
    for (int y = 30 + 3; y < 30 + 166 - 3; ++y) {
        for (int x = 92 + 14; x < 92 + 116 - 3; ++x)
            off += !near(image.pixel(x, y), QColor(0, 200, 0), 3);
    }
    QCOMPARE(off, 0);
}

void TestShelfDrawing::partialRedrawsMatchAFullOne_data()
{
    QTest::addColumn<bool>("spines");
    QTest::addColumn<QSize>("tile");

    QTest::newRow("covers, odd tiles") << false << QSize(37, 53);
    QTest::newRow("covers, thin columns") << false << QSize(7, 600);
    QTest::newRow("covers, thin rows") << false << QSize(900, 11);
    QTest::newRow("spines, odd tiles") << true << QSize(41, 29);
    QTest::newRow("spines, thin columns") << true << QSize(5, 600);
}

void TestShelfDrawing::partialRedrawsMatchAFullOne()
{
    QFETCH(bool, spines);
    QFETCH(QSize, tile);

    ULShelfView view;
    view.resize(900, 600);
    view.setSpineMode(spines);
    QList<ULShelfBook> list = books(9);
    list[2].available = false;
    list[3].cover = solidImage(QSize(200, 120), QColor(30, 120, 200));
    list[4].author = QStringLiteral("Anne Ferrand");
    list[5].title = QStringLiteral("Un titre beaucoup trop long pour tenir sur la couverture");
    view.setBooks(list);
    view.setSelectedIndex(1);
    view.setDropIndex(4);

    const QImage full = render(view);
    QImage pieces(view.size(), QImage::Format_ARGB32_Premultiplied);
    pieces.fill(Qt::magenta);
    for (int y = 0; y < view.height(); y += tile.height()) {
        for (int x = 0; x < view.width(); x += tile.width()) {
            const QRect area(QPoint(x, y), tile);
            view.render(&pieces, area.topLeft(), QRegion(area));
        }
    }
    QCOMPARE(differences(full, pieces, view.rect()), 0);
}

void TestShelfDrawing::emptyShelfMessage()
{
    ULShelfView view;
    view.resize(900, 500);
    view.setBooks({});
    const QImage bare = render(view);
    view.setEmptyMessage(QStringLiteral("Votre bibliothèque est vide.\nCréez un carnet."));
    const QImage message = render(view);

    // Cover mode: the message box is (40, 89, 820, 60); both of its lines are written.
    QVERIFY(differences(bare, message, QRect(40, 89, 820, 22)) > 50);
    QVERIFY(differences(bare, message, QRect(40, 111, 820, 22)) > 50);
    QCOMPARE(differences(bare, message, QRect(0, 0, 900, 89)), 0);
    QCOMPARE(differences(bare, message, QRect(0, 149, 900, 351)), 0);

    // With books on the shelf the message is not shown.
    view.setBooks(books(1));
    const QImage withBook = render(view);
    view.setEmptyMessage(QString());
    QCOMPARE(differences(withBook, render(view), view.rect()), 0);
}

void TestShelfDrawing::labelsOnlyUnderCovers()
{
    // The band just under the plank holds the labels in cover mode and nothing in spine mode.
    for (const bool spines : {false, true}) {
        ULShelfView view;
        view.resize(900, 500);
        view.setSpineMode(spines);
        view.setBooks({});
        const QImage bare = render(view);
        view.setBooks(books(3));
        const QImage shelf = render(view);
        const double labelTop = spines ? 220 + 24 : 196 + 24;
        const int changed = differences(bare, shelf, QRect(0, int(labelTop) + 2, 900, 14));
        if (spines)
            QCOMPARE(changed, 0);
        else
            QVERIFY(changed > 50);
    }
}

void TestShelfDrawing::missingBookLabel()
{
    ULShelfBook book = LibraryTest::book(QStringLiteral("/gone/Marée"), QStringLiteral("Marée"));
    QCOMPARE(ULBookFace::labelOfBook(book), QStringLiteral("Marée"));
    book.available = false;
    const QString expected = ULLocalization::isEnglish() ? QStringLiteral("Marée (missing)")
                                                         : QStringLiteral("Marée (introuvable)");
    QCOMPARE(ULBookFace::labelOfBook(book), expected);
}

void TestShelfDrawing::elisionKeepsTheEllipsisOnTheWord_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("words") << u"Le Phare d'Ouessant et les autres histoires de la mer"_qs;
    QTest::newRow("many spaces") << u"Le     Phare     d'Ouessant     et     les     autres"_qs;
    QTest::newRow("one long word") << u"Anticonstitutionnellementissimement"_qs;
}

// At every width, a cut title ends with its last letter and the ellipsis, never " …".
void TestShelfDrawing::elisionKeepsTheEllipsisOnTheWord()
{
    QFETCH(QString, title);
    const QFontMetricsF metrics(QFont(u"DejaVu Sans"_qs, 12));
    for (double width = 20; width < metrics.horizontalAdvance(title); width += 3) {
        const QString line = ULBookFace::elidedLine(title, metrics, width);
        QVERIFY2(line.endsWith(QChar(0x2026)), qPrintable(line));
        QVERIFY2(line.size() < 2 || !line.at(line.size() - 2).isSpace(), qPrintable(line));
        QVERIFY2(metrics.horizontalAdvance(line) <= width + 0.5, qPrintable(line));
    }
    QCOMPARE(ULBookFace::elidedLine(title, metrics, 10000), title);
}

void TestShelfDrawing::uprightTitles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("upright");
    QTest::addColumn<int>("characters"); // on a spine that holds eight
    QTest::newRow("French") << u"Le Phare"_qs << false << 0;
    QTest::newRow("Japanese") << u"東京物語"_qs << true << 4;
    QTest::newRow("Korean") << u"소년이 온다"_qs << true << 5;
    QTest::newRow("Chinese, longer than the spine")
        << u"紅樓夢第一回甄士隱夢幻識通靈"_qs << true << 8;
    QTest::newRow("a Latin title with one Han word") << u"Le 東 de la mer"_qs << false << 0;
    QTest::newRow("outside the first plane") << u"𠀋𠀌𠀍"_qs << true << 3;
}

void TestShelfDrawing::uprightTitles()
{
    QFETCH(QString, title);
    QFETCH(bool, upright);
    QFETCH(int, characters);
    QCOMPARE(ULBookFace::isUprightTitle(title), upright);
    if (!upright)
        return;
    const QFontMetricsF metrics(QFont(u"DejaVu Sans"_qs, 12));
    const QStringList shown = ULBookFace::uprightCharacters(title, metrics, 8 * metrics.height());
    QCOMPARE(shown.size(), characters);
    // Whole characters, never half a pair; a title cut ends with the vertical ellipsis.
    for (const QString &c : shown)
        QVERIFY(!c.back().isHighSurrogate());
    if (shown.size() == 8)
        QCOMPARE(shown.last(), QString(QChar(0xFE19)));
}

void TestShelfDrawing::titlesBreakBetweenWords_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("widest"); // the box is this wide at 15 pixels, less `narrower`
    QTest::addColumn<double>("narrower");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("size"); // "15", "smaller" or "floor"

    QTest::newRow("fits as it is")
        << "Le Phare d'Ouessant"
        << "d'Ouessant" << 0.0 << QStringList{"Le Phare", "d'Ouessant"} << "15";
    QTest::newRow("a word a little too wide: smaller, not cut")
        << "Le Phare d'Ouessant"
        << "d'Ouessant" << 3.0 << QStringList{"Le Phare", "d'Ouessant"} << "smaller";
    QTest::newRow("a word too wide even at the floor: whole, to be elided")
        << "Anticonstitutionnellement"
        << "Anti" << 0.0 << QStringList{"Anticonstitutionnellement"} << "floor";
    QTest::newRow("a line break of the title stays")
        << "Carnets\nd'hiver"
        << "Carnets d'hiver" << 0.0 << QStringList{"Carnets", "d'hiver"} << "15";
}

// "Le Phare / d'Ouessan / t" no more: a cloth cover's title breaks between words, in a font
// made smaller step by step when a word is wider than the cover.
void TestShelfDrawing::titlesBreakBetweenWords()
{
    QFETCH(QString, title);
    QFETCH(QString, widest);
    QFETCH(double, narrower);
    QFETCH(QStringList, lines);
    QFETCH(QString, size);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(15);
    font.setBold(true);
    const double width = QFontMetricsF(font).horizontalAdvance(widest) - narrower;
    QFont fitted;
    QCOMPARE(ULBookFace::titleLines(title, font, width, &fitted), lines);
    if (size == u"15")
        QCOMPARE(fitted.pixelSize(), 15);
    else if (size == u"floor")
        QCOMPARE(fitted.pixelSize(), int(ULBookFace::MinimumTitleSize));
    else
        QVERIFY(fitted.pixelSize() < 15 && fitted.pixelSize() > ULBookFace::MinimumTitleSize);
    for (const QString &line : lines) {
        if (size != u"floor")
            QVERIFY(QFontMetricsF(fitted).horizontalAdvance(line) <= width);
    }
}

UL_LIBRARY_TEST_MAIN(TestShelfDrawing)
#include "tst_shelfdrawing.moc"
