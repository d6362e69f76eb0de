// Making and releasing every window and drawing surface, in a fixed order.
#include <pm/gpi.h>

#include "app/host.h"

#include "shared/paths.h"
#include "balloon/balloon.h"
#include "character/anime.h"
#include "character/perch.h"
#include "character/pictures.h"
#include "character/touch.h"
#include "shapewin/shapewin.h"

PFNWP oldFrameProc = NULL;

// The icon sent to the host window; the frame does not own it.
static HPOINTER hptrIcon = NULLHANDLE;

void createHost(void) {
    FRAMECDATA fcd = {};
    fcd.cb = sizeof(FRAMECDATA);
    fcd.flCreateFlags = FCF_ICON | FCF_TASKLIST;
    fcd.hmodResources = 0;
    fcd.idResources = PTR_ICON;
    hwndHost = WinCreateWindow(HWND_DESKTOP, WC_FRAME, appName, 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP,
                               0, &fcd, NULL);
    if (!hwndHost) return;
    oldFrameProc = WinSubclassWindow(hwndHost, hostWndProc);
    hptrIcon = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, PTR_ICON);
    WinSendMsg(hwndHost, WM_SETICON, MPFROMLONG(hptrIcon), 0);
}

static HWND createShape(HBITMAP hbm, HPS hps, ULONG id, SHORT cyThrough) {
    BITMAPINFOHEADER2 bmp = {};
    bmp.cbFix = sizeof(BITMAPINFOHEADER2);
    GpiQueryBitmapInfoHeader(hbm, &bmp);
    SHAPEWIN shape = {};
    shape.cx = SHORT(bmp.cx);
    shape.cy = SHORT(bmp.cy);
    shape.hpsMask = hps;
    shape.hpsDraw = hps;
    shape.cyThrough = cyThrough;
    return WinCreateWindow(HWND_DESKTOP, "ShapeWin", "", 0, 0, 0, 0, 0, hwndHost, HWND_TOP, id,
                           &shape, NULL);
}

void createShapes(HAB hab) {
    if (!hwndHost || !framePS || !hpsBalloon) return;
    WinRegisterClass(hab, "ShapeWin", ShapeWinProc, 0, 4);
    // The legs hang over the window sat on: what lies there (its title bar,
    // or its contents where the title bar is thinner) still gets the mouse.
    hwndCharacter = createShape(frameBitmap, framePS, 0, PERCH_OVERLAP);
    hwndBalloon = createShape(hbmBalloon, hpsBalloon, 1, 0);
}

BOOL createAll(HAB hab) {
    hptrStroke = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, PTR_STROKE);
    hptrPoke = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, PTR_POKE);
    // Start-up does not call destroyAll when this fails, so what was made
    // before a failure is released here.
    if (!createFrameBuffer(hab) || !balloonCreate(hab)) {
        destroyAll(hab);
        return FALSE;
    }
    createHost();
    createShapes(hab);
    if (hwndHost && hwndCharacter && hwndBalloon) {
        perch();
        // The window the character sits on is followed as it moves, not a
        // tick later; the tick does the rest.
        pmWinWatchForeignMoves(hab, hwndHost);
        if (WinStartTimer(hab, hwndHost, ANIME_TIMER, TICK_MS)) return TRUE;
    }
    destroyAll(hab);
    return FALSE;
}

static void destroyWindow(HWND* phwnd) {
    if (*phwnd) WinDestroyWindow(*phwnd);
    *phwnd = NULLHANDLE;
}

void destroyAll(HAB hab) {
    if (hwndHost) WinStopTimer(hab, hwndHost, ANIME_TIMER);
    pmWinWatchForeignMoves(hab, NULLHANDLE);
    destroyFrameBuffer();
    balloonDestroy();
    if (hptrStroke) WinDestroyPointer(hptrStroke);
    hptrStroke = NULLHANDLE;
    if (hptrPoke) WinDestroyPointer(hptrPoke);
    hptrPoke = NULLHANDLE;
    destroyWindow(&hwndCharacter);
    destroyWindow(&hwndBalloon);
    destroyWindow(&hwndHost);
    hmenuPopup = NULLHANDLE; // went with its owner
    oldFrameProc = NULL;
    if (hptrIcon) WinDestroyPointer(hptrIcon);
    hptrIcon = NULLHANDLE;
}
