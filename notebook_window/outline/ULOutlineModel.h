#pragma once

#include "ULProjectItem.h"
#include "ULSection.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// The outline's rows: the pages of one section in their order, with the fields of their front
// matter (synopsis, status, point of view, word target), their tags and their words. The
// fields and the words are read on a worker: the rows come at once with their titles, the rest
// a moment later. An edit goes through the editor given by the window, which writes the file;
// a drag asks the window to move the page (moveRequested), the model itself moves nothing.
class ULOutlineModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Title, Synopsis, Status, PointOfView, Words, Target, Tags, ColumnCount };
    enum Role {
        SortRole = Qt::UserRole + 1, // numbers for the words and the target, else the text
        WordsRole,                   // qint64, -1 while being counted
        TargetRole,                  // qint64, 0 without one
        ItemRole,                    // the page, a QVariant of ULProjectItemPtr
    };
    static constexpr const char *RowMimeType = "application/x-umberleaf-outline-row";

    struct Row
    {
        ULProjectItemPtr item;
        QString synopsis;
        QString status;
        QString pointOfView;
        QString target;
        QStringList tags;
        qint64 words = -1;
        bool read = false;
    };

    // Writes one field of a page (its key, the value); false when it could not be written
    // (the editor told the writer why).
    using FieldEditor =
        std::function<bool(const ULProjectItemPtr &, const QString &, const QString &)>;

    explicit ULOutlineModel(QObject *parent = nullptr);
    ~ULOutlineModel() override;

    // The pages to show, in their order; their fields are read again on a worker.
    void setPages(ULSection section, const QList<ULProjectItemPtr> &pages,
                  const QString &notebookFolder);
    ULSection section() const { return m_section; }
    const QList<Row> &rows() const { return m_rows; }
    int rowOfPath(const QString &path) const;
    ULProjectItemPtr itemAt(int row) const;
    // Whether every row has its fields and words.
    bool isLoaded() const { return m_pending == 0; }

    void setFieldEditor(FieldEditor editor) { m_editor = std::move(editor); }
    void setStatuses(const QStringList &statuses) { m_statuses = statuses; }
    const QStringList &statuses() const { return m_statuses; }
    // Book rows may be dragged (the book's order is shown, and the notebook can be written).
    void setDragsAllowed(bool allowed) { m_dragsAllowed = allowed; }
    bool dragsAllowed() const { return m_dragsAllowed; }

    // The page key of a column's field; empty for the columns that are no field.
    static QString keyOfColumn(int column);
    // The fields and words of one page file, as the worker reads them.
    static Row readRow(const ULProjectItemPtr &item, const QString &notebookFolder);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value,
                 int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

signals:
    // The page dragged to `index` of the book (as ULPageMoves::reordered counts it).
    void moveRequested(const ULProjectItemPtr &page, qsizetype index);
    // Every row has its fields and words.
    void loaded();

private:
    void takeRows(quint64 generation, int first, const QList<Row> &rows);

    ULSection m_section = ULSection::Book;
    QList<Row> m_rows;
    QStringList m_statuses;
    FieldEditor m_editor;
    bool m_dragsAllowed = true;
    int m_pending = 0;
    quint64 m_generation = 0;
    // Tells the worker of an older listing to stop.
    std::shared_ptr<std::atomic_bool> m_cancel;
};
