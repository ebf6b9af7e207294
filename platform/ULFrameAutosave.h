#pragma once

#include <QObject>
#include <QString>

class QTimer;
class QWidget;

// Keeps a window's frame in the preferences under its autosave name: put back on request, and
// stored a moment after each move or resize, when the window hides and when it goes away.
class ULFrameAutosave : public QObject
{
    Q_OBJECT

public:
    ULFrameAutosave(QWidget *window, const QString &name);
    ~ULFrameAutosave() override;

    // Applies the stored frame; false when there is none (the window keeps its own).
    bool restore();
    void save();
    QString name() const { return m_name; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QString m_name;
    QTimer *m_timer;
};
