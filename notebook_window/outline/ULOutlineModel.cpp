/*
 * Serves the pages of one section as table rows that appear at once and fill in while a pool
 * thread reads the files. setPages builds the rows and starts the worker, which posts batches to
 * the GUI thread, where takeRows stores them and emits loaded once nothing is pending. A shared
 * cancel flag stops an outdated worker, and a generation number drops batches it had already
 * posted. setData sends an edit through m_editor and copies it into the row after a successful
 * write. A drop ends in moveRequested and leaves the rows as they are.
 */
#include "ULOutlineModel.h"

#include "ULFileSystem.h"
#include "ULFrontMatter.h"
#include "ULLocalization.h"
#include "ULMarkdown.h"
#include "ULPageFields.h"
#include "ULTextEncoding.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QThreadPool>

namespace {

// Rows handed back at a time: the first screenful appears before the rest is read.
constexpr int Batch = 16;

// Groups digits for the interface's language, not the system's: 2500 becomes "2,500" in English,
// and anything but English is written the French way.
QString numberText(qint64 number)
{
    return QLocale(ULLocalization::isEnglish() ? QLocale::English : QLocale::French)
        .toString(number);
}

} // namespace

ULOutlineModel::ULOutlineModel(QObject *parent) : QAbstractTableModel(parent)
{
    qRegisterMetaType<ULProjectItemPtr>();
}

ULOutlineModel::~ULOutlineModel()
{
    // The flag is null until the first setPages. The worker shares its ownership, so it can still
    // read it after the model is gone; nothing here waits for the worker to end.
    if (m_cancel)
        *m_cancel = true;
}

// flags and setData both take an empty key to mean that the column cannot be edited. A field added
// here also needs its case in setData's switch, or the edit would be written but the row would
// keep its old text.
QString ULOutlineModel::keyOfColumn(int column)
{
    switch (column) {
    case Synopsis:
        return QLatin1String(ULPageFields::Synopsis);
    case Status:
        return QLatin1String(ULPageFields::Status);
    case PointOfView:
        return QLatin1String(ULPageFields::PointOfView);
    case Target:
        return QLatin1String(ULPageFields::Target);
    default:
        return QString();
    }
}

// Static, so the worker can run it without touching the model. The row is marked read with 0 words
// before any check: a page that cannot be read comes back as finished and empty, not as still
// being counted.
ULOutlineModel::Row ULOutlineModel::readRow(const ULProjectItemPtr &item,
                                            const QString &notebookFolder)
{
    Row row;
    row.item = item;
    row.read = true;
    row.words = 0;
    // Never the bytes of a page whose real place is outside the notebook.
    if (!ULFileSystem::resolvesInside(item->filePath(), notebookFolder))
        return row;
    QByteArray bytes;
    if (!ULFileSystem::readFile(item->filePath(), &bytes))
        return row;
    QString body;
    const ULFrontMatter::Fields fields =
        ULFrontMatter::fieldsFromString(ULTextEncoding::decodePage(bytes), &body);
    row.synopsis = fields.value(QLatin1String(ULPageFields::Synopsis));
    row.status = fields.value(QLatin1String(ULPageFields::Status));
    row.pointOfView = fields.value(QLatin1String(ULPageFields::PointOfView));
    row.target = fields.value(QLatin1String(ULPageFields::Target));
    row.tags = ULProjectItem::tagsFromString(fields.value(QStringLiteral("tags")));
    row.words = qint64(ULMarkdown::wordCountOfText(body));
    return row;
}

void ULOutlineModel::setPages(ULSection section, const QList<ULProjectItemPtr> &pages,
                              const QString &notebookFolder)
{
    // The worker looks at the flag between two pages, so it may still finish the one in hand. What
    // it has already posted is stopped by the generation check in takeRows.
    if (m_cancel)
        *m_cancel = true;
    beginResetModel();
    m_section = section;
    // What was read of a page stays shown until it is read again: a refresh does not blink.
    QHash<QString, Row> previous;
    for (const Row &row : std::as_const(m_rows))
        previous.insert(row.item->filePath(), row);
    m_rows.clear();
    for (const ULProjectItemPtr &page : pages) {
        // An unknown path gives a default Row, with words -1 and read false: it shows its title,
        // counts as unread and cannot be edited yet. Since the path is the key, a renamed page
        // starts blank too.
        Row row = previous.value(page->filePath());
        row.item = page;
        m_rows.append(row);
    }
    // Counts rows still to be read, including those that show values kept from the last listing,
    // so isLoaded stays false until the worker has gone through them again.
    m_pending = int(m_rows.size());
    endResetModel();

    const quint64 generation = ++m_generation;
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_cancel = cancel;
    // With no pages the worker would post no batch and takeRows would never emit loaded, so it is
    // emitted here, before setPages returns.
    if (pages.isEmpty()) {
        emit loaded();
        return;
    }
    // The worker gets copies and this guard, not the bare model pointer, because the model may be
    // destroyed while files are being read.
    QPointer<ULOutlineModel> guard(this);
    QThreadPool::globalInstance()->start([pages, notebookFolder, cancel, guard, generation] {
        QList<Row> batch;
        int first = 0;
        for (int i = 0; i < pages.size(); ++i) {
            if (*cancel)
                return;
            batch.append(readRow(pages.at(i), notebookFolder));
            // The second test sends the short last batch. 40 pages go out as rows 0 to 15, 16 to
            // 31 and 32 to 39, with first at 0, 16 and 32.
            if (batch.size() == Batch || i == pages.size() - 1) {
                QMetaObject::invokeMethod(
                    // The guard is looked at on the GUI thread alone: the model may go
                    // meanwhile.
                    qApp,
                    [guard, generation, first, batch] {
                        if (guard)
                            guard->takeRows(generation, first, batch);
                    },
                    Qt::QueuedConnection);
                first = i + 1;
                batch.clear();
            }
        }
    });
}

// Runs on the GUI thread, through the queued call posted in setPages. Row numbers in a batch mean
// something for the listing it was read from alone, so the generation is compared before any row
// is touched.
void ULOutlineModel::takeRows(quint64 generation, int first, const QList<Row> &rows)
{
    if (generation != m_generation)
        return;
    for (int i = 0; i < rows.size(); ++i) {
        const int r = first + i;
        if (r >= m_rows.size())
            break;
        m_rows[r] = rows.at(i);
    }
    // Goes down by rows, not batches: for 40 pages it runs 40, 24, 8, 0, and the step to 0 emits
    // loaded.
    m_pending = std::max(0, m_pending - int(rows.size()));
    if (!rows.isEmpty())
        emit dataChanged(index(first, 0), index(first + int(rows.size()) - 1, ColumnCount - 1));
    if (m_pending == 0)
        emit loaded();
}

// Both sides go through the same standardizing, so two spellings of one path can match. The scan
// is linear, the first match wins, and -1 means the page is not in this listing.
int ULOutlineModel::rowOfPath(const QString &path) const
{
    const QString wanted = ULFileSystem::standardizedPath(path);
    for (int r = 0; r < m_rows.size(); ++r) {
        if (ULFileSystem::standardizedPath(m_rows.at(r).item->filePath()) == wanted)
            return r;
    }
    return -1;
}

// Takes any row number, including the -1 of rowOfPath, and answers null outside the list.
ULProjectItemPtr ULOutlineModel::itemAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).item : nullptr;
}

// A cell has no children: a valid parent must give 0, or views would take the table for a tree.
int ULOutlineModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ULOutlineModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ULOutlineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row &row = m_rows.at(index.row());
    const qint64 target = ULPageFields::targetOfField(row.target);
    switch (role) {
    case ItemRole:
        return QVariant::fromValue(row.item);
    case WordsRole:
        return row.words;
    case TargetRole:
        return target;
    case SortRole:
        // Sorting needs the raw numbers: as text, "2,500" would come before "900". Uncounted pages
        // hold -1 and so come first in ascending order.
        switch (index.column()) {
        case Words:
            return row.words;
        case Target:
            return target;
        default:
            return data(index, Qt::DisplayRole).toString();
        }
    case Qt::ToolTipRole:
        if (index.column() == Synopsis && !row.synopsis.isEmpty())
            return row.synopsis;
        return QVariant();
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case Title:
            return row.item->title();
        case Synopsis:
            return row.synopsis;
        case Status:
            return row.status;
        case PointOfView:
            return row.pointOfView;
        case Words:
            // Editors and setData get the plain number; the display gets grouped digits, or
            // nothing while the count is still -1.
            if (role == Qt::EditRole)
                return row.words;
            return row.words < 0 ? QString() : numberText(row.words);
        case Target:
            if (role == Qt::EditRole)
                return target;
            // A field that gives no positive number is shown as it stands in the page, so its text
            // does not vanish from the table.
            return target > 0 ? numberText(target) : row.target;
        case Tags:
            return row.tags.join(QStringLiteral(", "));
        default:
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        if (index.column() == Words || index.column() == Target)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

// The new value is brought to its stored form, compared with the present one, written by m_editor,
// then copied into the row. True also covers an unchanged value and a page that has left the
// listing.
bool ULOutlineModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    const QString key = keyOfColumn(index.column());
    if (key.isEmpty() || !m_editor)
        return false;
    QString text = value.toString();
    // Zero, a negative number or text that is no number clears the goal: 0 becomes an empty field,
    // 750 becomes "750".
    if (index.column() == Target)
        text = value.toLongLong() > 0 ? QString::number(value.toLongLong()) : QString();
    text = ULPageFields::normalizedValue(text);
    const Row &row = m_rows.at(index.row());
    const qint64 target = ULPageFields::targetOfField(row.target);
    // The goal is compared as a number in plain digits, so another way of writing the same number
    // in the page is no change.
    const QString current = index.column() == Target
                                ? (target > 0 ? QString::number(target) : QString())
                                : data(index, Qt::EditRole).toString();
    // Ends an editor closed without a change, and the page file is not written again.
    if (current == text)
        return true;
    // A copy is needed: row refers into m_rows, which setPages may rebuild while m_editor runs.
    const ULProjectItemPtr item = row.item;
    if (!m_editor(item, key, text))
        return false;
    // The editor may have refreshed the rows: the page is looked for again.
    const int r = rowOfPath(item->filePath());
    if (r < 0)
        return true;
    Row &edited = m_rows[r];
    switch (index.column()) {
    case Synopsis:
        edited.synopsis = text;
        break;
    case Status:
        edited.status = text;
        break;
    case PointOfView:
        edited.pointOfView = text;
        break;
    case Target:
        edited.target = text;
        break;
    default:
        break;
    }
    // The whole row is announced, not one cell, because a new goal also changes the bar drawn in
    // the Words cell.
    emit dataChanged(this->index(r, 0), this->index(r, ColumnCount - 1));
    return true;
}

QVariant ULOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Title:
        return ULLocalizedString(QStringLiteral("Titre"));
    case Synopsis:
        return ULLocalizedString(QStringLiteral("Résumé"));
    case Status:
        return ULLocalizedString(QStringLiteral("Statut"));
    case PointOfView:
        return ULLocalizedString(QStringLiteral("Point de vue"));
    case Words:
        return ULLocalizedString(QStringLiteral("Mots"));
    case Target:
        return ULLocalizedString(QStringLiteral("Objectif"));
    case Tags:
        return ULLocalizedString(QStringLiteral("Étiquettes"));
    default:
        return QVariant();
    }
}

Qt::ItemFlags ULOutlineModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the empty area below the rows; accepting drops there is what
    // lets a page be dragged to the end.
    if (!index.isValid())
        return m_dragsAllowed && m_section == ULSection::Book ? Qt::ItemIsDropEnabled
                                                              : Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Row &row = m_rows.at(index.row());
    // A row must have been read first, otherwise an editor would open on an empty field that the
    // page may well have filled.
    if (!keyOfColumn(index.column()).isEmpty() && row.read && m_editor)
        flags |= Qt::ItemIsEditable;
    if (m_dragsAllowed && m_section == ULSection::Book)
        flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    return flags;
}

Qt::DropActions ULOutlineModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions ULOutlineModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

QStringList ULOutlineModel::mimeTypes() const
{
    return {QLatin1String(RowMimeType)};
}

// The page travels as its file path rather than its row number, so dropMimeData still finds it if
// the rows were refreshed during the drag. The caller owns the returned object.
QMimeData *ULOutlineModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    // One page at a time: the first row of the selection.
    data->setData(QLatin1String(RowMimeType),
                  m_rows.at(indexes.first().row()).item->filePath().toUtf8());
    return data;
}

// The position plays no part, so any place in the table will do. dropMimeData asks again, since
// sorting or the section may have changed in between.
bool ULOutlineModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row,
                                     int column, const QModelIndex &parent) const
{
    Q_UNUSED(row);
    Q_UNUSED(column);
    Q_UNUSED(parent);
    return action == Qt::MoveAction && m_dragsAllowed && m_section == ULSection::Book && data &&
           data->hasFormat(QLatin1String(RowMimeType));
}

bool ULOutlineModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row,
                                  int column, const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const int from = rowOfPath(QString::fromUtf8(data->data(QLatin1String(RowMimeType))));
    if (from < 0)
        return false;
    // On a row: before it; below the last: at the end.
    int to = row >= 0 ? row : parent.isValid() ? parent.row() : int(m_rows.size());
    // The target is counted as if the page were already taken out. Of 5 rows, row 1 dropped before
    // row 4 goes to 3, and dropped below the last it goes from 5 to 4; row 3 dropped before row 1
    // keeps 1.
    if (to > from)
        --to;
    // Dropping a page just before or just after itself gives its own place: row 2 dropped at 2 or
    // at 3 ends at 2, and nothing is asked of the window.
    if (to != from)
        emit moveRequested(m_rows.at(from).item, to);
    // The move renames files; the rows come again from the folder, none is taken out here.
    return false;
}
