/*
 * Shows the statuses as rows of a list widget and keeps no other copy of them: what is edited is
 * read back from the rows. A row made from the given list holds its present name as text and its
 * first name under Qt::UserRole, so that renames() can pair the two wherever the row has gone.
 * Adding, removing, moving, dragging or typing ends in colourRows() and updateButtons(), since
 * colours and buttons depend on places and names. Nothing is applied to pages here: statuses() and
 * renames() hand over the outcome.
 */
#include "ULStatusesDialog.h"

#include "ULLocalization.h"
#include "ULProjectItem.h"
#include "ULStatusColors.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Draws a disc 10 pixels wide with a margin of 2 on a 14 pixel square.
QIcon markIcon(const QColor &colour)
{
    QPixmap pixmap(14, 14);
    // A new pixmap holds undefined pixels, which would show around the disc without this fill.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(2, 2, 10, 10));
    return QIcon(pixmap);
}

} // namespace

ULStatusesDialog::ULStatusesDialog(const QStringList &statuses, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("statusesDialog"));
    setWindowTitle(ULLocalizedString(QStringLiteral("Statuts des pages")));
    auto *intro = new QLabel(
        ULLocalizedString(QStringLiteral("Les &statuts que les pages du carnet peuvent avoir, "
                                         "dans leur ordre :")),
        this);
    intro->setWordWrap(true);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("statusesList"));
    m_list->setAccessibleName(ULLocalizedString(QStringLiteral("Statuts")));
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    intro->setBuddy(m_list);
    for (const QString &status : statuses) {
        auto *row = new QListWidgetItem(status, m_list);
        row->setFlags(row->flags() | Qt::ItemIsEditable);
        // Typing changes the text and leaves this role alone, so the first name outlives any
        // number of edits.
        row->setData(Qt::UserRole, status);
    }
    auto *add = new QPushButton(ULLocalizedString(QStringLiteral("&Ajouter")), this);
    m_remove = new QPushButton(ULLocalizedString(QStringLiteral("&Retirer")), this);
    m_up = new QPushButton(ULLocalizedString(QStringLiteral("&Monter")), this);
    m_down = new QPushButton(ULLocalizedString(QStringLiteral("&Descendre")), this);
    auto *side = new QVBoxLayout;
    for (QPushButton *button : {add, m_remove, m_up, m_down})
        side->addWidget(button);
    side->addStretch(1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_list, 1);
    middle->addLayout(side);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(ULLocalizedString(QStringLiteral("Enregistrer")));
    buttons->button(QDialogButtonBox::Cancel)
        ->setText(ULLocalizedString(QStringLiteral("Annuler")));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(middle, 1);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &ULStatusesDialog::addStatus);
    connect(m_remove, &QPushButton::clicked, this, &ULStatusesDialog::removeStatus);
    connect(m_up, &QPushButton::clicked, this, [this] { moveStatus(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { moveStatus(1); });
    connect(m_list, &QListWidget::currentRowChanged, this, &ULStatusesDialog::updateButtons);
    connect(m_list, &QListWidget::itemChanged, this, [this] {
        colourRows();
        updateButtons();
    });
    // A drag changes places but no text, so itemChanged does not tell of it.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this, [this] {
        colourRows();
        updateButtons();
    });
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    colourRows();
    // Needed for an empty list too, where no row becomes current and no signal sets the buttons.
    updateButtons();
    resize(380, 320);
}

// The result can be shorter than the list, so a position in it is not a row number.
QStringList ULStatusesDialog::statuses() const
{
    QStringList names;
    for (int i = 0; i < m_list->count(); ++i)
        names << m_list->item(i)->text();
    return ULProjectItem::normalizedTags(names);
}

// A row opened as "Brouillon" and now reading "Premier jet" gives one entry from the first to the
// second. Removed or emptied rows give none. If two rows swap names the map holds A to B and B to
// A, so it has to be applied in one pass, from old names.
QHash<QString, QString> ULStatusesDialog::renames() const
{
    QHash<QString, QString> renamed;
    for (int i = 0; i < m_list->count(); ++i) {
        const QString old = m_list->item(i)->data(Qt::UserRole).toString();
        const QStringList now = ULProjectItem::normalizedTags({m_list->item(i)->text()});
        // An added row has no first name under Qt::UserRole and is passed over here.
        if (!old.isEmpty() && !now.isEmpty() && now.first() != old)
            renamed.insert(old, now.first());
    }
    return renamed;
}

void ULStatusesDialog::addStatus()
{
    auto *row = new QListWidgetItem(ULLocalizedString(QStringLiteral("nouveau statut")), m_list);
    // List items are not editable by default, and editItem() below would open no editor.
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    m_list->setCurrentItem(row);
    m_list->editItem(row);
    colourRows();
    updateButtons();
}

void ULStatusesDialog::removeStatus()
{
    // takeItem() hands the row over to be deleted; with no current row it gives null, which delete
    // accepts.
    delete m_list->takeItem(m_list->currentRow());
    colourRows();
    updateButtons();
}

void ULStatusesDialog::moveStatus(int by)
{
    const int from = m_list->currentRow();
    const int to = from + by;
    // From row 0 a step of -1 gives -1, and from row 2 of 3 a step of 1 gives 3: both are refused.
    if (from < 0 || to < 0 || to >= m_list->count())
        return;
    QListWidgetItem *row = m_list->takeItem(from);
    // The list is one row shorter by now, so `to` is the final place: A B C with A moved from 0 to
    // 1 becomes B C, then B A C.
    m_list->insertItem(to, row);
    m_list->setCurrentRow(to);
    colourRows();
    updateButtons();
}

void ULStatusesDialog::updateButtons()
{
    const int row = m_list->currentRow();
    m_remove->setEnabled(row >= 0);
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && row < m_list->count() - 1);
    // A notebook keeps at least one status to choose.
    m_ok->setEnabled(!statuses().isEmpty());
}

void ULStatusesDialog::colourRows()
{
    const QStringList names = statuses();
    // setIcon() makes the list emit itemChanged, whose handler calls this method again without
    // end. The model's own signals still pass, so the rows are repainted.
    const QSignalBlocker blocker(m_list);
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setIcon(markIcon(ULStatusColor(names, m_list->item(i)->text())));
}
