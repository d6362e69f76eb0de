// The message queue: posted and input messages first, then WM_PAINT for an
// invalid window, then WM_TIMER for a due timer; the clock is asked to wait
// only when none of these is there.
#include "core/core.h"

#include <algorithm>

namespace pm {
namespace {
// Messages reach a program by two roads here. Posting appends to the core's queue, while sending
// calls the window procedure at once and returns its result. Fetching goes through nextMessage,
// which first lets the backend's events be handled, then scans the queue in order with this
// filter, then tries paint and timers, and repeats after a wait if the caller allows one. The
// modal and run loops, WinGetMsg and WinPeekMsg differ only in how they wait and treat WM_QUIT.
// Handlers may shut the core down, so the loops look it up again.
bool inFilter(const QMSG& q, HWND hwndFilter, ULONG first, ULONG last) {
    if (first || last) {
        if (q.msg < first || q.msg > last) return false;
    }
    if (hwndFilter && q.hwnd != hwndFilter) {
        // The filter takes the window's descendants too.
        Window* w = peekWindow(q.hwnd);
        while (w && w->parent != hwndFilter)
            w = peekWindow(w->parent);
        if (!w) return false;
    }
    return true;
}

void pumpBackend() {
    Core* c = core();
    BackendEvent ev;
    // An event handler can end or replace the core, so it is compared before each poll; otherwise
    // c and its backend could be stale.
    while (core() == c && c->backend->pollEvent(ev))
        handleBackendEvent(ev);
}
} // namespace

// Runs synchronously. The procedure may destroy w, so a caller that needs the window afterwards
// has to look it up again by handle.
MRESULT sendMessage(Window* w, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PFNWP proc = w->proc ? w->proc : WinDefWindowProc;
    return proc(w->hwnd, msg, mp1, mp2);
}

void postMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Core* c = core();
    QMSG q{};
    q.hwnd = hwnd;
    q.msg = msg;
    q.mp1 = mp1;
    q.mp2 = mp2;
    q.time = ULONG(c->backend->now());
    q.ptl = c->pointer;
    c->queue.push_back(q);
}

void purgeMessages(HWND hwnd) {
    auto& q = core()->queue;
    q.erase(std::remove_if(q.begin(), q.end(), [hwnd](const QMSG& m) { return m.hwnd == hwnd; }),
            q.end());
}

bool nextMessage(QMSG& out, HWND hwndFilter, ULONG first, ULONG last, bool remove, bool wait,
                 int64_t horizon) {
    Core* c = core();
    for (;;) {
        if (!c) return false;
        pumpBackend();
        // The pump runs handlers, so c may no longer be the current core and must not be touched
        // below.
        if (core() != c) return false;
        for (auto it = c->queue.begin(); it != c->queue.end(); ++it) {
            if (!inFilter(*it, hwndFilter, first, last)) continue;
            out = *it;
            // Erasing invalidates the iterator, so the function has to return without going round
            // the loop again.
            if (remove) c->queue.erase(it);
            return true;
        }
        if (takePaint(out, hwndFilter, first, last)) return true;
        if (takeDueTimer(out, hwndFilter, first, last, remove)) return true;
        if (!wait) return false;
        int64_t deadline = nextTimerDeadline();
        // A negative horizon means no limit, and a negative deadline means no timer ahead. With
        // horizon 500, a timer at 300 gives a wait until 300; with no timer the wait runs until
        // 500.
        if (horizon >= 0) {
            if (c->backend->now() >= horizon) return false;
            deadline = deadline < 0 ? horizon : std::min(deadline, horizon);
        }
        if (!c->backend->wait(deadline)) return false;
    }
}

// Returns true only when *done was set. The flag is tested before each fetch, so one already set
// dispatches nothing.
bool runModalLoop(const bool* done, void (*after)()) {
    QMSG q;
    while (!*done) {
        if (!core() || !nextMessage(q, NULLHANDLE, 0, 0, true, true, -1)) return false;
        if (q.msg == WM_QUIT) {
            core()->queue.push_front(q); // the outer loop ends too
            return false;
        }
        WinDispatchMsg(core()->hab, &q);
        if (after && core()) after();
    }
    return true;
}

// The limit is a time on the backend's clock, not a duration. It is tested only when nothing is
// ready, so ready messages are still dispatched after it has passed.
void runUntil(int64_t until) {
    QMSG q;
    while (core() && nextMessage(q, NULLHANDLE, 0, 0, true, true, until)) {
        if (q.msg == WM_QUIT) {
            core()->queue.push_front(q);
            return;
        }
        WinDispatchMsg(core()->hab, &q);
    }
}

void runUntilIdle() {
    QMSG q;
    while (core() && nextMessage(q, NULLHANDLE, 0, 0, true, false, -1)) {
        if (q.msg == WM_QUIT) {
            core()->queue.push_front(q);
            return;
        }
        WinDispatchMsg(core()->hab, &q);
    }
}
} // namespace pm

using namespace pm;

extern "C" BOOL APIENTRY WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last) {
    Core* c = core();
    if (!c || hab != c->hab) {
        fail(PMERR_INVALID_HAB);
        return FALSE;
    }
    if (!pqmsg) {
        fail(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!nextMessage(*pqmsg, hwndFilter, first, last, true, true, -1)) {
        // Nothing can ever arrive (a virtual desktop with nothing scheduled):
        // end the loop as WM_QUIT would.
        *pqmsg = QMSG{};
        pqmsg->msg = WM_QUIT;
        return FALSE;
    }
    // WM_QUIT is still copied out, but FALSE ends the caller's loop.
    return pqmsg->msg != WM_QUIT;
}

extern "C" BOOL APIENTRY WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last,
                                    ULONG fl) {
    Core* c = core();
    if (!c || hab != c->hab) {
        fail(PMERR_INVALID_HAB);
        return FALSE;
    }
    if (!pqmsg) {
        fail(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    return nextMessage(*pqmsg, hwndFilter, first, last, (fl & PM_REMOVE) != 0, false, -1);
}

extern "C" MRESULT APIENTRY WinDispatchMsg(HAB, PQMSG pqmsg) {
    if (!core() || !pqmsg) return 0;
    // The window may have gone between fetch and dispatch, so the handle is resolved again here.
    Window* w = findWindow(pqmsg->hwnd);
    if (!w) return 0;
    return sendMessage(w, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

extern "C" BOOL APIENTRY WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Core* c = core();
    if (!c) {
        fail(PMERR_NO_MSG_QUEUE);
        return FALSE;
    }
    // A null handle is accepted and queues a message that belongs to no window.
    if (hwnd != NULLHANDLE && !findWindow(hwnd)) return FALSE;
    postMessage(hwnd, msg, mp1, mp2);
    return TRUE;
}

extern "C" BOOL APIENTRY WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Core* c = core();
    if (!c || !hmq || hmq != c->hmq) {
        fail(PMERR_INVALID_HMQ);
        return FALSE;
    }
    postMessage(NULLHANDLE, msg, mp1, mp2);
    return TRUE;
}

extern "C" MRESULT APIENTRY WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!core()) return 0;
    Window* w = findWindow(hwnd);
    if (!w) return 0;
    return sendMessage(w, msg, mp1, mp2);
}
