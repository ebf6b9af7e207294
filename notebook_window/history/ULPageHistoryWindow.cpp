#include "ULPageHistoryWindow.h"

#include "ULFormat.h"
#include "ULHistoryPresentation.h"
#include "ULLocalization.h"
#include "ULWordDiff.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum Column { DateColumn, WordsColumn, ChangeColumn, EventColumn };

} // namespace

ULPageHistoryWindow::ULPageHistoryWindow(const QString &notebookFolder, const QString &page,
                                         const QString &title, CurrentText currentText,
                                         QWidget *parent)
    : QDialog(parent), m_history(std::make_unique<ULHistory>(notebookFolder)), m_page(page),
      m_currentText(std::move(currentText))
{
    setObjectName(QStringLiteral("PageHistoryWindow"));
    setWindowTitle(ULFormat(ULLocalizedString(QStringLiteral("Historique de « %@ »")), {title}));
    resize(980, 620);

    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("VersionList"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({ULLocalizedString(QStringLiteral("Date")),
                             ULLocalizedString(QStringLiteral("Mots")),
                             ULLocalizedString(QStringLiteral("Changements")),
                             ULLocalizedString(QStringLiteral("Événement"))});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(true);
    connect(m_list, &QTreeWidget::currentItemChanged, this, &ULPageHistoryWindow::showComparison);

    m_comparisonTitle = new QLabel;
    m_comparisonTitle->setWordWrap(true);
    m_comparison = new QTextBrowser;
    m_comparison->setObjectName(QStringLiteral("Comparison"));
    m_comparison->setOpenLinks(false);
    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_comparisonTitle);
    rightLayout->addWidget(m_comparison, 1);

    auto *split = new QSplitter;
    split->addWidget(m_list);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({360, 620});

    auto *buttons = new QDialogButtonBox;
    m_restore = buttons->addButton(ULLocalizedString(QStringLiteral("Restaurer cette version")),
                                   QDialogButtonBox::ActionRole);
    m_restore->setObjectName(QStringLiteral("RestoreButton"));
    QPushButton *close = buttons->addButton(QDialogButtonBox::Close);
    close->setText(ULLocalizedString(QStringLiteral("Fermer")));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_restore, &QPushButton::clicked, this, &ULPageHistoryWindow::restoreSelected);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addWidget(buttons);
    reload();
    m_list->setFocus();
}

ULPageHistoryWindow::~ULPageHistoryWindow() = default;

void ULPageHistoryWindow::reload()
{
    const QString selected = m_list->currentItem()
                                 ? m_list->currentItem()->data(0, Qt::UserRole).toString()
                                 : QString();
    m_list->clear();
    m_versions.clear();
    if (m_history->open(false))
        m_versions = m_history->versions(m_page);
    // The words of each version, and what changed from the one before it (the next row).
    QList<QByteArray> texts;
    QList<QString> bodies;
    texts.reserve(m_versions.size());
    bodies.reserve(m_versions.size());
    for (const ULHistory::Version &version : m_versions) {
        texts.append(m_history->blobBytes(version.blob).value_or(QByteArray()));
        bodies.append(ULHistoryPresentation::bodyOfBytes(texts.last()));
    }
    QTreeWidgetItem *current = nullptr;
    for (qsizetype i = 0; i < m_versions.size(); ++i) {
        const ULHistory::Version &version = m_versions.at(i);
        auto *row = new QTreeWidgetItem(m_list);
        row->setData(0, Qt::UserRole, version.fullId);
        row->setText(DateColumn, ULHistoryPresentation::dateText(version.time));
        row->setText(WordsColumn, QString::number(ULHistory::wordsOfBytes(texts.at(i))));
        row->setTextAlignment(WordsColumn, Qt::AlignRight | Qt::AlignVCenter);
        if (i + 1 < m_versions.size()) {
            const ULWordDiff::WordCounts counts =
                ULWordDiff::countWords(ULWordDiff::compare(bodies.at(i + 1), bodies.at(i)));
            row->setText(ChangeColumn,
                         QStringLiteral("+%1 −%2").arg(counts.added).arg(counts.removed));
        }
        row->setText(EventColumn, ULHistoryPresentation::eventName(version.what));
        if (version.fullId == selected)
            current = row;
    }
    // At first the newest version that differs from the text now: the one the writer means
    // to compare with.
    const QString now = m_currentText();
    for (qsizetype i = 0; !current && i < bodies.size(); ++i) {
        if (bodies.at(i) != now)
            current = m_list->topLevelItem(int(i));
    }
    if (!current && m_list->topLevelItemCount() > 0)
        current = m_list->topLevelItem(0);
    m_list->setCurrentItem(current);
    showComparison();
}

void ULPageHistoryWindow::showComparison()
{
    const int row =
        m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    m_restore->setEnabled(row >= 0);
    if (row < 0) {
        m_comparisonTitle->setText(
            ULLocalizedString(QStringLiteral("Cette page n'a pas encore de version gardée.")));
        m_comparison->clear();
        return;
    }
    const ULHistory::Version &version = m_versions.at(row);
    const QString before = ULHistoryPresentation::bodyOfBytes(
        m_history->blobBytes(version.blob).value_or(QByteArray()));
    const QList<ULWordDiff::Segment> segments = ULWordDiff::compare(before, m_currentText());
    const ULWordDiff::WordCounts counts = ULWordDiff::countWords(segments);
    m_comparisonTitle->setText(ULFormat(
        ULLocalizedString(QStringLiteral(
            "Du %@ au texte actuel — mots ajoutés (soulignés) : %@, retirés (barrés) : %@.")),
        {ULHistoryPresentation::dateText(version.time), QString::number(counts.added),
         QString::number(counts.removed)}));
    m_comparison->setHtml(ULHistoryPresentation::comparisonHTML(segments));
}

void ULPageHistoryWindow::restoreSelected()
{
    const int row =
        m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    if (row < 0)
        return;
    const ULHistory::Version &version = m_versions.at(row);
    const std::optional<QByteArray> bytes = m_history->blobBytes(version.blob);
    if (bytes)
        emit restoreRequested(*bytes, version.id);
}
