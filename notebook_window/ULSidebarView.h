#pragma once

#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QTreeView>

class ULSidebarRowDelegate;

// The outline of the sidebar: one column on the cover colour, no header, 12 points of
// indentation per level, its own selection and disclosure marks. A right click does not select:
// it names the clicked row for the context menu, which applies to that row only.
class ULSidebarView : public QTreeView
{
    Q_OBJECT

public:
    explicit ULSidebarView(QWidget *parent = nullptr);

    ULSidebarRowDelegate *rowDelegate() const { return m_delegate; }

    // The row that was right-clicked for the context menu that is open or was last open; an
    // invalid index when the menu came from the keyboard.
    QModelIndex clickedIndex() const { return m_clickedIndex; }
    // Whether the context menu is on screen (its row is drawn with a ring meanwhile).
    void setContextMenuOpen(bool open);

    using QTreeView::edit;

    // How soon a second click on a row must follow the first to rename it.
    static constexpr int SlowDoubleClickMs = 1500;

    // The index of the selected row, invalid when none is selected.
    QModelIndex selectedIndex() const;

signals:
    // A context menu for the row at `index` (invalid: no row) at a global position.
    void contextMenuRequested(const QModelIndex &index, const QPoint &globalPosition);
    // Alt+Up (-1) or Alt+Down (+1): the selected chapter one place up or down the Book.
    void moveRequested(int offset);

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;
    void drawBranches(QPainter *painter, const QRect &rect,
                      const QModelIndex &index) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // While a page is dragged: a line between the rows where it would go, a ring around the
    // section it would go to, nothing where it cannot go.
    void paintEvent(QPaintEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

protected slots:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void applyTheme();
    void updateHoveredButton(const QPoint &point, Qt::MouseButtons buttons);

    ULSidebarRowDelegate *m_delegate;
    QPersistentModelIndex m_clickedIndex;
    bool m_contextMenuOpen = false;
    // The row of the previous left press and when it came, to tell a slow double click, which
    // renames, from a click on a row chosen long before, which only goes back to it.
    QPersistentModelIndex m_lastPressIndex;
    QElapsedTimer m_lastPress;
    bool m_pressFollowsPress = false;
    // Where the page being dragged would go: a row and the side of it, or nothing.
    QPersistentModelIndex m_dropIndex;
    DropIndicatorPosition m_dropPosition = OnViewport;
};
