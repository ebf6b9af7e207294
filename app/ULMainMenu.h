#pragma once

#include <QByteArray>
#include <QString>

#include <QList>
#include <QPoint>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// Modifier masks of the menu tables.
enum : unsigned {
    ULModifierShift = 1u << 17,
    ULModifierMeta = 1u << 18,
    ULModifierAlt = 1u << 19,
    ULModifierCtrl = 1u << 20,
};

// Appends an item titled `title` whose submenu has the same title, and returns the submenu.
QMenu *ULAddSubmenu(QWidget *menu, const QString &title);
// Appends an item with an action name and a key equivalent; the modifiers apply only with a key.
QAction *ULAddItem(QMenu *menu, const QString &title, const QByteArray &action,
                   const QString &key = QString(), unsigned modifiers = ULModifierCtrl);

// The whole menu bar of a window, in the interface language. Its items travel the responder
// chain of `window` (see ULMenuAction.h) and are validated each time their menu opens.
QMenuBar *ULBuildMainMenu(QWidget *window);
// Gives a top-level window its menu bar (a QMainWindow's own, otherwise its layout's).
void ULInstallMainMenu(QWidget *window);

// Gives each item of one menu (or of the menu bar) that has none a mnemonic of its own title,
// unique within that list, so that every item is reached by a letter in either language.
void ULAssignMnemonics(const QList<QAction *> &items);
// Where a menu opened from the keyboard appears for a widget: at its current row, under its
// caret, otherwise at its middle; in global coordinates.
QPoint ULKeyboardMenuPosition(QWidget *widget);
// Opens a submenu as a pop-up where the keyboard's focus is in `window`.
void ULPopUpAtFocus(QMenu *menu, QWidget *window);
// Sends the widget the context-menu request that Shift+F10 or the Menu key stands for.
void ULSendKeyboardContextMenu(QWidget *widget);
// Lets Alt pressed and released alone mark the menu bar, whatever the style.
void ULInstallAltKeyNavigation(QMenuBar *bar);
