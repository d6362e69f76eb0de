// Positions, sizes, stacking and visibility. Every window of a call first
// adjusts its SWP (WM_ADJUSTWINDOWPOS), then all are applied, then the
// display gets one transaction for the whole call, then the windows hear of it.
#include "core/core.h"

#include <algorithm>

namespace pm {
namespace {
// What one applied SWP leaves for the display transaction. It holds the handle and not a pointer,
// and sendToDisplay looks the window up again; sibling counts only when stack is Below.
struct Touch {
    HWND hwnd;
    Stack stack;
    NativeId sibling;
};

bool sameRect(const RECTL& a, const RECTL& b) {
    return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight && a.yTop == b.yTop;
}

// Takes the handle out before inserting it again, so that a window stands in its parent's list
// only once. The list runs from the top window to the bottom one.
void restack(Window* w, HWND behind) {
    std::vector<HWND>* list = childList(w->parent);
    if (!list) return;
    list->erase(std::remove(list->begin(), list->end(), w->hwnd), list->end());
    insertSibling(*list, w->hwnd, behind);
}

// A window's SWP as the program sees it: a dialog frame includes the
// desktop's decorations around its client area.
SWP currentSwp(const Window* w) {
    SWP s{};
    s.hwnd = w->hwnd;
    // With decorations of 4 left, right and bottom and 20 on top, a client area at (104, 54) sized
    // 200 by 100 is reported as a frame at (100, 50) sized 208 by 124. clientSwp is the exact
    // inverse, so a queried SWP can be set again without drift.
    s.x = w->x - w->decor.xLeft;
    s.y = w->y - w->decor.yBottom;
    s.cx = w->cx + w->decor.xLeft + w->decor.xRight;
    s.cy = w->cy + w->decor.yBottom + w->decor.yTop;
    s.fl = (w->style & WS_VISIBLE) ? SWP_SHOW : SWP_HIDE;
    return s;
}

// The client area an SWP asks for: the frame's position and size less the
// decorations.
SWP clientSwp(const Window* w, SWP swp) {
    swp.x += w->decor.xLeft;
    swp.y += w->decor.yBottom;
    swp.cx -= w->decor.xLeft + w->decor.xRight;
    swp.cy -= w->decor.yBottom + w->decor.yTop;
    return swp;
}

// Applies one SWP; a top-level window is noted for the display transaction.
void apply(Window* w, const SWP& asked, std::vector<Touch>& touched, ULONG& changed) {
    const SWP swp = clientSwp(w, asked);
    // Visibility and old area are taken before anything changes; the repaint decisions at the end
    // compare against them.
    const bool wasVisible = isVisibleChain(w);
    const RECTL oldArea{w->x, w->y, w->x + w->cx, w->y + w->cy};
    bool sized = false, moved = false;
    changed = 0;
    // Sizes are clamped before comparing: a frame width of 5 with decorations of 4 on both sides
    // asks for -3 and becomes 0, and a window already 0 wide then counts as unchanged.
    if ((swp.fl & SWP_SIZE) &&
        (std::max<LONG>(swp.cx, 0) != w->cx || std::max<LONG>(swp.cy, 0) != w->cy)) {
        w->cx = std::max<LONG>(swp.cx, 0);
        w->cy = std::max<LONG>(swp.cy, 0);
        sized = true;
        changed |= SWP_SIZE;
        if (isDesktop(w->parent)) sizeSurface(w);
    }
    if ((swp.fl & SWP_MOVE) && (swp.x != w->x || swp.y != w->y)) {
        w->x = swp.x;
        w->y = swp.y;
        moved = true;
        changed |= SWP_MOVE;
    }
    Stack stack = Stack::Keep;
    NativeId sibling = 0;
    // A window cannot go behind itself; such a request leaves the order alone.
    if ((swp.fl & SWP_ZORDER) && swp.hwndInsertBehind != w->hwnd) {
        HWND behind = swp.hwndInsertBehind;
        Window* sib = (behind == HWND_TOP || behind == HWND_BOTTOM) ? nullptr : peekWindow(behind);
        // A sibling is accepted only under the same parent, because restack works within one child
        // list.
        if (behind == HWND_TOP || behind == HWND_BOTTOM || (sib && sib->parent == w->parent)) {
            // Top-level windows are restacked on the display every time:
            // other applications' windows may have come over them.
            std::vector<HWND> before = *childList(w->parent);
            restack(w, behind);
            if (before != *childList(w->parent) || isDesktop(w->parent)) changed |= SWP_ZORDER;
            stack = behind == HWND_TOP      ? Stack::Top
                    : behind == HWND_BOTTOM ? Stack::Bottom
                                            : Stack::Below;
            if (sib) {
                sibling = sib->native;
                // A sibling without a native window gives the display nothing to stack against, so
                // only our own list changes.
                if (!sibling) stack = Stack::Keep;
            }
        } else if (Foreign* f = isDesktop(w->parent) ? findForeign(behind) : nullptr) {
            // Right under another application's window: among ours, whose
            // places the display alone knows, it counts as the top.
            restack(w, HWND_TOP);
            changed |= SWP_ZORDER;
            stack = Stack::Below;
            sibling = f->native;
        }
    }
    // Hide wins when both flags are set, and a flag that matches the present state reports no
    // change.
    if ((swp.fl & SWP_HIDE) && (w->style & WS_VISIBLE)) {
        w->style &= ~WS_VISIBLE;
        changed |= SWP_HIDE;
    } else if ((swp.fl & SWP_SHOW) && !(swp.fl & SWP_HIDE) && !(w->style & WS_VISIBLE)) {
        w->style |= WS_VISIBLE;
        changed |= SWP_SHOW;
    }
    const bool nowVisible = isVisibleChain(w);
    const bool child = !isDesktop(w->parent);
    // A top-level window that only moves or is restacked keeps its pixels, since it has a surface
    // of its own. A child draws into the shared surface at its own offset, so a new place or order
    // means painting it again.
    if (nowVisible && (!wasVisible || sized || (child && (moved || (changed & SWP_ZORDER)))))
        invalidateWindow(w, nullptr, true);
    // A pure change of order uncovers nothing outside the window itself, so the parent is left out
    // of it. Otherwise invalidating the parent also reaches the visible siblings that overlap the
    // old area.
    if (!isDesktop(w->parent) && (wasVisible || nowVisible) && (changed & ~SWP_ZORDER)) {
        // The parent's pixels under the old place must be painted again.
        if (Window* p = peekWindow(w->parent)) invalidateWindow(p, &oldArea, true);
    }
    if (isDesktop(w->parent)) touched.push_back({w->hwnd, stack, sibling});
}
} // namespace

namespace {
// Compares each touched window with what the display was last told (shownOnDisplay and
// displayedRect) and sends only the differences, all in one applyBatch call.
void sendToDisplay(const std::vector<Touch>& touched) {
    Core* c = core();
    std::vector<WindowConfig> batch;
    for (const Touch& t : touched) {
        Window* w = peekWindow(t.hwnd);
        if (!w || !w->native || w->parent != HWND_DESKTOP) continue;
        bool visible = (w->style & WS_VISIBLE) != 0;
        RECTL rect{w->x, w->y, w->x + w->cx, w->y + w->cy};
        if (!visible && !w->shownOnDisplay) {
            // Hidden stays hidden: nothing to tell now, but a new place in
            // the stacking order is kept for when it shows.
            if (t.stack != Stack::Keep) {
                w->pendingStack = t.stack;
                w->pendingSibling = t.sibling;
            }
            continue;
        }
        if (visible && w->shownOnDisplay && sameRect(rect, w->displayedRect) &&
            t.stack == Stack::Keep)
            continue;
        WindowConfig cfg;
        cfg.id = w->native;
        cfg.rect = rect;
        cfg.visible = visible;
        cfg.stack = t.stack;
        cfg.sibling = t.sibling;
        // The remembered place is used only when the window appears and this call asked for no
        // place of its own.
        if (cfg.stack == Stack::Keep && visible && !w->shownOnDisplay) {
            cfg.stack = w->pendingStack;
            cfg.sibling = w->pendingSibling;
        }
        // Cleared once the display is told, or a later show would replay an outdated order.
        w->pendingStack = Stack::Keep;
        batch.push_back(cfg);
        // Set before any painting, because presentWindowRect ignores a top-level window that is
        // not marked as shown. If one call names a window twice, the second entry finds the state
        // already recorded here and is dropped unless it also asks for a place in the order.
        w->shownOnDisplay = visible;
        w->displayedRect = rect;
    }
    if (!batch.empty()) c->backend->applyBatch(batch);
}

// Works in separate passes over the whole array. Every message may run a window procedure that
// destroys windows, so each pass starts again from the handles and no Window pointer is kept from
// one pass to the next.
BOOL setMultWindowPos(PSWP pswp, ULONG cswp) {
    Core* c = core();
    if (!c) return FALSE;
    if (!pswp && cswp) {
        fail(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    BOOL ok = TRUE;
    // Adjust: what each procedure leaves in its SWP is what happens.
    for (ULONG i = 0; i < cswp; ++i) {
        Window* w = findWindow(pswp[i].hwnd);
        if (!w) {
            // An unknown handle makes the result FALSE, but the remaining windows are still
            // processed.
            ok = FALSE;
            continue;
        }
        // The procedure gets the address of the caller's own array element, so its adjustments
        // remain visible to the caller afterwards.
        if (!(pswp[i].fl & SWP_NOADJUST)) sendMessage(w, WM_ADJUSTWINDOWPOS, &pswp[i], 0);
    }
    std::vector<Touch> touched;
    std::vector<std::pair<SWP, SWP>> done; // new, old
    std::vector<ULONG> changes;
    for (ULONG i = 0; i < cswp; ++i) {
        Window* w = peekWindow(pswp[i].hwnd);
        if (!w || w->destroying) continue;
        SWP old = currentSwp(w);
        ULONG changed = 0;
        apply(w, pswp[i], touched, changed);
        // done and changes grow together and share an index. That index can differ from the one in
        // pswp, since windows that are gone or being destroyed are skipped.
        done.push_back({pswp[i], old});
        changes.push_back(changed);
    }
    sendToDisplay(touched);
    // Notify after the display has the new state.
    for (size_t i = 0; i < done.size(); ++i) {
        Window* w = peekWindow(done[i].first.hwnd);
        if (!w) continue;
        // Sent only for a real change of visibility: showing a visible window again sends nothing.
        if (changes[i] & (SWP_SHOW | SWP_HIDE)) {
            sendMessage(w, WM_SHOW, MPFROMSHORT((changes[i] & SWP_SHOW) ? TRUE : FALSE), 0);
            if (!(w = peekWindow(done[i].first.hwnd))) continue;
        }
        // New SWP first, old one second. The first is the request after adjustment, so its fields
        // count only where the matching flag is set; the second is the full state from before.
        SWP pair[2] = {done[i].first, done[i].second};
        pair[0].fl = done[i].first.fl;
        if (changes[i]) sendMessage(w, WM_WINDOWPOSCHANGED, pair, MPFROMLONG(changes[i]));
    }
    // Synchronous painting comes last, when all windows of the call have their final place and
    // have been told of it.
    for (size_t i = 0; i < done.size(); ++i)
        if (Window* w = peekWindow(done[i].first.hwnd)) paintNowIfSync(w);
    return ok;
}
} // namespace
} // namespace pm

using namespace pm;

extern "C" BOOL APIENTRY WinSetMultWindowPos(HAB, PSWP pswp, ULONG cswp) {
    return setMultWindowPos(pswp, cswp);
}

extern "C" BOOL APIENTRY WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx,
                                         LONG cy, ULONG fl) {
    if (!core()) return FALSE;
    if (!findWindow(hwnd)) return FALSE;
    SWP swp{};
    swp.fl = fl;
    swp.cx = cx;
    swp.cy = cy;
    swp.x = x;
    swp.y = y;
    swp.hwndInsertBehind = hwndInsertBehind;
    swp.hwnd = hwnd;
    return setMultWindowPos(&swp, 1);
}

extern "C" BOOL APIENTRY WinShowWindow(HWND hwnd, BOOL fShow) {
    // Neither flag includes a move, size or order request, so the zeros passed here are ignored.
    return WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE);
}

extern "C" BOOL APIENTRY WinQueryWindowPos(HWND hwnd, PSWP pswp) {
    Core* c = core();
    if (!c || !pswp) {
        fail(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    *pswp = SWP{};
    pswp->hwnd = hwnd;
    if (isDesktop(hwnd)) {
        SIZEL s = c->backend->screenSize();
        pswp->cx = s.cx;
        pswp->cy = s.cy;
        pswp->fl = SWP_SHOW;
        return TRUE;
    }
    if (Window* w = peekWindow(hwnd)) {
        *pswp = currentSwp(w);
        std::vector<HWND>* sib = childList(w->parent);
        auto it = std::find(sib->begin(), sib->end(), hwnd);
        // The window directly above is the one before it in the list: with A, B, C from the top, B
        // reports A and A reports HWND_TOP.
        pswp->hwndInsertBehind = (it == sib->begin() || it == sib->end()) ? HWND_TOP : *(it - 1);
        return TRUE;
    }
    if (Foreign* f = findForeign(hwnd)) {
        ForeignInfo info;
        if (c->backend->foreignInfo(f->native, info)) {
            pswp->x = info.frame.xLeft;
            pswp->y = info.frame.yBottom;
            pswp->cx = info.frame.xRight - info.frame.xLeft;
            pswp->cy = info.frame.yTop - info.frame.yBottom;
            pswp->fl = (info.mapped ? SWP_SHOW : SWP_HIDE) | (info.minimized ? SWP_MINIMIZE : 0);
            return TRUE;
        }
        // A failed query means the display no longer knows that window, so its entry is dropped
        // and the call fails as for an unknown handle.
        dropForeign(f->native);
    }
    *pswp = SWP{};
    fail(PMERR_INVALID_HWND);
    return FALSE;
}

// The size comes from WinQueryWindowPos, so for a window with decorations the rectangle covers the
// whole frame and not only the client area.
extern "C" BOOL APIENTRY WinQueryWindowRect(HWND hwnd, PRECTL prcl) {
    SWP swp;
    if (!prcl || !WinQueryWindowPos(hwnd, &swp)) return FALSE;
    *prcl = RECTL{0, 0, swp.cx, swp.cy};
    return TRUE;
}

extern "C" BOOL APIENTRY WinIsWindowVisible(HWND hwnd) {
    Core* c = core();
    if (!c) return FALSE;
    if (isDesktop(hwnd)) return hwnd == HWND_DESKTOP;
    if (Window* w = peekWindow(hwnd)) return isVisibleChain(w);
    if (Foreign* f = findForeign(hwnd)) {
        ForeignInfo info;
        if (c->backend->foreignInfo(f->native, info)) return info.mapped;
        dropForeign(f->native);
    }
    fail(PMERR_INVALID_HWND);
    return FALSE;
}

// Stricter than WinIsWindowVisible: our own window must also have an area, and another
// application's window must be neither minimized nor covered. Covering is not checked for our own
// windows.
extern "C" BOOL APIENTRY WinIsWindowShowing(HWND hwnd) {
    Core* c = core();
    if (!c) return FALSE;
    if (isDesktop(hwnd)) return hwnd == HWND_DESKTOP;
    if (Window* w = peekWindow(hwnd)) return isVisibleChain(w) && w->cx > 0 && w->cy > 0;
    if (Foreign* f = findForeign(hwnd)) {
        ForeignInfo info;
        if (c->backend->foreignInfo(f->native, info))
            return info.mapped && !info.minimized && !info.covered;
        dropForeign(f->native);
    }
    fail(PMERR_INVALID_HWND);
    return FALSE;
}

namespace {
// Gives the desktop position of a window's origin. The desktop, a null handle and children of
// HWND_OBJECT count as (0, 0); another application's window uses the lower left corner of its
// frame.
bool originOf(HWND hwnd, POINTL& p) {
    p = POINTL{0, 0};
    if (isDesktop(hwnd) || hwnd == NULLHANDLE) return true;
    if (Window* w = peekWindow(hwnd)) {
        if (w->parent == HWND_OBJECT) return true;
        p = desktopOrigin(w);
        return true;
    }
    SWP swp;
    if (findForeign(hwnd) && WinQueryWindowPos(hwnd, &swp)) {
        p = POINTL{swp.x, swp.y};
        return true;
    }
    fail(PMERR_INVALID_HWND);
    return false;
}
} // namespace

extern "C" BOOL APIENTRY WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt) {
    if (!core()) return FALSE;
    POINTL from, to;
    // Both origins are resolved before any point is touched, so a bad handle leaves the caller's
    // array unchanged.
    if (!originOf(hwndFrom, from) || !originOf(hwndTo, to)) return FALSE;
    if (!prgptl || cwpt < 0) {
        fail(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    for (LONG i = 0; i < cwpt; ++i) {
        // With origins (100, 50) and (30, 20), the point (5, 5) becomes (75, 35).
        prgptl[i].x += from.x - to.x;
        prgptl[i].y += from.y - to.y;
    }
    return TRUE;
}

// Without a core the screen size reads as 0 while the fixed values still work. An unknown index
// also gives 0, with no error set.
extern "C" LONG APIENTRY WinQuerySysValue(HWND, LONG i) {
    Core* c = core();
    SIZEL s = c ? c->backend->screenSize() : SIZEL{0, 0};
    switch (i) {
    case SV_CXSCREEN:
        return s.cx;
    case SV_CYSCREEN:
        return s.cy;
    case SV_CXPOINTER:
    case SV_CYPOINTER:
        return 32;
    case SV_DBLCLKTIME:
        return 500;
    case SV_CXDBLCLK:
    case SV_CYDBLCLK:
        return 4;
    case SV_CXMOTIONSTART:
    case SV_CYMOTIONSTART:
        return 4;
    default:
        return 0;
    }
}
