#pragma once

#include "ULNotebookReplace.h"

#include <QDialog>

#include <functional>

class QLabel;
class QTreeWidget;

// What a Replace All will change, before anything is written: each page with its count, ticked;
// the writer unticks the pages to leave alone, then replaces or cancels.
class ULReplacePreview : public QDialog
{
    Q_OBJECT

public:
    // `tooComplex` names the pages left out because the expression gave up on them.
    ULReplacePreview(const QList<ULNotebookReplace::PlanEntry> &plan, const QString &query,
                     const QString &replacement, QWidget *parent = nullptr,
                     const QStringList &tooComplex = {});

    // The plan with the writer's ticks.
    QList<ULNotebookReplace::PlanEntry> plan() const;
    QTreeWidget *pagesView() const { return m_pages; }
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *tooComplexLabel() const { return m_tooComplex; }
    QPushButton *replaceButton() const { return m_replaceButton; }

    // Shows the preview and returns the plan to write, or nothing when cancelled.
    static std::optional<QList<ULNotebookReplace::PlanEntry>>
    ask(const QList<ULNotebookReplace::PlanEntry> &plan, const QString &query,
        const QString &replacement, QWidget *parent, const QStringList &tooComplex = {});

    // Tests: answer in place of the writer (the dialog is built, shown to the runner, which
    // returns Accepted or Rejected). Null restores the real dialog.
    using Runner = std::function<int(ULReplacePreview &preview)>;
    static void setRunner(Runner runner);

private:
    void updateSummary();

    QList<ULNotebookReplace::PlanEntry> m_plan;
    QString m_query;
    QString m_replacement;
    QLabel *m_summary;
    QLabel *m_tooComplex;
    QTreeWidget *m_pages;
    QPushButton *m_replaceButton;
};
