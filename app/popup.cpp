// The popup menu's platform calls: menu resource ID_POPUP_MENU, shown at a desktop point.
// Alone in this file, so that a test can define both and leave it out at link time.
#include "app/host.h"

#include <pm/menu.h>

HWND loadPopupMenu(HWND hwndOwner) {
    return WinLoadMenu(hwndOwner, NULLHANDLE, ID_POPUP_MENU);
}

BOOL showPopupMenu(HWND hwndOwner, HWND hmenu, LONG x, LONG y) {
    // Options under the pointer, kept on the screen, worked with either
    // button or the keyboard.
    return WinPopupMenu(HWND_DESKTOP, hwndOwner, hmenu, x, y, IDM_OPTIONS,
                        PU_POSITIONONITEM | PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 |
                            PU_MOUSEBUTTON2 | PU_KEYBOARD);
}
