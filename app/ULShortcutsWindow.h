#pragma once

#include <QDialog>

class QMenuBar;
class QTreeWidget;

// "Raccourcis clavier": every key of the menus of a window, read from its menu bar as it stands
// (so in the interface language and never out of step with the menus), then the keys that no
// menu shows: the menu bar, context menus, renaming and trashing in the sidebar.
class ULShortcutsWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ULShortcutsWindow(QWidget *parent = nullptr);

    // Lists the keys of `bar`'s menus, in the menus' order.
    void showShortcutsOf(const QMenuBar *bar);
    QTreeWidget *list() const { return m_list; }

private:
    QTreeWidget *m_list = nullptr;
};
