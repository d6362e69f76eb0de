// Gestures. The message's own coordinates are relative to whichever piece of
// a shaped window was hit, so the pointer is read afresh and mapped into the
// host window, which always has the character's place and size.
#include "character/touch.h"

#include "shared/windows.h"
#include "character/anime.h"

BOOL headHeld = FALSE;
BOOL chestHeld = FALSE;
HPOINTER hptrStroke = NULLHANDLE;
HPOINTER hptrPoke = NULLHANDLE;

void touchReset(void) {
    headHeld = chestHeld = FALSE;
}

BOOL hitHead(const POINTL* pptl) {
    return pptl->y > 92 && pptl->y < 120;
}

BOOL hitChest(const POINTL* pptl) {
    return pptl->y > 45 && pptl->y < 60;
}

static POINTL pointerOnPicture(void) {
    POINTL ptl = {0, 0};
    WinQueryPointerPos(HWND_DESKTOP, &ptl);
    WinMapWindowPoints(HWND_DESKTOP, hwndHost, &ptl, 1);
    return ptl;
}

void onButton1Down(HWND hwnd) {
    POINTL ptl = pointerOnPicture();
    if (headHeld || chestHeld) return;
    if (hitHead(&ptl)) {
        WinSetPointer(HWND_DESKTOP, hptrStroke);
        WinSetCapture(HWND_DESKTOP, hwnd);
        headHeld = TRUE;
    } else if (hitChest(&ptl)) {
        WinSetPointer(HWND_DESKTOP, hptrPoke);
        funiPoke();
        WinSetCapture(HWND_DESKTOP, hwnd);
        chestHeld = TRUE;
    }
}

void onButton1Up(void) {
    if (!headHeld && !chestHeld) return;
    WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    headHeld = FALSE;
    chestHeld = FALSE;
}

BOOL onMouseMove(HWND) {
    POINTL ptl = pointerOnPicture();
    if (headHeld) {
        WinSetPointer(HWND_DESKTOP, hptrStroke);
        nadeStroke();
        return TRUE;
    }
    if (chestHeld) {
        WinSetPointer(HWND_DESKTOP, hptrPoke);
        return TRUE;
    }
    if (hitHead(&ptl) || hitChest(&ptl)) {
        WinSetPointer(HWND_DESKTOP, hptrStroke);
        return TRUE;
    }
    return FALSE;
}
