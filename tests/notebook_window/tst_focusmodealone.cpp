// Focus mode on a bare window of its own: a sidebar, a divider, the paper with an editor, and
// nothing of a notebook's controller.
#include "WindowTestSupport.h"

#include "ULDividerSplitter.h"
#include "ULEditorView.h"
#include "ULFindBar.h"
#include "ULFocusMode.h"
#include "ULFormatBarView.h"
#include "ULFrameAutosave.h"
#include "ULMenuAction.h"
#include "ULPageTextView.h"
#include "ULPaperView.h"
#include "ULPreferences.h"
#include "ULTagBarView.h"
#include "ULWritingAids.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

namespace {

// Builds a small window with a real focus mode attached, then checks what entering and leaving
// that mode does to it. One test compares the panels, the menu bar height and the full screen
// state before, during and after, once for each way of leaving. The other follows the two writing
// aids, whose choice is kept in the preferences but reaches the text only while the mode is
// active. Both tests construct a fresh window, and cleanup() clears the stored choices between
// them.
struct BareWindow
{
    QMainWindow window;
    ULDividerSplitter *split = nullptr;
    QWidget *sidebar = nullptr;
    ULPaperView *paper = nullptr;
    ULEditorView *editor = nullptr;
    ULFrameAutosave *frame = nullptr;
    QString page = QStringLiteral("/carnet/Livre/01 Chapitre.md");
    // Declared last, so destroyed first: the window, its widgets and the page string that the
    // callback reads are all still there when the focus mode goes.
    std::unique_ptr<ULFocusMode> focus;

    // The QVERIFY at the end returns from this constructor alone: on a failure the test is marked
    // failed, but its function goes on with the window as it is.
    BareWindow()
    {
        window.setMenuBar(new QMenuBar);
        window.menuBar()->addMenu(QStringLiteral("Présentation"));
        split = new ULDividerSplitter(Qt::Horizontal, Qt::gray);
        sidebar = new QWidget;
        sidebar->setMinimumWidth(170);
        paper = new ULPaperView;
        editor = new ULEditorView(paper);
        paper->setContent(editor, new QLabel(paper));
        split->addWidget(sidebar);
        split->addWidget(paper);
        window.setCentralWidget(split);
        window.resize(900, 600);
        frame = new ULFrameAutosave(&window, QStringLiteral("tst_focusmodealone"));
        // The splitter and what it holds belong to the window through Qt's parents, so the
        // struct's raw pointers must not be deleted. The callback captures this, which ties the
        // focus mode to this very object.
        focus = std::make_unique<ULFocusMode>(ULFocusMode::Window{&window, split, sidebar, paper,
                                                                  editor, frame,
                                                                  [this] { return page; }},
                                              nullptr);
        editor->setText(QStringLiteral("Il était une fois.\n\nUne autre fois."), QUrl(), page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Asks as a menu would: a throwaway action carries the name in its "ulAction" property,
    // validateMenuItem() sets its check mark, and that mark is the answer.
    bool checked(const char *action) const
    {
        QAction item;
        item.setProperty("ulAction", QByteArray(action));
        focus->validateMenuItem(&item);
        return item.isChecked();
    }
};

} // namespace

class tst_FocusModeAlone : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { WindowTest::setUpApplication(); }
    void cleanup();
    void leavingPutsThePanelsBack_data();
    void leavingPutsThePanelsBack();
    void aidsApplyOnlyWhileItLasts();
};

// Runs after each data row as well as each test, so a toggle stored by one cannot turn the next
// one's toggle into switching off.
void tst_FocusModeAlone::cleanup()
{
    for (const char *key : {ULFocusMode::TypewriterScrollingKey,
                            ULFocusMode::DimOtherParagraphsKey, ULEditorView::PreviewVisibleKey})
        ULPreferences::remove(QLatin1String(key));
}

// Each row: the panels before focus mode, and how it is left.
void tst_FocusModeAlone::leavingPutsThePanelsBack_data()
{
    QTest::addColumn<bool>("sidebarShown");
    QTest::addColumn<bool>("tagBarShown");
    QTest::addColumn<QString>("leaving");
    QTest::newRow("menu item") << true << true << QStringLiteral("toggle");
    QTest::newRow("Escape, sidebar hidden before") << false << true << QStringLiteral("escape");
    QTest::newRow("full screen ended elsewhere, tag bar hidden before")
        << true << false << QStringLiteral("window");
}

void tst_FocusModeAlone::leavingPutsThePanelsBack()
{
    QFETCH(bool, sidebarShown);
    QFETCH(bool, tagBarShown);
    QFETCH(QString, leaving);
    BareWindow f;
    // Set once the window is up, as the state the mode has to bring back. In the Escape row the
    // sidebar is already hidden, so leaving must not show it.
    f.sidebar->setVisible(sidebarShown);
    f.editor->tagBar()->setVisible(tagBarShown);
    // Read before entering, since the mode brings this limit down to 0 and must restore the same
    // value.
    const int menuBarHeight = f.window.menuBar()->maximumHeight();
    QTest::qWait(30);

    f.focus->toggleFocusMode();
    QVERIFY(f.focus->isActive());
    QVERIFY(f.checked("toggleFocusMode"));
    QVERIFY(f.window.isFullScreen());
    QVERIFY(f.sidebar->isHidden());
    QVERIFY(f.editor->formatBar()->isHidden());
    QVERIFY(f.editor->tagBar()->isHidden());
    // Flattened, not hidden, so that its keys still work.
    QCOMPARE(f.window.menuBar()->maximumHeight(), 0);
    QVERIFY(!f.window.menuBar()->isHidden());
    // The window's own focus widget, which does not depend on the desktop making this window the
    // active one.
    QCOMPARE(f.window.focusWidget(), f.editor->textView());

    if (leaving == QLatin1String("toggle")) {
        f.focus->toggleFocusMode();
    } else if (leaving == QLatin1String("escape")) {
        QTest::keyClick(f.editor->textView(), Qt::Key_Escape);
    } else {
        // The focus mode is not called here: it has to notice the window's change of state, which
        // may arrive later, hence the retrying check.
        f.window.showNormal();
        QTRY_VERIFY(!f.focus->isActive());
    }
    QVERIFY(!f.focus->isActive());
    QVERIFY(!f.checked("toggleFocusMode"));
    QVERIFY(!f.window.isFullScreen());
    QCOMPARE(f.sidebar->isVisible(), sidebarShown);
    // No column for the format bar: the test never hides it beforehand, so it is expected back in
    // every row.
    QVERIFY(f.editor->formatBar()->isVisible());
    QCOMPARE(f.editor->tagBar()->isVisible(), tagBarShown);
    QCOMPARE(f.window.menuBar()->maximumHeight(), menuBarHeight);
}

void tst_FocusModeAlone::aidsApplyOnlyWhileItLasts()
{
    BareWindow f;
    ULPageTextView *text = f.editor->textView();
    // Chosen outside focus mode: kept for it, and the page untouched meanwhile.
    f.focus->toggleTypewriterScrolling();
    f.focus->toggleDimOtherParagraphs();
    QVERIFY(f.checked("toggleTypewriterScrolling"));
    QVERIFY(f.checked("toggleDimOtherParagraphs"));
    QVERIFY(!text->writingAids()->isTypewriterScrolling());
    QVERIFY(!text->writingAids()->dimsOtherParagraphs());

    f.focus->setActive(true);
    QVERIFY(text->writingAids()->isTypewriterScrolling());
    QVERIFY(text->writingAids()->dimsOtherParagraphs());
    // Turned off while it lasts: at once.
    f.focus->toggleDimOtherParagraphs();
    QVERIFY(!text->writingAids()->dimsOtherParagraphs());
    QVERIFY(!f.checked("toggleDimOtherParagraphs"));
    // Turning one aid off leaves the other running.
    QVERIFY(text->writingAids()->isTypewriterScrolling());

    // Leaving takes typewriter scrolling off the text although its preference is still on.
    f.focus->setActive(false);
    QVERIFY(!text->writingAids()->isTypewriterScrolling());
    QVERIFY(!text->writingAids()->dimsOtherParagraphs());
    // The choice stays for the next time.
    QVERIFY(ULPreferences::value(QLatin1String(ULFocusMode::TypewriterScrollingKey)).toBool());
}

QTEST_MAIN(tst_FocusModeAlone)
#include "tst_focusmodealone.moc"
