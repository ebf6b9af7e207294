#pragma once

#include "ULHistory.h"

#include <QDialog>

#include <memory>

class QPushButton;
class QTextBrowser;
class QTreeWidget;

// The pages that the history held and the notebook no longer has (trashed, or removed by
// another program), newest removal first, each with its last text; "Restore" hands the page
// back to the notebook window, which writes it into its folder again.
class ULDeletedPagesWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ULDeletedPagesWindow(const QString &notebookFolder, QWidget *parent = nullptr);
    ~ULDeletedPagesWindow() override;

    QTreeWidget *pageList() const { return m_list; }
    QTextBrowser *textView() const { return m_text; }
    QPushButton *restoreButton() const { return m_restore; }
    const QList<ULHistory::Version> &pages() const { return m_pages; }

public slots:
    void reload();

signals:
    // `page` is the path the page had, relative to the notebook folder.
    void restoreRequested(const QString &page, const QByteArray &bytes);

private:
    void showSelected();
    void restoreSelected();

    std::unique_ptr<ULHistory> m_history;
    QList<ULHistory::Version> m_pages;
    QTreeWidget *m_list = nullptr;
    QTextBrowser *m_text = nullptr;
    QPushButton *m_restore = nullptr;
};
