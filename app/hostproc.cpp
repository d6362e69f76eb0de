// The host window's procedure: position mirroring onto the character, the
// timer, the mouse, and the menu commands.
#include "app/host.h"

#include "character/anime.h"
#include "character/perch.h"
#include "character/touch.h"
#include "l10n/langchoice.h"
#include "l10n/menu.h"
#include "l10n/strings.h"
#include "settings/profile.h"

static MRESULT passOn(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return oldFrameProc ? oldFrameProc(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Whatever is asked of the host happens to the character; the host itself
// moves and sizes as asked but stays hidden.
static void mirrorPosition(PSWP pswp) {
    if (!pswp) return;
    WinSetWindowPos(hwndCharacter, pswp->hwndInsertBehind, pswp->x, pswp->y, pswp->cx, pswp->cy,
                    pswp->fl);
    pswp->fl = (pswp->fl & ~ULONG(SWP_SHOW | SWP_HIDE)) | SWP_HIDE;
}

static void hostCommand(HWND hwnd, ULONG cmd) {
    if (cmd >= IDM_LANG_FIRST && langGetCount() > 0 &&
        cmd < IDM_LANG_FIRST + ULONG(langGetCount())) {
        langSwitch(LONG(cmd - IDM_LANG_FIRST));
        menuLocalise(hmenuPopup);
        profileSaveOrTell(WinQueryAnchorBlock(hwnd), NULLHANDLE);
        return;
    }
    switch (cmd) {
    case IDM_EXIT:
        WinShowWindow(hwndCharacter, FALSE);
        WinShowWindow(hwndBalloon, FALSE);
        WinPostMsg(hwndHost, WM_CLOSE, 0, 0);
        break;
    case IDM_OPTIONS:
        openOptions();
        break;
    case IDM_ABOUT:
        openAbout();
        break;
    default:
        break;
    }
}

void popupMenu(void) {
    if (!hmenuPopup) {
        hmenuPopup = loadPopupMenu(hwndHost);
        if (hmenuPopup) menuLocalise(hmenuPopup);
    }
    if (!hmenuPopup) return;
    POINTL ptl = {0, 0};
    SWP swp = {};
    WinQueryPointerPos(HWND_DESKTOP, &ptl);
    WinQueryWindowPos(hwndHost, &swp);
    // Edges included on all four sides.
    if (swp.x <= ptl.x && ptl.x <= swp.x + swp.cx && swp.y <= ptl.y && ptl.y <= swp.y + swp.cy)
        showPopupMenu(hwndHost, hmenuPopup, ptl.x, ptl.y);
}

MRESULT EXPENTRY hostWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_ADJUSTWINDOWPOS:
        mirrorPosition(static_cast<PSWP>(mp1));
        return passOn(hwnd, msg, mp1, mp2);
    case WM_COMMAND:
        hostCommand(hwnd, SHORT1FROMMP(mp1));
        return 0;
    case WM_TIMER:
        perch();
        animeTimer();
        return 0;
    case PMWM_FOREIGNMOVED:
        perch();
        return 0;
    case WM_MEASUREITEM:
    case WM_DRAWITEM: {
        BOOL fHandled = FALSE;
        MRESULT mr = menuOwnerItem(msg, mp2, &fHandled);
        return fHandled ? mr : passOn(hwnd, msg, mp1, mp2);
    }
    case WM_MOUSEMOVE:
        if (onMouseMove(hwnd)) return 0;
        return passOn(hwnd, msg, mp1, mp2);
    // A second press soon after the first comes as a double click: to the
    // character it is one more press, so fast pokes and strokes all count.
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
        onButton1Down(hwnd);
        return 0;
    case WM_BUTTON1UP:
        onButton1Up();
        return 0;
    case WM_BUTTON2DOWN:
    case WM_BUTTON2DBLCLK:
        popupMenu();
        return 0;
    default:
        return passOn(hwnd, msg, mp1, mp2);
    }
}
