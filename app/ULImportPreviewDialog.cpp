/*
 * Lets a writer try ways of cutting an imported manuscript and choose where the chapters go before
 * accepting. The rule chosen in the combo box drives a recut, which replaces the chapter list and
 * refills the list widget and the total; the list's current row then drives the opening shown
 * beside it. Callers read the rule, the chapters and the destination back once run() has returned
 * true. Nothing here writes to disk.
 */
#include "ULImportPreviewDialog.h"

#include "ULFormat.h"
#include "ULLocalization.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// One slot shared by all dialogs of the process, returned by reference so that setRunner() can
// replace what run() reads. It starts empty, which means the real dialog is shown.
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

// The document is held by reference, not copied, and each change of rule reads it again: it must
// outlive the dialog, so don't pass a temporary.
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
    auto *panes = new QSplitter(Qt::Horizontal, this);
    panes->setChildrenCollapsible(false);
    m_list = new QListWidget(panes);
    m_list->setObjectName(QStringLiteral("Chapters"));
    m_list->setAccessibleName(ULLocalizedString(QStringLiteral("Chapitres")));
    m_list->setMinimumSize(320, 360);
    m_opening = new QPlainTextEdit(panes);
    m_opening->setObjectName(QStringLiteral("ChapterOpening"));
    m_opening->setAccessibleName(ULLocalizedString(QStringLiteral("Début du chapitre")));
    m_opening->setReadOnly(true);
    m_opening->setMinimumWidth(360);
    // Tab leaves the pane: it is only read.
    m_opening->setTabChangesFocus(true);
    m_opening->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    panes->setStretchFactor(0, 2);
    panes->setStretchFactor(1, 3);
    layout->addWidget(panes, 1);
    // Connected before the first recut(), so that selecting row 0 there already fills the pane.
    connect(m_list, &QListWidget::currentRowChanged, this,
            [this](int row) { m_opening->setPlainText(openingOfChapter(row)); });
    m_total = new QLabel(this);
    layout->addWidget(m_total);
    m_newNotebook =
        new QRadioButton(ULLocalizedString(QStringLiteral("Dans un nouveau carnet")), this);
    m_newNotebook->setObjectName(QStringLiteral("IntoNewNotebook"));
    m_openNotebook = new QRadioButton(this);
    m_openNotebook->setObjectName(QStringLiteral("IntoOpenNotebook"));
    auto *destinations = new QButtonGroup(this);
    destinations->addButton(m_newNotebook);
    destinations->addButton(m_openNotebook);
    m_newNotebook->setChecked(true);
    layout->addWidget(m_newNotebook);
    layout->addWidget(m_openNotebook);
    // Only a notebook's window offers its Book.
    m_newNotebook->hide();
    m_openNotebook->hide();
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(ULLocalizedString(QStringLiteral("Importer…")),
                       QDialogButtonBox::AcceptRole);
    buttons->addButton(ULLocalizedString(QStringLiteral("Annuler")), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the items are added: the first addItem() moves the index from -1 to 0, which
    // would otherwise recut before the other widgets are ready.
    connect(m_rules, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_rule = ULSplitRule(m_rules->itemData(index).toInt());
        recut();
    });
    // The first cut is made by hand, with m_rule still Automatic, which matches the combo box's
    // first item.
    recut();
    m_list->setFocus();
}

// Goes through the combo box, so that its signal updates m_rule and recuts. Setting the rule
// already shown emits nothing and cuts nothing again.
void ULImportPreviewDialog::setRule(ULSplitRule rule)
{
    m_rules->setCurrentIndex(m_rules->findData(int(rule)));
}

void ULImportPreviewDialog::recut()
{
    // Replaced before the list is touched, because row changes look chapters up here by index.
    m_chapters = ULManuscriptImport::chapters(m_document, m_rule);
    m_list->clear();
    quint64 total = 0;
    for (const QString &row : rows())
        m_list->addItem(row);
    // Clearing the list dropped the current row, so selecting row 0 counts as a change and
    // refreshes the pane. With no chapters there is no row to select, and the old text must be
    // removed directly.
    if (!m_chapters.isEmpty())
        m_list->setCurrentRow(0);
    else
        m_opening->clear();
    for (const ULImportedChapter &chapter : m_chapters)
        total += chapter.words;
    m_total->setText(ULFormat(ULLocalizedString(QStringLiteral("%ld chapitres, %@")),
                              {qint64(m_chapters.size()), wordsText(total)}));
}

// Numbers start at 1 for the reader, while the row arguments elsewhere start at 0: row 0 reads "1.
// …".
QStringList ULImportPreviewDialog::rows() const
{
    QStringList rows;
    for (qsizetype i = 0; i < m_chapters.size(); ++i)
        rows << ULFormat(
            QStringLiteral("%ld. %@ \u2014 %@"),
            {qint64(i + 1), m_chapters.at(i).title, wordsText(m_chapters.at(i).words)});
    return rows;
}

QString ULImportPreviewDialog::openingOfChapter(int row) const
{
    // A list without a current row reports -1, which gives an empty pane.
    if (row < 0 || row >= m_chapters.size())
        return QString();
    const ULImportedChapter &chapter = m_chapters.at(row);
    QString opening = chapter.markdown.trimmed();
    if (opening.size() > OpeningLength) {
        // With a limit of 1500, the search goes back from index 1500 to 751. A space at 1497 keeps
        // units 0 to 1496; one at 1500 keeps the full 1500.
        qsizetype end = OpeningLength;
        // Cut between words, never inside one or inside a pair of UTF-16 units.
        while (end > OpeningLength / 2 && !opening.at(end).isSpace())
            --end;
        // No space in the second half, as in a text written without spaces: cut at the full
        // length, or one unit earlier when unit 1499 is the first of a surrogate pair.
        if (end <= OpeningLength / 2) {
            end = OpeningLength;
            if (opening.at(end - 1).isHighSurrogate())
                --end;
        }
        opening = opening.left(end).trimmed() + QStringLiteral(" \u2026");
    }
    return ULFormat(QStringLiteral("# %@\n\n%@"), {chapter.title, opening});
}

QString ULImportPreviewDialog::shownOpening() const
{
    return m_opening->toPlainText();
}

// The pane follows through the list's signal, so shownOpening() reflects the new row on return.
void ULImportPreviewDialog::selectChapter(int row)
{
    m_list->setCurrentRow(row);
}

// Reveals the choice but leaves the new notebook checked by default.
void ULImportPreviewDialog::offerOpenNotebook(const QString &title)
{
    m_openNotebook->setText(
        ULFormat(ULLocalizedString(QStringLiteral("À la fin du Livre de « %@ »")), {title}));
    m_newNotebook->show();
    m_openNotebook->show();
}

bool ULImportPreviewDialog::intoOpenNotebook() const
{
    // Tests isHidden() rather than isVisible(), which is false for every child until the dialog
    // itself is shown, as when a runner answers instead.
    return !m_openNotebook->isHidden() && m_openNotebook->isChecked();
}

// The button group is exclusive, so checking one unchecks the other. Without offerOpenNotebook(),
// intoOpenNotebook() still answers false.
void ULImportPreviewDialog::setIntoOpenNotebook(bool into)
{
    (into ? m_openNotebook : m_newNotebook)->setChecked(true);
}

bool ULImportPreviewDialog::run()
{
    // The runner receives this dialog without exec() being called, and may change the rule or
    // destination before answering.
    if (runner())
        return runner()(*this);
    return exec() == QDialog::Accepted;
}
