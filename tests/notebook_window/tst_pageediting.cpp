// The editing cycle: what the paper pane shows, the autosave, the composed page file written
// byte for byte, the tag field, and what happens when a write fails for real.
#include "ULNotebookLock.h"
#include "ULNoticeBar.h"
#include "ULPageLayout.h"
#include "ULPagePlaces.h"
#include "WindowTestSupport.h"
#include "backup/ULNotebookBackups.h"
#include "backup/ULWindowBackups.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>

using namespace WindowTest;

// Drives a real notebook window on a throwaway copy of a notebook, then compares what the window
// shows with the bytes found on disk. A test builds its own Fixture, prepares files before open()
// when the notebook must be read with them, acts through clicks, keys and commands, and checks.
// Where a result must come at once the check is made directly; where it comes through the event
// loop it is retried. The language and the autosave delay outlive a test, so init() resets the
// first and a scope guard the second.
class tst_PageEditing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }
    // Runs before every test and every data row. Most expected messages are French and
    // placeholders() switches the language, so without this a row in English would change the
    // outcome of the tests after it.
    void init() { ULLocalization::setCurrentLanguage(QStringLiteral("fr")); }

    void autosaveTwoSecondsAfterLastChange();
    void leavingPageWritesAtOnce();
    void longPageShowsBeforeItIsLaidOut();
    void undoSurvivesLeavingThePage_data();
    void undoSurvivesLeavingThePage();
    void composedFile_data();
    void composedFile();
    void saveCommand();
    void placeholders_data();
    void placeholders();
    void windowTitleAndEditedMark();
    void tagCompletions_data();
    void tagCompletions();
    void typedTagTakesNotebookSpelling();
    void savedTagsReachTheSidebar();
    void pageChangedOutsideWhileAway();
    void savedWhenWindowStopsBeingKey();
    void readFailureShowsError();
    void writeFailure_data();
    void writeFailure();
    void failedWriteKeepsPageWhenLeaving();
    void closeAfterFailedWrite();
    void closeWritesPage();
    // The place in the text: the caret and the scroll of each page, the page that was open.
    void placeKeptAfterRestart();
    void placeKeptWhenComingBack();
    void reopensOnLastPage_data();
    void reopensOnLastPage();
    void renamedPageKeepsItsPlace();
    void placesNotWrittenWhenReadOnly_data();
    void placesNotWrittenWhenReadOnly();
};

// Two keys one second apart must give a single write, counted from the second key. A timer that
// was not restarted would write about one second after it and fail the 1900 ms check.
void tst_PageEditing::autosaveTwoSecondsAfterLastChange()
{
    Fixture f;
    f.open();
    const QString file = f.path("Livre/01 - L'arrivée.md");
    const QByteArray original = readBytes(file);
    // The file's stamp before any typing. Writes are recognised by a change of stamp, not of
    // content, so rewriting the same bytes would count too.
    const QString stampBefore = fileStamp(file);

    f.typeAtStart(QStringLiteral("A"));
    // Well inside the two seconds even on a loaded machine, so the second key restarts them.
    QTest::qWait(1000);
    f.typeAtStart(QStringLiteral("B"));
    QElapsedTimer sinceSecond;
    sinceSecond.start();

    // Watch every write until well after the autosave is due.
    QStringList stamps;
    QList<QByteArray> contents;
    QString last = stampBefore;
    // Five seconds go well past the two-second delay, so a second, unwanted write has time to show
    // up in the list.
    while (sinceSecond.elapsed() < 5000) {
        QTest::qWait(10);
        const QString stamp = fileStamp(file);
        if (stamp != last) {
            // Only the first write is timed. The stopwatch starts once typeAtStart() has returned,
            // a little after the key itself, so 1900 ms leaves some slack under the real 2000.
            if (stamps.isEmpty())
                QVERIFY2(sinceSecond.elapsed() >= 1900, "written before 2 s had passed");
            stamps.append(stamp);
            contents.append(readBytes(file));
            last = stamp;
        }
    }
    QCOMPARE(stamps.size(), 1);
    // Each key goes in at the very start of the text, so the B typed second stands before the A.
    QCOMPARE(contents.first(), "BA" + original);
    QVERIFY(!f.controller->pageEditor()->isDirty());
}

// A page left with changes is written during the click itself: the file is read straight after it,
// without any retry.
void tst_PageEditing::leavingPageWritesAtOnce()
{
    Fixture f;
    f.open();
    const QString file = f.path("Livre/01 - L'arrivée.md");
    const QByteArray original = readBytes(file);
    f.typeAtStart(QStringLiteral("Z"));
    // Half of the autosave delay is used up here, so the timer is still pending when the page is
    // left.
    QTest::qWait(1000);
    f.clickRow(QStringLiteral("Prologue"));
    QCOMPARE(readBytes(file), "Z" + original);
    const QString stamp = fileStamp(file);
    // The pending autosave went with it.
    QTest::qWait(1500);
    // 1000 ms before the click and 1500 after it make 2.5 s since the key, past the two-second
    // delay. An autosave still armed would have changed the stamp by now.
    QCOMPARE(fileStamp(file), stamp);
    QVERIFY(f.editorText().startsWith(QStringLiteral("# Prologue")));
}

void tst_PageEditing::longPageShowsBeforeItIsLaidOut()
{
    // A notebook whose open page holds 100,000 words: the window comes up with the top of the
    // page laid out, the rest follows.
    Fixture f;
    // One repeat is 99 characters with its two line feeds, so 6700 of them give 663,300, above the
    // floor of 500,000 checked below.
    const QString line = QStringLiteral("Le vent tournait sur la lande et les barques rentraient "
                                        "une à une vers le port, sous un ciel bas.\n\n");
    QVERIFY(writeBytes(f.path("Livre/01 - L'arrivée.md"), line.repeated(6700).toUtf8()));
    // Opened without being shown, so that the event filter is in place before anything is painted.
    f.open(false);
    ULPageTextView *view = f.textView();
    // The cast is not checked at run time: it holds as long as the page view's document uses a
    // ULPageLayout.
    auto *layout = static_cast<ULPageLayout *>(view->document()->documentLayout());
    QVERIFY(view->textLength() > 500000);
    // Notes how many blocks are laid out when the first paint event arrives. An event filter runs
    // before the viewport handles the event, so the count is the one the first painting starts
    // from. The value -1 means no paint yet and keeps later paints from overwriting it.
    struct FirstPaint : QObject
    {
        ULPageLayout *layout;
        int laidOut = -1;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && laidOut < 0)
                laidOut = layout->laidOutBlockCount();
            // The event is passed on, so the page is painted as usual.
            return false;
        }
    } firstPaint;
    firstPaint.layout = layout;
    // The filter sits on the viewport, since that is the widget of a scroll area that receives the
    // paint events of the text.
    view->viewport()->installEventFilter(&firstPaint);
    f.controller->showWindow();
    QTRY_VERIFY(firstPaint.laidOut >= 0);
    QVERIFY(firstPaint.laidOut > 0);
    // Fewer blocks than the document holds proves the window was painted before the layout was
    // over; a layout done in one go would give equal numbers. The count is printed on failure.
    QVERIFY2(firstPaint.laidOut < view->document()->blockCount(),
             qPrintable(QString::number(firstPaint.laidOut)));
    // The rest is laid out from the event loop, which the retry keeps running.
    QTRY_VERIFY(layout->isComplete());
    view->viewport()->removeEventFilter(&firstPaint);
}

// Each row is a way of leaving the page and coming back; the last one is the case where the
// history must be dropped.
void tst_PageEditing::undoSurvivesLeavingThePage_data()
{
    QTest::addColumn<QString>("away");
    // Ctrl+Z on coming back takes the page back to its text before the typing.
    QTest::addColumn<bool>("undoes");
    QTest::newRow("another page, then back") << u"other page"_qs << true;
    QTest::newRow("renamed, another page, then back") << u"rename"_qs << true;
    QTest::newRow("the placeholder of a section, then back") << u"section"_qs << true;
    // The text comes from its file again: the steps typed before belong to another text.
    QTest::newRow("changed by another program while away") << u"changed outside"_qs << false;
}

// Types on a page, leaves it in the way the row names, comes back and presses undo. The file is
// checked as well as the text, because undo has to lead to a page that can be saved back to its
// first bytes.
void tst_PageEditing::undoSurvivesLeavingThePage()
{
    QFETCH(QString, away);
    QFETCH(bool, undoes);
    Fixture f;
    f.open();
    f.clickRow(QStringLiteral("La tempête"));
    QString file = f.path("Livre/02 - La tempête.md");
    const QByteArray original = readBytes(file);
    const QString before = f.editorText();
    f.typeAtEnd(QStringLiteral(" Le vent forcit."));
    // The rename happens while the typed sentence is still in the editor, so both the text and its
    // history must follow the page to its new file name.
    if (away == QLatin1String("rename")) {
        f.send("renameSelectedItem");
        f.titleEditor()->selectAll();
        typeText(f.titleEditor(), QStringLiteral("Le coup de vent"));
        QTest::keyClick(f.titleEditor(), Qt::Key_Return);
        QTRY_COMPARE(f.selectedText(), QStringLiteral("Le coup de vent"));
        file = f.path("Livre/02 - Le coup de vent.md");
    }
    // The section leaves no page open at all, whereas the other rows put another page in the same
    // text view.
    if (away == QLatin1String("section"))
        f.click(f.sectionRow(ULSection::Places));
    else
        f.clickRow(QStringLiteral("Yann"));
    // Leaving has written the page at once; in the rename row it is the file under the new name
    // that holds the sentence.
    QCOMPARE(readBytes(file), original + " Le vent forcit.");
    if (away != QLatin1String("section"))
        f.typeAtEnd(QStringLiteral(" Il attend."));
    // Written while the page is not on screen, so coming back finds a file that differs from the
    // text that was left.
    if (away == QLatin1String("changed outside"))
        QVERIFY(writeBytes(file, original + " Le vent tombe."));
    f.clickRow(away == QLatin1String("rename") ? QStringLiteral("Le coup de vent")
                                               : QStringLiteral("La tempête"));
    // Kept to compare with after the undo, since in the row changed outside undo must not alter
    // it.
    const QString shown = f.editorText();
    // The page's body, after its front matter.
    QVERIFY(QString::fromUtf8(readBytes(file)).endsWith(shown));

    f.textView()->setFocus();
    QTest::keySequence(f.textView(), QKeySequence::Undo);
    // With the text read anew there is nothing to undo: the text stays the same and the page is
    // not marked as changed.
    if (!undoes) {
        QCOMPARE(f.editorText(), shown);
        QVERIFY(!f.controller->pageEditor()->isDirty());
        return;
    }
    QCOMPARE(f.editorText(), before);
    // Saving after the undo must give back the original file byte for byte, front matter included.
    f.send("saveDocument");
    QCOMPARE(readBytes(file), original);
    // The save in between does not cut the history: redo still brings the sentence back.
    QTest::keySequence(f.textView(), QKeySequence::Redo);
    QCOMPARE(f.editorText(), before + " Le vent forcit.");
    // In that row no other page was opened and typed in, so there is no second history to check.
    if (away == QLatin1String("section"))
        return;
    // The other page kept its own history, apart.
    f.clickRow(QStringLiteral("Yann"));
    QVERIFY(f.editorText().endsWith(QStringLiteral(" Il attend.")));
    // Had the two pages shared one history, this undo would act on the steps of the first page and
    // leave the sentence in place.
    QTest::keySequence(f.textView(), QKeySequence::Undo);
    QVERIFY(!f.editorText().contains(QStringLiteral("Il attend")));
}

// Each row gives a page, one edit and the exact bytes expected. An empty "before" means the page
// of the example notebook is used as it stands.
void tst_PageEditing::composedFile_data()
{
    QTest::addColumn<QString>("file");      // relative to the notebook
    QTest::addColumn<QByteArray>("before"); // written first when not empty
    QTest::addColumn<QString>("edit");      // "type:TEXT", "tag:NAME", "untag", "save"
    QTest::addColumn<QByteArray>("after");

    // Read from the example folder itself and not from the notebook under test, so the expected
    // bytes cannot be touched by the edit.
    const QByteArray arrivee =
        readBytes(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple/Livre/01 - L'arrivée.md"));
    QTest::newRow("no front matter: the text alone")
        << "Livre/01 - L'arrivée.md" << QByteArray() << "type:Fin." << arrivee + "Fin.";
    QTest::newRow("first tag on a page without front matter")
        << "Livre/01 - L'arrivée.md" << QByteArray() << "tag:Lyon"
        << "---\ntags: Lyon\n---\n\n" + arrivee;
    // Taking away the last tag leaves the "tags:" line with nothing after it; neither the line nor
    // the block around it is dropped.
    QTest::newRow("only tag removed: empty tags line, type kept in place")
        << "Fiches/Chronologie.md" << QByteArray("---\ntype: fiche\ntags: Tempête\n---\n\nTexte\n")
        << "untag" << QByteArray("---\ntype: fiche\ntags:\n---\n\nTexte\n");
    // The body has no final line feed and none is added: only the block and the gap after it
    // change.
    QTest::newRow("keys written lower case, empty line added after the block")
        << "Personnages/Marie.md" << QByteArray("---\nType: personnage\nTags: Paris\n---\nBody")
        << "tag:Lyon" << QByteArray("---\ntype: personnage\ntags: Paris, Lyon\n---\n\nBody");
    // The expected bytes are the example file with each carriage return and line feed pair turned
    // into a line feed, so a key lost or moved would show as a difference.
    QTest::newRow("line feeds replace carriage returns, extra keys kept in order")
        << "Livre/03 - Le gardien.md" << QByteArray() << "save"
        << readBytes(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple/Livre/03 - Le gardien.md"))
               .replace("\r\n", "\n");
    QTest::newRow("UTF-16 page written back as UTF-8")
        << "Notes/Note UTF-16.md" << QByteArray() << "save"
        << QByteArray("# Note UTF-16\n\nCe fichier vient d'un autre traitement de texte.\n");
    QTest::newRow("Windows-1252 page written back as UTF-8")
        << "Notes/Vieille note.md" << QByteArray() << "save"
        << QByteArray("# Vieille note\n\nÉcrite sous un ancien éditeur : été, hôpital, cœur.\n");
}

// Makes one edit per row and waits for the file to match. The edit is chosen by the prefix of the
// string, and whatever is not "type:", "tag:" or "untag" falls through to the Save command.
void tst_PageEditing::composedFile()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, before);
    QFETCH(QString, edit);
    QFETCH(QByteArray, after);
    Fixture f;
    if (!before.isEmpty())
        QVERIFY(writeBytes(f.path(file), before));
    // The page must be on disk before this, since the notebook is read when it opens.
    f.open();
    // The title is what follows the last " - " of the file name: "01 - L'arrivée" gives
    // "L'arrivée", and "Chronologie", which has no separator, is kept whole.
    const QString title = QFileInfo(file).completeBaseName().section(QStringLiteral(" - "), -1);
    f.clickRow(title);
    // Makes sure the click opened the page of this row; otherwise the edit would go to another
    // file and the comparison would fail for the wrong reason.
    QCOMPARE(f.controller->pageEditor()->currentItem()->filePath(), f.path(file));

    if (edit.startsWith(QStringLiteral("type:"))) {
        f.typeAtEnd(edit.mid(5));
        // Here the write comes from the autosave, so the wait is twice its two-second delay.
        QTRY_VERIFY_WITH_TIMEOUT(!f.controller->pageEditor()->isDirty(), 4000);
    } else if (edit.startsWith(QStringLiteral("tag:"))) {
        f.typeTag(edit.mid(4));
    } else if (edit == QStringLiteral("untag")) {
        QLineEdit *entry = f.tagEntry();
        entry->setFocus();
        // Nothing is typed in the entry, so Backspace acts on the tag in front of it; Return then
        // confirms the field.
        QTest::keyClick(entry, Qt::Key_Backspace);
        QTest::keyClick(entry, Qt::Key_Return);
    } else {
        f.send("saveDocument");
    }
    // Retried, because the rows do not all reach the disk at the same moment.
    QTRY_COMPARE(readBytes(f.path(file)), after);
}

// The Save command writes even an unchanged page, and does nothing when no page is open.
void tst_PageEditing::saveCommand()
{
    Fixture f;
    f.open();
    const QString file = f.path("Livre/01 - L'arrivée.md");
    const QString stamp = fileStamp(file);
    QVERIFY(f.isEnabled("saveDocument"));
    f.send("saveDocument");
    QVERIFY(fileStamp(file) != stamp); // rewritten although nothing changed
    // Selecting a section closes the page, which must also disable the command.
    f.click(f.sectionRow(ULSection::Book));
    QVERIFY(!f.isEnabled("saveDocument"));
    const QStringList before = entries(f.path("Livre"));
    // Called directly, past the disabled command, to show that the method itself does nothing
    // without a page: the list of files in the folder stays the same.
    f.controller->pageEditor()->saveDocument();
    QCOMPARE(entries(f.path("Livre")), before);
}

// The rows cover singular and plural counts, lists with and without content, and the book, which
// speaks of chapters where the other sections speak of items. The number after "section" is an
// index into ULAllSections.
void tst_PageEditing::placeholders_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("newNotebook");
    QTest::addColumn<QString>("select"); // "tag NAME", "tags", "section N", "none"
    QTest::addColumn<QString>("message");

    QTest::newRow("tag on one page, French")
        << "fr" << false << "tag Brest"
        << "Le tag « Brest » est porté par 1 élément.\nChoisissez-en un sous le tag, dans la "
           "liste.";
    QTest::newRow("tag on one page, English")
        << "en" << false << "tag Brest"
        << "The tag “Brest” is on 1 item.\nPick one under the tag, in the list.";
    QTest::newRow("tag on four pages, French")
        << "fr" << false << "tag Le phare"
        << "Le tag « Le phare » est porté par 4 éléments.\nChoisissez-en un sous le tag, dans "
           "la liste.";
    QTest::newRow("tag on two pages, English")
        << "en" << false << "tag Yann"
        << "The tag “Yann” is on 2 items.\nPick one under the tag, in the list.";
    QTest::newRow("tag section with tags, French")
        << "fr" << false << "tags"
        << "Cliquez sur un tag pour voir les éléments qui le portent.";
    QTest::newRow("tag section with tags, English")
        << "en" << false << "tags"
        << "Click a tag to see the items that carry it.";
    QTest::newRow("tag section without tags, French")
        << "fr" << true << "tags"
        << "Aucun tag pour l'instant.\nAjoutez-en dans le champ « Tags », au-dessus du texte "
           "d'une fiche ou d'un chapitre.";
    QTest::newRow("tag section without tags, English")
        << "en" << true << "tags"
        << "No tags yet.\nAdd some in the “Tags” field, above the text of a sheet or a chapter.";
    QTest::newRow("book with pages, French")
        << "fr" << false << "section 0"
        << "Choisissez un chapitre dans la liste,\nou ajoutez-en un avec le + à côté de la "
           "catégorie.";
    QTest::newRow("places with pages, English")
        << "en" << false << "section 2"
        << "Choose an item in the list,\nor add one with the + next to the category.";
    QTest::newRow("empty places, French")
        << "fr" << true << "section 2"
        << "Lieux est encore vide.\nAjoutez un élément avec le + à côté de la catégorie.";
    QTest::newRow("empty places, English")
        << "en" << true << "section 2"
        << "Places is still empty.\nAdd an item with the + next to the category.";
    QTest::newRow("empty book, French")
        << "fr" << true << "section 0"
        << "Le livre est encore vide.\nAjoutez un chapitre avec le + à côté de la catégorie.";
    QTest::newRow("nothing selected, French")
        << "fr" << false << "none"
        << "Choisissez une page dans la liste,\nou ajoutez-en une avec le + d'une catégorie.";
    QTest::newRow("nothing selected, English")
        << "en" << false << "none"
        << "Choose a page in the list,\nor add one with the + next to a category.";
}

// Brings the window to a state with no page open and checks that the placeholder takes the
// editor's place with the right words.
void tst_PageEditing::placeholders()
{
    QFETCH(QString, language);
    QFETCH(bool, newNotebook);
    QFETCH(QString, select);
    QFETCH(QString, message);
    // Set before the Fixture is built, so that the notebook and its window are made in the
    // language of the row.
    ULLocalization::setCurrentLanguage(language);
    Fixture f(newNotebook ? Fixture::NewNotebook : Fixture::Example);
    // The book of a new notebook may already hold pages. They are removed before opening, or the
    // message for an empty book would not be the one shown.
    if (newNotebook && select == QStringLiteral("section 0")) {
        for (const QString &name : entries(f.path("Livre")))
            QVERIFY(QFile::remove(f.path("Livre/" + name)));
    }
    f.open();
    // Clicking a tag also unfolds it, which the message relies on when it tells the user to pick
    // an item under the tag.
    if (select.startsWith(QStringLiteral("tag "))) {
        f.click(f.tagRow(select.mid(4)));
        QVERIFY(f.outline()->isExpanded(f.tagRow(select.mid(4))));
    } else if (select == QStringLiteral("tags")) {
        f.click(f.tagSectionRow());
    } else if (select.startsWith(QStringLiteral("section "))) {
        // For "section 2", mid(8) leaves "2", and the entry at that index is the places section.
        f.click(f.sectionRow(ULAllSections.at(select.mid(8).toInt())));
    } else {
        // An empty sidebar object stands for no selection at all.
        f.controller->sidebar()->selectSidebarObject(ULSidebarObject());
    }
    QVERIFY(!f.controller->pageEditor()->currentItem());
    QVERIFY(f.controller->pageEditor()->placeholderLabel()->isVisible());
    QVERIFY(!f.controller->editorView()->isVisible());
    QCOMPARE(f.controller->pageEditor()->placeholderLabel()->text(), message);
}

void tst_PageEditing::windowTitleAndEditedMark()
{
    Fixture f;
    f.open();
    QWidget *window = f.controller->window();
    // The "[*]" is Qt's own marker: it is where the edited mark is drawn when the window is
    // modified, and windowTitle() returns it as is.
    QCOMPARE(window->windowTitle(), QStringLiteral("[*]Le Phare d'Ouessant — L'arrivée"));
    QVERIFY(!window->isWindowModified());
    f.typeAtEnd(QStringLiteral("x"));
    // The mark comes with the keystroke, before anything is saved.
    QVERIFY(window->isWindowModified());
    f.send("saveDocument");
    QVERIFY(!window->isWindowModified());
    f.click(f.tagSectionRow());
    // With no page open only the notebook's name is left, without the dash.
    QCOMPARE(window->windowTitle(), QStringLiteral("[*]Le Phare d'Ouessant"));
}

void tst_PageEditing::tagCompletions_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("inField");
    QTest::addColumn<QStringList>("completions");
    // The order expected ignores accents: "Été" stands between "Brest" and "Le phare", while a
    // plain comparison of character codes would put it after "Yann".
    QTest::newRow("empty prefix: every tag not in the field")
        << "" << QStringList{"Ouessant", "Tempête"}
        << QStringList{"Brest", "Été", "Le phare", "Yann"};
    QTest::newRow("prefix ignores case and accents")
        << "ete" << QStringList{} << QStringList{"Été"};
    QTest::newRow("spaces and tabs around the prefix")
        << " \tle " << QStringList{} << QStringList{"Le phare"};
    // "Le phare" contains the word but does not begin with it, so nothing is offered.
    QTest::newRow("anchored at the start") << "phare" << QStringList{} << QStringList{};
    // "Tempête" would match the prefix, but the field already holds it in lower case, and case
    // does not make it another tag.
    QTest::newRow("tag in the field, other case, left out")
        << "t" << QStringList{"tempête"} << QStringList{};
}

void tst_PageEditing::tagCompletions()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, inField);
    QFETCH(QStringList, completions);
    Fixture f;
    // Adds a page whose tag has accents, before the notebook is opened, so that the tag is among
    // the known ones.
    QVERIFY(writeBytes(f.path("Notes/Été.md"), "---\ntags: Été\n---\n\n"));
    f.open();
    ULTokenField *field = f.controller->editorView()->tagField();
    field->setTokens(inField);
    // Starts at a value that is not the expected one, so the -1 checked below can only have been
    // set by the call.
    int selected = 5;
    QCOMPARE(f.controller->pageEditor()->tokenFieldCompletions(field, typed, 0, &selected),
             completions);
    QCOMPARE(selected, -1);
}

// A tag typed in another case or without its accents becomes the one the notebook already has, in
// the field and then in the file.
void tst_PageEditing::typedTagTakesNotebookSpelling()
{
    Fixture f;
    QVERIFY(writeBytes(f.path("Notes/Été.md"), "---\ntags: Été\n---\n\n"));
    f.open();
    QCOMPARE(f.controller->pageEditor()->knownTagMatching(QStringLiteral("ETE")), QString("Été"));
    QCOMPARE(f.controller->pageEditor()->knownTagMatching(QStringLiteral("ouessant")),
             QString("Ouessant"));
    // A tag the notebook does not have gives a result that tests as false, not the text that was
    // passed in.
    QVERIFY(!f.controller->pageEditor()->knownTagMatching(QStringLiteral("Paris")));

    f.typeTag(QStringLiteral("ETE"));
    QCOMPARE(f.controller->editorView()->tags(), QStringList({"Été"}));
    // The page had no front matter, so the whole block is new and stands at the very start of the
    // file.
    QTRY_VERIFY(
        readBytes(f.path("Livre/01 - L'arrivée.md")).startsWith("---\ntags: Été\n---\n\n"));
}

void tst_PageEditing::savedTagsReachTheSidebar()
{
    Fixture f;
    f.open();
    f.typeTag(QStringLiteral("Lyon"));
    // The row appears after the page has been saved and the sidebar refreshed, hence the retry.
    QTRY_VERIFY(f.tagRow(QStringLiteral("Lyon")).isValid());
    // The label is the tag after a hash, two spaces, then the number of pages that carry it in
    // brackets.
    QCOMPARE(f.tagRow(QStringLiteral("Lyon")).data().toString(), QStringLiteral("# Lyon  (1)"));
    // The page stays selected and open, its text untouched.
    QCOMPARE(f.selectedText(), QStringLiteral("L'arrivée"));
    QVERIFY(f.editorText().startsWith(QStringLiteral("# L'arrivée")));
    QVERIFY(!f.controller->pageEditor()->isDirty());
}

// Two pages change on disk while the window is away: the open one, which also has unsaved typing,
// and another one. The first keeps what is on screen, the second is read again.
void tst_PageEditing::pageChangedOutsideWhileAway()
{
    AlertRecorder alerts;
    Fixture f;
    f.open();
    // An open page with changes is never read again; the other pages are. (Leaving the window
    // saves the page, so the changes are made after that, while the window is away.)
    QString mine;
    f.switchAwayAndBack([&] {
        QVERIFY(writeBytes(f.path("Livre/01 - L'arrivée.md"), "Réécrit ailleurs\n"));
        QVERIFY(writeBytes(f.path("Livre/Prologue.md"), "---\ntags: Nuit\n---\n\nAutre\n"));
        // Typed after the outside write, so on coming back both the file and the text on screen
        // have changed.
        f.typeAtEnd(QStringLiteral("mien"));
        mine = f.editorText();
    });
    // The new tag shows that the notebook has been read again. Checking the open page before that
    // would prove nothing.
    QTRY_VERIFY(f.tagRow(QStringLiteral("Nuit")).isValid());
    QCOMPARE(f.editorText(), mine);
    // Leaving the chapter writes it. Its file no longer holds what the page was read from, so the
    // other text is set aside under a second name before the page takes its place.
    f.clickRow(QStringLiteral("Prologue"));
    // The front matter written above is not part of the text: the editor starts after it.
    QCOMPARE(f.editorText(), QStringLiteral("Autre\n"));
    // Both versions of the chapter were kept.
    QCOMPARE(readBytes(f.path("Livre/01 - L'arrivée.md")), mine.toUtf8());
    QCOMPARE(readBytes(f.path("Livre/01 - L'arrivée (autre version).md")),
             QByteArray("Réécrit ailleurs\n"));
}

void tst_PageEditing::savedWhenWindowStopsBeingKey()
{
    Fixture f;
    f.open();
    f.typeAtStart(QStringLiteral("K"));
    const QString file = f.path("Livre/01 - L'arrivée.md");
    // A second top-level window that takes the focus, as another program would.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Read without a retry: the page is saved as the window loses the focus, not by the autosave.
    QVERIFY(readBytes(file).startsWith("K# L'arrivée"));
    QVERIFY(!f.controller->pageEditor()->isDirty());
}

void tst_PageEditing::readFailureShowsError()
{
    AlertRecorder alerts;
    Fixture f;
    f.open();
    // A folder named like a page is not listed; a page that cannot be read when it is opened is
    // told about and the placeholder stays.
    QVERIFY(QFile::remove(f.path("Lieux/Lampaul.md")));
    // A folder at the page's path exists but cannot be read as a file, which makes the failure
    // real.
    QVERIFY(QDir().mkdir(f.path("Lieux/Lampaul.md")));
    QVERIFY(QDir().mkdir(f.path("Lieux/Lampaul.md/x")));
    const ULProjectItemPtr page =
        ULProjectItem::itemWithPath(f.path("Lieux/Lampaul.md"), ULSection::Places);
    ULSidebarObject node(page);
    // The page is put into the sidebar by hand, because a folder would not be listed. The model is
    // then given the sections again so that it knows the new row before it is selected.
    f.controller->sidebar()->sections().at(ULSectionIndex(ULSection::Places))->items.append(page);
    f.controller->sidebar()->model()->setSections(f.controller->sidebar()->sections());
    f.controller->sidebar()->selectSidebarObject(node);
    // One alert for one failed reading; the selection must not cause a second try.
    QCOMPARE(alerts.shown.size(), 1);
    QVERIFY(!alerts.shown.first().message.isEmpty());
    QVERIFY(!f.controller->pageEditor()->currentItem());
    QVERIFY(f.controller->pageEditor()->placeholderLabel()->isVisible());
    // The title goes back to the notebook alone, without the name of the page that failed to open.
    QCOMPARE(f.controller->window()->windowTitle(), QStringLiteral("[*]Le Phare d'Ouessant"));
}

void tst_PageEditing::writeFailure_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("how"); // how the save is asked for
    QTest::newRow("folder where the page file is, autosave") << "folder at page"
                                                             << "autosave";
    QTest::newRow("notebook folder removed, autosave") << "notebook gone"
                                                       << "autosave";
    QTest::newRow("notebook folder removed, Save command") << "notebook gone"
                                                           << "command";
    QTest::newRow("page folder replaced by a file, Save command") << "file at folder"
                                                                  << "command";
}

// Breaks the page's place on disk, types, checks how the failure is told and that the text is
// kept, then repairs the place and checks that everything typed is written.
void tst_PageEditing::writeFailure()
{
    QFETCH(QString, fault);
    QFETCH(QString, how);
    // What is shown here is the failure, not the delay: a short one spares two waits a row.
    ULProjectWindowController::setAutosaveDelayForNewWindows(200);
    // The guard also runs when a check fails and returns early; otherwise later windows would keep
    // the short delay and the tests that time the autosave would fail.
    const auto restoreDelay =
        qScopeGuard([] { ULProjectWindowController::setAutosaveDelayForNewWindows(0); });
    AlertRecorder alerts;
    Fixture f;
    f.open();
    f.clickRow(QStringLiteral("Yann"));
    const QString file = f.path("Personnages/Yann.md");
    const QByteArray original = readBytes(file);
    // Inside the Fixture's own temporary folder, next to the notebook, so that a plain rename is
    // enough to move things there and back.
    const QString moved = f.dir.path() + QStringLiteral("/ailleurs");

    // Pull the stick out, or put something in the page's way.
    if (fault == QStringLiteral("folder at page")) {
        // The folder put in place of the page holds another folder, so the page can neither be
        // opened for writing nor simply replace it.
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkpath(file + QStringLiteral("/dedans")));
    } else if (fault == QStringLiteral("notebook gone")) {
        QVERIFY(QDir().rename(f.folder, moved));
    } else {
        // With a file where the section's folder was, the path of the page leads nowhere.
        QVERIFY(QDir().rename(f.path("Personnages"), moved));
        QVERIFY(writeBytes(f.path("Personnages"), "pas un dossier"));
    }

    // Typed once the fault is in place, so the first attempt to save this text is the one that
    // fails.
    f.typeAtEnd(QStringLiteral("Perdu ?"));
    const QString typed = f.editorText();
    // Met by the autosave, the failure is told above the page; the Save command asks too.
    ULNoticeBar *notices = f.controller->pageEditor()->noticeBar();
    // The autosave needs the event loop to run, hence the wait. The Save command has tried and
    // failed by the time send() returns.
    if (how == QStringLiteral("autosave"))
        QTRY_VERIFY_WITH_TIMEOUT(notices->hasNotice(QStringLiteral("save")), 4000);
    else
        f.send("saveDocument");
    QVERIFY(notices->noticeText(QStringLiteral("save"))
                .startsWith(QStringLiteral("Impossible d'enregistrer « Yann » : ")));
    // The autosave must never interrupt typing with an alert; the notice is all it shows.
    QCOMPARE(alerts.shown.size(), how == QStringLiteral("command") ? 1 : 0);
    if (how == QStringLiteral("command")) {
        QCOMPARE(alerts.shown.first().message,
                 QStringLiteral("Impossible d'enregistrer « Yann »"));
        const QString information = alerts.shown.first().information;
        QVERIFY2(information.endsWith(QStringLiteral(
                     "\n\nSi le carnet est sur une clé USB, vérifiez qu'elle est bien branchée. "
                     "Votre texte reste affiché tant que la fenêtre est ouverte.")),
                 qPrintable(information));
        // The fixed ending checked above is 130 characters long, its two line feeds included, so
        // anything longer has at least some text in front of it.
        QVERIFY2(information.size() > 130, "the system's reason comes first");
        QVERIFY(alerts.shown.first().buttons.isEmpty());
    }
    // After the failure the text is untouched and still counts as unsaved, which is what lets a
    // later save pick it up.
    QCOMPARE(f.editorText(), typed);
    QVERIFY(f.controller->pageEditor()->isDirty());
    QVERIFY(f.controller->window()->isWindowModified());

    // Plug it back in: the next save writes what is on screen.
    if (fault == QStringLiteral("folder at page")) {
        QVERIFY(QDir(file).removeRecursively());
    } else if (fault == QStringLiteral("notebook gone")) {
        QVERIFY(QDir().rename(moved, f.folder));
    } else {
        QVERIFY(QFile::remove(f.path("Personnages")));
        QVERIFY(QDir().rename(moved, f.path("Personnages")));
    }
    // New typing starts the autosave again, so in every row, the Save command ones included, this
    // save is made by the autosave.
    f.typeAtEnd(QStringLiteral(" Non."));
    QTRY_VERIFY_WITH_TIMEOUT(!f.controller->pageEditor()->isDirty(), 4000);
    QCOMPARE(alerts.shown.size(), how == QStringLiteral("command") ? 1 : 0);
    // Both pieces of typing are there, after the original text. Where the page file had been
    // deleted, it is made again from what the editor holds.
    QCOMPARE(readBytes(file), original + "Perdu ? Non.");
    // A save that succeeds takes the notice away by itself.
    QVERIFY(!notices->hasNotice(QStringLiteral("save")));
}

// Leaving a page that cannot be written is refused: the selection comes back to it, and each
// attempt is told about once.
void tst_PageEditing::failedWriteKeepsPageWhenLeaving()
{
    AlertRecorder alerts;
    Fixture f;
    f.open();
    f.clickRow(QStringLiteral("Yann"));
    const QString file = f.path("Personnages/Yann.md");
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir().mkpath(file + QStringLiteral("/dedans")));
    f.typeAtEnd(QStringLiteral("à garder"));
    const QString typed = f.editorText();

    // Neither another page nor a section takes the place of text that could not be written.
    f.clickRow(QStringLiteral("Lampaul"));
    // The click tried to save, failed and was undone: one alert, and the same page is still
    // selected with its text.
    QCOMPARE(alerts.shown.size(), 1);
    QCOMPARE(f.selectedText(), QStringLiteral("Yann"));
    QCOMPARE(f.editorText(), typed);
    f.click(f.sectionRow(ULSection::Places));
    // A second attempt to leave tries the save again, so it brings a second alert.
    QCOMPARE(alerts.shown.size(), 2);
    QCOMPARE(f.selectedText(), QStringLiteral("Yann"));
    QVERIFY(f.controller->editorView()->isVisible());
    QCOMPARE(f.editorText(), typed);
    QVERIFY(f.controller->pageEditor()->isDirty());

    QVERIFY(QDir(file).removeRecursively());
    f.clickRow(QStringLiteral("Lampaul"));
    // Still two: once the way is clear the page is written and left without a word.
    QCOMPARE(alerts.shown.size(), 2);
    QVERIFY(f.editorText().startsWith(QStringLiteral("# Lampaul")));
    QVERIFY(readBytes(file).endsWith("à garder"));
}

// Closing after a failed save takes two alerts, the failure and then the question. The first round
// refuses to close and the second accepts.
void tst_PageEditing::closeAfterFailedWrite()
{
    AlertRecorder alerts;
    Fixture f;
    f.open();
    const QString moved = f.dir.path() + QStringLiteral("/ailleurs");
    QVERIFY(QDir().rename(f.folder, moved));
    f.typeAtEnd(QStringLiteral("encore là"));
    const QString typed = f.editorText();
    // Counts the closing signal, which must stay silent when the user chooses to keep the window.
    QSignalSpy closing(f.controller.get(), &ULProjectWindowController::projectWindowWillClose);

    alerts.answers = {ULAlert::FirstButton, ULAlert::FirstButton}; // OK, then "Ne pas fermer"
    // close() returns false when the window refuses to close.
    QVERIFY(!f.controller->window()->close());
    QCOMPARE(alerts.messages(),
             QStringList({"Impossible d'enregistrer « L'arrivée »", "Fermer sans enregistrer ?"}));
    QCOMPARE(alerts.shown.at(1).information,
             QStringLiteral("Les dernières modifications de cette page n'ont pas pu être "
                            "enregistrées."));
    QCOMPARE(alerts.shown.at(1).buttons, QStringList({"Ne pas fermer", "Fermer quand même"}));
    QVERIFY(f.controller->window()->isVisible());
    QCOMPARE(f.editorText(), typed);
    QCOMPARE(closing.count(), 0);

    // Closing again tries the save again, which fails again, so the first answer goes to that
    // alert and the second one to the question.
    alerts.answers = {ULAlert::FirstButton, ULAlert::SecondButton};
    QVERIFY(f.controller->window()->close());
    QCOMPARE(closing.count(), 1);
    // The Fixture still owns the controller after the close, so the pointer carried by the signal
    // can be compared with it.
    QCOMPARE(closing.first().first().value<ULProjectWindowController *>(), f.controller.get());
    QVERIFY(!f.controller->window()->isVisible());
}

void tst_PageEditing::closeWritesPage()
{
    AlertRecorder alerts;
    Fixture f;
    f.open();
    f.typeAtStart(QStringLiteral("Fin"));
    QSignalSpy closing(f.controller.get(), &ULProjectWindowController::projectWindowWillClose);
    QVERIFY(f.controller->window()->close());
    QVERIFY(alerts.shown.isEmpty());
    QCOMPARE(closing.count(), 1);
    // Typed text is on disk as soon as close() returns, with no wait for the autosave.
    QVERIFY(readBytes(f.path("Livre/01 - L'arrivée.md")).startsWith("Fin# L'arrivée"));
}

namespace {

// The first chapter, long enough to scroll far.
QString writeLongChapter(const Fixture &f)
{
    // The paragraphs are 96 to 98 characters each, about 39,000 in all, so the positions used by
    // the tests, up to 9040, fall well inside the text.
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("Paragraphe %1 : le vent tournait sur la lande et les barques "
                               "rentraient une à une vers le port.\n\n")
                    .arg(i);
    const QString path = f.path("Livre/01 - L'arrivée.md");
    // An empty path tells the caller that the file could not be written.
    if (!writeBytes(path, text.toUtf8()))
        return QString();
    return path;
}

// Leaves the caret and the scroll somewhere in the middle of the page; the first character
// in view is returned.
int moveSomewhere(Fixture &f, int anchor, int position)
{
    ULPageTextView *view = f.textView();
    QTextCursor cursor(view->document());
    // The anchor goes first and the position then moves away from it: 9000 and 9040 select 40
    // characters, while equal values leave a bare caret.
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    QScrollBar *bar = view->verticalScrollBar();
    // Scrolled after the caret is set, since setting it can move the view. The caret and the top
    // of the view end up in different places, so each is checked on its own.
    bar->setValue(bar->maximum() / 2);
    return f.controller->pageEditor()->firstVisiblePosition();
}

// Whether the character at `position` is on the first line in view.
bool isAtTopOfView(ULPageTextView *view, int position)
{
    QTextCursor cursor(view->document());
    cursor.setPosition(position);
    // The rectangle is in viewport coordinates, so 0 is the top edge. One line of tolerance is
    // allowed each way: for a caret 20 pixels high, tops from -20 to 20 pass.
    const QRect caret = view->cursorRect(cursor);
    return caret.top() >= -caret.height() && caret.top() <= caret.height();
}

// Opens a page by its path, through the sidebar's selection and not a mouse click, so its row need
// not be in view.
void openPage(Fixture &f, const char *relative)
{
    f.controller->sidebar()->selectSidebarObject(
        ULSidebarObject(f.controller->sidebar()->sectionItemForPath(f.path(relative))));
}

} // namespace

void tst_PageEditing::placeKeptAfterRestart()
{
    Fixture f;
    const QString path = writeLongChapter(f);
    f.open();
    QCOMPARE(f.controller->pageEditor()->currentItem()->filePath(), path);
    const int top = moveSomewhere(f, 9000, 9040);
    // Shows that the view really moved away from the start; otherwise a page reopened at its top
    // would pass the checks below.
    QVERIFY(top > 5000);
    // The window is closed, and the program with it.
    f.controller.reset();
    QVERIFY(QFile::exists(f.path(".umberleaf/places.json")));

    f.open();
    QCOMPARE(f.controller->pageEditor()->currentItem()->filePath(), path);
    ULPageTextView *view = f.textView();
    QCOMPARE(view->textCursor().anchor(), 9000);
    QCOMPARE(view->textCursor().position(), 9040);
    // Retried, because the line can only come to the top once the text before it has been laid
    // out. The position is printed on failure.
    QTRY_VERIFY2(isAtTopOfView(view, top), qPrintable(QString::number(top)));
    QVERIFY(view->verticalScrollBar()->value() > 0);

    // The same page in a window opened but not shown yet: the line comes to the top once the
    // window has its size.
    f.controller.reset();
    // The page is opened while the window has no final size, so a scroll worked out now would be
    // wrong once it is shown.
    f.open(false);
    f.controller->showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(f.controller->window()));
    QTRY_VERIFY(isAtTopOfView(f.textView(), top));
}

void tst_PageEditing::placeKeptWhenComingBack()
{
    Fixture f;
    const QString path = writeLongChapter(f);
    f.open();
    moveSomewhere(f, 7000, 7000);
    // Typing moves the caret at every key; the places are written later, not at every key.
    const QString places = f.path(".umberleaf/places.json");
    // The stamp must not be empty: the places file has to exist already, or comparing it after the
    // typing would mean nothing.
    const QString before = fileStamp(places);
    QVERIFY(!before.isEmpty());
    typeText(f.textView(), QStringLiteral("Des mots."));
    QCOMPARE(fileStamp(places), before);
    // Taken after the typing and not from moveSomewhere(), because the keys bring the caret into
    // view and so move the scroll.
    const int top = f.controller->pageEditor()->firstVisiblePosition();
    openPage(f, "Personnages/Yann.md");
    // Leaving the page is one of the moments when the places are written.
    QVERIFY(fileStamp(places) != before);
    QCOMPARE(f.controller->pageEditor()->currentItem()->filePath(), f.path("Personnages/Yann.md"));
    // Past the pages the text view keeps whole, as after a day of going from page to page.
    f.textView()->forgetKeptPage(path);
    openPage(f, "Livre/01 - L'arrivée.md");
    QCOMPARE(f.controller->pageEditor()->currentItem()->filePath(), path);
    // The caret was at 7000 and "Des mots." is nine characters, so it must come back at 7009.
    QCOMPARE(f.textView()->textCursor().position(), 7000 + 9);
    QTRY_VERIFY(isAtTopOfView(f.textView(), top));
}

// Each row names what happens between closing and reopening, the page expected then and the caret
// in it. A position of -1 stands for the end of the text. Where the last page cannot be used, the
// first chapter opens at its start.
void tst_PageEditing::reopensOnLastPage_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<int>("position");
    const QString yann = QStringLiteral("Personnages/Yann.md");
    const QString first = QStringLiteral("Livre/01 - L'arrivée.md");
    QTest::newRow("the page is there") << QString() << yann << 12;
    QTest::newRow("the page is gone") << QStringLiteral("remove") << first << 0;
    QTest::newRow("no page was open") << QStringLiteral("section") << first << 0;
    QTest::newRow("a page out of the notebook") << QStringLiteral("outside") << first << 0;
    QTest::newRow("garbage") << QStringLiteral("garbage") << first << 0;
    QTest::newRow("places past the end") << QStringLiteral("past end") << yann << -1;
}

void tst_PageEditing::reopensOnLastPage()
{
    QFETCH(QString, change);
    QFETCH(QString, opened);
    QFETCH(int, position);
    AlertRecorder alerts;
    Fixture f;
    // The file really exists, just beside the notebook folder, so it is turned down for being
    // outside and not for being absent.
    QVERIFY(writeBytes(f.folder + QStringLiteral("/../Dehors.md"), "# Dehors\n"));
    f.open();
    openPage(f, "Personnages/Yann.md");
    QTextCursor cursor = f.textView()->textCursor();
    cursor.setPosition(12);
    f.textView()->setTextCursor(cursor);
    // Selecting a section leaves the page before the window closes, so no open page is remembered.
    if (change == QLatin1String("section"))
        f.controller->sidebar()->selectSidebarObject(
            f.controller->sidebar()->sections().at(ULSectionIndex(ULSection::Places)));
    // The controller goes first, because closing writes the places; a file changed before that
    // would be overwritten.
    f.controller.reset();

    const QString places = f.path(".umberleaf/places.json");
    if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(f.path("Personnages/Yann.md")));
    } else if (change == QLatin1String("outside")) {
        QVERIFY(writeBytes(places, R"({"open": "../Dehors.md", "pages": {"../Dehors.md": {}}})"));
    } else if (change == QLatin1String("garbage")) {
        // Bytes that are neither JSON nor valid UTF-8.
        QVERIFY(writeBytes(places, QByteArray(5000, '\xff')));
    } else if (change == QLatin1String("past end")) {
        // The anchor is too large for a 32-bit integer, while the other two numbers fit in one but
        // lie far past the end of the page. Both kinds must be brought back to the text.
        QVERIFY(writeBytes(places, R"({"open": "Personnages/Yann.md", "pages": {
            "Personnages/Yann.md": {"anchor": 1e12, "position": 99999999, "top": 88888888}}})"));
    }
    f.open();
    // Places that cannot be used are passed over without telling the user.
    QVERIFY(alerts.shown.isEmpty());
    QCOMPARE(f.controller->pageEditor()->currentItem()->filePath(), f.path(opened));
    const int length = f.textView()->textLength();
    // Caret and anchor are both held at the length of the text when the saved numbers go beyond
    // it.
    QCOMPARE(f.textView()->textCursor().position(), position < 0 ? length : position);
    QCOMPARE(f.textView()->textCursor().anchor(), position < 0 ? length : position);
}

// The place is kept under the page's path, so a rename must carry it over; otherwise the reopened
// page would start at its top.
void tst_PageEditing::renamedPageKeepsItsPlace()
{
    Fixture f;
    writeLongChapter(f);
    f.open();
    const int top = moveSomewhere(f, 5000, 5000);
    f.send("renameSelectedItem");
    QLineEdit *editor = f.titleEditor();
    QVERIFY(editor);
    editor->selectAll();
    typeText(editor, QStringLiteral("Au phare"));
    QTest::keyClick(editor, Qt::Key_Return);
    const QString renamed = f.path("Livre/01 - Au phare.md");
    // The number in front of the title stays: only "L'arrivée" is replaced, so "01 - " is still
    // there in the new path.
    QTRY_COMPARE(f.controller->pageEditor()->currentItem()->filePath(), renamed);
    f.controller.reset();

    f.open();
    QCOMPARE(f.controller->pageEditor()->currentItem()->filePath(), renamed);
    QCOMPARE(f.textView()->textCursor().position(), 5000);
    QTRY_VERIFY(isAtTopOfView(f.textView(), top));
}

void tst_PageEditing::placesNotWrittenWhenReadOnly_data()
{
    QTest::addColumn<bool>("heldElsewhere");
    QTest::newRow("held by another computer") << true;
    QTest::newRow("a folder that takes no writing") << false;
}

// Makes the notebook read-only in one of two ways, then goes through the actions that would
// normally write the places, and checks that no file was made.
void tst_PageEditing::placesNotWrittenWhenReadOnly()
{
    QFETCH(bool, heldElsewhere);
    AlertRecorder alerts;
    Fixture f;
    writeLongChapter(f);
    if (heldElsewhere) {
        // A lock in the name of another computer and user, with a heartbeat of this very moment,
        // so that it cannot be taken for one left behind long ago.
        const QJsonObject theirs{
            {"host", "portable-de-lea"},
            {"user", "lea"},
            {"pid", 4242},
            {"heartbeat", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
            {"token", "leur"}};
        QVERIFY(writeBytes(ULNotebookLock::pathFor(f.folder), QJsonDocument(theirs).toJson()));
        // Queued before the notebook is opened, since the alert about the lock comes up during
        // open().
        alerts.answers = {int(ULAlert::FirstButton)};
    }
    // A notebook on a medium that takes no writing: every folder of it read-only.
    QStringList folders{f.folder, f.path(".umberleaf")};
    for (const char *section : {"Livre", "Personnages", "Lieux", "Fiches", "Notes"})
        folders.append(f.path(section));
    // Made while the notebook can still be written to, because its permissions are changed in the
    // loop below.
    QVERIFY(QDir().mkpath(f.path(".umberleaf")));
    for (const QString &folder : std::as_const(folders)) {
        // In the lock row the folders stay writable, so a missing places file there is due to the
        // lock alone.
        if (!heldElsewhere)
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    // Declared after the Fixture, so it runs first: the folders can be written to again before the
    // Fixture cleans them up. It also runs when a check fails.
    const auto restore = qScopeGuard([&] {
        for (const QString &folder : std::as_const(folders))
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    f.open();
    // The two causes are known in different places: the lock shows in the window's backups, the
    // folder permissions in the page editor's session. Without this check the test could pass on a
    // notebook that was never read-only.
    QVERIFY(heldElsewhere ? f.controller->windowBackups()->backups()->isReadOnly()
                          : f.controller->pageEditor()->session()->isReadOnly());
    moveSomewhere(f, 3000, 3000);
    // Going to another page and closing the window are both moments when the places would be
    // written.
    openPage(f, "Personnages/Yann.md");
    QVERIFY(f.controller->window()->close());
    f.controller.reset();
    QVERIFY(!QFile::exists(f.path(".umberleaf/places.json")));
}

// Supplies main() and runs the slots above. The class is declared in a .cpp file, so the moc
// output has to be included after it.
QTEST_MAIN(tst_PageEditing)
#include "tst_pageediting.moc"
