// Opening a dialog next to the mouse pointer, inside the screen.
#include "settings/dialogs.h"

#include <pm/dlg.h>

void dlgPlaceNearPointer(HWND hwndDlg) {
    POINTL ptl = {0, 0};
    SWP screen = {};
    SWP dlg = {};
    WinQueryPointerPos(HWND_DESKTOP, &ptl);
    WinQueryWindowPos(HWND_DESKTOP, &screen);
    WinQueryWindowPos(hwndDlg, &dlg);
    LONG x = ptl.x - dlg.cx / 10;
    // Window y counts up from the bottom: a dialog 200 high with the pointer at 500 gets y 340,
    // its top at 540.
    LONG y = ptl.y - (dlg.cy * 4) / 5;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    // These limits come last, so an oversized dialog keeps its top and right edges on screen.
    if (x + dlg.cx > screen.cx) x = screen.cx - dlg.cx;
    if (y + dlg.cy > screen.cy) y = screen.cy - dlg.cy;
    WinSetWindowPos(hwndDlg, NULLHANDLE, x, y, 0, 0, SWP_MOVE);
}
