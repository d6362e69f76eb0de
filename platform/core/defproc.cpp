// The default window procedure: what a window does with a message its own
// procedure passes on.
#include "core/core.h"

#include <cstring>

using namespace pm;

// Supplies the fallback behaviour that window procedures, the frame's and the static control's
// among them, reach by passing a message on. It keeps the window text for the window parameter
// messages, splits a position change into WM_SIZE and WM_MOVE, and hands unused keys up the parent
// chain until a top-level window is reached. A bad handle or an unlisted message yields 0.
extern "C" MRESULT APIENTRY WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = findWindow(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_PAINT: {
        // Validate, or WM_PAINT would come back for ever.
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        WinEndPaint(hps);
        return 0;
    }
    case WM_MOUSEMOVE:
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
        return MRFROMLONG(TRUE);
    case WM_CLOSE:
        WinPostMsg(hwnd, WM_QUIT, 0, 0);
        return 0;
    case WM_SETWINDOWPARAMS: {
        auto* wp = static_cast<PWNDPARAMS>(mp1);
        if (!wp) return 0;
        if (wp->fsStatus & WPM_TEXT) {
            const char* t = wp->pszText ? wp->pszText : "";
            // With WPM_CCHTEXT the text ends at cchText or at an earlier zero byte: "Hello" with a
            // count of 3 is stored as "Hel".
            size_t n = (wp->fsStatus & WPM_CCHTEXT) ? strnlen(t, wp->cchText) : std::strlen(t);
            w->text.assign(t, n);
        }
        return MRFROMLONG(TRUE);
    }
    case WM_QUERYWINDOWPARAMS: {
        auto* wp = static_cast<PWNDPARAMS>(mp1);
        if (!wp) return 0;
        if (wp->fsStatus & WPM_CCHTEXT) wp->cchText = ULONG(w->text.size());
        if ((wp->fsStatus & WPM_TEXT) && wp->pszText) std::strcpy(wp->pszText, w->text.c_str());
        return MRFROMLONG(TRUE);
    }
    case WM_WINDOWPOSCHANGED: {
        auto* swp = static_cast<PSWP>(mp1); // [0] new, [1] old
        if (!swp) return 0;
        // A SWP_SIZE that leaves the size as it was sends nothing; WM_SIZE carries the old size in
        // mp1 and the new in mp2.
        if ((swp[0].fl & SWP_SIZE) && (swp[0].cx != swp[1].cx || swp[0].cy != swp[1].cy))
            WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(swp[1].cx, swp[1].cy),
                       MPFROM2SHORT(swp[0].cx, swp[0].cy));
        // The WM_SIZE handler may have destroyed the window, so w is looked up again before its
        // class is read.
        if ((swp[0].fl & SWP_MOVE) && (w = peekWindow(hwnd)) && (w->cls->style & CS_MOVENOTIFY))
            WinSendMsg(hwnd, WM_MOVE, 0, 0);
        return 0;
    }
    case WM_CHAR:
        // Keys a control does not use go up to its parent (the dialog).
        if (!isDesktop(w->parent)) return WinSendMsg(w->parent, msg, mp1, mp2);
        return 0;
    case WM_CONTROLPOINTER:
        return mp2;
    case WM_HITTEST:
        return MRFROMSHORT(HT_NORMAL);
    default:
        return 0;
    }
}
