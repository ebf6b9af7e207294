#pragma once

#include "ULWritingStatistics.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QDateEdit;
class QSpinBox;

// Carnet > Objectifs…: the book's goal in words with an optional date, and a goal per day. Zero
// words means no goal.
class ULGoalsDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int LargestGoal = 10'000'000;

    ULGoalsDialog(const ULWritingGoals &goals, const QDate &today, QWidget *parent = nullptr);

    ULWritingGoals goals() const;

    QSpinBox *bookWordsField() const { return m_bookWords; }
    QCheckBox *dateCheckBox() const { return m_hasDate; }
    QDateEdit *dateField() const { return m_date; }
    QSpinBox *dailyWordsField() const { return m_dailyWords; }

    // Shows the box; nothing when the writer cancels.
    static std::optional<ULWritingGoals> ask(const ULWritingGoals &goals, const QDate &today,
                                             QWidget *parent);
    // Tests: answer in place of the writer, with the box built but not shown. Null restores
    // the real box.
    using Runner = std::function<std::optional<ULWritingGoals>(ULGoalsDialog &dialog)>;
    static void setRunner(Runner runner);

private:
    void updateDateField();

    QSpinBox *m_bookWords = nullptr;
    QCheckBox *m_hasDate = nullptr;
    QDateEdit *m_date = nullptr;
    QSpinBox *m_dailyWords = nullptr;
};
