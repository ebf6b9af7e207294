#include "ULImportPreviewDialog.h"

#include "ULFormat.h"
#include "ULLocalization.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

ULImportPreviewDialog::Runner &runner()
{
    static ULImportPreviewDialog::Runner r;
    return r;
}

QString wordsText(quint64 words)
{
    return ULFormat(ULLocalizedString(QStringLiteral("%@ mots")),
                    {QLocale().toString(qulonglong(words))});
}

} // namespace

void ULImportPreviewDialog::setRunner(Runner r)
{
    runner() = std::move(r);
}

ULImportPreviewDialog::ULImportPreviewDialog(const ULImportedDocument &document, QWidget *parent)
    : QDialog(parent), m_document(document)
{
    setWindowTitle(ULLocalizedString(QStringLiteral("Importer un manuscrit")));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(
        document.author.isEmpty()
            ? document.title.toHtmlEscaped()
            : ULFormat(QStringLiteral("<b>%@</b><br>%@"),
                       {document.title.toHtmlEscaped(), document.author.toHtmlEscaped()}),
        this);
    layout->addWidget(heading);
    auto *form = new QFormLayout;
    m_rules = new QComboBox(this);
    m_rules->setObjectName(QStringLiteral("SplitRule"));
    m_rules->addItem(ULLocalizedString(QStringLiteral("Automatique")),
                     int(ULSplitRule::Automatic));
    m_rules->addItem(ULLocalizedString(QStringLiteral("Aux titres de niveau 1")),
                     int(ULSplitRule::Headings));
    m_rules->addItem(ULLocalizedString(QStringLiteral("Aux lignes « Chapitre … »")),
                     int(ULSplitRule::ChapterLines));
    m_rules->addItem(ULLocalizedString(QStringLiteral("Aux sauts de page")),
                     int(ULSplitRule::PageBreaks));
    form->addRow(ULLocalizedString(QStringLiteral("Découper :")), m_rules);
    layout->addLayout(form);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("Chapters"));
    m_list->setMinimumSize(360, 280);
    layout->addWidget(m_list);
    m_total = new QLabel(this);
    layout->addWidget(m_total);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(ULLocalizedString(QStringLiteral("Importer…")),
                       QDialogButtonBox::AcceptRole);
    buttons->addButton(ULLocalizedString(QStringLiteral("Annuler")), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_rules, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_rule = ULSplitRule(m_rules->itemData(index).toInt());
        recut();
    });
    recut();
}

void ULImportPreviewDialog::setRule(ULSplitRule rule)
{
    m_rules->setCurrentIndex(m_rules->findData(int(rule)));
}

void ULImportPreviewDialog::recut()
{
    m_chapters = ULManuscriptImport::chapters(m_document, m_rule);
    m_list->clear();
    quint64 total = 0;
    for (const QString &row : rows())
        m_list->addItem(row);
    for (const ULImportedChapter &chapter : m_chapters)
        total += chapter.words;
    m_total->setText(ULFormat(ULLocalizedString(QStringLiteral("%ld chapitres, %@")),
                              {qint64(m_chapters.size()), wordsText(total)}));
}

QStringList ULImportPreviewDialog::rows() const
{
    QStringList rows;
    for (qsizetype i = 0; i < m_chapters.size(); ++i)
        rows << ULFormat(
            QStringLiteral("%ld. %@ \u2014 %@"),
            {qint64(i + 1), m_chapters.at(i).title, wordsText(m_chapters.at(i).words)});
    return rows;
}

bool ULImportPreviewDialog::run()
{
    if (runner())
        return runner()(*this);
    return exec() == QDialog::Accepted;
}
