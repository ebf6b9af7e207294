// What the shelf does with the user's clicks, keys and dropped files, and what its delegate hears.
#include "LibraryTestSupport.h"

#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>

using namespace LibraryTest;

// Drives a ULShelfView with selections, clicks, keys, menu requests and drags, then checks which
// book ends up selected and what the recording delegate was told. Qt Test runs the private slots
// in order and calls a test once for each row of the slot that has its name plus _data. A test
// builds its own view, so no selection or recorded call carries over from one row to the next.
// Tests that aim at a point use Shelf, whose fixed width makes the cover positions known. The two
// that depend on scrolling or on several rows put a bare view in a QScrollArea instead.
class TestShelfInteraction : public QObject
{
    Q_OBJECT

private slots:
    void setSelectedIndex_data();
    void setSelectedIndex();
    void replacingBooksClampsTheSelectionQuietly_data();
    void replacingBooksClampsTheSelectionQuietly();
    void clicks_data();
    void clicks();
    void contextMenuOnlyOverABook();
    void keys_data();
    void keys();
    void selectingScrollsTheBookIntoView();
    void gridKeys_data();
    void gridKeys();
    void dragAcceptance_data();
    void dragAcceptance();
    void dragLeavingClearsTheTarget();

private:
    // The width of 900 fixes the grid that the mouse and drag tests aim at: covers 116 wide, 150
    // apart, from x = 92. Their three books cover x = 92 to 208, 242 to 358 and 392 to 508, all in
    // one row. Changing the size moves the books away from the points written in the data rows.
    struct Shelf
    {
        ULShelfView view;
        RecordingShelfDelegate delegate;
        Shelf(int count)
        {
            view.resize(900, 600);
            // The delegate is in place before the books and before any starting selection, so its
            // records can already hold calls from the preparation. Tests that count selection
            // changes set the counter to zero first.
            view.setDelegate(&delegate);
            view.setBooks(books(count));
        }
    };
};

void TestShelfInteraction::setSelectedIndex_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("requested");
    QTest::addColumn<qint64>("selected");
    QTest::addColumn<int>("notifications");

    QTest::newRow("a new index notifies once") << qint64(-1) << qint64(2) << qint64(2) << 1;
    QTest::newRow("the current index does nothing") << qint64(2) << qint64(2) << qint64(2) << 0;
    // With five books the valid indexes are 0 to 4, so 5 is the first one past the end. It is not
    // clamped to 4: an index outside the list means no selection, and dropping book 2 counts as
    // one change.
    QTest::newRow("past the end clears the selection")
        << qint64(2) << qint64(5) << qint64(-1) << 1;
    QTest::newRow("-5 clears the selection") << qint64(2) << qint64(-5) << qint64(-1) << 1;
    // Both -1 and -5 mean no selection, so the state before and after is the same and the delegate
    // must hear nothing.
    QTest::newRow("clearing nothing says nothing") << qint64(-1) << qint64(-5) << qint64(-1) << 0;
}

void TestShelfInteraction::setSelectedIndex()
{
    QFETCH(qint64, start);
    QFETCH(qint64, requested);
    QFETCH(qint64, selected);
    QFETCH(int, notifications);

    Shelf shelf(5);
    shelf.view.setSelectedIndex(start);
    // Selecting the start book has already notified the delegate in the rows that begin at 2.
    // Without this reset those rows would count one call too many.
    shelf.delegate.selectionChanges = 0;
    shelf.view.setSelectedIndex(requested);
    QCOMPARE(shelf.view.selectedIndex(), selected);
    QCOMPARE(shelf.delegate.selectionChanges, notifications);
    // selectedBook() gives null when nothing is selected, so it may be dereferenced only in the
    // first branch. The url identifies the book and shows that index and book agree.
    if (selected >= 0)
        QCOMPARE(shelf.view.selectedBook()->url, shelf.view.books().at(selected).url);
    else
        QVERIFY(!shelf.view.selectedBook());
}

void TestShelfInteraction::replacingBooksClampsTheSelectionQuietly_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("selected");

    // Unlike setSelectedIndex, which clears on an index past the end, new books pull the selection
    // back to the last one: 4 with two books left becomes 2 - 1 = 1. With no books the same rule
    // gives 0 - 1 = -1, which is no selection.
    QTest::newRow("book 4 of 5, then 2 books: book 1") << qint64(4) << 2 << qint64(1);
    QTest::newRow("book 4 of 5, then none: nothing") << qint64(4) << 0 << qint64(-1);
    QTest::newRow("book 1 of 5, then 2 books: unchanged") << qint64(1) << 2 << qint64(1);
    QTest::newRow("nothing selected stays so") << qint64(-1) << 3 << qint64(-1);
}

void TestShelfInteraction::replacingBooksClampsTheSelectionQuietly()
{
    QFETCH(qint64, start);
    QFETCH(int, count);
    QFETCH(qint64, selected);

    Shelf shelf(5);
    shelf.view.setSelectedIndex(start);
    shelf.delegate.selectionChanges = 0;
    shelf.view.setBooks(books(count, QStringLiteral("/other/")));
    QCOMPARE(shelf.view.selectedIndex(), selected);
    // The selection moved from 4 to 1 or to -1 in the first two rows, yet the delegate is not
    // told. Code that replaces the books has to read selectedIndex() again itself.
    QCOMPARE(shelf.delegate.selectionChanges, 0);
    QCOMPARE(shelf.view.bookRects().size(), count);
}

void TestShelfInteraction::clicks_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("clickCount");
    QTest::addColumn<qint64>("selected");
    QTest::addColumn<int>("opened");

    // Width 900: covers at x = 92, 242, ...; y 30 to 196.
    QTest::newRow("a click selects") << QPoint(300, 100) << 1 << qint64(1) << 0;
    // The gap between the first two covers runs from 208 to 242. The hit area reaches 3 points
    // past a cover, so 225 is well clear of both.
    QTest::newRow("a click between books clears") << QPoint(225, 100) << 1 << qint64(-1) << 0;
    QTest::newRow("a double click opens") << QPoint(300, 100) << 2 << qint64(1) << 1;
    QTest::newRow("a double click on empty space opens nothing")
        << QPoint(225, 100) << 2 << qint64(-1) << 0;
    QTest::newRow("a triple click opens once, at its second click")
        << QPoint(150, 100) << 3 << qint64(0) << 1;
}

void TestShelfInteraction::clicks()
{
    QFETCH(QPoint, point);
    QFETCH(int, clickCount);
    QFETCH(qint64, selected);
    QFETCH(int, opened);

    Shelf shelf(3);
    // No row expects book 2 at the end, so a click that did nothing would fail all of them,
    // including those that expect the selection to be cleared.
    shelf.view.setSelectedIndex(2);
    // The events a real pointer sends: press and release, then for the second click the
    // double-click event in place of the press, then a plain press again for a third.
    QTest::mouseClick(&shelf.view, Qt::LeftButton, {}, point);
    if (clickCount >= 2) {
        QTest::mouseDClick(&shelf.view, Qt::LeftButton, {}, point);
        QTest::mouseRelease(&shelf.view, Qt::LeftButton, {}, point);
    }
    if (clickCount >= 3)
        QTest::mouseClick(&shelf.view, Qt::LeftButton, {}, point);

    QCOMPARE(shelf.view.selectedIndex(), selected);
    // The count catches a book opened twice. In the triple click row the third press comes after
    // the double click has opened book 0, and it must select without opening again.
    QCOMPARE(shelf.delegate.opened.size(), opened);
    if (opened)
        QCOMPARE(shelf.delegate.opened.first(), shelf.view.books().at(selected).url);
}

void TestShelfInteraction::contextMenuOnlyOverABook()
{
    Shelf shelf(3);
    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    shelf.view.setMenu(&menu);
    shelf.view.setSelectedIndex(0);

    // Asking for a menu over empty space gives none and keeps book 0 selected, whereas a left
    // click there would clear the selection. Over a book the call also selects it, so menu actions
    // apply to the book under the pointer.
    QCOMPARE(shelf.view.menuForPoint(QPointF(225, 100)), nullptr);
    QCOMPARE(shelf.view.selectedIndex(), qint64(0));
    QCOMPARE(shelf.view.menuForPoint(QPointF(300, 100)), &menu);
    QCOMPARE(shelf.view.selectedIndex(), qint64(1));

    // A right button press alone neither selects nor clears.
    QTest::mousePress(&shelf.view, Qt::RightButton, {}, QPoint(225, 100));
    QCOMPARE(shelf.view.selectedIndex(), qint64(1));

    // The real event over a book pops the menu up, after selecting the book.
    shelf.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shelf.view));
    // x = 450 lies on the third cover, 392 to 508, while book 1 is selected, so the selection has
    // to move for the check below to pass. The event carries the global position as well, which is
    // where a popup menu is placed on screen.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(450, 100),
                            shelf.view.mapToGlobal(QPoint(450, 100)));
    // sendEvent must return while the menu is still open. A handler that waited for the menu to
    // close would hang the test here, since the close call comes later.
    QApplication::sendEvent(&shelf.view, &event);
    QCOMPARE(shelf.view.selectedIndex(), qint64(2));
    QTRY_VERIFY(menu.isVisible());
    menu.close();
}

void TestShelfInteraction::keys_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<qint64>("selected");
    QTest::addColumn<int>("opened");

    // The enum values travel as int because the columns are declared as int. keys() casts them
    // back before sending the key.
    const int none = int(Qt::NoModifier);
    QTest::newRow("right moves to the next book")
        << 3 << qint64(0) << int(Qt::Key_Right) << none << qint64(1) << 0;
    QTest::newRow("right stops at the last book")
        << 3 << qint64(2) << int(Qt::Key_Right) << none << qint64(2) << 0;
    QTest::newRow("left stops at the first book")
        << 3 << qint64(0) << int(Qt::Key_Left) << none << qint64(0) << 0;
    // With no selection, left, right and down all start at the first book. Plain arithmetic on -1
    // would give -2 for left, so this case needs its own handling.
    QTest::newRow("left with no selection selects the first")
        << 3 << qint64(-1) << int(Qt::Key_Left) << none << qint64(0) << 0;
    QTest::newRow("right with no selection selects the first")
        << 3 << qint64(-1) << int(Qt::Key_Right) << none << qint64(0) << 0;
    QTest::newRow("arrows on an empty shelf do nothing")
        << 0 << qint64(-1) << int(Qt::Key_Right) << none << qint64(-1) << 0;
    // Up has no row to go to and leaves book 1 alone; it does not fall back to the first book.
    // Page down in the same single row behaves differently and runs on to the last book.
    QTest::newRow("up on the only row stays")
        << 3 << qint64(1) << int(Qt::Key_Up) << none << qint64(1) << 0;
    QTest::newRow("home goes to the first book")
        << 3 << qint64(2) << int(Qt::Key_Home) << none << qint64(0) << 0;
    QTest::newRow("end goes to the last book")
        << 3 << qint64(0) << int(Qt::Key_End) << none << qint64(2) << 0;
    QTest::newRow("page down on the only row goes to the last book")
        << 3 << qint64(0) << int(Qt::Key_PageDown) << none << qint64(2) << 0;
    QTest::newRow("down with no selection selects the first")
        << 3 << qint64(-1) << int(Qt::Key_Down) << none << qint64(0) << 0;
    QTest::newRow("Return opens the selected book")
        << 3 << qint64(1) << int(Qt::Key_Return) << none << qint64(1) << 1;
    // A real keypad Enter arrives with KeypadModifier set, so a check for no modifiers at all
    // would ignore it.
    QTest::newRow("keypad Enter opens the selected book")
        << 3 << qint64(2) << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << qint64(2) << 1;
    QTest::newRow("Return with nothing selected does nothing")
        << 3 << qint64(-1) << int(Qt::Key_Return) << none << qint64(-1) << 0;
}

void TestShelfInteraction::keys()
{
    QFETCH(int, count);
    QFETCH(qint64, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(qint64, selected);
    QFETCH(int, opened);

    Shelf shelf(count);
    shelf.view.setSelectedIndex(start);
    // keyClick sends the press and release straight to the view, so it needs neither focus nor a
    // visible window.
    QTest::keyClick(&shelf.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(shelf.view.selectedIndex(), selected);
    QCOMPARE(shelf.delegate.opened.size(), opened);
    if (opened)
        QCOMPARE(shelf.delegate.opened.first(), shelf.view.books().at(selected).url);
}

void TestShelfInteraction::selectingScrollsTheBookIntoView()
{
    QScrollArea area;
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always shown keeps the viewport width constant. If it appeared only when
    // needed, the columns could change while the books are being laid out.
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area.setFrameShape(QFrame::NoFrame);
    area.resize(600, 300);
    auto *view = new ULShelfView;
    // The scroll area takes ownership of the view, which is why it is created with new and not
    // deleted here.
    area.setWidget(view);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    view->setBooks(books(20));
    QCOMPARE(area.verticalScrollBar()->value(), 0);

    const qint64 last = 19;
    view->setSelectedIndex(last);
    // The book with 40 points above and below is on screen.
    const QRectF wanted = view->rectForBookAtIndex(last).adjusted(0, -40, 0, 40);
    const int top = area.verticalScrollBar()->value();
    // A cover is 166 high, so with 40 above and below the wanted strip is 246. That fits the 300
    // high viewport, and both ends can be visible at once.
    QVERIFY2(wanted.top() >= top && wanted.bottom() <= top + area.viewport()->height(),
             qPrintable(QStringLiteral("scrolled to %1").arg(top)));

    view->setSelectedIndex(0);
    // Book 0 starts at y = 30, so 40 points above it would be -10. The scroll bar stops at 0, and
    // the top margin is simply shorter there.
    QCOMPARE(area.verticalScrollBar()->value(), 0);
}

void TestShelfInteraction::gridKeys_data()
{
    QTest::addColumn<bool>("spines");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("fromRow");
    QTest::addColumn<int>("fromColumn");
    QTest::addColumn<int>("toRow"); // -1: the last row
    QTest::addColumn<int>("toColumn");
    QTest::newRow("down: the book below") << false << int(Qt::Key_Down) << 0 << 1 << 1 << 1;
    QTest::newRow("up: the book above") << false << int(Qt::Key_Up) << 2 << 2 << 1 << 2;
    QTest::newRow("up on the top row stays") << false << int(Qt::Key_Up) << 0 << 2 << 0 << 2;
    // The window is 2.5 rows high, so two whole rows fit and page down goes from row 0 to row 2 in
    // the same column. Page up from row 1 would reach -1 and stops at row 0.
    QTest::newRow("page down: a screen of rows lower")
        << false << int(Qt::Key_PageDown) << 0 << 0 << 2 << 0;
    QTest::newRow("page up from the second row: the first row")
        << false << int(Qt::Key_PageUp) << 1 << 1 << 0 << 1;
    QTest::newRow("spines: down goes to the next shelf")
        << true << int(Qt::Key_Down) << 0 << 0 << 1 << 0;
}

// Twenty covers in a window four covers wide and two rows high: the arrows move between rows
// to the book standing nearest, the page keys by the rows on screen.
void TestShelfInteraction::gridKeys()
{
    QFETCH(bool, spines);
    QFETCH(int, key);
    QFETCH(int, fromRow);
    QFETCH(int, fromColumn);
    QFETCH(int, toRow);
    QFETCH(int, toColumn);
    QScrollArea area;
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area.setFrameShape(QFrame::NoFrame);
    auto *view = new ULShelfView;
    area.setWidget(view);
    view->setSpineMode(spines);
    // Spines are much narrower than covers, so it takes more books to fill the four rows that the
    // test requires.
    view->setBooks(books(spines ? 80 : 20));
    // The row height is 250 for covers and 256 for spines, so the mode has to be set before it is
    // read. The covers get 700 because four columns with margins of 40 need 646, which leaves room
    // for the scroll bar.
    area.resize(spines ? 400 : 700, int(2.5 * view->rowHeight()));
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // The rectangles read below must belong to the final viewport width, so the books are laid out
    // once more after the window is shown.
    view->layoutBooks();
    // The books by row, as they stand.
    QList<QList<qint64>> rows;
    double lastTop = -1;
    for (qint64 i = 0; i < view->books().size(); ++i) {
        const double top = view->rectForBookAtIndex(i).top();
        // Tops within one row of spines differ: one 150 high starts 40 below one 190 high. Half a
        // row, 128, is more than that and less than the 256 to the next row. The isEmpty test
        // starts the first row, because a top of 30 is not above -1 + 125.
        if (rows.isEmpty() || top > lastTop + view->rowHeight() / 2) {
            rows.append(QList<qint64>());
            lastTop = top;
        }
        rows.last().append(i);
    }
    // The data rows name rows and columns up to 2, and at() must not be called past the end, so
    // the grid is checked before it is indexed.
    QVERIFY2(rows.size() >= 4, qPrintable(QString::number(rows.size())));
    QVERIFY(rows.first().size() > 2);
    const qint64 from = rows.at(fromRow).at(fromColumn);
    const qint64 expected = rows.at(toRow < 0 ? rows.size() - 1 : toRow).at(toColumn);
    view->setSelectedIndex(from);
    QTest::keyClick(view, Qt::Key(key));
    QCOMPARE(view->selectedIndex(), expected);
}

void TestShelfInteraction::dragAcceptance_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("bookAvailable");
    QTest::addColumn<qint64>("dropIndex");
    QTest::addColumn<QString>("dropped");

    const QPoint onBook(300, 100);
    QTest::newRow("a PNG in capitals counts as an image")
        << QStringList{QStringLiteral("/pictures/Phare.PNG")} << onBook << true << qint64(1)
        << QStringLiteral("/pictures/Phare.PNG");
    QTest::newRow("a text file is refused") << QStringList{QStringLiteral("/notes/chapitre.txt")}
                                            << onBook << true << qint64(-1) << QString();
    // The whole file name is jpg, with no dot before it, so it must not be taken for an extension.
    QTest::newRow("a file without extension is refused")
        << QStringList{QStringLiteral("/pictures/jpg")} << onBook << true << qint64(-1)
        << QString();
    QTest::newRow("an image over a missing notebook is refused")
        << QStringList{QStringLiteral("/pictures/a.jpg")} << onBook << false << qint64(-1)
        << QString();
    QTest::newRow("an image between books is refused")
        << QStringList{QStringLiteral("/pictures/a.jpg")} << QPoint(225, 100) << true << qint64(-1)
        << QString();
    // The Markdown file is skipped and the TIFF wins over the PNG by its place in the list. One
    // drop hands over one picture, however many files are dragged.
    QTest::newRow("several files: the first image among them")
        << QStringList{QStringLiteral("/notes/a.md"), QStringLiteral("/pictures/b.tiff"),
                       QStringLiteral("/pictures/c.png")}
        << onBook << true << qint64(1) << QStringLiteral("/pictures/b.tiff");
}

void TestShelfInteraction::dragAcceptance()
{
    QFETCH(QStringList, files);
    QFETCH(QPoint, point);
    QFETCH(bool, bookAvailable);
    QFETCH(qint64, dropIndex);
    QFETCH(QString, dropped);

    Shelf shelf(3);
    // This is a copy, so changing the book's availability has no effect on the view until the list
    // is set again.
    QList<ULShelfBook> list = shelf.view.books();
    list[1].available = bookAvailable;
    shelf.view.setBooks(list);

    QMimeData data;
    QList<QUrl> urls;
    // The test creates none of these files, so a picture has to be recognised by its name and not
    // by its content.
    for (const QString &file : files)
        urls.append(QUrl::fromLocalFile(file));
    data.setUrls(urls);

    // The enter event goes first because QApplication passes moves and drops to the widget that
    // took the enter. The point (10, 10) is empty space, so the target can come only from the move
    // that follows.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&shelf.view, &enter);
    QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&shelf.view, &move);
    QCOMPARE(shelf.view.dropIndex(), dropIndex);
    QCOMPARE(move.isAccepted(), dropIndex >= 0);
    if (dropIndex >= 0)
        QCOMPARE(move.dropAction(), Qt::CopyAction);

    QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&shelf.view, &drop);
    QCOMPARE(drop.isAccepted(), dropIndex >= 0);
    // The target is cleared after a drop whether it was taken or refused; otherwise a book would
    // stay marked once the drag is over.
    QCOMPARE(shelf.view.dropIndex(), qint64(-1));
    if (dropped.isEmpty()) {
        QVERIFY(shelf.delegate.drops.isEmpty());
    } else {
        QCOMPARE(shelf.delegate.drops.size(), 1);
        QCOMPARE(shelf.delegate.drops.first().first, dropped);
        // All rows that succeed aim at x = 300, which is book 1. The delegate gets the local path
        // of the picture together with the url of that book.
        QCOMPARE(shelf.delegate.drops.first().second, shelf.view.books().at(1).url);
    }
}

void TestShelfInteraction::dragLeavingClearsTheTarget()
{
    Shelf shelf(3);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/pictures/a.gif"))});
    QCOMPARE(shelf.view.updateDrag(&data, QPointF(150, 100)), Qt::CopyAction);
    QCOMPARE(shelf.view.dropIndex(), qint64(0));
    // The drag goes from the first cover to the second without leaving the view, and the target
    // has to follow the pointer.
    QCOMPARE(shelf.view.updateDrag(&data, QPointF(300, 100)), Qt::CopyAction);
    QCOMPARE(shelf.view.dropIndex(), qint64(1));

    // The application lets only its own drag manager send leave events; this is what they do.
    shelf.view.draggingExited();
    QCOMPARE(shelf.view.dropIndex(), qint64(-1));
    // A drop after the drag left goes nowhere.
    QVERIFY(!shelf.view.performDragOperation(&data));
    QVERIFY(shelf.delegate.drops.isEmpty());
}

// The .moc file is included below because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same file.
UL_LIBRARY_TEST_MAIN(TestShelfInteraction)
#include "tst_shelfinteraction.moc"
