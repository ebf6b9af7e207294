#pragma once

#include <QAccessibleWidget>
#include <QHash>

class ULShelfView;

// What a screen reader learns of the shelf: a list whose items are the books, each named by the
// label under it (its title, marked when the notebook cannot be found), selected as the shelf
// selects it, and opened or asked for its menu as a double click or the menu key would.
class ULShelfAccessible : public QAccessibleWidget
{
public:
    explicit ULShelfAccessible(ULShelfView *view);
    ~ULShelfAccessible() override;

    // Makes the shelf answer through this interface; called by every shelf, does its work once.
    static void install();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;

    ULShelfView *shelf() const;
    // The books changed: the items made for the old ones are let go.
    void forgetBooks();

private:
    mutable QHash<int, QAccessible::Id> m_books;
};
