#pragma once

#include <QObject>

class QAction;
class QMainWindow;
class ULNotebookBackups;
class ULProjectWindowController;

// The backups of a notebook window and the lock of its notebook (read-only when another
// program holds it); a backup that fails is told above the paper. It answers Back Up a Copy
// and Restore a Backup (the "ulCommands" part of the window).
class ULWindowBackups : public QObject
{
    Q_OBJECT

public:
    ULWindowBackups(ULProjectWindowController *controller, QMainWindow *window);

    ULNotebookBackups *backups() const { return m_backups; }

    Q_INVOKABLE bool validateMenuItem(QAction *item);

public slots:
    // Carnet > Sauvegarder une copie… and Fichier > Restaurer une sauvegarde…
    void backUpNotebook();
    void restoreBackup();

private:
    ULProjectWindowController *m_controller;
    ULNotebookBackups *m_backups;
};
