// The notebook window's frame and panes: its size, its limits, its frame kept per notebook,
// and the divider between the sidebar and the editor.
#include "WindowTestSupport.h"

#include <QScrollBar>

#include "ULPaperView.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSplitter>

using namespace WindowTest;

namespace {

// Drags the divider as the mouse would, from where it is to `x` in the split view.
void dragDivider(QSplitter *split, int x)
{
    // Qt numbers a splitter's handles after the widget that follows each one, so handle 1 lies
    // between panes 0 and 1; handle 0 exists but stays hidden.
    QSplitterHandle *handle = split->handle(1);
    const QPoint start(handle->width() / 2, handle->height() / 2);
    const QPoint globalStart = handle->mapToGlobal(start);
    // The grabbed point moves as far as the divider must.
    const int divider = split->widget(0)->width();
    // Pane 0 starts at the split view's left edge, so its width is also the divider's position.
    // With a sidebar of 240, asking for 300 moves the mouse 60 to the right, and asking for 40
    // moves it 200 to the left.
    const QPoint globalEnd = globalStart + QPoint(x - divider, 0);
    QMouseEvent press(QEvent::MouseButtonPress, start, globalStart, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    // A move is caused by no button, so the first button argument is NoButton; the left button
    // goes in the held buttons, without which the handle would not take this for a drag.
    QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(globalEnd), globalEnd, Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    // The local position is worked out again because the move may have shifted the handle; the
    // global point stays the same, so the release adds no further movement.
    QMouseEvent release(QEvent::MouseButtonRelease, handle->mapFromGlobal(globalEnd), globalEnd,
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
}

// Measures the central widget, which leaves out the menu bar. The cast is unchecked: the
// controller's window must be a QMainWindow with a central widget.
QSize contentSize(ULProjectWindowController *controller)
{
    return static_cast<QMainWindow *>(controller->window())->centralWidget()->size();
}

} // namespace

class tst_WindowLayout : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once, before the first test. Each test then opens a Fixture of its own.
    void initTestCase() { setUpApplication(); }

    void newWindowSize();
    void menuBarDoesNotEatContent();
    void minimumSize();
    void frameKeptPerNotebook();
    void divider_data();
    void divider();
    void sidebarKeepsWidthWhenWindowGrows();
    void placeholderStaysInTheMiddle();
    void controllerIsNamedOnWindow();
    void sidebarOpensAtTheTop();
};

void tst_WindowLayout::newWindowSize()
{
    Fixture f;
    f.open();
    QCOMPARE(contentSize(f.controller.get()), QSize(1100, 720));
    QCOMPARE(f.controller->sidebar()->sidebarView()->width(), 240);
    // The sidebar and the divider's one-point line come off the content width, which leaves 859 to
    // the editor.
    QCOMPARE(f.controller->paperView()->width(), 1100 - 240 - 1);
    QCOMPARE(f.controller->window()->windowFilePath(), f.folder);
}

void tst_WindowLayout::menuBarDoesNotEatContent()
{
    Fixture f;
    f.open(false);
    auto *window = static_cast<QMainWindow *>(f.controller->window());
    // The menu goes in before the window is shown, so the first layout already has to make room
    // for the bar without taking it from the 720 points of content.
    window->menuBar()->addMenu(QStringLiteral("Fichier"));
    f.controller->showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(contentSize(f.controller.get()), QSize(1100, 720));
}

void tst_WindowLayout::minimumSize()
{
    Fixture f;
    f.open();
    // Below the limit both ways, so the window has to stop at its minimum instead of taking this
    // size.
    f.controller->window()->resize(300, 200);
    QTest::qWait(20);
    const QSize content = contentSize(f.controller.get());
    QCOMPARE(content, QSize(780, 440));
    QVERIFY(f.controller->sidebar()->sidebarView()->width() >= 170);
    QVERIFY(f.controller->paperView()->width() >= 319);
}

void tst_WindowLayout::frameKeptPerNotebook()
{
    Fixture first;
    first.open();
    QCOMPARE(first.controller->frameAutosaveName(), QStringLiteral("ULProject ") + first.folder);
    first.controller->window()->resize(900, 600);
    QTest::qWait(20);
    QVERIFY(first.controller->window()->close());
    // The controller goes too, so the size found after reopening comes from what was kept for the
    // folder and not from a window still alive.
    first.controller.reset();

    first.open();
    QCOMPARE(first.controller->window()->size(), QSize(900, 600));

    // A second notebook must still get the default size although 900 by 600 has just been kept for
    // the first: the frame belongs to the folder.
    Fixture other;
    other.open();
    QCOMPARE(contentSize(other.controller.get()), QSize(1100, 720));
}

void tst_WindowLayout::divider_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("dragTo");
    QTest::addColumn<int>("sidebarWidth");
    // The thin divider's grab area is wider than its line, and the first drag settles it on
    // the grab area's edge: within the limits the divider lands within two points.
    QTest::newRow("within the limits") << 1100 << 300 << 300;
    QTest::newRow("stops at 170") << 1100 << 40 << 170;
    QTest::newRow("stops at 420") << 1100 << 700 << 420;
    QTest::newRow("smallest window: still 420, 359 left to the editor") << 780 << 700 << 420;
}

void tst_WindowLayout::divider()
{
    QFETCH(int, windowWidth);
    QFETCH(int, dragTo);
    QFETCH(int, sidebarWidth);
    Fixture f;
    f.open();
    f.controller->window()->resize(windowWidth, 720);
    // Lets the resize reach the panes first, as dragDivider reads the sidebar's current width to
    // work out how far to go.
    QTest::qWait(20);
    dragDivider(f.controller->splitView(), dragTo);
    const int width = f.controller->sidebar()->sidebarView()->width();
    // At a limit the width must be exact, whatever the grab area does. Elsewhere two points either
    // way are allowed: for 300, anything from 298 to 302 passes.
    if (sidebarWidth == 170 || sidebarWidth == 420)
        QCOMPARE(width, sidebarWidth);
    else
        QVERIFY2(qAbs(width - sidebarWidth) <= 2, qPrintable(QString::number(width)));
    QVERIFY(f.controller->paperView()->width() >= 319);
}

void tst_WindowLayout::sidebarKeepsWidthWhenWindowGrows()
{
    Fixture f;
    f.open();
    dragDivider(f.controller->splitView(), 260);
    const int dragged = f.controller->sidebar()->sidebarView()->width();
    // Had the drag done nothing, the checks below would only show that the default width is kept.
    QVERIFY(dragged != 240);
    f.controller->window()->resize(1400, 800);
    QTest::qWait(20);
    QCOMPARE(f.controller->sidebar()->sidebarView()->width(), dragged);
    // The editor takes all the growth: if the drag ended at 260, it gets 1139.
    QCOMPARE(f.controller->paperView()->width(), 1400 - dragged - 1);
    f.controller->window()->resize(900, 600);
    QTest::qWait(20);
    QCOMPARE(f.controller->sidebar()->sidebarView()->width(), dragged);
}

void tst_WindowLayout::placeholderStaysInTheMiddle()
{
    Fixture f;
    f.open();
    f.click(f.tagSectionRow());
    QLabel *label = f.controller->pageEditor()->placeholderLabel();
    const QWidget *paper = f.controller->paperView();
    // The label is 60 high and centred, so its lower edge is half the height less 30 from the
    // bottom: 720 - 330 - 60 puts its top at 330 and its middle at 360. It keeps 20 points free on
    // each side.
    QCOMPARE(label->geometry(), QRect(20, 720 - (360 - 30) - 60, paper->width() - 40, 60));
    QVERIFY(label->wordWrap());
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    f.controller->window()->resize(1000, 601);
    QTest::qWait(20);
    // An odd height fixes the rounding: half of 601 counts as 300 from the bottom, so the top is
    // at 271, with 270 left below the label. The paper's width is read again after the resize.
    QCOMPARE(label->geometry(), QRect(20, 601 - (300 - 30) - 60, paper->width() - 40, 60));
}

void tst_WindowLayout::controllerIsNamedOnWindow()
{
    Fixture f;
    f.open(false);
    QCOMPARE(f.controller->window()->property("ulController").value<QObject *>(),
             static_cast<QObject *>(f.controller.get()));
}

// A notebook longer than the window: the sidebar opens at its top, the Book heading in view,
// with the first chapter selected.
void tst_WindowLayout::sidebarOpensAtTheTop()
{
    Fixture f;
    // The files are written before the notebook is opened, with numbers padded to two digits, from
    // 00 to 39.
    for (int i = 0; i < 40; ++i)
        QVERIFY(writeBytes(f.path(QStringLiteral("Notes/Note %1.md").arg(i, 2, 10, QChar(u'0'))),
                           "Une note.\n"));
    f.open();
    QScrollBar *scroll = f.outline()->verticalScrollBar();
    // The outline must overflow, or a scroll value of 0 would prove nothing.
    QVERIFY(scroll->maximum() > 0);
    QCOMPARE(scroll->value(), 0);
    const QRect heading = f.outline()->visualRect(f.sectionRow(ULSection::Book));
    QVERIFY(f.outline()->viewport()->rect().contains(heading));

    // Its scroll bar is the sidebar's colour, without the grey arrow buttons at its ends.
    const QImage bar = scroll->grab().toImage();
    const QColor cover = f.outline()->palette().color(QPalette::Base);
    // Samples the left column near both ends, where arrow buttons would be. The three channel
    // differences are added up and must stay under 12: 4 + 4 + 3 passes, 4 + 4 + 4 does not.
    for (const int y : {1, 6, bar.height() - 2}) {
        const QColor seen = bar.pixelColor(0, y);
        QVERIFY2(qAbs(seen.red() - cover.red()) + qAbs(seen.green() - cover.green()) +
                         qAbs(seen.blue() - cover.blue()) <
                     12,
                 qPrintable(seen.name() + QStringLiteral(" at ") + QString::number(y)));
    }
    QVERIFY(scroll->width() <= 12);
}

QTEST_MAIN(tst_WindowLayout)
#include "tst_windowlayout.moc"
