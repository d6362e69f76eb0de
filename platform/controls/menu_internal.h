// The menu window's items, shared by the menu class, the template loader and
// the popup tracker.
#pragma once

#include <pm/menu.h>
#include <pm/win.h>

#include <string>
#include <vector>

namespace pm {

struct MenuEntry {
    USHORT id = 0;
    USHORT style = 0;
    USHORT attr = 0;
    USHORT drawnAttr = 0; // what the item was last drawn with
    std::string text;     // with its '~'
    ULONG codepage = 0;   // of text; 0 is the process codepage
    HWND sub = NULLHANDLE;
    uintptr_t hItem = 0;
    RECTL rect{}; // menu window coordinates, after layout
};

struct MenuData {
    std::vector<MenuEntry> items;
    HWND parentMenu = NULLHANDLE; // the menu whose item opens this one
    bool laidOut = false;
};

MenuData* menuData(HWND hwnd); // null when hwnd is not a menu
// Measures the items (owner-drawn ones through WM_MEASUREITEM) and sizes the
// window; its position is left alone.
void menuLayout(HWND hwnd);
// The item under a point in menu window coordinates, or -1.
int menuItemAt(HWND hwnd, POINTL pt);
// Which item carries MIA_HILITED (the menu's selection); -1 for none.
int menuHot(HWND hwnd);
void menuSetHot(HWND hwnd, int index);
bool menuItemSelectable(const MenuEntry& e);
// Where notifications go: the owner of the outermost menu.
HWND menuNotifyTarget(HWND hwnd);

// The popup tracker gets the menu windows' input while it runs.
bool popupInput(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void popupMenuDestroyed(HWND hwnd);

} // namespace pm
