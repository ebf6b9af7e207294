// The open page and other programs, in the window: a page changed outside is shown anew where
// the writer was, a change on both sides keeps both texts and says so, a page gone outside is
// asked about, and a page that must not be written opens read-only with a notice.
#include "ULErrorCode.h"
#include "ULNotebookHistory.h"
#include "ULNoticeBar.h"
#include "ULPageSession.h"
#include "WindowTestSupport.h"
#include "history/ULWindowHistory.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>

#include <unistd.h>

using namespace WindowTest;

namespace {

// The tests count on f.open() showing this chapter, as they compare the editor with this file
// straight away. Rows and notices call it "L'arrivée", without the "01 - ".
const char *const Arrivee = "Livre/01 - L'arrivée.md";

// Gives false when the mode could not be set, so that callers stop at the setup instead of testing
// a file that is still writable. chmod takes bytes, hence encodeName for a path with accents.
bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

// The tests play the other program themselves: they write, remove or rename the file under an open
// window, then let the event loop turn in QTRY_ checks until the window has noticed. Those checks
// wait for a state, while the fixed qWait calls give something unwanted the time to happen.
class tst_PageSafety : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setUpApplication();
        // Set before any window is opened, as it holds for new windows. It is kept short so that
        // the fixed waits of 300 and 400 ms further down last longer than an autosave takes to
        // come due.
        ULProjectWindowController::setAutosaveDelayForNewWindows(100);
    }
    // Runs before each test and each data row, so the row of readOnlyPage that switches to English
    // leaves nothing behind for tests that compare French wording.
    void init() { ULLocalization::setCurrentLanguage(QStringLiteral("fr")); }

    void reloadKeepsCaretAndScroll();
    void changedOnBothSidesKeepsBoth();
    void pageGoneOutside_data();
    void pageGoneOutside();
    void backgroundProblemTakesNoKeys_data();
    void backgroundProblemTakesNoKeys();
    void readOnlyPage_data();
    void readOnlyPage();
};

void tst_PageSafety::reloadKeepsCaretAndScroll()
{
    AlertRecorder alerts;
    Fixture f;
    QByteArray text = "# L'arrivée\n";
    // Enough lines to overflow the view: a page that fits would have a scroll range of zero, and
    // keeping the scroll would prove nothing.
    for (int line = 1; line <= 300; ++line)
        text += "Ligne " + QByteArray::number(line) + " du chapitre.\n";
    QVERIFY(writeBytes(f.path(Arrivee), text));
    f.open();
    ULPageTextView *view = f.textView();
    const int caret = f.editorText().indexOf(QStringLiteral("Ligne 150 "));
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(caret);
    view->setTextCursor(cursor);
    // Scrolled after the caret is placed, since placing the caret may itself scroll the view.
    // Halfway down, a jump to either end would show.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    const int scroll = view->verticalScrollBar()->value();
    QVERIFY(scroll > 0);

    // The new line goes after the caret, so the same position in characters is still the same
    // place in the text once it is reloaded.
    QVERIFY(writeBytes(f.path(Arrivee), text + "Une ligne ajoutée ailleurs.\n"));
    QTRY_VERIFY(f.editorText().endsWith(QStringLiteral("Une ligne ajoutée ailleurs.\n")));
    QCOMPARE(view->textCursor().position(), caret);
    QCOMPARE(view->verticalScrollBar()->value(), scroll);
    // Taking in the text from disk is not an edit: neither the page nor the window may count as
    // modified.
    QVERIFY(!f.controller->pageEditor()->isDirty());
    QVERIFY(!f.controller->window()->isWindowModified());

    // Typing goes on from the new text, which is what gets saved.
    typeText(view, QStringLiteral("Z"));
    QTRY_VERIFY(!f.controller->pageEditor()->isDirty());
    QByteArray expected = text + "Une ligne ajoutée ailleurs.\n";
    // The place is looked up again in bytes rather than taken from the caret: the "é" of the
    // heading is one character but two bytes in UTF-8, so the byte offset is one higher than the
    // caret's position.
    expected.insert(expected.indexOf("Ligne 150 "), 'Z');
    QCOMPARE(readBytes(f.path(Arrivee)), expected);
    // Nothing was typed before the outside change arrived, so there was one text to keep and no
    // second page to make.
    QVERIFY(!QFile::exists(f.path("Livre/01 - L'arrivée (autre version).md")));
    QVERIFY(alerts.shown.isEmpty());
}

void tst_PageSafety::changedOnBothSidesKeepsBoth()
{
    AlertRecorder alerts;
    Fixture f;
    f.open();
    f.typeAtEnd(QStringLiteral("Ma fin."));
    const QString mine = f.editorText();
    // Written right after the typing, while the page still holds unsaved text, so that both sides
    // differ from what was opened.
    QVERIFY(writeBytes(f.path(Arrivee), "Leur version\n"));

    ULNoticeBar *notices = f.controller->pageEditor()->noticeBar();
    QTRY_VERIFY(notices->hasNotice(QStringLiteral("otherVersion")));
    QCOMPARE(notices->noticeText(QStringLiteral("otherVersion")),
             QStringLiteral("« L'arrivée » a aussi été modifiée par un autre programme. Rien "
                            "n'a été écrasé : votre texte est enregistré dans la page, et la "
                            "version de l'autre programme est gardée à côté, dans "
                            "« L'arrivée (autre version) »."));
    QVERIFY(alerts.shown.isEmpty());
    // The writer's text keeps the page's own file name, and the other program's bytes go to the
    // new page unaltered.
    QCOMPARE(readBytes(f.path(Arrivee)), mine.toUtf8());
    QCOMPARE(readBytes(f.path("Livre/01 - L'arrivée (autre version).md")),
             QByteArray("Leur version\n"));
    // The new page is in the book, beside the chapter; the chapter stays open.
    const QStringList rows = f.visibleRows();
    // Rows are compared whole, with the two leading spaces that show their depth under the book. A
    // missing chapter gives -1, caught by the next check, which prints all the rows.
    const qsizetype chapter = rows.indexOf(QStringLiteral("  L'arrivée"));
    QVERIFY2(chapter >= 0, qPrintable(rows.join(u'|')));
    // value() gives an empty string past the end, so a missing row fails the comparison instead of
    // reading out of range.
    QCOMPARE(rows.value(chapter + 1), QStringLiteral("  L'arrivée (autre version)"));
    QCOMPARE(f.selectedText(), QStringLiteral("L'arrivée"));
    QCOMPARE(f.editorText(), mine);
    QVERIFY(!f.controller->pageEditor()->isDirty());
}

void tst_PageSafety::pageGoneOutside_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer");
    QTest::newRow("removed, saved again from the notice") << "removed"
                                                          << "notice";
    QTest::newRow("removed, saved again on leaving") << "removed"
                                                     << "leaving";
    QTest::newRow("renamed and changed, not now") << "renamed"
                                                  << "not now";
}

// Met by the autosave, a page gone is told above the text, where it waits for the writer; a
// question comes only when the writer leaves the page or the window.
void tst_PageSafety::pageGoneOutside()
{
    QFETCH(QString, how);
    QFETCH(QString, answer);
    AlertRecorder alerts;
    Fixture f;
    f.open();
    const QString file = f.path(Arrivee);
    f.typeAtEnd(QStringLiteral("à garder"));
    const QString typed = f.editorText();
    if (how == QStringLiteral("removed")) {
        QVERIFY(QFile::remove(file));
    } else {
        QVERIFY(QFile::rename(file, f.path("Livre/01 - Renommé.md")));
        // Renamed and given other bytes, the file matches the open page neither by name nor by
        // text, and the window must treat it as gone, just like a removed one.
        QVERIFY(writeBytes(f.path("Livre/01 - Renommé.md"), "Changé aussi\n"));
    }
    ULNoticeBar *notices = f.controller->pageEditor()->noticeBar();
    QTRY_VERIFY(notices->hasNotice(QStringLiteral("missing")));
    QCOMPARE(notices->noticeText(QStringLiteral("missing")),
             QStringLiteral("« L'arrivée » a été renommée ou supprimée par un autre programme : "
                            "son fichier n'est plus dans le dossier. Votre texte est toujours "
                            "affiché."));
    QVERIFY(alerts.shown.isEmpty());
    QVERIFY(f.textView()->hasFocus());
    QVERIFY(!QFile::exists(file));
    // The typed text now exists in the editor alone, so the page must go on counting as unsaved.
    QVERIFY(f.controller->pageEditor()->isDirty());

    if (answer == QStringLiteral("notice")) {
        QPushButton *again = nullptr;
        // The button is found by its French label; if none carries it the pointer stays null and
        // the test stops before the click.
        for (QPushButton *button : notices->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Enregistrer à nouveau"))
                again = button;
        }
        QVERIFY(again);
        QTest::mouseClick(again, Qt::LeftButton);
        QTRY_VERIFY(!f.controller->pageEditor()->isDirty());
        // Saving again makes the file anew under its old name, with the text as it stands in the
        // editor.
        QCOMPARE(readBytes(file), typed.toUtf8());
        QVERIFY(!notices->hasNotice(QStringLiteral("missing")));
        QVERIFY(alerts.shown.isEmpty());
        return;
    }

    // The autosave neither writes nor tells again.
    f.typeAtEnd(QStringLiteral(" encore"));
    // Longer than the autosave delay, so an autosave set off by the new typing has come due before
    // the checks that nothing was written or asked.
    QTest::qWait(400);
    QVERIFY(alerts.shown.isEmpty());
    QVERIFY(!QFile::exists(file));

    const QString question =
        QStringLiteral("« L'arrivée » a été renommée ou supprimée par un autre programme");
    if (answer == QStringLiteral("leaving")) {
        // The first button is "Enregistrer à nouveau", as the list of buttons below confirms; the
        // second, used further down, is "Plus tard".
        alerts.answers = {ULAlert::FirstButton};
        f.clickRow(QStringLiteral("Prologue"));
        QCOMPARE(alerts.messages(), QStringList({question}));
        QCOMPARE(alerts.shown.first().buttons,
                 QStringList({"Enregistrer à nouveau", "Plus tard"}));
        // The text saved on leaving includes what was typed after the file went missing, not just
        // what the first autosave met.
        QCOMPARE(readBytes(file), (typed + QStringLiteral(" encore")).toUtf8());
        QVERIFY(!notices->hasNotice(QStringLiteral("missing")));
        return;
    }

    // Leaving the page asks; answered "not now", the page and its text stay.
    alerts.answers = {ULAlert::SecondButton};
    f.clickRow(QStringLiteral("Prologue"));
    QCOMPARE(alerts.messages(), QStringList({question}));
    QCOMPARE(f.editorText(), typed + QStringLiteral(" encore"));
    // The click on another row was refused: the page stays current under the path of a file that
    // no longer exists.
    QCOMPARE(f.controller->pageEditor()->currentItem()->filePath(), file);

    // So does closing the window, before its own question.
    alerts.answers = {ULAlert::SecondButton, ULAlert::FirstButton}; // not now, "Ne pas fermer"
    QVERIFY(!f.controller->window()->close());
    // The first message, from the click on "Prologue", is skipped. The remaining two come from
    // close(), in this order: the missing file first, then the unsaved text.
    QCOMPARE(alerts.messages().mid(1),
             QStringList({question, QStringLiteral("Fermer sans enregistrer ?")}));
    QVERIFY(!QFile::exists(file));
    QCOMPARE(f.editorText(), typed + QStringLiteral(" encore"));
}

void tst_PageSafety::backgroundProblemTakesNoKeys_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("notice");
    QTest::newRow("a page changed on disk too") << "both changed"
                                                << "otherVersion";
    QTest::newRow("a page gone") << "gone"
                                 << "missing";
    QTest::newRow("a history started afresh") << "history"
                                              << "historyAfresh";
}

// The writer types on while the window meets a problem by itself: every key lands in the page.
// An alert, as a real box does, would take the keyboard until it is closed.
void tst_PageSafety::backgroundProblemTakesNoKeys()
{
    QFETCH(QString, problem);
    QFETCH(QString, notice);
    // The boxes delete themselves when closed and may also go with their parent window. A QPointer
    // then turns null, so the later delete does nothing rather than freeing a box twice.
    QList<QPointer<QWidget>> boxes;
    // Puts up a real box that takes the focus, so that an alert raised here would truly draw the
    // keys away from the page. It uses show(), not exec(), and answers at once, so the test can go
    // on typing while the box is open.
    ULAlert::setRunner([&boxes](const ULAlert &alert, QWidget *parent) {
        auto *box = new QMessageBox(QMessageBox::Warning, QString(), alert.messageText,
                                    QMessageBox::Ok, parent);
        box->setWindowModality(Qt::WindowModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
        box->activateWindow();
        (void)QTest::qWaitForWindowActive(box);
        boxes.append(box);
        return int(ULAlert::FirstButton);
    });
    // Undoes the runner on every way out, failed checks included. It is declared after the list it
    // refers to, so it runs while that list still exists, and before the Fixture, so the window is
    // gone by then.
    const auto restore = qScopeGuard([&boxes] {
        ULAlert::setRunner(nullptr);
        for (const QPointer<QWidget> &box : std::as_const(boxes))
            delete box.data();
    });
    Fixture f;
    f.open();
    const QString file = f.path(Arrivee);
    f.typeAtEnd(QStringLiteral("ENCORE"));
    if (problem == QStringLiteral("both changed")) {
        QVERIFY(writeBytes(file, "Leur version\n"));
    } else if (problem == QStringLiteral("gone")) {
        QVERIFY(QFile::remove(file));
    } else {
        // The signal is emitted directly, which reaches the window's reaction without having to
        // damage a history on disk.
        emit f.controller->windowHistory()->history()->startedAfresh(
            ULError::program(ULErrorCode::HistoryUnavailable, QStringLiteral("illisible")));
    }
    // Either outcome ends the wait: an alert shown instead of the notice then fails in the checks
    // below, with no need to wait for the timeout.
    QTRY_VERIFY(f.controller->pageEditor()->noticeBar()->hasNotice(notice) || !boxes.isEmpty());
    QTest::qWait(50);
    // Typed as the keyboard sends keys: to whatever has the focus now.
    for (const QChar c : QStringLiteral(" TROIS")) {
        // The focus is asked for anew at each letter, as it may move between two of them. With no
        // focus widget the letter is dropped, and the check on the end of the text shows the loss.
        if (QWidget *target = QApplication::focusWidget())
            typeText(target, QString(c));
    }
    QVERIFY2(f.editorText().endsWith(QStringLiteral("ENCORE TROIS")),
             qPrintable(f.editorText().right(40)));
    QVERIFY(boxes.isEmpty());
    ULNoticeBar *notices = f.controller->pageEditor()->noticeBar();
    QVERIFY(notices->isVisible());
    const QList<QWidget *> parts = notices->findChildren<QWidget *>();
    // Covers everything inside the bar, its buttons too: neither Tab nor a click on one of them
    // may take the focus from the text.
    for (const QWidget *part : parts)
        QCOMPARE(part->focusPolicy(), Qt::NoFocus);

    // Closed with the mouse, it is gone.
    QPushButton *close = notices->findChild<QPushButton *>(QStringLiteral("closeNotice"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY(!notices->hasNotice(notice));
    QVERIFY(f.textView()->hasFocus());
}

void tst_PageSafety::readOnlyPage_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("notice");

    QTest::newRow("mode 0444") << "0444"
                               << "fr"
                               << "Lecture seule : ce fichier est protégé en écriture.";
    QTest::newRow("a link out of the notebook, in English")
        << "outside link"
        << "en"
        << "Read-only: this page points to a file outside the notebook, which won't be changed.";
    // The three rows on a file's content or place and the one on its mode concern a single page;
    // the last row concerns the whole notebook, which is why the end of the test expects something
    // else from it.
    QTest::newRow("not text") << "binary"
                              << "fr"
                              << "Lecture seule : ce fichier ne contient pas du texte ; il est "
                                 "laissé tel quel.";
    QTest::newRow("a page too large")
        << "large"
        << "fr"
        << "Lecture seule : cette page dépasse 4 Mo, trop pour l'écrire ici sans tout ralentir ; "
           "seul son début est affiché. Partagez-la en plusieurs pages pour la modifier.";
    QTest::newRow("a notebook that cannot be written")
        << "locked notebook"
        << "fr"
        << "Lecture seule : ce carnet est protégé en écriture (dossier verrouillé ou clé "
           "protégée).";
}

void tst_PageSafety::readOnlyPage()
{
    QFETCH(QString, setup);
    QFETCH(QString, language);
    QFETCH(QString, notice);
    ULLocalization::setCurrentLanguage(language);
    AlertRecorder alerts;
    Fixture f;
    const QString file = f.path(Arrivee);
    QString target = file; // the bytes that must stay as they are
    const QString outside = f.dir.path() + QStringLiteral("/dehors.md");
    QStringList locked;
    if (setup == QStringLiteral("0444")) {
        QVERIFY(setMode(file, 0444));
    } else if (setup == QStringLiteral("outside link")) {
        QVERIFY(writeBytes(outside, "# L'arrivée\n\nÀ quelqu'un d'autre.\n"));
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::link(outside, file));
        // The link stands under the chapter's name, but the bytes to watch are those of the file
        // it leads to.
        target = outside;
    } else if (setup == QStringLiteral("binary")) {
        // The length is given because the data holds zero bytes: built from the literal alone, the
        // array would stop at the first of them, after 8 bytes instead of 16.
        QVERIFY(writeBytes(file, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
    } else if (setup == QStringLiteral("large")) {
        QByteArray page;
        // Grows the page by whole lines until it has just passed the limit, so the row stays right
        // if the constant changes.
        while (page.size() <= ULPageSession::LargestEditablePage)
            page.append("Une très longue page, ligne après ligne, sans fin.\n");
        QVERIFY(writeBytes(file, page));
    } else {
        // Filled in this case alone, so an empty list further down means that the other pages may
        // still be written.
        locked = QStringList{f.folder};
        for (const char *section : {"Livre", "Personnages", "Lieux", "Fiches", "Notes"})
            locked.append(f.path(QString::fromUtf8(section)));
        // Without the write bit on a folder, files can't be created, renamed or removed in it,
        // even though the pages keep their own modes.
        for (const QString &folder : std::as_const(locked))
            QVERIFY(setMode(folder, 0555));
    }
    // Read once the setup is done but before the window opens, so a change made merely by opening
    // the page would be caught as well.
    const QByteArray before = readBytes(target);
    f.open();
    QLabel *label = f.controller->editorView()->readOnlyNotice();
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), notice);

    // Nothing typed, formatted or tagged reaches the page, and no save is ever tried.
    const QString shown = f.editorText();
    f.typeAtEnd(QStringLiteral("X"));
    QList<QPushButton *> buttons = f.controller->editorView()->formatButtons();
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    QCOMPARE(f.editorText(), shown);
    QVERIFY(!f.controller->editorView()->tagField()->isEnabled());
    QAction bold;
    // The action is known by the name in this property. Refusing it here covers the menu, a way in
    // separate from the format buttons clicked above.
    bold.setProperty("ulAction", QByteArray("formatBold"));
    QVERIFY(!f.controller->editorView()->validateMenuItem(&bold));
    QVERIFY(!f.controller->pageEditor()->isDirty());
    // Three occasions to save are gone through before the bytes are compared: the autosave coming
    // due, the save command, and leaving the page.
    QTest::qWait(300);
    f.send("saveDocument");
    f.clickRow(QStringLiteral("Prologue"));
    QCOMPARE(readBytes(target), before);
    QVERIFY(alerts.shown.isEmpty());

    // A page that may be written is editable again; in a locked notebook none is, and the
    // notice stays the one word about it.
    QCOMPARE(label->isVisible(), !locked.isEmpty());
    f.typeAtEnd(QStringLiteral("Y"));
    // The same split by typing: the "Y" must land in "Prologue" where the label is hidden, and be
    // refused in the locked notebook.
    QCOMPARE(f.editorText().endsWith(u'Y'), locked.isEmpty());
    QVERIFY(alerts.shown.isEmpty());
    // Entries can't be removed from a folder without its write bit, so the bits are given back
    // before the notebook is cleared away.
    for (const QString &folder : std::as_const(locked))
        QVERIFY(setMode(folder, 0755));
}

QTEST_MAIN(tst_PageSafety)
#include "tst_pagesafety.moc"
