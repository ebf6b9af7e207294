// Focus mode of the notebook window, driven through its menu bar's keys as a writer would: what
// it hides, what it puts back, the keyboard and the mouse while it lasts, and the text size.
#include "WindowTestSupport.h"
#include "search/ULWindowSearch.h"

#include "ULFindBar.h"
#include "ULFormatBarView.h"
#include "ULInputStorm.h"
#include "ULMainMenu.h"
#include "ULMenuAction.h"
#include "ULPaperView.h"
#include "ULPreferences.h"
#include "ULResponderChain.h"
#include "ULTagBarView.h"
#include "ULTextSize.h"
#include "ULTheme.h"
#include "ULWritingAids.h"
#include "search/ULNotebookSearchPanel.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <QSplitter>

using namespace WindowTest;

namespace {

// What leaving focus mode must give back, written out so that a difference reads plainly.
QString lookOf(ULProjectWindowController *controller)
{
    auto *window = static_cast<QMainWindow *>(controller->window());
    ULEditorView *editor = controller->editorView();
    ULPageTextView *text = controller->editorView()->textView();
    const auto sizes = [](const QList<int> &list) {
        QStringList out;
        for (int size : list)
            out << QString::number(size);
        return out.join(u',');
    };
    QWidget *focus = QApplication::focusWidget();
    return QStringList{
        QStringLiteral("frame %1,%2 %3x%4 states %5")
            .arg(window->x())
            .arg(window->y())
            .arg(window->width())
            .arg(window->height())
            .arg(int(window->windowState())),
        QStringLiteral("menu bar %1").arg(window->menuWidget()->height()),
        QStringLiteral("sidebar %1 format bar %2 tag bar %3 find bar %4 preview %5")
            .arg(controller->sidebar()->sidebarView()->isVisible())
            .arg(editor->formatBar()->isVisible())
            .arg(editor->tagBar()->isVisible())
            .arg(editor->findBar()->isVisible())
            .arg(editor->isPreviewVisible() && editor->previewPane()->isVisible()),
        QStringLiteral("dividers %1 / %2")
            .arg(sizes(controller->splitView()->sizes()), sizes(editor->splitView()->sizes())),
        QStringLiteral("caret %1-%2 scroll %3")
            .arg(text->textCursor().anchor())
            .arg(text->textCursor().position())
            .arg(text->verticalScrollBar()->value()),
        QStringLiteral("keyboard in %1")
            .arg(focus ? QString::fromLatin1(focus->metaObject()->className()) : QString()),
    }
        .join(u'\n');
}

QAction *menuItem(QWidget *window, const QByteArray &action)
{
    for (QAction *item : window->findChildren<QAction *>()) {
        if (ULActionName(item) == action)
            return item;
    }
    return nullptr;
}

// A press of `key` where the keyboard is, through the window's shortcuts as a real one goes.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key(key), modifiers);
}

// The page that opens first, long enough to scroll.
QString longChapter()
{
    QStringList lines{QStringLiteral("# L'arrivée"), QString()};
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("Le bateau de Brest accosta au port, ligne %1.").arg(i);
    return lines.join(u'\n') + u'\n';
}

// A notebook window with its menu bar, shown and in front, its first chapter long.
class FocusFixture : public Fixture
{
public:
    FocusFixture()
    {
        writeBytes(path(QStringLiteral("Livre/01 - L'arrivée.md")), longChapter().toUtf8());
    }

    // `place`: put inside the test screen, else at the frame stored for the notebook.
    ULProjectWindowController *openWithMenu(bool place = true)
    {
        ULProjectWindowController *window = open(false);
        ULInstallMainMenu(window->window());
        window->showWindow();
        // Inside the test screen (800 by 600), as a window system keeps a window.
        if (place)
            window->window()->setGeometry(4, 24, 790, 540);
        if (!QTest::qWaitForWindowActive(window->window()))
            qWarning("the notebook window did not become active");
        QTest::qWait(10);
        textView()->setFocus();
        return window;
    }

    QMainWindow *mainWindow() const { return static_cast<QMainWindow *>(controller->window()); }

    // Leaving settles on the next pass of the event loop, once the frame is back.
    void settle() const { QTest::qWait(30); }
};

} // namespace

class tst_FocusMode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }
    void cleanup();

    void leavingPutsBackWhatWas_data();
    void leavingPutsBackWhatWas();
    void escapeClosesAFindBarFirst();
    void panelsOpenedInFocusModeGoWithIt();
    void keyboardAndMouseStillWork();
    void wordCountShowsWhenTheMouseMoves();
    void wordCountTakesTheAppearance_data();
    void wordCountTakesTheAppearance();
    void aidsApplyWhileFocusModeLasts();
    void pageChangedInFocusMode();
    void sidebarCommandsBringTheSidebarBack_data();
    void sidebarCommandsBringTheSidebarBack();
    void closingInFocusModeSavesAndKeepsTheFrame();
    void fullScreenEndedElsewhereEndsFocusMode();
    void textSizeKeys_data();
    void textSizeKeys();
    void textSizeStopsAtItsLimits();
    void stormInFocusMode();
};

void tst_FocusMode::cleanup()
{
    for (const char *key : {ULTextSize::Key, ULFocusMode::TypewriterScrollingKey,
                            ULFocusMode::DimOtherParagraphsKey, ULEditorView::PreviewVisibleKey})
        ULPreferences::remove(QLatin1String(key));
    ULTheme::setAppearance(ULTheme::Appearance::Light);
}

// Each row: how the window is before focus mode, and the key that leaves it.
void tst_FocusMode::leavingPutsBackWhatWas_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("sidebarHidden");
    QTest::addColumn<bool>("findBar");
    QTest::addColumn<int>("sidebarWidth");
    QTest::addColumn<QString>("leaveBy");
    QTest::newRow("normal, Escape") << false << false << true << false << false << 0 << "Escape";
    QTest::newRow("normal, F11") << false << false << true << false << false << 0 << "F11";
    QTest::newRow("maximised") << true << false << true << false << false << 0 << "Escape";
    QTest::newRow("preview hidden") << false << false << false << false << false << 0 << "F11";
    QTest::newRow("sidebar hidden") << false << false << true << true << false << 0 << "Escape";
    QTest::newRow("divider moved") << false << false << true << false << false << 330 << "F11";
    QTest::newRow("find bar open") << false << false << false << false << true << 0 << "Escape";
    QTest::newRow("full screen already") << false << true << true << false << false << 0 << "F11";
    QTest::newRow("left from the menu") << false << false << true << false << false << 0 << "menu";
}

void tst_FocusMode::leavingPutsBackWhatWas()
{
    QFETCH(bool, maximised);
    QFETCH(bool, fullScreen);
    QFETCH(bool, preview);
    QFETCH(bool, sidebarHidden);
    QFETCH(bool, findBar);
    QFETCH(int, sidebarWidth);
    QFETCH(QString, leaveBy);
    ULPreferences::setValue(QLatin1String(ULEditorView::PreviewVisibleKey), preview);
    FocusFixture f;
    f.openWithMenu();
    QMainWindow *window = f.mainWindow();
    if (maximised)
        window->showMaximized();
    if (fullScreen)
        window->showFullScreen();
    QTest::qWait(20);
    if (sidebarHidden)
        f.controller->sidebar()->sidebarView()->hide();
    if (sidebarWidth) {
        const int total = f.controller->splitView()->width();
        f.controller->splitView()->setSizes({sidebarWidth, total - sidebarWidth - 1});
    }
    ULPageTextView *text = f.textView();
    text->setFocus();
    // The caret in the middle of the page, and the page scrolled to show it.
    QTextCursor middle(text->document()->findBlockByNumber(80));
    text->setTextCursor(middle);
    text->ensureCursorVisible();
    QVERIFY(text->verticalScrollBar()->value() > 0);
    if (findBar) {
        press(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(f.controller->editorView()->findBar()->isVisible());
    }
    // The window as the writer sees it, its layout done.
    QTest::qWait(20);
    const QString before = lookOf(f.controller.get());

    press(Qt::Key_F11);
    QVERIFY(f.controller->focusMode()->isActive());
    QVERIFY(window->isFullScreen());
    for (QWidget *panel : {f.controller->sidebar()->sidebarView(),
                           static_cast<QWidget *>(f.controller->editorView()->formatBar()),
                           static_cast<QWidget *>(f.controller->editorView()->tagBar()),
                           static_cast<QWidget *>(f.controller->editorView()->findBar()),
                           f.controller->editorView()->previewPane()})
        QVERIFY2(!panel->isVisible(), panel->metaObject()->className());
    QCOMPARE(window->menuWidget()->height(), 0);
    QCOMPARE(f.controller->paperView()->width(), window->width());
    // The column in the middle of the screen, the keyboard in the page.
    QWidget *column = text->viewport();
    const int left = column->mapTo(window, QPoint(0, 0)).x();
    const int right = window->width() - left - column->width();
    const int scroller =
        text->verticalScrollBar()->isVisible() ? text->verticalScrollBar()->width() : 0;
    QVERIFY2(std::abs(left - right) <= scroller + 1,
             qPrintable(QStringLiteral("%1 left, %2 right").arg(left).arg(right)));
    QCOMPARE(QApplication::focusWidget(), text);
    // Hidden for the while: the writer's own choice of preview stays what it was.
    QCOMPARE(ULPreferences::value(QLatin1String(ULEditorView::PreviewVisibleKey)).toBool(),
             preview);

    if (leaveBy == u"menu") {
        QAction *item = menuItem(window, "toggleFocusMode");
        QVERIFY(ULResponderChain::validate(window, item));
        QVERIFY(item->isChecked());
        item->trigger();
    } else {
        // The keyboard is in the page; a find bar it came back from had it before.
        press(leaveBy == u"F11" ? Qt::Key_F11 : Qt::Key_Escape);
    }
    QVERIFY(!f.controller->focusMode()->isActive());
    f.settle();
    QCOMPARE(lookOf(f.controller.get()), before);
}

void tst_FocusMode::escapeClosesAFindBarFirst()
{
    FocusFixture f;
    f.openWithMenu();
    press(Qt::Key_F11);
    ULFindBar *find = f.controller->editorView()->findBar();
    press(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(find->isVisible());
    press(Qt::Key_Escape);
    QVERIFY(!find->isVisible());
    QVERIFY(f.controller->focusMode()->isActive());
    QCOMPARE(QApplication::focusWidget(), f.textView());
    press(Qt::Key_Escape);
    QVERIFY(!f.controller->focusMode()->isActive());
    f.settle();
    QVERIFY(!find->isVisible());
    QVERIFY(f.controller->sidebar()->sidebarView()->isVisible());
}

void tst_FocusMode::panelsOpenedInFocusModeGoWithIt()
{
    ULPreferences::setValue(QLatin1String(ULEditorView::PreviewVisibleKey), false);
    FocusFixture f;
    f.openWithMenu();
    QTest::qWait(20);
    const QString before = lookOf(f.controller.get());
    press(Qt::Key_F11);
    ULEditorView *editor = f.controller->editorView();
    // The writer asks for the preview, then looks for a word, all in focus mode.
    press(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(editor->isPreviewVisible());
    QVERIFY(f.controller->focusMode()->isActive());
    f.textView()->setFocus();
    press(Qt::Key_F, Qt::ControlModifier);
    typeText(QApplication::focusWidget(), QStringLiteral("bateau"));
    QVERIFY(!f.textView()->extraSelections().isEmpty());
    f.textView()->setFocus();
    press(Qt::Key_F11);
    f.settle();
    // Gone with focus mode: the preview as the writer had it, the find bar and its marks; the
    // caret stays on the word found.
    const auto withoutCaret = [](const QString &look) {
        QStringList lines = look.split(u'\n');
        lines.removeIf([](const QString &line) { return line.startsWith(u"caret"); });
        return lines.join(u'\n');
    };
    QCOMPARE(withoutCaret(lookOf(f.controller.get())), withoutCaret(before));
    QCOMPARE(f.textView()->textCursor().selectedText(), QStringLiteral("bateau"));
    QVERIFY(!ULPreferences::value(QLatin1String(ULEditorView::PreviewVisibleKey)).toBool());
    QVERIFY(f.textView()->extraSelections().isEmpty());
}

void tst_FocusMode::keyboardAndMouseStillWork()
{
    FocusFixture f;
    f.openWithMenu();
    press(Qt::Key_F11);
    ULPageTextView *text = f.textView();
    // Typing, and the menu bar's keys although it is out of sight: Ctrl+S saves.
    text->moveCursor(QTextCursor::End);
    typeText(text, QStringLiteral("La nuit tomba."));
    press(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!f.controller->pageEditor()->isDirty());
    QVERIFY(QString::fromUtf8(readBytes(f.path(QStringLiteral("Livre/01 - L'arrivée.md"))))
                .endsWith(QStringLiteral("La nuit tomba.")));
    // The wheel scrolls the page.
    QScrollBar *bar = text->verticalScrollBar();
    const int scrolled = bar->value();
    QWheelEvent wheel(QPointF(100, 100), text->viewport()->mapToGlobal(QPointF(100, 100)),
                      QPoint(), QPoint(0, 360), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(text->viewport(), &wheel);
    QVERIFY(bar->value() < scrolled);
    // A drag along a line in sight selects.
    const QPoint from(20, text->viewport()->height() / 2);
    const QPoint to = from + QPoint(200, 0);
    QTest::mousePress(text->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(text->viewport(), to);
    QTest::mouseRelease(text->viewport(), Qt::LeftButton, {}, to);
    QVERIFY(text->textCursor().hasSelection());
    // The right button gives the text's menu.
    const QStringList items = ULInputStorm::rightClickMenuItems(text->viewport(), from);
    QVERIFY2(items.contains(ULLocalizedString(QStringLiteral("Copier"))),
             qPrintable(items.join(u'|')));
    QVERIFY(f.controller->focusMode()->isActive());
}

void tst_FocusMode::wordCountShowsWhenTheMouseMoves()
{
    FocusFixture f;
    f.openWithMenu();
    QLabel *count = f.controller->focusMode()->wordCount();
    QWidget *page = f.textView()->viewport();
    QTest::mouseMove(page, QPoint(40, 40));
    QVERIFY(!count->isVisible());
    press(Qt::Key_F11);
    QTest::mouseMove(page, QPoint(60, 60));
    QVERIFY(count->isVisible());
    QCOMPARE(count->text(), f.controller->editorView()->wordCountLabel()->text());
    QVERIFY(count->text().endsWith(QStringLiteral(" mots")));
    // At the foot of the screen, in the middle.
    QWidget *paper = f.controller->paperView();
    QVERIFY(count->geometry().bottom() < paper->height());
    QVERIFY(count->geometry().top() > paper->height() - 60);
    QVERIFY(std::abs(count->geometry().center().x() - paper->width() / 2) <= 1);
    // The next key puts it away; still, it goes by itself.
    QTest::keyClick(f.textView(), Qt::Key_A);
    QVERIFY(!count->isVisible());
    QTest::mouseMove(page, QPoint(80, 80));
    QVERIFY(count->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!count->isVisible(), 5000);
    QTest::mouseMove(page, QPoint(90, 90));
    press(Qt::Key_Escape);
    QVERIFY(!count->isVisible());
    QTest::mouseMove(page, QPoint(40, 40));
    QVERIFY(!count->isVisible());
}

void tst_FocusMode::wordCountTakesTheAppearance_data()
{
    QTest::addColumn<bool>("inFocusMode");
    QTest::newRow("switched before focus mode") << false;
    QTest::newRow("switched in focus mode") << true;
}

void tst_FocusMode::wordCountTakesTheAppearance()
{
    // The window is made by day; the count is drawn in the night's faint ink once the
    // appearance is dark, and in the day's again after.
    QFETCH(bool, inFocusMode);
    const auto restore = qScopeGuard([] { ULTheme::setAppearance(ULTheme::Appearance::Light); });
    FocusFixture f;
    f.openWithMenu();
    QLabel *count = f.controller->focusMode()->wordCount();
    QWidget *page = f.textView()->viewport();
    const auto inkOfCount = [count] {
        return count->palette().color(QPalette::WindowText).name();
    };
    if (inFocusMode)
        press(Qt::Key_F11);
    ULTheme::setAppearance(ULTheme::Appearance::Dark);
    if (!inFocusMode)
        press(Qt::Key_F11);
    // Two places: a move to where the pointer already is tells nothing.
    QTest::mouseMove(page, QPoint(50, 50));
    QTest::mouseMove(page, QPoint(60, 60));
    QVERIFY(count->isVisible());
    QCOMPARE(inkOfCount(), ULTheme::faintInkColor().name());
    ULTheme::setAppearance(ULTheme::Appearance::Light);
    QCOMPARE(inkOfCount(), ULTheme::faintInkColor().name());
    press(Qt::Key_Escape);
}

void tst_FocusMode::aidsApplyWhileFocusModeLasts()
{
    ULPreferences::setValue(QLatin1String(ULFocusMode::TypewriterScrollingKey), true);
    ULPreferences::setValue(QLatin1String(ULFocusMode::DimOtherParagraphsKey), true);
    FocusFixture f;
    f.openWithMenu();
    ULPageTextView *text = f.textView();
    QVERIFY(!text->writingAids()->isTypewriterScrolling());
    QVERIFY(!text->writingAids()->dimsOtherParagraphs());
    press(Qt::Key_F11);
    QVERIFY(text->writingAids()->isTypewriterScrolling());
    QVERIFY(text->writingAids()->dimsOtherParagraphs());
    // The menu's items switch them there and then, and are remembered.
    QAction *dim = menuItem(f.mainWindow(), "toggleDimOtherParagraphs");
    QVERIFY(ULResponderChain::validate(f.mainWindow(), dim));
    QVERIFY(dim->isChecked());
    dim->trigger();
    QVERIFY(!text->writingAids()->dimsOtherParagraphs());
    QVERIFY(!ULPreferences::value(QLatin1String(ULFocusMode::DimOtherParagraphsKey)).toBool());
    QVERIFY(ULResponderChain::validate(f.mainWindow(), dim));
    QVERIFY(!dim->isChecked());
    press(Qt::Key_Escape);
    QVERIFY(!text->writingAids()->isTypewriterScrolling());
    QVERIFY(ULPreferences::value(QLatin1String(ULFocusMode::TypewriterScrollingKey)).toBool());
    // Switched on outside focus mode, an aid waits for it.
    menuItem(f.mainWindow(), "toggleDimOtherParagraphs")->trigger();
    QVERIFY(!text->writingAids()->dimsOtherParagraphs());
    press(Qt::Key_F11);
    QVERIFY(text->writingAids()->dimsOtherParagraphs());
}

void tst_FocusMode::pageChangedInFocusMode()
{
    FocusFixture f;
    f.openWithMenu();
    ULPageTextView *text = f.textView();
    text->setTextCursor(QTextCursor(text->document()->findBlockByNumber(120)));
    press(Qt::Key_F11);
    // Another page opens while the sidebar is out of sight (a search result, a link followed).
    f.controller->sidebar()->selectSidebarObject(
        f.model()->objectAtIndex(f.rowNamed(QStringLiteral("La tempête"))));
    QCOMPARE(f.controller->pageEditor()->currentItem()->title(), QStringLiteral("La tempête"));
    QVERIFY(f.controller->focusMode()->isActive());
    QVERIFY(!f.controller->sidebar()->sidebarView()->isVisible());
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    typeText(text, QStringLiteral(" Plus rien."));
    press(Qt::Key_Escape);
    f.settle();
    // The sidebar shows the page that is open, whose caret is in view.
    QVERIFY(f.controller->sidebar()->sidebarView()->isVisible());
    QCOMPARE(f.selectedText(), QStringLiteral("La tempête"));
    QVERIFY(text->viewport()->rect().contains(text->cursorRect()));
    QVERIFY(f.controller->pageEditor()->saveCurrentItem());
    QVERIFY(QString::fromUtf8(readBytes(f.path(QStringLiteral("Livre/02 - La tempête.md"))))
                .contains(QStringLiteral("Plus rien.")));
    QVERIFY(!QString::fromUtf8(readBytes(f.path(QStringLiteral("Livre/01 - L'arrivée.md"))))
                 .contains(QStringLiteral("Plus rien.")));
}

// Each row: a command's key, and the widget of the sidebar it needs in sight.
void tst_FocusMode::sidebarCommandsBringTheSidebarBack_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("needs");
    QTest::newRow("new chapter, named in the sidebar")
        << int(Qt::Key_N) << int(Qt::ControlModifier) << "title editor";
    QTest::newRow("search the notebook")
        << int(Qt::Key_F) << int(Qt::ControlModifier | Qt::ShiftModifier) << "search panel";
}

void tst_FocusMode::sidebarCommandsBringTheSidebarBack()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, needs);
    FocusFixture f;
    f.openWithMenu();
    press(Qt::Key_F11);
    press(key, Qt::KeyboardModifiers(modifiers));
    QVERIFY(!f.controller->focusMode()->isActive());
    QVERIFY(f.controller->sidebar()->sidebarView()->isVisible());
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && focus->isVisible());
    if (needs == u"title editor") {
        QCOMPARE(focus, f.titleEditor());
    } else {
        QVERIFY(f.controller->windowSearch()->panel()->isAncestorOf(focus));
    }
}

void tst_FocusMode::closingInFocusModeSavesAndKeepsTheFrame()
{
    FocusFixture f;
    f.openWithMenu();
    f.mainWindow()->resize(780, 500);
    QTest::qWait(400);
    press(Qt::Key_F11);
    QVERIFY(f.mainWindow()->isFullScreen());
    f.textView()->moveCursor(QTextCursor::End);
    typeText(f.textView(), QStringLiteral("Dernier mot."));
    QVERIFY(f.mainWindow()->close());
    QVERIFY(QString::fromUtf8(readBytes(f.path(QStringLiteral("Livre/01 - L'arrivée.md"))))
                .endsWith(QStringLiteral("Dernier mot.")));
    f.controller.reset();

    // Opened again, the window has its frame from before focus mode, and all its panels.
    f.openWithMenu(false);
    QVERIFY(!f.mainWindow()->isFullScreen());
    QCOMPARE(f.mainWindow()->size(), QSize(780, 500));
    QVERIFY(f.controller->sidebar()->sidebarView()->isVisible());
    QVERIFY(f.controller->editorView()->formatBar()->isVisible());
    QVERIFY(f.mainWindow()->menuWidget()->height() > 0);
}

void tst_FocusMode::fullScreenEndedElsewhereEndsFocusMode()
{
    FocusFixture f;
    f.openWithMenu();
    const QString before = lookOf(f.controller.get());
    press(Qt::Key_F11);
    // The Window menu's full screen item, or the window manager, takes the window out of full
    // screen: the panels come back with the frame.
    QAction *fullScreen = menuItem(f.mainWindow(), "toggleFullScreen");
    QVERIFY(fullScreen->shortcut().isEmpty());
    fullScreen->trigger();
    QVERIFY(!f.controller->focusMode()->isActive());
    f.settle();
    QCOMPARE(lookOf(f.controller.get()), before);
}

// Each row: a key as the keyboard sends it (the scan code of X, 0 when it does not matter, for
// the keys read by their place), and how many steps the size takes: 1 larger, -1 smaller, 0
// back to the standard size.
void tst_FocusMode::textSizeKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("scanCode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("step");
    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const int ctrlKeypad = Qt::ControlModifier | Qt::KeypadModifier;
    QTest::newRow("ctrl+plus") << int(Qt::Key_Plus) << ctrl << 0 << "+" << 1;
    QTest::newRow("ctrl+= without shift") << int(Qt::Key_Equal) << ctrl << 0 << "=" << 1;
    QTest::newRow("keypad plus") << int(Qt::Key_Plus) << ctrlKeypad << 0 << "+" << 1;
    QTest::newRow("ctrl+minus") << int(Qt::Key_Minus) << ctrl << 0 << "-" << -1;
    QTest::newRow("keypad minus") << int(Qt::Key_Minus) << ctrlKeypad << 0 << "-" << -1;
    QTest::newRow("qwerty ctrl+0") << int(Qt::Key_0) << ctrl << 0 << "0" << 0;
    QTest::newRow("azerty ctrl+à (key 0)") << int(Qt::Key_Agrave) << ctrl << 19 << "à" << 0;
    QTest::newRow("azerty ctrl+shift+0") << int(Qt::Key_0) << ctrlShift << 19 << "0" << 0;
}

void tst_FocusMode::textSizeKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, scanCode);
    QFETCH(QString, text);
    QFETCH(int, step);
    ULPreferences::setValue(QLatin1String(ULTextSize::Key), 22);
    FocusFixture f;
    f.openWithMenu();
    Fixture other;
    other.open();
    f.mainWindow()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.mainWindow()));
    ULPageTextView *view = f.textView();
    view->setFocus();
    QCOMPARE(view->textSize(), 22);
    const QString page = f.editorText();
    if (scanCode) {
        // As the keyboard delivers it: first to the shortcuts, then to the page.
        QKeyEvent override(QEvent::ShortcutOverride, key, Qt::KeyboardModifiers(modifiers),
                           quint32(scanCode), 0, 0, text);
        QApplication::sendEvent(view, &override);
        if (!override.isAccepted()) {
            QKeyEvent keyPress(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers),
                               quint32(scanCode), 0, 0, text);
            QApplication::sendEvent(view, &keyPress);
        }
    } else {
        QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }
    const int expected = step == 1 ? 24 : step == -1 ? 20 : ULTextSize::standard();
    QCOMPARE(view->textSize(), expected);
    // In every window at once, the page's text untouched, and remembered for the next window.
    QCOMPARE(other.textView()->textSize(), expected);
    QCOMPARE(f.editorText(), page);
    QCOMPARE(ULTextSize::preferred(), expected);
    other.controller.reset();
    other.open();
    QCOMPARE(other.textView()->textSize(), expected);
}

void tst_FocusMode::textSizeStopsAtItsLimits()
{
    FocusFixture f;
    f.openWithMenu();
    QMainWindow *window = f.mainWindow();
    QAction *larger = menuItem(window, "increaseTextSize");
    QAction *smaller = menuItem(window, "decreaseTextSize");
    QAction *standard = menuItem(window, "resetTextSize");
    QVERIFY(!ULResponderChain::validate(window, standard));
    for (int i = 0; i < 30; ++i)
        press(Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(f.textView()->textSize(), int(ULTextSize::Minimum));
    QVERIFY(!ULResponderChain::validate(window, smaller));
    QVERIFY(ULResponderChain::validate(window, standard));
    for (int i = 0; i < 30; ++i)
        press(Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(f.textView()->textSize(), int(ULTextSize::Maximum));
    QVERIFY(!ULResponderChain::validate(window, larger));
    QVERIFY(ULResponderChain::validate(window, smaller));
    press(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(f.textView()->textSize(), ULTextSize::standard());
    QVERIFY(!ULPreferences::contains(QLatin1String(ULTextSize::Key)));
}

void tst_FocusMode::stormInFocusMode()
{
    ULPreferences::setValue(QLatin1String(ULFocusMode::TypewriterScrollingKey), true);
    ULPreferences::setValue(QLatin1String(ULFocusMode::DimOtherParagraphsKey), true);
    ULInputStorm::QuietSeams seams;
    FocusFixture f;
    f.openWithMenu();
    f.textView()->moveCursor(QTextCursor::End);
    typeText(f.textView(), QStringLiteral("Le vent tourna."));
    press(Qt::Key_F11);
    const QString typed = f.editorText();
    // Every widget in sight gets every button, the wheel and the menu key, focus mode put back
    // before each if a click took the window out of it.
    const ULInputStorm::Report report = ULInputStorm::Storm(f.mainWindow()).run([&] {
        if (!f.controller->focusMode()->isActive())
            f.controller->focusMode()->setActive(true);
    });
    QVERIFY(report.events > 0);
    QVERIFY2(report.closed.contains(QStringLiteral("QMenu")),
             qPrintable(report.closed.join(u' ')));
    QVERIFY(f.mainWindow()->isVisible());
    // Clicks and menus change no text.
    QCOMPARE(f.editorText(), typed);
    f.controller->focusMode()->setActive(false);
    f.settle();
    QVERIFY(f.controller->sidebar()->sidebarView()->isVisible());
    QVERIFY(f.mainWindow()->menuWidget()->height() > 0);
    QVERIFY(f.controller->pageEditor()->saveCurrentItem());
    QVERIFY(QString::fromUtf8(readBytes(f.path(QStringLiteral("Livre/01 - L'arrivée.md"))))
                .endsWith(QStringLiteral("Le vent tourna.")));
}

QTEST_MAIN(tst_FocusMode)
#include "tst_focusmode.moc"
