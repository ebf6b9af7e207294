// The words written, counted in a notebook window as a writer writes: typing, deleting, pasting,
// pages created, trashed or changed by another program, days and midnight under a clock the
// test sets; a journal that cannot be written; the goals' box and the bar beside the count.
#include "ULDayProgressView.h"
#include "ULJournal.h"
#include "ULNoticeBar.h"
#include "ULPageWordCounts.h"
#include "ULWritingDesk.h"
#include "WindowTestSupport.h"
#include "desk/ULGoalsDialog.h"
#include "desk/ULWindowDesk.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>

using namespace WindowTest;

namespace {

// The days of the journal on disk, "2026-12-18:12 2026-12-19:-3", days of zero left out.
QString daysOnDisk(const QString &notebook)
{
    const std::optional<ULJournal::Data> data = ULJournal::read(notebook);
    // A journal that cannot be read gives a text no row expects, so it cannot pass for a journal
    // without words, which gives an empty string.
    if (!data)
        return QStringLiteral("<unreadable>");
    QStringList days;
    // The rows list their days from the earliest to the latest, so the comparison relies on the
    // keys coming in that order.
    for (const QDate &day : data->days.keys()) {
        const qint64 words = ULJournal::wordsWritten(*data, day);
        // A day whose additions and deletions cancel out leaves nothing: three words saved, then
        // their deletion saved, reads as an empty string.
        if (words != 0)
            days.append(day.toString(Qt::ISODate) + u':' + QString::number(words));
    }
    return days.join(u' ');
}

// Counts with a counter and a project built here from the folder, so no running total is shared
// with the window under test. It sees only what has been saved to the pages.
qint64 freshBookTotal(const QString &notebook)
{
    ULPageWordCounts counts;
    return counts.sectionTotal(ULProject(notebook), ULSection::Book);
}

} // namespace

class tst_WritingCount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setUpApplication();
        // The saves are the test's: no autosave lands in the middle of a step.
        ULProjectWindowController::setAutosaveDelayForNewWindows(60000);
    }
    void cleanupTestCase() { ULProjectWindowController::setAutosaveDelayForNewWindows(0); }
    // The tests compare French texts, such as the default title "Chapitre" and the tooltips, so
    // the language is set again before each of them.
    void init() { ULLocalization::setCurrentLanguage(QStringLiteral("fr")); }

    void counting_data();
    void counting();
    void unwritableJournalNeverStopsTheSave();
    void goalsFromTheBox_data();
    void goalsFromTheBox();
    void goalsBoxCancelledChangesNothing();
    void barFollowsTheTypingTowardTheGoal();

private:
    // The time read by the clock that counting() gives to the desk. The clock reads this field at
    // each call, so a "clock" step only has to change it.
    QDateTime m_now;
};

// The texts typed start with a space, which is part of the argument: without it the first word
// would stick to the last one of the page and the count would be one short.
void tst_WritingCount::counting_data()
{
    // Steps, run in order on a window open at "L'arrivée":
    //   type:TEXT at the end of the page   erase:N characters before the end   paste:TEXT
    //   save   open:TITLE (the page left is saved)   clock:ISO time   new (a new chapter)
    //   outside:TEXT appended by another program   trash:TITLE
    QTest::addColumn<QStringList>("steps");
    // An empty string means a journal that reads well and has no day with a net count.
    QTest::addColumn<QString>("days"); // the journal on disk afterwards
    // The message boxes recorded plus the "otherVersion" notice, if it stands above the page: each
    // counts for one.
    QTest::addColumn<int>("alerts");   // what the window had to tell

    QTest::newRow("typing") << QStringList{"type: un deux trois", "save"} << "2026-12-18:3" << 0;
    // " un deux trois" is 1+2+1+4+1+5 = 14 characters, so erase:14 brings the page back exactly to
    // where it started.
    QTest::newRow("typing then deleting before the save counts nothing")
        << QStringList{"type: un deux trois", "erase:14", "save"} << "" << 0;
    // The same 14 characters, but with a save between: the journal first gets 3, then -3, and the
    // day ends at zero.
    QTest::newRow("typing, saved, then deleted and saved: net nothing")
        << QStringList{"type: un deux trois", "save", "erase:14", "save"} << "" << 0;
    QTest::newRow("deleting counts against the day")
        << QStringList{"erase:19", "save"} << "2026-12-18:-3" << 0; // "d'où elle venait."
    QTest::newRow("pasting counts what it brought")
        << QStringList{"paste: sept mots collés depuis un autre texte", "save"} << "2026-12-18:7"
        << 0;
    // No "save" step here: opening Yann saves the two words of the first page, and going back
    // saves the one typed in Yann, 2+1 = 3.
    QTest::newRow("leaving the page saves and counts")
        << QStringList{"type: un deux", "open:Yann", "type: trois", "open:L'arrivée"}
        << "2026-12-18:3" << 0;
    QTest::newRow("a page created is not writing, what is typed in it is")
        << QStringList{"new", "type: un deux", "save"} << "2026-12-18:2" << 0;
    // The words of the trashed page are not taken off the day, which keeps 1+1 = 2. The alert is
    // the question asked before trashing. The page is opened again because the trashed one was
    // selected.
    QTest::newRow("a page trashed is not writing")
        << QStringList{"type: un",       "save",       "trash:La tempête",
                       "open:L'arrivée", "type: deux", "save"}
        << "2026-12-18:2" << 1;
    // The page has no unsaved change when the file grows, so the window takes in the new text
    // first. The count then starts from that text and only "un" is added.
    QTest::newRow("a page changed outside: its words are neither counted nor lost")
        << QStringList{"outside: quatre mots d'ailleurs", "type: un", "save"} << "2026-12-18:1"
        << 0;
    // Here the page has unsaved words when the file grows, so the window keeps its own text. The
    // two words typed count, the three from outside do not, and the alert is the notice of another
    // version.
    QTest::newRow("changed outside while typing: the writer's words against what was read")
        << QStringList{"type: un deux", "outside: trois quatre cinq", "save"} << "2026-12-18:2"
        << 1;
    QTest::newRow("two days") << QStringList{"type: un deux", "save", "clock:2026-12-19T09:00:00",
                                             "type: trois", "save"}
                              << "2026-12-18:2 2026-12-19:1" << 0;
    // Each save falls on its own side of midnight, one minute apart, so each day gets its two
    // words.
    QTest::newRow("midnight during the session")
        << QStringList{"clock:2026-12-18T23:59:30", "type: un deux",      "save",
                       "clock:2026-12-19T00:00:30", "type: trois quatre", "save"}
        << "2026-12-18:2 2026-12-19:2" << 0;
    // Nothing is saved before the clock moves, so the 18th has no entry at all and both words go
    // to the 19th.
    QTest::newRow("typed before midnight, saved after: the day of the save")
        << QStringList{"clock:2026-12-18T23:59:30", "type: un deux", "clock:2026-12-19T00:00:01",
                       "save"}
        << "2026-12-19:2" << 0;
}

// Plays the steps of a row through the widgets, as keys, clicks and commands, then checks the
// journal on disk, the alerts and the running total of the Book. A step that fails its own check
// ends the row there, before a wrong count could hide the cause.
void tst_WritingCount::counting()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, days);
    QFETCH(int, alerts);
    // Declared before the fixture, so it is in place when the window opens and is destroyed after
    // it.
    AlertRecorder recorder;
    Fixture f;
    f.open();
    // The time is set and the clock installed before the first step, otherwise the first words
    // would be counted under the real date.
    m_now = QDateTime(QDate(2026, 12, 18), QTime(10, 0));
    ULWritingDesk *desk = f.controller->windowDesk()->desk();
    desk->setClock([this] { return m_now; });
    QCOMPARE(f.selectedText(), QStringLiteral("L'arrivée"));

    for (const QString &step : steps) {
        const QString verb = step.section(u':', 0, 0);
        // Takes all that follows the first colon, so "clock:2026-12-19T09:00:00" keeps the colons
        // of its time.
        const QString argument = step.section(u':', 1);
        if (verb == u"type") {
            f.typeAtEnd(argument);
        } else if (verb == u"erase") {
            f.textView()->setFocus();
            // The caret may be anywhere after the step before, and Backspace must eat the end of
            // the page.
            f.textView()->moveCursor(QTextCursor::End);
            for (int i = 0; i < argument.toInt(); ++i)
                QTest::keyClick(f.textView(), Qt::Key_Backspace);
        } else if (verb == u"paste") {
            // Goes through the real clipboard and Ctrl+V, so the text enters the page by the path
            // a writer's paste takes.
            QGuiApplication::clipboard()->setText(argument);
            f.textView()->setFocus();
            f.textView()->moveCursor(QTextCursor::End);
            QTest::keyClick(f.textView(), Qt::Key_V, Qt::ControlModifier);
            QVERIFY(f.editorText().endsWith(argument));
        } else if (verb == u"save") {
            QVERIFY(f.controller->pageEditor()->saveCurrentItem());
        } else if (verb == u"open") {
            f.clickRow(argument);
            QCOMPARE(f.selectedText(), argument);
        } else if (verb == u"clock") {
            m_now = QDateTime::fromString(argument, Qt::ISODate);
            QVERIFY(m_now.isValid());
        } else if (verb == u"new") {
            f.send("newChapter");
            QVERIFY(f.titleEditor());
            // Escape leaves the title editor without typing, so the chapter keeps its default
            // title, checked below.
            QTest::keyClick(f.titleEditor(), Qt::Key_Escape);
            // The new page may open only once events have run, and a "type" step that follows
            // needs it to be there.
            QTRY_VERIFY(f.controller->pageEditor()->currentItem());
            QVERIFY(f.controller->pageEditor()->currentItem()->title().startsWith(
                QStringLiteral("Chapitre")));
        } else if (verb == u"outside") {
            const QString file = f.controller->pageEditor()->currentItem()->filePath();
            // Writes the file behind the editor's back: the bytes on disk plus the argument,
            // without what is typed and not yet saved.
            QVERIFY(writeBytes(file, readBytes(file) + argument.toUtf8()));
            // Without unsaved changes the window reloads the page by itself, and the next step
            // must wait for it. With unsaved changes it keeps its text, so there is nothing to
            // wait for.
            if (!f.controller->pageEditor()->isDirty())
                QTRY_VERIFY(f.editorText().endsWith(argument));
        } else if (verb == u"trash") {
            f.clickRow(argument);
            f.send("trashSelectedItem");
            QVERIFY(!f.rowNamed(argument).isValid());
        } else {
            // A misspelt step fails the row instead of being skipped.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
    // The journal is written on its own thread.
    QVERIFY(desk->waitForJournal());
    QCOMPARE(daysOnDisk(f.folder), days);
    // What the window told: a question (the trash), or another version on the next pass,
    // above the page.
    QTRY_COMPARE(recorder.shown.size() + int(f.controller->pageEditor()->noticeBar()->hasNotice(
                                             QStringLiteral("otherVersion"))),
                 alerts);
    // The Book's total kept along the way is the one a fresh count finds.
    QCOMPARE(desk->bookWords(), freshBookTotal(f.folder));
    // Looked up under the clock's present day, which is the day of the last save in every row that
    // expects words. Rows that end without words skip it.
    if (!days.isEmpty())
        QCOMPARE(desk->journal().bookWords(m_now.date()), freshBookTotal(f.folder));
}

// Makes the journal read-only before the window opens, saves the page twice, then makes it
// writable and saves once more. The page must get its text each time, and the journal must catch
// up with all the words.
void tst_WritingCount::unwritableJournalNeverStopsTheSave()
{
    AlertRecorder recorder;
    Fixture f;
    const QString journal = ULJournal::journalPathOfNotebook(f.folder);
    QVERIFY(QDir().mkpath(QFileInfo(journal).path()));
    // A journal that reads well and holds no day, so that only writing it fails.
    QVERIFY(writeBytes(journal, "{\"days\": {}}"));
    QVERIFY(QFile::setPermissions(journal, QFile::ReadOwner));
    f.open();
    ULDayProgressView *bar = f.controller->editorView()->dayProgressView();
    // Without a goal or a warning the bar has nothing to show, so its appearing later can only
    // come from the failed write.
    QVERIFY(!bar->isVisible());

    const QString page = f.controller->pageEditor()->currentItem()->filePath();
    const QByteArray before = readBytes(page);
    // Two saves, to check that a second failure neither blocks the page nor opens a box.
    for (const QString &text : {QStringLiteral(" un deux"), QStringLiteral(" trois")}) {
        f.typeAtEnd(text);
        QVERIFY(f.controller->pageEditor()->saveCurrentItem());
    }
    QCOMPARE(readBytes(page), before + " un deux trois");
    QVERIFY(!f.controller->pageEditor()->isDirty());
    // The failure is known only once the journal's thread has tried to write, so the marks are
    // read after this wait.
    QVERIFY(f.controller->windowDesk()->desk()->waitForJournal());
    // Told once, quietly: no box, a mark beside the count with the reason under it.
    QCOMPARE(recorder.shown.size(), 0);
    QVERIFY(bar->isVisible());
    QVERIFY(bar->hasWarning());
    QVERIFY(!f.controller->windowDesk()->desk()->journalError().isNull());
    QVERIFY(
        bar->toolTip().contains(f.controller->windowDesk()->desk()->journalError().description));
    QVERIFY(bar->toolTip().contains(QStringLiteral("Vos pages, elles, sont bien enregistrées")));
    // The failed writes left the file as it was, neither emptied nor replaced.
    QCOMPARE(readBytes(journal), "{\"days\": {}}");

    // Writable again: the next save writes every word kept meanwhile, and the mark goes.
    QVERIFY(QFile::setPermissions(journal, QFile::ReadOwner | QFile::WriteOwner));
    f.typeAtEnd(QStringLiteral(" quatre"));
    QVERIFY(f.controller->pageEditor()->saveCurrentItem());
    QVERIFY(f.controller->windowDesk()->desk()->waitForJournal());
    // No clock is set in this test, so the words fall on the real date: 2 and 1 kept in memory,
    // then 1 more, make 4.
    QCOMPARE(ULJournal::wordsWritten(*ULJournal::read(f.folder), QDate::currentDate()), qint64(4));
    QVERIFY(!bar->hasWarning());
    // No goal was set, so the bar goes away with the warning that had brought it.
    QVERIFY(!bar->isVisible());
}

namespace {

// Fills the goals' box as a writer would: 80,000 words by 1 June 2027, 750 a day.
void fillGoalsBox(ULGoalsDialog &dialog, bool mouse)
{
    // The book's field has the keyboard first.
    QSpinBox *book = dialog.bookWordsField();
    if (mouse) {
        // The text of a spin box is edited in a line edit it holds, so the click is sent to that
        // child.
        QTest::mouseClick(book->findChild<QLineEdit *>(), Qt::LeftButton);
        // The digits typed next must replace the value already there, not join it.
        book->selectAll();
    } else {
        QCOMPARE(QApplication::focusWidget(), book);
        QTest::keyClick(book, Qt::Key_A, Qt::ControlModifier);
    }
    QTest::keyClicks(book, QStringLiteral("80000"));
    QDateEdit *date = dialog.dateField();
    QVERIFY2(!date->isEnabled(), "a date without a box ticked");
    if (mouse) {
        // A check box answers to clicks on its mark and its text only. The middle of a wide one
        // may be blank, so the click goes near its left edge.
        QTest::mouseClick(dialog.dateCheckBox(), Qt::LeftButton, {},
                          QPoint(6, dialog.dateCheckBox()->height() / 2));
        QVERIFY(date->isEnabled());
        date->setDate(QDate(2027, 6, 1));
    } else {
        // Tab walks from the book's words to the box, Space ticks it, Tab reaches the date.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog.dateCheckBox());
        QTest::keyClick(dialog.dateCheckBox(), Qt::Key_Space);
        QVERIFY(date->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), date);
        // Reached by Tab, the date is selected: the digits fill its sections one by one.
        QTest::keyClicks(date, QStringLiteral("01062027"));
    }
    // "01062027" is read day first: 1 June, not 6 January.
    QCOMPARE(date->date(), QDate(2027, 6, 1));
    QSpinBox *daily = dialog.dailyWordsField();
    if (mouse) {
        QTest::mouseDClick(daily->findChild<QLineEdit *>(), Qt::LeftButton);
        daily->selectAll();
    } else {
        // The year is the last section of the date, so Tab leaves the field here instead of moving
        // to another section.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), daily);
    }
    QTest::keyClicks(daily, QStringLiteral("750"));
    if (mouse) {
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    } else {
        // Return in the last field accepts the box, so the whole path is done without the mouse.
        QTest::keyClick(daily, Qt::Key_Return);
    }
}

} // namespace

void tst_WritingCount::goalsFromTheBox_data()
{
    QTest::addColumn<bool>("mouse"); // or the keyboard alone
    QTest::newRow("keyboard alone") << false;
    QTest::newRow("mouse") << true;
}

void tst_WritingCount::goalsFromTheBox()
{
    QFETCH(bool, mouse);
    AlertRecorder recorder;
    Fixture f;
    f.open();
    bool shown = false;
    // The runner takes the place of the box's own modal run: it shows the box, fills it and hands
    // back the goals, or nothing when the box was not accepted.
    ULGoalsDialog::setRunner([&](ULGoalsDialog &dialog) -> std::optional<ULWritingGoals> {
        dialog.show();
        // Clicks and keys need a window that is really on screen.
        if (!QTest::qWaitForWindowExposed(&dialog))
            return std::nullopt;
        shown = true;
        fillGoalsBox(dialog, mouse);
        if (dialog.result() != QDialog::Accepted)
            return std::nullopt;
        return dialog.goals();
    });
    f.send("editWritingGoals");
    // The runner holds references to the locals of this test, so it is removed as soon as the
    // command is done.
    ULGoalsDialog::setRunner(nullptr);
    QVERIFY(shown);
    // A check that fails in fillGoalsBox() leaves only that function, so the test has to stop here
    // by itself.
    if (QTest::currentTestFailed())
        return;

    const ULWritingGoals expected{80000, QDate(2027, 6, 1), 750};
    QCOMPARE(f.controller->windowDesk()->desk()->goals(), expected);
    QVERIFY(f.controller->windowDesk()->desk()->waitForJournal());
    const std::optional<ULJournal::Data> onDisk = ULJournal::read(f.folder);
    QVERIFY(onDisk);
    QCOMPARE(onDisk->goals, expected);
    ULDayProgressView *bar = f.controller->editorView()->dayProgressView();
    QVERIFY(bar->isVisible());
    QVERIFY(!bar->isReached());
    // French groups thousands with a narrow no-break space, U+202F, so a plain space would not
    // match.
    QVERIFY(bar->toolTip().contains(QStringLiteral("sur 80\u202f000")));
    QVERIFY(bar->toolTip().contains(QStringLiteral("par jour, aujourd'hui compris")));
    QCOMPARE(f.controller->editorView()->wordCountLabel()->toolTip(), bar->toolTip());
    QCOMPARE(recorder.shown.size(), 0);
}

void tst_WritingCount::goalsBoxCancelledChangesNothing()
{
    Fixture f;
    f.open();
    ULGoalsDialog::setRunner([](ULGoalsDialog &dialog) -> std::optional<ULWritingGoals> {
        dialog.show();
        // Something is typed before Escape, so that there is a change to throw away.
        QTest::keyClicks(dialog.bookWordsField(), QStringLiteral("5"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        if (dialog.result() == QDialog::Accepted)
            return dialog.goals();
        return std::nullopt;
    });
    f.send("editWritingGoals");
    ULGoalsDialog::setRunner(nullptr);
    QCOMPARE(f.controller->windowDesk()->desk()->goals(), ULWritingGoals());
    QVERIFY(f.controller->windowDesk()->desk()->waitForJournal());
    // Cancelling must not even create the journal.
    QVERIFY(!QFile::exists(ULJournal::journalPathOfNotebook(f.folder)));
    QVERIFY(!f.controller->editorView()->dayProgressView()->isVisible());
}

void tst_WritingCount::barFollowsTheTypingTowardTheGoal()
{
    Fixture f;
    f.open();
    // The box is never shown here: the runner gives a goal of 4 words a day directly.
    ULGoalsDialog::setRunner([](ULGoalsDialog &) -> std::optional<ULWritingGoals> {
        ULWritingGoals goals;
        goals.dailyWords = 4;
        return goals;
    });
    f.send("editWritingGoals");
    ULGoalsDialog::setRunner(nullptr);
    ULDayProgressView *bar = f.controller->editorView()->dayProgressView();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->fraction(), 0.0);

    // The words count as they are typed, before their save.
    f.typeAtEnd(QStringLiteral(" un deux"));
    // Two words of four. The bar follows the typing with some delay, hence the wait.
    QTRY_COMPARE(bar->fraction(), 0.5);
    QVERIFY(!bar->isReached());
    f.typeAtEnd(QStringLiteral(" trois quatre"));
    QTRY_VERIFY(bar->isReached());
    QCOMPARE(bar->fraction(), 1.0);
    QVERIFY(bar->toolTip().contains(QStringLiteral("Objectif du jour atteint.")));
    QVERIFY(f.controller->pageEditor()->saveCurrentItem());
    // The save moves the words from the page's pending count to the journal. The bar must neither
    // lose them nor count them twice.
    QVERIFY(bar->isReached());
    QVERIFY(f.controller->windowDesk()->desk()->waitForJournal());
    QCOMPARE(ULJournal::wordsWritten(*ULJournal::read(f.folder), QDate::currentDate()), qint64(4));
    // Cut again, the goal is no longer met.
    f.textView()->setFocus();
    f.textView()->moveCursor(QTextCursor::End);
    // " quatre" is 7 characters, so one word goes and 3 of 4 are left, 0.75.
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(f.textView(), Qt::Key_Backspace);
    QTRY_VERIFY(!bar->isReached());
    QCOMPARE(bar->fraction(), 0.75);
    // The bar sits just before the count's text, inside its label.
    QLabel *count = f.controller->editorView()->wordCountLabel();
    QCOMPARE(bar->parentWidget(), count);
    // The text ends at the right edge of the label, so the label's width less the text's width is
    // where the text begins. The bar must end before that.
    QVERIFY(bar->geometry().right() <
            count->width() - count->fontMetrics().horizontalAdvance(count->text()));
}

QTEST_MAIN(tst_WritingCount)
#include "tst_writingcount.moc"
