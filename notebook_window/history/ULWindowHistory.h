#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class ULDeletedPagesWindow;
class ULNotebookHistory;
class ULPageHistoryWindow;
class ULProjectItem;
class ULProjectWindowController;
struct ULError;

// The notebook window's side of the history: the snapshots its events take (a page read,
// saved, left, renamed, thrown away, rewritten across the notebook), the page's history window
// with its restore, the deleted pages, and the notice of a history that cannot be written.
// It answers Show Page History and Deleted Pages (the "ulCommands" part of the window).
class ULWindowHistory : public QObject
{
    Q_OBJECT

public:
    explicit ULWindowHistory(ULProjectWindowController *controller);

    ULNotebookHistory *history() const { return m_history; }
    ULPageHistoryWindow *pageHistoryWindow() const;
    ULDeletedPagesWindow *deletedPagesWindow() const;

    // The open page is left: its last text is a version, and its history window closes.
    void leaveCurrentPage();
    void recordRename(const QString &from, const ULProjectItem &page);
    // Before the page goes to the trash; `isOpen`: it is the page on screen.
    void recordTrash(const ULProjectItem &page, bool isOpen);
    // Puts a version's text in the open page as one step to undo, the text it replaces kept
    // in the history first; false when the page cannot take it (read-only, a failed save).
    bool restorePageVersion(const QByteArray &bytes);
    // Writes a deleted page back into its folder (under a free name) and opens it.
    bool restoreDeletedPage(const QString &page, const QByteArray &bytes);

    Q_INVOKABLE bool validateMenuItem(QAction *item);

public slots:
    void showPageHistory();
    void showDeletedPages();

private:
    void tellOfProblem(const ULError &error);
    QByteArray currentPageBytes() const;

    ULProjectWindowController *m_controller;
    ULNotebookHistory *m_history = nullptr;
    QPointer<ULPageHistoryWindow> m_pageHistoryWindow;
    QPointer<ULDeletedPagesWindow> m_deletedPagesWindow;
    // The writer hears of a history that cannot be written once, when it failed at two
    // different saves while the pages themselves were saved: a passing fault that the next
    // snapshot gets over is no news, and a failed save has told of the same cause already.
    bool m_told = false;
    int m_pageSaves = 0;
    int m_failedAtSave = -1;
    bool m_lastSaveFailed = false;
};
