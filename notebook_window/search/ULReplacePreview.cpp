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
                                   QWidget *parent)
    : QDialog(parent), m_plan(plan), m_query(query), m_replacement(replacement)
{
    setObjectName(QStringLiteral("replacePreview"));
    setWindowTitle(ULLocalizedString(QStringLiteral("Tout remplacer")));
    setModal(true);
    resize(460, 380);
    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    m_pages = new QTreeWidget(this);
    m_pages->setObjectName(QStringLiteral("replacePreviewPages"));
    m_pages->setColumnCount(2);
    m_pages->setHeaderLabels({ULLocalizedString(QStringLiteral("Page")),
                              ULLocalizedString(QStringLiteral("Occurrences"))});
    m_pages->setRootIsDecorated(false);
    m_pages->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_pages->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_pages->header()->setStretchLastSection(false);
    for (const ULNotebookReplace::PlanEntry &entry : m_plan) {
        auto *item = new QTreeWidgetItem(m_pages);
        item->setText(0, entry.title);
        item->setIcon(0, sectionMark(entry.section));
        item->setText(1, QString::number(entry.count));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setCheckState(0, entry.included ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(0, entry.path);
    }
    layout->addWidget(m_pages, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_replaceButton = buttons->addButton(ULLocalizedString(QStringLiteral("Remplacer")),
                                         QDialogButtonBox::AcceptRole);
    buttons->addButton(ULLocalizedString(QStringLiteral("Annuler")), QDialogButtonBox::RejectRole);
    m_replaceButton->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pages, &QTreeWidget::itemChanged, this, &ULReplacePreview::updateSummary);
    updateSummary();
}

QList<ULNotebookReplace::PlanEntry> ULReplacePreview::plan() const
{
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
            count += entry.count;
        }
    }
    const QString matches = ULLocalization::isPlural(quint64(count))
                                ? ULLocalizedString(QStringLiteral("%1 occurrences"))
                                : ULLocalizedString(QStringLiteral("%1 occurrence"));
    const QString inPages = ULLocalization::isPlural(quint64(pages))
                                ? ULLocalizedString(QStringLiteral("%1 pages"))
                                : ULLocalizedString(QStringLiteral("%1 page"));
    m_summary->setText(
        ULLocalizedString(QStringLiteral("Remplacer « %1 » par « %2 » : %3 dans %4."))
            .arg(m_query, m_replacement, matches.arg(count), inPages.arg(pages)));
    m_replaceButton->setEnabled(pages > 0);
}

std::optional<QList<ULNotebookReplace::PlanEntry>>
ULReplacePreview::ask(const QList<ULNotebookReplace::PlanEntry> &plan, const QString &query,
                      const QString &replacement, QWidget *parent)
{
    ULReplacePreview preview(plan, query, replacement, parent);
    const int answer = runner() ? runner()(preview) : preview.exec();
    if (answer != QDialog::Accepted)
        return std::nullopt;
    return preview.plan();
}

void ULReplacePreview::setRunner(Runner runner_)
{
    runner() = std::move(runner_);
}
