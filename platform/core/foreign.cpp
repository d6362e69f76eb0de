// Other applications' windows: handles made on demand for the backend's
// windows, dropped as soon as the backend says the window went away, so a
// handle to a vanished window fails like a destroyed one. And the monitors
// the desktop is shown on.
#include "core/core.h"

namespace pm {

Foreign* findForeign(HWND hwnd) {
    Core* c = core();
    return c ? c->foreign.get(hwnd) : nullptr;
}

HWND foreignHandle(NativeId id) {
    Core* c = core();
    if (!c || !id) return NULLHANDLE;
    if (auto it = c->ourByNative.find(id); it != c->ourByNative.end()) return it->second;
    if (auto it = c->foreignByNative.find(id); it != c->foreignByNative.end()) {
        if (c->foreign.get(it->second)) return it->second;
        c->foreignByNative.erase(it);
    }
    ForeignInfo info;
    if (!c->backend->foreignInfo(id, info)) return NULLHANDLE;
    auto f = std::make_unique<Foreign>();
    f->native = id;
    HWND h = c->foreign.add(std::move(f));
    if (h) c->foreignByNative[id] = h;
    return h;
}

void dropForeign(NativeId id) {
    Core* c = core();
    auto it = c->foreignByNative.find(id);
    if (it == c->foreignByNative.end()) return;
    c->foreign.remove(it->second);
    c->foreignByNative.erase(it);
}
} // namespace pm

using namespace pm;

extern "C" HWND APIENTRY WinQueryActiveWindow(HWND) {
    Core* c = core();
    if (!c) return NULLHANDLE;
    return foreignHandle(c->backend->activeWindow());
}

extern "C" BOOL APIENTRY pmWinWatchForeignMoves(HAB hab, HWND hwnd) {
    Core* c = core();
    if (!c || hab != c->hab) {
        fail(PMERR_INVALID_HAB);
        return FALSE;
    }
    if (hwnd && !findWindow(hwnd)) return FALSE;
    c->foreignWatcher = hwnd;
    return TRUE;
}

extern "C" BOOL APIENTRY WinQueryMonitorRect(HWND, const POINTL* pptl, PRECTL prcl) {
    Core* c = core();
    if (!c || !pptl || !prcl) {
        fail(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    SIZEL s = c->backend->screenSize();
    *prcl = RECTL{0, 0, s.cx, s.cy};
    // The one that holds the point, else the one nearest to it.
    long long best = -1;
    for (const RECTL& m : c->backend->monitors()) {
        if (m.xLeft >= m.xRight || m.yBottom >= m.yTop) continue;
        long long dx = pptl->x < m.xLeft ? m.xLeft - pptl->x : pptl->x >= m.xRight ? pptl->x - m.xRight + 1 : 0;
        long long dy = pptl->y < m.yBottom ? m.yBottom - pptl->y
                       : pptl->y >= m.yTop  ? pptl->y - m.yTop + 1
                                            : 0;
        long long d = dx * dx + dy * dy;
        if (best < 0 || d < best) {
            best = d;
            *prcl = m;
        }
    }
    return TRUE;
}
