// The page text view's aids to writing at length: the text size shared by every page, typewriter
// scrolling and the veil over the paragraphs away from the caret.
#include "EditorTestSupport.h"

#include "ULTextSize.h"
#include "ULWritingAids.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QWheelEvent>

#include <cmath>

namespace {

// Lines "ligne 1" to "ligne N", one a block.
QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("ligne %1").arg(i);
    return lines.join(u'\n');
}

int caretTop(const ULPageTextView *view)
{
    return view->cursorRect().top();
}

void putCaretOnLine(ULPageTextView *view, int line)
{
    QTextCursor cursor(view->document()->findBlockByNumber(line));
    view->setTextCursor(cursor);
}

// The strongest difference of lightness from the paper inside a rectangle of an image: how
// much ink shows there, whatever the colours of the theme.
int inkContrast(const QImage &image, const QRect &rect, const QColor &paper)
{
    int strongest = 0;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            strongest =
                qMax(strongest, std::abs(image.pixelColor(x, y).lightness() - paper.lightness()));
    }
    return strongest;
}

QRect blockRectInViewport(const ULPageTextView *view, int blockNumber)
{
    const QTextBlock block = view->document()->findBlockByNumber(blockNumber);
    const QRectF rect = view->document()->documentLayout()->blockBoundingRect(block);
    return rect.translated(0, -view->verticalScrollBar()->value()).toAlignedRect();
}

void sendWheel(QWidget *widget, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

} // namespace

class TestPageFocus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void textSizeSteps_data();
    void textSizeSteps();
    void storedTextSizeStaysWithinLimits_data();
    void storedTextSizeStaysWithinLimits();
    void textSizeReachesEveryPageAndIsRemembered();
    void textSizeChangesNoCharacter();
    void ctrlWheelStepsTheTextSize();

    void typewriterKeepsTheCaretsHeight_data();
    void typewriterKeepsTheCaretsHeight();
    void wheelScrollsFreelyUntilTheNextKey();
    void clickLeavesThePageWhereItIs();
    void roomBelowTheLastLineGoesWithTypewriterScrolling();

    void veilCoversEveryParagraphButTheCaret_data();
    void veilCoversEveryParagraphButTheCaret();
    void veilFollowsTheCaretWithoutTouchingTheText();
};

void TestPageFocus::initTestCase()
{
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
}

void TestPageFocus::cleanup()
{
    ULPreferences::remove(QLatin1String(ULTextSize::Key));
}

// Each row: a size, the next size up and the next size down.
void TestPageFocus::textSizeSteps_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("larger");
    QTest::addColumn<int>("smaller");
    QTest::newRow("smallest: no smaller") << 13 << 14 << 13;
    QTest::newRow("system font's size") << 16 << 17 << 15;
    QTest::newRow("between two steps") << 19 << 20 << 18;
    QTest::newRow("largest: no larger") << 32 << 32 << 30;
    QTest::newRow("below the smallest") << 9 << 13 << 13;
    QTest::newRow("above the largest") << 40 << 32 << 32;
}

void TestPageFocus::textSizeSteps()
{
    QFETCH(int, size);
    QFETCH(int, larger);
    QFETCH(int, smaller);
    QCOMPARE(ULTextSize::larger(size), larger);
    QCOMPARE(ULTextSize::smaller(size), smaller);
}

// Each row: the size asked for, the size every page takes, and whether a preference is stored.
void TestPageFocus::storedTextSizeStaysWithinLimits_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("kept");
    QTest::addColumn<bool>("stored");
    QTest::newRow("a step") << 22 << 22 << true;
    QTest::newRow("too small") << 4 << int(ULTextSize::Minimum) << true;
    QTest::newRow("too large") << 200 << int(ULTextSize::Maximum) << true;
    QTest::newRow("the standard size is no preference")
        << ULTextSize::standard() << ULTextSize::standard() << false;
}

void TestPageFocus::storedTextSizeStaysWithinLimits()
{
    QFETCH(int, asked);
    QFETCH(int, kept);
    QFETCH(bool, stored);
    ShownEditor shown(false);
    QCOMPARE(ULTextSize::setPreferred(asked), kept);
    QCOMPARE(shown.editor->textView()->textSize(), kept);
    QCOMPARE(ULPreferences::contains(QLatin1String(ULTextSize::Key)), stored);
    QCOMPARE(ULTextSize::preferred(), kept);
    // A size written into the settings file by hand is kept within the limits too.
    ULPreferences::setValue(QLatin1String(ULTextSize::Key), asked);
    QCOMPARE(ULTextSize::preferred(), kept);
}

void TestPageFocus::textSizeReachesEveryPageAndIsRemembered()
{
    ShownEditor first(false);
    ShownEditor second(false, QSize(1400, 700));
    first.editor->setText(QStringLiteral("Une ligne assez longue pour la page."), QUrl());
    ULPageTextView *view = first.editor->textView();
    const int standard = ULTextSize::standard();
    QCOMPARE(view->textSize(), standard);
    QCOMPARE(view->columnWidth(), int(ULPageTextView::ColumnWidth));
    const int lineHeight = view->cursorRect().height();

    ULTextSize::setPreferred(24);
    for (ULPageTextView *each : {view, second.editor->textView()}) {
        QCOMPARE(each->textSize(), 24);
        QCOMPARE(each->document()->defaultFont().pixelSize(), 24);
    }
    // The column widens with the text, so that a line holds as many words; the wide pane
    // centres the wider column.
    const int column = int(std::lround(720.0 * 24 / standard));
    QCOMPARE(second.editor->textView()->columnWidth(), column);
    ULPageTextView *wide = second.editor->textView();
    const int scroller =
        wide->verticalScrollBar()->isVisible() ? wide->verticalScrollBar()->width() : 0;
    QCOMPARE(wide->horizontalInset(), qMax(44, (wide->width() - scroller - column) / 2));
    // The line grows with the text, its spacing of 1.3 kept.
    QVERIFY2(view->cursorRect().height() > lineHeight * 22 / standard,
             qPrintable(QString::number(view->cursorRect().height())));

    // A page opened afterwards, in this window or a new one, takes the size it was left at.
    ShownEditor later(false);
    QCOMPARE(later.editor->textView()->textSize(), 24);
    ULTextSize::setPreferred(standard);
    QCOMPARE(later.editor->textView()->textSize(), standard);
    QCOMPARE(view->columnWidth(), int(ULPageTextView::ColumnWidth));
}

void TestPageFocus::textSizeChangesNoCharacter()
{
    ShownEditor shown(false);
    shown.editor->setText(QStringLiteral("Anne"), QUrl());
    ULPageTextView *view = shown.editor->textView();
    view->setFocus();
    view->moveCursor(QTextCursor::End);
    QTest::keyClicks(view, QStringLiteral(" et Yann"));
    const int steps = view->document()->availableUndoSteps();
    QSignalSpy changes(shown.editor, &ULEditorView::textDidChange);

    ULTextSize::setPreferred(28);
    ULTextSize::setPreferred(14);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(view->document()->availableUndoSteps(), steps);
    QCOMPARE(shown.editor->text(), QStringLiteral("Anne et Yann"));
    // What is typed at the new size takes no size of its own: it follows the next change too.
    QTest::keyClicks(view, QStringLiteral("!"));
    ULTextSize::setPreferred(20);
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            QCOMPARE(it.fragment().charFormat().font().pixelSize(), 20);
    }
    // Undo takes back the typing, all of it in one step as before, and no size.
    view->undo();
    QCOMPARE(shown.editor->text(), QStringLiteral("Anne"));
    QCOMPARE(view->textSize(), 20);
    QVERIFY(!view->document()->isUndoAvailable());
}

void TestPageFocus::ctrlWheelStepsTheTextSize()
{
    ShownEditor shown(false);
    ShownEditor other(false);
    ULPageTextView *view = shown.editor->textView();
    const int standard = ULTextSize::standard();
    sendWheel(view->viewport(), 120, Qt::ControlModifier);
    QCOMPARE(view->textSize(), ULTextSize::larger(standard));
    QCOMPARE(other.editor->textView()->textSize(), view->textSize());
    QCOMPARE(ULTextSize::preferred(), view->textSize());
    // A fine wheel's small turns add up to one step.
    sendWheel(view->viewport(), -60, Qt::ControlModifier);
    QCOMPARE(view->textSize(), ULTextSize::larger(standard));
    sendWheel(view->viewport(), -60, Qt::ControlModifier);
    QCOMPARE(view->textSize(), standard);
    // Without Ctrl the wheel scrolls and leaves the size alone.
    shown.editor->setText(numberedLines(200), QUrl());
    sendWheel(view->viewport(), -240);
    QCOMPARE(view->textSize(), standard);
    QVERIFY(view->verticalScrollBar()->value() > 0);
}

// Each row: the page, the line the caret starts on (-1: the end), and what the writer does:
// 'a' types a letter, 'E' is Enter, 'U' and 'D' the arrows up and down, 'B' Backspace, 'N'
// and 'H' Ctrl+End and Ctrl+Home.
void TestPageFocus::typewriterKeepsTheCaretsHeight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("keys");
    QTest::newRow("typing 50 lines on an empty page")
        << QString() << 0 << QStringLiteral("aaaaE").repeated(50);
    QTest::newRow("arrows up from the end")
        << numberedLines(80) << -1 << QStringLiteral("U").repeated(40);
    QTest::newRow("arrows down from the middle")
        << numberedLines(80) << 40 << QStringLiteral("D").repeated(30);
    QTest::newRow("Enter in the middle")
        << numberedLines(80) << 40 << QStringLiteral("aE").repeated(15);
    QTest::newRow("deleting lines") << numberedLines(80) << 60 << QStringLiteral("B").repeated(40);
    QTest::newRow("to the last line and back") << numberedLines(80) << 0 << QStringLiteral("NHN");
}

void TestPageFocus::typewriterKeepsTheCaretsHeight()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, keys);
    ShownEditor shown(false);
    shown.editor->setText(text, QUrl());
    ULPageTextView *view = shown.editor->textView();
    view->setFocus();
    putCaretOnLine(view, line < 0 ? view->document()->blockCount() - 1 : line);
    view->writingAids()->setTypewriterScrolling(true);
    const int target = view->writingAids()->typewriterLineTop();
    QCOMPARE(target, int(std::lround(view->viewport()->height() * 0.4)));
    QScrollBar *bar = view->verticalScrollBar();
    int reachedTarget = 0;
    for (int i = 0; i < keys.size(); ++i) {
        switch (keys.at(i).unicode()) {
        case 'a':
            QTest::keyClick(view, Qt::Key_A);
            break;
        case 'E':
            QTest::keyClick(view, Qt::Key_Return);
            break;
        case 'U':
            QTest::keyClick(view, Qt::Key_Up);
            break;
        case 'D':
            QTest::keyClick(view, Qt::Key_Down);
            break;
        case 'B':
            QTest::keyClick(view, Qt::Key_Home);
            QTest::keyClick(view, Qt::Key_Backspace);
            break;
        case 'N':
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            break;
        case 'H':
            QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
            break;
        }
        // Where the caret's line is in the text: near the top of the page it cannot come down
        // to the typewriter's height, and the page stays at its top; everywhere else, the last
        // line included, it sits exactly there.
        const int inText = caretTop(view) + bar->value();
        const int expected = qMin(inText, target);
        QVERIFY2(caretTop(view) == expected,
                 qPrintable(QStringLiteral("after key %1: caret at %2, expected %3")
                                .arg(i)
                                .arg(caretTop(view))
                                .arg(expected)));
        if (expected == target)
            ++reachedTarget;
    }
    QVERIFY(reachedTarget > 0);
}

void TestPageFocus::wheelScrollsFreelyUntilTheNextKey()
{
    ShownEditor shown(false);
    shown.editor->setText(numberedLines(120), QUrl());
    ULPageTextView *view = shown.editor->textView();
    view->setFocus();
    putCaretOnLine(view, 60);
    view->writingAids()->setTypewriterScrolling(true);
    QCOMPARE(caretTop(view), view->writingAids()->typewriterLineTop());
    const int scrolled = view->verticalScrollBar()->value();
    sendWheel(view->viewport(), 360);
    QVERIFY(view->verticalScrollBar()->value() < scrolled);
    QVERIFY(caretTop(view) > view->writingAids()->typewriterLineTop());
    // A key that moves nothing brings the caret's line back all the same.
    QTest::keyClick(view, Qt::Key_Shift);
    QCOMPARE(caretTop(view), view->writingAids()->typewriterLineTop());
    QCOMPARE(view->verticalScrollBar()->value(), scrolled);
}

void TestPageFocus::clickLeavesThePageWhereItIs()
{
    ShownEditor shown(false);
    shown.editor->setText(numberedLines(120), QUrl());
    ULPageTextView *view = shown.editor->textView();
    view->setFocus();
    putCaretOnLine(view, 60);
    view->writingAids()->setTypewriterScrolling(true);
    const int scrolled = view->verticalScrollBar()->value();
    const QPoint below = blockRectInViewport(view, 66).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(view->verticalScrollBar()->value(), scrolled);
    QCOMPARE(view->textCursor().blockNumber(), 66);
    // A drag selects without the page running away under the pointer.
    const QPoint further = blockRectInViewport(view, 68).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, below);
    QTest::mouseMove(view->viewport(), further);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, further);
    QCOMPARE(view->verticalScrollBar()->value(), scrolled);
    QVERIFY(view->textCursor().hasSelection());
    // Typing then brings the caret's line to its height.
    QTest::keyClick(view, Qt::Key_A);
    QCOMPARE(caretTop(view), view->writingAids()->typewriterLineTop());
}

void TestPageFocus::roomBelowTheLastLineGoesWithTypewriterScrolling()
{
    ShownEditor shown(false);
    shown.editor->setText(numberedLines(60), QUrl());
    ULPageTextView *view = shown.editor->textView();
    view->setFocus();
    QScrollBar *bar = view->verticalScrollBar();
    const int natural = bar->maximum();
    const QString text = shown.editor->text();
    view->writingAids()->setTypewriterScrolling(true);
    QVERIFY(bar->maximum() > natural);
    // However tall the view, the last line can come up to the typewriter's height; the room
    // is paper, not text.
    for (int height : {700, 900, 500}) {
        shown.window->resize(1000, height);
        QTest::qWait(10);
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(caretTop(view), view->writingAids()->typewriterLineTop());
    }
    QCOMPARE(shown.editor->text(), text);
    shown.window->resize(1000, 700);
    QTest::qWait(10);
    view->writingAids()->setTypewriterScrolling(false);
    QCOMPARE(bar->maximum(), natural);
    QCOMPARE(shown.editor->text(), text);
}

// Each row: whether the veil is on, and the paragraph (block) that holds the caret.
void TestPageFocus::veilCoversEveryParagraphButTheCaret_data()
{
    QTest::addColumn<bool>("dimming");
    QTest::addColumn<int>("caretBlock");
    QTest::newRow("on, caret in the first") << true << 0;
    QTest::newRow("on, caret in the middle") << true << 2;
    QTest::newRow("on, caret in the last") << true << 4;
    QTest::newRow("off") << false << 2;
}

void TestPageFocus::veilCoversEveryParagraphButTheCaret()
{
    QFETCH(bool, dimming);
    QFETCH(int, caretBlock);
    ShownEditor shown(false);
    shown.editor->setText(QStringLiteral("MMMM MMMM MMMM\n\nMMMM MMMM MMMM\n\nMMMM MMMM MMMM"),
                          QUrl());
    ULPageTextView *view = shown.editor->textView();
    putCaretOnLine(view, caretBlock);
    view->writingAids()->setDimsOtherParagraphs(dimming);
    const QImage image = view->viewport()->grab().toImage();
    const QColor paper = view->viewport()->palette().color(QPalette::Base);
    const int lit = inkContrast(image, blockRectInViewport(view, caretBlock), paper);
    QVERIFY(lit > 80);
    for (int block : {0, 2, 4}) {
        if (block == caretBlock)
            continue;
        const int other = inkContrast(image, blockRectInViewport(view, block), paper);
        if (dimming)
            QVERIFY2(other < lit * 0.6, qPrintable(QStringLiteral("%1 / %2").arg(other).arg(lit)));
        else
            QVERIFY2(std::abs(other - lit) < 10,
                     qPrintable(QStringLiteral("%1 / %2").arg(other).arg(lit)));
    }
}

void TestPageFocus::veilFollowsTheCaretWithoutTouchingTheText()
{
    ShownEditor shown(false);
    shown.editor->setText(QStringLiteral("MMMM MMMM\n\nMMMM MMMM"), QUrl());
    ULPageTextView *view = shown.editor->textView();
    view->setFocus();
    view->writingAids()->setDimsOtherParagraphs(true);
    const int revision = view->document()->revision();
    const QColor paper = view->viewport()->palette().color(QPalette::Base);
    QImage before = view->viewport()->grab().toImage();
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->textCursor().blockNumber(), 2);
    QImage after = view->viewport()->grab().toImage();
    QVERIFY(inkContrast(before, blockRectInViewport(view, 0), paper) >
            inkContrast(after, blockRectInViewport(view, 0), paper));
    QVERIFY(inkContrast(before, blockRectInViewport(view, 2), paper) <
            inkContrast(after, blockRectInViewport(view, 2), paper));
    // Drawn over the text, never put into it.
    QCOMPARE(view->document()->revision(), revision);
    view->writingAids()->setDimsOtherParagraphs(false);
    QCOMPARE(view->document()->revision(), revision);
}

UL_EDITOR_TEST_MAIN(TestPageFocus)
#include "tst_pagefocus.moc"
