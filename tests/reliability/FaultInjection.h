#pragma once

#include <fiu-control.h>
#include <fiu.h>

#include <QByteArray>
#include <QtGlobal>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

// Makes one POSIX call fail with a chosen errno while it is in scope. Needs the program to run
// under `fiu-run -x`, which preloads libfiu's wrappers of the system calls.
class FaultInjection
{
public:
    FaultInjection(const char *point, int err) : m_point(point)
    {
        fiu_enable(m_point, 1, reinterpret_cast<void *>(static_cast<intptr_t>(err)), 0);
    }
    ~FaultInjection() { fiu_disable(m_point); }
    FaultInjection(const FaultInjection &) = delete;
    FaultInjection &operator=(const FaultInjection &) = delete;

    static bool available()
    {
        return qgetenv("LD_PRELOAD").contains("fiu_posix_preload") && fiu_init(0) == 0;
    }

private:
    const char *m_point;
};
