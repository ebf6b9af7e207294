#pragma once

#include "ULHistory.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTextBrowser;
class QTreeWidget;

// The versions of the open page, newest first, with their date, words and the words added and
// removed since the version before; the selected one is compared with the current text, word
// by word. "Restore this version" hands the version's bytes to the notebook window, which
// keeps the current text in the history first and makes the restore one step to undo.
class ULPageHistoryWindow : public QDialog
{
    Q_OBJECT

public:
    using CurrentText = std::function<QString()>;

    // `page` is relative to the notebook folder.
    ULPageHistoryWindow(const QString &notebookFolder, const QString &page, const QString &title,
                        CurrentText currentText, QWidget *parent = nullptr);
    ~ULPageHistoryWindow() override;

    QTreeWidget *versionList() const { return m_list; }
    QTextBrowser *comparisonView() const { return m_comparison; }
    QPushButton *restoreButton() const { return m_restore; }
    QLabel *comparisonTitle() const { return m_comparisonTitle; }
    const QList<ULHistory::Version> &versions() const { return m_versions; }
    QString page() const { return m_page; }

public slots:
    // Reads the versions again (after a snapshot), keeping the selection where it can.
    void reload();
    // The selected version compared with the current text again.
    void showComparison();

signals:
    void restoreRequested(const QByteArray &bytes, const QString &versionId);

private:
    void restoreSelected();

    std::unique_ptr<ULHistory> m_history;
    QString m_page;
    CurrentText m_currentText;
    QList<ULHistory::Version> m_versions;
    QTreeWidget *m_list = nullptr;
    QLabel *m_comparisonTitle = nullptr;
    QTextBrowser *m_comparison = nullptr;
    QPushButton *m_restore = nullptr;
};
