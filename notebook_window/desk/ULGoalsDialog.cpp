/*
 * Asks the writer for the goals of a notebook and hands them back as one value. ULGoalsDialog::ask
 * builds the box on the stack from the present goals, lets either the runner or a modal exec
 * answer, and reads the result from the fields through goals(). The same rule is kept in two
 * places: updateDateField disables the date while there is no book goal, and goals() then leaves
 * the date out. Nothing is stored here, so the caller has to apply what ask returns.
 */
#include "ULGoalsDialog.h"

#include "ULLocalization.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Built at the first call and returned by reference, so setRunner can replace it in place. An
// empty std::function tests as false, which makes ask show the real box.
ULGoalsDialog::Runner &runner()
{
    static ULGoalsDialog::Runner instance;
    return instance;
}

QSpinBox *wordsField(qint64 value, QWidget *parent)
{
    auto *field = new QSpinBox(parent);
    field->setRange(0, ULGoalsDialog::LargestGoal);
    field->setSingleStep(500);
    field->setGroupSeparatorShown(true);
    field->setLocale(QLocale(ULLocalization::localeIdentifier()));
    field->setSuffix(ULLocalizedString(QStringLiteral(" mots")));
    // Qt shows this text instead of the number and suffix when the field is at its minimum, here
    // 0.
    field->setSpecialValueText(ULLocalizedString(QStringLiteral("aucun")));
    // Clamped while still 64 bits wide, then narrowed to int: 12,000,000 becomes 10,000,000 and -5
    // becomes 0. Narrowing first could turn a huge value into an arbitrary one inside the range.
    field->setValue(int(std::clamp<qint64>(value, 0, ULGoalsDialog::LargestGoal)));
    field->setAccelerated(true);
    return field;
}

} // namespace

ULGoalsDialog::ULGoalsDialog(const ULWritingGoals &goals, const QDate &today, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(ULLocalizedString(QStringLiteral("Objectifs")));
    setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    m_bookWords = wordsField(goals.bookWords, this);
    form->addRow(ULLocalizedString(QStringLiteral("Le livre :")), m_bookWords);

    auto *dateRow = new QHBoxLayout;
    m_hasDate = new QCheckBox(ULLocalizedString(QStringLiteral("pour le")), this);
    m_date = new QDateEdit(this);
    m_date->setCalendarPopup(true);
    m_date->setLocale(QLocale(ULLocalization::localeIdentifier()));
    // The locale's short date, with the year written whole: a deadline is no place for "27".
    QString format = QLocale(ULLocalization::localeIdentifier()).dateFormat(QLocale::ShortFormat);
    // A format that already has four letters is left alone, because the replacement would double
    // them. "dd/MM/yy" becomes "dd/MM/yyyy".
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    m_date->setDisplayFormat(format);
    // Without a valid date the field suggests six months from today, but the box below stays
    // unticked, so the suggestion is not returned unless the writer ticks it.
    m_date->setDate(goals.bookDate.isValid() ? goals.bookDate : today.addMonths(6));
    m_hasDate->setChecked(goals.bookDate.isValid());
    dateRow->addWidget(m_hasDate);
    dateRow->addWidget(m_date, 1);
    form->addRow(QString(), dateRow);

    m_dailyWords = wordsField(goals.dailyWords, this);
    form->addRow(ULLocalizedString(QStringLiteral("Chaque jour :")), m_dailyWords);

    auto *note = new QLabel(
        ULLocalizedString(QStringLiteral("Les mots du livre sont ceux de la section Livre ; "
                                         "ceux du jour, les mots ajoutés à toutes les pages.")),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(ULLocalizedString(QStringLiteral("OK")));
    buttons->button(QDialogButtonBox::Cancel)
        ->setText(ULLocalizedString(QStringLiteral("Annuler")));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_hasDate, &QCheckBox::toggled, this, &ULGoalsDialog::updateDateField);
    connect(m_bookWords, &QSpinBox::valueChanged, this, &ULGoalsDialog::updateDateField);
    // The fields were filled before the signals were connected, so the first enabled state has to
    // be set by hand.
    updateDateField();
}

void ULGoalsDialog::updateDateField()
{
    // A date is a date for the book's goal: without one it means nothing.
    m_hasDate->setEnabled(m_bookWords->value() > 0);
    // Only the enabled state changes. The tick and the date survive a passage through 0 words and
    // come back with the next book goal.
    m_date->setEnabled(m_bookWords->value() > 0 && m_hasDate->isChecked());
}

ULWritingGoals ULGoalsDialog::goals() const
{
    ULWritingGoals goals;
    goals.bookWords = m_bookWords->value();
    // A disabled check box keeps its tick, so the tick alone does not prove that the date applies;
    // the book goal is tested too.
    if (goals.bookWords > 0 && m_hasDate->isChecked())
        goals.bookDate = m_date->date();
    goals.dailyWords = m_dailyWords->value();
    return goals;
}

std::optional<ULWritingGoals> ULGoalsDialog::ask(const ULWritingGoals &goals, const QDate &today,
                                                 QWidget *parent)
{
    ULGoalsDialog dialog(goals, today, parent);
    // The runner gets a dialog that lives only until ask returns, and its answer is passed on as
    // it is.
    if (runner())
        return runner()(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.goals();
}

void ULGoalsDialog::setRunner(Runner runner_)
{
    // The parameter's trailing underscore keeps it from hiding the function runner(), which is
    // called here to reach the stored one.
    runner() = std::move(runner_);
}
