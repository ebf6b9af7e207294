// Where the books stand: the cover grid, the rows of spines, the view's size, and hit testing.
#include "LibraryTestSupport.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace LibraryTest;

// Checks the geometry of a ULShelfView by giving it a width, a mode and a list of books, then
// comparing rectangles, heights and hit results with numbers worked out by hand. Covers form
// centred columns, while spines fill rows from the left and stand on a common bottom line. The
// view's height follows from the number of rows and the visible height. Except for the scroll area
// test, the views are never shown: the size set on the view itself is what the layout uses.
class TestShelfLayout : public QObject
{
    Q_OBJECT

private slots:
    void coverGrid_data();
    void coverGrid();
    void spineRows_data();
    void spineRows();
    void spinesStandOnTheirPlank();
    void viewSize_data();
    void viewSize();
    void followsTheScrollAreaWidth();
    void hitTest_data();
    void hitTest();
    void rectForBookOutsideTheList();
};

void TestShelfLayout::coverGrid_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<QRectF>>("rects");

    QList<QRectF> wide;
    // Five covers of 116 with gaps of 34 take 716, and the remaining 184 is split into margins of
    // 92. Six would take 866 and leave just 17 a side, so the sixth book starts row two at 30 +
    // 250 = 280.
    for (int x : {92, 242, 392, 542, 692})
        wide.append(QRectF(x, 30, 116, 166));
    wide.append(QRectF(92, 280, 116, 166));
    QTest::newRow("width 900: five columns from 92, the sixth book on row two")
        << 900 << 6 << wide;
    // Two covers and a gap take 266, and 346 - 266 leaves 40 on both sides.
    QTest::newRow("width 346: two columns with a margin of exactly 40")
        << 346 << 3
        << QList<QRectF>{QRectF(40, 30, 116, 166), QRectF(190, 30, 116, 166),
                         QRectF(40, 280, 116, 166)};
    QTest::newRow("width 150: one column, margin 17")
        << 150 << 2 << QList<QRectF>{QRectF(17, 30, 116, 166), QRectF(17, 280, 116, 166)};
    // One column is kept even when it does not fit. The cover stays centred, so its left edge is
    // (60 - 116) / 2 = -28.
    QTest::newRow("narrower than a cover: still one column")
        << 60 << 1 << QList<QRectF>{QRectF(-28, 30, 116, 166)};
}

void TestShelfLayout::coverGrid()
{
    QFETCH(int, width);
    QFETCH(int, count);
    QFETCH(QList<QRectF>, rects);

    ULShelfView view;
    view.resize(width, 400);
    view.setBooks(books(count));
    QCOMPARE(view.bookRects(), rects);
    QCOMPARE(view.rowHeight(), 250.0);
    QCOMPARE(view.bookAreaHeight(), 166.0);
}

void TestShelfLayout::spineRows_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<QPointF>>("origins");

    // Every book here is 39 x 179 (no folder, no title); 2 points between spines.
    const double top = 30 + 190 - 179;
    // The limit is 200 - 40 = 160. A third spine would start at 81 + 39 + 2 = 122 and end at 161,
    // so it goes to the next row, 256 lower.
    QTest::newRow("a row wraps before a spine that would pass W - 40")
        << 200 << 4
        << QList<QPointF>{QPointF(40, top), QPointF(81, top), QPointF(40, top + 256),
                          QPointF(81, top + 256)};
    // One point more of width moves the limit to 161, where the third spine ends. The comparison
    // must let an equal value through.
    QTest::newRow("a spine ending exactly at W - 40 stays on the row")
        << 201 << 3 << QList<QPointF>{QPointF(40, top), QPointF(81, top), QPointF(122, top)};
    // The limit is 20 here and even the first spine ends at 79. Wrapping before the first spine of
    // a row would never find a place for it.
    QTest::newRow("the first spine of a row is placed however narrow the view")
        << 60 << 2 << QList<QPointF>{QPointF(40, top), QPointF(40, top + 256)};
}

void TestShelfLayout::spineRows()
{
    QFETCH(int, width);
    QFETCH(int, count);
    QFETCH(QList<QPointF>, origins);

    ULShelfView view;
    view.resize(width, 300);
    view.setSpineMode(true);
    view.setBooks(QList<ULShelfBook>(count, ULShelfBook()));
    QCOMPARE(view.bookRects().size(), origins.size());
    for (int i = 0; i < origins.size(); ++i)
        QCOMPARE(view.bookRects().at(i), QRectF(origins.at(i), QSizeF(39, 179)));
    QCOMPARE(view.rowHeight(), 256.0);
    QCOMPARE(view.bookAreaHeight(), 190.0);
}

void TestShelfLayout::spinesStandOnTheirPlank()
{
    const ULShelfBook shortest = bookWithSpine(-1, 150);
    const ULShelfBook tallest = bookWithSpine(-1, 190);
    QVERIFY(!shortest.title.isEmpty() && !tallest.title.isEmpty());

    ULShelfView view;
    view.resize(900, 400);
    view.setSpineMode(true);
    view.setBooks({shortest, tallest});
    // The shorter spine starts at 220 - 150 = 70 and the taller at 220 - 190 = 30. Spines line up
    // at the bottom, not at the top.
    QCOMPARE(view.rectForBookAtIndex(0).top(), 70.0);
    QCOMPARE(view.rectForBookAtIndex(1).top(), 30.0);
    QCOMPARE(view.rectForBookAtIndex(0).bottom(), 220.0);
    QCOMPARE(view.rectForBookAtIndex(1).bottom(), 220.0);

    // Back to covers: the same books take the grid again.
    view.setSpineMode(false);
    QCOMPARE(view.rectForBookAtIndex(1), QRectF(242, 30, 116, 166));
}

void TestShelfLayout::viewSize_data()
{
    QTest::addColumn<bool>("spines");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("visibleHeight");
    QTest::addColumn<int>("height");

    // The height is the rows times the row height plus 10, or the visible height if that is
    // larger. An empty shelf counts as one row: 250 + 10 = 260 for covers, 256 + 10 = 266 for
    // spines.
    QTest::newRow("empty cover shelf: one row high") << false << 0 << 100 << 260;
    QTest::newRow("empty spine shelf: one row high") << true << 0 << 100 << 266;
    QTest::newRow("empty shelf in a tall window fills it") << false << 0 << 700 << 700;
    // At width 900 a row holds five covers, so six books need two rows: 2 * 250 + 10 = 510.
    QTest::newRow("two rows of covers") << false << 6 << 100 << 510;
    QTest::newRow("two rows of covers in a tall window") << false << 6 << 900 << 900;
}

void TestShelfLayout::viewSize()
{
    QFETCH(bool, spines);
    QFETCH(int, count);
    QFETCH(int, visibleHeight);
    QFETCH(int, height);

    ULShelfView view;
    view.resize(900, visibleHeight);
    view.setSpineMode(spines);
    view.setBooks(books(count));
    QCOMPARE(view.height(), height);
    QCOMPARE(view.width(), 900);
    if (count == 0) {
        QVERIFY(view.bookRects().isEmpty());
        QCOMPARE(view.selectedIndex(), qint64(-1));
    }
}

void TestShelfLayout::followsTheScrollAreaWidth()
{
    QScrollArea area;
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With both bars off and no frame, the viewport is exactly as wide as the area, so 346 gives
    // the two column grid.
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setFrameShape(QFrame::NoFrame);
    area.resize(346, 300);
    auto *view = new ULShelfView;
    area.setWidget(view);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    view->setBooks(books(3));
    QCOMPARE(view->width(), area.viewport()->width());
    QCOMPARE(view->height(), 2 * 250 + 10);
    QCOMPARE(view->rectForBookAtIndex(1), QRectF(190, 30, 116, 166));

    area.resize(900, 300);
    QCoreApplication::processEvents();
    // Pending events are handled first, then the books are laid out explicitly, so the checks see
    // the new width whatever the timing of the resize.
    view->layoutBooks();
    QCOMPARE(view->width(), 900);
    // All three books now fit in one row, which needs 260, so the view grows to the visible 300
    // instead. The third cover starts at 92 + 2 * 150 = 392.
    QCOMPARE(view->height(), 300);
    QCOMPARE(view->rectForBookAtIndex(2), QRectF(392, 30, 116, 166));
}

void TestShelfLayout::hitTest_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<qint64>("index");

    // Width 900: the first cover is (92, 30, 116, 166), the second starts at x = 242.
    QTest::newRow("inside the cover") << QPointF(150, 100) << qint64(0);
    // The hit area is the cover grown by 3 points: x from 89 up to 211 and y from 27 up to 199.
    // Left and top edges belong to it, right and bottom do not. QRectF::contains counts all four
    // edges as inside, so it would fail the rows at 211 and 199.
    QTest::newRow("3 points left of the cover counts") << QPointF(89, 100) << qint64(0);
    QTest::newRow("just beyond the left margin") << QPointF(88.9, 100) << qint64(-1);
    QTest::newRow("right edge of the margin is outside") << QPointF(211, 100) << qint64(-1);
    QTest::newRow("just inside the right margin") << QPointF(210.9, 100) << qint64(0);
    QTest::newRow("top edge of the margin is inside") << QPointF(150, 27) << qint64(0);
    QTest::newRow("bottom edge of the margin is outside") << QPointF(150, 199) << qint64(-1);
    QTest::newRow("between two covers") << QPointF(225, 100) << qint64(-1);
    QTest::newRow("second cover's margin") << QPointF(239, 100) << qint64(1);
    QTest::newRow("on the label under a cover") << QPointF(150, 225) << qint64(-1);
    // Book 5 is the first of row two, at (92, 280), so rows have to be taken into account as well
    // as columns.
    QTest::newRow("second row") << QPointF(100, 300) << qint64(5);
}

void TestShelfLayout::hitTest()
{
    QFETCH(QPointF, point);
    QFETCH(qint64, index);

    ULShelfView view;
    view.resize(900, 400);
    view.setBooks(books(6));
    QCOMPARE(view.indexOfBookAtPoint(point), index);
}

void TestShelfLayout::rectForBookOutsideTheList()
{
    ULShelfView view;
    view.resize(900, 400);
    view.setBooks(books(2));
    // Both -1, the value for no selection, and 2, the first index past two books, give an empty
    // rectangle. Callers may pass a selection without checking it first.
    QCOMPARE(view.rectForBookAtIndex(-1), QRectF());
    QCOMPARE(view.rectForBookAtIndex(2), QRectF());
    QCOMPARE(view.rectForBookAtIndex(1), QRectF(242, 30, 116, 166));
}

UL_LIBRARY_TEST_MAIN(TestShelfLayout)
#include "tst_shelflayout.moc"
