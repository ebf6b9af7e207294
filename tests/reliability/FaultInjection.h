#pragma once

#include <fiu-control.h>
#include <fiu.h>

#include <QByteArray>
#include <QtGlobal>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <thread>

// Makes one POSIX call fail with a chosen errno while it is in scope. Needs the program to run
// under `fiu-run -x`, which preloads libfiu's wrappers of the system calls.
class FaultInjection
{
public:
    enum Threads { EveryThread, ThisThreadOnly };

    // ThisThreadOnly leaves the program's other threads (the history's snapshots, a search) their
    // disk, so that only the operation under test, run on this thread, meets the fault.
    FaultInjection(const char *point, int err, Threads threads = EveryThread) : m_point(point)
    {
        void *info = reinterpret_cast<void *>(static_cast<intptr_t>(err));
        if (threads == EveryThread) {
            fiu_enable(m_point, 1, info, 0);
        } else {
            armingThread() = std::this_thread::get_id();
            fiu_enable_external(m_point, 1, info, 0, onArmingThread);
        }
    }
    ~FaultInjection() { fiu_disable(m_point); }
    FaultInjection(const FaultInjection &) = delete;
    FaultInjection &operator=(const FaultInjection &) = delete;

    static bool available()
    {
        return qgetenv("LD_PRELOAD").contains("fiu_posix_preload") && fiu_init(0) == 0;
    }

private:
    static std::thread::id &armingThread()
    {
        static std::thread::id id;
        return id;
    }
    static int onArmingThread(const char *, int *, void **, unsigned int *)
    {
        return std::this_thread::get_id() == armingThread();
    }

    const char *m_point;
};
