#include "ULStopSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int StopSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int StopSignalCount = int(sizeof StopSignals / sizeof StopSignals[0]);

// What each signal did before, given back when the watcher goes.
struct sigaction previousActions[StopSignalCount];
bool handled[StopSignalCount] = {};

// [0] is read by the event loop, [1] written by the handler.
int signalSocket[2] = {-1, -1};

void handleStopSignal(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    // Non-blocking: a burst of signals that fills the pair drops the extra bytes, which say
    // nothing more than the first.
    [[maybe_unused]] const ssize_t written = ::write(signalSocket[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

ULStopSignals::ULStopSignals(QObject *parent) : QObject(parent) {}

ULStopSignals::~ULStopSignals()
{
    if (!m_installed)
        return;
    for (int i = 0; i < StopSignalCount; ++i) {
        if (handled[i])
            ::sigaction(StopSignals[i], &previousActions[i], nullptr);
        handled[i] = false;
    }
    delete m_notifier;
    ::close(signalSocket[0]);
    ::close(signalSocket[1]);
    signalSocket[0] = signalSocket[1] = -1;
}

bool ULStopSignals::install()
{
    if (m_installed || signalSocket[0] >= 0)
        return m_installed;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSocket) != 0)
        return false;
    ::fcntl(signalSocket[1], F_SETFL, ::fcntl(signalSocket[1], F_GETFL) | O_NONBLOCK);
    ::fcntl(signalSocket[0], F_SETFL, ::fcntl(signalSocket[0], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(signalSocket[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ULStopSignals::readSignals);

    struct sigaction action = {};
    action.sa_handler = handleStopSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls of the program (reads and writes of pages) carry on.
    action.sa_flags = SA_RESTART;
    m_installed = true;
    for (int i = 0; i < StopSignalCount; ++i) {
        if (::sigaction(StopSignals[i], nullptr, &previousActions[i]) != 0)
            return false;
        // A signal ignored at launch stays ignored: `nohup umberleaf` must outlive its terminal.
        if (previousActions[i].sa_handler == SIG_IGN)
            continue;
        if (::sigaction(StopSignals[i], &action, nullptr) != 0)
            return false;
        handled[i] = true;
    }
    return true;
}

void ULStopSignals::readSignals()
{
    char bytes[64];
    for (;;) {
        const ssize_t count = ::read(signalSocket[0], bytes, sizeof bytes);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i)
            Q_EMIT stopRequested(int(static_cast<unsigned char>(bytes[i])));
    }
}
