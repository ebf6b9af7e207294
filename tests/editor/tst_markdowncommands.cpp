/*
 * Drives the editor's Markdown commands and its handling of Enter in lists, then compares the
 * resulting text, selection and undo steps with expected values. The two table-driven tests get
 * their rows from a data function of the same name and build a new editor for each row; the others
 * play one short scene each. Ranges are written {start, length} in UTF-16 units, and a length of
 * zero is a caret. The French placeholder words in the expected texts depend on a language setting
 * shared by all tests, so the test that switches it to English puts French back at its end.
 */
#include "EditorTestSupport.h"
#include "ULMarkdownCommands.h"

#include <QPushButton>

// Lets a range travel in a QVariant, which the addColumn and QFETCH calls on ULTextRange columns
// need.
Q_DECLARE_METATYPE(ULTextRange)

namespace {

// A command as the format bar or the menu gives it: the heading's level travels as the tag.
void runCommand(ULEditorView *editor, const QString &command, int tag)
{
    // Living on the stack is enough for the sender: the editor belongs to the calling thread, so
    // invokeMethod runs the slot before it returns.
    QObject sender;
    sender.setProperty("tag", tag);
    const QByteArray slot = command.toLatin1();
    // The slot is looked up by name and argument type at run time. If no slot matches,
    // invokeMethod returns false and the check fails with the name as its message.
    QVERIFY2(QMetaObject::invokeMethod(editor, slot.constData(), Q_ARG(QObject *, &sender)),
             slot.constData());
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order of
// declaration. A slot ending in _data is not a test itself: it fills the table for the slot whose
// name it extends.
class TestMarkdownCommands : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test.
    void initTestCase();
    void commandOnTextView_data();
    void commandOnTextView();
    void whiteSpaceSelectionOnlyBeeps();
    void refusedEditChangesNothing();
    void formatBarButtonsRunTheirCommands();
    void commandsAfterTypingUndoSeparately();
    void englishPlaceholders();
    void enterInListItem_data();
    void enterInListItem();
    void enterTwiceEndsTheList();
};

void TestMarkdownCommands::initTestCase()
{
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
}

void TestMarkdownCommands::commandOnTextView_data()
{
    // The column names and types must match the QFETCH calls in commandOnTextView, which look them
    // up by name.
    QTest::addColumn<QString>("text");
    QTest::addColumn<ULTextRange>("selection");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<ULTextRange>("expectedSelection");

    // Typed parameters let the rows write ranges as plain braces, and the values must be streamed
    // in the order of the columns above.
    const auto row = [](const char *name, const QString &text, ULTextRange selection,
                        const char *command, int tag, const QString &expected,
                        ULTextRange expectedSelection) {
        QTest::newRow(name) << text << selection << QString::fromLatin1(command) << tag << expected
                            << expectedSelection;
    };
    // The placeholder ends up selected without its markers, so typing replaces it: the caret at 3
    // plus two asterisks gives start 5, and "texte en gras" has 13 units.
    row("bold: caret inserts the placeholder", "Il pleut", {3, 0}, "formatBold", 0,
        "Il **texte en gras**pleut", {5, 13});
    // Starts from the previous row's result, so the same command twice in a row takes its markers
    // away again, though the words stay.
    row("bold: markers just outside go", "Il **texte en gras**pleut", {5, 13}, "formatBold", 0,
        "Il texte en graspleut", {3, 13});
    row("bold: wraps a word", "Il pleut fort", {3, 5}, "formatBold", 0, "Il **pleut** fort",
        {5, 5});
    row("bold: markers inside go", "Il **pleut** fort", {3, 9}, "formatBold", 0, "Il pleut fort",
        {3, 5});
    // The range {2, 8} covers one space, "pleut" and two spaces. It shrinks to {3, 5} before the
    // markers go in, which then shift the word to 5.
    row("bold: spaces stay outside", "Il pleut  fort", {2, 8}, "formatBold", 0,
        "Il **pleut**  fort", {5, 5});
    row("bold: caret between markers removes both", "a****b", {3, 0}, "formatBold", 0, "ab",
        {1, 0});
    row("italic: whole text", "mot", {0, 3}, "formatItalic", 0, "_mot_", {1, 3});
    row("strike-through: caret", "x", {1, 0}, "formatStrikethrough", 0, "x~~texte barré~~",
        {3, 11});
    // The blank line gets no number and doesn't use one up, so "trois" is 3. The selection grows
    // from 14 to 23 units, three for each of the three markers.
    row("numbered list: numbers non-empty lines", "un\ndeux\n\ntrois\n", {0, 14},
        "formatNumberedList", 0, "1. un\n2. deux\n\n3. trois\n", {0, 23});
    row("numbered list: toggles off", "1. un\n2. deux\n", {0, 13}, "formatNumberedList", 0,
        "un\ndeux\n", {0, 7});
    // A mixed selection counts as not yet numbered: the bullet is replaced, not kept behind the
    // number, and the plain line gets a number too.
    row("numbered list: bullets become numbers", "- un\ndeux\n", {0, 9}, "formatNumberedList", 0,
        "1. un\n2. deux\n", {0, 13});
    row("bulleted list: caret line only", "- un\n- deux", {2, 0}, "formatBulletList", 0,
        "un\n- deux", {2, 0});
    // Toggling off needs a marker on every selected line; here both have one, and the one without
    // a space counts as well.
    row("quote: marker without space is removed when all marked", "> cite\n>suite", {0, 13},
        "formatQuote", 0, "cite\nsuite", {0, 10});
    row("quote: caret line", "texte", {2, 0}, "formatQuote", 0, "> texte", {7, 0});
    // The second line has no marker, so the command adds instead of removing, and the existing ">"
    // is kept as text after the new one.
    row("quote: marker without space stays behind the new one", ">a\nb", {0, 4}, "formatQuote", 0,
        "> >a\n> b", {0, 8});
    // After a line command a caret lands at the end of its line, wherever it stood before: "##
    // Titre" has 8 units, hence {8, 0}.
    row("heading 2: caret on first line", "Titre\nsuite", {2, 0}, "formatHeading", 2,
        "## Titre\nsuite", {8, 0});
    row("heading 2: same level toggles off", "## Titre", {4, 0}, "formatHeading", 2, "Titre",
        {5, 0});
    row("heading 1: other level replaces", "## Titre", {4, 0}, "formatHeading", 1, "# Titre",
        {7, 0});
    // Levels outside 1 to 6 are clamped to the nearest one.
    row("heading: tag 0 acts as level 1", "Titre", {0, 0}, "formatHeading", 0, "# Titre", {7, 0});
    row("heading: tag 9 acts as level 6", "Titre", {0, 0}, "formatHeading", 9, "###### Titre",
        {12, 0});
    row("heading: empty line unchanged", "a\n\nb", {2, 0}, "formatHeading", 1, "a\n\nb", {2, 0});
    row("quote: empty line unchanged", "a\n\nb", {2, 0}, "formatQuote", 0, "a\n\nb", {2, 0});
    // The range {0, 3} ends right after the line feed, at the start of "deux". That line isn't
    // touched, and the new selection stops before the line feed.
    row("heading: selection ending after a line feed keeps the next line", "un\ndeux", {0, 3},
        "formatHeading", 1, "# un\ndeux", {0, 4});
    // The break needs a blank line above it, so the number of line feeds put in front depends on
    // the text before the caret: two after text, one after a line feed, none at the start.
    row("scene break: after text", "Fin du chapitre", {15, 0}, "formatSeparator", 0,
        "Fin du chapitre\n\n* * *\n\n", {24, 0});
    row("scene break: after a line feed", "Fin\n", {4, 0}, "formatSeparator", 0,
        "Fin\n\n* * *\n\n", {12, 0});
    row("scene break: empty text", "", {0, 0}, "formatSeparator", 0, "* * *\n\n", {7, 0});
    row("link: selection is the label", "voir ici", {5, 3}, "formatLink", 0, "voir [ici](http://)",
        {11, 7});
    row("link: caret inserts the placeholder", "voir ", {5, 0}, "formatLink", 0,
        "voir [texte du lien](http://)", {6, 13});
    // The emoji is a surrogate pair, so it takes length 2 before and after.
    row("bold: astral characters count as two units", "a\U0001F600b", {1, 2}, "formatBold", 0,
        "a**\U0001F600**b", {3, 2});
}

void TestMarkdownCommands::commandOnTextView()
{
    QFETCH(QString, text);
    QFETCH(ULTextRange, selection);
    QFETCH(QString, command);
    QFETCH(int, tag);
    QFETCH(QString, expectedText);
    QFETCH(ULTextRange, expectedSelection);

    ShownEditor shown(false);
    ULEditorView *editor = shown.editor;
    editor->setText(text, QUrl());
    // Focus starts outside the text view, so finding it there later proves that the command moved
    // it.
    editor->tagField()->setFocus();
    ULPageTextView *view = editor->textView();
    view->setSelectedRange(selection);
    // Created after setText, so signals from loading the text are not counted.
    QSignalSpy changes(editor, &ULEditorView::textDidChange);

    runCommand(editor, command, tag);
    QCOMPARE(visibleText(editor->text()), visibleText(expectedText));
    QCOMPARE(view->selectedRange(), expectedSelection);
    // Rows for empty lines expect no change; for them neither a signal nor a move of the focus is
    // asked for.
    if (expectedText != text) {
        QVERIFY(changes.count() >= 1);
        QVERIFY(view->hasFocus());
    }

    // One undo restores both the text and the selection; redo brings the command back.
    view->undo();
    QCOMPARE(visibleText(editor->text()), visibleText(text));
    QCOMPARE(view->selectedRange(), selection);
    // A command that changed nothing leaves no step to redo. The undo above must then leave the
    // loaded text alone.
    if (expectedText != text) {
        view->redo();
        QCOMPARE(visibleText(editor->text()), visibleText(expectedText));
        QCOMPARE(view->selectedRange(), expectedSelection);
    }
}

void TestMarkdownCommands::whiteSpaceSelectionOnlyBeeps()
{
    ShownEditor shown(false);
    BeepCounter beeps;
    const QString text = QStringLiteral("a \t\u00a0\u2028 b");
    shown.editor->setText(text, QUrl());
    // Covers the space, tab, no-break space, line separator and space between the two letters, so
    // trimming leaves nothing to wrap.
    shown.editor->textView()->setSelectedRange({1, 5});
    QSignalSpy changes(shown.editor, &ULEditorView::textDidChange);
    shown.editor->formatBold();
    QCOMPARE(beeps.count, 1);
    QCOMPARE(shown.editor->text(), text);
    QCOMPARE(shown.editor->textView()->selectedRange(), ULTextRange({1, 5}));
    QCOMPARE(changes.count(), 0);
    // The refused command must not leave an empty undo step either.
    QVERIFY(!shown.editor->textView()->document()->isUndoAvailable());
}

void TestMarkdownCommands::refusedEditChangesNothing()
{
    ShownEditor shown(false);
    BeepCounter beeps;
    shown.editor->setText(QStringLiteral("Il pleut"), QUrl());
    // Read-only blocks the edits but not setting the selection from code.
    shown.editor->textView()->setReadOnly(true);
    shown.editor->textView()->setSelectedRange({3, 0});
    shown.editor->formatBold();
    shown.editor->formatSeparator();
    QCOMPARE(shown.editor->text(), QStringLiteral("Il pleut"));
    QCOMPARE(shown.editor->textView()->selectedRange(), ULTextRange({3, 0}));
    // Unlike a selection of white space, a refused edit stays silent.
    QCOMPARE(beeps.count, 0);
}

void TestMarkdownCommands::formatBarButtonsRunTheirCommands()
{
    ShownEditor shown(false);
    shown.editor->setText(QStringLiteral("Titre"), QUrl());
    const QList<QPushButton *> buttons = shown.editor->formatButtons();
    QCOMPARE(buttons.size(), 11);
    // The H2 button carries its level; a click acts on the text and leaves the focus there.
    shown.editor->tagField()->setFocus();
    QTest::mouseClick(buttons.at(1), Qt::LeftButton);
    QCOMPARE(shown.editor->text(), QStringLiteral("## Titre"));
    QVERIFY(shown.editor->textView()->hasFocus());
    // The heading command left the caret at the end of the line, which is why the link lands after
    // "Titre".
    QTest::mouseClick(buttons.at(10), Qt::LeftButton);
    QCOMPARE(shown.editor->text(), QStringLiteral("## Titre[texte du lien](http://)"));
}

void TestMarkdownCommands::commandsAfterTypingUndoSeparately()
{
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    shown.editor->setText(QString(), QUrl());
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("Il pleut"));
    // Selects "pleut". After the italic command the word is still selected inside its markers, so
    // the typed "!" replaces it and gives "Il _!_".
    view->setSelectedRange({3, 5});
    shown.editor->formatItalic();
    QTest::keyClicks(view, QStringLiteral("!"));
    QCOMPARE(shown.editor->text(), QStringLiteral("Il _!_"));

    // Three steps come back one at a time: the typed "!", the italic command, then the eight
    // characters typed at the start as a single step.
    view->undo();
    QCOMPARE(shown.editor->text(), QStringLiteral("Il _pleut_"));
    view->undo();
    QCOMPARE(shown.editor->text(), QStringLiteral("Il pleut"));
    QCOMPARE(view->selectedRange(), ULTextRange({3, 5}));
    view->undo();
    QCOMPARE(shown.editor->text(), QString());
    // Loading a page starts a fresh history: nothing leads back into the previous page.
    shown.editor->setText(QStringLiteral("autre page"), QUrl());
    view->undo();
    QCOMPARE(shown.editor->text(), QStringLiteral("autre page"));
}

void TestMarkdownCommands::englishPlaceholders()
{
    ULLocalization::setCurrentLanguage(QStringLiteral("en"));
    ShownEditor shown(false);
    shown.editor->setText(QStringLiteral("x "), QUrl());
    shown.editor->textView()->setSelectedRange({2, 0});
    shown.editor->formatBold();
    QCOMPARE(shown.editor->text(), QStringLiteral("x **bold text**"));
    // Moves the caret behind the closing markers. The bold placeholder is still selected at this
    // point and would otherwise become the link's label.
    shown.editor->textView()->setSelectedRange({15, 0});
    shown.editor->formatLink();
    QCOMPARE(shown.editor->text(), QStringLiteral("x **bold text**[link text](http://)"));
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
}

void TestMarkdownCommands::enterInListItem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ULTextRange>("selection");
    QTest::addColumn<QString>("expectedText");
    // A plain number is enough, since Enter always leaves a caret and not a selection.
    QTest::addColumn<int>("expectedCaret");

    const auto row = [](const char *name, const QString &text, ULTextRange selection,
                        const QString &expected, int caret) {
        QTest::newRow(name) << text << selection << expected << caret;
    };
    row("dash", "- pain", {6, 0}, "- pain\n- ", 9);
    row("star", "* pain", {6, 0}, "* pain\n* ", 9);
    row("plus", "+ pain", {6, 0}, "+ pain\n+ ", 9);
    row("number with a dot", "1. pain", {7, 0}, "1. pain\n2. ", 11);
    // The number is counted up, not copied digit by digit, so the new marker is one unit longer: 7
    // + 1 + 4 = 12.
    row("number with a parenthesis", "9) pain", {7, 0}, "9) pain\n10) ", 12);
    row("indentation and spacing kept", "Courses\n   -   pain", {19, 0},
        "Courses\n   -   pain\n   -   ", 27);
    row("task: a new unchecked box", "- [x] pain", {10, 0}, "- [x] pain\n- [ ] ", 17);
    row("in a quote: the quote markers kept", "> > 3. pain", {11, 0}, "> > 3. pain\n> > 4. ", 19);
    // The space at the split is dropped, so the new item reads "- blanc" with a single space.
    row("the middle of an item splits it", "- pain blanc", {6, 0}, "- pain\n- blanc", 9);
    // The first item is left without text, yet the list goes on because "blanc" follows the caret.
    row("a selection is replaced", "- pain blanc", {2, 5}, "- \n- blanc", 5);
    // A blank line after the list: what comes next is a paragraph, not the last item's.
    row("an empty item ends the list", "- pain\n- ", {9, 0}, "- pain\n\n", 8);
    row("an empty numbered item ends it", "1. pain\n2. ", {11, 0}, "1. pain\n\n", 9);
    // With no line before it there is nothing to set apart, so only the marker goes and the text
    // becomes empty.
    row("an empty task item ends it", "- [ ] ", {6, 0}, "", 0);
    // Only the list marker is removed. The blank line keeps a bare ">" so that the quote isn't
    // broken, and the caret stands after a new "> ".
    row("an empty item in a quote keeps the quote", "> - pain\n> - ", {13, 0}, "> - pain\n>\n> ",
        13);
    row("an empty item after a blank line: no second one", "- pain\n\n- ", {10, 0}, "- pain\n\n",
        8);
    row("not a list: plain Enter", "pain", {4, 0}, "pain\n", 5);
    row("no space after the marker: plain Enter", "-pain", {5, 0}, "-pain\n", 6);
    // The line begins like a star item, so it has to be recognised as a scene break first.
    row("a scene break is no list", "* * *", {5, 0}, "* * *\n", 6);
    row("the caret before the item's text: plain Enter", "- pain", {1, 0}, "-\n pain", 2);
    // Whether a line is a list item depends on the lines above it: an open fence makes it code,
    // and the next row shows that a closing fence ends this.
    row("inside a fenced code block: plain Enter", "```\n- pain", {10, 0}, "```\n- pain\n", 11);
    row("after a closed fence it is a list again", "```\nx\n```\n- pain", {16, 0},
        "```\nx\n```\n- pain\n- ", 19);
}

// Enter as the writer types it, one undo step that gives back the text and the caret.
void TestMarkdownCommands::enterInListItem()
{
    QFETCH(QString, text);
    QFETCH(ULTextRange, selection);
    QFETCH(QString, expectedText);
    QFETCH(int, expectedCaret);

    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    shown.editor->setText(text, QUrl());
    view->setFocus();
    view->setSelectedRange(selection);
    // A real key event, so the view's own key handling is tested and not a command slot.
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(shown.editor->text(), expectedText);
    QCOMPARE(view->selectedRange(), ULTextRange({expectedCaret, 0}));
    view->undo();
    QCOMPARE(shown.editor->text(), text);
    QCOMPARE(view->selectedRange(), selection);
}

void TestMarkdownCommands::enterTwiceEndsTheList()
{
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    shown.editor->setText(QString(), QUrl());
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("1. pain"));
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, QStringLiteral("lait"));
    QTest::keyClick(view, Qt::Key_Return);
    // The Enter before this one opened an empty item "3. "; this one removes it and leaves the
    // blank line before "Fin".
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, QStringLiteral("Fin"));
    QCOMPARE(shown.editor->text(), QStringLiteral("1. pain\n2. lait\n\nFin"));
    // Shift+Enter stays a plain new paragraph, in a list too.
    shown.editor->setText(QStringLiteral("- pain"), QUrl());
    view->setSelectedRange({6, 0});
    QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(shown.editor->text(), QStringLiteral("- pain\n"));
}

// The moc output included below is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
UL_EDITOR_TEST_MAIN(TestMarkdownCommands)
#include "tst_markdowncommands.moc"
