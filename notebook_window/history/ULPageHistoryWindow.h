#pragma once

#include "ULHistory.h"
#include "ULPageHistoryLoader.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTextBrowser;
class QTextDocument;
class QTreeWidget;

// The versions of the open page, newest first, with their date, words and the words added and
// removed since the version before; the selected one is compared with the current text, word
// by word. "Restore this version" hands the version's bytes to the notebook window, which
// keeps the current text in the history first and makes the restore one step to undo.
// Nothing of the history is read on the window's thread: the rows come in batches from a
// ULPageHistoryLoader, their words and changes after them (the changes of the rows in view
// only), and the comparison shown is made apart, given up when another version is chosen.
class ULPageHistoryWindow : public QDialog
{
    Q_OBJECT

public:
    using CurrentText = std::function<QString()>;

    // `page` is relative to the notebook folder.
    ULPageHistoryWindow(const QString &notebookFolder, const QString &page, const QString &title,
                        CurrentText currentText, QWidget *parent = nullptr);
    ~ULPageHistoryWindow() override;
    // How the comparison reads the line breaks, the notebook's choice.
    void setLineBreaks(ULWordDiff::LineBreaks lineBreaks);

    QTreeWidget *versionList() const { return m_list; }
    QTextBrowser *comparisonView() const { return m_comparison; }
    QPushButton *restoreButton() const { return m_restore; }
    QLabel *comparisonTitle() const { return m_comparisonTitle; }
    const QList<ULHistory::Version> &versions() const { return m_versions; }
    QString page() const { return m_page; }
    // Whether the versions are all listed and the comparison of the chosen one is shown.
    bool isSettled() const;

public slots:
    // Reads the versions again (after a snapshot), keeping the selection where it can.
    void reload();
    // The selected version compared with the current text again.
    void showComparison();

signals:
    void restoreRequested(const QByteArray &bytes, const QString &versionId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void restoreSelected();
    void addVersions(const QList<ULHistory::Version> &versions);
    void versionsListed(int chosen);
    void showCounts(const QList<ULPageHistoryLoader::Counts> &counts);
    void showCompared(const ULPageHistoryLoader::Comparison &comparison);
    void tellRowsInView();
    QString selectedId() const;

    ULPageHistoryLoader *m_loader = nullptr;
    QString m_page;
    CurrentText m_currentText;
    QList<ULHistory::Version> m_versions;
    // A reload gathers the new list here and shows it whole once listed.
    QList<ULHistory::Version> m_incoming;
    bool m_replacing = false;
    bool m_listed = false;
    // The comparison shown: the version's id and bytes, which a restore hands on.
    QString m_shownId;
    QByteArray m_shownBytes;
    std::shared_ptr<QTextDocument> m_document; // the comparison shown
    bool m_viewPending = false;
    QTreeWidget *m_list = nullptr;
    QLabel *m_comparisonTitle = nullptr;
    QTextBrowser *m_comparison = nullptr;
    QPushButton *m_restore = nullptr;
};
