/*
 * Drives a token field with real key, mouse and clipboard events and checks its tokens, typed
 * text, selection and signals. The tests that need input build a Field, which shows a window with
 * the token field and a second line edit, gives it the focus and connects a delegate that offers
 * completions and rewrites or refuses tokens. Keys go to whichever widget has the focus, while
 * clicks go to the token field itself, at places read from tokenRect. Signal spies are set up
 * after the initial tokens where the count must leave those out.
 */
#include "ULTokenField.h"
#include "ULTokenFieldDelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Offers the known tags that begin with what is typed, as the notebook window does, and turns
// the tokens it is asked about into the notebook's own spelling of them.
class KnownTags : public ULTokenFieldDelegate
{
public:
    // The order counts: completions are offered in it, and completionListFromTheDelegate reaches
    // "Marc" as the second entry for "ma".
    QStringList known = {QStringLiteral("Marie"), QStringLiteral("Marc"), QStringLiteral("Paris"),
                         QStringLiteral("Été")};
    // Records each substring the field asked about, so that a test can see what was passed on and
    // not just what came back.
    QStringList asked;

    // Matches prefixes without regard to case, so "ma" gives Marie and Marc, and "xyz" gives an
    // empty list. Every known tag begins with an empty string, so blank text would offer them all.
    // The -1 written to selected asks for no preselected entry.
    QStringList tokenFieldCompletions(ULTokenField *, const QString &substring, int,
                                      int *selected) override
    {
        asked.append(substring);
        QStringList offered;
        for (const QString &tag : known) {
            if (tag.startsWith(substring.trimmed(), Qt::CaseInsensitive))
                offered.append(tag);
        }
        *selected = -1;
        return offered;
    }
    // The returned list replaces the one asked about: "ete" in any case comes back as "Été",
    // "interdit" in exactly that spelling is left out, and the rest pass unchanged.
    QStringList tokenFieldShouldAddTokens(ULTokenField *, const QStringList &tokens, int) override
    {
        QStringList added;
        for (const QString &token : tokens) {
            if (token.compare(QStringLiteral("ete"), Qt::CaseInsensitive) == 0)
                added.append(QStringLiteral("Été"));
            else if (token != QLatin1String("interdit"))
                added.append(token);
        }
        return added;
    }
};

// A fresh window for one test. The two child widgets belong to the window and are deleted with it;
// the delegate is a member, so it lasts as long as the test's use of the field.
struct Field
{
    QWidget window;
    ULTokenField *field;
    QLineEdit *next;
    KnownTags delegate;

    Field()
    {
        auto *layout = new QVBoxLayout(&window);
        field = new ULTokenField(&window);
        next = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(next);
        field->setDelegate(&delegate);
        // A short delay keeps the tests quick; the 50 ms wait in completionListFromTheDelegate
        // depends on its being well below that.
        field->setCompletionDelay(10);
        window.resize(500, 80);
        window.show();
        // Focus, and with it typing() and the focus-loss test, works only in an active window,
        // hence the activation and the wait before setFocus.
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowActive(&window);
        field->setFocus();
    }
    // Asked anew at each use, because the focus can move between keys. It gives the widget that
    // really receives the typing, which need not be the token field itself.
    QWidget *typing() const { return QApplication::focusWidget(); }
};

} // namespace

class TestTokenField : public QObject
{
    Q_OBJECT

private slots:
    void endingKeysMakeTokens_data();
    void endingKeysMakeTokens();
    void focusLossMakesAToken();
    void backspaceAtTheStartRemovesTheLastToken();
    void arrowsSelectTokensToRemove();
    void repeatsIgnoringCaseAreDropped();
    void delegateDecidesWhatIsAdded();
    void completionListFromTheDelegate();
    void escapeClosesTheCompletionList();
    void pastedCommasMakeTokens();
    void clickSelectsAndDoubleClickEdits();
    void settingTokensSendsNothing();
    void drawsItsTokens();
    void newTokensAreRedrawnOverTheOld();
};

void TestTokenField::endingKeysMakeTokens_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("endsEditing");
    QTest::addColumn<bool>("focusMoves");
    QTest::newRow("comma") << int(Qt::Key_Comma) << false << false;
    QTest::newRow("Return") << int(Qt::Key_Return) << true << false;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << true << false;
    QTest::newRow("Tab moves on") << int(Qt::Key_Tab) << true << true;
}

void TestTokenField::endingKeysMakeTokens()
{
    QFETCH(int, key);
    QFETCH(bool, endsEditing);
    QFETCH(bool, focusMoves);
    Field f;
    QSignalSpy tokens(f.field, &ULTokenField::tokensChanged);
    QSignalSpy ended(f.field, &ULTokenField::editingFinished);
    QTest::keyClicks(f.typing(), QStringLiteral("  Lyon "));
    QCOMPARE(f.field->typedText(), QStringLiteral("  Lyon "));
    // The comma is sent as a character and the other keys by their code, which is why the two
    // cases are apart.
    if (key == Qt::Key_Comma)
        QTest::keyClick(f.typing(), ',');
    else
        QTest::keyClick(f.typing(), Qt::Key(key));
    // The blanks round "  Lyon " are dropped as the token is made, though the typed text kept them
    // until then.
    QCOMPARE(f.field->tokens(), QStringList{QStringLiteral("Lyon")});
    QCOMPARE(f.field->typedText(), QString());
    QCOMPARE(tokens.count(), 1);
    // Compares whether the signal came at all, not how often.
    QCOMPARE(ended.count() > 0, endsEditing);
    QCOMPARE(f.next->hasFocus(), focusMoves);
}

void TestTokenField::focusLossMakesAToken()
{
    Field f;
    QSignalSpy ended(f.field, &ULTokenField::editingFinished);
    QTest::keyClicks(f.typing(), QStringLiteral("Caen"));
    f.next->setFocus();
    QCOMPARE(f.field->tokens(), QStringList{QStringLiteral("Caen")});
    QCOMPARE(ended.count(), 1);
}

void TestTokenField::backspaceAtTheStartRemovesTheLastToken()
{
    Field f;
    f.field->setTokens({QStringLiteral("un"), QStringLiteral("deux")});
    QSignalSpy tokens(f.field, &ULTokenField::tokensChanged);
    QTest::keyClicks(f.typing(), QStringLiteral("ab"));
    // In the middle of typed text Backspace deletes letters, as anywhere else.
    QTest::keyClick(f.typing(), Qt::Key_Backspace);
    QTest::keyClick(f.typing(), Qt::Key_Backspace);
    QCOMPARE(f.field->tokens().size(), 2);
    // Both letters are gone by now, so this press acts on the tokens and removes "deux" at once,
    // without selecting it first.
    QTest::keyClick(f.typing(), Qt::Key_Backspace);
    QCOMPARE(f.field->tokens(), QStringList{QStringLiteral("un")});
    QTest::keyClick(f.typing(), Qt::Key_Backspace);
    // One press too many: with neither text nor tokens it must do nothing, so the count stays at
    // 2, one for each removed token.
    QTest::keyClick(f.typing(), Qt::Key_Backspace);
    QCOMPARE(f.field->tokens(), QStringList());
    QCOMPARE(tokens.count(), 2);
}

void TestTokenField::arrowsSelectTokensToRemove()
{
    Field f;
    f.field->setTokens({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // With no text typed, Left goes from no selection (-1) to the last token, index 2.
    QTest::keyClick(f.typing(), Qt::Key_Left);
    QCOMPARE(f.field->selectedToken(), 2);
    QTest::keyClick(f.typing(), Qt::Key_Left);
    QTest::keyClick(f.typing(), Qt::Key_Left);
    // The presses before this one reached 1 and 0; this one finds no token further left and stays
    // at 0.
    QTest::keyClick(f.typing(), Qt::Key_Left);
    QCOMPARE(f.field->selectedToken(), 0);
    QTest::keyClick(f.typing(), Qt::Key_Right);
    QCOMPARE(f.field->selectedToken(), 1);
    // Removes "b", the selected token at index 1, and leaves nothing selected instead of passing
    // the selection to a neighbour.
    QTest::keyClick(f.typing(), Qt::Key_Delete);
    QCOMPARE(f.field->tokens(), QStringList({QStringLiteral("a"), QStringLiteral("c")}));
    QCOMPARE(f.field->selectedToken(), -1);
    QTest::keyClick(f.typing(), Qt::Key_Home);
    QCOMPARE(f.field->selectedToken(), 0);
    // Typing leaves the selected token alone and goes on after the tokens.
    QTest::keyClicks(f.typing(), QStringLiteral("z"));
    QCOMPARE(f.field->selectedToken(), -1);
    QCOMPARE(f.field->typedText(), QStringLiteral("z"));
    QCOMPARE(f.field->tokens().size(), 2);
}

void TestTokenField::repeatsIgnoringCaseAreDropped()
{
    Field f;
    // The first spelling wins: "paris" and "PARIS " are dropped once trimmed and compared, and
    // "Lyon" still goes in after them.
    QTest::keyClicks(f.typing(), QStringLiteral("Paris,paris,PARIS ,Lyon,"));
    QCOMPARE(f.field->tokens(), QStringList({QStringLiteral("Paris"), QStringLiteral("Lyon")}));
}

void TestTokenField::delegateDecidesWhatIsAdded()
{
    Field f;
    QSignalSpy tokens(f.field, &ULTokenField::tokensChanged);
    QTest::keyClicks(f.typing(), QStringLiteral("ete,"));
    QCOMPARE(f.field->tokens(), QStringList{QStringLiteral("Été")});
    QTest::keyClicks(f.typing(), QStringLiteral("interdit"));
    // A refused token still empties the typed text, but as the tokens stay the same no second
    // tokensChanged is sent.
    f.field->commitTypedText();
    QCOMPARE(f.field->tokens(), QStringList{QStringLiteral("Été")});
    QCOMPARE(f.field->typedText(), QString());
    QCOMPARE(tokens.count(), 1);
}

void TestTokenField::completionListFromTheDelegate()
{
    Field f;
    QTest::keyClicks(f.typing(), QStringLiteral("ma"));
    // The list opens after the completion delay, so the check is retried until it succeeds.
    QTRY_VERIFY(f.field->isCompletionListVisible());
    QCOMPARE(f.field->visibleCompletions(),
             QStringList({QStringLiteral("Marie"), QStringLiteral("Marc")}));
    QCOMPARE(f.delegate.asked.last(), QStringLiteral("ma"));
    // Nothing is preselected: Return now would take the typed text.
    QCOMPARE(f.field->highlightedCompletion(), -1);
    // From -1, the first Down highlights index 0, "Marie", and the second index 1, "Marc", which
    // Return then takes in place of the typed "ma".
    QTest::keyClick(f.typing(), Qt::Key_Down);
    QTest::keyClick(f.typing(), Qt::Key_Down);
    QCOMPARE(f.field->highlightedCompletion(), 1);
    QTest::keyClick(f.typing(), Qt::Key_Return);
    QCOMPARE(f.field->tokens(), QStringList{QStringLiteral("Marc")});
    QVERIFY(!f.field->isCompletionListVisible());

    QTest::keyClicks(f.typing(), QStringLiteral("xyz"));
    // That a list does not appear cannot be awaited, so the test lets five times the 10 ms delay
    // pass before looking.
    QTest::qWait(50);
    QVERIFY(!f.field->isCompletionListVisible());
    QTest::keyClick(f.typing(), Qt::Key_Return);
    QCOMPARE(f.field->tokens().last(), QStringLiteral("xyz"));
}

void TestTokenField::escapeClosesTheCompletionList()
{
    Field f;
    QTest::keyClicks(f.typing(), QStringLiteral("pa"));
    QTRY_VERIFY(f.field->isCompletionListVisible());
    // Escape gives up the list alone: the typed text stays and no token is made.
    QTest::keyClick(f.typing(), Qt::Key_Escape);
    QVERIFY(!f.field->isCompletionListVisible());
    QCOMPARE(f.field->typedText(), QStringLiteral("pa"));
    QCOMPARE(f.field->tokens(), QStringList());
}

void TestTokenField::pastedCommasMakeTokens()
{
    Field f;
    QApplication::clipboard()->setText(QStringLiteral("Nantes, Brest,, Rennes"));
    QTest::keySequence(f.typing(), QKeySequence::Paste);
    // If nothing at all arrived, the platform's clipboard is taken to be missing and the test is
    // skipped, not failed.
    if (f.field->typedText().isEmpty() && f.field->tokens().isEmpty())
        QSKIP("no clipboard on this platform");
    // A comma ends a token: "Nantes" and "Brest" become tokens, the empty piece between the two
    // commas is dropped, and " Rennes", with no comma after it, stays as typed text with its
    // blank.
    QCOMPARE(f.field->tokens(), QStringList({QStringLiteral("Nantes"), QStringLiteral("Brest")}));
    QCOMPARE(f.field->typedText(), QStringLiteral(" Rennes"));
}

void TestTokenField::clickSelectsAndDoubleClickEdits()
{
    Field f;
    f.field->setTokens({QStringLiteral("Marie"), QStringLiteral("Yann")});
    const QRect second = f.field->tokenRect(1);
    QVERIFY(second.isValid());
    QTest::mouseClick(f.field, Qt::LeftButton, {}, second.center());
    QCOMPARE(f.field->selectedToken(), 1);
    // With a token selected, Backspace removes that one, here "Yann".
    QTest::keyClick(f.typing(), Qt::Key_Backspace);
    QCOMPARE(f.field->tokens(), QStringList{QStringLiteral("Marie")});

    QTest::mouseDClick(f.field, Qt::LeftButton, {}, f.field->tokenRect(0).center());
    QCOMPARE(f.field->tokens(), QStringList());
    QCOMPARE(f.field->typedText(), QStringLiteral("Marie"));
    // Typing gives "Anne" and not "MarieAnne", so the text put back by the double click must be
    // replaced by the first letter.
    QTest::keyClicks(f.typing(), QStringLiteral("Anne"));
    QTest::keyClick(f.typing(), Qt::Key_Return);
    QCOMPARE(f.field->tokens(), QStringList{QStringLiteral("Anne")});
}

void TestTokenField::settingTokensSendsNothing()
{
    Field f;
    QSignalSpy changed(f.field, &ULTokenField::textChanged);
    QSignalSpy tokens(f.field, &ULTokenField::tokensChanged);
    // Tokens set by the program are tidied like typed ones: "A" repeats "a" and the blank one is
    // empty once trimmed, which leaves one token.
    f.field->setTokens({QStringLiteral("a"), QStringLiteral("A"), QStringLiteral(" ")});
    QCOMPARE(f.field->tokens(), QStringList{QStringLiteral("a")});
    QCOMPARE(changed.count(), 0);
    QCOMPARE(tokens.count(), 0);
    // Shows that the spy does hear typing, so the zero above means silence and not a lost
    // connection.
    QTest::keyClicks(f.typing(), QStringLiteral("b"));
    QCOMPARE(changed.count(), 1);
}

void TestTokenField::drawsItsTokens()
{
    Field f;
    f.field->setPlaceholderText(QStringLiteral("Ajoutez des tags"));
    auto *editor = f.field->findChild<QLineEdit *>();
    QCOMPARE(editor->placeholderText(), QStringLiteral("Ajoutez des tags"));
    f.field->setTokens({QStringLiteral("Marie")});
    // With tokens in the field the invitation to add some goes.
    QCOMPARE(editor->placeholderText(), QString());
    // Lets pending layout and paint events run before the picture and the token's place are read.
    QCoreApplication::processEvents();
    const QImage image = f.field->grab().toImage();
    const QRect token = f.field->tokenRect(0);
    const QColor middleLeft = image.pixelColor(token.left() + 3, token.center().y());
    const QColor outside = image.pixelColor(token.right() + 2, 1);
    QVERIFY(middleLeft != outside);
    // QRect::right() is the last column inside the token, so 1 more is the first one past it, and
    // the editor starts 4 pixels after that.
    QCOMPARE(editor->x(), token.right() + 1 + 4);
}

// A tag renamed in every page gives the open page's field its new tokens from outside: the
// field paints the place of the old ones again, so that they are not left on screen.
void TestTokenField::newTokensAreRedrawnOverTheOld()
{
    Field f;
    f.field->setTokens({QStringLiteral("Phare"), QStringLiteral("Marie")});
    QCoreApplication::processEvents();
    const QRect old = f.field->tokenRect(0).united(f.field->tokenRect(1));

    // Gathers the regions of the field's paint events. It returns false so that the events still
    // reach the field and are painted.
    struct PaintWatch : QObject
    {
        QRegion painted;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } watch;
    // Installed once the first tokens have been drawn, so that their painting does not count as
    // the redraw.
    f.field->installEventFilter(&watch);
    f.field->setTokens({QStringLiteral("Phare du Créac’h")});
    // What is left of the old area after taking away the painted parts must be empty. The repaint
    // comes through the event loop and may come in pieces, hence the retries.
    QTRY_VERIFY((QRegion(old) - watch.painted).isEmpty());
}

QTEST_MAIN(TestTokenField)
#include "tst_tokenfield.moc"
