#include "ULLocalization.h"
#include "ULMainMenu.h"
#include "ULMenuAction.h"
#include "ULResponderChain.h"

#include <QAction>
#include <QApplication>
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
    QStringList received;
    bool allowSave = true;

    Q_INVOKABLE bool validateMenuItem(QAction *item)
    {
        if (ULActionName(item) == "saveDocument")
            return allowSave;
        if (ULActionName(item) == "togglePreview")
            item->setChecked(true);
        return true;
    }

public Q_SLOTS:
    void saveDocument() { received << u"saveDocument"_qs; }
    void newChapter(QAction *item) { received << u"newChapter:"_qs + item->text(); }
    void formatHeading(int level) { received << u"formatHeading "_qs + QString::number(level); }
    void togglePreview() { received << u"togglePreview"_qs; }
    void hide() { received << u"hide"_qs; }
};

class tst_MainMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void structure_data();
    void structure();
    void undoReadsUndoInEnglish();
    void chainDelivery();
    void unansweredItemsAreDisabled();
    void widgetSlotsNeverAnswer();
    void textViewAnswersEditItems();
    void keyEquivalentReachesController();

private:
    QAction *find(QMenuBar *bar, const QString &menu, const QByteArray &action, int tag = 0);
};

static QMenu *menuTitled(QMenuBar *bar, const QString &title)
{
    for (QAction *a : bar->actions()) {
        if (a->menu() && a->text() == title)
            return a->menu();
    }
    return nullptr;
}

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
    QTest::addColumn<int>("menu");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("fr application")
        << "fr" << 0 << "Umberleaf"
        << QStringList{"À propos d'Umberleaf|showAbout|",
                       "-",
                       "Préférences…|showPreferences|Ctrl+,",
                       "Bibliothèque des carnets|showLibrary|Ctrl+Shift+L",
                       "-",
                       "Services>",
                       "-",
                       "Masquer Umberleaf|hide|Ctrl+H",
                       "Masquer les autres|hideOtherApplications|Ctrl+Alt+H",
                       "Tout afficher|unhideAllApplications|",
                       "-",
                       "Quitter Umberleaf|terminate|Ctrl+Q"};
    QTest::newRow("en file") << "en" << 1 << "File"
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
                                            "Save|saveDocument|Ctrl+S"};
    QTest::newRow("fr edit") << "fr" << 2 << "Édition"
                             << QStringList{"Annuler|undo|Ctrl+Z",
                                            "Rétablir|redo|Ctrl+Shift+Z",
                                            "-",
                                            "Couper|cut|Ctrl+X",
                                            "Copier|copy|Ctrl+C",
                                            "Coller|paste|Ctrl+V",
                                            "Tout sélectionner|selectAll|Ctrl+A",
                                            "-",
                                            "Rechercher>",
                                            "Orthographe et grammaire>"};
    QTest::newRow("en format") << "en" << 3 << "Format"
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
    QTest::newRow("fr notebook") << "fr" << 4 << "Carnet"
                                 << QStringList{
                                        "Renommer|renameSelectedItem|",
                                        "Afficher dans le Finder|revealInFinder|Ctrl+Shift+R",
                                        "-",
                                        "Mettre à la corbeille|trashSelectedItem|",
                                        "-",
                                        "Historique de la page…|showPageHistory|Ctrl+Alt+H",
                                        "Pages supprimées…|showDeletedPages|"};
    QTest::newRow("en window") << "en" << 5 << "Window"
                               << QStringList{"Minimize|performMiniaturize|Ctrl+M",
                                              "Zoom|performZoom|",
                                              "Enter Full Screen|toggleFullScreen|Meta+Ctrl+F",
                                              "-", "Bring All to Front|arrangeInFront|"};
}

void tst_MainMenu::structure()
{
    QFETCH(QString, language);
    QFETCH(int, menu);
    QFETCH(QString, title);
    QFETCH(QStringList, items);
    ULLocalization::setCurrentLanguage(language);
    QWidget window;
    std::unique_ptr<QMenuBar> bar(ULBuildMainMenu(&window));
    QCOMPARE(bar->actions().size(), 6);
    QAction *menuItem = bar->actions().at(menu);
    QCOMPARE(menuItem->text(), title);
    QStringList got;
    for (QAction *a : menuItem->menu()->actions()) {
        if (a->isSeparator())
            got << u"-"_qs;
        else if (a->menu())
            got << a->text() + u'>';
        else
            got << a->text() + u'|' + QString::fromLatin1(ULActionName(a)) + u'|' +
                       a->shortcut().toString(QKeySequence::PortableText);
    }
    QCOMPARE(got, items);
}

void tst_MainMenu::undoReadsUndoInEnglish()
{
    ULLocalization::setCurrentLanguage(u"en"_qs);
    QWidget window;
    std::unique_ptr<QMenuBar> bar(ULBuildMainMenu(&window));
    QCOMPARE(find(bar.get(), u"Edit"_qs, "undo")->text(), u"Undo"_qs);
    QCOMPARE(ULLocalizedString(u"Annuler"_qs), u"Cancel"_qs);
    // The find items carry their operation.
    QCOMPARE(find(bar.get(), u"Edit"_qs, "performFindPanelAction", 12)->text(),
             u"Find and Replace…"_qs);
}

void tst_MainMenu::chainDelivery()
{
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    QWidget window;
    Answerer controller;
    window.setProperty("ulController", QVariant::fromValue<QObject *>(&controller));
    std::unique_ptr<QMenuBar> bar(ULBuildMainMenu(&window));

    QAction *chapter = find(bar.get(), u"Fichier"_qs, "newChapter");
    QAction *heading = find(bar.get(), u"Format"_qs, "formatHeading", 2);
    QAction *save = find(bar.get(), u"Fichier"_qs, "saveDocument");
    QVERIFY(ULResponderChain::send(&window, chapter));
    QVERIFY(ULResponderChain::send(&window, heading));
    QVERIFY(ULResponderChain::send(&window, save));
    controller.allowSave = false;
    QVERIFY(!ULResponderChain::validate(&window, save));
    QVERIFY(!ULResponderChain::send(&window, save));
    QCOMPARE(controller.received, (QStringList{u"newChapter:Nouveau chapitre"_qs,
                                               u"formatHeading 2"_qs, u"saveDocument"_qs}));

    QAction *preview = find(bar.get(), u"Format"_qs, "togglePreview");
    QVERIFY(ULResponderChain::validate(&window, preview));
    QVERIFY(preview->isChecked());
}

void tst_MainMenu::unansweredItemsAreDisabled()
{
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    QWidget window;
    std::unique_ptr<QMenuBar> bar(ULBuildMainMenu(&window));
    QMenu *notebook = menuTitled(bar.get(), u"Carnet"_qs);
    QMetaObject::invokeMethod(notebook, "aboutToShow");
    for (QAction *a : notebook->actions()) {
        if (!a->isSeparator())
            QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    }
    // Closing the menu leaves key equivalents free to reach the chain.
    QMetaObject::invokeMethod(notebook, "aboutToHide");
    QVERIFY(notebook->actions().constFirst()->isEnabled());
    // The window answers its own items.
    QVERIFY(ULResponderChain::responderFor(&window, "performClose") == nullptr);
    ULInstallMainMenu(&window);
    QVERIFY(ULResponderChain::responderFor(&window, "performClose") != nullptr);
}

void tst_MainMenu::widgetSlotsNeverAnswer()
{
    QMainWindow window;
    auto *text = new QPlainTextEdit(&window);
    window.setCentralWidget(text);
    Answerer delegate;
    ULResponderChain::setApplicationDelegate(&delegate);
    window.show();
    text->setFocus();
    // QWidget::hide() of the focus widget or the window must not take the "hide" item.
    QCOMPARE(ULResponderChain::responderFor(&window, "hide"), &delegate);
    ULResponderChain::setApplicationDelegate(nullptr);
}

void tst_MainMenu::textViewAnswersEditItems()
{
    QMainWindow window;
    auto *text = new QPlainTextEdit(&window);
    window.setCentralWidget(text);
    ULInstallMainMenu(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    text->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClicks(text, u"Bonjour"_qs);

    QAction *undo = find(window.menuBar(), window.menuBar()->actions().at(2)->text(), "undo");
    QAction *copy = find(window.menuBar(), window.menuBar()->actions().at(2)->text(), "copy");
    QCOMPARE(ULResponderChain::responderFor(&window, "undo"), text);
    QVERIFY(ULResponderChain::validate(&window, undo));
    QVERIFY(!ULResponderChain::validate(&window, copy)); // nothing selected
    QVERIFY(ULResponderChain::send(&window, undo));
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
    QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(controller.received, (QStringList{u"saveDocument"_qs, u"formatHeading 2"_qs}));
}

QTEST_MAIN(tst_MainMenu)
#include "tst_mainmenu.moc"
