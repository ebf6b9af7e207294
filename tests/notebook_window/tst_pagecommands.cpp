// The page commands: adding a page with its title ready to type, renaming in place, the trash,
// showing in the file manager, the context menu and the enabling of the menu items.
#include "ULSpellingUnderliner.h"
#include "ULTextSettings.h"
#include "WindowTestSupport.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QStandardPaths>
#include <QTimer>

using namespace WindowTest;

// Tests that need an AlertRecorder declare it before the Fixture, so it is destroyed after it and
// is still there while the window is taken down, even with a page that could not be saved.
class tst_PageCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }
    // Runs before each test and each data row. The tests compare French titles and messages, and
    // textLanguageIsTheNotebooks switches the interface to English for one of its rows.
    void init() { ULLocalization::setCurrentLanguage(QStringLiteral("fr")); }

    void addButtonCreatesPageWithTitleToType();
    void newChapterFromMenuWritesChangesFirst();
    void newPageWhileWriteFailsCreatesNothing();
    void rename_data();
    void rename();
    void renameOpenPageWritesChangesFirst();
    void tabEndsTheRenameOnTheRenamedPage_data();
    void tabEndsTheRenameOnTheRenamedPage();
    void renameRefusedWhenChangesCannotBeWritten();
    void renameLeavesTheKeyboardInTheSidebar_data();
    void renameLeavesTheKeyboardInTheSidebar();
    void trashOpenPage();
    void trashAnswers_data();
    void trashAnswers();
    void openingPutsTheCaretInThePage();
    void clickOnTheChosenPageDoesNotRename_data();
    void clickOnTheChosenPageDoesNotRename();
    void deleteKeyTrashesOnlyFromTheSidebar_data();
    void deleteKeyTrashesOnlyFromTheSidebar();
    void reveal_data();
    void reveal();
    void contextMenuRenamesClickedRow();
    void contextMenuItemsFollowClickedRow();
    void menuValidation();
    void doubleClickFocusesText();
    void textLanguageIsTheNotebooks_data();
    void textLanguageIsTheNotebooks();
    void lineBreaksAreTheNotebooks();
    void hardWrappedPagesOfferToJoinOnce_data();
    void hardWrappedPagesOfferToJoinOnce();
};

// The page is created on disk under a default name as soon as the button is clicked; typing the
// title is then an ordinary rename of that file. Giving up the title therefore leaves the page in
// place.
void tst_PageCommands::addButtonCreatesPageWithTitleToType()
{
    Fixture f;
    f.open();
    f.clickAddButton(ULSection::Characters);
    QVERIFY(QFile::exists(f.path("Personnages/Nouveau personnage.md")));
    QCOMPARE(f.selectedText(), QStringLiteral("Nouveau personnage"));
    QVERIFY(f.editorText().startsWith(QStringLiteral("# Nouveau personnage")));
    QLineEdit *editor = f.titleEditor();
    QVERIFY(editor);
    // The whole default name is selected, so the first letter typed replaces it.
    QCOMPARE(editor->selectedText(), QStringLiteral("Nouveau personnage"));
    QVERIFY(f.controller->sidebar()->isEditingName());

    typeText(editor, QStringLiteral("Marie Kerlann"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Polled, since the rename is completed after the editor has closed, on a later pass of the
    // event loop.
    QTRY_COMPARE(f.selectedText(), QStringLiteral("Marie Kerlann"));
    QVERIFY(!f.controller->sidebar()->isEditingName());
    QCOMPARE(entries(f.path("Personnages")),
             QStringList({"Anne Le Bihan.md", "Marie Kerlann.md", "Yann.md"}));
    QCOMPARE(f.controller->pageEditor()->currentItem()->filePath(),
             f.path("Personnages/Marie Kerlann.md"));
    // "[*]" is Qt's placeholder for the mark of unsaved changes; windowTitle() returns it as it
    // was set, whether or not the mark is displayed.
    QCOMPARE(f.controller->window()->windowTitle(),
             QStringLiteral("[*]Le Phare d'Ouessant — Marie Kerlann"));
    // After naming a new page the keyboard goes to the text, ready for writing. Renaming an
    // existing page leaves it in the sidebar instead, as renameLeavesTheKeyboardInTheSidebar
    // checks.
    QTRY_VERIFY(f.textView()->hasFocus());

    // A second one gets a counter; the title in the page is the template's.
    f.clickAddButton(ULSection::Characters);
    // Escape keeps the default name, so the next page added finds "Nouveau personnage.md" taken
    // and becomes "Nouveau personnage 2.md".
    QTest::keyClick(f.titleEditor(), Qt::Key_Escape);
    f.clickAddButton(ULSection::Characters);
    QTest::keyClick(f.titleEditor(), Qt::Key_Escape);
    QCOMPARE(entries(f.path("Personnages")),
             QStringList({"Anne Le Bihan.md", "Marie Kerlann.md", "Nouveau personnage 2.md",
                          "Nouveau personnage.md", "Yann.md"}));
}

void tst_PageCommands::newChapterFromMenuWritesChangesFirst()
{
    Fixture f;
    f.open();
    const QByteArray original = readBytes(f.path("Livre/01 - L'arrivée.md"));
    f.typeAtStart(QStringLiteral("Avant. "));
    f.send("newChapter");
    // Adding a chapter leaves the open page, so its typed text has to reach the disk first.
    QCOMPARE(readBytes(f.path("Livre/01 - L'arrivée.md")), "Avant. " + original);
    // The number follows the highest one in use: the book has five files, but the last number is
    // 10, so the new chapter is 11 and not 6.
    QCOMPARE(readBytes(f.path("Livre/11 - Chapitre 11.md")), QByteArray("# Chapitre 11\n\n"));
    QCOMPARE(f.selectedText(), QStringLiteral("Chapitre 11"));
    QVERIFY(f.titleEditor());
    QCOMPARE(f.titleEditor()->selectedText(), QStringLiteral("Chapitre 11"));
}

void tst_PageCommands::newPageWhileWriteFailsCreatesNothing()
{
    AlertRecorder alerts;
    Fixture f;
    f.open();
    const QString file = f.path("Livre/01 - L'arrivée.md");
    // The page's file is replaced by a folder that is not empty, so writing to that path fails.
    // Taking away write permission would be less reliable, since it does not stop a superuser.
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir().mkpath(file + QStringLiteral("/x")));
    f.typeAtStart(QStringLiteral("Texte"));
    const QString typed = f.editorText();
    f.send("newNote");
    QCOMPARE(alerts.messages(), QStringList({"Impossible d'enregistrer « L'arrivée »"}));
    // Still the six notes of the fixture: the command stops at the failed save, before creating
    // anything.
    QCOMPARE(entries(f.path("Notes")).size(), 6);
    QCOMPARE(f.editorText(), typed);
    // The text stays marked as unsaved, so a later save can still write it.
    QVERIFY(f.controller->pageEditor()->isDirty());
}

void tst_PageCommands::rename_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("shown");

    const QStringList livre = {"01 - L'arrivée.md", "02 - La tempête.md", "03 - Le gardien.md",
                               "10 - Épilogue.md", "Prologue.md"};
    // The same five files with the third one renamed. The "03 - " stays because the title typed by
    // the user does not include it.
    QStringList caseOnly = livre;
    caseOnly[2] = QStringLiteral("03 - le gardien.md");
    // Where file names ignore case, the new name already "exists" as the page itself; that must
    // not count as a clash and bring a counter.
    QTest::newRow("letter case only, number kept") << "Le gardien"
                                                   << "le gardien"
                                                   << "Livre" << caseOnly << "le gardien";
    // The counter becomes part of the title as well, so what is shown matches the file.
    QTest::newRow("name of another page gets a counter")
        << "Yann"
        << "Anne Le Bihan"
        << "Personnages" << QStringList{"Anne Le Bihan 2.md", "Anne Le Bihan.md"}
        << "Anne Le Bihan 2";
    // " : " becomes " - " in the file name, and the page then shows the safe form rather than what
    // was typed. The apostrophe is kept.
    QTest::newRow("unsafe characters made safe")
        << "Lampaul"
        << "Partie 1 : l'arrivée"
        << "Lieux" << QStringList{"Le phare.md", "Partie 1 - l'arrivée.md"}
        << "Partie 1 - l'arrivée";
    QTest::newRow("only spaces: nothing changes")
        << "Lampaul"
        << "   "
        << "Lieux" << QStringList{"Lampaul.md", "Le phare.md"} << "Lampaul";
    // Once the spaces are trimmed this is the page's own name, which must not be taken for a clash
    // and turned into "Lampaul 2".
    QTest::newRow("same title with spaces around: unchanged")
        << "Lampaul"
        << "  Lampaul "
        << "Lieux" << QStringList{"Lampaul.md", "Le phare.md"} << "Lampaul";
}

void tst_PageCommands::rename()
{
    QFETCH(QString, row);
    QFETCH(QString, typed);
    QFETCH(QString, folder);
    QFETCH(QStringList, files);
    QFETCH(QString, shown);
    Fixture f;
    f.open();
    // The click both selects the page and opens it, which is why the title of the page editor can
    // be checked at the end.
    f.clickRow(row);
    f.send("renameSelectedItem");
    QLineEdit *editor = f.titleEditor();
    QVERIFY(editor);
    editor->selectAll();
    typeText(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!f.titleEditor());
    // For the rows where nothing should change there is no event to wait for, so a short pause
    // gives an unwanted rename the time to show itself.
    QTest::qWait(20);
    QCOMPARE(entries(f.path(folder)), files);
    QCOMPARE(f.selectedText(), shown);
    QCOMPARE(f.controller->pageEditor()->currentItem()->title(), shown);
}

void tst_PageCommands::tabEndsTheRenameOnTheRenamedPage_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("backwards");
    // Empty: the title is left as it was.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("files");
    // The last page of a section, then the first: the next row either way is a section's
    // heading, which once took the selection and closed the page.
    const QStringList book = {"01 - L'arrivée.md", "02 - La tempête.md", "03 - Le gardien.md",
                              "10 - Épilogue.md"};
    // Renaming also moves the page in the list: "Avant-propos" takes the place of "Prologue" after
    // the numbered chapters, and the selection has to stay with it.
    QTest::newRow("Tab on the Book's last page, renamed")
        << u"Prologue"_qs << false << u"Avant-propos"_qs << u"Livre"_qs
        << (book + QStringList{"Avant-propos.md"});
    QTest::newRow("Tab on the Book's last page, unchanged")
        << u"Prologue"_qs << false << QString() << u"Livre"_qs
        << (book + QStringList{"Prologue.md"});
    // Going backwards from a section's first page would land on the section's heading, the same
    // trap as going forwards from its last one.
    QTest::newRow("Maj+Tab on the Characters' first page, unchanged")
        << u"Anne Le Bihan"_qs << true << QString() << u"Personnages"_qs
        << QStringList({"Anne Le Bihan.md", "Yann.md"});
    QTest::newRow("Tab between two pages, unchanged")
        << u"La tempête"_qs << false << QString() << u"Livre"_qs
        << (book + QStringList{"Prologue.md"});
}

void tst_PageCommands::tabEndsTheRenameOnTheRenamedPage()
{
    // Tab ends the title's editing as Return does: the page stays selected and open, whatever
    // row comes next.
    QFETCH(QString, row);
    QFETCH(bool, backwards);
    QFETCH(QString, typed);
    QFETCH(QString, folder);
    QFETCH(QStringList, files);
    Fixture f;
    f.open();
    f.clickRow(row);
    f.send("renameSelectedItem");
    QLineEdit *editor = f.titleEditor();
    QVERIFY(editor);
    if (!typed.isEmpty()) {
        editor->selectAll();
        typeText(editor, typed);
    }
    // Qt delivers Shift+Tab as its own key, Key_Backtab, with the Shift modifier still set.
    QTest::keyClick(editor, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                    backwards ? Qt::ShiftModifier : Qt::NoModifier);
    QTRY_VERIFY(!f.titleEditor());
    // A selection that moved to the next row just after the editor closed would be missed without
    // this pause.
    QTest::qWait(20);
    const QString title = typed.isEmpty() ? row : typed;
    QCOMPARE(entries(f.path(folder)), files);
    QCOMPARE(f.selectedText(), title);
    QVERIFY(f.controller->pageEditor()->currentItem());
    QCOMPARE(f.controller->pageEditor()->currentItem()->title(), title);
}

void tst_PageCommands::renameOpenPageWritesChangesFirst()
{
    Fixture f;
    f.open();
    f.clickRow(QStringLiteral("Yann"));
    // Read before typing, so that the bytes expected later are exactly this text followed by the
    // additions.
    const QByteArray original = readBytes(f.path("Personnages/Yann.md"));
    f.typeAtEnd(QStringLiteral("Ajout."));
    f.send("renameSelectedItem");
    f.titleEditor()->selectAll();
    typeText(f.titleEditor(), QStringLiteral("Yann Le Gall"));
    QTest::keyClick(f.titleEditor(), Qt::Key_Return);
    QTRY_COMPARE(f.selectedText(), QStringLiteral("Yann Le Gall"));
    QCOMPARE(entries(f.path("Personnages")), QStringList({"Anne Le Bihan.md", "Yann Le Gall.md"}));
    // The text typed before the rename was not saved by the test; finding it under the new name
    // shows that the rename wrote it.
    QCOMPARE(readBytes(f.path("Personnages/Yann Le Gall.md")), original + "Ajout.");
    // Later saves go to the new name.
    f.typeAtEnd(QStringLiteral(" Encore."));
    f.send("saveDocument");
    QCOMPARE(readBytes(f.path("Personnages/Yann Le Gall.md")), original + "Ajout. Encore.");
    // A save to the old path would have brought "Yann.md" back as a third file.
    QCOMPARE(entries(f.path("Personnages")), QStringList({"Anne Le Bihan.md", "Yann Le Gall.md"}));
}

void tst_PageCommands::renameRefusedWhenChangesCannotBeWritten()
{
    AlertRecorder alerts;
    Fixture f;
    f.open();
    f.clickRow(QStringLiteral("Yann"));
    // Typed while the file is still in order, so the failure comes from the save that the rename
    // has to make and not from opening the page.
    f.typeAtEnd(QStringLiteral("Ajout."));
    // Another program leaves the folder read-only in the worst way: a folder in the page's place.
    QVERIFY(QFile::remove(f.path("Personnages/Yann.md")));
    QVERIFY(QDir().mkpath(f.path("Personnages/Yann.md/x")));
    f.send("renameSelectedItem");
    f.titleEditor()->selectAll();
    typeText(f.titleEditor(), QStringLiteral("Yannick"));
    QTest::keyClick(f.titleEditor(), Qt::Key_Return);
    QTRY_COMPARE(alerts.shown.size(), 1);
    QTest::qWait(20);
    // The "Yann.md" listed here is the folder put in the page's place. No "Yannick.md" appears: a
    // rename that cannot save the text first is given up.
    QCOMPARE(entries(f.path("Personnages")), QStringList({"Anne Le Bihan.md", "Yann.md"}));
    QCOMPARE(f.selectedText(), QStringLiteral("Yann"));
    QVERIFY(f.editorText().endsWith(QStringLiteral("Ajout.")));
    // The refusal loses nothing: the addition is still in the editor and still marked as unsaved.
    QVERIFY(f.controller->pageEditor()->isDirty());
}

void tst_PageCommands::renameLeavesTheKeyboardInTheSidebar_data()
{
    // "typed" goes into the editor, "title" is what the page must be called afterwards. They
    // differ in the Escape row, where the typed name is dropped.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("endKey");
    QTest::addColumn<QString>("title");
    QTest::newRow("renamed with Return")
        << u"Le veilleur"_qs << int(Qt::Key_Return) << u"Le veilleur"_qs;
    QTest::newRow("renamed with Tab")
        << u"Le veilleur"_qs << int(Qt::Key_Tab) << u"Le veilleur"_qs;
    QTest::newRow("same title") << u"Le gardien"_qs << int(Qt::Key_Return) << u"Le gardien"_qs;
    QTest::newRow("given up with Escape")
        << u"Le veilleur"_qs << int(Qt::Key_Escape) << u"Le gardien"_qs;
}

void tst_PageCommands::renameLeavesTheKeyboardInTheSidebar()
{
    // Click a page, F2, a name, the end key: the keyboard is the sidebar's again, so that a
    // second F2, Ctrl+A and a word rename the page once more and never replace its text.
    QFETCH(QString, typed);
    QFETCH(int, endKey);
    QFETCH(QString, title);
    Fixture f;
    f.open();
    f.clickRow(QStringLiteral("Le gardien"));
    // Kept to be compared at the very end, after a second round of typing that would damage the
    // page if the keyboard were in the wrong place.
    const QString text = f.editorText();
    QTest::keyClick(f.outline(), Qt::Key_F2);
    QLineEdit *editor = f.titleEditor();
    QVERIFY(editor);
    editor->selectAll();
    typeText(editor, typed);
    // Alt+F, a menu's key, types nothing in the title.
    QTest::keyClick(editor, Qt::Key_F, Qt::AltModifier);
    // Checked before the end key: a stray "f" in the title would otherwise look like a fault of
    // the rename.
    QCOMPARE(editor->text(), typed);
    QTest::keyClick(editor, Qt::Key(endKey));
    QTRY_VERIFY(!f.titleEditor());
    QTest::qWait(20);
    QCOMPARE(f.selectedText(), title);
    QVERIFY(f.outline()->hasFocus());
    QVERIFY(!f.textView()->hasFocus());

    // The second round is sent to whichever widget has the keyboard, not to the sidebar by name.
    // If that were the page's text, Ctrl+A and "Fin" would replace its content, and the comparison
    // of the text below would fail.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QVERIFY(f.titleEditor());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    typeText(QApplication::focusWidget(), QStringLiteral("Fin"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(f.selectedText(), QStringLiteral("Fin"));
    QTest::qWait(20);
    QCOMPARE(f.editorText(), text);
    // The unchanged text is not enough: the page must not have been touched at all, which a dirty
    // mark would give away.
    QVERIFY(!f.controller->pageEditor()->isDirty());
    QVERIFY(f.outline()->hasFocus());
}

void tst_PageCommands::trashOpenPage()
{
    AlertRecorder alerts;
    Fixture f;
    f.open();
    f.clickRow(QStringLiteral("La tempête"));
    // The last text on disk. The words typed next are not saved, and the copy in the trash must
    // not have them.
    const QByteArray original = readBytes(f.path("Livre/02 - La tempête.md"));
    f.typeAtEnd(QStringLiteral("jamais écrit"));
    f.send("trashSelectedItem");
    // No answer was queued in the recorder, and the page does go to the trash, so its default
    // answer is the confirming one.
    QCOMPARE(alerts.shown.size(), 1);
    QCOMPARE(alerts.shown.first().message,
             QStringLiteral("Mettre « La tempête » à la corbeille ?"));
    QCOMPARE(alerts.shown.first().information,
             QStringLiteral("Le fichier sera déplacé dans la corbeille. Vous pourrez l'y "
                            "récupérer tant qu'elle n'a pas été vidée."));
    QCOMPARE(alerts.shown.first().buttons, QStringList({"Mettre à la corbeille", "Annuler"}));
    QVERIFY(!QFile::exists(f.path("Livre/02 - La tempête.md")));
    // The selection goes up to the section's heading, whose count has already dropped from five
    // pages to four.
    QCOMPARE(f.selectedText(), QStringLiteral("LE LIVRE  \u00B7  4"));
    QVERIFY(!f.controller->pageEditor()->currentItem());
    // The unsaved text goes with the page. A session left dirty without a page would have text and
    // nowhere to write it.
    QVERIFY(!f.controller->pageEditor()->isDirty());
    QVERIFY(!f.controller->window()->isWindowModified());
    QCOMPARE(f.controller->pageEditor()->placeholderLabel()->text(),
             QStringLiteral("Choisissez un chapitre dans la liste,\nou ajoutez-en un avec le + "
                            "à côté de la catégorie."));
    // Its tags went with it; the page in the trash has its last written text.
    QCOMPARE(f.tagRow(QStringLiteral("Tempête")).data().toString(),
             QStringLiteral("# Tempête  (1)"));
    const QString trashed = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            QStringLiteral("/Trash/files/02 - La tempête.md");
    // Looked at only if the file is there: the system may keep its trash elsewhere or give the
    // file another name, and the test must pass in that case too.
    if (QFile::exists(trashed))
        QCOMPARE(readBytes(trashed), original);
}

void tst_PageCommands::trashAnswers_data()
{
    QTest::addColumn<QString>("target"); // a row, or "" for nothing
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("alerts");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<bool>("trashed");
    QTest::newRow("cancelled") << "Lampaul" << int(ULAlert::SecondButton) << 1 << 0 << false;
    QTest::newRow("confirmed") << "Lampaul" << int(ULAlert::FirstButton) << 1 << 0 << true;
    // A section has no file to trash, so no question is asked and a beep is the answer. The 0
    // given as the answer is not used.
    QTest::newRow("a section: beep") << "LIEUX  \u00B7  2" << 0 << 0 << 1 << false;
    // "tag Ouessant/Le phare" means the row "Le phare" below the tag "Ouessant". It stands for the
    // same file as the row in its section, so that file is the one trashed.
    QTest::newRow("a page under a tag: the page")
        << "tag Ouessant/Le phare" << int(ULAlert::FirstButton) << 1 << 0 << true;
}

void tst_PageCommands::trashAnswers()
{
    QFETCH(QString, target);
    QFETCH(int, answer);
    QFETCH(int, alerts);
    QFETCH(int, beeps);
    QFETCH(bool, trashed);
    AlertRecorder recorder;
    // Queued before the command runs, because the question is answered as soon as it is asked.
    recorder.answers = {answer};
    Fixture f;
    f.open();
    QString file = f.path("Lieux/Lampaul.md");
    if (target.startsWith(QStringLiteral("tag "))) {
        // mid(4) drops "tag ", and the part before the slash is the tag: "tag Ouessant/Le phare"
        // gives "Ouessant". The part after the slash names the page.
        const QModelIndex tag = f.tagRow(target.mid(4).section(u'/', 0, 0));
        // The rows below a tag have no place on screen until it is expanded, and a click needs
        // one.
        f.outline()->expand(tag);
        f.click(f.rowNamed(target.section(u'/', 1), tag));
        file = f.path("Lieux/Le phare.md");
    } else {
        f.clickRow(target);
    }
    // Straight to the command: the menu item is disabled without a page to trash.
    f.controller->sidebar()->trashSelectedItem();
    QCOMPARE(recorder.shown.size(), alerts);
    QCOMPARE(recorder.beeps, beeps);
    QCOMPARE(QFile::exists(file), !trashed);
}

void tst_PageCommands::clickOnTheChosenPageDoesNotRename_data()
{
    QTest::addColumn<int>("pause"); // between the two clicks, in milliseconds; -1: F2
    QTest::addColumn<bool>("renames");
    QTest::newRow("a click on the page chosen long before") << 1700 << false;
    // 700 ms between the clicks still renames and 1700 ms does not, so the sidebar's limit for a
    // slow double click has to lie between the two.
    QTest::newRow("a slow double click") << 700 << true;
    QTest::newRow("F2") << -1 << true;
}

void tst_PageCommands::clickOnTheChosenPageDoesNotRename()
{
    QFETCH(int, pause);
    QFETCH(bool, renames);
    Fixture f;
    f.open();
    f.clickRow(QStringLiteral("Lampaul"));
    if (pause < 0) {
        QTest::keyClick(f.outline(), Qt::Key_F2);
    } else {
        QTest::qWait(pause);
        f.clickRow(QStringLiteral("Lampaul"));
    }
    // Qt opens the editor of a click on a chosen row once a double click can no longer come.
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    // The wait above matters for the rows that expect no rename as well: checked too early, an
    // editor about to open would not be seen.
    QCOMPARE(f.controller->sidebar()->isEditingName(), renames);
}

void tst_PageCommands::openingPutsTheCaretInThePage()
{
    Fixture f;
    f.open();
    // The focus arrives after the window is shown, so it is polled. The test does not set it
    // itself, since that is the behaviour being checked.
    QTRY_COMPARE(QApplication::focusWidget(), f.controller->editorView()->textView());
    // The first key typed goes into the page, where the caret stands.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Z"));
    // The letter lands before the rest of the page, which shows that the caret stands at the very
    // beginning and that nothing was selected and replaced.
    QVERIFY(f.editorText().startsWith(u'Z'));
}

void tst_PageCommands::deleteKeyTrashesOnlyFromTheSidebar_data()
{
    QTest::addColumn<bool>("inSidebar");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("trashed");
    QTest::newRow("sidebar, cancelled") << true << int(ULAlert::SecondButton) << false;
    QTest::newRow("sidebar, confirmed") << true << int(ULAlert::FirstButton) << true;
    // The queued answer is the confirming one although no question is expected: if the key reached
    // the trash command by mistake, the page would really go and the test would fail.
    QTest::newRow("in the text it deletes a letter")
        << false << int(ULAlert::FirstButton) << false;
}

void tst_PageCommands::deleteKeyTrashesOnlyFromTheSidebar()
{
    QFETCH(bool, inSidebar);
    QFETCH(int, answer);
    QFETCH(bool, trashed);
    AlertRecorder recorder;
    recorder.answers = {answer};
    Fixture f;
    f.open();
    f.clickRow(QStringLiteral("Lampaul"));
    QWidget *target = inSidebar ? static_cast<QWidget *>(f.outline())
                                : static_cast<QWidget *>(f.controller->editorView()->textView());
    // Set after the click on the row, because opening a page may move the keyboard.
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    const QString before = f.editorText();
    if (!inSidebar)
        f.controller->editorView()->textView()->moveCursor(QTextCursor::Start);
    QTest::keyClick(target, Qt::Key_Delete);
    QCOMPARE(recorder.shown.size(), inSidebar ? 1 : 0);
    QCOMPARE(QFile::exists(f.path("Lieux/Lampaul.md")), !trashed);
    // The caret was put at the start, so Delete takes exactly the first character and the rest
    // must be unchanged.
    if (!inSidebar)
        QCOMPARE(f.editorText(), before.mid(1));
}

void tst_PageCommands::reveal_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("shown"); // relative to the notebook, "" for the notebook
    QTest::newRow("a page") << "Yann"
                            << "Personnages/Yann.md";
    QTest::newRow("a page under a tag") << "tag Tempête/Chronologie"
                                        << "Fiches/Chronologie.md";
    // The number is an index into ULAllSections; index 3 is the section kept in the folder
    // "Fiches".
    QTest::newRow("a section") << "section 3"
                               << "Fiches";
    // A tag has no file or folder of its own, so the notebook's folder is shown instead.
    QTest::newRow("a tag") << "tag Brest"
                           << "";
    QTest::newRow("the tag section") << "tags"
                                     << "";
    QTest::newRow("nothing") << "none"
                             << "";
}

void tst_PageCommands::reveal()
{
    QFETCH(QString, select);
    QFETCH(QString, shown);
    AlertRecorder recorder;
    Fixture f;
    f.open();
    // Order matters here: "tag Tempête/Chronologie" also begins with "tag ", so the form with a
    // slash has to be tried before the plain tag. "tags" has no space after "tag" and matches
    // neither.
    if (select.startsWith(QStringLiteral("tag ")) && select.contains(u'/')) {
        const QModelIndex tag = f.tagRow(select.mid(4).section(u'/', 0, 0));
        f.outline()->expand(tag);
        f.click(f.rowNamed(select.section(u'/', 1), tag));
    } else if (select.startsWith(QStringLiteral("tag "))) {
        f.click(f.tagRow(select.mid(4)));
    } else if (select == QStringLiteral("tags")) {
        f.click(f.tagSectionRow());
    } else if (select.startsWith(QStringLiteral("section "))) {
        f.click(f.sectionRow(ULAllSections.at(select.mid(8).toInt())));
    } else if (select == QStringLiteral("none")) {
        // A default-made object stands for nothing, so this clears the selection that opening the
        // notebook made.
        f.controller->sidebar()->selectSidebarObject(ULSidebarObject());
    } else {
        f.clickRow(select);
    }
    f.send("showInFileManager");
    // The whole list is compared, so the command must reveal one path, no more and no less.
    QCOMPARE(recorder.revealed, QStringList({shown.isEmpty() ? f.folder : f.path(shown)}));
}

void tst_PageCommands::contextMenuRenamesClickedRow()
{
    Fixture f;
    f.open();
    const QModelIndex yann = f.rowNamed(QStringLiteral("Yann"));
    // In the viewport's coordinates, which both the simulated press and the context menu event
    // expect.
    const QPoint at = f.outline()->visualRect(yann).center();
    // Right click: the row is not selected, the menu applies to it.
    QTest::mousePress(f.outline()->viewport(), Qt::RightButton, {}, at);
    // The first page is still selected: the press alone must not open another one. The selection
    // changes later, when a command of the menu needs it.
    QCOMPARE(f.selectedText(), QStringLiteral("L'arrivée"));
    QMenu *shownMenu = nullptr;
    // The menu holds up sendEvent() below until it closes, so the keys are sent from a timer that
    // fires in the menu's own event loop. Down reaches the first entry, the rename, and Return
    // runs it.
    QTimer::singleShot(0, this, [&] {
        shownMenu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!shownMenu)
            return;
        QTest::keyClick(shownMenu, Qt::Key_Down);
        QTest::keyClick(shownMenu, Qt::Key_Return);
    });
    // The simulated right press does not bring a context menu event with it, so the test makes
    // one, with the place given both in the viewport and on the screen.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, f.outline()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(f.outline()->viewport(), &menu);
    // Stays null if the timer found no menu open, which would make the checks that follow
    // meaningless.
    QVERIFY(shownMenu);
    QCOMPARE(shownMenu, f.controller->sidebar()->contextMenu());
    QCOMPARE(f.selectedText(), QStringLiteral("Yann"));
    QVERIFY(f.editorText().startsWith(QStringLiteral("---\ntype: personnage")) ||
            f.editorText().startsWith(QStringLiteral("# Yann")));
    QVERIFY(f.titleEditor());
    QCOMPARE(f.titleEditor()->selectedText(), QStringLiteral("Yann"));
}

void tst_PageCommands::contextMenuItemsFollowClickedRow()
{
    AlertRecorder recorder;
    Fixture f;
    f.open();
    QMenu *menu = f.controller->sidebar()->contextMenu();
    QStringList titles;
    for (QAction *item : menu->actions())
        titles.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    // The order is part of what is checked, and the timer below relies on it when it takes the
    // entry at index 1.
    QCOMPARE(titles, QStringList({"Renommer", "Afficher dans le gestionnaire de fichiers",
                                  "Renommer le tag partout…", "-", "Monter", "Descendre",
                                  "Déplacer vers", "-", "Mettre à la corbeille"}));

    // On a section row, rename and trash are off even though a page is selected.
    const QPoint at = f.outline()->visualRect(f.sectionRow(ULSection::Places)).center();
    // Filled from the timer while the menu is open; it stays empty, and fails the comparison, if
    // no menu appears.
    QList<bool> enabled;
    QTimer::singleShot(0, this, [&] {
        auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!open)
            return;
        for (QAction *item : open->actions())
            enabled.append(item->isEnabled());
        // "Afficher dans le gestionnaire de fichiers"
        open->actions().at(1)->trigger();
        // Triggering an action from code does not close its menu, and sendEvent() would not return
        // while the menu stays open.
        open->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                            f.outline()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(f.outline()->viewport(), &event);
    // Nine entries with separators at 3 and 7, which count as enabled. Among the real commands
    // just the one at index 1, showing in the file manager, is on for a section.
    QCOMPARE(enabled, QList<bool>({false, true, false, true, false, false, false, true, false}));
    QCOMPARE(recorder.revealed, QStringList({f.path("Lieux")}));
    // The main menu still applies to the selection.
    QVERIFY(f.isEnabled("renameSelectedItem"));
}

void tst_PageCommands::menuValidation()
{
    Fixture f;
    f.open();
    QVERIFY(f.isEnabled("saveDocument"));
    QVERIFY(f.isEnabled("renameSelectedItem"));
    QVERIFY(f.isEnabled("trashSelectedItem"));
    for (const char *action :
         {"newChapter", "newCharacter", "newPlace", "newSheet", "newNote", "showInFileManager"})
        QVERIFY2(f.isEnabled(action), action);
    // With a tag selected there is no page to save, rename or trash, but the file manager can
    // still show the notebook's folder.
    f.click(f.tagRow(QStringLiteral("Yann")));
    QVERIFY(!f.isEnabled("saveDocument"));
    QVERIFY(!f.isEnabled("renameSelectedItem"));
    QVERIFY(!f.isEnabled("trashSelectedItem"));
    QVERIFY(f.isEnabled("showInFileManager"));

    QAction preview;
    // The controller tells commands apart by this property, so a bare action is enough to test the
    // validation without the real menu.
    preview.setProperty("ulAction", QByteArray("togglePreview"));
    QVERIFY(f.controller->validateMenuItem(&preview));
    // The starting state is read rather than assumed, so the test holds whether the preview is
    // visible at first or not.
    const bool visible = f.controller->editorView()->isPreviewVisible();
    QCOMPARE(preview.isChecked(), visible);
    f.controller->textSettings()->togglePreview();
    // The check mark is brought up to date by validation, not by the toggle itself, so the item is
    // validated again.
    QVERIFY(f.controller->validateMenuItem(&preview));
    QCOMPARE(preview.isChecked(), !visible);
}

void tst_PageCommands::doubleClickFocusesText()
{
    Fixture f;
    f.open();
    const QPoint at = f.outline()->visualRect(f.rowNamed(QStringLiteral("Lampaul"))).center();
    QTest::mouseClick(f.outline()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(f.outline()->viewport(), Qt::LeftButton, {}, at);
    QTRY_VERIFY(f.textView()->hasFocus());
    // A second click on a row already selected can also mean a rename; the double click must not
    // leave a title editor open.
    QVERIFY(!f.titleEditor());
    QCOMPARE(f.selectedText(), QStringLiteral("Lampaul"));
}

void tst_PageCommands::textLanguageIsTheNotebooks_data()
{
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("field"); // the notebook's "langue", empty: none
    // What the editor must report. An empty "langue" gives "fr" under either interface language.
    QTest::addColumn<QString>("textLanguage");

    QTest::newRow("english interface, french novel") << "en"
                                                     << ""
                                                     << "fr";
    QTest::newRow("french interface, french novel") << "fr"
                                                    << ""
                                                    << "fr";
    QTest::newRow("french interface, english novel") << "fr"
                                                     << "en_US"
                                                     << "en_US";
}

// The spelling of a page follows the notebook's language, not the interface's, and choosing
// another one from the menu writes it into projet.md.
void tst_PageCommands::textLanguageIsTheNotebooks()
{
    QFETCH(QString, interface);
    QFETCH(QString, field);
    QFETCH(QString, textLanguage);
    // Set before the window is made, so that the interface is built in this language from the
    // start.
    ULLocalization::setCurrentLanguage(interface);
    Fixture f;
    if (!field.isEmpty()) {
        auto project = ULProject::openNotebook(f.folder);
        // Saved to disk before the window opens, since the window reads the field from there.
        project->setLanguage(field);
        QVERIFY(project->saveMetadata());
    }
    f.open();
    // Which words are underlined depends on the dictionaries of the machine; without one there is
    // nothing to compare.
    if (!f.textView()->spelling()->isAvailable())
        QSKIP("no dictionary installed");
    // One sentence in each language: whichever dictionary is in use, the other sentence supplies
    // words to underline.
    f.textView()->setPlainText(u"Le bateau accosta.\n\nThe boat came in.\n"_qs);
    // Runs the check at once instead of waiting for the underliner's own moment, then turns the
    // ranges into words. Each call checks again, so it can be used after the language changes.
    auto underlined = [&f] {
        f.textView()->spelling()->checkNow();
        QStringList words;
        const QString text = f.textView()->toPlainText();
        for (const ULTextRange &range : f.textView()->spelling()->underlinedWords())
            words << text.mid(range.location, range.length);
        return words;
    };
    const QStringList english{u"The"_qs, u"boat"_qs, u"came"_qs};
    const QStringList french{u"Le"_qs, u"bateau"_qs, u"accosta"_qs};
    QCOMPARE(f.controller->editorView()->textLanguage(), textLanguage);
    // Other words may be underlined, but not one of those known to be right in the notebook's
    // language.
    for (const QString &word : underlined())
        QVERIFY2((textLanguage == u"fr" ? french : english).contains(word) == false,
                 qPrintable(word));
    // Needed beside the loop above, which would also pass with no word underlined at all: a
    // foreign word must be caught, which shows that the check really ran.
    QVERIFY(underlined().contains(textLanguage == u"fr" ? u"boat"_qs : u"bateau"_qs));

    // Chosen from the Notebook menu.
    const QString other = textLanguage == u"fr" ? u"en_US"_qs : u"fr_FR"_qs;
    // Built like a menu entry for one language: one property names the command, the other the
    // language to choose.
    QAction item;
    item.setProperty("ulAction", QByteArray("chooseTextLanguage"));
    item.setProperty("ulLanguage", other);
    item.setCheckable(true);
    QVERIFY(f.controller->validateMenuItem(&item));
    QVERIFY(!item.isChecked());
    f.controller->textSettings()->chooseTextLanguage(&item);
    QVERIFY(f.controller->validateMenuItem(&item));
    QVERIFY(item.isChecked());
    // The newlines on both sides make the whole line match, so a longer value that merely starts
    // the same way does not pass.
    QVERIFY(readBytes(f.path(u"projet.md"_qs)).contains("\nlangue: " + other.toUtf8() + "\n"));
    QCOMPARE(ULProject::openNotebook(f.folder)->language(), other);
    // The open page follows the new language without being reopened: the words accepted before are
    // now the ones underlined.
    QVERIFY(underlined().contains(other == u"fr_FR" ? u"boat"_qs : u"bateau"_qs));
}

// "Retours à la ligne" in the Notebook menu: read from projet.md, written there when chosen,
// with the other fields kept, and the preview following at once.
void tst_PageCommands::lineBreaksAreTheNotebooks()
{
    Fixture f;
    // Written before the window opens, with a field the test has no other use for, "adresse", to
    // see whether it survives the later change.
    QVERIFY(writeBytes(f.path(u"projet.md"_qs),
                       "---\ntitre: Le Phare\nretours: joints\nadresse: 3 rue du Port\n---\n"));
    f.open();
    QVERIFY(f.controller->editorView()->joinsLines());
    // Two entries of the same command with different values. Validation has to check the one that
    // matches the notebook and leave the other unchecked.
    QAction kept;
    kept.setProperty("ulAction", QByteArray("chooseLineBreaks"));
    kept.setProperty("ulLineBreaks", u"gardés"_qs);
    kept.setCheckable(true);
    QAction joined;
    joined.setProperty("ulAction", QByteArray("chooseLineBreaks"));
    joined.setProperty("ulLineBreaks", u"joints"_qs);
    joined.setCheckable(true);
    QVERIFY(f.controller->validateMenuItem(&kept));
    QVERIFY(f.controller->validateMenuItem(&joined));
    QVERIFY(!kept.isChecked());
    QVERIFY(joined.isChecked());

    f.controller->textSettings()->chooseLineBreaks(&kept);
    QVERIFY(!f.controller->editorView()->joinsLines());
    QVERIFY(f.controller->validateMenuItem(&kept));
    QVERIFY(kept.isChecked());
    const QByteArray projet = readBytes(f.path(u"projet.md"_qs));
    // The file's content is given as the message, so a failure shows what was really written.
    QVERIFY2(projet.contains("\nretours: gardés\n"), projet.constData());
    QVERIFY2(projet.contains("\nadresse: 3 rue du Port\n"), projet.constData());
    // The old value has to be replaced, not left beside the new one in a second "retours" line.
    QVERIFY2(!projet.contains("joints"), projet.constData());
    QCOMPARE(ULProject::openNotebook(f.folder)->lineBreaks(), u"gardés"_qs);
}

void tst_PageCommands::hardWrappedPagesOfferToJoinOnce_data()
{
    QTest::addColumn<bool>("join");
    QTest::newRow("joined") << true;
    QTest::newRow("kept") << false;
}

// A notebook written in another editor, its pages wrapped at 72 columns: the window offers once,
// in a bar that takes no keys, to join their lines; the answer goes into projet.md and no page
// changes. A notebook typed here is never asked.
void tst_PageCommands::hardWrappedPagesOfferToJoinOnce()
{
    QFETCH(bool, join);
    // The ordinary fixture notebook, whose lines are not wrapped, is the counterexample: no offer
    // may appear for it.
    Fixture typed;
    typed.open();
    // That something does not appear can only be checked after giving it time to, hence a fixed
    // pause instead of polling.
    QTest::qWait(300);
    QVERIFY(!typed.controller->editorView()->joinLinesOffer()->isVisible());

    Fixture f;
    // The whole book is replaced before the window opens, so that the wrapped chapters are the
    // ones it reads.
    QVERIFY(QDir(f.path(u"Livre"_qs)).removeRecursively());
    QVERIFY(
        copyTree(QStringLiteral(UL_FIXTURES_DIR "/roman-a-la-ligne/Livre"), f.path(u"Livre"_qs)));
    const QByteArray chapter = readBytes(f.path(u"Livre/02 - Le gardien.md"_qs));
    f.open();
    QWidget *offer = f.controller->editorView()->joinLinesOffer();
    QTRY_VERIFY(offer->isVisible());
    const QList<QPushButton *> buttons = offer->findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 2);
    for (QPushButton *button : buttons)
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QVERIFY(!offer->isAncestorOf(QApplication::focusWidget()));
    // The buttons are told apart by their "ulJoin" property, not by their label, which depends on
    // the interface language.
    for (QPushButton *button : buttons)
        if (button->property("ulJoin").toBool() == join)
            button->click();
    QVERIFY(!offer->isVisible());
    QCOMPARE(f.controller->editorView()->joinsLines(), join);
    QVERIFY(readBytes(f.path(u"projet.md"_qs))
                .contains(join ? QByteArray("\nretours: joints\n") : "\nretours: gardés\n"));
    // Joining concerns how lines are shown; the chapter's own bytes must be the same after either
    // answer.
    QCOMPARE(readBytes(f.path(u"Livre/02 - Le gardien.md"_qs)), chapter);

    // Asked once: the notebook has its answer.
    f.controller.reset();
    // A new controller reads the notebook again. The chapters are still wrapped as before, so the
    // answer in projet.md is what keeps the offer away.
    f.open();
    QTest::qWait(300);
    QVERIFY(!f.controller->editorView()->joinLinesOffer()->isVisible());
}

// Supplies main(). The moc file is included below because the class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_MAIN(tst_PageCommands)
#include "tst_pagecommands.moc"
