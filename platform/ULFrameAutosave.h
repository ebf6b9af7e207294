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
    // While a frame is held, save() stores it in place of the window's own: a window that is
    // full screen for a while keeps the frame it will return to. An empty frame lets go.
    void holdFrame(const QByteArray &frame);
    bool isHoldingFrame() const { return !m_heldFrame.isEmpty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QString m_name;
    QTimer *m_timer;
    QByteArray m_heldFrame;
};
