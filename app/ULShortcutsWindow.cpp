/*
 * Fills a two-column tree with the shortcuts found in a menu bar, one bold group for each menu,
 * followed by a fixed group of other keys. The constructor builds only the empty list and its
 * Close button; showShortcutsOf() empties and refills the list, so it can be called again whenever
 * the menus change. It relies on addMenu() to walk submenus and on plainTitle() to clean the
 * titles.
 */
#include "ULShortcutsWindow.h"

#include "ULLocalization.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString plainTitle(QString title)
{
    // "&&" stands for a "&" of the title itself.
    title.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // The doubled ones are parked as \x01 first, or this would remove them too: "Couper &&
    // &Coller" ends as "Couper & Coller".
    title.remove(u'&');
    title.replace(u'\x01', u'&');
    return title;
}

// Rows stay flat under the group; nesting shows only in the prefix, so "Niveau 1" in a submenu
// "Titre" is listed as "Titre › Niveau 1". An item without a shortcut adds no row, but its submenu
// is still walked.
void addMenu(QTreeWidgetItem *group, const QMenu *menu, const QString &prefix)
{
    for (const QAction *item : menu->actions()) {
        if (item->isSeparator() || item->property("ulWindowListEntry").toBool())
            continue;
        const QString title = prefix + plainTitle(item->text());
        if (!item->shortcut().isEmpty()) {
            QStringList keys;
            for (const QKeySequence &key : item->shortcuts())
                keys << key.toString(QKeySequence::NativeText);
            auto *row = new QTreeWidgetItem(group, {title, keys.join(QStringLiteral(", "))});
            // Keeps the item's action name on the row, so that a row can be matched to its command
            // whatever the language of its title.
            row->setData(0, Qt::UserRole, item->property("ulAction"));
        }
        if (item->menu())
            addMenu(group, item->menu(), title + QStringLiteral(" › "));
    }
}

} // namespace

ULShortcutsWindow::ULShortcutsWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("shortcutsWindow"));
    setWindowTitle(ULLocalizedString(QStringLiteral("Raccourcis clavier")));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("shortcutsList"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({ULLocalizedString(QStringLiteral("Commande")),
                             ULLocalizedString(QStringLiteral("Raccourci"))});
    m_list->setRootIsDecorated(false);
    m_list->setAlternatingRowColors(true);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(ULLocalizedString(QStringLiteral("Fermer")));
    // The Close button has the reject role, so pressing it emits rejected() and not accepted().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(560, 620);
}

void ULShortcutsWindow::showShortcutsOf(const QMenuBar *bar)
{
    m_list->clear();
    if (bar) {
        for (const QAction *menuItem : bar->actions()) {
            if (!menuItem->menu())
                continue;
            auto *group = new QTreeWidgetItem(m_list, {plainTitle(menuItem->text())});
            QFont bold = group->font(0);
            bold.setBold(true);
            group->setFont(0, bold);
            // Leaves out the selectable flag, so a heading cannot be selected like a row.
            group->setFlags(Qt::ItemIsEnabled);
            addMenu(group, menuItem->menu(), QString());
            // Deleting a tree item also takes it out of the tree, so a menu without shortcuts
            // leaves no empty heading.
            if (group->childCount() == 0)
                delete group;
        }
    }
    // These keys are written out by hand and must be kept in step with the code that handles them.
    const struct
    {
        const char *title;
        QKeySequence key;
    } others[] = {
        {"Ouvrir le premier menu", QKeySequence(Qt::Key_F10)},
        {"Menu contextuel de l'élément choisi", QKeySequence(Qt::SHIFT | Qt::Key_F10)},
        {"Renommer la page choisie dans la barre latérale", QKeySequence(Qt::Key_F2)},
        {"Mettre à la corbeille la page choisie dans la barre latérale",
         QKeySequence(Qt::Key_Delete)},
    };
    auto *group =
        new QTreeWidgetItem(m_list, {ULLocalizedString(QStringLiteral("Partout ailleurs"))});
    QFont bold = group->font(0);
    bold.setBold(true);
    group->setFont(0, bold);
    group->setFlags(Qt::ItemIsEnabled);
    for (const auto &other : others)
        new QTreeWidgetItem(group, {ULLocalizedString(QString::fromUtf8(other.title)),
                                    other.key.toString(QKeySequence::NativeText)});
    // New items start collapsed and the root has no expand arrows, so this must follow the
    // filling.
    m_list->expandAll();
}
