#pragma once

#include <QListWidget>

// The list of completions under a token field. It never takes the keyboard focus: the field
// keeps it and moves the highlight with the arrow keys, so typing goes on while the list shows.
class ULTokenCompletionList : public QListWidget
{
    Q_OBJECT

public:
    explicit ULTokenCompletionList(QWidget *field);

    void showCompletions(const QStringList &completions, int highlighted, QWidget *under);
    QStringList completions() const;
    int highlighted() const;
    // Moves the highlight by `step` rows, stopping at the ends; from no row, Down takes the first.
    void moveHighlight(int step);

signals:
    void completionChosen(const QString &completion);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
