// DosSetPriority for the current process. The idle class becomes the lowest
// class the kernel offers: SCHED_IDLE, and nice 19 where that is refused.
#include <pm/dos.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern "C" APIRET APIENTRY DosSetPriority(ULONG ulScope, ULONG ulClass, LONG lDelta, ULONG ulPid) {
    if (ulScope > PRTYS_THREAD) return ERROR_INVALID_PARAMETER;
    if (ulPid != 0 && ulPid != static_cast<ULONG>(getpid())) return ERROR_INVALID_PROCID;
    if (lDelta < PRTYD_MINIMUM || lDelta > PRTYD_MAXIMUM) return ERROR_INVALID_PARAMETER;
    switch (ulClass) {
    case PRTYC_IDLETIME: {
        struct sched_param sp {};
        sp.sched_priority = 0;
        bool idle = sched_setscheduler(0, SCHED_IDLE, &sp) == 0;
        // Lower the nice value too, so the process stays low if the class is reset.
        bool niced = setpriority(PRIO_PROCESS, 0, 19) == 0;
        return (idle || niced) ? NO_ERROR : ERROR_ACCESS_DENIED;
    }
    case PRTYC_NOCHANGE:
    case PRTYC_REGULAR: {
        // The delta moves within the class: +31 is the least favoured nice value.
        errno = 0;
        int now = getpriority(PRIO_PROCESS, 0);
        if (errno != 0) return ERROR_ACCESS_DENIED;
        int target = std::clamp(now - static_cast<int>(lDelta) * 20 / 31, -20, 19);
        if (target < now) return NO_ERROR; // raising needs privileges we do not ask for
        return setpriority(PRIO_PROCESS, 0, target) == 0 ? NO_ERROR : ERROR_ACCESS_DENIED;
    }
    case PRTYC_TIMECRITICAL:
    case PRTYC_FOREGROUNDSERVER:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_INVALID_PCLASS;
    }
}
