// Menus from templates: WinLoadMenu finds an RT_MENU resource, WinCreateMenu
// builds the windows from a MENUTEMPLATE in memory.
#include "controls/controls.h"
#include "controls/menu_internal.h"

#include "common/error.h"
#include "dos/resources.h"

#include <pm/resdata.h>

namespace pm {
namespace {
// Turns a template's flat list of items, each with a level number, into a tree of menu windows.
// WinLoadMenu finds the resource and passes it to WinCreateMenu, which validates the whole list
// before it creates a window; build then inserts the items, calling itself for each submenu.
// Levels must start at 0 and may rise by one only right after a MIS_SUBMENU item, the one place
// where build goes deeper. A failure clears ok, which stops every level, and the outermost menu is
// destroyed.
bool validTemplate(const MENUTEMPLATE* mt) {
    if (!mt || mt->cb != sizeof(MENUTEMPLATE) || (mt->cItems && !mt->aItems)) return false;
    for (USHORT i = 0; i < mt->cItems; ++i) {
        USHORT level = mt->aItems[i].usLevel;
        USHORT prev = i ? mt->aItems[i - 1].usLevel : 0;
        if (i == 0 && level != 0) return false;
        if (level > prev + 1) return false;
        if (level == prev + 1 && !(mt->aItems[i - 1].afStyle & MIS_SUBMENU)) return false;
    }
    return true;
}

HWND newMenuWindow(HWND owner, ULONG id) {
    return WinCreateWindow(HWND_DESKTOP, WC_MENU, "", 0, 0, 0, 0, 0, owner, HWND_TOP, id, nullptr,
                           nullptr);
}

// Builds the items of one level starting at index i; returns the index after them.
USHORT build(HWND menu, const MENUTEMPLATE* mt, USHORT i, USHORT level, bool& ok) {
    while (ok && i < mt->cItems && mt->aItems[i].usLevel >= level) {
        const MTITEM& t = mt->aItems[i];
        MENUITEM mi{};
        mi.iPosition = MIT_END;
        mi.afStyle = t.afStyle;
        mi.afAttribute = t.afAttribute;
        mi.id = t.id;
        if (t.afStyle & MIS_SUBMENU) {
            // The menu owns the new window from the start, so destroying the outermost menu takes
            // it along even if the insertion below fails.
            mi.hwndSubMenu = newMenuWindow(menu, t.id);
            if (!mi.hwndSubMenu) {
                ok = false;
                return i;
            }
        }
        SHORT pos = SHORT(SHORT1FROMMR(WinSendMsg(menu, MM_INSERTITEM, &mi, MPFROMP(t.pszText))));
        if (pos < 0) {
            ok = false;
            return i;
        }
        // MENUITEM has no codepage field here, so the template's codepage is stored in the entry
        // after the insertion.
        if (MenuData* d = menuData(menu)) d->items[size_t(pos)].codepage = mt->usCodepage;
        ++i;
        // The nested call returns the index after the submenu's items. With levels 0, 1, 1, 0 it
        // takes items 1 and 2 and returns 3.
        if (mi.hwndSubMenu) i = build(mi.hwndSubMenu, mt, i, USHORT(level + 1), ok);
    }
    return i;
}
} // namespace
} // namespace pm

using namespace pm;

extern "C" HWND APIENTRY WinCreateMenu(HWND hwndParent, const void* lpmt) {
    auto* mt = static_cast<const MENUTEMPLATE*>(lpmt);
    if (!validTemplate(mt)) {
        setLastError(PMERR_INVALID_PARAMETER);
        return NULLHANDLE;
    }
    HWND owner =
        (hwndParent == HWND_DESKTOP || hwndParent == HWND_OBJECT) ? NULLHANDLE : hwndParent;
    HWND menu = newMenuWindow(owner, 0);
    if (!menu) return NULLHANDLE;
    bool ok = true;
    build(menu, mt, 0, 0, ok);
    if (!ok) {
        WinDestroyWindow(menu);
        return NULLHANDLE;
    }
    return menu;
}

extern "C" HWND APIENTRY WinLoadMenu(HWND hwndFrame, HMODULE, ULONG idMenu) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!findResource(RT_MENU, idMenu, data, size) || size != sizeof(MENUTEMPLATE)) {
        setLastError(PMERR_RESOURCE_NOT_FOUND);
        return NULLHANDLE;
    }
    HWND menu = WinCreateMenu(hwndFrame, data);
    // WinCreateMenu makes the window with id 0, and this id is what the owner gets with
    // WM_MEASUREITEM and WM_DRAWITEM.
    if (menu) WinSetWindowUShort(menu, QWS_ID, USHORT(idMenu));
    return menu;
}
