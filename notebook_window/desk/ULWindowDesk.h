#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QAction;
class ULProjectWindowController;
class ULStatisticsWindow;
class ULWritingDesk;

// The writing desk of a notebook window: the journal of the words written and the goals (see
// ULWritingDesk), today's progress beside the word count, the goals' box, the statistics
// window, and the notice of a journal that cannot be written. It answers Goals and Statistics
// (the "ulCommands" part of the window).
class ULWindowDesk : public QObject
{
    Q_OBJECT

public:
    explicit ULWindowDesk(ULProjectWindowController *controller);
    ~ULWindowDesk() override;

    ULWritingDesk *desk() const { return m_desk.get(); }
    // The statistics window of this notebook while it is shown.
    ULStatisticsWindow *statisticsWindow() const;
    // Today's progress beside the word count, with the words typed and not yet saved.
    void updateDayProgress();

    Q_INVOKABLE bool validateMenuItem(QAction *item);

public slots:
    // Carnet > Objectifs…: the book's and the day's goals.
    void editWritingGoals();
    // Carnet > Statistiques…: the window of this notebook's statistics, raised when open.
    void showStatistics();

private:
    void tellOfJournal();
    // What another computer wrote reached the journal, or the journal's state changed.
    void journalChanged();

    ULProjectWindowController *m_controller;
    std::unique_ptr<ULWritingDesk> m_desk;
    QPointer<ULStatisticsWindow> m_statisticsWindow;
    // The journal's failure last told in the notice bar.
    QString m_journalToldError;
};
