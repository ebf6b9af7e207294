#include "ULWindowBackups.h"

#include "ULLocalization.h"
#include "ULMenuAction.h"
#include "ULNotebookBackups.h"
#include "ULNoticeBar.h"
#include "ULProjectWindowController.h"

#include <QAction>

ULWindowBackups::ULWindowBackups(ULProjectWindowController *controller, QMainWindow *window)
    : QObject(controller), m_controller(controller),
      m_backups(new ULNotebookBackups(controller->project()->folderPath(), window, this))
{
    setProperty("ulCommands", true);
    m_backups->takeLock(
        [controller](const ULAlert &alert) { return controller->runAlert(alert); });
    // A backup that fails is a problem found in the background: one notice, above the paper,
    // which stays until a backup succeeds or the writer closes it.
    connect(m_backups, &ULNotebookBackups::backupFinished, this,
            [controller](bool, const QString &error) {
                if (error.isEmpty())
                    controller->pageEditor()->noticeBar()->dismiss(QStringLiteral("backup"));
                else
                    controller->pageEditor()->noticeBar()->showNotice(
                        QStringLiteral("backup"),
                        ULLocalizedString("La sauvegarde du carnet a échoué : %1").arg(error));
            });
}

bool ULWindowBackups::validateMenuItem(QAction *item)
{
    if (ULActionName(item) == "backUpNotebook")
        return !m_backups->isReadOnly();
    return true;
}

void ULWindowBackups::backUpNotebook()
{
    m_backups->backUpOnDemand();
}

void ULWindowBackups::restoreBackup()
{
    // The open page first, so that the list holds nothing older than what the writer sees.
    m_controller->pageEditor()->saveCurrentItem();
    m_backups->chooseBackupToRestore([controller = m_controller](const QString &copy) {
        emit controller->openNotebookRequested(copy);
    });
}
