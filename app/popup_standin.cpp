// Stand-in until the platform's menus land: no popup menu to load or show.
// With them, loadPopupMenu is WinLoadMenu(hwndOwner, NULLHANDLE, ID_POPUP_MENU)
// and showPopupMenu is WinPopupMenu(HWND_DESKTOP, hwndOwner, hmenu, x, y,
// IDM_OPTIONS, 0x02C7): Options under the pointer, kept on the screen, worked
// with either button or the keyboard.
#include "app/host.h"

HWND loadPopupMenu(HWND) { return NULLHANDLE; }

BOOL showPopupMenu(HWND, HWND, LONG, LONG) { return FALSE; }
