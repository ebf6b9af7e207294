/*
 * Builds the dialog that lists a replace plan page by page and hands the plan back with the
 * writer's ticks applied. The plan is copied into the dialog, and the tree gets one top-level row
 * per entry in the same order, so a row's number is also its index in the plan. The check boxes
 * hold the writer's choice: plan() reads them back, and updateSummary() works from plan() each
 * time an item changes. ask() runs the dialog, or the runner set in its place, and returns the
 * plan only when the answer is Accepted.
 */
#include "ULReplacePreview.h"

#include "ULLocalization.h"
#include "ULTheme.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Built on first use, so it can be set or read whatever the order in which other statics are made.
// It starts empty, which ask() takes to mean the real dialog.
ULReplacePreview::Runner &runner()
{
    static ULReplacePreview::Runner instance;
    return instance;
}

QIcon sectionMark(ULSection section)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(ULTheme::colorForSection(section));
    return QIcon(pixmap);
}

} // namespace

ULReplacePreview::ULReplacePreview(const QList<ULNotebookReplace::PlanEntry> &plan,
                                   const QString &query, const QString &replacement,
                                   QWidget *parent, const QStringList &tooComplex)
    : QDialog(parent), m_plan(plan), m_query(query), m_replacement(replacement)
{
    setObjectName(QStringLiteral("replacePreview"));
    setWindowTitle(ULLocalizedString(QStringLiteral("Tout remplacer")));
    setModal(true);
    resize(620, 460);
    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_tooComplex = new QLabel(this);
    m_tooComplex->setWordWrap(true);
    // The label is made and laid out in both cases and only hidden when there is nothing to name,
    // so tooComplexLabel() has a label to return.
    if (!tooComplex.isEmpty()) {
        QStringList quoted;
        for (const QString &title : tooComplex)
            quoted.append(ULLocalizedString(QStringLiteral("« %1 »")).arg(title));
        m_tooComplex->setText(
            ULLocalizedString(
                QStringLiteral(
                    "Expression trop complexe pour ces pages, laissées telles quelles : %1"))
                .arg(quoted.join(QStringLiteral(", "))));
    }
    m_tooComplex->setVisible(!tooComplex.isEmpty());
    layout->addWidget(m_tooComplex);

    m_pages = new QTreeWidget(this);
    m_pages->setObjectName(QStringLiteral("replacePreviewPages"));
    m_pages->setColumnCount(2);
    m_pages->setHeaderLabels({ULLocalizedString(QStringLiteral("Page")),
                              ULLocalizedString(QStringLiteral("Occurrences"))});
    // Each page holds its changes, one line before and after, so that the writer sees what the
    // replace will write and not only where.
    m_pages->setRootIsDecorated(true);
    // A page's row is one line high and a change's row three (line number, before, after), so the
    // view must measure each row by itself.
    m_pages->setUniformRowHeights(false);
    m_pages->setWordWrap(false);
    m_pages->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_pages->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_pages->header()->setStretchLastSection(false);
    // Rows follow the order of m_plan with none skipped. Sorting the tree or adding another
    // top-level row would make plan() read the ticks of the wrong pages.
    for (const ULNotebookReplace::PlanEntry &entry : m_plan) {
        auto *item = new QTreeWidgetItem(m_pages);
        item->setText(0, entry.title);
        item->setIcon(0, sectionMark(entry.section));
        item->setText(1, QString::number(entry.count));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setCheckState(0, entry.included ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(0, entry.path);
        for (const ULNotebookReplace::Change &change : entry.changes) {
            auto *row = new QTreeWidgetItem(item);
            const QString line = ULLocalizedString(QStringLiteral("Ligne %1")).arg(change.line);
            // The three texts go through a single arg() call, so a "%2" in a page's own text is
            // shown as it is and not taken for a place to fill.
            row->setText(0,
                         QStringLiteral("%1\n− %2\n+ %3").arg(line, change.before, change.after));
            row->setToolTip(0, QStringLiteral("− %1\n+ %2").arg(change.before, change.after));
            // Enabled alone: the row can be read but neither selected nor ticked. The choice is
            // made by page, not by change.
            row->setFlags(Qt::ItemIsEnabled);
        }
        // The plan may list fewer changes than it counts: with a count of 12 and 5 changes listed,
        // the last row says that 7 more follow.
        if (entry.count > entry.changes.size()) {
            auto *more = new QTreeWidgetItem(item);
            more->setText(0, ULLocalizedString(QStringLiteral("… et %1 de plus"))
                                 .arg(entry.count - entry.changes.size()));
            more->setFlags(Qt::ItemIsEnabled);
        }
    }
    // A few pages show their changes at once; many are listed closed, to be opened one by one.
    if (m_plan.size() <= 20)
        m_pages->expandAll();
    layout->addWidget(m_pages, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_replaceButton = buttons->addButton(ULLocalizedString(QStringLiteral("Remplacer")),
                                         QDialogButtonBox::AcceptRole);
    buttons->addButton(ULLocalizedString(QStringLiteral("Annuler")), QDialogButtonBox::RejectRole);
    m_replaceButton->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected once the rows are filled: setting their texts, icons and ticks also emits
    // itemChanged, and would recount the whole plan each time. The direct call below writes the
    // first summary.
    connect(m_pages, &QTreeWidget::itemChanged, this, &ULReplacePreview::updateSummary);
    updateSummary();
}

QList<ULNotebookReplace::PlanEntry> ULReplacePreview::plan() const
{
    // The ticks go into a copy, so m_plan keeps the values it was built with and this can be
    // called as often as needed.
    QList<ULNotebookReplace::PlanEntry> plan = m_plan;
    for (int i = 0; i < plan.size(); ++i)
        plan[i].included = m_pages->topLevelItem(i)->checkState(0) == Qt::Checked;
    return plan;
}

void ULReplacePreview::updateSummary()
{
    int pages = 0;
    int count = 0;
    for (const ULNotebookReplace::PlanEntry &entry : plan()) {
        if (entry.included) {
            ++pages;
            // Adds the page's full count, not the number of changes listed under it. With pages of
            // 3, 5 and 1 matches and the second unticked, the summary gives 4 matches in 2 pages.
            count += entry.count;
        }
    }
    const QString matches = ULLocalization::isPlural(quint64(count))
                                ? ULLocalizedString(QStringLiteral("%1 occurrences"))
                                : ULLocalizedString(QStringLiteral("%1 occurrence"));
    const QString inPages = ULLocalization::isPlural(quint64(pages))
                                ? ULLocalizedString(QStringLiteral("%1 pages"))
                                : ULLocalizedString(QStringLiteral("%1 page"));
    // The query and the replacement are filled in together with the two counts, so a "%3" typed by
    // the writer stays as typed.
    m_summary->setText(
        ULLocalizedString(QStringLiteral("Remplacer « %1 » par « %2 » : %3 dans %4."))
            .arg(m_query, m_replacement, matches.arg(count), inPages.arg(pages)));
    // With no page ticked there is nothing to write, and the button cannot accept the dialog.
    m_replaceButton->setEnabled(pages > 0);
}

std::optional<QList<ULNotebookReplace::PlanEntry>>
ULReplacePreview::ask(const QList<ULNotebookReplace::PlanEntry> &plan, const QString &query,
                      const QString &replacement, QWidget *parent, const QStringList &tooComplex)
{
    ULReplacePreview preview(plan, query, replacement, parent, tooComplex);
    // A runner receives the finished dialog and may change its ticks before answering; they are
    // read below in the same way as the writer's.
    const int answer = runner() ? runner()(preview) : preview.exec();
    if (answer != QDialog::Accepted)
        return std::nullopt;
    return preview.plan();
}

void ULReplacePreview::setRunner(Runner runner_)
{
    // The parameter's trailing underscore keeps it from hiding the runner() function assigned
    // through here.
    runner() = std::move(runner_);
}
