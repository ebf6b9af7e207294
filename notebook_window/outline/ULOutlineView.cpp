/*
 * Shows the outline as a sortable table under a bar with the section choice, the order button and
 * a summary. A sort proxy stands between model and table, so table indexes are mapped back in
 * itemAt before the model is asked for a page. The delegate paints the cells and builds their
 * editors, whose values return through the proxy to the model's setData. sortingChanged follows
 * each sort, reset and data change, and keeps dragging off while the rows are sorted. Opening a
 * page, leaving and choosing a section are signalled to the owner.
 */
#include "ULOutlineView.h"

#include "ULLocalization.h"
#include "ULOutlineModel.h"
#include "ULProject.h"
#include "ULStatusColors.h"
#include "ULTheme.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Space at the left and right of a cell's content, and between a chapter's number and its title.
constexpr int CellMargin = 8;

// Numbers as the interface's language writes them ("2 500" in French).
QString numberText(qint64 number)
{
    return QLocale(ULLocalization::isEnglish() ? QLocale::English : QLocale::French)
        .toString(number);
}
// Height of the goal bar; paintWords takes it, plus a gap of 3, off the room for the number above.
constexpr int BarHeight = 4;
constexpr int MarkSize = 9;

QColor barColor(bool reached)
{
    // Reached: the green of a finished page; on the way: the ink, softened.
    const QColor green(0x5E, 0x9E, 0x5A);
    if (reached)
        return ULTheme::blended(green, Qt::white, ULTheme::palette().markLift);
    return ULTheme::blended(ULTheme::inkColor(), ULTheme::paperColor(), 0.45);
}

} // namespace

// The indexes handed to the delegate belong to the sort proxy, while m_model is the source model.
// Use it for the statuses and column names, which do not depend on a row, and read cell values
// through the index.
ULOutlineDelegate::ULOutlineDelegate(ULOutlineModel *model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

QSize ULOutlineDelegate::sizeHint(const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Keeps 16 above the font's height, so a font 18 high gives rows of at least 34. The goal bar
    // under the word count lives in that room.
    size.setHeight(std::max(size.height(), option.fontMetrics.height() + 16));
    return size;
}

namespace {

// A title, bold, after its chapter's number for a page of the Book.
void paintTitle(QPainter *painter, const QStyleOptionViewItem &opt, const QModelIndex &index,
                QRect area, const QString &text, const QColor &ink, const QColor &faint)
{
    const ULProjectItemPtr item = index.data(ULOutlineModel::ItemRole).value<ULProjectItemPtr>();
    if (item && item->section() == ULSection::Book && item->number() > 0) {
        const QString number = QString::number(item->number());
        painter->setPen(faint);
        // The number gets the width of three digits whatever its length and is set to the right,
        // so 7 and 12 end at the same place and the titles after them line up.
        const int width = opt.fontMetrics.horizontalAdvance(QStringLiteral("000"));
        painter->drawText(QRect(area.left(), area.top(), width, area.height()),
                          Qt::AlignRight | Qt::AlignVCenter, number);
        // The title starts after the number's slot. A page without a number skips this and starts
        // at the cell's left margin.
        area.setLeft(area.left() + width + CellMargin);
        painter->setPen(ink);
    }
    QFont bold = opt.font;
    bold.setWeight(QFont::DemiBold);
    painter->setFont(bold);
    // Measured with the bold font: the cell's own metrics are for the regular weight and would let
    // a long title run past the edge.
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(bold).elidedText(text, Qt::ElideRight, area.width()));
}

// The words of a page, over the bar of its goal when it has one.
void paintWords(QPainter *painter, const QModelIndex &index, const QRect &area,
                const QString &text, const QColor &ink)
{
    const qint64 words = index.data(ULOutlineModel::WordsRole).toLongLong();
    const qint64 target = index.data(ULOutlineModel::TargetRole).toLongLong();
    // No bar without a goal, nor while the words are still -1; the number then takes the full
    // height of the cell.
    if (target > 0 && words >= 0) {
        const QRect textArea = area.adjusted(0, 0, 0, -BarHeight - 3);
        painter->drawText(textArea, Qt::AlignRight | Qt::AlignVCenter, text);
        // In a cell 34 high starting at 0, the text keeps 0 to 26 and the bar covers 25 to 28,
        // which leaves the cell's bottom line clear.
        const QRect track(area.left(), textArea.bottom() - 1, area.width(), BarHeight);
        // Capped at 1 so the bar stays inside its track: 1500 words of 2000 give 0.75, and 3000 of
        // 2000 give 1.
        const double share = std::min(1.0, double(words) / double(target));
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ULTheme::blended(ULTheme::paperColor(), ink, 0.12));
        painter->drawRoundedRect(track, 2, 2);
        QRect fill = track;
        // With a track 76 wide, a share of 0.75 fills 57. The least width of 2 leaves a visible
        // start even at 0 words.
        fill.setWidth(std::max(2, int(track.width() * share)));
        // Compares the counts themselves, so the colour changes exactly when the goal is met and
        // not when a rounded width looks full.
        painter->setBrush(barColor(words >= target));
        painter->drawRoundedRect(fill, 2, 2);
    } else {
        painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter, text);
    }
}

} // namespace

// The style first draws the cell without its text, for the background and the selection. The
// bottom line, the focus frame and the content then go on top, so this order matters.
void ULOutlineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // The text was kept above. Left in opt, the style would draw it and the code below would draw
    // it a second time.
    opt.text.clear();
    // Removes the style's own focus mark from opt alone; option keeps the flag, and the frame
    // further down relies on it.
    opt.state &= ~QStyle::State_HasFocus;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    // Paired with the restore at the end: the helpers change pen, brush, font and antialiasing
    // without putting them back, and the next cell must not inherit that.
    painter->save();
    const bool selected = opt.state & QStyle::State_Selected;
    const QColor ink = ULTheme::inkColor();
    const QColor faint = ULTheme::faintInkColor();
    painter->setPen(ULTheme::blended(ULTheme::paperColor(), ink, 0.12));
    painter->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
    // The focused cell of the focused table, drawn plainly in the ink: the keyboard's place.
    if ((option.state & QStyle::State_HasFocus) && widget && widget->hasFocus()) {
        QPen pen(ULTheme::blended(ink, ULTheme::paperColor(), 0.2), 2);
        painter->setPen(pen);
        // The pen is 2 wide and centred on the rectangle's edge. This inset keeps the whole stroke
        // inside the cell, where neighbouring cells do not paint over it.
        painter->drawRect(opt.rect.adjusted(1, 1, -2, -2));
    }
    QRect area = opt.rect.adjusted(CellMargin, 0, -CellMargin, 0);
    painter->setFont(opt.font);
    painter->setPen(ink);
    Q_UNUSED(selected);

    const int column = index.column();
    if (column == ULOutlineModel::Title) {
        paintTitle(painter, opt, index, area, text, ink, faint);
    } else if (column == ULOutlineModel::Status && !text.isEmpty()) {
        // The colour comes from the status and the model's present list of statuses, so a change
        // to that list can recolour a cell whose text stayed the same.
        const QColor mark = ULStatusColor(m_model->statuses(), text);
        // Centres the dot on the line: in a cell 34 high starting at 0 the centre is 16, so the
        // dot covers 12 to 20.
        const QRect dot(area.left(), area.center().y() - MarkSize / 2, MarkSize, MarkSize);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(mark);
        painter->drawEllipse(dot);
        // Moving the left edge also narrows the area, so the shortened text below takes the dot's
        // room into account.
        area.setLeft(dot.right() + 7);
        painter->setPen(ink);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                          opt.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
    } else if (column == ULOutlineModel::Words) {
        paintWords(painter, index, area, text, ink);
    } else {
        // The model decides the side, which is how the goal is set to the right while the
        // synopsis, point of view and tags stay left.
        const Qt::Alignment align =
            Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) | Qt::AlignVCenter;
        if (column == ULOutlineModel::Tags || column == ULOutlineModel::Target)
            painter->setPen(faint);
        painter->drawText(area, align,
                          opt.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
    }
    painter->restore();
}

// Status gets a list, the goal a number box, and the other editable columns the default editor.
// setEditorData and setModelData tell the first two apart by widget class, so another editor built
// on a combo or spin box would go through their branches.
QWidget *ULOutlineDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    if (index.column() == ULOutlineModel::Status) {
        auto *combo = new QComboBox(parent);
        combo->setAccessibleName(ULLocalizedString(QStringLiteral("Statut")));
        // The label is for reading, the empty string behind it is the value: choosing this entry
        // clears the status in the page.
        combo->addItem(ULLocalizedString(QStringLiteral("(aucun)")), QString());
        for (const QString &status : m_model->statuses())
            combo->addItem(status, status);
        return combo;
    }
    if (index.column() == ULOutlineModel::Target) {
        auto *spin = new QSpinBox(parent);
        spin->setAccessibleName(ULLocalizedString(QStringLiteral("Objectif")));
        spin->setRange(0, 10'000'000);
        spin->setSingleStep(500);
        spin->setGroupSeparatorShown(true);
        // Shown in place of the lowest value, here 0, which setData turns into an empty field.
        spin->setSpecialValueText(ULLocalizedString(QStringLiteral("(aucun)")));
        return spin;
    }
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The default editor carries no label, so the column's title tells a screen reader which field
    // is being edited.
    editor->setAccessibleName(
        m_model->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString());
    return editor;
}

// Runs when the editor opens and must leave it on the present value, since closing it sends
// whatever it holds back to the model.
void ULOutlineDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const QString status = index.data(Qt::EditRole).toString();
        int found = -1;
        for (int i = 0; i < combo->count(); ++i) {
            // Case is ignored, so "draft" in a page selects "Draft" in the list, and committing
            // then sends the list's spelling. An empty status matches the first entry, whose value
            // is empty. The loop runs to the end, so the last match counts.
            if (combo->itemData(i).toString().compare(status, Qt::CaseInsensitive) == 0)
                found = i;
        }
        if (found < 0) {
            // A status typed by hand in the page stays a choice.
            combo->addItem(status, status);
            found = combo->count() - 1;
        }
        combo->setCurrentIndex(found);
        return;
    }
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        // Brought down to the box's maximum while still 64 bits wide; a goal of 5,000,000,000
        // would not fit an int and could turn into some other number.
        spin->setValue(int(std::min<qint64>(index.data(Qt::EditRole).toLongLong(), 10'000'000)));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void ULOutlineDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // Sends the value behind the entry, not its label, so the localized "(aucun)" is not
        // written as a status.
        model->setData(index, combo->currentData(), Qt::EditRole);
        return;
    }
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        // Takes in digits typed but not yet interpreted, so that value() is what the writer sees
        // in the box.
        spin->interpretText();
        model->setData(index, spin->value(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

ULOutlineTable::ULOutlineTable(QWidget *parent) : QTableView(parent) {}

// Return opens the page from its title or from a cell that cannot be edited, and starts an editor
// elsewhere. While an editor is open both keys go to the base class, so Escape closes the editor
// instead of leaving the outline.
void ULOutlineTable::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is let through, because Enter on the keypad carries it; any other modifier
    // makes the key not plain.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (state() != EditingState && plain && currentIndex().isValid() &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (currentIndex().column() == ULOutlineModel::Title ||
            !(model()->flags(currentIndex()) & Qt::ItemIsEditable))
            emit openRequested(currentIndex());
        else
            edit(currentIndex());
        event->accept();
        return;
    }
    if (state() != EditingState && plain && event->key() == Qt::Key_Escape) {
        emit leaveRequested();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Only a title opens its page. A double click elsewhere goes on to the base class, which starts
// the editor through the DoubleClicked trigger set in buildTable.
void ULOutlineTable::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.column() == ULOutlineModel::Title) {
        emit openRequested(index);
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

// The order of building matters: the table needs the proxy, the layout needs bar and table, and
// applyTheme and sortingChanged at the end touch widgets from both.
ULOutlineView::ULOutlineView(ULOutlineModel *model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("outlineView"));
    buildBar();

    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(model);
    // Makes the proxy compare the model's raw numbers for words and goals, and the displayed text
    // for the other columns.
    m_sorted->setSortRole(ULOutlineModel::SortRole);
    // Compares text by the rules of the locale, so accented letters sort near their base letter
    // instead of after z.
    m_sorted->setSortLocaleAware(true);
    m_sorted->setSortCaseSensitivity(Qt::CaseInsensitive);

    buildTable(model);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_table, 1);

    connect(m_bookOrder, &QPushButton::clicked, this, &ULOutlineView::showBookOrder);
    // The commands of a row, for the mouse and for Shift+F10 or the Menu key.
    auto *open = new QAction(ULLocalizedString(QStringLiteral("Ouvrir la page")), m_table);
    open->setObjectName(QStringLiteral("outlineOpenPage"));
    connect(open, &QAction::triggered, this, [this] {
        // No row may be current, for instance in an empty section; itemAt then gives null and
        // nothing is opened.
        if (const ULProjectItemPtr item = itemAt(m_table->currentIndex()))
            emit openRequested(item);
    });
    auto *order = new QAction(ULLocalizedString(QStringLiteral("Ordre du livre")), m_table);
    connect(order, &QAction::triggered, this, &ULOutlineView::showBookOrder);
    m_table->addAction(open);
    m_table->addAction(order);
    m_table->setContextMenuPolicy(Qt::ActionsContextMenu);
    // activated comes from the user's choice and not from setCurrentIndex, so setSection can
    // follow the window without sending sectionChosen back to it.
    connect(m_sections, &QComboBox::activated, this, [this] { emit sectionChosen(section()); });
    connect(m_table, &ULOutlineTable::openRequested, this, [this](const QModelIndex &index) {
        if (const ULProjectItemPtr item = itemAt(index))
            emit openRequested(item);
    });
    connect(m_table, &ULOutlineTable::leaveRequested, this, &ULOutlineView::leaveRequested);
    // A new section arrives as a model reset and the word counts as data changes. Both lead
    // through updateSummary to sortingChanged, which keeps the button, the dragging and the
    // accessible name in step.
    connect(model, &QAbstractItemModel::modelReset, this, &ULOutlineView::updateSummary);
    connect(model, &QAbstractItemModel::dataChanged, this, &ULOutlineView::updateSummary);
    // Focus given to the view goes straight to the table, where the keys of the outline are
    // handled.
    setFocusProxy(m_table);
    applyTheme();
    ULTheme::whenChanged(this, [this] { applyTheme(); });
    sortingChanged();
}

void ULOutlineView::buildBar()
{
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("outlineBar"));
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(14, 8, 14, 8);
    bar->setSpacing(8);
    m_choiceLabel = new QLabel(ULLocalizedString(QStringLiteral("&Afficher :")), m_bar);
    m_sections = new QComboBox(m_bar);
    m_sections->setObjectName(QStringLiteral("outlineSectionChoice"));
    // The section travels as an int in the item's data; section() casts it back and setSection
    // searches for it, so all three must use the same form.
    for (const ULSection section : ULAllSections)
        m_sections->addItem(ULProject::displayNameForSection(section), int(section));
    // The buddy makes the label's & shortcut work: it moves the focus to the list.
    m_choiceLabel->setBuddy(m_sections);
    m_bookOrder = new QPushButton(ULLocalizedString(QStringLiteral("Ordre du &livre")), m_bar);
    m_bookOrder->setObjectName(QStringLiteral("outlineBookOrder"));
    m_bookOrder->setToolTip(ULLocalizedString(
        QStringLiteral("Les lignes dans l'ordre des pages, où elles peuvent être glissées")));
    // The rows start in page order, so there is nothing to go back to until a column is sorted.
    m_bookOrder->setEnabled(false);
    m_summary = new QLabel(m_bar);
    m_summary->setObjectName(QStringLiteral("outlineSummary"));
    bar->addWidget(m_choiceLabel);
    bar->addWidget(m_sections);
    bar->addWidget(m_bookOrder);
    // Takes up the free width and so pushes the summary to the right edge.
    bar->addStretch(1);
    bar->addWidget(m_summary);
}

void ULOutlineView::buildTable(ULOutlineModel *model)
{
    m_table = new ULOutlineTable(this);
    m_table->setObjectName(QStringLiteral("outlineTable"));
    m_table->setModel(m_sorted);
    // setItemDelegate takes no ownership, so the table is also given as parent and deletes the
    // delegate with itself.
    m_table->setItemDelegate(new ULOutlineDelegate(model, m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // The edit key and a double click start an editor; selecting a cell or typing on it does not.
    // Return is handled by ULOutlineTable itself.
    m_table->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    // Tab goes on to the rest of the window rather than from cell to cell, where it would
    // never leave the table; the arrows go from cell to cell.
    m_table->setTabKeyNavigation(false);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->verticalHeader()->hide();
    // Turns dragging and dropping on for now; sortingChanged then sets both according to the
    // section and the sort.
    m_table->setDragDropMode(QAbstractItemView::DragDrop);
    m_table->setDefaultDropAction(Qt::MoveAction);
    // Lets a drop land between two rows, which dropMimeData receives as a row number, rather than
    // over a cell's content.
    m_table->setDragDropOverwriteMode(false);
    m_table->setDropIndicatorShown(true);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView *header = m_table->horizontalHeader();
    // Clicks are handled by the connection below and the table's own sorting stays off, so the
    // rows begin in page order and can return to it.
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    header->setMinimumSectionSize(60);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Follows the order of ULOutlineModel::Column. A column added there without a width here would
    // get 0 from the array and be squeezed to the minimum size.
    const int widths[ULOutlineModel::ColumnCount] = {156, 240, 104, 110, 92, 72, 110};
    for (int c = 0; c < ULOutlineModel::ColumnCount; ++c)
        header->resizeSection(c, widths[c]);
    // The tags take what the window leaves past the synopsis's share.
    header->setStretchLastSection(true);
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
        // A first click sorts ascending, a second on the same column descending, a third ascending
        // again. A click on another column starts at ascending.
        const bool again = isSorted() && m_sorted->sortColumn() == column;
        const Qt::SortOrder order = again && m_sorted->sortOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        header->setSortIndicatorShown(true);
        header->setSortIndicator(column, order);
        m_sorted->sort(column, order);
        // Sorting the proxy neither resets the source model nor changes its data, so this is
        // called by hand; otherwise rows would stay draggable while sorted.
        sortingChanged();
    });
}

// Catches Escape when the focus is on a part of the bar that leaves the key alone, so the outline
// can be left from there as well as from the table.
void ULOutlineView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier)) {
        emit leaveRequested();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ULOutlineView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Once the table has its own new size.
    QMetaObject::invokeMethod(this, &ULOutlineView::fitSynopsis, Qt::QueuedConnection);
}

// The synopsis takes the width the other columns leave, never less than a few words: below
// that the table scrolls sideways.
void ULOutlineView::fitSynopsis()
{
    QHeaderView *header = m_table->horizontalHeader();
    // The tags' own width, not what the stretch gave them.
    constexpr int TagsWidth = 110;
    int others = TagsWidth;
    // Stops before Tags, the last column, whose present size includes the stretch. Counting that
    // size would hand the free width to the tags and not to the synopsis.
    for (int c = 0; c < ULOutlineModel::Tags; ++c) {
        if (c != ULOutlineModel::Synopsis)
            others += header->sectionSize(c);
    }
    // With the starting widths the others take 644: a viewport of 900 leaves 256 for the synopsis,
    // while one of 700 would leave 56 and is raised to 160.
    header->resizeSection(ULOutlineModel::Synopsis,
                          std::max(160, m_table->viewport()->width() - others));
}

// The index must come from the table, that is from the proxy: once sorted, its row number is not
// the model's, and using it directly would open another page.
ULProjectItemPtr ULOutlineView::itemAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    return m_model->itemAt(m_sorted->mapToSource(index).row());
}

// The section picked in the list, which can run ahead of m_model->section() until the new pages
// are set. sortingChanged goes by the model's, since that is what the rows show.
ULSection ULOutlineView::section() const
{
    return ULSection(m_sections->currentData().toInt());
}

void ULOutlineView::setSection(ULSection section)
{
    m_sections->setCurrentIndex(m_sections->findData(int(section)));
}

// The proxy reports column -1 as long as it keeps the source order, which is the state
// showBookOrder brings back.
bool ULOutlineView::isSorted() const
{
    return m_sorted->sortColumn() >= 0;
}

void ULOutlineView::showBookOrder()
{
    // Column -1 puts the proxy back to the model's own order; the header's arrow has to be hidden
    // separately.
    m_sorted->sort(-1);
    m_table->horizontalHeader()->setSortIndicatorShown(false);
    sortingChanged();
}

// An empty or unknown path falls back to the first row shown. In an empty table that index is
// invalid too, and the table just takes the focus.
void ULOutlineView::focusRow(const QString &path)
{
    const int row = path.isEmpty() ? -1 : m_model->rowOfPath(path);
    // The model's row is mapped to its place in the table, which differs once a column is sorted;
    // the fallback index is already a proxy index.
    QModelIndex index =
        row >= 0 ? m_sorted->mapFromSource(m_model->index(row, 0)) : m_sorted->index(0, 0);
    if (index.isValid()) {
        m_table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
        m_table->scrollTo(index);
    }
    m_table->setFocus(Qt::OtherFocusReason);
}

void ULOutlineView::sortingChanged()
{
    const bool sorted = isSorted();
    // Sorted rows are no order of the book: a drag there would say nothing.
    m_model->setDragsAllowed(!sorted);
    // The view's switches must agree with the model's flags, which also ask for the Book section;
    // here they keep a drag from starting or being taken in at all.
    m_table->setDragEnabled(!sorted && m_model->section() == ULSection::Book);
    m_table->setAcceptDrops(!sorted && m_model->section() == ULSection::Book);
    m_bookOrder->setEnabled(sorted);
    m_bookOrder->setText(m_model->section() == ULSection::Book
                             ? ULLocalizedString(QStringLiteral("Ordre du &livre"))
                             : ULLocalizedString(QStringLiteral("Ordre des &pages")));
    const QString name = ULProject::displayNameForSection(m_model->section());
    m_table->setAccessibleName(ULLocalizedString(QStringLiteral("Plan : %1")).arg(name));
}

// Runs for each batch from the worker, so the summary follows the reading and the total appears
// with the last counted row.
void ULOutlineView::updateSummary()
{
    qint64 words = 0;
    bool counting = false;
    for (const ULOutlineModel::Row &row : m_model->rows()) {
        // One uncounted page is enough to hold back the total, so no partial sum is shown. Rows of
        // 1200, -1 and 800 give just "3 pages"; if the missing one turns out to have 500, the
        // total is 2,500.
        if (row.words < 0)
            counting = true;
        else
            words += row.words;
    }
    const int pages = int(m_model->rows().size());
    QString text =
        (pages == 1 ? ULLocalizedString(QStringLiteral("1 page"))
                    : ULLocalizedString(QStringLiteral("%1 pages")).arg(numberText(pages)));
    if (!counting)
        text += QStringLiteral(" · ") +
                (words == 1 ? ULLocalizedString(QStringLiteral("1 mot"))
                            : ULLocalizedString(QStringLiteral("%1 mots")).arg(numberText(words)));
    m_summary->setText(text);
    // A reset may have brought another section, on which the dragging, the button's text and the
    // accessible name depend.
    sortingChanged();
}

// Called once while building and again at each change of theme, so every colour is worked out anew
// and nothing may depend on the previous one.
void ULOutlineView::applyTheme()
{
    const QColor paper = ULTheme::paperColor();
    const QColor ink = ULTheme::inkColor();
    const QColor faint = ULTheme::faintInkColor();
    const QColor band = ULTheme::blended(paper, ink, ULTheme::palette().rowBandShare);
    const QColor edge = ULTheme::blended(paper, ink, 0.18);
    // Starts from the table's present palette, so roles not set below keep their colours.
    QPalette palette = m_table->palette();
    palette.setColor(QPalette::Base, paper);
    palette.setColor(QPalette::AlternateBase, band);
    palette.setColor(QPalette::Window, paper);
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Highlight, ULTheme::blended(paper, ink, 0.13));
    // Selected text keeps the ordinary ink. The delegate draws in ink whether or not a row is
    // selected, so the highlight has to stay a tint that ink can be read on.
    palette.setColor(QPalette::HighlightedText, ink);
    m_table->setPalette(palette);
    m_table->setAlternatingRowColors(true);
    m_table->setFont(ULTheme::sidebarFont());
    // The header is coloured by a style sheet with its own padding, and %1 to %3 are filled with
    // the band, the faint ink and the edge.
    m_table->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: %1; color: %2; border: none;"
                       " border-bottom: 1px solid %3; padding: 6px 8px; font-weight: 600; }")
            .arg(band.name(), faint.name(), edge.name()));
    m_table->setStyleSheet(ULTheme::scrollBarStyleSheet(paper));

    QPalette barPalette = m_bar->palette();
    barPalette.setColor(QPalette::Window, band);
    barPalette.setColor(QPalette::WindowText, faint);
    m_bar->setPalette(barPalette);
    // A plain widget does not paint its palette's background by itself; without this the band
    // colour would not show.
    m_bar->setAutoFillBackground(true);
    QPalette own = palette;
    setPalette(own);
    setAutoFillBackground(true);
    m_summary->setPalette(barPalette);
    m_choiceLabel->setPalette(barPalette);
    update();
}
