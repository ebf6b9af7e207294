#pragma once

#include "ULNotebookSearch.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class ULSearchWorker;

// The search at the top of a notebook's sidebar: the field, its options, the replacement and
// the results, grouped by page in the sidebar's order. Each keystroke starts a new search on the
// worker threads (the one under way is dropped) and results are added as they arrive. Up and
// Down in the field move through the results, Return opens the one chosen, Escape empties the
// field and gives the sidebar its sections back.
class ULNotebookSearchPanel : public QWidget
{
    Q_OBJECT

public:
    // The roles of the result rows.
    enum Role {
        PathRole = Qt::UserRole + 1,
        IndexRole,   // the page's place in the pages searched
        StartRole,   // a match: where it starts in the page's text
        LengthRole,  // and its length
        SpanRole,    // where the match lies in the row's text (a QPoint: start, length)
        CountRole,   // a page: how many matches it has
        SectionRole, // a page: its section
    };
    // The rows shown under one page at most; the count still says how many there are.
    static constexpr int MaximumRowsPerPage = 200;
    // And in the whole list: past it, pages are listed with their counts alone. A list of a
    // few thousand lines is read; one of a million would only keep the window busy.
    static constexpr int MaximumRows = 4000;

    using PagesProvider = std::function<QList<ULSearchPage>()>;

    explicit ULNotebookSearchPanel(QWidget *parent = nullptr);
    ~ULNotebookSearchPanel() override;

    void setPagesProvider(PagesProvider provider) { m_provider = std::move(provider); }
    void setLanguage(const QString &language) { m_language = language; }

    // Puts the keyboard in the field, its text selected.
    void focusSearch();
    // Empties the field: the sidebar shows its sections again.
    void dismiss();
    // Searches again with the same text (after the pages changed).
    void searchAgain();
    bool isShowingResults() const;
    bool isSearching() const { return m_searching; }

    ULSearchOptions options() const;
    void setOptions(const ULSearchOptions &options);
    QString query() const;
    QString replacement() const;
    void setUndoAvailable(bool available);

    QLineEdit *searchField() const { return m_field; }
    QLineEdit *replaceField() const { return m_replace; }
    QTreeWidget *resultsView() const { return m_results; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *replaceAllButton() const { return m_replaceAll; }
    QPushButton *undoButton() const { return m_undo; }
    QToolButton *optionButton(int which) const { return m_optionButtons.value(which); }
    ULSearchWorker *worker() const { return m_worker; }
    // The number of matches found so far, and of pages with a result.
    int matchCount() const { return m_matchCount; }

signals:
    // The field went from empty to holding text, or back.
    void resultsShownChanged(bool shown);
    // Escape put the search away: the keyboard may go back to where the writer was.
    void dismissedFromKeyboard();
    // A result was chosen: its page, and the match in the page's text (length 0 for a page).
    void resultActivated(const QString &path, qsizetype start, qsizetype length);
    void replaceAllRequested();
    void undoReplaceRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The panel's rows, top to bottom: the field, the options, the replacement (hidden until
    // asked for) with the undo button, then the status and the results.
    void buildFieldRow(QVBoxLayout *layout);
    void buildOptionRow(QVBoxLayout *layout);
    void buildReplaceRow(QVBoxLayout *layout);
    void buildResultList(QVBoxLayout *layout);
    void startSearch();
    void addResults(quint64 generation, const QList<ULPageResult> &results);
    void searchFinished(quint64 generation);
    void queryInvalid(quint64 generation, const QString &message);
    void updateStatus();
    void moveCurrent(int step);
    void activate(QTreeWidgetItem *item);
    QTreeWidgetItem *itemForResult(const ULPageResult &result);

    PagesProvider m_provider;
    QString m_language;
    QLineEdit *m_field;
    QLineEdit *m_replace;
    QList<QToolButton *> m_optionButtons;
    QToolButton *m_replaceToggle;
    QWidget *m_replaceRow;
    QPushButton *m_replaceAll;
    QPushButton *m_undo;
    QLabel *m_status;
    QTreeWidget *m_results;
    ULSearchWorker *m_worker;
    // The row last opened (never dereferenced: compared with the current one).
    QTreeWidgetItem *m_activated = nullptr;
    // The writer moved through the results or opened one: the current row is theirs.
    bool m_chosen = false;
    quint64 m_generation = 0;
    bool m_searching = false;
    bool m_shown = false;
    int m_matchCount = 0;
    int m_pageCount = 0;
    int m_rowCount = 0;
};
