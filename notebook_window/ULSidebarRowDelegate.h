#pragma once

#include "ULSection.h"

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class QTreeView;

// Draws the rows of the sidebar: section rows with their colour mark, upper-case title, count
// and add button; tag rows; page rows, whose title can be edited in place; and tag references
// with the mark of their page's section. Row heights are 28 for sections and 22 otherwise.
class ULSidebarRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int SectionRowHeight = 28;
    static constexpr int RowHeight = 22;

    explicit ULSidebarRowDelegate(QTreeView *view);

    // Where the parts of a row go, for a row drawn in `cell` (the row's area right of its
    // indentation).
    static QRect sectionMarkRect(const QRect &cell);
    static QRect sectionLabelRect(const QRect &cell);
    static QRect addButtonRect(const QRect &cell);
    static QRect labelRect(const QRect &cell);
    static QRect referenceMarkRect(const QRect &cell);
    static QRect referenceLabelRect(const QRect &cell);
    // Where a page row's status is marked.
    static QRect statusMarkRect(const QRect &cell);

    // The index whose title is being edited, invalid when none is.
    QPersistentModelIndex editingIndex() const { return m_editingIndex; }
    // The section row whose add button is under the mouse (the view tracks the mouse).
    void setHoveredButton(const QPersistentModelIndex &index, bool pressed);
    QPersistentModelIndex hoveredButton() const { return m_hoveredButton; }
    // Whether the point (in the view's viewport) is on the add button of the row at `index`.
    bool isOnAddButton(const QModelIndex &index, const QRect &cell, const QPoint &point) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

signals:
    void addButtonClicked(ULSection section);
    void titleEditingStarted(const QPersistentModelIndex &index);
    // The user ended the editing of a title: with the text typed when `committed`, or by
    // cancelling it (Escape).
    void titleEditingEnded(const QPersistentModelIndex &index, const QString &text,
                           bool committed);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    void editorClosed(QWidget *editor);

    QTreeView *m_view;
    mutable QPersistentModelIndex m_editingIndex;
    // Set from the first commit until the editor is gone: a commit that arrives while the
    // first one is being handled (an alert took the focus from the editor) is not a second one.
    mutable bool m_committed = false;
    QPersistentModelIndex m_hoveredButton;
    bool m_buttonPressed = false;
};
