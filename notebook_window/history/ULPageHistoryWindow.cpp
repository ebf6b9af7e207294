/*
 * Shows a page's versions in a list and, beside it, the selected one compared with the current
 * text. reload() starts the loader, whose signals add the rows, choose one and fill in the counts;
 * selecting a row asks for its comparison, and the answer enables restoring. Row i of the list is
 * entry i of m_versions, and both must change together, since selection, comparison and restoring
 * go from one to the other by index. m_shownId names the version whose answer was last shown, and
 * is cleared as soon as another is selected. On a later reload the new versions gather in
 * m_incoming and replace the old rows in one step.
 */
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
#include <QScrollBar>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// In the order of the header labels set in the constructor.
enum Column { DateColumn, WordsColumn, ChangeColumn, EventColumn };

} // namespace

// The loader is a child of the dialog and goes with it, which releases its threads.
ULPageHistoryWindow::ULPageHistoryWindow(const QString &notebookFolder, const QString &page,
                                         const QString &title, CurrentText currentText,
                                         QWidget *parent)
    : QDialog(parent), m_loader(new ULPageHistoryLoader(notebookFolder, page, this)), m_page(page),
      m_currentText(std::move(currentText))
{
    setObjectName(QStringLiteral("PageHistoryWindow"));
    setWindowTitle(ULFormat(ULLocalizedString(QStringLiteral("Historique de « %@ »")), {title}));
    resize(980, 620);

    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("VersionList"));
    m_list->setRootIsDecorated(false);
    // Lets the tree take the height of one row for all, instead of measuring thousands.
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({ULLocalizedString(QStringLiteral("Date")),
                             ULLocalizedString(QStringLiteral("Mots")),
                             ULLocalizedString(QStringLiteral("Changements")),
                             ULLocalizedString(QStringLiteral("Événement"))});
    // Widths given once from what the columns hold at their widest: sizing them to their
    // contents would measure every row again each time one of thousands gets its words.
    m_list->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_list->header()->setStretchLastSection(true);
    const QFontMetrics metrics(m_list->font());
    const int margin = 3 * metrics.horizontalAdvance(u'0');
    // A sample with two digits in the day, the month and each part of the time, so that real dates
    // fit.
    const QString widestDate =
        ULHistoryPresentation::dateText(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)));
    m_list->setColumnWidth(DateColumn, metrics.horizontalAdvance(widestDate) + margin);
    // The translated heading may be wider than seven digits, so the larger of the two is taken.
    m_list->setColumnWidth(
        WordsColumn, std::max(metrics.horizontalAdvance(QStringLiteral("0000000")),
                              metrics.horizontalAdvance(m_list->headerItem()->text(WordsColumn))) +
                         margin);
    m_list->setColumnWidth(
        ChangeColumn,
        std::max(metrics.horizontalAdvance(QStringLiteral("+00000 −00000")),
                 metrics.horizontalAdvance(m_list->headerItem()->text(ChangeColumn))) +
            margin);
    // Also fires when the code changes the current row or clears the list, which is why
    // versionsListed() blocks the list's signals in places.
    connect(m_list, &QTreeWidget::currentItemChanged, this, &ULPageHistoryWindow::showComparison);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ULPageHistoryWindow::tellRowsInView);
    connect(m_loader, &ULPageHistoryLoader::versionsFound, this,
            &ULPageHistoryWindow::addVersions);
    connect(m_loader, &ULPageHistoryLoader::versionsListed, this,
            &ULPageHistoryWindow::versionsListed);
    connect(m_loader, &ULPageHistoryLoader::countsFound, this, &ULPageHistoryWindow::showCounts);
    connect(m_loader, &ULPageHistoryLoader::compared, this, &ULPageHistoryWindow::showCompared);

    m_comparisonTitle = new QLabel;
    m_comparisonTitle->setWordWrap(true);
    m_comparison = new QTextBrowser;
    m_comparison->setObjectName(QStringLiteral("Comparison"));
    // A link in the page's text must not be followed, or the view would leave the comparison.
    m_comparison->setOpenLinks(false);
    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_comparisonTitle);
    rightLayout->addWidget(m_comparison, 1);

    auto *split = new QSplitter;
    split->addWidget(m_list);
    split->addWidget(right);
    // Extra width goes to the comparison; the list keeps its own.
    split->setStretchFactor(1, 1);
    split->setSizes({360, 620});

    auto *buttons = new QDialogButtonBox;
    // The action role neither accepts nor closes the dialog: a click only reaches
    // restoreSelected().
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
    // Comes after all widgets exist, since it reads the list and writes the title. The loader's
    // answers are queued, so none arrives during construction.
    reload();
    m_list->setFocus();
}

ULPageHistoryWindow::~ULPageHistoryWindow() = default;

void ULPageHistoryWindow::setLineBreaks(ULWordDiff::LineBreaks lineBreaks)
{
    m_loader->setLineBreaks(lineBreaks);
}

// Reads the full id that rowOf() stores in the row; empty when no row is current.
QString ULPageHistoryWindow::selectedId() const
{
    return m_list->currentItem() ? m_list->currentItem()->data(0, Qt::UserRole).toString()
                                 : QString();
}

// True once the list is whole and the selected version has had its answer, even when that version
// was not found. Counts may still be arriving.
bool ULPageHistoryWindow::isSettled() const
{
    return m_listed && !m_replacing && (!m_list->currentItem() || m_shownId == selectedId());
}

void ULPageHistoryWindow::reload()
{
    m_listed = false;
    // Batches of an interrupted reload must not be mixed with those of the new one.
    m_incoming.clear();
    // The rows shown stay until the new list is whole: a snapshot taken meanwhile only adds one.
    m_replacing = m_list->topLevelItemCount() > 0;
    if (!m_replacing)
        m_comparisonTitle->setText(ULLocalizedString(QStringLiteral("Lecture des versions…")));
    // The text is asked for at each use, not stored, so every load and comparison sees the page as
    // it is at that moment.
    m_loader->load(m_currentText());
}

namespace {

// The words and changes stay blank until showCounts() or versionsListed() fills them.
QTreeWidgetItem *rowOf(const ULHistory::Version &version)
{
    auto *row = new QTreeWidgetItem;
    row->setData(0, Qt::UserRole, version.fullId);
    row->setText(DateColumn, ULHistoryPresentation::dateText(version.time));
    row->setTextAlignment(WordsColumn, Qt::AlignRight | Qt::AlignVCenter);
    row->setText(EventColumn, ULHistoryPresentation::eventName(version.what));
    return row;
}

} // namespace

void ULPageHistoryWindow::addVersions(const QList<ULHistory::Version> &versions)
{
    // The list and m_versions stay untouched meanwhile, so selecting and restoring go on working
    // with the old rows.
    if (m_replacing) {
        m_incoming.append(versions);
        return;
    }
    QList<QTreeWidgetItem *> rows;
    rows.reserve(versions.size());
    for (const ULHistory::Version &version : versions)
        rows.append(rowOf(version));
    // The rows go in with one call, so the view takes the batch as one insertion; the versions
    // follow in the same order to keep the indexes equal.
    m_list->addTopLevelItems(rows);
    m_versions.append(versions);
    tellRowsInView();
}

void ULPageHistoryWindow::versionsListed(int chosen)
{
    m_listed = true;
    // Read before the list is cleared, which would lose the selection.
    QString keep = selectedId();
    if (m_replacing) {
        // The words and changes shown stay with their versions until counted again.
        QHash<QString, int> shown;
        // From full id to old row, so that each new row finds its former self without a search
        // through the list.
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            shown.insert(m_list->topLevelItem(i)->data(0, Qt::UserRole).toString(), i);
        QList<QTreeWidgetItem *> rows;
        rows.reserve(m_incoming.size());
        for (qsizetype i = 0; i < m_incoming.size(); ++i) {
            const ULHistory::Version &version = m_incoming.at(i);
            QTreeWidgetItem *row = rowOf(version);
            const auto known = shown.constFind(version.fullId);
            // A row's changes are its own only while the version after it is the same.
            if (known != shown.constEnd()) {
                // The old rows are still in place; they are deleted only by the clear() below.
                const QTreeWidgetItem *old = m_list->topLevelItem(*known);
                row->setText(WordsColumn, old->text(WordsColumn));
                // If C, B, A becomes D, C, B, A, then C is still followed by B and keeps its
                // changes, while D stays blank until counted. If the version after a row differs,
                // only its words are carried over.
                if (i + 1 < m_incoming.size() && *known + 1 < m_versions.size() &&
                    m_versions.at(*known + 1).fullId == m_incoming.at(i + 1).fullId)
                    row->setText(ChangeColumn, old->text(ChangeColumn));
            }
            rows.append(row);
        }
        // Clearing the list would announce that no row is current, and showComparison() would wipe
        // a comparison that may be kept.
        const QSignalBlocker blocker(m_list);
        m_list->clear();
        m_list->addTopLevelItems(rows);
        m_versions = m_incoming;
        m_incoming.clear();
        m_replacing = false;
    } else {
        // On a first load the rows were already on screen, so one may have been selected by hand.
        // It is still the current item and wins over the chosen row.
        keep.clear();
    }
    QTreeWidgetItem *current = nullptr;
    for (int i = 0; !keep.isEmpty() && i < m_list->topLevelItemCount() && !current; ++i) {
        if (m_list->topLevelItem(i)->data(0, Qt::UserRole).toString() == keep)
            current = m_list->topLevelItem(i);
    }
    // The order of preference is the version selected before, then the loader's choice, then the
    // first row.
    if (!current && !m_list->currentItem() && chosen >= 0)
        current = m_list->topLevelItem(chosen);
    if (!current && !m_list->currentItem() && m_list->topLevelItemCount() > 0)
        current = m_list->topLevelItem(0);
    if (current && !m_shownId.isEmpty() &&
        current->data(0, Qt::UserRole).toString() == m_shownId) {
        // The version shown is still there: its comparison stays.
        const QSignalBlocker blocker(m_list);
        m_list->setCurrentItem(current);
    } else if (current && current != m_list->currentItem()) {
        // Changing the current row sends the signal that starts the comparison, so it is not asked
        // for here as well.
        m_list->setCurrentItem(current);
    } else if (keep.isEmpty() || m_shownId != selectedId()) {
        // Nothing was selected just now, so no signal asks for the comparison: either the list is
        // empty and needs its message, or a row selected during the first load is compared again.
        showComparison();
    }
    tellRowsInView();
}

void ULPageHistoryWindow::showCounts(const QList<ULPageHistoryLoader::Counts> &counts)
{
    for (const ULPageHistoryLoader::Counts &count : counts) {
        // The rows are those of the current list: the loader drops the counts of a replaced
        // listing, and sends new ones after versionsListed().
        QTreeWidgetItem *row = m_list->topLevelItem(count.row);
        if (!row)
            continue;
        // A -1 leaves the cell as it is, so a report with only the changes does not erase the
        // words. The added and removed counts come together, so testing one is enough: 12 and 3
        // give "+12 −3".
        if (count.words >= 0)
            row->setText(WordsColumn, QString::number(count.words));
        if (count.added >= 0)
            row->setText(ChangeColumn,
                         QStringLiteral("+%1 −%2").arg(count.added).arg(count.removed));
    }
}

void ULPageHistoryWindow::tellRowsInView()
{
    // Once a turn of the loop, after the rows have their places.
    if (m_viewPending)
        return;
    m_viewPending = true;
    // Tied to the window, so it does not run once the window is gone. Several calls in one turn,
    // such as a batch and a scroll, make one report.
    QTimer::singleShot(0, this, [this] {
        m_viewPending = false;
        const int count = m_list->topLevelItemCount();
        if (count == 0)
            return;
        // Points just inside the top and bottom edges, to land on the rows there.
        const QModelIndex top = m_list->indexAt(QPoint(1, 1));
        const QModelIndex bottom = m_list->indexAt(QPoint(1, m_list->viewport()->height() - 2));
        const int first = top.isValid() ? top.row() : 0;
        // When the rows do not fill the view, nothing lies at the bottom point and the last row is
        // taken: 4 for a list of five.
        const int last = bottom.isValid() ? bottom.row() : count - 1;
        m_loader->setRowsInView(first, last);
    });
}

void ULPageHistoryWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // A taller window shows more rows without any scrolling, so the scroll bar alone would not
    // report them.
    tellRowsInView();
}

void ULPageHistoryWindow::showComparison()
{
    const int row =
        m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    // Another version is selected than the one shown: restoring is turned off and the bytes
    // dropped at once, so they cannot be restored under the new row's name while its comparison is
    // under way.
    if (row < 0 || row >= m_versions.size() || m_versions.at(row).fullId != m_shownId) {
        m_restore->setEnabled(false);
        m_shownId.clear();
        m_shownBytes.clear();
    }
    if (row < 0 || row >= m_versions.size()) {
        // An answer still on its way would otherwise be worked out for nothing.
        m_loader->cancelComparison();
        // While the walk is under way an empty list only means that nothing has arrived yet, so
        // the message waits for its end.
        if (m_listed)
            m_comparisonTitle->setText(
                ULLocalizedString(QStringLiteral("Cette page n'a pas encore de version gardée.")));
        m_comparison->clear();
        return;
    }
    // The text changed under the version shown: its comparison stays until the new one comes.
    if (m_shownId.isEmpty())
        m_comparisonTitle->setText(ULLocalizedString(QStringLiteral("Comparaison en cours…")));
    // Takes the place of any comparison under way, so moving quickly through the rows shows only
    // the last one. The font goes along because the document is built away from the view.
    m_loader->compare(m_versions.at(row), m_currentText(), m_comparison->font());
}

void ULPageHistoryWindow::showCompared(const ULPageHistoryLoader::Comparison &comparison)
{
    const int row =
        m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    // An answer for a version no longer selected is ignored.
    if (row < 0 || row >= m_versions.size() || m_versions.at(row).fullId != comparison.fullId)
        return;
    const ULHistory::Version &version = m_versions.at(row);
    // Set even when the version was not found, so that isSettled() does not wait for an answer
    // that has already come.
    m_shownId = comparison.fullId;
    if (!comparison.found) {
        m_comparisonTitle->setText(
            ULLocalizedString(QStringLiteral("Cette version de la page est introuvable.")));
        m_comparison->clear();
        return;
    }
    // Kept for restoreSelected(), so that what is restored is what was compared, without a second
    // read.
    m_shownBytes = comparison.bytes;
    m_restore->setEnabled(true);
    m_comparisonTitle->setText(ULFormat(
        ULLocalizedString(QStringLiteral(
            "Du %@ au texte actuel — mots ajoutés (soulignés) : %@, retirés (barrés) : %@.")),
        {ULHistoryPresentation::dateText(version.time), QString::number(comparison.counts.added),
         QString::number(comparison.counts.removed)}));
    if (comparison.document) {
        // Given the wrapping and width the view lays out with, the document is laid out once
        // when set, not once more for each.
        QTextDocument *shown = m_comparison->document();
        comparison.document->setDefaultTextOption(shown->defaultTextOption());
        comparison.document->setPageSize(shown->pageSize());
        m_comparison->setDocument(comparison.document.get());
        // Replaced only after the view has taken the new document: dropping the old one earlier
        // could destroy it while still displayed. The view does not own the document, so this
        // reference keeps it alive.
        m_document = comparison.document;
    }
}

void ULPageHistoryWindow::restoreSelected()
{
    const int row =
        m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    // The bytes are those the comparison read: a version is restored once it is shown.
    if (row < 0 || row >= m_versions.size() || m_shownId != m_versions.at(row).fullId ||
        !m_restore->isEnabled())
        return;
    // Only announces the request, with the bytes and the version's id; the receiver does the
    // restoring, and this window stays open.
    emit restoreRequested(m_shownBytes, m_versions.at(row).id);
}
