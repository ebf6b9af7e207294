/*
 * Builds the menu bar with ULBuildMainMenu() or installs it with ULInstallMainMenu(), then checks
 * its titles, shortcuts and mnemonics, and which object answers an item. Items are found by action
 * name and tag, then sent or validated through ULResponderChain, while an Answerer acting as
 * controller, part or delegate records what arrives. Where a menu's state matters, aboutToShow is
 * fired by hand instead of opening the menu. Tests that name titles in one language set that
 * language before the bar is built. Those that send keys first show and activate the window, give
 * the focus and wait.
 */
#include "ULLocalization.h"
#include "ULMainMenu.h"
#include "ULMenuAction.h"
#include "ULResponderChain.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

// An object of the chain that answers a few actions and records them.
class Answerer : public QObject
{
    Q_OBJECT

public:
    // What arrived, in order and with its argument where there is one. Tests compare the whole
    // list, so a call too many fails as surely as a missing one.
    QStringList received;
    // Read for saveDocument alone. When it is false the item is refused, and send() must then
    // deliver nothing.
    bool allowSave = true;

    // Answerer derives straight from QObject, so the chain can reach this only by name through the
    // meta-object; hence Q_INVOKABLE. The answer says whether the item may be used, and an action
    // not named here is allowed.
    Q_INVOKABLE bool validateMenuItem(QAction *item)
    {
        if (ULActionName(item) == "saveDocument")
            return allowSave;
        // Validation may also change the item. The check mark is set here and the item is still
        // allowed, as the code goes on to the last return.
        if (ULActionName(item) == "togglePreview")
            item->setChecked(true);
        return true;
    }

public Q_SLOTS:
    // The slots come in three shapes the chain must be able to call: with no argument, with the
    // item itself, and with an int that receives the item's tag.
    void saveDocument() { received << u"saveDocument"_qs; }
    void newChapter(QAction *item)
    {
        // The mark is removed so that the record does not depend on which letter serves as the
        // mnemonic.
        received << u"newChapter:"_qs + QString(item->text()).remove(u'&');
    }
    void formatHeading(int level) { received << u"formatHeading "_qs + QString::number(level); }
    void togglePreview() { received << u"togglePreview"_qs; }
    // Shares its name with QWidget::hide(), which is what widgetSlotsNeverAnswer() needs: the same
    // name on the widgets and on the delegate.
    void hide() { received << u"hide"_qs; }
};

// Each test makes its own window and menu bar. What a test sets outside them is the language,
// which stays for the next one, and the application delegate, which is put back to null.
class tst_MainMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void structure_data();
    void structure();
    void undoReadsUndoInEnglish();
    void chainDelivery();
    void unansweredItemsAreDisabled();
    void controllerPartsAnswerTheirCommands();
    void widgetSlotsNeverAnswer();
    void textViewAnswersEditItems();
    void keyEquivalentReachesController();
    void windowMenuListsOpenWindows();
    void formatItemsFollowTheTextFromTheMenuBar();
    void headingKeysOnEveryLayout_data();
    void headingKeysOnEveryLayout();
    void everyItemHasItsOwnMnemonic_data();
    void everyItemHasItsOwnMnemonic();
    void retitledItemKeepsAMnemonic_data();
    void retitledItemKeepsAMnemonic();
    void f10OpensTheFirstMenu();
    void altAloneMarksTheMenuBar();
    void keyboardOpensTheContextMenu_data();
    void keyboardOpensTheContextMenu();
    void windowListKeepsItsOrder();

private:
    // A tag of 0 matches an item whatever its tag. The headings need one, since three items share
    // the action formatHeading.
    QAction *find(QMenuBar *bar, const QString &menu, const QByteArray &action, int tag = 0);
};

// A title as it reads, its mnemonic's mark left out.
static QString withoutMnemonic(QString title)
{
    // The title is taken by value, so the caller's string stays whole. A doubled "&&" loses both
    // marks too, which makes this unfit for titles that show an ampersand.
    return title.remove(u'&');
}

// Both titles are compared without their marks, so a caller may pass a plain word or a title read
// back from the bar. The result is null when no menu matches.
static QMenu *menuTitled(QMenuBar *bar, const QString &title)
{
    for (QAction *a : bar->actions()) {
        if (a->menu() && withoutMnemonic(a->text()) == withoutMnemonic(title))
            return a->menu();
    }
    return nullptr;
}

// Searches breadth first: submenus wait at the end of the queue, so an item directly in the menu
// is found before one with the same action further down. The result is null when the menu or the
// item does not exist.
QAction *tst_MainMenu::find(QMenuBar *bar, const QString &menu, const QByteArray &action, int tag)
{
    QMenu *m = menuTitled(bar, menu);
    if (!m)
        return nullptr;
    QList<QMenu *> menus{m};
    while (!menus.isEmpty()) {
        QMenu *current = menus.takeFirst();
        for (QAction *a : current->actions()) {
            if (a->menu())
                menus << a->menu();
            if (ULActionName(a) == action && (!tag || ULActionTag(a) == tag))
                return a;
        }
    }
    return nullptr;
}

// Each row: the language, then every item of one menu as "title|action|shortcut", separators
// as "-" and submenus as "title>".
void tst_MainMenu::structure_data()
{
    QTest::addColumn<QString>("language");
    // The menu's place in the bar, from 0 to 6. The title is checked at that place, so the rows
    // also fix the order of the menus.
    QTest::addColumn<int>("menu");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items");

    // An entry that ends in "|", such as "New Character|newCharacter|", has no shortcut: an empty
    // key sequence turns into an empty string.
    QTest::newRow("en file") << "en" << 0 << "File"
                             << QStringList{"New Notebook…|newProject|Ctrl+Shift+N",
                                            "Open Notebook…|openProject|Ctrl+O",
                                            "-",
                                            "New Chapter|newChapter|Ctrl+N",
                                            "New Character|newCharacter|",
                                            "New Place|newPlace|",
                                            "New Sheet|newSheet|",
                                            "New Research Note|newNote|",
                                            "-",
                                            "Close|performClose|Ctrl+W",
                                            "Save|saveDocument|Ctrl+S",
                                            "-",
                                            "Export…|exportBook|Ctrl+Shift+E",
                                            "Import a Manuscript…|importManuscript|",
                                            "Restore a Backup…|restoreBackup|",
                                            "-",
                                            "Quit|terminate|Ctrl+Q"};
    // A submenu counts here by its title alone, as in "Rechercher>"; what it holds is not
    // compared.
    QTest::newRow("fr edit") << "fr" << 1 << "Édition"
                             << QStringList{
                                    "Annuler|undo|Ctrl+Z",
                                    "Rétablir|redo|Ctrl+Shift+Z",
                                    "Annuler le déplacement|undoBookShape|",
                                    "-",
                                    "Couper|cut|Ctrl+X",
                                    "Copier|copy|Ctrl+C",
                                    "Coller|paste|Ctrl+V",
                                    "Tout sélectionner|selectAll|Ctrl+A",
                                    "-",
                                    "Rechercher>",
                                    "Rechercher dans le carnet…|findInNotebook|Ctrl+Shift+F",
                                    "Orthographe>",
                                    "-",
                                    "Préférences…|showPreferences|Ctrl+,"};
    // The three headings have the same action and are told apart here by title and shortcut. Their
    // tags are not part of the notation; chainDelivery() checks one of them.
    QTest::newRow("en format") << "en" << 2 << "Format"
                               << QStringList{"Bold|formatBold|Ctrl+B",
                                              "Italic|formatItalic|Ctrl+I",
                                              "Strikethrough|formatStrikethrough|",
                                              "-",
                                              "Heading 1|formatHeading|Ctrl+1",
                                              "Heading 2|formatHeading|Ctrl+2",
                                              "Heading 3|formatHeading|Ctrl+3",
                                              "-",
                                              "Quote|formatQuote|Ctrl+'",
                                              "Bulleted List|formatBulletList|",
                                              "Numbered List|formatNumberedList|",
                                              "Scene Break|formatSeparator|",
                                              "Link|formatLink|Ctrl+K",
                                              "-",
                                              "Show Preview|togglePreview|Ctrl+Alt+P"};
    // In "Ctrl++" the first plus joins and the second is the key itself; "Ctrl+-" is read the same
    // way with the minus key.
    QTest::newRow("fr view")
        << "fr" << 3 << "Affichage"
        << QStringList{"Mode concentration|toggleFocusMode|F11",
                       "Défilement machine à écrire|toggleTypewriterScrolling|Ctrl+Shift+T",
                       "Estomper les autres paragraphes|toggleDimOtherParagraphs|Ctrl+Shift+D",
                       "-",
                       "Plan|toggleOutline|Ctrl+Shift+P",
                       "-",
                       "Agrandir le texte|increaseTextSize|Ctrl++",
                       "Réduire le texte|decreaseTextSize|Ctrl+-",
                       "Taille normale|resetTextSize|Ctrl+0"};
    QTest::newRow("en view") << "en" << 3 << "View"
                             << QStringList{
                                    "Focus Mode|toggleFocusMode|F11",
                                    "Typewriter Scrolling|toggleTypewriterScrolling|Ctrl+Shift+T",
                                    "Dim Other Paragraphs|toggleDimOtherParagraphs|Ctrl+Shift+D",
                                    "-",
                                    "Outline|toggleOutline|Ctrl+Shift+P",
                                    "-",
                                    "Make Text Bigger|increaseTextSize|Ctrl++",
                                    "Make Text Smaller|decreaseTextSize|Ctrl+-",
                                    "Actual Size|resetTextSize|Ctrl+0"};
    QTest::newRow("fr notebook")
        << "fr" << 4 << "Carnet"
        << QStringList{"Renommer|renameSelectedItem|",
                       "Afficher dans le gestionnaire de fichiers|showInFileManager|Ctrl+Shift+R",
                       "-",
                       "Mettre à la corbeille|trashSelectedItem|",
                       "-",
                       "Monter|movePageUp|Alt+Up",
                       "Descendre|movePageDown|Alt+Down",
                       "Scinder la page ici|splitPageHere|",
                       "Joindre à la page suivante|joinNextPage|",
                       "-",
                       "Historique de la page…|showPageHistory|Ctrl+Alt+H",
                       "Pages supprimées…|showDeletedPages|",
                       "-",
                       "Objectifs…|editWritingGoals|Ctrl+Alt+O",
                       "Statistiques…|showStatistics|Ctrl+Alt+S",
                       "Modifier les statuts…|editStatuses|",
                       "-",
                       "Sauvegarder une copie…|backUpNotebook|",
                       "-",
                       "Langue du texte>",
                       "Retours à la ligne>"};
    QTest::newRow("en notebook") << "en" << 4 << "Notebook"
                                 << QStringList{
                                        "Rename|renameSelectedItem|",
                                        "Show in File Manager|showInFileManager|Ctrl+Shift+R",
                                        "-",
                                        "Move to Trash|trashSelectedItem|",
                                        "-",
                                        "Move Up|movePageUp|Alt+Up",
                                        "Move Down|movePageDown|Alt+Down",
                                        "Split Page Here|splitPageHere|",
                                        "Join with Next Page|joinNextPage|",
                                        "-",
                                        "Page History…|showPageHistory|Ctrl+Alt+H",
                                        "Deleted Pages…|showDeletedPages|",
                                        "-",
                                        "Goals…|editWritingGoals|Ctrl+Alt+O",
                                        "Statistics…|showStatistics|Ctrl+Alt+S",
                                        "Edit Statuses…|editStatuses|",
                                        "-",
                                        "Back Up a Copy…|backUpNotebook|",
                                        "-",
                                        "Text Language>",
                                        "Line Breaks>"};
    // No open windows follow the library item, because structure() does not fire the aboutToShow
    // that windowMenuListsOpenWindows() uses to get them.
    QTest::newRow("fr window") << "fr" << 5 << "Fenêtre"
                               << QStringList{"Réduire|minimize|Ctrl+M", "Agrandir|performZoom|",
                                              "Plein écran|toggleFullScreen|", "-",
                                              "Bibliothèque des carnets|showLibrary|Ctrl+Shift+L"};
    QTest::newRow("en window") << "en" << 5 << "Window"
                               << QStringList{"Minimize|minimize|Ctrl+M", "Maximize|performZoom|",
                                              "Enter Full Screen|toggleFullScreen|", "-",
                                              "Notebook Library|showLibrary|Ctrl+Shift+L"};
    QTest::newRow("fr help") << "fr" << 6 << "Aide"
                             << QStringList{"Raccourcis clavier|showKeyboardShortcuts|Ctrl+?", "-",
                                            "À propos d'Umberleaf|showAbout|"};
    QTest::newRow("en help") << "en" << 6 << "Help"
                             << QStringList{"Keyboard Shortcuts|showKeyboardShortcuts|Ctrl+?", "-",
                                            "About Umberleaf|showAbout|"};
}

void tst_MainMenu::structure()
{
    QFETCH(QString, language);
    QFETCH(int, menu);
    QFETCH(QString, title);
    QFETCH(QStringList, items);
    // The language has to be current when the bar is built, as nothing below retitles the items.
    ULLocalization::setCurrentLanguage(language);
    QWidget window;
    // Declared after the window, so the bar is deleted first. If the bar is the window's child,
    // the other order would delete it twice.
    std::unique_ptr<QMenuBar> bar(ULBuildMainMenu(&window));
    // Also guards the at(menu) below: QCOMPARE leaves the test when it fails, so an index up to 6
    // is in range after it.
    QCOMPARE(bar->actions().size(), 7);
    QAction *menuItem = bar->actions().at(menu);
    QCOMPARE(withoutMnemonic(menuItem->text()), title);
    QStringList got;
    // Writes each item in the notation of the rows. PortableText keeps a shortcut as
    // "Ctrl+Shift+N" whatever the platform or the interface language, so the French rows need no
    // key names of their own.
    for (QAction *a : menuItem->menu()->actions()) {
        if (a->isSeparator())
            got << u"-"_qs;
        else if (a->menu())
            got << withoutMnemonic(a->text()) + u'>';
        else
            got << withoutMnemonic(a->text()) + u'|' + QString::fromLatin1(ULActionName(a)) +
                       u'|' + a->shortcut().toString(QKeySequence::PortableText);
    }
    QCOMPARE(got, items);
}

// French has one word, "Annuler", for two English ones. The menu item must read "Undo", while a
// plain lookup of the same word gives "Cancel", so the menu cannot rely on that lookup alone.
void tst_MainMenu::undoReadsUndoInEnglish()
{
    ULLocalization::setCurrentLanguage(u"en"_qs);
    QWidget window;
    std::unique_ptr<QMenuBar> bar(ULBuildMainMenu(&window));
    QCOMPARE(withoutMnemonic(find(bar.get(), u"Edit"_qs, "undo")->text()), u"Undo"_qs);
    QCOMPARE(ULLocalizedString(u"Annuler"_qs), u"Cancel"_qs);
    // The find items carry their operation.
    QCOMPARE(withoutMnemonic(find(bar.get(), u"Edit"_qs, "performFindPanelAction", 12)->text()),
             u"Find and Replace…"_qs);
}

void tst_MainMenu::chainDelivery()
{
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    QWidget window;
    Answerer controller;
    // This property is the only link from the window to the controller, and it must be set before
    // anything is sent. The explicit type makes the variant hold a QObject pointer rather than an
    // Answerer pointer.
    window.setProperty("ulController", QVariant::fromValue<QObject *>(&controller));
    std::unique_ptr<QMenuBar> bar(ULBuildMainMenu(&window));

    QAction *chapter = find(bar.get(), u"Fichier"_qs, "newChapter");
    // Tag 2 picks the second heading, and the same number must reach the slot as its argument,
    // recorded as "formatHeading 2".
    QAction *heading = find(bar.get(), u"Format"_qs, "formatHeading", 2);
    QAction *save = find(bar.get(), u"Fichier"_qs, "saveDocument");
    QVERIFY(ULResponderChain::send(&window, chapter));
    QVERIFY(ULResponderChain::send(&window, heading));
    QVERIFY(ULResponderChain::send(&window, save));
    // The same item went through just before. With the answer now false, both validate() and
    // send() must return false, and the record keeps a single saveDocument.
    controller.allowSave = false;
    QVERIFY(!ULResponderChain::validate(&window, save));
    QVERIFY(!ULResponderChain::send(&window, save));
    QCOMPARE(controller.received, (QStringList{u"newChapter:Nouveau chapitre"_qs,
                                               u"formatHeading 2"_qs, u"saveDocument"_qs}));

    QAction *preview = find(bar.get(), u"Format"_qs, "togglePreview");
    // Validation alone sets the check mark. The action is not sent, so togglePreview() does not
    // run.
    QVERIFY(ULResponderChain::validate(&window, preview));
    QVERIFY(preview->isChecked());
}

void tst_MainMenu::unansweredItemsAreDisabled()
{
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    QWidget window;
    std::unique_ptr<QMenuBar> bar(ULBuildMainMenu(&window));
    QMenu *notebook = menuTitled(bar.get(), u"Carnet"_qs);
    // Emits the signal without putting a menu on the screen, so the state that opening would give
    // the items can be read straight after.
    QMetaObject::invokeMethod(notebook, "aboutToShow");
    // The window has no controller, so nothing answers. Items that open a submenu are checked as
    // well: they too must be disabled when the notebook has no one to take its commands.
    for (QAction *a : notebook->actions()) {
        if (!a->isSeparator())
            QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    }
    // Closing the menu leaves key equivalents free to reach the chain.
    QMetaObject::invokeMethod(notebook, "aboutToHide");
    // The loop above has just found this item disabled. It must be enabled again, because a
    // disabled QAction does not react to its shortcut.
    QVERIFY(notebook->actions().constFirst()->isEnabled());
    // The window answers its own items.
    QVERIFY(ULResponderChain::responderFor(&window, "performClose") == nullptr);
    // Building a bar does not make the window answer performClose, as the line before shows.
    // Installing the menu does.
    ULInstallMainMenu(&window);
    QVERIFY(ULResponderChain::responderFor(&window, "performClose") != nullptr);
}

void tst_MainMenu::controllerPartsAnswerTheirCommands()
{
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    QWidget window;
    QObject controller;
    window.setProperty("ulController", QVariant::fromValue<QObject *>(&controller));
    std::unique_ptr<QMenuBar> bar(ULBuildMainMenu(&window));
    QAction *save = find(bar.get(), u"Fichier"_qs, "saveDocument");
    // The controller is a bare QObject without such a slot, so the item finds no answer and is
    // refused.
    QVERIFY(!ULResponderChain::validate(&window, save));

    // A child of the controller answers only when it says it takes commands.
    auto *unmarked = new Answerer;
    // The controller owns the child from here on and deletes it at the end of the test; the same
    // holds for the part below.
    unmarked->setParent(&controller);
    // The child has the slot, yet the result is null: having the slot is not enough without the
    // property.
    QVERIFY(ULResponderChain::responderFor(&window, "saveDocument") == nullptr);
    auto *part = new Answerer;
    part->setParent(&controller);
    part->setProperty("ulCommands", true);
    // The unmarked child was added first and is still there, so it has to be passed over rather
    // than end the search.
    QCOMPARE(ULResponderChain::responderFor(&window, "saveDocument"), part);
    // A part's own validateMenuItem() counts as the controller's does. The refused send leaves no
    // trace, and the record ends with one entry.
    part->allowSave = false;
    QVERIFY(!ULResponderChain::send(&window, save));
    part->allowSave = true;
    QVERIFY(ULResponderChain::send(&window, save));
    QCOMPARE(part->received, QStringList{u"saveDocument"_qs});
    QVERIFY(unmarked->received.isEmpty());
}

void tst_MainMenu::widgetSlotsNeverAnswer()
{
    QMainWindow window;
    auto *text = new QPlainTextEdit(&window);
    window.setCentralWidget(text);
    Answerer delegate;
    // The delegate is the only object here meant to answer. The text view and the window both have
    // a hide() slot, but it comes from QWidget, and calling it would make the widget vanish.
    ULResponderChain::setApplicationDelegate(&delegate);
    window.show();
    text->setFocus();
    // QWidget::hide() of the focus widget or the window must not take the "hide" item.
    QCOMPARE(ULResponderChain::responderFor(&window, "hide"), &delegate);
    // The delegate lives on this function's stack, so the chain must let go of it before the next
    // test.
    ULResponderChain::setApplicationDelegate(nullptr);
}

// Unlike hide(), undo() and copy() are slots that QPlainTextEdit declares itself, and those do
// count as answers. No controller is needed for them.
void tst_MainMenu::textViewAnswersEditItems()
{
    QMainWindow window;
    auto *text = new QPlainTextEdit(&window);
    window.setCentralWidget(text);
    ULInstallMainMenu(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    text->setFocus();
    // Activation can take several turns of the event loop, and keys sent earlier would make the
    // result depend on timing. The other tests that send keys wait in the same way.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClicks(text, u"Bonjour"_qs);

    // The menu's title is read from the bar, place 1 being Edit, so the test works in whichever
    // language an earlier one left.
    QAction *undo = find(window.menuBar(), window.menuBar()->actions().at(1)->text(), "undo");
    QAction *copy = find(window.menuBar(), window.menuBar()->actions().at(1)->text(), "copy");
    QCOMPARE(ULResponderChain::responderFor(&window, "undo"), text);
    QVERIFY(ULResponderChain::validate(&window, undo));
    QVERIFY(!ULResponderChain::validate(&window, copy)); // nothing selected
    QVERIFY(ULResponderChain::send(&window, undo));
    // One undo empties the view, as Qt merges the seven typed letters into a single step.
    QCOMPARE(text->toPlainText(), QString());
}

void tst_MainMenu::keyEquivalentReachesController()
{
    QMainWindow window;
    auto *text = new QPlainTextEdit(&window);
    window.setCentralWidget(text);
    Answerer controller;
    window.setProperty("ulController", QVariant::fromValue<QObject *>(&controller));
    ULInstallMainMenu(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    text->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The key goes to the text view, which has the focus but no saveDocument slot. The shortcut
    // must be caught on the way and the action carried on to the controller.
    QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(controller.received, (QStringList{u"saveDocument"_qs, u"formatHeading 2"_qs}));
}

void tst_MainMenu::windowMenuListsOpenWindows()
{
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    QMainWindow notebook;
    // Qt replaces "[*]" with the mark of a modified document. The list must show the title without
    // it, as "Le Phare".
    notebook.setWindowTitle(u"Le Phare[*]"_qs);
    QMainWindow library;
    library.setWindowTitle(u"Bibliothèque"_qs);
    // The dialog and the popup below are visible top-level widgets as well, but neither may appear
    // in the list.
    QWidget dialog(&notebook, Qt::Dialog);
    dialog.setWindowTitle(u"Renommer"_qs);
    QMenu popup;
    popup.setWindowTitle(u"Menu"_qs);
    ULInstallMainMenu(&notebook);
    // The notebook is shown before the library, yet the library is expected first: the list does
    // not follow the order of opening.
    notebook.show();
    library.show();
    dialog.show();
    popup.popup(QPoint(0, 0));
    QMenu *windowMenu = menuTitled(notebook.menuBar(), u"Fenêtre"_qs);
    for (int opening = 0; opening < 2; ++opening) {
        QMetaObject::invokeMethod(windowMenu, "aboutToShow");
        QStringList listed;
        for (QAction *a : windowMenu->actions()) {
            // The property tells the entries for windows from the fixed items such as "Réduire".
            // Separators are left out even when they bear it.
            if (a->property("ulWindowListEntry").toBool() && !a->isSeparator())
                listed << a->text() + (a->isChecked() ? u" ✓"_qs : QString());
        }
        // Listed once each however often the menu opens, the menu's own window checked.
        QCOMPARE(listed, (QStringList{u"Bibliothèque"_qs, u"Le Phare ✓"_qs}));
    }
}

// A text view that answers a formatting item, as the page's view does.
class FormattingText : public QPlainTextEdit
{
    Q_OBJECT

public Q_SLOTS:
    // The test only asks who would answer and does not send the action, so this body does not run
    // there; the slot's presence is what matters.
    void formatBold() { appendPlainText(u"**"_qs); }
};

void tst_MainMenu::formatItemsFollowTheTextFromTheMenuBar()
{
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    QMainWindow window;
    auto *text = new FormattingText;
    window.setCentralWidget(text);
    ULInstallMainMenu(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    text->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Moving through the menus with the keyboard gives the menu bar the focus.
    window.menuBar()->setFocus(Qt::MenuBarFocusReason);
    QCOMPARE(QApplication::focusWidget(), window.menuBar());
    QMenu *format = menuTitled(window.menuBar(), u"Format"_qs);
    // The menu bar has the focus now, and it has no formatBold slot. A chain that looked only at
    // the focus widget would find nothing and disable the item, so it has to go back to the text
    // view.
    QMetaObject::invokeMethod(format, "aboutToShow");
    QAction *bold = find(window.menuBar(), u"Format"_qs, "formatBold");
    QVERIFY(bold->isEnabled());
    QCOMPARE(ULResponderChain::responderFor(&window, "formatBold"), text);
}

// Each row: the key event of a press with its X key code (10 is the top row's "1" key).
void tst_MainMenu::headingKeysOnEveryLayout_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // The place of the key on the keyboard, which stays the same whatever character the layout
    // gives it.
    QTest::addColumn<int>("scanCode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("received");

    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("qwerty ctrl+1")
        << int(Qt::Key_1) << ctrl << 10 << "1" << QStringList{"formatHeading 1"};
    // The unshifted key gives "&" on this layout, so the key code does not match Ctrl+1. The place
    // still does: in these rows the heading is the scan code less 9, so 10 gives 1 and 12 gives 3.
    QTest::newRow("azerty ctrl+& (key 1)")
        << int(Qt::Key_Ampersand) << ctrl << 10 << "&" << QStringList{"formatHeading 1"};
    QTest::newRow("azerty ctrl+é (key 2)")
        << int(Qt::Key_Eacute) << ctrl << 11 << "é" << QStringList{"formatHeading 2"};
    QTest::newRow("azerty ctrl+\" (key 3)")
        << int(Qt::Key_QuoteDbl) << ctrl << 12 << "\"" << QStringList{"formatHeading 3"};
    // On this layout the digit itself needs Shift, so Ctrl+Shift+3 must count as heading 3 and not
    // as some other shortcut.
    QTest::newRow("azerty ctrl+shift+3")
        << int(Qt::Key_3) << ctrlShift << 12 << "3" << QStringList{"formatHeading 3"};
    // Alt Gr can arrive as Ctrl and Alt together. Scan code 11 would otherwise make this heading 2
    // while the writer is typing "~"; the empty list says nothing may be delivered.
    QTest::newRow("alt gr, not ctrl")
        << int(Qt::Key_AsciiTilde) << int(Qt::ControlModifier | Qt::AltModifier) << 11 << "~"
        << QStringList{};
    // Same key and modifier as the first azerty row, but from another place. The character alone
    // must not be enough.
    QTest::newRow("ctrl+& elsewhere than the top row")
        << int(Qt::Key_Ampersand) << ctrl << 30 << "&" << QStringList{};
}

void tst_MainMenu::headingKeysOnEveryLayout()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, scanCode);
    QFETCH(QString, text);
    QFETCH(QStringList, received);
    QMainWindow window;
    auto *edit = new QPlainTextEdit(&window);
    window.setCentralWidget(edit);
    Answerer controller;
    window.setProperty("ulController", QVariant::fromValue<QObject *>(&controller));
    ULInstallMainMenu(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Made by hand because QTest::keyClick() has no argument for a scan code. The two zeros after
    // it are the native virtual key and the native modifiers.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), quint32(scanCode), 0,
                    0, text);
    // The event is handled before sendEvent() returns, so the record can be compared at once.
    QApplication::sendEvent(edit, &press);
    QCOMPARE(controller.received, received);
}

void tst_MainMenu::everyItemHasItsOwnMnemonic_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("fr") << u"fr"_qs;
    QTest::newRow("en") << u"en"_qs;
}

// Every menu of the bar, and every item of each menu and submenu, is reached by a letter of its
// own title that no other item of the same list takes.
void tst_MainMenu::everyItemHasItsOwnMnemonic()
{
    QFETCH(QString, language);
    ULLocalization::setCurrentLanguage(language);
    QWidget window;
    std::unique_ptr<QMenuBar> bar(ULBuildMainMenu(&window));
    // Gives back an empty string when the list is in order, else a message with the menu and the
    // title. It returns the problem because QVERIFY leaves by a plain return, which does not fit a
    // lambda that yields a string.
    const auto check = [](const QList<QAction *> &items, const QString &where) {
        // Starts empty for each list, so two menus may use the same letter.
        QSet<QChar> seen;
        for (QAction *a : items) {
            if (a->isSeparator())
                continue;
            const QString text = a->text();
            const qsizetype mark = text.indexOf(u'&');
            // Refuses a title with no mark, and one whose mark is the last character, where
            // at(mark + 1) would be out of range.
            if (mark < 0 || mark + 1 >= text.size())
                return where + QStringLiteral(": no mnemonic in ") + text;
            // Compared in lower case, so a title marked "&S" clashes with another marked "&s".
            const QChar letter = text.at(mark + 1).toLower();
            // An accented letter is refused because a keyboard may not have it as a plain key. The
            // "É" of "Édition" becomes "é", which is 233 and so not below 128; its "d" would pass.
            if (letter.unicode() >= 128 || !letter.isLetterOrNumber())
                return where + QStringLiteral(": not a plain letter in ") + text;
            if (seen.contains(letter))
                return where + QStringLiteral(": second ") + letter + QStringLiteral(" in ") +
                       text;
            seen.insert(letter);
        }
        return QString();
    };
    QString problem = check(bar->actions(), u"bar"_qs);
    QList<QMenu *> menus;
    for (QAction *a : bar->actions())
        menus << a->menu();
    // Takes the menus in turn and adds their submenus at the end of the queue. The first problem
    // stops the walk, so the message is about one item. Each entry of the bar is expected to carry
    // a menu.
    while (problem.isEmpty() && !menus.isEmpty()) {
        QMenu *menu = menus.takeFirst();
        problem = check(menu->actions(), menu->title());
        for (QAction *a : menu->actions()) {
            if (a->menu())
                menus << a->menu();
        }
    }
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void tst_MainMenu::retitledItemKeepsAMnemonic_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    // Says where the mark lands as well as its letter. In "Annuler &la scission" it passes over
    // the "l" inside "Annuler" and takes the one that begins a word.
    QTest::addColumn<QString>("expected");
    // The letter it had, where the new title has it; else one its menu leaves free.
    QTest::newRow("fr: the same letter")
        << u"fr"_qs << u"Annuler la scission"_qs << u"Annuler &la scission"_qs;
    // "Undo Split" has no "m", the letter used in the row below. The first letters of its words
    // are not used either, so the mark falls inside a word, on "d".
    QTest::newRow("en: another free letter") << u"en"_qs << u"Undo Split"_qs << u"Un&do Split"_qs;
    QTest::newRow("en: back to its own") << u"en"_qs << u"Undo Move"_qs << u"Undo &Move"_qs;
}

// The undo of the book's shape names what it takes back; the keyboard still reaches it.
void tst_MainMenu::retitledItemKeepsAMnemonic()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, expected);
    ULLocalization::setCurrentLanguage(language);
    QWidget window;
    std::unique_ptr<QMenuBar> bar(ULBuildMainMenu(&window));
    // The menu has both undo and undoBookShape, and only the second is retitled here. The menu's
    // own title depends on the language, so it is chosen to match.
    QAction *undo =
        find(bar.get(), ULLocalization::isEnglish() ? u"Edit"_qs : u"Édition"_qs, "undoBookShape");
    QVERIFY(undo);
    ULRetitle(undo, title);
    QCOMPARE(undo->text(), expected);
    // The language outlives the test, and some of the later tests do not set it, so the English
    // row is undone here.
    ULLocalization::setCurrentLanguage(u"fr"_qs);
}

void tst_MainMenu::f10OpensTheFirstMenu()
{
    QMainWindow window;
    auto *text = new QPlainTextEdit(&window);
    window.setCentralWidget(text);
    ULInstallMainMenu(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    text->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Sent to the text view, which must neither keep the key nor take it as text.
    QTest::keyClick(text, Qt::Key_F10);
    QMenuBar *bar = window.menuBar();
    QCOMPARE(bar->activeAction(), bar->actions().constFirst());
    // Tried repeatedly, since the menu may become visible only on a later turn of the event loop.
    QTRY_VERIFY(bar->actions().constFirst()->menu()->isVisible());
    // F10 typed nothing.
    QCOMPARE(text->toPlainText(), QString());
    // An open popup takes the keys and the mouse, so it is closed before the window goes.
    bar->actions().constFirst()->menu()->close();
}

void tst_MainMenu::altAloneMarksTheMenuBar()
{
    QMainWindow window;
    auto *text = new QPlainTextEdit(&window);
    window.setCentralWidget(text);
    ULInstallMainMenu(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    text->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyPress(text, Qt::Key_Alt, Qt::AltModifier);
    // Nothing is typed between press and release, which is what sets this apart from Alt held with
    // a letter. The release carries no modifier, as Alt is already up.
    QTest::keyRelease(text, Qt::Key_Alt, Qt::NoModifier);
    QMenuBar *bar = window.menuBar();
    QTRY_VERIFY(bar->hasFocus());
    QCOMPARE(bar->activeAction(), bar->actions().constFirst());
    // Escape gives the keys back to the page.
    QTest::keyClick(bar, Qt::Key_Escape);
    // The focus must return to the widget that had it before Alt, not merely leave the bar.
    QTRY_VERIFY(text->hasFocus());
}

// A view that records how its context menu was asked for and where.
class ContextRecorder : public QListWidget
{
public:
    // A list rather than the last value, so that a menu asked for twice by one key shows up as two
    // entries.
    QList<QContextMenuEvent::Reason> reasons;
    QPoint position;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        reasons << event->reason();
        position = event->pos();
        // An ignored context menu event is passed on to the parent widget; accepting it ends the
        // request here.
        event->accept();
    }
};

void tst_MainMenu::keyboardOpensTheContextMenu_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
}

void tst_MainMenu::keyboardOpensTheContextMenu()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QMainWindow window;
    auto *list = new ContextRecorder;
    for (int i = 0; i < 20; ++i)
        list->addItem(u"Chapitre "_qs + QString::number(i));
    window.setCentralWidget(list);
    ULInstallMainMenu(&window);
    // Tall enough to keep row 5 in view. A row scrolled out of sight would have its rectangle
    // outside the viewport.
    window.resize(300, 600);
    window.show();
    QApplication::setActiveWindow(&window);
    list->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    list->setCurrentRow(5);
    QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Once, from the keyboard, at the current row rather than wherever the mouse is.
    QCOMPARE(list->reasons, QList<QContextMenuEvent::Reason>{QContextMenuEvent::Keyboard});
    // Both sides are in the viewport's coordinates. Row 5 is neither the first row nor the middle
    // of the list, so a menu placed at a corner or at the centre would fail.
    QVERIFY(list->visualItemRect(list->item(5)).contains(list->position));
}

void tst_MainMenu::windowListKeepsItsOrder()
{
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    QMainWindow zola, balzac, library;
    QWidget preferences(nullptr, Qt::Window);
    zola.setWindowTitle(u"Zola & fils"_qs);
    balzac.setWindowTitle(u"Balzac"_qs);
    library.setWindowTitle(u"Bibliothèque"_qs);
    // Rank 0 puts the library ahead of the notebooks, which have no rank, and rank 2 puts the
    // preferences after them. The two notebooks come between, by title: "Balzac" before "Zola &
    // fils".
    library.setProperty(ULWindowListRankProperty, 0);
    preferences.setWindowTitle(u"Préférences"_qs);
    preferences.setProperty(ULWindowListRankProperty, 2);
    ULInstallMainMenu(&zola);
    // The windows are shown in an order unlike the expected one, and one is raised afterwards.
    // Neither opening nor stacking may move an entry in the list.
    preferences.show();
    zola.show();
    balzac.show();
    library.show();
    balzac.raise();
    QMenu *windowMenu = menuTitled(zola.menuBar(), u"Fenêtre"_qs);
    QMetaObject::invokeMethod(windowMenu, "aboutToShow");
    QStringList listed;
    for (QAction *a : windowMenu->actions()) {
        if (a->property("ulWindowListEntry").toBool() && !a->isSeparator())
            listed << a->text();
    }
    // A title's "&" is shown as itself, not taken for a mnemonic.
    QCOMPARE(listed, (QStringList{u"Bibliothèque"_qs, u"Balzac"_qs, u"Zola && fils"_qs,
                                  u"Préférences"_qs}));
}

// Widgets need the QApplication this makes. One process runs the tests in the order of their
// declaration, which is why a language set in one is still current in the next.
QTEST_MAIN(tst_MainMenu)
#include "tst_mainmenu.moc"
