// Mouse and keyboard: backend events become queued messages for our topmost
// visible window under the pointer (or the capture window, or the focus
// window), in that window's coordinates, with the click, double-click, motion
// and context messages derived as PM derives them.
#include "core/core.h"

#include <algorithm>
#include <cstdlib>

namespace pm {
namespace {
// Turns backend events into queued window messages and answers the program's calls about capture,
// focus and pointer. handleBackendEvent sorts the events; for the mouse, targetFor chooses a
// window and postMouse converts the position and posts. Each button's state in Core::buttons links
// a press to the later moves and release, which is how clicks, double clicks and drags are told
// apart. WinSetCapture and WinSetFocus set the handles that this routing reads, and
// forgetInputWindow clears them along with the button targets.
constexpr int64_t kDblClkMs = 500;
constexpr LONG kDblClkDist = 4;
constexpr LONG kMotionDist = 4;

// These tables are indexed by button from 0, while the backend counts from 1.
constexpr ULONG kDown[3] = {WM_BUTTON1DOWN, WM_BUTTON2DOWN, WM_BUTTON3DOWN};
constexpr ULONG kUp[3] = {WM_BUTTON1UP, WM_BUTTON2UP, WM_BUTTON3UP};
constexpr ULONG kDbl[3] = {WM_BUTTON1DBLCLK, WM_BUTTON2DBLCLK, WM_BUTTON3DBLCLK};
constexpr ULONG kClick[3] = {WM_BUTTON1CLICK, WM_BUTTON2CLICK, WM_BUTTON3CLICK};
constexpr ULONG kMotionStart[3] = {WM_BUTTON1MOTIONSTART, WM_BUTTON2MOTIONSTART,
                                   WM_BUTTON3MOTIONSTART};
constexpr ULONG kMotionEnd[3] = {WM_BUTTON1MOTIONEND, WM_BUTTON2MOTIONEND, WM_BUTTON3MOTIONEND};

// Searches depth first. Children are stored topmost first, so the first hit is the one in front,
// and a hidden window hides its whole subtree.
HWND deepestAt(HWND hwnd, POINTL p) { // p in hwnd's parent's coordinates
    Window* w = peekWindow(hwnd);
    if (!w || !(w->style & WS_VISIBLE)) return NULLHANDLE;
    // Right and top edges lie outside: a window at x 10 with cx 20 covers 10 to 29, so neighbours
    // never both claim a point.
    if (p.x < w->x || p.y < w->y || p.x >= w->x + w->cx || p.y >= w->y + w->cy) return NULLHANDLE;
    // Children's positions are relative to this window, so the point is moved into its coordinates
    // before going deeper.
    POINTL inner{p.x - w->x, p.y - w->y};
    for (HWND k : w->children)
        if (HWND hit = deepestAt(k, inner)) return hit;
    return hwnd;
}

HWND targetFor(NativeId native, POINTL pos) {
    Core* c = core();
    // The capture comes before any hit test, so its window gets the mouse even outside its bounds
    // or while disabled.
    if (c->capture) return c->capture;
    auto it = c->ourByNative.find(native);
    if (it == c->ourByNative.end()) return NULLHANDLE;
    HWND hit = deepestAt(it->second, pos);
    Window* w = peekWindow(hit);
    // A disabled window swallows the event: neither its parent nor a window behind it is tried.
    if (!w || (w->style & WS_DISABLED)) return NULLHANDLE;
    return hit;
}

void postMouse(HWND target, ULONG msg, POINTL pos, MPARAM mp2 = nullptr) {
    Window* w = peekWindow(target);
    if (!w) return;
    // Positions arrive in desktop coordinates: a pointer at (150, 80) over a window with origin
    // (100, 50) is posted as (50, 30).
    POINTL o = desktopOrigin(w);
    postMessage(target, msg, MPFROM2SHORT(SHORT(pos.x - o.x), SHORT(pos.y - o.y)),
                mp2 ? mp2 : MPFROM2SHORT(HT_NORMAL, KC_NONE));
}

void pointerMoved(const BackendEvent& ev) {
    Core* c = core();
    c->pointer = ev.pos;
    HWND target = targetFor(ev.window, ev.pos);
    if (target) postMouse(target, WM_MOUSEMOVE, ev.pos);
    for (int b = 0; b < 3; ++b) {
        auto& s = c->buttons[b];
        if (!s.down || s.moved) continue;
        // A move of 4 on both axes still counts as a click; 5 on either one starts a motion.
        if (std::labs(ev.pos.x - s.downPos.x) <= kMotionDist &&
            std::labs(ev.pos.y - s.downPos.y) <= kMotionDist)
            continue;
        // Stays set until the next press, so a drag starts once and is not undone by moving back.
        s.moved = true;
        if (!s.target) continue;
        // Reports where the button went down, not where the threshold was crossed, so the drag
        // starts on the item pressed.
        postMouse(s.target, kMotionStart[b], s.downPos);
        if (b == 0) postMouse(s.target, WM_BEGINSELECT, s.downPos, MPFROM2SHORT(TRUE, 0));
        if (b == 1) postMouse(s.target, WM_BEGINDRAG, s.downPos, MPFROM2SHORT(TRUE, 0));
    }
}

void buttonDown(const BackendEvent& ev) {
    Core* c = core();
    int b = ev.button - 1;
    if (b < 0 || b > 2) return;
    c->pointer = ev.pos;
    auto& s = c->buttons[b];
    HWND target = targetFor(ev.window, ev.pos);
    int64_t now = c->backend->now();
    // Recorded even when no window is hit, so the matching release finds a press to close.
    s.down = true;
    s.moved = false;
    s.target = target;
    s.downPos = ev.pos;
    // The time runs from the release of the last click to this press: after a release at 1000 ms,
    // a press at 1500 still makes a double click and one at 1501 does not. Window and distance
    // must match too.
    s.dblclk = target && target == s.lastClickWindow && now - s.lastClickTime <= kDblClkMs &&
               std::labs(ev.pos.x - s.lastClickPos.x) <= kDblClkDist &&
               std::labs(ev.pos.y - s.lastClickPos.y) <= kDblClkDist;
    if (!target) return;
    if (s.dblclk) {
        s.lastClickTime = -1000000; // a third press starts afresh
        postMouse(target, kDbl[b], ev.pos);
        if (b == 0) postMouse(target, WM_OPEN, ev.pos, MPFROM2SHORT(TRUE, 0));
    } else {
        postMouse(target, kDown[b], ev.pos);
    }
    // Follows the second button's own message, whichever of the two went down first.
    if (c->buttons[0].down && c->buttons[1].down) postMouse(target, WM_CHORD, ev.pos);
}

void buttonUp(const BackendEvent& ev) {
    Core* c = core();
    int b = ev.button - 1;
    if (b < 0 || b > 2) return;
    c->pointer = ev.pos;
    auto& s = c->buttons[b];
    // The up message goes to the window under the pointer now, or to the capture; the click and
    // motion end messages below go to the window that was pressed.
    HWND target = targetFor(ev.window, ev.pos);
    if (target) postMouse(target, kUp[b], ev.pos);
    // A release whose press was not seen makes no click.
    if (!s.down) return;
    s.down = false;
    if (!s.target || !peekWindow(s.target)) return;
    if (s.moved) {
        postMouse(s.target, kMotionEnd[b], ev.pos);
        if (b == 0) postMouse(s.target, WM_ENDSELECT, ev.pos, MPFROM2SHORT(TRUE, 0));
        if (b == 1) postMouse(s.target, WM_ENDDRAG, ev.pos, MPFROM2SHORT(TRUE, 0));
    } else if (!s.dblclk) {
        // The release of a double click skips this branch, so it adds no further click and does
        // not set up another double click.
        postMouse(s.target, kClick[b], ev.pos);
        if (b == 0) postMouse(s.target, WM_SINGLESELECT, ev.pos, MPFROM2SHORT(TRUE, 0));
        if (b == 1) postMouse(s.target, WM_CONTEXTMENU, ev.pos, MPFROM2SHORT(TRUE, 0));
        s.lastClickTime = c->backend->now();
        s.lastClickPos = ev.pos;
        s.lastClickWindow = s.target;
    }
}
} // namespace

void handleBackendEvent(const BackendEvent& ev) {
    Core* c = core();
    switch (ev.type) {
    case BackendEvent::Type::PointerMove:
        pointerMoved(ev);
        break;
    case BackendEvent::Type::ButtonDown:
        buttonDown(ev);
        break;
    case BackendEvent::Type::ButtonUp:
        buttonUp(ev);
        break;
    case BackendEvent::Type::Key:
        // Without a focus window the key is dropped.
        if (c->focus && peekWindow(c->focus))
            postMessage(c->focus, WM_CHAR, MPFROMSH2CH(ev.keyFlags, 1, ev.scanCode),
                        MPFROM2SHORT(ev.character, ev.virtualKey));
        break;
    case BackendEvent::Type::CloseRequest: {
        auto it = c->ourByNative.find(ev.window);
        if (it != c->ourByNative.end()) postMessage(it->second, WM_CLOSE, 0, 0);
        break;
    }
    case BackendEvent::Type::Configured: {
        auto it = c->ourByNative.find(ev.window);
        if (it == c->ourByNative.end()) break;
        if (Window* w = peekWindow(it->second)) {
            // Only the position is taken from the event; the size stays ours. A window of 300 by
            // 150 reported at (100, 200) gets a displayedRect of (100, 200) to (400, 350).
            w->x = ev.rect.xLeft;
            w->y = ev.rect.yBottom;
            w->decor = ev.decor;
            w->displayedRect.xLeft = ev.rect.xLeft;
            w->displayedRect.yBottom = ev.rect.yBottom;
            w->displayedRect.xRight = ev.rect.xLeft + w->cx;
            w->displayedRect.yTop = ev.rect.yBottom + w->cy;
        }
        break;
    }
    case BackendEvent::Type::ForeignGone:
        dropForeign(ev.window);
        break;
    case BackendEvent::Type::ForeignMoved: {
        auto it = c->foreignByNative.find(ev.window);
        // Moves are reported only for windows that already have a handle, and only while a watcher
        // is alive.
        if (it == c->foreignByNative.end() || !c->foreignWatcher || !peekWindow(c->foreignWatcher)) break;
        // One pending is enough: whoever takes it asks where the window is now.
        bool pending = std::any_of(c->queue.begin(), c->queue.end(), [&](const QMSG& q) {
            return q.hwnd == c->foreignWatcher && q.msg == PMWM_FOREIGNMOVED;
        });
        if (!pending) postMessage(c->foreignWatcher, PMWM_FOREIGNMOVED, MPFROMHWND(it->second), 0);
        break;
    }
    case BackendEvent::Type::Exposed: {
        auto it = c->ourByNative.find(ev.window);
        if (it != c->ourByNative.end()) presentWindowRect(peekWindow(it->second), ev.rect);
        break;
    }
    case BackendEvent::Type::Quit:
        postMessage(NULLHANDLE, WM_QUIT, 0, 0);
        break;
    }
}

bool regrabPointer() {
    Core* c = core();
    if (!c || !c->capture) return false;
    if (!c->pointerGrabbed) c->pointerGrabbed = c->backend->grabPointer(true);
    return c->pointerGrabbed;
}

// Drops every use of the handle in the input state. A button's down flag is kept, so its release
// is still matched, but with no target it posts no click.
void forgetInputWindow(HWND hwnd) {
    Core* c = core();
    if (c->capture == hwnd) {
        c->capture = NULLHANDLE;
        c->pointerGrabbed = false;
        c->backend->grabPointer(false);
    }
    if (c->focus == hwnd) c->focus = NULLHANDLE;
    for (auto& s : c->buttons) {
        if (s.target == hwnd) s.target = NULLHANDLE;
        if (s.lastClickWindow == hwnd) s.lastClickWindow = NULLHANDLE;
    }
}
} // namespace pm

using namespace pm;

extern "C" BOOL APIENTRY WinSetCapture(HWND, HWND hwnd) {
    Core* c = core();
    if (!c) return FALSE;
    if (hwnd == NULLHANDLE) {
        if (c->capture) c->backend->grabPointer(false);
        c->capture = NULLHANDLE;
        c->pointerGrabbed = false;
        return TRUE;
    }
    // A bad handle leaves the present capture and grab untouched.
    if (!findWindow(hwnd)) return FALSE;
    // Without the grab (another client holds it) the capture still takes
    // every event over our own windows; regrabPointer tries again.
    if (!c->capture || !c->pointerGrabbed) c->pointerGrabbed = c->backend->grabPointer(true);
    c->capture = hwnd;
    return TRUE;
}

extern "C" HWND APIENTRY WinQueryCapture(HWND) {
    Core* c = core();
    return c ? c->capture : NULLHANDLE;
}

extern "C" BOOL APIENTRY WinQueryPointerPos(HWND, PPOINTL pptl) {
    Core* c = core();
    if (!c || !pptl) return FALSE;
    *pptl = c->backend->pointerPos();
    return TRUE;
}

extern "C" BOOL APIENTRY WinSetPointerPos(HWND, LONG x, LONG y) {
    Core* c = core();
    if (!c) return FALSE;
    c->backend->setPointerPos(POINTL{x, y});
    return TRUE;
}

extern "C" HWND APIENTRY WinWindowFromPoint(HWND hwnd, const POINTL* pptl, BOOL fChildren) {
    Core* c = core();
    if (!c || !pptl) return NULLHANDLE;
    // For the desktop the result is the deepest window or, without fChildren, the top-level one.
    // Unlike targetFor, this also finds disabled windows and ignores the capture.
    if (hwnd == HWND_DESKTOP) {
        for (HWND h : c->desktopChildren) {
            HWND hit = deepestAt(h, *pptl);
            if (!hit) continue;
            return fChildren ? hit : h;
        }
        return NULLHANDLE;
    }
    Window* w = findWindow(hwnd);
    if (!w) return NULLHANDLE;
    for (HWND k : w->children) {
        HWND hit = deepestAt(k, *pptl);
        if (hit) return fChildren ? hit : k;
    }
    // No child was hit, and the point is already in hwnd's coordinates, so it is compared with the
    // size alone.
    POINTL p = *pptl;
    return (p.x >= 0 && p.y >= 0 && p.x < w->cx && p.y < w->cy) ? hwnd : NULLHANDLE;
}

extern "C" BOOL APIENTRY WinSetFocus(HWND, HWND hwnd) {
    Core* c = core();
    if (!c) return FALSE;
    if (hwnd && !isDesktop(hwnd) && !findWindow(hwnd)) return FALSE;
    // Focus on the desktop is kept as no focus at all.
    if (isDesktop(hwnd)) hwnd = NULLHANDLE;
    HWND old = c->focus;
    if (old == hwnd) return TRUE;
    // Set before either message is sent, so a handler that asks for the focus sees the new window.
    c->focus = hwnd;
    if (Window* o = peekWindow(old))
        sendMessage(o, WM_SETFOCUS, MPFROMHWND(hwnd), MPFROMSHORT(FALSE));
    // The handler losing the focus may have moved it elsewhere or destroyed the new window; then
    // the gain is not announced.
    if (Window* n = peekWindow(hwnd); n && c->focus == hwnd)
        sendMessage(n, WM_SETFOCUS, MPFROMHWND(old), MPFROMSHORT(TRUE));
    return TRUE;
}

extern "C" HWND APIENTRY WinQueryFocus(HWND) {
    Core* c = core();
    return c ? c->focus : NULLHANDLE;
}
