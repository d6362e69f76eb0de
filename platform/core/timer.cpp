// Timers on the backend's clock. WM_TIMER is made when the queue is asked and
// the timer is due, so at most one is ever pending per timer; a timer that
// fell behind skips the periods it missed instead of firing them in a burst.
#include "core/core.h"

#include <algorithm>

namespace pm {

void dropTimers(HWND hwnd) {
    auto& t = core()->timers;
    t.erase(std::remove_if(t.begin(), t.end(), [hwnd](const Timer& x) { return x.hwnd == hwnd; }),
            t.end());
}

int64_t nextTimerDeadline() {
    // Only deadlines still ahead: a due timer that a filter kept out of the
    // queue must not make the wait return at once for ever.
    int64_t now = core()->backend->now(), best = -1;
    for (const Timer& t : core()->timers)
        if (t.hwnd && t.deadline > now && (best < 0 || t.deadline < best)) best = t.deadline;
    return best;
}

bool takeDueTimer(QMSG& q, HWND hwndFilter, ULONG first, ULONG last, bool remove) {
    Core* c = core();
    if ((first || last) && (WM_TIMER < first || WM_TIMER > last)) return false;
    int64_t now = c->backend->now();
    Timer* due = nullptr;
    for (Timer& t : c->timers) {
        if (!t.hwnd || t.deadline > now) continue;
        if (hwndFilter && t.hwnd != hwndFilter) continue;
        if (!due || t.deadline < due->deadline) due = &t;
    }
    if (!due) return false;
    q = QMSG{};
    q.hwnd = due->hwnd;
    q.msg = WM_TIMER;
    q.mp1 = MPFROMSHORT(due->id);
    q.time = ULONG(now);
    q.ptl = c->pointer;
    if (remove) {
        due->deadline += due->period;
        if (due->deadline <= now)
            due->deadline += ((now - due->deadline) / due->period + 1) * due->period;
    }
    return true;
}
} // namespace pm

using namespace pm;

extern "C" ULONG APIENTRY WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout) {
    Core* c = core();
    if (!c || hab != c->hab) {
        fail(PMERR_INVALID_HAB);
        return 0;
    }
    if (hwnd && !findWindow(hwnd)) return 0;
    if (!hwnd) {
        fail(PMERR_INVALID_PARAMETER); // timers without a window have nowhere to go here
        return 0;
    }
    if (idTimer == 0 || idTimer > 0x7fff) {
        fail(PMERR_INVALID_TIMER);
        return 0;
    }
    int64_t period = std::max<ULONG>(dtTimeout, 1);
    int64_t now = c->backend->now();
    for (Timer& t : c->timers) {
        if (t.hwnd == hwnd && t.id == idTimer) { // restart with the new period
            t.period = period;
            t.deadline = now + period;
            return idTimer;
        }
    }
    c->timers.push_back(Timer{hwnd, idTimer, period, now + period});
    return idTimer;
}

extern "C" BOOL APIENTRY WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer) {
    Core* c = core();
    if (!c || hab != c->hab) {
        fail(PMERR_INVALID_HAB);
        return FALSE;
    }
    auto& t = c->timers;
    auto it = std::find_if(t.begin(), t.end(),
                           [&](const Timer& x) { return x.hwnd == hwnd && x.id == idTimer; });
    if (it == t.end()) {
        fail(PMERR_INVALID_TIMER);
        return FALSE;
    }
    t.erase(it);
    // A WM_TIMER already taken from the queue is not recalled; none is queued.
    return TRUE;
}
