#pragma once

#include "ULProjectItem.h"
#include "ULSection.h"

#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class ULOutlineModel;

// The cells of the outline: the words against the target as a bar, the status with its
// colour, a list of the notebook's statuses to choose from, a number for the target.
class ULOutlineDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ULOutlineDelegate(ULOutlineModel *model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

private:
    ULOutlineModel *m_model;
};

// The table itself: Enter or a double click on a title opens the page, Enter elsewhere edits
// the cell (as F2 does), Escape outside an edit leaves the outline.
class ULOutlineTable : public QTableView
{
    Q_OBJECT

public:
    explicit ULOutlineTable(QWidget *parent = nullptr);

signals:
    void openRequested(const QModelIndex &index);
    void leaveRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// The outline in the window: a choice of section above the table, a way back to the book's
// order while a column sorts it, and the words of the section.
class ULOutlineView : public QWidget
{
    Q_OBJECT

public:
    explicit ULOutlineView(ULOutlineModel *model, QWidget *parent = nullptr);

    ULOutlineTable *table() const { return m_table; }
    QSortFilterProxyModel *sortedModel() const { return m_sorted; }
    QComboBox *sectionChoice() const { return m_sections; }
    QPushButton *bookOrderButton() const { return m_bookOrder; }
    ULOutlineModel *model() const { return m_model; }
    // The page of a row of the table (sorted or not).
    ULProjectItemPtr itemAt(const QModelIndex &index) const;
    // The section shown, as chosen above the table.
    ULSection section() const;
    void setSection(ULSection section);
    bool isSorted() const;
    // The rows in the book's order again.
    void showBookOrder();
    // The keyboard on the table, on the row of `path` when it is there.
    void focusRow(const QString &path);

signals:
    void openRequested(const ULProjectItemPtr &page);
    void leaveRequested();
    void sectionChosen(ULSection section);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Escape that the choice above the table left: back to the page, as from the table.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The bar above the table (the section shown, the book's order, the summary), and the
    // table with its columns and the sorting its headers give.
    void buildBar();
    void buildTable(ULOutlineModel *model);
    void fitSynopsis();
    void applyTheme();
    void sortingChanged();
    void updateSummary();

    ULOutlineModel *m_model;
    QSortFilterProxyModel *m_sorted = nullptr;
    ULOutlineTable *m_table = nullptr;
    QComboBox *m_sections = nullptr;
    QPushButton *m_bookOrder = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_choiceLabel = nullptr;
    QWidget *m_bar = nullptr;
};
