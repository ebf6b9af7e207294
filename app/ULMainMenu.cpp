#include "ULMainMenu.h"

#include "ULLocalization.h"
#include "ULMenuAction.h"
#include "ULResponderChain.h"
#include "ULSpellChecker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCollator>
#include <QContextMenuEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLayout>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QSet>
#include <QTextEdit>

#include <algorithm>

namespace {

QKeySequence keySequence(const QString &key, unsigned modifiers)
{
    int qtModifiers = 0;
    if (modifiers & ULModifierCtrl)
        qtModifiers |= Qt::CTRL;
    if (modifiers & ULModifierShift)
        qtModifiers |= Qt::SHIFT;
    if (modifiers & ULModifierAlt)
        qtModifiers |= Qt::ALT;
    if (modifiers & ULModifierMeta)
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
        // Popup, Dialog and ToolTip all contain the plain window bit: only the type tells them
        // apart from the windows a writer works in.
        if (w->isVisible() && w->windowType() == Qt::Window && !w->windowTitle().isEmpty())
            windows.append(w);
    }
    if (windows.isEmpty())
        return;
    // A stable order, whichever was raised last: the library, the notebooks by title, then the
    // windows that rank themselves after them (preferences).
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto rank = [](const QWidget *w) {
        const QVariant given = w->property(ULWindowListRankProperty);
        return given.isValid() ? given.toInt() : 1;
    };
    std::stable_sort(windows.begin(), windows.end(), [&](const QWidget *a, const QWidget *b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        return collator.compare(a->windowTitle(), b->windowTitle()) < 0;
    });
    QAction *separator = menu->addSeparator();
    separator->setProperty("ulWindowListEntry", true);
    for (QWidget *w : windows) {
        // A title's own "&" is not a mnemonic.
        QAction *entry = menu->addAction(
            w->windowTitle().remove(QStringLiteral("[*]")).replace(u'&', QStringLiteral("&&")));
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
            // A submenu of choices that nobody in the window answers is of no use.
            if (item->menu() && item->property("ulNeedsAnswer").toBool()) {
                const QList<QAction *> choices = item->menu()->actions();
                item->setEnabled(std::any_of(choices.cbegin(), choices.cend(), [&](QAction *c) {
                    return ULResponderChain::validate(window, c);
                }));
            }
        }
    });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        for (QAction *item : menu->actions()) {
            if ((!ULActionName(item).isEmpty() || item->property("ulNeedsAnswer").toBool()) &&
                !item->property("ulAlwaysDisabled").toBool())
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

// The digit of the top row's key under a press, whatever the layout prints on it: X and Wayland
// number the keys 1 to 9 and 0 from 10 to 19. Keypad digits are not the top row.
int topRowDigit(const QKeyEvent &key)
{
    if (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9 &&
        !(key.modifiers() & Qt::KeypadModifier))
        return key.key() - Qt::Key_0;
    const quint32 code = key.nativeScanCode();
    if (code >= 10 && code <= 19)
        return code == 19 ? 0 : int(code) - 9;
    return -1;
}

// On AZERTY layouts the digits need Shift: Ctrl with the key marked "1" reaches the shortcut map
// as Ctrl+& and Ctrl+Shift+1 as itself, and no item carries either. Such a press, left unclaimed
// by every shortcut, goes to the window's item of Ctrl and that digit.
class DigitShortcuts : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers =
            key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (modifiers != Qt::ControlModifier || key->isAutoRepeat())
            return false;
        const int digit = topRowDigit(*key);
        if (digit < 0)
            return false;
        const QKeySequence wanted(
            QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_0 + digit)));
        if (key->key() == wanted[0].key() && !(key->modifiers() & Qt::ShiftModifier))
            return false; // the shortcut map has had it and nobody wanted it
        QWidget *window = static_cast<QWidget *>(watched)->window();
        for (QAction *item : window->findChildren<QAction *>()) {
            if (item->shortcut() == wanted && item->isEnabled()) {
                item->trigger();
                return true;
            }
        }
        return false;
    }
};

// A dictionary's language in its own words, "Français (Canada)", as language lists show them.
QString languageName(const QString &tag)
{
    const QLocale locale(tag);
    if (locale.language() == QLocale::C)
        return tag;
    QString name = locale.nativeLanguageName();
    if (tag.contains(u'_') || tag.contains(u'-'))
        name += QStringLiteral(" (") + locale.nativeTerritoryName() + u')';
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

// The heading level or find operation of an item, readable both ways that views ask for it.
void setTag(QAction *item, int tag)
{
    item->setProperty("ulTag", tag);
    item->setData(tag);
}

// The keyboard's ways into the menus that GNOME and KDE programs share and the Fusion style
// leaves to the program: F10 opens the first menu of the active window, Alt pressed and
// released alone marks the menu bar (the style hint below), and Shift+F10 or the Menu key opens
// the focused widget's own context menu, as a right click there would.
class KeyboardMenus : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers =
            key->modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        auto *widget = static_cast<QWidget *>(watched);
        // Only the focused widget's own press: the application's filter sees each event once
        // for every object it is sent to on its way up.
        if (widget != QApplication::focusWidget() && !qobject_cast<QMenuBar *>(widget))
            return false;
        if (key->key() == Qt::Key_F10 && modifiers == Qt::NoModifier) {
            QMenuBar *bar = widget->window()->findChild<QMenuBar *>(QStringLiteral("MainMenu"),
                                                                    Qt::FindDirectChildrenOnly);
            if (!bar || bar->actions().isEmpty())
                return false;
            bar->setActiveAction(bar->actions().constFirst());
            return true;
        }
        if ((key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) ||
            (key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier)) {
            if (qobject_cast<QMenu *>(widget) || qobject_cast<QMenuBar *>(widget))
                return false;
            ULSendKeyboardContextMenu(widget);
            return true;
        }
        return false;
    }
};

// Fusion, like the common style, ignores Alt alone; Windows' style and every desktop's
// native one mark the menu bar with it.
class AltKeyNavigationStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == QStyle::SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void ULAssignMnemonics(const QList<QAction *> &items)
{
    QSet<QChar> used;
    QList<QAction *> pending;
    for (QAction *item : items) {
        if (item->isSeparator() || item->text().isEmpty())
            continue;
        const QString text = item->text();
        const qsizetype marked = text.indexOf(u'&');
        if (marked >= 0 && marked + 1 < text.size() && text.at(marked + 1) != u'&')
            used.insert(text.at(marked + 1).toLower());
        else
            pending.append(item);
    }
    for (QAction *item : pending) {
        const QString text = item->text();
        // The first letter of a word first, as the eye looks for it there, then any other.
        const qsizetype chosen = ULMnemonicPosition(text, used);
        if (chosen < 0)
            continue;
        used.insert(text.at(chosen).toLower());
        item->setText(text.left(chosen) + u'&' + text.mid(chosen));
    }
}

void ULPopUpAtFocus(QMenu *menu, QWidget *window)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != window)
        focus = window;
    menu->popup(ULKeyboardMenuPosition(focus));
}

QPoint ULKeyboardMenuPosition(QWidget *widget)
{
    QPoint local = widget->rect().center();
    if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
        const QRect row = view->visualRect(view->currentIndex());
        if (row.isValid())
            return view->viewport()->mapToGlobal(row.center());
    } else if (auto *text = qobject_cast<QTextEdit *>(widget)) {
        return text->viewport()->mapToGlobal(text->cursorRect().bottomLeft());
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        return plain->viewport()->mapToGlobal(plain->cursorRect().bottomLeft());
    } else if (auto *scroll = qobject_cast<QAbstractScrollArea *>(widget)) {
        return scroll->viewport()->mapToGlobal(scroll->viewport()->rect().center());
    }
    return widget->mapToGlobal(local);
}

void ULSendKeyboardContextMenu(QWidget *widget)
{
    QWidget *target = widget;
    QPoint global = ULKeyboardMenuPosition(widget);
    // A scroll area takes its context menus on its viewport, as a right click reaches them.
    if (auto *scroll = qobject_cast<QAbstractScrollArea *>(widget))
        target = scroll->viewport();
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, target->mapFromGlobal(global),
                                global);
    QCoreApplication::sendEvent(target, &menuEvent);
}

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

namespace {

// What a line of the menu table asks of its item besides its title, action and key.
enum MenuFlag : unsigned {
    Checkable = 1u << 0,
    // Kept where it is: Qt would move an item of this title to an application menu elsewhere.
    NoRole = 1u << 1,
    // A submenu of choices made by the program (the lines after it in its menu), enabled only
    // when someone in the window answers one of them; its key opens it where the writer is.
    ChoiceSubmenu = 1u << 2,
};

constexpr unsigned Ctrl = ULModifierCtrl;
constexpr unsigned CtrlShift = ULModifierCtrl | ULModifierShift;
constexpr unsigned CtrlAlt = ULModifierCtrl | ULModifierAlt;
constexpr unsigned Alt = ULModifierAlt;

// One line: the menu it goes in (the titles from the bar down, split by "/"), the item's title
// (none for a separator), its action, its key ("" for none, alternatives split by "|") with
// its modifiers, its tag (a heading level, a find operation), flags, and a property it carries
// for whoever answers it (a choice's value). The menus come in the order their first line comes.
struct MenuLine
{
    const char *menu;
    const char *title = nullptr;
    const char *action = nullptr;
    const char *key = "";
    unsigned modifiers = 0;
    int tag = 0;
    unsigned flags = 0;
    const char *property = nullptr;
    const char *value = nullptr;
};

// clang-format off
const MenuLine MenuTable[] = {
    {"Fichier", "Nouveau carnet…", "newProject", "n", CtrlShift},
    {"Fichier", "Ouvrir un carnet…", "openProject", "o", Ctrl},
    {"Fichier"},
    {"Fichier", "Nouveau chapitre", "newChapter", "n", Ctrl},
    {"Fichier", "Nouveau personnage", "newCharacter"},
    {"Fichier", "Nouveau lieu", "newPlace"},
    {"Fichier", "Nouvelle fiche", "newSheet"},
    {"Fichier", "Nouvelle note de recherche", "newNote"},
    {"Fichier"},
    {"Fichier", "Fermer", "performClose", "w", Ctrl},
    {"Fichier", "Enregistrer", "saveDocument", "s", Ctrl},
    {"Fichier"},
    {"Fichier", "Exporter…", "exportBook", "e", CtrlShift},
    {"Fichier", "Importer un manuscrit…", "importManuscript"},
    {"Fichier", "Restaurer une sauvegarde…", "restoreBackup"},
    {"Fichier"},
    {"Fichier", "Quitter", "terminate", "q", Ctrl, 0, NoRole},

    {"Édition", "Annuler", "undo", "z", Ctrl},
    {"Édition", "Rétablir", "redo", "z", CtrlShift},
    // The last move, split or join of this window's pages; its text names which.
    {"Édition", "Annuler le déplacement", "undoBookShape"},
    {"Édition"},
    {"Édition", "Couper", "cut", "x", Ctrl},
    {"Édition", "Copier", "copy", "c", Ctrl},
    {"Édition", "Coller", "paste", "v", Ctrl},
    {"Édition", "Tout sélectionner", "selectAll", "a", Ctrl},
    {"Édition"},
    {"Édition/Rechercher", "Rechercher…", "performFindPanelAction", "f", Ctrl, 1},
    {"Édition/Rechercher", "Rechercher et remplacer…", "performFindPanelAction", "f", CtrlAlt, 12},
    {"Édition/Rechercher", "Suivant", "performFindPanelAction", "g", Ctrl, 2},
    {"Édition/Rechercher", "Précédent", "performFindPanelAction", "g", CtrlShift, 3},
    {"Édition/Rechercher", "Rechercher la sélection", "performFindPanelAction", "e", Ctrl, 7},
    {"Édition", "Rechercher dans le carnet…", "findInNotebook", "f", CtrlShift},
    {"Édition/Orthographe", "Vérifier le document maintenant", "checkSpelling", ";", Ctrl},
    {"Édition/Orthographe", "Vérifier l'orthographe lors de la frappe", "toggleContinuousSpellChecking", "", 0, 0, Checkable},
    {"Édition"},
    {"Édition", "Préférences…", "showPreferences", ",", Ctrl, 0, NoRole},

    {"Format", "Gras", "formatBold", "b", Ctrl},
    {"Format", "Italique", "formatItalic", "i", Ctrl},
    {"Format", "Barré", "formatStrikethrough"},
    {"Format"},
    {"Format", "Titre 1", "formatHeading", "1", Ctrl, 1},
    {"Format", "Titre 2", "formatHeading", "2", Ctrl, 2},
    {"Format", "Titre 3", "formatHeading", "3", Ctrl, 3},
    {"Format"},
    {"Format", "Citation", "formatQuote", "'", Ctrl},
    {"Format", "Liste à puces", "formatBulletList"},
    {"Format", "Liste numérotée", "formatNumberedList"},
    {"Format", "Séparateur de scène", "formatSeparator"},
    {"Format", "Lien", "formatLink", "k", Ctrl},
    {"Format"},
    {"Format", "Afficher l'aperçu", "togglePreview", "p", CtrlAlt, 0, Checkable},

    // Focus mode folds the menu bar away without hiding it, so these keys still reach the page.
    {"Affichage", "Mode concentration", "toggleFocusMode", "F11", 0, 0, Checkable},
    {"Affichage", "Défilement machine à écrire", "toggleTypewriterScrolling", "t", CtrlShift, 0, Checkable},
    {"Affichage", "Estomper les autres paragraphes", "toggleDimOtherParagraphs", "d", CtrlShift, 0, Checkable},
    {"Affichage"},
    // Ctrl+Alt+P is Format's preview already.
    {"Affichage", "Plan", "toggleOutline", "p", CtrlShift, 0, Checkable},
    {"Affichage"},
    // Ctrl and "=" too: on many layouts "+" needs Shift, and "=" is the same key without it.
    // The keypad's plus and minus reach these as well: the shortcut map tries them without
    // the keypad's mark.
    {"Affichage", "Agrandir le texte", "increaseTextSize", "+|=", Ctrl},
    {"Affichage", "Réduire le texte", "decreaseTextSize", "-", Ctrl},
    // Ctrl+0 on a layout whose top row needs Shift for its digits comes through DigitShortcuts.
    {"Affichage", "Taille normale", "resetTextSize", "0", Ctrl},

    {"Carnet", "Renommer", "renameSelectedItem"},
    {"Carnet", "Afficher dans le gestionnaire de fichiers", "showInFileManager", "r", CtrlShift},
    {"Carnet"},
    // Delete in the sidebar, not here: in the text it deletes characters.
    {"Carnet", "Mettre à la corbeille", "trashSelectedItem"},
    {"Carnet"},
    // Alt+Up and Alt+Down move the chapter chosen in the sidebar, or the open one.
    {"Carnet", "Monter", "movePageUp", "Up", Alt},
    {"Carnet", "Descendre", "movePageDown", "Down", Alt},
    {"Carnet", "Scinder la page ici", "splitPageHere"},
    {"Carnet", "Joindre à la page suivante", "joinNextPage"},
    {"Carnet"},
    {"Carnet", "Historique de la page…", "showPageHistory", "h", CtrlAlt},
    {"Carnet", "Pages supprimées…", "showDeletedPages"},
    {"Carnet"},
    {"Carnet", "Objectifs…", "editWritingGoals", "o", CtrlAlt},
    {"Carnet", "Statistiques…", "showStatistics", "s", CtrlAlt},
    {"Carnet", "Modifier les statuts…", "editStatuses"},
    {"Carnet"},
    {"Carnet", "Sauvegarder une copie…", "backUpNotebook"},
    {"Carnet"},
    // Its items are the dictionaries installed (textLanguages()).
    {"Carnet", "Langue du texte", nullptr, "u", CtrlAlt, 0, ChoiceSubmenu},
    // Hard-wrapped pages from another editor read as one paragraph when joined.
    {"Carnet", "Retours à la ligne", nullptr, "", 0, 0, ChoiceSubmenu},
    {"Carnet/Retours à la ligne", "Gardés", "chooseLineBreaks", "", 0, 0, Checkable, "ulLineBreaks", "gardés"},
    {"Carnet/Retours à la ligne", "Joints", "chooseLineBreaks", "", 0, 0, Checkable, "ulLineBreaks", "joints"},

    {"Fenêtre", "Réduire", "minimize", "m", Ctrl},
    {"Fenêtre", "Agrandir", "performZoom"},
    // No key: F11 is focus mode's, which is full screen too.
    {"Fenêtre", "Plein écran", "toggleFullScreen", "", 0, 0, Checkable},
    {"Fenêtre"},
    {"Fenêtre", "Bibliothèque des carnets", "showLibrary", "l", CtrlShift},

    {"Aide", "Raccourcis clavier", "showKeyboardShortcuts", "?", Ctrl},
    {"Aide"},
    {"Aide", "À propos d'Umberleaf", "showAbout", "", 0, 0, NoRole},
};
// clang-format on

QList<QKeySequence> keySequences(const char *keys, unsigned modifiers)
{
    QList<QKeySequence> sequences;
    for (const QString &key : QString::fromUtf8(keys).split(u'|', Qt::SkipEmptyParts))
        sequences.append(keySequence(key, modifiers));
    return sequences;
}

// The menu of a line, made (in the bar or in its parent menu, where the line comes) the first
// time a line names it.
QMenu *menuOfLine(QMenuBar *bar, const QString &path, QHash<QString, QMenu *> *menus,
                  QList<QMenu *> *order)
{
    if (QMenu *made = menus->value(path))
        return made;
    const qsizetype slash = path.lastIndexOf(u'/');
    QWidget *parent =
        slash < 0 ? static_cast<QWidget *>(bar) : menuOfLine(bar, path.left(slash), menus, order);
    QMenu *menu = ULAddSubmenu(parent, ULLocalizedString(path.mid(slash + 1)));
    menus->insert(path, menu);
    order->append(menu);
    return menu;
}

// A submenu of choices: enabled only when someone answers one; its key opens it where the
// keyboard's focus is, as its item triggers nothing by itself.
void makeChoiceSubmenu(QMenu *submenu, const MenuLine &line, QWidget *window)
{
    submenu->menuAction()->setProperty("ulNeedsAnswer", true);
    const QList<QKeySequence> keys = keySequences(line.key, line.modifiers);
    if (keys.isEmpty())
        return;
    submenu->menuAction()->setShortcut(keys.constFirst());
    QObject::connect(submenu->menuAction(), &QAction::triggered, submenu,
                     [submenu, window] { ULPopUpAtFocus(submenu, window); });
}

void addLine(QMenu *menu, const MenuLine &line)
{
    if (!line.title) {
        menu->addSeparator();
        return;
    }
    // The table's entry for "Annuler" is the alerts' "Cancel"; the menu item says "Undo".
    const bool undo = qstrcmp(line.action, "undo") == 0;
    const QString title =
        undo ? (ULLocalization::isEnglish() ? QStringLiteral("Undo") : QStringLiteral("Annuler"))
             : ULLocalizedString(line.title);
    QAction *item = ULAddItem(menu, title, line.action);
    item->setShortcuts(keySequences(line.key, line.modifiers));
    if (line.tag)
        setTag(item, line.tag);
    if (line.flags & Checkable)
        item->setCheckable(true);
    if (line.flags & NoRole)
        item->setMenuRole(QAction::NoRole);
    if (line.property)
        item->setProperty(line.property, QString::fromUtf8(line.value));
}

void addTextLanguages(QMenu *menu)
{
    for (const QString &tag : ULSpellChecker::installedLanguages()) {
        QAction *item = ULAddItem(menu, languageName(tag), "chooseTextLanguage");
        item->setCheckable(true);
        item->setProperty("ulLanguage", tag);
    }
}

} // namespace

QMenuBar *ULBuildMainMenu(QWidget *window)
{
    auto *bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("MainMenu"));
    QHash<QString, QMenu *> menus;
    QList<QMenu *> order;
    for (const MenuLine &line : MenuTable) {
        const QString path = QString::fromUtf8(line.menu);
        QMenu *menu = menuOfLine(bar, path, &menus, &order);
        if (line.flags & ChoiceSubmenu)
            makeChoiceSubmenu(
                menuOfLine(bar, path + u'/' + QString::fromUtf8(line.title), &menus, &order), line,
                window);
        else
            addLine(menu, line);
    }
    addTextLanguages(menus.value(QStringLiteral("Carnet/Langue du texte")));
    QMenu *windowMenu = menus.value(QStringLiteral("Fenêtre"));
    QObject::connect(windowMenu, &QMenu::aboutToShow, windowMenu,
                     [windowMenu, window] { refreshWindowList(windowMenu, window); });
    for (QMenu *menu : order) {
        attach(menu, window);
        ULAssignMnemonics(menu->actions());
    }
    ULAssignMnemonics(bar->actions());
    ULInstallAltKeyNavigation(bar);
    return bar;
}

void ULInstallMainMenu(QWidget *window)
{
    if (!window || window->property("ulHasMainMenu").toBool())
        return;
    window->setProperty("ulHasMainMenu", true);
    static DigitShortcuts *digits = [] {
        auto *filter = new DigitShortcuts(qApp);
        qApp->installEventFilter(filter);
        qApp->installEventFilter(new KeyboardMenus(qApp));
        return filter;
    }();
    Q_UNUSED(digits);
    new ULWindowResponder(window);
    QMenuBar *bar = ULBuildMainMenu(window);
    if (auto *main = qobject_cast<QMainWindow *>(window))
        main->setMenuBar(bar);
    else if (window->layout())
        window->layout()->setMenuBar(bar);
    else
        bar->setParent(window);
}

void ULInstallAltKeyNavigation(QMenuBar *bar)
{
    // The menu bar alone takes the proxy, so the application's style and palette stay as the
    // theme set them; the menu bar asks its own style whether Alt alone marks it.
    static QPointer<AltKeyNavigationStyle> style;
    if (!style) {
        style = new AltKeyNavigationStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    bar->setStyle(style);
}
