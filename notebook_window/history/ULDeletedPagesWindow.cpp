/*
 * Shows deleted pages from the notebook's history and passes on the one to restore. reload() reads
 * them into m_pages and builds one row for each, in the same order; showSelected() and
 * restoreSelected() then use the row's index to find the page and read its bytes from the history.
 * Nothing is written to the notebook here: restoring emits a signal with the path and the bytes,
 * and the list stays as it is until reload() is called.
 */
#include "ULDeletedPagesWindow.h"

#include "ULHistoryPresentation.h"
#include "ULLocalization.h"
#include "ULProject.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

ULDeletedPagesWindow::ULDeletedPagesWindow(const QString &notebookFolder, QWidget *parent)
    : QDialog(parent), m_history(std::make_unique<ULHistory>(notebookFolder))
{
    setObjectName(QStringLiteral("DeletedPagesWindow"));
    setWindowTitle(ULLocalizedString(QStringLiteral("Pages supprimées")));
    resize(860, 520);

    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("DeletedPageList"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({ULLocalizedString(QStringLiteral("Page")),
                             ULLocalizedString(QStringLiteral("Catégorie")),
                             ULLocalizedString(QStringLiteral("Supprimée le"))});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(m_list, &QTreeWidget::currentItemChanged, this, &ULDeletedPagesWindow::showSelected);

    m_text = new QTextBrowser;
    m_text->setObjectName(QStringLiteral("DeletedPageText"));
    auto *split = new QSplitter;
    split->addWidget(m_list);
    split->addWidget(m_text);
    split->setStretchFactor(1, 1);

    auto *buttons = new QDialogButtonBox;
    m_restore = buttons->addButton(ULLocalizedString(QStringLiteral("Restaurer la page")),
                                   QDialogButtonBox::ActionRole);
    QPushButton *close = buttons->addButton(QDialogButtonBox::Close);
    close->setText(ULLocalizedString(QStringLiteral("Fermer")));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_restore, &QPushButton::clicked, this, &ULDeletedPagesWindow::restoreSelected);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addWidget(buttons);
    // Comes last because it fills the list and sets the text and the button, which must all exist.
    reload();
}

ULDeletedPagesWindow::~ULDeletedPagesWindow() = default;

void ULDeletedPagesWindow::reload()
{
    m_list->clear();
    m_pages.clear();
    // A history that cannot be opened leaves m_pages empty, and the window then shows the same
    // notice as for a history without deleted pages.
    if (m_history->open(false))
        m_pages = m_history->deletedPages();
    // Row n must stay page n of m_pages, so the tree is left unsorted; sorting it by column would
    // make the other methods pick the wrong page.
    for (const ULHistory::Version &page : m_pages) {
        auto *row = new QTreeWidgetItem(m_list);
        row->setText(0, ULHistoryPresentation::titleOfPath(page.path));
        row->setText(
            1, ULProject::displayNameForSection(ULHistoryPresentation::sectionOfPath(page.path)));
        row->setText(2, ULHistoryPresentation::dateText(page.time));
    }
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    // Called directly as well, since an empty list selects nothing and the notice would otherwise
    // not appear.
    showSelected();
}

void ULDeletedPagesWindow::showSelected()
{
    const int row =
        m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    m_restore->setEnabled(row >= 0);
    if (row < 0) {
        m_text->setPlainText(ULLocalizedString(
            QStringLiteral("Aucune page supprimée n'est gardée dans l'historique.")));
        return;
    }
    // Bytes that cannot be read show as an empty text here, while restoreSelected() emits nothing
    // for them, so a page is not restored as an empty one.
    m_text->setPlainText(ULHistoryPresentation::bodyOfBytes(
        m_history->blobBytes(m_pages.at(row).blob).value_or(QByteArray())));
}

void ULDeletedPagesWindow::restoreSelected()
{
    const int row =
        m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    if (row < 0)
        return;
    const ULHistory::Version &page = m_pages.at(row);
    if (const std::optional<QByteArray> bytes = m_history->blobBytes(page.blob))
        emit restoreRequested(page.path, *bytes);
}
