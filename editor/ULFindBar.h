#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class ULPageTextView;

// The bar above the page text for finding and replacing. The search is incremental: each letter
// typed selects the first match from where the search started, and every match in the page is
// highlighted. Return finds the next match, Shift+Return the previous one, Escape closes the bar
// and gives the keyboard back to the text. Matching ignores letter case.
class ULFindBar : public QWidget
{
    Q_OBJECT

public:
    // The highlights drawn for at most this many matches; the count still covers them all.
    static constexpr int MaximumHighlights = 500;

    explicit ULFindBar(ULPageTextView *view, QWidget *parent = nullptr);

    void showFind(bool withReplace);
    void dismiss();
    void findNext();
    void findPrevious();
    void useSelection();
    void replace();
    void replaceAll();

    QString searchText() const;
    void setSearchText(const QString &text);
    QString replacementText() const;
    void setReplacementText(const QString &text);
    bool isReplaceShown() const;
    // The number of matches in the page for the current search text.
    int matchCount() const;

    QLineEdit *searchField() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void searchEdited();
    bool find(int from, bool backwards, bool wrap);
    void updateMatches();
    void setReplaceShown(bool shown);

    ULPageTextView *m_view;
    QLineEdit *m_search;
    QLineEdit *m_replace;
    QLabel *m_count;
    QPushButton *m_previous;
    QPushButton *m_next;
    QPushButton *m_replaceButton;
    QPushButton *m_replaceAllButton;
    QPushButton *m_close;
    QWidget *m_replaceRow;
    int m_searchStart = 0;
    int m_matchCount = 0;
};
