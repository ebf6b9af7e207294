#pragma once

#include <QList>
#include <QWidget>

class QButtonGroup;
class QPushButton;

// A row of joined, mutually exclusive segments, one of which is always selected.
class ULSegmentedControl : public QWidget
{
    Q_OBJECT

public:
    explicit ULSegmentedControl(QWidget *parent = nullptr);

    // Appends a segment of the given width; the first one added starts selected.
    void addSegment(const QString &label, int width);
    int segmentCount() const { return int(m_segments.size()); }
    QString labelForSegment(int segment) const;
    int selectedSegment() const;
    // Selects without emitting segmentActivated: that signal is for the user's choices.
    void setSelectedSegment(int segment);
    QPushButton *buttonForSegment(int segment) const;

signals:
    void segmentActivated(int segment);

private:
    QButtonGroup *m_group;
    QList<QPushButton *> m_segments;
};
