/*
 * Drives the page editor's text view with key, mouse, wheel, menu and clipboard input and checks
 * what the writer would get: the text, the selection, the drawing and the signals. A test
 * typically builds a ShownEditor, takes its text view, loads a page with setText, acts on it and
 * compares. Functions ending in _data fill the rows that the function of the same name fetches.
 * The interface language and two preferences are shared by the whole process, so initTestCase sets
 * the language and cleanup puts all three back after a test. Spelling tests that need a dictionary
 * skip themselves where none is installed.
 */
#include "EditorTestSupport.h"
#include "ULCaretBlink.h"
#include "ULFindBar.h"
#include "ULPageLinkFollower.h"
#include "ULPageMarkup.h"
#include "ULSpellChecker.h"
#include "ULSpellingUnderliner.h"
#include "ULTheme.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBlock>
#include <QWheelEvent>

namespace {

// The stretches of the page drawn with the wavy spelling underline, as their lines lay them out.
QList<ULTextRange> wavyUnderlines(const ULPageTextView *view)
{
    // Reads the formats laid over each line's layout, which are separate from the document's own
    // character formats and from the view's extra selections. The result is in page order, so it
    // can be compared directly with the list the underliner keeps.
    QList<ULTextRange> ranges;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        // A format range counts from the start of its own block, while ULTextRange here counts
        // from the start of the page. In a block at position 28, a range starting at 4 is
        // therefore reported at 32.
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                ranges.append({block.position() + range.start, range.length});
        }
    }
    return ranges;
}

// Draws from the global generator, so the word differs from one run to the next. The spelling
// tests rely on this: a word they teach the checker must not be known already when they run again.
QString randomLetters(int count)
{
    QString word;
    // bounded(26) gives 0 to 25, which makes the letters run from a to z. A count of zero gives an
    // empty word.
    for (int i = 0; i < count; ++i)
        word += QChar(u'a' + QRandomGenerator::global()->bounded(26));
    return word;
}

// Counts the presses a widget receives, to tell one delivery from an event going round.
class PressCounter : public QObject
{
public:
    // The counter is made a child of the widget it watches, so the widget deletes it; callers
    // create it with new and never delete it.
    explicit PressCounter(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }
    // Total since the counter was created; nothing here resets it, so a test makes a new counter
    // on a new view.
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt delivers the second press of a double click as a type of its own, in place of an
        // ordinary press, so both types have to be counted.
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick)
            ++presses;
        // Returning false lets the event go on to the widget; returning true would swallow the
        // press and change the behaviour being counted.
        return false;
    }
};

// A point of the window, given in the coordinates of one of its widgets.
QPoint inWindow(QWidget *widget, QPoint point)
{
    // Mouse events sent to a QWindow take window coordinates, whereas insets and caret rectangles
    // are known in those of the view or its viewport.
    return widget->mapTo(widget->window(), point);
}

// Gives null when no popup is open and also when the open popup is not a QMenu, so callers verify
// the pointer before using it.
QMenu *openMenu()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Keeps the order of the menu, so an index in this list is also the index of the action. A
// separator takes its place in the list as well.
QStringList itemTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->text());
    return texts;
}

// Compares the whole text, including anything that follows a tab in it, and returns the first
// match, or null when there is none.
QAction *itemNamed(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Types each character as a key of its own, letters beyond ASCII and all.
void typeText(QWidget *widget, const QString &text)
{
    // The character travels as the text of the event and the key code stays unknown, so what is
    // typed does not depend on a key existing for it. The loop goes by UTF-16 unit: a character
    // stored as two units would arrive as two keys.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// Qt Test finds the private slots by name and runs them in the order declared here. A slot with a
// partner ending in _data runs once per row of it, with cleanup after each run, while initTestCase
// runs once before them all. A new test therefore needs its declaration here as well as its body.
class TestPageTextView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void columnIsCentred_data();
    void columnIsCentred();
    void marginLineIsDrawn();
    void typedAndPastedTextTakeThePageLook();
    void everyParagraphKeepsTheLineHeight_data();
    void everyParagraphKeepsTheLineHeight();
    void undoAndRedoPutTheCaretBack_data();
    void undoAndRedoPutTheCaretBack();
    void textKeepsWhatWasTyped();
    void commandLettersAreNotTyped_data();
    void commandLettersAreNotTyped();
    void keptPagesAreBounded();
    void caretStopsBlinkingWhenIdle();
    void findBarSearchesAsYouType();
    void findBarReplaces();
    void misspelledWordsAreUnderlined();
    void spellCheckingCanBeSwitchedOff();
    void notebookWordsAreNotMisspelt();
    void longPageIsCheckedWhereItChangesOrIsSeen();
    void menuItemsReachTheText();
    void otherButtonsAreNotSentRound_data();
    void otherButtonsAreNotSentRound();
    void leftClickInTheMarginReachesTheText_data();
    void leftClickInTheMarginReachesTheText();
    void wheelInTheMarginScrollsThePage_data();
    void wheelInTheMarginScrollsThePage();
    void contextMenuOffersSpelling_data();
    void contextMenuOffersSpelling();
    void contextMenuSpeaksTheInterfaceLanguage_data();
    void contextMenuSpeaksTheInterfaceLanguage();
    void typographyAsTyped_data();
    void typographyAsTyped();
    void undoTakesBackTheCorrectionFirst();
    void pageLinksOfALine_data();
    void pageLinksOfALine();
    void pageLinkIsFollowedWithCtrl();
};

// The tests that look for French menu items or use the French dictionary count on this language
// being set before the first editor is built.
void TestPageTextView::initTestCase()
{
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
}

// Runs after a failed or skipped test too, so a test may change the language or these two
// preferences and return early without affecting the next one.
void TestPageTextView::cleanup()
{
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    ULPreferences::remove(QLatin1String(ULPageTextView::SpellCheckingKey));
    ULPreferences::remove(QLatin1String(ULPageTextView::TypingTypographyKey));
}

// The inset is half of what a 720 column leaves, rounded down, and at least 44. 1200 leaves 480,
// so 240; 1001 leaves 281, so 140; 700 leaves less than nothing, so the minimum of 44 applies, as
// it does for 300.
void TestPageTextView::columnIsCentred_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("inset");
    QTest::newRow("wide pane: 720 column centred") << 1200 << 240;
    QTest::newRow("odd width rounds down") << 1001 << 140;
    QTest::newRow("narrow pane: 44 at least") << 700 << 44;
    QTest::newRow("very narrow pane") << 300 << 44;
}

void TestPageTextView::columnIsCentred()
{
    QFETCH(int, width);
    QFETCH(int, inset);
    ShownEditor shown(false, QSize(width, 600));
    ULPageTextView *view = shown.editor->textView();
    shown.editor->setText(QStringLiteral("Premier mot"), QUrl());
    // The window may take its size a little after it is shown, so the width is waited for; the
    // inset read on the next line depends on it.
    QTRY_COMPARE(view->width(), width);
    QCOMPARE(view->horizontalInset(), inset);
    // The first letter sits at the column's edge plus the line padding, 32 below the top.
    const QRect caret = view->cursorRect(QTextCursor(view->document()));
    // cursorRect answers in the viewport's coordinates. The inset is measured from the edge of the
    // view, so the point is mapped there before the two are compared.
    const QPoint inView = view->viewport()->mapTo(view, caret.topLeft());
    QCOMPARE(inView.x(), inset + ULPageTextView::LinePadding);
    // The vertical position may differ by up to two pixels, as the caret's rectangle depends on
    // the font's metrics; the horizontal one above has to be exact.
    QVERIFY2(qAbs(inView.y() - ULPageTextView::TopInset) <= 2,
             qPrintable(QString::number(inView.y())));
    // lineHeight gives the number stored in the block's format, not the height the line was laid
    // out with, so the comparison is the same whatever the font.
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        QCOMPARE(block.blockFormat().lineHeight(), 130.0);
}

void TestPageTextView::marginLineIsDrawn()
{
    ShownEditor shown(false, QSize(1200, 500));
    ULPageTextView *view = shown.editor->textView();
    // Grabbing the view renders it with its viewport into an image, so what is painted in the
    // margin can be read pixel by pixel.
    const QImage image = view->grab().toImage();
    // The line stands 16 pixels to the left of the column: in a view 1200 wide the inset is 240,
    // so m is 224. The paper is sampled at 221 and again at 225.
    const int m = view->horizontalInset() - 16;
    const QColor line = image.pixelColor(m, 200);
    const QColor paper = image.pixelColor(m - 3, 200);
    QCOMPARE(paper.name(), ULTheme::paperColor().name());
    // Translucent red over paper.
    QVERIFY2(qAbs(line.red() - 229) <= 2 && qAbs(line.green() - 175) <= 2 &&
                 qAbs(line.blue() - 169) <= 2,
             qPrintable(line.name()));
    // The pixel just right of the line is plain paper again, so a line drawn thicker or blurred to
    // that side would fail here.
    QCOMPARE(image.pixelColor(m + 1, 200).name(), ULTheme::paperColor().name());
}

void TestPageTextView::typedAndPastedTextTakeThePageLook()
{
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    shown.editor->setText(QStringLiteral("un"), QUrl());
    view->setFocus();
    // Typing goes in at the caret, so it is put after "un" first; Return then opens the second
    // paragraph at the end of the page.
    view->moveCursor(QTextCursor::End);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, QStringLiteral("deux"));
    // The clipboard offers two versions of different content, "gras" as HTML and "trois" as plain
    // text. The result shows which one was pasted, not merely whether its formatting was dropped.
    auto *rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b style='font-size:40px;color:red'>gras</b>"));
    rich->setText(QStringLiteral("\r\ntrois"));
    // The clipboard takes ownership of the data, which is why it is allocated with new and not
    // deleted here.
    QApplication::clipboard()->setMimeData(rich);
    view->paste();
    // The pasted text begins with a carriage return and a line feed, and the two together have to
    // make a single paragraph break.
    QCOMPARE(shown.editor->text(), QStringLiteral("un\ndeux\ntrois"));
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        QCOMPARE(block.blockFormat().lineHeight(), 130.0);
        // The block iterator goes through the stretches of text that share a format, so typed and
        // pasted parts of a paragraph are checked apart if their formats differ.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            QCOMPARE(format.font().pixelSize(), ULTheme::editorFont().pixelSize());
            QVERIFY(!format.font().bold());
            // No colour of its own, the pasted red included: it is drawn in the page's ink.
            QVERIFY(!format.hasProperty(QTextFormat::ForegroundBrush));
        }
    }
    // Since the characters carry no colour of their own, the colour they are drawn in comes from
    // the palette, which is checked once for the whole view.
    QCOMPARE(view->palette().color(QPalette::Text), ULTheme::inkColor());
}

void TestPageTextView::everyParagraphKeepsTheLineHeight_data()
{
    // The second column is text to paste at the end of the page before typing; an empty one means
    // that nothing is pasted.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("pasted");
    // A page file ends with a line feed; a paragraph typed at its end once came out without
    // the page's line height, cramped.
    QTest::newRow("page ending with a line feed") << u"# Titre\n\nLe soir.\n"_qs << QString();
    // One line feed separates two empty paragraphs, so there is no character from which a new
    // paragraph could take its look.
    QTest::newRow("page of one line feed") << u"\n"_qs << QString();
    QTest::newRow("empty page") << QString() << QString();
    QTest::newRow("paste ending with a line feed") << u"un"_qs << u"deux\ntrois\n"_qs;
    // Here the pasted text is line feeds alone, so the paste creates paragraphs that hold nothing
    // when they are made.
    QTest::newRow("paste of empty lines") << u"un\n"_qs << u"\n\n"_qs;
}

void TestPageTextView::everyParagraphKeepsTheLineHeight()
{
    QFETCH(QString, page);
    QFETCH(QString, pasted);
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    shown.editor->setText(page, QUrl());
    view->setFocus();
    // Ctrl+End goes to the end of the page, past a final line feed if there is one, so the paste
    // and the Return happen in the last paragraph.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    if (!pasted.isEmpty()) {
        auto *plain = new QMimeData;
        plain->setText(pasted);
        QApplication::clipboard()->setMimeData(plain);
        view->paste();
    }
    // Three ways of making a paragraph are covered: Return at the end of the page, typing into the
    // new paragraph, then Home and Return, which pushes the typed line down and leaves an empty
    // paragraph above it.
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, u"Le vent tournait."_qs);
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_Return);
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        QVERIFY2(qFuzzyCompare(block.blockFormat().lineHeight(), 130.0),
                 qPrintable(u"paragraph %1 « %2 »"_qs.arg(block.blockNumber()).arg(block.text())));
    // One undo takes the last Return back, and the paragraphs still keep their height.
    view->undo();
    // Undo rebuilds block formats as well as text, so all the paragraphs are looked at again, not
    // just the one rejoined.
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        QCOMPARE(block.blockFormat().lineHeight(), 130.0);
}

void TestPageTextView::undoAndRedoPutTheCaretBack_data()
{
    // The start and length give the selection before the edit; a length of 0 is a plain caret.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    // Empty for Return.
    QTest::addColumn<QString>("pasted");
    // "Le bateau accosta." is 0 to 18, "sa valise." 19 to 29, the empty line 30, "Le soir." 31.
    QTest::newRow("Return in a paragraph") << 9 << 0 << QString();
    // Position 19 comes just after the first line feed, so the new paragraph break goes in front
    // of "sa valise." and leaves an empty paragraph before it.
    QTest::newRow("Return at a paragraph's start") << 19 << 0 << QString();
    QTest::newRow("Return at the end of a paragraph") << 18 << 0 << QString();
    // The page is 40 characters long and ends with a line feed, so position 40 lies in the empty
    // last paragraph.
    QTest::newRow("Return at the page's end") << 40 << 0 << QString();
    // The selection of 6 characters from 3 is the word "bateau", which Return replaces.
    QTest::newRow("Return over a selection") << 3 << 6 << QString();
    QTest::newRow("paste of several lines in a paragraph") << 9 << 0 << u"un\ndeux\n"_qs;
    QTest::newRow("paste of several lines over a selection") << 3 << 6 << u"un\n\ndeux"_qs;
    QTest::newRow("paste of one line") << 9 << 0 << u" vert"_qs;
}

// Makes one edit, takes it back and makes it again, comparing both the text and the selection
// after each step. The state right after the edit is recorded as the reference for the redo, once
// the caret has been checked by calculation.
void TestPageTextView::undoAndRedoPutTheCaretBack()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, pasted);
    const QString page = u"Le bateau accosta.\nsa valise.\n\nLe soir.\n"_qs;
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    shown.editor->setText(page, QUrl());
    view->setFocus();
    // Set after the page is loaded and the view has the focus, so this is the selection the edit
    // starts from and the one undo has to restore.
    view->setSelectedRange({start, length});
    if (pasted.isEmpty()) {
        QTest::keyClick(view, Qt::Key_Return);
    } else {
        auto *plain = new QMimeData;
        plain->setText(pasted);
        QApplication::clipboard()->setMimeData(plain);
        view->paste();
    }
    const QString edited = shown.editor->text();
    const ULTextRange after = view->selectedRange();
    QCOMPARE(after.length, 0);
    // The caret ends behind what went in: Return at 9 leaves it at 10, and the paste of 8
    // characters at 3, over a selection of 6, leaves it at 11. The length replaced plays no part
    // in it.
    QCOMPARE(after.location, start + (pasted.isEmpty() ? 1 : int(pasted.size())));

    // A single undo has to restore everything, even for a paste of several lines over a selection;
    // a paste recorded in several steps would leave the text half restored.
    view->undo();
    QCOMPARE(shown.editor->text(), page);
    QCOMPARE(view->selectedRange().location, start);
    // The selection that was replaced comes back selected, not merely as text with a caret beside
    // it.
    QCOMPARE(view->selectedRange().length, length);

    // Redone, the caret is where the edit left it, and the next key goes there.
    view->redo();
    QCOMPARE(shown.editor->text(), edited);
    QCOMPARE(view->selectedRange().location, after.location);
    QCOMPARE(view->selectedRange().length, 0);
    // Typing shows where the next key really goes, which catches a reported selection that differs
    // from the caret used for input.
    QTest::keyClicks(view, u"Z"_qs);
    QCOMPARE(shown.editor->text(), QString(edited).insert(after.location, u'Z'));
}

void TestPageTextView::textKeepsWhatWasTyped()
{
    ShownEditor shown(false);
    // French typography's no-break spaces survive the round trip, line ends stay line feeds.
    const QString french = QStringLiteral("« Oui\u00a0! » dit-elle\u202f;\nfin\n");
    // QTextDocument::toPlainText turns U+00A0 into an ordinary space, so text read that way would
    // fail the next comparison. The page also ends with a line feed, which must be neither dropped
    // nor doubled.
    shown.editor->setText(french, QUrl());
    QCOMPARE(shown.editor->text(), french);
    ULPageTextView *view = shown.editor->textView();
    view->setFocus();
    view->moveCursor(QTextCursor::End);
    // Shift+Return makes a line separator inside the paragraph in a Qt text edit, not a new
    // paragraph. In the page's text it has to come out as a line feed like any other.
    QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(view, QStringLiteral("x"));
    QCOMPARE(shown.editor->text(), french + QStringLiteral("\nx"));
}

void TestPageTextView::commandLettersAreNotTyped_data()
{
    // The text column is what the key event carries and the typed column is what the field must
    // gain from it; the two differ where the modifiers make the key a command.
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    // Seven key combinations are tried in four fields, which makes 28 rows. The field's name opens
    // the row's name so that a failure tells where it happened.
    const QStringList fields = {"page", "find", "replace", "tags"};
    for (const QString &field : fields) {
        const QByteArray name = field.toUtf8();
        // How a menu is opened from the keyboard on Linux: with no shortcut to take it, the key
        // reaches the field with its letter as text.
        QTest::newRow(name + ": Alt+F")
            << field << int(Qt::Key_F) << int(Qt::AltModifier) << QStringLiteral("f") << QString();
        QTest::newRow(name + ": Alt+Shift+E")
            << field << int(Qt::Key_E) << int(Qt::AltModifier | Qt::ShiftModifier)
            << QStringLiteral("E") << QString();
        QTest::newRow(name + ": logo+A") << field << int(Qt::Key_A) << int(Qt::MetaModifier)
                                         << QStringLiteral("a") << QString();
        // AZERTY AltGr+é, as X11 reports it (the key is the euro sign): the group switch.
        QTest::newRow(name + ": AltGr+é") << field << 0x20ac << int(Qt::GroupSwitchModifier)
                                          << QStringLiteral("€") << QStringLiteral("€");
        // Alt is not enough to call a key a command: alone or with Shift it types nothing, but
        // with the group switch, or with Ctrl in the row that follows, it still belongs to a typed
        // character.
        QTest::newRow(name + ": AltGr+é reported with Alt")
            << field << 0x20ac << int(Qt::AltModifier | Qt::GroupSwitchModifier)
            << QStringLiteral("€") << QStringLiteral("€");
        // Keyboards that send AltGr as Ctrl+Alt.
        QTest::newRow(name + ": Ctrl+Alt+E")
            << field << int(Qt::Key_E) << int(Qt::ControlModifier | Qt::AltModifier)
            << QStringLiteral("€") << QStringLiteral("€");
        // The plain letter is the control case: without it, a field that refused all keys would
        // pass the command rows.
        QTest::newRow(name + ": a letter") << field << int(Qt::Key_F) << int(Qt::NoModifier)
                                           << QStringLiteral("f") << QStringLiteral("f");
    }
}

void TestPageTextView::commandLettersAreNotTyped()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, typed);
    ShownEditor shown(false);
    const QString page = QStringLiteral("Le phare.");
    shown.editor->setText(page, QUrl());
    ULPageTextView *view = shown.editor->textView();
    ULFindBar *bar = shown.editor->findBar();
    QWidget *target = view;
    QString before;
    // Reads the field under test whichever kind it is, so one comparison at the end serves all
    // four. The lambdas capture locals of this function and are called before it returns.
    std::function<QString()> contents;
    if (field == QLatin1String("page")) {
        view->setFocus();
        view->moveCursor(QTextCursor::End);
        before = page;
        contents = [&] { return shown.editor->text(); };
    } else if (field == QLatin1String("tags")) {
        // The tag field is a composite widget: the key has to be sent to the line edit inside it,
        // which is looked up and checked before use.
        auto *entry = shown.editor->tagField()->findChild<QLineEdit *>();
        QVERIFY(entry);
        entry->setFocus();
        target = entry;
        contents = [entry] { return entry->text(); };
    } else {
        view->setFocus();
        // The bar is opened by its shortcut, as a writer would open it, and must be visible before
        // its fields are looked up and given the focus.
        QTest::keySequence(view, field == QLatin1String("find") ? QKeySequence::Find
                                                                : QKeySequence::Replace);
        QVERIFY(bar->isVisible());
        QLineEdit *entry = field == QLatin1String("find")
                               ? bar->searchField()
                               : bar->findChildren<QLineEdit *>().last();
        // The replacement field is found simply as the last line edit in the bar. This check fails
        // if that turns out to be the search field, so a bar laid out differently cannot make the
        // replace rows test the wrong one.
        QVERIFY((entry == bar->searchField()) == (field == QLatin1String("find")));
        entry->setFocus();
        // Emptied so that the expected text, which starts from an empty string for this field,
        // does not depend on what the bar put there on opening.
        entry->clear();
        target = entry;
        contents = [entry] { return entry->text(); };
    }
    // Created after the page is loaded and the field prepared, so it counts changes caused by the
    // key alone.
    QSignalSpy changes(shown.editor, &ULEditorView::textDidChange);
    // Sent straight to the field, so no shortcut gets the chance to take the key first. That is
    // the situation in which a command's letter could end up as text.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), text);
    QApplication::sendEvent(target, &release);
    QCOMPARE(contents(), before + typed);
    // Nothing typed in the page: nothing for the autosave to write.
    if (field == QLatin1String("page"))
        QCOMPARE(changes.size(), typed.isEmpty() ? 0 : 1);
    else
        QCOMPARE(shown.editor->text(), page);
}

void TestPageTextView::keptPagesAreBounded()
{
    // Visits more pages than are kept, then returns to one that should still be there and to one
    // that should not. An undo step being available tells a page brought back from one built
    // afresh from its text.
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    view->setFocus();
    // Opens a page under its own key and types in it, so that it has an undo history worth keeping
    // and a caret at its end.
    const auto visit = [view](int page) {
        view->setPageText(QStringLiteral("Page %1.").arg(page), QStringLiteral("/p%1").arg(page));
        view->moveCursor(QTextCursor::End);
        QTest::keyClicks(view, QStringLiteral(" Ajout"));
    };
    // Three more than are kept: were KeptPages 5, pages 0 to 7 would be visited. Page 7 is then
    // the one shown, 6 down to 2 are kept, and 0 and 1 are gone.
    const int visited = ULPageTextView::KeptPages + 3;
    for (int page = 0; page < visited; ++page)
        visit(page);
    QStringList expected;
    // The list runs from the latest page left to the oldest. The page on show is not part of it,
    // hence the start at visited - 2.
    for (int page = visited - 2; page >= visited - 1 - ULPageTextView::KeptPages; --page)
        expected.append(QStringLiteral("/p%1").arg(page));
    QCOMPARE(view->keptPages(), expected);
    // A page still kept comes back with what was typed in it to undo, as the writer left it;
    // one left too long ago starts again from its text.
    const int kept = visited - 1 - ULPageTextView::KeptPages;
    // The text passed is the page's original text with the addition, exactly as it was left.
    view->setPageText(QStringLiteral("Page %1. Ajout").arg(kept),
                      QStringLiteral("/p%1").arg(kept));
    QVERIFY(view->document()->isUndoAvailable());
    QCOMPARE(view->textCursor().position(), view->textLength());
    view->undo();
    // One undo removes the whole word typed during the visit, which shows that the history itself
    // came back and not just the text.
    QCOMPARE(view->pageText(), QStringLiteral("Page %1.").arg(kept));
    view->setPageText(QStringLiteral("Page 0. Ajout"), QStringLiteral("/p0"));
    QVERIFY(!view->document()->isUndoAvailable());
    // Leaving a page for another keeps the list full without letting it grow past the bound.
    QCOMPARE(view->keptPages().size(), ULPageTextView::KeptPages);

    // Long pages are kept as long as their characters stay within the bound between them.
    const QString line = QStringLiteral("Le vent tournait sur la lande.\n");
    // The division rounds down and the extra repetition makes up for it, so the text is always
    // longer than half the bound. One such page fits; two together do not.
    const QString half = line.repeated(ULPageTextView::KeptCharacters / 2 / line.size() + 1);
    view->setPageText(half, QStringLiteral("/long1"));
    view->setPageText(half, QStringLiteral("/long2"));
    view->setPageText(QStringLiteral("Court."), QStringLiteral("/short"));
    // When "/short" is shown, both long pages have been left and together exceed the bound, so the
    // older one goes, and so do the small pages before it. The bound on characters can thus empty
    // most of the list before the bound on pages is reached.
    QCOMPARE(view->keptPages(), QStringList{QStringLiteral("/long2")});
}

namespace {

// Counts the timer events that reach the objects of one window.
class TimerCounter : public QObject
{
public:
    explicit TimerCounter(QWidget *window) : m_window(window)
    {
        // A filter on the application object sees the events of all objects in the main thread, so
        // the timers need not be known in advance. The filter goes away when the counter is
        // destroyed at the end of the test.
        QCoreApplication::instance()->installEventFilter(this);
    }
    // The test sets this back to zero to measure a new stretch of time.
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Timer)
            return false;
        // A timer may belong to an object nested well below the window, so the search goes up
        // through the parents; a timer elsewhere in the application is not counted.
        for (QObject *object = watched; object; object = object->parent()) {
            if (object == m_window) {
                ++count;
                break;
            }
        }
        return false;
    }

private:
    // Compared by address and never called, nor is it owned here.
    QWidget *m_window;
};

} // namespace

void TestPageTextView::caretStopsBlinkingWhenIdle()
{
    // The flash time is global to the application, so it is saved and put back for the tests that
    // follow.
    const int flashTime = QApplication::cursorFlashTime();
    // The caret changes state every half flash time, thus every 100 ms here, which lets the waits
    // below stay short and still span several changes.
    QApplication::setCursorFlashTime(200);
    // The timeout applies to views created from now on, so it has to be set before the ShownEditor
    // is built.
    ULCaretBlink::setTimeoutForNewViews(400);
    // A failed check leaves the function early; the guard puts both settings back in that case
    // too.
    const auto restore = qScopeGuard([flashTime] {
        ULCaretBlink::setTimeoutForNewViews(0);
        QApplication::setCursorFlashTime(flashTime);
    });
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    // A page shown in a document of its own, as every page of a window is.
    shown.editor->setText(QStringLiteral("Le phare."), QUrl(), QStringLiteral("/phare"));
    // Showing a second page under another key swaps the view's document, and the caret then has to
    // blink and stop in the new one.
    shown.editor->setText(QStringLiteral("La lande."), QUrl(), QStringLiteral("/lande"));
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClick(view, Qt::Key_End);
    // Created once the window is shown and has had its first key, so it starts counting with the
    // view in use.
    TimerCounter timers(shown.window.get());
    // The caret blinks while the writer works...
    QTest::qWait(300);
    // The 300 ms wait is longer than one blink and shorter than the 400 ms timeout, so timers must
    // have fired and blinking must still be going on.
    QVERIFY(timers.count > 0);
    QVERIFY(!view->caretBlink()->isStopped());
    // ...and, once nothing has come for the timeout, stays on with nothing left to wake the
    // window.
    QTRY_VERIFY(view->caretBlink()->isStopped());
    // Counting starts again only after the caret has stopped. The 800 ms that follow would hold
    // about eight blinks, so a single event from any timer in the window shows up.
    timers.count = 0;
    QTest::qWait(800);
    QCOMPARE(timers.count, 0);
    // The next key brings the blinking back, at the desktop's rate.
    QTest::keyClick(view, Qt::Key_Left);
    QVERIFY(!view->caretBlink()->isStopped());
    // Stopping the caret must not leave the application's flash time changed, as the other text
    // fields use it too.
    QCOMPARE(QApplication::cursorFlashTime(), 200);
    QTest::qWait(300);
    QVERIFY(timers.count > 0);
    // The focus going elsewhere puts the rate back too.
    QTRY_VERIFY(view->caretBlink()->isStopped());
    // The caret has just stopped for the second time, so the focus leaves the view while it is in
    // the idle state, the case where the rate might stay changed.
    shown.editor->tagField()->findChild<QLineEdit *>()->setFocus();
    QTRY_VERIFY(!view->hasFocus());
    QCOMPARE(QApplication::cursorFlashTime(), 200);
}

void TestPageTextView::findBarSearchesAsYouType()
{
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    ULFindBar *bar = shown.editor->findBar();
    // "ma" is found at 0, 6, 17 and 23, in "Marie", "marche", "mare" and "MARIE": the search
    // ignores case and matches inside words. With "mari" just 0 and 23 remain.
    shown.editor->setText(QStringLiteral("Marie marche. La mare. MARIE."), QUrl());
    view->setFocus();
    QVERIFY(!bar->isVisible());
    QTest::keySequence(view, QKeySequence::Find);
    QVERIFY(bar->isVisible());
    QVERIFY(bar->searchField()->hasFocus());

    QTest::keyClicks(bar->searchField(), QStringLiteral("ma"));
    // The selection stays on the match at 0 and grows with the text; typing more letters must not
    // move on to the next match while the present one still fits.
    QCOMPARE(view->selectedRange(), ULTextRange({0, 2}));
    QCOMPARE(bar->matchCount(), 4);
    QTest::keyClicks(bar->searchField(), QStringLiteral("r"));
    QCOMPARE(view->selectedRange(), ULTextRange({0, 3}));
    QTest::keyClicks(bar->searchField(), QStringLiteral("i"));
    QCOMPARE(bar->matchCount(), 2);
    QTest::keyClick(bar->searchField(), Qt::Key_Return);
    QCOMPARE(view->selectedRange(), ULTextRange({23, 4}));
    // Past the last match the search wraps to the first.
    QTest::keyClick(bar->searchField(), Qt::Key_Return);
    QCOMPARE(view->selectedRange(), ULTextRange({0, 4}));
    // Shift+Return searches backwards. From the first match it wraps to the last one, the mirror
    // of the step before.
    QTest::keyClick(bar->searchField(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(view->selectedRange(), ULTextRange({23, 4}));

    // Put in place before the letters that end all matches, so the single beep expected below also
    // shows that typing them made no sound; the Return did.
    BeepCounter beeps;
    QTest::keyClicks(bar->searchField(), QStringLiteral("zz"));
    QCOMPARE(bar->matchCount(), 0);
    QTest::keyClick(bar->searchField(), Qt::Key_Return);
    QCOMPARE(beeps.count, 1);

    // Escape has three effects: the bar closes, the focus goes back to the page, and the
    // highlights of the matches are removed from the text.
    QTest::keyClick(bar->searchField(), Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QVERIFY(view->hasFocus());
    QVERIFY(view->extraSelections().isEmpty());
}

void TestPageTextView::findBarReplaces()
{
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    ULFindBar *bar = shown.editor->findBar();
    const QString text = QStringLiteral("chat, Chat et chaton");
    shown.editor->setText(text, QUrl());
    view->setFocus();
    // The shortcut is sent to the view, which must have the focus, and it opens the bar with its
    // replacement row showing.
    QTest::keySequence(view, QKeySequence::Replace);
    QVERIFY(bar->isReplaceShown());
    bar->setSearchText(QStringLiteral("chat"));
    bar->setReplacementText(QStringLiteral("chien"));
    // Replaces the match that is selected and moves on to the next. "chien, " is 7 characters
    // long, so "Chat" is now selected at 7.
    bar->replace();
    QCOMPARE(shown.editor->text(), QStringLiteral("chien, Chat et chaton"));
    QCOMPARE(view->selectedRange(), ULTextRange({7, 4}));
    // Matching ignores case and takes parts of words, and the replacement goes in exactly as
    // written: "Chat" becomes "chien" and "chaton" becomes "chienon".
    bar->replaceAll();
    QCOMPARE(shown.editor->text(), QStringLiteral("chien, chien et chienon"));
    // The whole replacement is one step of the history.
    view->undo();
    QCOMPARE(shown.editor->text(), QStringLiteral("chien, Chat et chaton"));
    view->undo();
    QCOMPARE(shown.editor->text(), text);
}

void TestPageTextView::misspelledWordsAreUnderlined()
{
    ULSpellChecker *french = ULSpellChecker::forLanguage(QStringLiteral("fr"));
    if (!french->isAvailable())
        QSKIP("no French dictionary (hunspell-fr) on this machine");
    QCOMPARE(french->dictionaryTag(), QStringLiteral("fr_FR"));
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    ULSpellingUnderliner *spelling = view->spelling();
    // A made-up word that the dictionary will hardly contain, different on each run because it is
    // taught to the checker further down.
    const QString invented = QStringLiteral("zq") + randomLetters(8);
    // The word starts at 19, after 18 characters and an underscore. The marks must leave out the
    // underscores around it and pass over "l’homme", with its curly apostrophe, and "12e".
    shown.editor->setText(QStringLiteral("Il était une fois _%1_ et l’homme 12e.").arg(invented),
                          QUrl());
    // Checks at once, so the marks can be compared on the next line without waiting for a timer.
    spelling->checkNow();
    QCOMPARE(spelling->underlinedWords(), QList<ULTextRange>({{19, int(invented.size())}}));
    QVERIFY(spelling->misspelledWordAt(20).has_value());
    QVERIFY(!spelling->misspelledWordAt(3).has_value());
    QVERIFY(!spelling->suggestions(QStringLiteral("maisson")).isEmpty());
    // The list kept by the underliner and the formats really drawn are held separately, so both
    // are compared; either could fall behind the other.
    QCOMPARE(wavyUnderlines(view), QList<ULTextRange>({{19, int(invented.size())}}));
    // The marks are drawn with the text, not as selections laid over it.
    QVERIFY(view->extraSelections().isEmpty());

    // The word being typed waits until the caret leaves it.
    view->setFocus();
    view->moveCursor(QTextCursor::End);
    // The caret touches the end of the new word, so the check that follows still counts just the
    // first one. The space typed afterwards moves the caret away and the count becomes two.
    QTest::keyClicks(view, QStringLiteral(" xkcdq"));
    spelling->checkNow();
    QCOMPARE(spelling->underlinedWords().size(), 1);
    QTest::keyClicks(view, QStringLiteral(" "));
    spelling->checkNow();
    QCOMPARE(spelling->underlinedWords().size(), 2);
    QCOMPARE(wavyUnderlines(view), spelling->underlinedWords());

    // Learning removes the marks without another call to checkNow, and the checker for the
    // language then accepts the word too. The word still marked is "xkcdq".
    spelling->learn(invented);
    QCOMPARE(spelling->underlinedWords().size(), 1);
    QCOMPARE(wavyUnderlines(view), spelling->underlinedWords());
    QVERIFY(french->isCorrect(invented));
}

// The words of the notebook's titles, as written and capitalised, take the marks away from the
// lines already checked; the same words again check nothing.
void TestPageTextView::notebookWordsAreNotMisspelt()
{
    if (!ULSpellChecker::forLanguage(QStringLiteral("fr"))->isAvailable())
        QSKIP("no French dictionary (hunspell-fr) on this machine");
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    ULSpellingUnderliner *spelling = view->spelling();
    // The four unknown words are "Kerbrat", "kervenic", "Trévarez" and "zqxwvk"; the last, at 33
    // and 6 letters long, appears in no title.
    shown.editor->setText(QStringLiteral("Kerbrat vit à kervenic. Trévarez zqxwvk."), QUrl());
    spelling->checkNow();
    QCOMPARE(spelling->underlinedWords().size(), 4);
    const QSet<QString> words =
        ULSpellingUnderliner::wordsOfTitles({u"Yann Kerbrat"_qs, u"kervenic"_qs, u"Trévarez"_qs});
    // The title is written "kervenic", yet the set also holds it with a capital, so the name is
    // accepted at the start of a sentence.
    QVERIFY(words.contains(u"Kervenic"_qs));
    // No check is asked for after this call: setting the words must by itself update lines that
    // were checked before.
    spelling->setOwnWords(words);
    QCOMPARE(spelling->underlinedWords(), QList<ULTextRange>({{33, 6}}));
    QCOMPARE(wavyUnderlines(view), spelling->underlinedWords());
}

void TestPageTextView::spellCheckingCanBeSwitchedOff()
{
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    // Asks the view itself, so the test runs with whatever dictionary its language has and is
    // skipped if there is none.
    if (!view->spelling()->isAvailable())
        QSKIP("no dictionary for the interface language");
    shown.editor->setText(QStringLiteral("une fôte"), QUrl());
    view->spelling()->checkNow();
    QCOMPARE(wavyUnderlines(view).size(), 1);
    // Switching off clears the marks at once; the explicit check that follows must not bring them
    // back.
    view->setContinuousSpellCheckingEnabled(false);
    QVERIFY(wavyUnderlines(view).isEmpty());
    view->spelling()->checkNow();
    QVERIFY(wavyUnderlines(view).isEmpty());
    QVERIFY(view->spelling()->underlinedWords().isEmpty());
    // The choice holds for the pages opened afterwards.
    ShownEditor other(false);
    // The second editor reads the choice that the first one stored. It stays stored until cleanup
    // removes the preference.
    QVERIFY(!other.editor->textView()->isContinuousSpellCheckingEnabled());
    // Switched on again, the page is marked again.
    view->setContinuousSpellCheckingEnabled(true);
    view->spelling()->checkNow();
    QCOMPARE(wavyUnderlines(view).size(), 1);
}

void TestPageTextView::longPageIsCheckedWhereItChangesOrIsSeen()
{
    if (!ULSpellChecker::forLanguage(QStringLiteral("fr"))->isAvailable())
        QSKIP("no French dictionary (hunspell-fr) on this machine");
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    // Far more lines than the pane shows, each with a misspelling.
    QStringList lines;
    // All the lines are the same, with "maisson" at 4, so the place of a mark in a line can be
    // worked out from the start of its block.
    for (int i = 0; i < 400; ++i)
        lines.append(QStringLiteral("Une maisson au bord de la mer."));
    shown.editor->setText(lines.join(u'\n'), QUrl());
    view->spelling()->checkNow();
    const qsizetype seen = view->spelling()->underlinedWords().size();
    // A check covers the lines in view and not all 400. The limit of 100 is loose on purpose,
    // since the number of lines that fit depends on the font.
    QVERIFY2(seen > 0 && seen < 100, qPrintable(QString::number(seen)));
    QCOMPARE(wavyUnderlines(view).size(), seen);

    // A word typed marks its own line at once, and no line out of view.
    view->setFocus();
    // The caret is at the start of the page after loading, so the word goes into the first line.
    // The space ends it, which lets it be marked.
    QTest::keyClicks(view, QStringLiteral("zqxw "));
    QCOMPARE(view->spelling()->underlinedWords().size(), seen + 1);
    QVERIFY(view->spelling()->misspelledWordAt(1).has_value());
    const QTextBlock lastLine = view->document()->lastBlock();
    // Position 6 lies inside "maisson", which covers 4 to 10. The last line is still far below the
    // view, so nothing has been marked there.
    QVERIFY(!view->spelling()->misspelledWordAt(lastLine.position() + 6).has_value());

    // The end of the page is checked once it is in view, without waiting for a key.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    // The check after scrolling comes a little later by itself, so the test waits for it and does
    // not call checkNow, which would hide a missing check.
    QTRY_VERIFY(view->spelling()->misspelledWordAt(lastLine.position() + 6).has_value());
    QVERIFY(wavyUnderlines(view).contains(ULTextRange({lastLine.position() + 4, 7})));

    // A line joined to the next keeps the marks of both where they now stand.
    QTextCursor join(lastLine);
    // With the caret at the very start of the last line, Backspace removes the line break before
    // it and joins the two lines.
    view->setTextCursor(join);
    QTest::keyClick(view, Qt::Key_Backspace);
    // The last block is fetched again, because the one held earlier was merged into the line above
    // it.
    const QTextBlock joined = view->document()->lastBlock();
    const QList<ULTextRange> marks = view->spelling()->underlinedWords();
    QVERIFY(marks.contains(ULTextRange({joined.position() + 4, 7})));
    // A line is 30 characters long, so the word at 4 in the second one now stands at 30 + 4 = 34
    // in the joined line.
    QVERIFY(marks.contains(ULTextRange({joined.position() + 34, 7})));
}

void TestPageTextView::menuItemsReachTheText()
{
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    shown.editor->setText(QStringLiteral("Le chat et le chien. Un chat."), QUrl());
    view->setSelectedRange({3, 4});
    // Builds an action carrying what the view reads from a menu item: the name of the command and
    // a tag that tells apart the items sharing it.
    const auto item = [](const char *action, int tag) {
        auto *menuItem = new QAction;
        menuItem->setProperty("ulAction", QByteArray(action));
        menuItem->setProperty("ulTag", tag);
        menuItem->setData(tag);
        return menuItem;
    };
    // The actions have no parent, so the unique pointers delete them at the end of the test.
    std::unique_ptr<QAction> useSelection(item("performFindPanelAction", 7));
    std::unique_ptr<QAction> next(item("performFindPanelAction", 2));
    std::unique_ptr<QAction> previous(item("performFindPanelAction", 3));
    std::unique_ptr<QAction> replace(item("performFindPanelAction", 12));
    // Takes the selected word as the search text without a search field being used; the two calls
    // after it search from the selection, forwards to 24 and back to 3.
    view->performFindPanelAction(useSelection.get());
    QCOMPARE(shown.editor->findBar()->searchText(), QStringLiteral("chat"));
    view->performFindPanelAction(next.get());
    QCOMPARE(view->selectedRange(), ULTextRange({24, 4}));
    view->performFindPanelAction(previous.get());
    QCOMPARE(view->selectedRange(), ULTextRange({3, 4}));
    view->performFindPanelAction(replace.get());
    QVERIFY(shown.editor->findBar()->isVisible());
    QVERIFY(shown.editor->findBar()->isReplaceShown());

    std::unique_ptr<QAction> undo(item("undo", 0));
    // The return value says whether the item can be used. Loading a page leaves nothing to undo,
    // so the answer is no until formatBold has changed the text.
    QVERIFY(!view->validateMenuItem(undo.get()));
    shown.editor->formatBold();
    QVERIFY(view->validateMenuItem(undo.get()));
    std::unique_ptr<QAction> checking(item("toggleContinuousSpellChecking", 0));
    if (view->spelling()->isAvailable()) {
        // For this item, validation also sets the check mark. That is why it is called again after
        // the toggle, before the mark is compared.
        QVERIFY(view->validateMenuItem(checking.get()));
        QCOMPARE(checking->isChecked(), view->isContinuousSpellCheckingEnabled());
        view->toggleContinuousSpellChecking();
        view->validateMenuItem(checking.get());
        QCOMPARE(checking->isChecked(), view->isContinuousSpellCheckingEnabled());

        // Check Document Now goes from word to word, past the end back to the start.
        shown.editor->setText(QStringLiteral("une fôte, puis une otre."), QUrl());
        // Starting at 10, on "puis", the next misspelling is "otre" at 19. The second call finds
        // none after it and goes round to "fôte" at 4.
        view->setSelectedRange({10, 0});
        view->checkSpelling();
        QCOMPARE(view->selectedRange(), ULTextRange({19, 4}));
        view->checkSpelling();
        QCOMPARE(view->selectedRange(), ULTextRange({4, 4}));
    }
}

void TestPageTextView::otherButtonsAreNotSentRound_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("inMargin");
    const QList<QPair<const char *, Qt::MouseButton>> buttons = {
        {"right", Qt::RightButton},    {"middle", Qt::MiddleButton},
        {"back (8)", Qt::BackButton},  {"forward (9)", Qt::ForwardButton},
        {"extra 3", Qt::ExtraButton3}, {"extra 4", Qt::ExtraButton4},
        {"extra 6", Qt::ExtraButton6},
    };
    // Each of the seven buttons is tried in the text and in the margin, 14 rows in all.
    for (const auto &[name, button] : buttons) {
        QTest::addRow("%s in the text", name) << int(button) << false;
        QTest::addRow("%s in the margin", name) << int(button) << true;
    }
}

void TestPageTextView::otherButtonsAreNotSentRound()
{
    QFETCH(int, button);
    QFETCH(bool, inMargin);
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    const QString text = QStringLiteral("Une ligne de texte.\nEt une autre.");
    shown.editor->setText(text, QUrl());
    view->setFocus();
    // Two counters, one at each level: a press ignored by the viewport goes up to the view, and a
    // view handing it back down would drive both counts up without end.
    auto *atViewport = new PressCounter(view->viewport());
    auto *atView = new PressCounter(view);
    // The point is halfway across the left margin, or well inside the text, at the same height of
    // 40 in either case.
    const QPoint point = inMargin ? inWindow(view, QPoint(view->horizontalInset() / 2, 40))
                                  : inWindow(view->viewport(), QPoint(30, 40));
    // Events go to the window and not to a widget, so Qt itself picks the receiver and passes
    // unhandled presses up, as it does with a real mouse.
    QWindow *window = shown.window->windowHandle();
    const auto mouseButton = Qt::MouseButton(button);

    // One press here, two from the double click and one from the last click make the four counted
    // below.
    QTest::mousePress(window, mouseButton, {}, point);
    QTest::mouseRelease(window, mouseButton, {}, point);
    QTest::mouseDClick(window, mouseButton, {}, point);
    QTest::mouseClick(window, mouseButton, {}, point);
    // Four presses, one of them a double click, each delivered once at most (a menu left open
    // takes the next one) and at most once again on its way up from the viewport: none goes
    // round. The margin hands none of these buttons to the text.
    const int sent = 4;
    if (inMargin)
        QCOMPARE(atViewport->presses, 0);
    else
        QVERIFY2(atViewport->presses >= 1 && atViewport->presses <= sent,
                 qPrintable(QString::number(atViewport->presses)));
    QVERIFY2(atView->presses <= sent, qPrintable(QString::number(atView->presses)));
    QCOMPARE(shown.editor->text(), text);
    // The right button must leave a menu open and the others none. It is closed here so that it
    // does not take the input of the next row.
    if (mouseButton == Qt::RightButton) {
        QVERIFY(openMenu());
        openMenu()->close();
    } else {
        QVERIFY(!QApplication::activePopupWidget());
    }
}

void TestPageTextView::leftClickInTheMarginReachesTheText_data()
{
    QTest::addColumn<bool>("leftMargin");
    QTest::addColumn<QString>("how");
    // The selection expected at the end, as a start and a length; length 0 means the click merely
    // placed the caret.
    QTest::addColumn<ULTextRange>("selected");
    // "Première ligne\nDeux" : the second line starts at 15 and ends at 19.
    QTest::newRow("left margin: start of the line") << true << "click" << ULTextRange({15, 0});
    // The click is to the right of "Deux", which ends at 19, so the caret goes to the end of that
    // line and not to its start.
    QTest::newRow("right margin: end of the line") << false << "click" << ULTextRange({19, 0});
    // The drag goes from the left margin of the first line to the right margin of the second,
    // which covers all 19 characters.
    QTest::newRow("drag from the left margin selects") << true << "drag" << ULTextRange({0, 19});
    // The drag goes on, back into the first line, after another button came and went.
    QTest::newRow("drag with a middle click on the way")
        << true << "drag, middle click, drag back" << ULTextRange({0, 8});
}

void TestPageTextView::leftClickInTheMarginReachesTheText()
{
    QFETCH(bool, leftMargin);
    QFETCH(QString, how);
    QFETCH(ULTextRange, selected);
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    shown.editor->setText(QStringLiteral("Première ligne\nDeux"), QUrl());
    // A point of the view at the line of a position of the text, at `x` (the view's own).
    const auto atLine = [&](int position, int x) {
        // The height comes from the caret's rectangle at that position, so the point falls on the
        // right line whatever the font. A negative x asks for the caret's own horizontal place as
        // well.
        QTextCursor cursor(view->document());
        cursor.setPosition(position);
        const QPoint centre = view->viewport()->mapTo(view, view->cursorRect(cursor).center());
        return inWindow(view, QPoint(x < 0 ? centre.x() : x, centre.y()));
    };
    const int x =
        leftMargin ? view->horizontalInset() / 2 : view->width() - view->horizontalInset() / 2;
    // The far end of the drag is always in the right margin, whichever margin the press was in.
    const int right = view->width() - view->horizontalInset() / 2;
    QWindow *window = shown.window->windowHandle();
    if (how == u"click") {
        QTest::mouseClick(window, Qt::LeftButton, {}, atLine(15, x));
    } else {
        QTest::mousePress(window, Qt::LeftButton, {}, atLine(0, x));
        QTest::mouseMove(window, atLine(15, right));
        QPoint end = atLine(15, right);
        if (how != u"drag") {
            // The left button is still held while the middle one is pressed and released; the end
            // of that click must not be taken for the end of the drag.
            QTest::mouseClick(window, Qt::MiddleButton, {}, end);
            // Position 8 is just after "Première", and moving back there shrinks the selection to
            // 0 to 8. The drag is therefore still following the mouse.
            end = atLine(8, -1);
            QTest::mouseMove(window, end);
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, end);
    }
    QCOMPARE(view->selectedRange(), selected);
    // The press has ended: moving over the text afterwards selects nothing more.
    QTest::mouseMove(window, inWindow(view->viewport(), QPoint(5, 5)));
    // If the view still believed the button was down, this move to the top corner of the text
    // would have changed the selection.
    QCOMPARE(view->selectedRange(), selected);
}

void TestPageTextView::wheelInTheMarginScrollsThePage_data()
{
    QTest::addColumn<bool>("leftMargin");
    QTest::newRow("left margin") << true;
    QTest::newRow("right margin") << false;
}

void TestPageTextView::wheelInTheMarginScrollsThePage()
{
    QFETCH(bool, leftMargin);
    ShownEditor shown(false, QSize(1000, 400));
    ULPageTextView *view = shown.editor->textView();
    QStringList lines;
    for (int i = 0; i < 80; ++i)
        lines.append(QStringLiteral("Ligne %1").arg(i));
    shown.editor->setText(lines.join(u'\n'), QUrl());
    QScrollBar *bar = view->verticalScrollBar();
    // The range of the scroll bar is known once the text has been laid out, which may come after
    // setText returns.
    QTRY_VERIFY(bar->maximum() > 0);
    // On the right, the point is measured from the edge of the viewport, halfway into the margin
    // and short of the far edge of the view.
    const QPoint at(leftMargin
                        ? view->horizontalInset() / 2
                        : view->viewport()->geometry().right() + view->horizontalInset() / 2,
                    view->height() / 2);
    // Makes sure the point is in the bare margin. Were the viewport or the scroll bar there, the
    // wheel would really belong to that widget and the test would prove nothing.
    QVERIFY(!view->childAt(at));
    auto turn = [&](int delta) {
        // The pixel delta is left null and the angle is given, as an ordinary mouse wheel does:
        // 120 is one notch, and a negative value goes down the page.
        QWheelEvent wheel(QPointF(at), QPointF(view->mapToGlobal(at)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
    };
    turn(-120);
    QVERIFY(bar->value() > 0);
    // Past either end the scroller gives the wheel back: it goes on up, not round.
    for (int i = 0; i < 60; ++i)
        turn(-120);
    QCOMPARE(bar->value(), bar->maximum());
    // At most 61 turns went down, so 80 turns up are enough to reach the top and go on past it.
    for (int i = 0; i < 80; ++i)
        turn(120);
    QCOMPARE(bar->value(), 0);
}

void TestPageTextView::contextMenuOffersSpelling_data()
{
    // The ways to open the menu are "word", "margin" and "keyboard"; the start says which of the
    // two occurrences is meant.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("wordStart");
    QTest::addColumn<bool>("learn");
    // "Une grande maisson blanche.\nmaisson au bord" : the misspelt words start at 11 and 28.
    QTest::newRow("right click on the word") << "word" << 11 << false;
    // The second occurrence opens its line, right beside the left margin where the click falls.
    QTest::newRow("right click in the margin beside it") << "margin" << 28 << false;
    QTest::newRow("menu key at the caret") << "keyboard" << 11 << false;
    QTest::newRow("right click, then add to the dictionary") << "word" << 11 << true;
}

void TestPageTextView::contextMenuOffersSpelling()
{
    QFETCH(QString, how);
    QFETCH(int, wordStart);
    QFETCH(bool, learn);
    if (!ULSpellChecker::forLanguage(QStringLiteral("fr"))->isAvailable())
        QSKIP("no French dictionary (hunspell-fr) on this machine");
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    // A word learnt stays in the user's list, so the one learnt is new each time.
    const QString word = learn ? QStringLiteral("zq") + randomLetters(5) : u"maisson"_qs;
    // The invented word has 2 + 5 letters, as many as "maisson", so the positions given in the
    // rows hold for both.
    const QString text = QStringLiteral("Une grande %1 blanche.\n%1 au bord").arg(word);
    shown.editor->setText(text, QUrl());
    view->spelling()->checkNow();
    // The menu offers corrections for a word that is marked, so the mark is confirmed first;
    // otherwise a missing menu item would point to the wrong cause.
    QVERIFY(view->spelling()->misspelledWordAt(wordStart + 1).has_value());
    // An invented word may have no suggestion; the real misspelling has some.
    const QStringList suggestions = view->spelling()->suggestions(word);
    QVERIFY(learn || !suggestions.isEmpty());

    view->setFocus();
    QWindow *window = shown.window->windowHandle();
    QTextCursor inWord(view->document());
    // Two characters into the word, so the point taken from the caret lies inside it and not on
    // its edge.
    inWord.setPosition(wordStart + 2);
    const QPoint wordPoint = view->cursorRect(inWord).center();
    if (how == u"word") {
        QTest::mousePress(window, Qt::RightButton, {}, inWindow(view->viewport(), wordPoint));
    } else if (how == u"margin") {
        // Takes its x from the middle of the margin and its y from the word's line, so the menu
        // has to find the word from the line alone.
        const QPoint beside(view->horizontalInset() / 2,
                            view->viewport()->mapTo(view, wordPoint).y());
        QTest::mousePress(window, Qt::RightButton, {}, inWindow(view, beside));
    } else {
        view->setTextCursor(inWord);
        // What the window sends to the focused widget for the menu key.
        const QPoint centre = view->rect().center();
        // The event gives the centre of the view as its position, which is not where the word is.
        // The word must therefore come from the caret.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, centre, view->mapToGlobal(centre));
        QApplication::sendEvent(view, &key);
    }
    QMenu *menu = openMenu();
    QVERIFY(menu);
    // Under the pointer, not at the edge of the column.
    if (how == u"margin")
        QVERIFY2(menu->x() < view->viewport()->mapToGlobal(QPoint()).x(),
                 qPrintable(QString::number(menu->x())));
    const QStringList items = itemTexts(menu);
    const QString learnItem = ULLocalizedString(QStringLiteral("Ajouter au dictionnaire"));
    QVERIFY2(items.contains(learnItem), qPrintable(items.join(u'|')));
    // The suggestions come first, in bold, in the dictionary's order.
    for (int i = 0; i < suggestions.size(); ++i) {
        // value gives an empty string past the end of the list, so a menu that is too short fails
        // this comparison before the action is fetched by index on the next line.
        QCOMPARE(items.value(i), suggestions.at(i));
        QVERIFY(menu->actions().at(i)->font().bold());
    }

    if (learn) {
        // The item is known to exist from the check on the list above, so the result of itemNamed
        // is not null here.
        itemNamed(menu, learnItem)->trigger();
        menu->close();
        QCOMPARE(shown.editor->text(), text);
        // Both occurrences lose their mark, although the menu was opened on the first.
        QVERIFY(view->spelling()->underlinedWords().isEmpty());
    } else {
        menu->actions().first()->trigger();
        menu->close();
        QString expected = text;
        // The replacement covers the chosen occurrence alone; the same misspelling on the other
        // line has to stay as it was.
        expected.replace(wordStart, int(word.size()), suggestions.first());
        QCOMPARE(shown.editor->text(), expected);
    }
}

void TestPageTextView::contextMenuSpeaksTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("titles");
    // A dash stands for a separator, which has no text of its own to compare.
    QTest::newRow("fr") << u"fr"_qs
                        << QStringList{"Annuler", "Rétablir",  "-", "Couper",           "Copier",
                                       "Coller",  "Supprimer", "-", "Tout sélectionner"};
    QTest::newRow("en") << u"en"_qs << QStringList{"Undo",  "Redo",   "-", "Cut",       "Copy",
                                                   "Paste", "Delete", "-", "Select All"};
}

void TestPageTextView::contextMenuSpeaksTheInterfaceLanguage()
{
    QFETCH(QString, language);
    QFETCH(QStringList, titles);
    // The language is changed before the editor is built and put back to French by cleanup, even
    // when a check below fails.
    ULLocalization::setCurrentLanguage(language);
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    shown.editor->setText(QStringLiteral("Bonjour"), QUrl());
    view->setFocus();
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), view->mapToGlobal(QPoint()));
    QApplication::sendEvent(view, &key);
    QMenu *menu = openMenu();
    QVERIFY(menu);
    QStringList items;
    // The text of an item can carry its shortcut after a tab, which varies with the desktop, so
    // just the part before the tab is kept.
    for (const QAction *action : menu->actions())
        items.append(action->isSeparator() ? u"-"_qs : action->text().section(u'\t', 0, 0));
    // Closed before the comparison, since a failed one returns at once and would leave the popup
    // open for the next test.
    menu->close();
    // The standard items, then the spelling switch.
    QCOMPARE(items.mid(0, titles.size()), titles);
}

// The class is declared in a source file, so its generated meta-object code has to be included
// here, after the declaration. The tests below need no more than their declaration in the class to
// be called from it.
UL_EDITOR_TEST_MAIN(TestPageTextView)
#include "tst_pagetextview.moc"

void TestPageTextView::typographyAsTyped_data()
{
    // The columns are the preference, the language of the text, the page as loaded, the characters
    // typed at its end and the whole page expected. In the results, U+202F is the narrow no-break
    // space and U+00A0 the ordinary no-break one.
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    const QString fr = QStringLiteral("fr");
    const QString en = QStringLiteral("en");
    QTest::newRow("off by default")
        << false << fr << QString() << u"Quoi ? l'eau..."_qs << u"Quoi ? l'eau..."_qs;
    QTest::newRow("space before ? made narrow")
        << true << fr << QString() << u"Quoi ?"_qs << u"Quoi\u202f?"_qs;
    QTest::newRow("narrow space put before ! after a word")
        << true << fr << QString() << u"Hélas!"_qs << u"Hélas\u202f!"_qs;
    QTest::newRow("semicolon") << true << fr << QString() << u"Oui ; non"_qs
                               << u"Oui\u202f; non"_qs;
    // The typed space before "?" is turned into the narrow one; the "!" follows a mark and not a
    // word, so no second space is put in.
    QTest::newRow("?! takes one space")
        << true << fr << QString() << u"Quoi ?!"_qs << u"Quoi\u202f?!"_qs;
    QTest::newRow("colon after a space: no-break space")
        << true << fr << QString() << u"Il dit : oui"_qs << u"Il dit\u00a0: oui"_qs;
    QTest::newRow("colon between digits left")
        << true << fr << QString() << u"10:30"_qs << u"10:30"_qs;
    // Both repairs occur in one row: a space is added after the opening guillemet, where none was
    // typed, and the one typed before the closing guillemet is changed.
    QTest::newRow("guillemets") << true << fr << QString() << u"«Oui »"_qs
                                << u"«\u202fOui\u202f»"_qs;
    QTest::newRow("space typed after « is the narrow one")
        << true << fr << QString() << u"« Oui»"_qs << u"«\u202fOui\u202f»"_qs;
    QTest::newRow("apostrophe") << true << fr << QString() << u"l'eau"_qs << u"l\u2019eau"_qs;
    QTest::newRow("ellipsis") << true << fr << QString() << u"Et..."_qs << u"Et\u2026"_qs;
    QTest::newRow("en dash") << true << fr << QString() << u"1914--1918"_qs
                             << u"1914\u20131918"_qs;
    QTest::newRow("em dash") << true << fr << QString() << u"Non---jamais"_qs
                             << u"Non\u2014jamais"_qs;
    // Three hyphens alone on a line stay, whereas the same three between two words become an em
    // dash in the row above.
    QTest::newRow("scene break left")
        << true << fr << u"Fin.\n\n"_qs << u"---"_qs << u"Fin.\n\n---"_qs;
    // Nothing is typed at the end in this row; it is there for the extra step in the test that
    // types inside the front matter.
    QTest::newRow("front matter left")
        << true << fr << u"---\ntitre: Un\n---\n"_qs << QString() << u"---\ntitre: Un\n---\n"_qs;
    // The same "l'eau" is typed inside and outside the backticks, so the row shows both that code
    // is left alone and that correction resumes after it.
    QTest::newRow("code span left")
        << true << fr << QString() << u"`l'eau ?` l'eau"_qs << u"`l'eau ?` l\u2019eau"_qs;
    QTest::newRow("fenced code left")
        << true << fr << u"```\n"_qs << u"a -- b ?"_qs << u"```\na -- b ?"_qs;
    // The dashes, question mark and quotes inside the parentheses stay as typed, while the "?"
    // after the closing one gets its narrow space.
    QTest::newRow("link address left")
        << true << fr << QString() << u"[ici](http://x.fr/a--b?c='d') ?"_qs
        << u"[ici](http://x.fr/a--b?c='d')\u202f?"_qs;
    QTest::newRow("web address left")
        << true << fr << QString() << u"www.x.fr/a?b--c"_qs << u"www.x.fr/a?b--c"_qs;
    QTest::newRow("cross-reference name left")
        << true << fr << QString() << u"[[L'Auberge ?]]"_qs << u"[[L'Auberge ?]]"_qs;
    QTest::newRow("comment left") << true << fr << QString() << u"<!-- note ? -->"_qs
                                  << u"<!-- note ? -->"_qs;
    // A no-break space already typed is the writer's choice and is not exchanged for the narrow
    // one.
    QTest::newRow("no-break space kept")
        << true << fr << QString() << u"Oui\u00a0?"_qs << u"Oui\u00a0?"_qs;
    QTest::newRow("escaped quote left") << true << fr << QString() << u"\\'"_qs << u"\\'"_qs;
    // The language decides the rules: quotes are curled by their place, two hyphens become an en
    // dash, and the space before "?" stays an ordinary one.
    QTest::newRow("English: curly quotes and dashes, no spaces")
        << true << en << QString() << u"'Tis \"fine\" -- why ?"_qs
        << u"\u2018Tis \u201cfine\u201d \u2013 why ?"_qs;
}

void TestPageTextView::typographyAsTyped()
{
    QFETCH(bool, enabled);
    QFETCH(QString, language);
    QFETCH(QString, page);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    // Written before the view is built and for every row, false included, so no row depends on the
    // default value.
    ULPreferences::setValue(QLatin1String(ULPageTextView::TypingTypographyKey), enabled);
    ShownEditor shown(false);
    shown.editor->setTextLanguage(language);
    ULPageTextView *view = shown.editor->textView();
    shown.editor->setText(page, QUrl());
    view->setFocus();
    view->moveCursor(QTextCursor::End);
    // Characters such as the guillemets are typed here, so the helper sends them as text and does
    // not look for a key.
    typeText(view, typed);
    QCOMPARE(view->pageText(), expected);
    if (page.startsWith(u"---"_qs)) {
        // Typing in the front matter's field leaves it as typed.
        QTextCursor cursor(view->document()->findBlockByNumber(1));
        cursor.movePosition(QTextCursor::EndOfBlock);
        view->setTextCursor(cursor);
        typeText(view, u" ; l'a"_qs);
        QCOMPARE(view->pageText(), u"---\ntitre: Un ; l'a\n---\n"_qs);
    }
}

void TestPageTextView::undoTakesBackTheCorrectionFirst()
{
    ULPreferences::setValue(QLatin1String(ULPageTextView::TypingTypographyKey), true);
    ShownEditor shown(false);
    shown.editor->setTextLanguage(QStringLiteral("fr"));
    ULPageTextView *view = shown.editor->textView();
    shown.editor->setText(u"Il dit"_qs, QUrl());
    view->setFocus();
    view->moveCursor(QTextCursor::End);
    // Three corrections are made on the way: the space before the colon, the one after the
    // guillemet and the one before the question mark. The undo that follows concerns the last of
    // them.
    typeText(view, u" : « Oui ?"_qs);
    QCOMPARE(view->pageText(), u"Il dit\u00a0: «\u202fOui\u202f?"_qs);
    // The last correction goes first, the text as typed stays, the caret after it.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(view->pageText(), u"Il dit\u00a0: «\u202fOui ?"_qs);
    // The undone correction replaced one character by another, so the page keeps its length and
    // the caret must still be at its end.
    QCOMPARE(view->textCursor().position(), int(view->pageText().size()));
    // Redo makes the correction again, so the undo after it starts from the same state as the
    // first one did.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(view->pageText(), u"Il dit\u00a0: «\u202fOui\u202f?"_qs);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    // The next key goes on from the text as typed: the undone correction is not made again.
    typeText(view, u"!"_qs);
    // The "!" follows a "?", with an ordinary space still before it. Typing it must not have that
    // space looked at once more.
    QCOMPARE(view->pageText(), u"Il dit\u00a0: «\u202fOui ?!"_qs);
    // Undo again: the "!" and the correction of what came before, one step each.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(view->pageText(), u"Il dit\u00a0: «\u202fOui ?"_qs);
}

void TestPageTextView::pageLinksOfALine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("one link") << u"voir [[Marc Dupont]] ici"_qs << QStringList{u"Marc Dupont"_qs};
    QTest::newRow("two links") << u"[[Yann]] et [[Le phare]]"_qs
                               << QStringList{u"Yann"_qs, u"Le phare"_qs};
    QTest::newRow("title trimmed") << u"[[  Yann ]]"_qs << QStringList{u"Yann"_qs};
    // Brackets holding nothing, or nothing but spaces, give no link, as the title is empty once
    // trimmed.
    QTest::newRow("blank title") << u"[[ ]] et [[]]"_qs << QStringList{};
    QTest::newRow("nested brackets") << u"[[a [b] c]]"_qs << QStringList{};
    // One pair of brackets on each side belongs to the link and the outer ones are text, so the
    // title carries no bracket.
    QTest::newRow("an extra bracket around") << u"[[[Yann]]]"_qs << QStringList{u"Yann"_qs};
    QTest::newRow("not closed") << u"[[Yann] et [[Marc"_qs << QStringList{};
    QTest::newRow("in a code span") << u"`[[Yann]]` et [[Marc]]"_qs << QStringList{u"Marc"_qs};
    // A span opened by two backticks is closed by two; the single one inside is part of the code,
    // so the brackets after it are code as well.
    QTest::newRow("in a code span of two backticks") << u"``a ` [[Yann]]``"_qs << QStringList{};
    QTest::newRow("a backtick never closed is text")
        << u"` [[Yann]]"_qs << QStringList{u"Yann"_qs};
    // One backslash escapes the first bracket and undoes the link. Two are an escaped backslash,
    // which leaves the brackets after them in force.
    QTest::newRow("escaped") << u"\\[[Yann]] et \\\\[[Marc]]"_qs << QStringList{u"Marc"_qs};
    QTest::newRow("a link to a web page is none") << u"[Yann](http://x.fr)"_qs << QStringList{};
}

void TestPageTextView::pageLinksOfALine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, titles);
    QStringList found;
    for (const ULPageMarkup::PageLink &link : ULPageMarkup::pageLinksIn(line)) {
        // The range must cover the link with its brackets on both sides. The title is searched for
        // inside it, not compared with it, because spaces around the title are trimmed.
        const QString spelt = line.mid(link.range.location, link.range.length);
        QVERIFY(spelt.startsWith(u"[[") && spelt.endsWith(u"]]") && spelt.contains(link.title));
        found.append(link.title);
    }
    QCOMPARE(found, titles);
}

// Ctrl+click, Ctrl+Return and the context menu follow a link; a plain click places the caret,
// and a link in a fenced code block is text.
void TestPageTextView::pageLinkIsFollowedWithCtrl()
{
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    // The second link looks the same but lies inside a code fence, which its own line does not
    // show: it takes the line above to tell.
    const QString text = u"Il vit [[Yann]] au port.\n```\n[[Code]]\n```"_qs;
    shown.editor->setText(text, QUrl());
    view->setFocus();
    QSignalSpy followed(shown.editor, &ULEditorView::pageLinkActivated);
    QWidget *viewport = view->viewport();
    // Gives the point one pixel to the right of the caret's middle, so that it falls on the
    // character after the position and not on the boundary between two.
    const auto pointAt = [&](int position) {
        QTextCursor cursor(view->document());
        cursor.setPosition(position);
        return view->cursorRect(cursor).center() + QPoint(1, 0);
    };
    const QPoint onLink = pointAt(int(text.indexOf(u"Yann")) + 1);
    const QPoint onText = pointAt(int(text.indexOf(u"port")) + 1);
    const QPoint inCode = pointAt(int(text.indexOf(u"Code")) + 1);
    // The event is built by hand because Ctrl has to be part of it while no button is pressed; it
    // is sent to the viewport, whose cursor shape is then read.
    const auto move = [&](QPoint at, Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
                          Qt::NoButton, modifiers);
        QApplication::sendEvent(viewport, &event);
    };

    move(onLink, Qt::NoModifier);
    QCOMPARE(viewport->cursor().shape(), Qt::IBeamCursor);
    move(onLink, Qt::ControlModifier);
    QCOMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);
    // Moving off the link with Ctrl still held must restore the text cursor, so the hand from the
    // step before cannot linger.
    move(onText, Qt::ControlModifier);
    QCOMPARE(viewport->cursor().shape(), Qt::IBeamCursor);
    move(inCode, Qt::ControlModifier);
    QCOMPARE(viewport->cursor().shape(), Qt::IBeamCursor);

    // A plain click on the link, then Ctrl clicks in the code and on ordinary text: none of the
    // three may send the signal.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, onLink);
    QCOMPARE(followed.count(), 0);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, inCode);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, onText);
    QCOMPARE(followed.count(), 0);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, onLink);
    QCOMPARE(followed.count(), 1);
    // Taking the entry out empties the spy, so the next count of one stands for a new signal.
    QCOMPARE(followed.takeFirst().first().toString(), u"Yann"_qs);

    // From the keyboard: Ctrl+Return with the caret in the link, and the context menu.
    view->setSelectedRange({int(text.indexOf(u"Yann")) + 2, 0});
    QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(followed.count(), 1);
    QCOMPARE(followed.takeFirst().first().toString(), u"Yann"_qs);
    // Ctrl+Return on a link is used up by following it: no line break may be left in the page.
    QCOMPARE(shown.editor->text(), text);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), view->mapToGlobal(QPoint()));
    QApplication::sendEvent(view, &key);
    QMenu *menu = openMenu();
    QVERIFY(menu);
    // value gives null when the menu is empty, where at would stop the program. The item that
    // opens the link is expected first, ahead of the standard ones.
    QAction *open = menu->actions().value(0);
    QCOMPARE(open->text(), u"Ouvrir « Yann »"_qs);
    open->trigger();
    menu->close();
    QCOMPARE(followed.count(), 1);
    QCOMPARE(followed.takeFirst().first().toString(), u"Yann"_qs);

    // Elsewhere the menu has no such item, and Ctrl+Return follows nothing.
    view->setSelectedRange({int(text.indexOf(u"port")), 0});
    QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(view, &key);
    menu = openMenu();
    QVERIFY(menu);
    // The texts are joined so that a single search covers the whole menu, whatever title the item
    // might have named.
    QVERIFY(!itemTexts(menu).join(u'|').contains(u"Ouvrir"));
    menu->close();
    QCOMPARE(followed.count(), 0);
}
