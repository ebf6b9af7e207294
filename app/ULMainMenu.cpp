#include "ULMainMenu.h"

#include "ULLocalization.h"
#include "ULMenuAction.h"
#include "ULResponderChain.h"

#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

QKeySequence keySequence(const QString &key, unsigned modifiers)
{
    int qtModifiers = 0;
    if (modifiers & ULModifierCommand)
        qtModifiers |= Qt::CTRL;
    if (modifiers & ULModifierShift)
        qtModifiers |= Qt::SHIFT;
    if (modifiers & ULModifierOption)
        qtModifiers |= Qt::ALT;
    if (modifiers & ULModifierControl)
        qtModifiers |= Qt::META;
    const QKeySequence plain(key.toUpper());
    if (plain.isEmpty())
        return QKeySequence();
    return QKeySequence(QKeyCombination::fromCombined(plain[0].toCombined() | qtModifiers));
}

// Lists the open windows at the end of the Window menu, the active one checked.
void refreshWindowList(QMenu *menu, QWidget *window)
{
    const QList<QAction *> items = menu->actions();
    for (QAction *item : items) {
        if (item->property("ulWindowListEntry").toBool())
            delete item;
    }
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->isWindow() && !w->windowTitle().isEmpty() &&
            !(w->windowFlags() & Qt::Popup) && w->windowType() != Qt::Dialog &&
            w->windowType() != Qt::ToolTip)
            windows.append(w);
    }
    if (windows.isEmpty())
        return;
    QAction *separator = menu->addSeparator();
    separator->setProperty("ulWindowListEntry", true);
    for (QWidget *w : windows) {
        QAction *entry = menu->addAction(w->windowTitle().remove(QStringLiteral("[*]")));
        entry->setProperty("ulWindowListEntry", true);
        entry->setCheckable(true);
        entry->setChecked(w == window || w->isActiveWindow());
        QPointer<QWidget> target(w);
        QObject::connect(entry, &QAction::triggered, menu, [target] {
            if (!target)
                return;
            if (target->isMinimized())
                target->showNormal();
            target->raise();
            target->activateWindow();
        });
    }
}

// Validates a menu's items as it opens; between openings every item stays enabled so that key
// equivalents always reach the chain, which validates them again when they are used.
void attach(QMenu *menu, QWidget *window)
{
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, window] {
        for (QAction *item : menu->actions()) {
            if (!ULActionName(item).isEmpty())
                item->setEnabled(ULResponderChain::validate(window, item));
        }
    });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        for (QAction *item : menu->actions()) {
            if (!ULActionName(item).isEmpty() && !item->property("ulAlwaysDisabled").toBool())
                item->setEnabled(true);
        }
    });
    for (QAction *item : menu->actions()) {
        if (ULActionName(item).isEmpty())
            continue;
        QObject::connect(item, &QAction::triggered, window, [item, window] {
            if (!ULResponderChain::send(window, item))
                QApplication::beep();
        });
    }
}

// The heading level or find operation of an item, readable both ways that views ask for it.
void setTag(QAction *item, int tag)
{
    item->setProperty("ulTag", tag);
    item->setData(tag);
}

void disable(QAction *item)
{
    item->setEnabled(false);
    item->setProperty("ulAlwaysDisabled", true);
}

} // namespace

QMenu *ULAddSubmenu(QWidget *menu, const QString &title)
{
    auto *submenu = new QMenu(title, menu);
    submenu->setTitle(title);
    if (auto *bar = qobject_cast<QMenuBar *>(menu))
        bar->addMenu(submenu);
    else if (auto *parent = qobject_cast<QMenu *>(menu))
        parent->addMenu(submenu);
    return submenu;
}

QAction *ULAddItem(QMenu *menu, const QString &title, const QByteArray &action, const QString &key,
                   unsigned modifiers)
{
    QAction *item = menu->addAction(title);
    item->setProperty("ulAction", action);
    if (!key.isEmpty())
        item->setShortcut(keySequence(key, modifiers));
    return item;
}

QMenuBar *ULBuildMainMenu(QWidget *window)
{
    auto *bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("MainMenu"));
    const unsigned cmd = ULModifierCommand;
    const unsigned cmdShift = ULModifierCommand | ULModifierShift;
    const unsigned cmdOption = ULModifierCommand | ULModifierOption;
    const unsigned cmdControl = ULModifierCommand | ULModifierControl;

    QMenu *app = ULAddSubmenu(bar, QStringLiteral("Umberleaf"));
    ULAddItem(app, ULLocalizedString("À propos d'Umberleaf"), "showAbout");
    app->addSeparator();
    ULAddItem(app, ULLocalizedString("Préférences…"), "showPreferences", QStringLiteral(","), cmd)
        ->setMenuRole(QAction::NoRole);
    ULAddItem(app, ULLocalizedString("Bibliothèque des carnets"), "showLibrary",
              QStringLiteral("l"), cmdShift);
    app->addSeparator();
    // Linux has no services menu: the item keeps its place, disabled.
    QMenu *services = ULAddSubmenu(app, ULLocalizedString("Services"));
    services->setEnabled(false);
    app->addSeparator();
    ULAddItem(app, ULLocalizedString("Masquer Umberleaf"), "hide", QStringLiteral("h"), cmd);
    disable(ULAddItem(app, ULLocalizedString("Masquer les autres"), "hideOtherApplications",
                      QStringLiteral("h"), cmdOption));
    ULAddItem(app, ULLocalizedString("Tout afficher"), "unhideAllApplications");
    app->addSeparator();
    ULAddItem(app, ULLocalizedString("Quitter Umberleaf"), "terminate", QStringLiteral("q"), cmd);

    QMenu *file = ULAddSubmenu(bar, ULLocalizedString("Fichier"));
    ULAddItem(file, ULLocalizedString("Nouveau carnet…"), "newProject", QStringLiteral("n"),
              cmdShift);
    ULAddItem(file, ULLocalizedString("Ouvrir un carnet…"), "openProject", QStringLiteral("o"),
              cmd);
    file->addSeparator();
    ULAddItem(file, ULLocalizedString("Nouveau chapitre"), "newChapter", QStringLiteral("n"), cmd);
    ULAddItem(file, ULLocalizedString("Nouveau personnage"), "newCharacter");
    ULAddItem(file, ULLocalizedString("Nouveau lieu"), "newPlace");
    ULAddItem(file, ULLocalizedString("Nouvelle fiche"), "newSheet");
    ULAddItem(file, ULLocalizedString("Nouvelle note de recherche"), "newNote");
    file->addSeparator();
    ULAddItem(file, ULLocalizedString("Fermer"), "performClose", QStringLiteral("w"), cmd);
    ULAddItem(file, ULLocalizedString("Enregistrer"), "saveDocument", QStringLiteral("s"), cmd);

    QMenu *edit = ULAddSubmenu(bar, ULLocalizedString("Édition"));
    // The table's entry for "Annuler" is the alerts' "Cancel"; the menu item says "Undo".
    ULAddItem(edit,
              ULLocalization::isEnglish() ? QStringLiteral("Undo") : QStringLiteral("Annuler"),
              "undo", QStringLiteral("z"), cmd);
    ULAddItem(edit, ULLocalizedString("Rétablir"), "redo", QStringLiteral("z"), cmdShift);
    edit->addSeparator();
    ULAddItem(edit, ULLocalizedString("Couper"), "cut", QStringLiteral("x"), cmd);
    ULAddItem(edit, ULLocalizedString("Copier"), "copy", QStringLiteral("c"), cmd);
    ULAddItem(edit, ULLocalizedString("Coller"), "paste", QStringLiteral("v"), cmd);
    ULAddItem(edit, ULLocalizedString("Tout sélectionner"), "selectAll", QStringLiteral("a"), cmd);
    edit->addSeparator();
    QMenu *find = ULAddSubmenu(edit, ULLocalizedString("Rechercher"));
    const struct
    {
        const char *title;
        const char *key;
        unsigned modifiers;
        int tag;
    } findItems[] = {
        {"Rechercher…", "f", cmd, 1},
        {"Rechercher et remplacer…", "f", cmdOption, 12},
        {"Suivant", "g", cmd, 2},
        {"Précédent", "g", cmdShift, 3},
        {"Rechercher la sélection", "e", cmd, 7},
    };
    for (const auto &f : findItems) {
        setTag(ULAddItem(find, ULLocalizedString(f.title), "performFindPanelAction",
                         QString::fromLatin1(f.key), f.modifiers),
               f.tag);
    }
    QMenu *spelling = new QMenu(ULLocalizedString("Orthographe"), edit);
    edit->addAction(ULLocalizedString("Orthographe et grammaire"))->setMenu(spelling);
    ULAddItem(spelling, ULLocalizedString("Afficher l'orthographe et la grammaire"),
              "showGuessPanel", QStringLiteral(":"), cmd);
    ULAddItem(spelling, ULLocalizedString("Vérifier le document maintenant"), "checkSpelling",
              QStringLiteral(";"), cmd);
    ULAddItem(spelling, ULLocalizedString("Vérifier l'orthographe lors de la frappe"),
              "toggleContinuousSpellChecking")
        ->setCheckable(true);

    QMenu *format = ULAddSubmenu(bar, ULLocalizedString("Format"));
    ULAddItem(format, ULLocalizedString("Gras"), "formatBold", QStringLiteral("b"), cmd);
    ULAddItem(format, ULLocalizedString("Italique"), "formatItalic", QStringLiteral("i"), cmd);
    ULAddItem(format, ULLocalizedString("Barré"), "formatStrikethrough");
    format->addSeparator();
    for (int level = 1; level <= 3; ++level) {
        setTag(ULAddItem(format,
                         ULLocalizedString(level == 1   ? "Titre 1"
                                           : level == 2 ? "Titre 2"
                                                        : "Titre 3"),
                         "formatHeading", QString::number(level), cmd),
               level);
    }
    format->addSeparator();
    ULAddItem(format, ULLocalizedString("Citation"), "formatQuote", QStringLiteral("'"), cmd);
    ULAddItem(format, ULLocalizedString("Liste à puces"), "formatBulletList");
    ULAddItem(format, ULLocalizedString("Liste numérotée"), "formatNumberedList");
    ULAddItem(format, ULLocalizedString("Séparateur de scène"), "formatSeparator");
    ULAddItem(format, ULLocalizedString("Lien"), "formatLink", QStringLiteral("k"), cmd);
    format->addSeparator();
    ULAddItem(format, ULLocalizedString("Afficher l'aperçu"), "togglePreview", QStringLiteral("p"),
              cmdOption)
        ->setCheckable(true);

    QMenu *notebook = ULAddSubmenu(bar, ULLocalizedString("Carnet"));
    ULAddItem(notebook, ULLocalizedString("Renommer"), "renameSelectedItem");
    ULAddItem(notebook, ULLocalizedString("Afficher dans le Finder"), "revealInFinder",
              QStringLiteral("r"), cmdShift);
    notebook->addSeparator();
    ULAddItem(notebook, ULLocalizedString("Mettre à la corbeille"), "trashSelectedItem");
    notebook->addSeparator();
    ULAddItem(notebook, ULLocalizedString("Historique de la page…"), "showPageHistory",
              QStringLiteral("h"), cmdOption);
    ULAddItem(notebook, ULLocalizedString("Pages supprimées…"), "showDeletedPages");

    QMenu *windowMenu = ULAddSubmenu(bar, ULLocalizedString("Fenêtre"));
    ULAddItem(windowMenu, ULLocalizedString("Placer dans le Dock"), "performMiniaturize",
              QStringLiteral("m"), cmd);
    ULAddItem(windowMenu, ULLocalizedString("Réduire/agrandir"), "performZoom");
    ULAddItem(windowMenu, ULLocalizedString("Plein écran"), "toggleFullScreen",
              QStringLiteral("f"), cmdControl)
        ->setCheckable(true);
    windowMenu->addSeparator();
    ULAddItem(windowMenu, ULLocalizedString("Tout ramener au premier plan"), "arrangeInFront");
    QObject::connect(windowMenu, &QMenu::aboutToShow, windowMenu,
                     [windowMenu, window] { refreshWindowList(windowMenu, window); });

    for (QMenu *menu : {app, file, edit, find, spelling, format, notebook, windowMenu})
        attach(menu, window);
    return bar;
}

void ULInstallMainMenu(QWidget *window)
{
    if (!window || window->property("ulHasMainMenu").toBool())
        return;
    window->setProperty("ulHasMainMenu", true);
    new ULWindowResponder(window);
    QMenuBar *bar = ULBuildMainMenu(window);
    if (auto *main = qobject_cast<QMainWindow *>(window))
        main->setMenuBar(bar);
    else if (window->layout())
        window->layout()->setMenuBar(bar);
    else
        bar->setParent(window);
}
