#pragma once

#include <QDialog>
#include <QHash>
#include <QStringList>

class QListWidget;
class QPushButton;

// "Modifier les statuts…": the notebook's statuses, renamed in place (F2 or a double click),
// added, removed and put in order; their colours follow their places.
class ULStatusesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ULStatusesDialog(const QStringList &statuses, QWidget *parent = nullptr);

    // The list as edited: blanks trimmed, empty and twin names left out.
    QStringList statuses() const;
    // The statuses renamed, from their old names to their new ones, for the pages that have
    // them to follow.
    QHash<QString, QString> renames() const;
    QListWidget *list() const { return m_list; }

private:
    void addStatus();
    void removeStatus();
    void moveStatus(int by);
    void updateButtons();
    void colourRows();

    QListWidget *m_list = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
    QPushButton *m_ok = nullptr;
};
