#pragma once

#include "ULWritingStatistics.h"

#include <QDialog>

#include <functional>

class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class ULStatisticsChart;

// Carnet > Statistiques…: the words written each day over the last 30 or 90 days as bars (the
// daily goal as a dashed line), the Book section's total over the same days as a line, and the
// words of every section and page as a table. "Exporter en CSV…" writes the days shown as
// `date,words_written,book_words` rows.
//
// The window asks its provider for the statistics whenever it is shown and whenever the range
// changes; it reads nothing from disk itself.
class ULStatisticsWindow : public QDialog
{
    Q_OBJECT

public:
    using Provider = std::function<ULWritingStatistics(int days)>;
    static constexpr int ShortRange = 30;
    static constexpr int LongRange = 90;

    // `notebookTitle` names the exported file.
    ULStatisticsWindow(const QString &notebookTitle, Provider provider, QWidget *parent = nullptr);

    int days() const { return m_days; }
    const ULWritingStatistics &statistics() const { return m_statistics; }
    ULStatisticsChart *wordsPerDayChart() const { return m_wordsChart; }
    ULStatisticsChart *bookTotalChart() const { return m_totalChart; }
    QTreeWidget *partsTable() const { return m_parts; }
    QPushButton *rangeButton(int days) const;
    QPushButton *exportButton() const { return m_export; }
    QPushButton *closeButton() const { return m_close; }
    QLabel *wordsSummary() const { return m_wordsSummary; }
    QLabel *bookSummary() const { return m_bookSummary; }

    // The days of the statistics as CSV: a header, then one row per day in order, today
    // included; a day whose book total is unknown leaves that field empty.
    static QByteArray csvOfStatistics(const ULWritingStatistics &statistics);

public slots:
    // Asks the provider again and shows what it gives.
    void refresh();
    // 30 or 90 (any other value is taken as the nearer of the two).
    void setDays(int days);
    // Asks where to write the CSV and writes it; an error is told in an alert. True when written.
    bool exportCsv();

signals:
    // The statistics were asked for again and are shown.
    void refreshed();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The window's parts: the two charts under their titles, the words of the sections and
    // pages, then the layout of it all with the range and the buttons.
    void buildCharts();
    void buildParts();
    void layOut();
    void fillParts();
    void fillSummaries();
    void applyTheme();
    QMenu *buildContextMenu();

    QString m_notebookTitle;
    Provider m_provider;
    int m_days = ShortRange;
    ULWritingStatistics m_statistics;
    bool m_applyingTheme = false;

    QPushButton *m_short = nullptr;
    QPushButton *m_long = nullptr;
    QLabel *m_wordsTitle = nullptr;
    QLabel *m_wordsSummary = nullptr;
    ULStatisticsChart *m_wordsChart = nullptr;
    QLabel *m_totalTitle = nullptr;
    QLabel *m_bookSummary = nullptr;
    ULStatisticsChart *m_totalChart = nullptr;
    QLabel *m_partsTitle = nullptr;
    QTreeWidget *m_parts = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_close = nullptr;
};
