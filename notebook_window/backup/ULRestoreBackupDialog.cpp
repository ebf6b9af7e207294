/*
 * Lists a notebook's backups and unpacks the chosen one as a new notebook. Both the listing and
 * the unpacking run on a worker, since they read the disk, and each sends its result back to the
 * GUI thread, where a guarded pointer tells whether the dialog still exists. The constructor
 * starts the listing, showBackups fills the rows, and restoreChosen finds the backup by its row
 * number. The dialog stays open on failure, with the error in its status line, and closes itself
 * on success.
 */
#include "ULRestoreBackupDialog.h"

#include "ULFileSystem.h"
#include "ULLocalization.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QTreeWidget>
#include <QVBoxLayout>

ULRestoreBackupDialog::ULRestoreBackupDialog(const QString &notebook, const QString &root,
                                             QWidget *parent)
    : QDialog(parent), m_notebook(notebook)
{
    setWindowTitle(ULLocalizedString("Restaurer une sauvegarde"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(
        ULLocalizedString("La sauvegarde choisie devient un nouveau carnet à côté de celui-ci, "
                          "qui reste tel quel."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels(
        {ULLocalizedString("Date"), ULLocalizedString("Mots"), ULLocalizedString("Taille")});
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->setMinimumSize(420, 220);
    layout->addWidget(m_list);
    m_status = new QLabel(ULLocalizedString("Lecture des sauvegardes…"), this);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    auto *buttons = new QDialogButtonBox(this);
    m_restore = buttons->addButton(ULLocalizedString("Restaurer"), QDialogButtonBox::AcceptRole);
    buttons->addButton(ULLocalizedString("Annuler"), QDialogButtonBox::RejectRole);
    m_restore->setEnabled(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_restore, &QPushButton::clicked, this, &ULRestoreBackupDialog::restoreChosen);
    // The button follows the selection alone, so it stays disabled while the list is being read
    // and when it turns out empty.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this]() { m_restore->setEnabled(!m_list->selectedItems().isEmpty()); });
    // A double click does not pass through the button, so restoreChosen checks the row for itself.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &ULRestoreBackupDialog::restoreChosen);

    // The dialog may be closed and destroyed while the worker lists a slow disk; the result is
    // then dropped.
    QPointer<ULRestoreBackupDialog> self(this);
    QThreadPool::globalInstance()->start([self, notebook, root]() {
        const QList<ULBackup::Info> backups =
            ULBackup::backupsInFolder(ULBackup::folderForNotebook(notebook, root));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, backups]() {
                if (self)
                    self->showBackups(backups);
            },
            Qt::QueuedConnection);
    });
}

void ULRestoreBackupDialog::showBackups(const QList<ULBackup::Info> &backups)
{
    // Kept in the order of the rows, because restoreChosen uses a row's number as the index here;
    // sorting the list widget would make it restore the wrong backup.
    m_backups = backups;
    const QLocale locale;
    for (const ULBackup::Info &info : backups) {
        auto *item = new QTreeWidgetItem(
            m_list, {locale.toString(info.time, QLocale::LongFormat),
                     locale.toString(qulonglong(info.words)),
                     locale.formattedDataSize(info.size, 1, QLocale::DataSizeTraditionalFormat)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        if (m_title.isEmpty())
            m_title = info.title;
    }
    if (backups.isEmpty()) {
        m_status->setText(ULLocalizedString("Ce carnet n'a encore aucune sauvegarde."));
    } else {
        m_status->clear();
        // Making the first row current also selects it, which enables the button through
        // itemSelectionChanged.
        m_list->setCurrentItem(m_list->topLevelItem(0));
    }
    emit listed();
}

void ULRestoreBackupDialog::restoreChosen()
{
    // Without a current item the index is -1, and the method returns before reading the list.
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0 || row >= m_backups.size())
        return;
    // A copy, because the worker may still need it after the dialog and its list are gone.
    const ULBackup::Info info = m_backups.at(row);
    // A backup that carries no title takes the last component of the notebook's path, so the copy
    // always has a name to start from.
    const QString title =
        info.title.isEmpty() ? ULFileSystem::lastComponent(m_notebook) : info.title;
    const QString destination = ULBackup::restoreDestination(m_notebook, title, info.time.date());
    // Both are disabled before the worker starts: neither the button nor a double click can begin
    // a second restore towards the same destination.
    m_restore->setEnabled(false);
    m_list->setEnabled(false);
    m_status->setText(ULLocalizedString("Restauration…"));
    QPointer<ULRestoreBackupDialog> self(this);
    QThreadPool::globalInstance()->start([self, info, destination]() {
        ULError error;
        const bool ok = ULBackup::restore(info.path, destination, &error);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, ok, error, destination]() {
                // Closing the dialog does not stop the unpacking; a copy finished afterwards stays
                // on the disk but is not announced, so nothing opens it.
                if (!self)
                    return;
                if (!ok) {
                    self->m_status->setText(error.description);
                    // The choice is given back after a failure, so the writer can try again or
                    // take another backup.
                    self->m_list->setEnabled(true);
                    self->m_restore->setEnabled(true);
                    return;
                }
                emit self->restored(destination);
                self->accept();
            },
            Qt::QueuedConnection);
    });
}
