#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the signals that ask a program to stop (SIGTERM at shutdown, SIGHUP when the terminal
// goes, SIGINT for Ctrl+C) into a Qt signal on the main thread, so that the program quits as
// its Quit command does, with every page written, rather than dying with the last seconds of
// typing. The handler only writes the signal's number to a socket pair; everything else happens
// in the event loop. A signal that was ignored when the program started (nohup) stays ignored.
// One instance at a time.
class ULStopSignals : public QObject
{
    Q_OBJECT

public:
    explicit ULStopSignals(QObject *parent = nullptr);
    // Gives the signals back what they did before.
    ~ULStopSignals() override;

    // Installs the handlers; false when the socket pair or a handler cannot be made.
    bool install();

Q_SIGNALS:
    void stopRequested(int signalNumber);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
};
