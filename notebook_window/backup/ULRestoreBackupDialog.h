#pragma once

#include "ULBackup.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

// The backups of one notebook (date, words, size), newest first; the one chosen is unpacked as
// a new notebook beside the original, never over it. The list and the unpacking are read and
// written off the GUI thread.
class ULRestoreBackupDialog : public QDialog
{
    Q_OBJECT

public:
    // `root`: the backup folder, under which the notebook has its own.
    ULRestoreBackupDialog(const QString &notebook, const QString &root, QWidget *parent = nullptr);

    QTreeWidget *list() const { return m_list; }
    QPushButton *restoreButton() const { return m_restore; }
    QLabel *statusLabel() const { return m_status; }
    const QList<ULBackup::Info> &backups() const { return m_backups; }

signals:
    // The list is shown (empty or not).
    void listed();
    // The backup was unpacked at `copy`.
    void restored(const QString &copy);

private:
    void showBackups(const QList<ULBackup::Info> &backups);
    void restoreChosen();

    QString m_notebook;
    QString m_title;
    QList<ULBackup::Info> m_backups;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_restore = nullptr;
    QLabel *m_status = nullptr;
};
