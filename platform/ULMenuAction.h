#pragma once

#include <QAction>
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVariant>

// Menu items carry the name of their action, not a target. When an item is triggered, or its
// menu is about to show, the action travels a chain: the focus widget and its parents up to the
// window, then the window's controller, then the application. The first object whose meta-object
// has a slot `name(QAction*)`, `name(QObject*)` (given the item), `name()` or
// `name(int)` (given the item's tag) receives it, and is asked
// `Q_INVOKABLE bool validateMenuItem(QAction *item)` (when it has one) whether the item is
// enabled; it may also set the item's check mark there. An action that nobody answers is disabled.
//
// A window names its controller with the dynamic property "ulController" (a QObject*).

inline QByteArray ULActionName(const QAction *item)
{
    return item ? item->property("ulAction").toByteArray() : QByteArray();
}

// The item's tag: the heading level of the heading items, the find operation of the find items.
inline int ULActionTag(const QAction *item)
{
    return item ? item->property("ulTag").toInt() : 0;
}

// Where a window stands in the Window menu's list: 0 first (the library), the notebooks 1 (the
// default), 2 after them; within a rank, by title.
inline constexpr const char *ULWindowListRankProperty = "ulWindowListRank";

// Where a title's mnemonic goes when the letters `used` are taken in its menu: the first letter
// of a word first, then any other, only letters every keyboard types without a dead key; -1
// when none is free.
qsizetype ULMnemonicPosition(const QString &title, const QSet<QChar> &used);

// Gives the item a new title (an undo item naming what it takes back) with a mnemonic still: the
// letter it had when the new title has it free, else one that no other item of its menus uses.
void ULRetitle(QAction *item, const QString &title);
