/*
 * Compares ULPageLayout with Qt's rich text layout and with itself after edits, then checks hit
 * testing and drawing through a shown editor. The layout tests build documents with pageDocument
 * and reduce them with lineGeometry to a list of strings, so a difference in line break, line
 * position or total height shows up as a difference between two lists. Most cases share
 * SampleText, and their paragraph numbers and character offsets are tied to its exact wording. The
 * tests with a long page also depend on timing: part of the layout is done later from the event
 * loop, so what they check before the loop runs differs from what they check after it.
 */
#include "EditorTestSupport.h"
#include "ULPageLayout.h"
#include "ULTheme.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

namespace {

// Seven paragraphs, numbered from 0: 0 is the title, 1 and 4 are empty, 2 and 5 are the long ones,
// 3 starts with "Anne" and 6 is "Fin.". The tests look paragraphs up by these numbers, so adding
// or removing a line here shifts what they test. There is no newline at the end, which matters
// when the text is repeated.
const QString SampleText = QStringLiteral(
    "# Chapitre\n"
    "\n"
    "Le vent tourne sur la mer et les bateaux rentrent au port avant la nuit, "
    "chargés de poissons et de sel, sous un ciel qui se couvre.\n"
    "Anne regarde la jetée.\n"
    "\n"
    "> Ici, disait sa grand-mère, le vent a toujours le dernier mot, et la mer aussi, "
    "même quand on croit l'avoir fait taire.\n"
    "Fin.");

// A document set up as the page text view sets up its own, laid out by the page layout or, for
// comparison, by Qt's rich text layout.
// With `asTheViewLoads`, the text goes in as one edit, as the view loads a page: no cursor
// at its end asks for the layout of the last paragraph.
std::unique_ptr<QTextDocument> pageDocument(const QString &text, bool pageLayout,
                                            qreal width = 420, bool asTheViewLoads = false)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(ULTheme::editorFont());
    // Without this call the document keeps the layout Qt gives it by default, which is the
    // reference the page layout is measured against. Everything after this point is the same for
    // both, so a difference in geometry can come only from the layout.
    if (pageLayout)
        document->setDocumentLayout(new ULPageLayout(document.get()));
    QTextFrameFormat frame = document->rootFrame()->frameFormat();
    frame.setTopMargin(ULPageTextView::TopInset);
    frame.setBottomMargin(ULPageTextView::TopInset);
    frame.setLeftMargin(ULPageTextView::LinePadding);
    frame.setRightMargin(ULPageTextView::LinePadding);
    document->rootFrame()->setFrameFormat(frame);
    // A height of -1 means no pagination: the width alone decides where lines wrap.
    document->setPageSize(QSizeF(width, -1));
    QTextCursor cursor(document.get());
    if (asTheViewLoads)
        cursor.beginEditBlock();
    // The format goes on the first, still empty paragraph before the text is inserted, because the
    // paragraphs that insertText creates at each newline take over the block format at the cursor.
    // Set afterwards, it would reach just the paragraph the cursor ends in.
    cursor.setBlockFormat(ULPageTextView::pageBlockFormat());
    cursor.insertText(text, ULPageTextView::pageCharFormat());
    if (asTheViewLoads)
        cursor.endEditBlock();
    return document;
}

// Where every line stands: its paragraph, its first character and length, and its top.
QStringList lineGeometry(QTextDocument *document)
{
    QStringList lines;
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Asking for the rectangle comes before reading the lines: on a page laid out in steps,
        // this request is what gets a paragraph laid out if no step has reached it yet. The line
        // positions below are relative to the paragraph, so the rectangle's top is added to place
        // them on the page.
        const QRectF rect = layout->blockBoundingRect(block);
        const QTextLayout *lineLayout = block.layout();
        for (int i = 0; i < lineLayout->lineCount(); ++i) {
            const QTextLine line = lineLayout->lineAt(i);
            lines.append(QStringLiteral("%1:%2+%3 at %4")
                             .arg(block.blockNumber())
                             .arg(line.textStart())
                             .arg(line.textLength())
                             .arg(rect.top() + line.y(), 0, 'f', 2));
        }
    }
    // The height is read last, once each paragraph has been asked for, so it no longer rests on
    // guessed heights.
    lines.append(QStringLiteral("height %1").arg(layout->documentSize().height(), 0, 'f', 2));
    return lines;
}

// Each value is one change made to a page that is already laid out. A new value needs both a data
// row and a case in the switch of anEditLeavesTheLayoutOfAFreshPage: without the case the page
// would stay unedited, equal the fresh one and pass without testing anything.
enum class Edit {
    Letter,
    WrappingWords,
    LineBreak,
    JoinedParagraphs,
    DeletionAcrossParagraphs,
    PastedLines,
    UndoneDeletion,
    EverythingReplaced,
    TextAtTheEnd,
    FirstParagraphRemoved,
    NarrowerColumn,
};

} // namespace

// Lets Edit be a column type for QTest::addColumn and QFETCH. The macro specialises a template, so
// it has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Edit)

class TestPageLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void linesStandWhereTheRichTextLayoutPutsThem_data();
    void linesStandWhereTheRichTextLayoutPutsThem();
    void longPageIsLaidOutInSteps_data();
    void longPageIsLaidOutInSteps();
    void anEditLeavesTheLayoutOfAFreshPage_data();
    void anEditLeavesTheLayoutOfAFreshPage();
    void everyPositionIsFoundAtItsCaret();
    void pointsBetweenAndAroundLines_data();
    void pointsBetweenAndAroundLines();
    void clickBetweenTwoLinesPutsTheCaretOnTheUpperOne();
    void aParagraphWithoutFormatStandsOnThePageLines();
    void marksAndSelectionAreDrawn_data();
    void marksAndSelectionAreDrawn();
};

void TestPageLayout::initTestCase()
{
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
}

void TestPageLayout::linesStandWhereTheRichTextLayoutPutsThem_data()
{
    QTest::addColumn<qreal>("width");
    QTest::newRow("a column of the usual width") << qreal(420);
    QTest::newRow("a narrow column, many lines wrapped") << qreal(160);
    QTest::newRow("a wide column, nothing wrapped") << qreal(2000);
}

void TestPageLayout::linesStandWhereTheRichTextLayoutPutsThem()
{
    QFETCH(qreal, width);
    // The page looked the same before it had a layout of its own: same breaks, same heights.
    const auto page = pageDocument(SampleText, true, width);
    const auto rich = pageDocument(SampleText, false, width);
    QCOMPARE(lineGeometry(page.get()), lineGeometry(rich.get()));
}

void TestPageLayout::longPageIsLaidOutInSteps_data()
{
    QTest::addColumn<QString>("how");
    // Every paragraph asked for in turn, from the top, before any step ran.
    QTest::newRow("asked for from the top") << u"asked"_qs;
    // The last paragraph first, as Ctrl+End asks for it.
    QTest::newRow("the end asked for first") << u"end"_qs;
    QTest::newRow("laid out by the steps") << u"steps"_qs;
    QTest::newRow("typed at the start, then the steps") << u"start edit"_qs;
    QTest::newRow("typed among the guessed paragraphs, then the steps") << u"far edit"_qs;
    QTest::newRow("a long paste at the start, then the steps") << u"paste"_qs;
}

void TestPageLayout::longPageIsLaidOutInSteps()
{
    QFETCH(QString, how);
    // A page far longer than the first step: only its first paragraphs are laid out at once.
    const QString text = SampleText.repeated(200);
    // SampleText holds six newlines and none at its end, so "Fin." of one copy runs into "#
    // Chapitre" of the next: 200 copies give 200 * 6 + 1 = 1201 paragraphs. The last argument
    // loads them as a single edit; without it the cursor left at the end could get the whole page
    // laid out at once, and the checks below would fail.
    const auto page = pageDocument(text, true, 420, true);
    // The cast is unchecked and holds because pageDocument was called with pageLayout set to true.
    auto *layout = static_cast<ULPageLayout *>(page->documentLayout());
    QVERIFY(layout->laidOutBlockCount() > 0);
    QVERIFY(layout->laidOutBlockCount() < page->blockCount());
    QVERIFY(!layout->isComplete());

    // Follows by hand what each case does to the page, so that the reference document can be built
    // from plain text at the end. The "asked" and "steps" cases match no branch below and leave
    // the text as it is.
    QString final = text;
    if (how == QLatin1String("end")) {
        // Asking for the last paragraph has to complete the layout on the spot, with no return to
        // the event loop.
        QVERIFY(layout->blockBoundingRect(page->lastBlock()).isValid());
        QVERIFY(layout->isComplete());
    } else if (how == QLatin1String("start edit")) {
        QTextCursor(page.get()).insertText(QStringLiteral("Avant. "));
        final.prepend(QStringLiteral("Avant. "));
        QVERIFY(!layout->isComplete());
    } else if (how == QLatin1String("far edit")) {
        // With 1201 paragraphs this is number 1198, the empty one before the last quotation, well
        // beyond what the first step laid out.
        QTextCursor cursor(page->findBlockByNumber(page->blockCount() - 3));
        cursor.insertText(QStringLiteral("Plus loin, encore plus loin. "));
        // The inserted text is 29 characters long and the cursor now stands after it, so
        // subtracting 29 gives back the place of insertion. Document positions can serve as string
        // indexes because a paragraph separator counts as one character, just as the newline does.
        // Changing the sentence means changing the 29 as well.
        final.insert(cursor.position() - 29, QStringLiteral("Plus loin, encore plus loin. "));
        QVERIFY(!layout->isComplete());
    } else if (how == QLatin1String("paste")) {
        QTextCursor cursor(page.get());
        cursor.beginEditBlock();
        // The closing newline keeps the old first paragraph separate from the pasted text. The
        // paste brings 100 * 6 + 1 = 601 newlines, so the page grows from 1201 to 1802 paragraphs.
        cursor.insertText(SampleText.repeated(100) + u'\n');
        cursor.endEditBlock();
        final.prepend(SampleText.repeated(100) + u'\n');
        QVERIFY(!layout->isComplete());
    }
    // QTRY_VERIFY runs the event loop while it waits, which gives the remaining steps their chance
    // to run. The "asked" case must skip it: there lineGeometry itself has to bring about the
    // layout, paragraph by paragraph from the top.
    if (how != QLatin1String("asked") && how != QLatin1String("end"))
        QTRY_VERIFY(layout->isComplete());
    // Wherever each paragraph was laid out from, every line stands where the rich text layout
    // puts it, and the page is as tall as they make it.
    const auto rich = pageDocument(final, false, 420);
    // Checks first that `final` matches the edited page; otherwise a slip in the test's own copy
    // of the text would look like a layout fault.
    QCOMPARE(page->toRawText(), rich->toRawText());
    QCOMPARE(lineGeometry(page.get()), lineGeometry(rich.get()));
    QVERIFY(layout->isComplete());
    QCOMPARE(layout->documentSize().height(), rich->documentLayout()->documentSize().height());
}

void TestPageLayout::anEditLeavesTheLayoutOfAFreshPage_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::newRow("a letter in a paragraph") << Edit::Letter;
    QTest::newRow("words that wrap onto one more line") << Edit::WrappingWords;
    QTest::newRow("a line break in a paragraph") << Edit::LineBreak;
    QTest::newRow("two paragraphs joined") << Edit::JoinedParagraphs;
    QTest::newRow("a deletion across paragraphs") << Edit::DeletionAcrossParagraphs;
    QTest::newRow("several lines pasted") << Edit::PastedLines;
    QTest::newRow("a deletion across paragraphs undone") << Edit::UndoneDeletion;
    QTest::newRow("everything replaced") << Edit::EverythingReplaced;
    QTest::newRow("text after the last line") << Edit::TextAtTheEnd;
    QTest::newRow("the first paragraph removed") << Edit::FirstParagraphRemoved;
    QTest::newRow("a narrower column") << Edit::NarrowerColumn;
}

// Edits a page already laid out, then lays out the resulting text from scratch and expects
// identical lines. This catches lines left stale, or paragraphs below the edit that were not
// moved, when the layout redoes just part of the page.
void TestPageLayout::anEditLeavesTheLayoutOfAFreshPage()
{
    QFETCH(Edit, edit);
    const auto page = pageDocument(SampleText, true);
    QTextDocument *document = page.get();
    const QTextBlock third = document->findBlockByNumber(2);
    QTextCursor cursor(document);
    qreal width = 420;
    switch (edit) {
    case Edit::Letter:
        cursor.setPosition(third.position() + 10);
        cursor.insertText(QStringLiteral("x"));
        break;
    case Edit::WrappingWords:
        cursor.setPosition(third.position() + 10);
        cursor.insertText(QStringLiteral("et encore des mots, assez pour une ligne de plus "));
        break;
    case Edit::LineBreak:
        cursor.setPosition(third.position() + 20);
        cursor.insertText(QStringLiteral("\n"));
        break;
    case Edit::JoinedParagraphs:
        // A paragraph's length counts its separator, so length - 1 is the position just before it.
        // Deleting that one character pulls "Anne regarde la jetée." up into the long paragraph.
        cursor.setPosition(third.position() + third.length() - 1);
        cursor.deleteChar();
        break;
    case Edit::DeletionAcrossParagraphs:
    case Edit::UndoneDeletion:
        cursor.setPosition(third.position() + 5);
        // The selection runs from character 5 of paragraph 2 to character 8 of paragraph 5.
        // Removing it leaves one paragraph beginning "Le veisait sa grand-mère", and the page goes
        // from seven paragraphs to four; the undo must bring back all seven with their lines.
        cursor.setPosition(document->findBlockByNumber(5).position() + 8, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (edit == Edit::UndoneDeletion)
            document->undo();
        break;
    case Edit::PastedLines:
        cursor.setPosition(third.position() + 7);
        cursor.insertText(QStringLiteral("un\ndeux\n\ntrois très long qui passe à la ligne, "
                                         "puis continue encore un peu "));
        break;
    case Edit::EverythingReplaced:
        cursor.select(QTextCursor::Document);
        cursor.insertText(QStringLiteral("Tout autre\n\nchose"));
        break;
    case Edit::TextAtTheEnd:
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("\nUne ligne de plus."));
        break;
    case Edit::FirstParagraphRemoved:
        // The cursor starts at 0, so the selection covers the title and its separator, and the
        // empty paragraph becomes the first one.
        cursor.setPosition(document->findBlockByNumber(1).position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        break;
    case Edit::NarrowerColumn:
        // The one case that changes no text. `width` has to follow the new page size, since the
        // fresh page below is built with it.
        width = 200;
        document->setPageSize(QSizeF(width, -1));
        break;
    }
    const auto fresh =
        pageDocument(document->toRawText().replace(QChar::ParagraphSeparator, u'\n'), true, width);
    QCOMPARE(lineGeometry(document), lineGeometry(fresh.get()));
}

void TestPageLayout::everyPositionIsFoundAtItsCaret()
{
    const auto page = pageDocument(SampleText, true);
    QAbstractTextDocumentLayout *layout = page->documentLayout();
    for (QTextBlock block = page->begin(); block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        // The length includes the separator, so the loop also tries the caret position at the
        // paragraph's end, and an empty paragraph still gets one round with `at` equal to 0. Where
        // a line wraps, lineForTextPosition gives the lower line for the position that starts it,
        // so the point tested lies on that line.
        for (int at = 0; at < block.length(); ++at) {
            const QTextLine line = block.layout()->lineForTextPosition(at);
            const QPointF caret(rect.left() + line.cursorToX(at),
                                rect.top() + line.y() + line.height() / 2);
            QCOMPARE(layout->hitTest(caret, Qt::FuzzyHit), block.position() + at);
        }
    }
}

void TestPageLayout::pointsBetweenAndAroundLines_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("in the spacing below a line") << "spacing";
    QTest::newRow("left of a line") << "left";
    QTest::newRow("right of a line") << "right";
    QTest::newRow("above the text") << "above";
    QTest::newRow("below the text") << "below";
}

void TestPageLayout::pointsBetweenAndAroundLines()
{
    QFETCH(QString, where);
    const auto page = pageDocument(SampleText, true);
    QAbstractTextDocumentLayout *layout = page->documentLayout();
    // The long paragraph, wrapped on several lines: its first line and the spacing below it.
    const QTextBlock block = page->findBlockByNumber(2);
    QVERIFY(block.layout()->lineCount() > 2);
    const QRectF rect = layout->blockBoundingRect(block);
    const QTextLine first = block.layout()->lineAt(0);
    const QTextLine second = block.layout()->lineAt(1);
    const qreal middle = rect.top() + first.y() + first.height() / 2;
    const qreal spacing = rect.top() + (first.y() + first.height() + second.y()) / 2;
    // The gap has to be more than 2 high for its middle to lie clearly outside both lines.
    QVERIFY(second.y() - (first.y() + first.height()) > 2);
    const int onTheLine = layout->hitTest(QPointF(rect.left() + 60, middle), Qt::FuzzyHit);
    // The reference hit must be past the paragraph's start; otherwise the "spacing" case could not
    // be told from a hit test that simply falls back to the start.
    QVERIFY(onTheLine > block.position());

    // No caret position is negative and a miss is reported as -1, so -2 could match no result if a
    // branch left it unset.
    int expected = -2;
    QPointF point;
    if (where == QLatin1String("spacing")) {
        // Same x as the reference hit, only lower: the spacing belongs to the line above it, so
        // the same character is expected.
        point = QPointF(rect.left() + 60, spacing);
        expected = onTheLine;
    } else if (where == QLatin1String("left")) {
        point = QPointF(0, middle);
        expected = block.position();
    } else if (where == QLatin1String("right")) {
        point = QPointF(rect.right() + 30, middle);
        expected = block.position() + first.textLength();
        // The caret goes before the space that ends the line, where the line's text ends.
        if (block.text().at(first.textLength() - 1).isSpace())
            --expected;
    } else if (where == QLatin1String("above")) {
        point = QPointF(rect.left() + 60, ULPageTextView::TopInset / 2);
        expected = 0;
    } else {
        point = QPointF(rect.left() + 60, layout->documentSize().height() - 4);
        // characterCount includes the final paragraph separator, so one less is the caret position
        // after "Fin.".
        expected = page->characterCount() - 1;
    }
    QCOMPARE(layout->hitTest(point, Qt::FuzzyHit), expected);
    // Only the letters themselves are an exact hit.
    QCOMPARE(layout->hitTest(point, Qt::ExactHit) >= 0, false);
}

void TestPageLayout::clickBetweenTwoLinesPutsTheCaretOnTheUpperOne()
{
    ShownEditor shown(false, QSize(700, 500));
    ULPageTextView *view = shown.editor->textView();
    shown.editor->setText(SampleText, QUrl());
    const QTextBlock block = view->document()->findBlockByNumber(2);
    QVERIFY(block.layout()->lineCount() > 1);
    const QTextLine first = block.layout()->lineAt(0);
    const QTextLine second = block.layout()->lineAt(1);
    QTextCursor start(block);
    const QRect upper = view->cursorRect(start);
    // A gap of at least 3 makes gap / 2 at least 1 in whole pixels, which puts the click below the
    // upper line's height and still above the second line.
    const int gap = int(second.y() - (first.y() + first.height()));
    QVERIFY(gap >= 3);
    const QPoint at(upper.left() + 80, upper.top() + int(first.height()) + gap / 2);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // An equal top shows that the caret landed on the upper line. The check after it shows that
    // the click, 80 pixels in, really placed the caret within the line and not at the paragraph's
    // start.
    QCOMPARE(view->cursorRect().top(), upper.top());
    QVERIFY(view->textCursor().position() > block.position());
}

// However a paragraph came to lose its block format (Qt's own editing, an undo, a drop), the
// page's view lays it out on the page's lines.
void TestPageLayout::aParagraphWithoutFormatStandsOnThePageLines()
{
    ShownEditor shown(false, QSize(700, 500));
    ULPageTextView *view = shown.editor->textView();
    shown.editor->setText(SampleText, QUrl());
    QAbstractTextDocumentLayout *layout = view->document()->documentLayout();
    const QTextBlock block = view->document()->findBlockByNumber(2);
    QVERIFY(block.layout()->lineCount() > 1);
    const qreal height = layout->blockBoundingRect(block).height();
    QTextCursor cursor(block);
    // Replaces the page's format with an empty one, and the check below confirms that the line
    // height property is gone. The paragraph wraps, so its height would change if the layout took
    // line spacing from the block format alone.
    cursor.setBlockFormat(QTextBlockFormat());
    QVERIFY(!block.blockFormat().hasProperty(QTextFormat::LineHeightType));
    QCOMPARE(layout->blockBoundingRect(block).height(), height);
}

void TestPageLayout::marksAndSelectionAreDrawn_data()
{
    QTest::addColumn<bool>("findMark");
    QTest::newRow("a find mark") << true;
    QTest::newRow("the selection") << false;
}

void TestPageLayout::marksAndSelectionAreDrawn()
{
    QFETCH(bool, findMark);
    ShownEditor shown(false, QSize(700, 500));
    ULPageTextView *view = shown.editor->textView();
    shown.editor->setText(SampleText, QUrl());
    // "Anne", at the start of the fourth paragraph.
    const int word = view->document()->findBlockByNumber(3).position();
    QColor expected;
    if (findMark) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(view->document());
        mark.cursor.setPosition(word);
        mark.cursor.setPosition(word + 4, QTextCursor::KeepAnchor);
        mark.format.setBackground(QColor(0xf3, 0xd9, 0x7a));
        view->setHighlights(QStringLiteral("find"), {mark});
        expected = QColor(0xf3, 0xd9, 0x7a);
    } else {
        // The range is a start and a length, so this selects the same four letters as the find
        // mark above.
        view->setSelectedRange({word, 4});
        expected = view->palette().color(QPalette::Active, QPalette::Highlight);
    }
    QTextCursor inWord(view->document());
    // The middle of the four letters, so that the 12 pixels scanned on either side fall mainly on
    // the word.
    inWord.setPosition(word + 2);
    const QRect caret = view->cursorRect(inWord);
    const QImage image = view->viewport()->grab().toImage();
    // Just below the letters' middle, between two strokes or on one: some pixel of the row is
    // the mark's colour.
    int marked = 0;
    for (int x = caret.left() - 12; x < caret.left() + 12; ++x) {
        if (image.pixelColor(x, caret.bottom() - 2) == expected)
            ++marked;
    }
    QVERIFY2(marked > 0, qPrintable(image.pixelColor(caret.left(), caret.bottom() - 2).name()));
    // The next paragraph is not marked.
    QVERIFY(image.pixelColor(caret.left(), caret.bottom() + caret.height() + 8) != expected);
}

UL_EDITOR_TEST_MAIN(TestPageLayout)
#include "tst_pagelayout.moc"
