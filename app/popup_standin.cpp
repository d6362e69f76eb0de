// Stand-in until the platform's menus land: no popup menu to load or show.
#include "app/host.h"

HWND loadPopupMenu(HWND) {
    return NULLHANDLE;
}

BOOL showPopupMenu(HWND, HWND, LONG, LONG) {
    return FALSE;
}
