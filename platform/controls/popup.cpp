// WinPopupMenu: shows a menu at a point and tracks the mouse and keyboard in
// a nested message loop until an item is chosen or the menu is dismissed.
// The outermost menu holds the capture (and the pointer and keyboard grabs),
// so it receives all input and routes it to the open level under the pointer.
// Without the grabs a click outside or Esc would never reach it: a menu that
// cannot have them soon closes rather than stay open beyond reach.
#include "controls/controls.h"
#include "controls/menu_internal.h"

#include "core/core.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace pm {
namespace {
constexpr LONG kMotion = 4; // pels the pointer moves before a release selects
// Another client may hold a grab for a moment (a key being repeated): the
// menu asks again this often, for this long, before it gives up.
constexpr ULONG kGrabRetryTimer = 0x7F01;
constexpr ULONG kGrabRetryMs = 25;
constexpr int64_t kGrabPatienceMs = 300;

struct Tracker {
    bool active = false;
    bool done = false;
    HWND owner = NULLHANDLE;
    HWND root = NULLHANDLE;
    std::vector<HWND> open; // open[0] is the root; each next the submenu of a hot item
    ULONG flags = 0;
    HWND oldFocus = NULLHANDLE;
    bool downAtOpen[3] = {};
    bool pressedInside[3] = {};
    POINTL openPos{};
    bool moved = false;
    USHORT chosen = 0;
    bool haveChoice = false;
    bool byMouse = false;
    bool keyboardGrabbed = false;
    int64_t ungrabbedSince = -1; // when the menu last found a grab missing, -1 while it has both
    NativeId activeAtOpen = 0;
};
Tracker t;

// The screen as the API tells it: the controls know the display only through it.
SIZEL screen() {
    return SIZEL{WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN)};
}

RECTL windowRectOnDesktop(HWND hwnd) {
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    return RECTL{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy};
}

void placeAndShow(HWND menu, LONG x, LONG y) {
    SWP swp;
    WinQueryWindowPos(menu, &swp);
    WinSetWindowPos(menu, HWND_TOP, x, y, swp.cx, swp.cy,
                    SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
}

void closeFrom(size_t level) {
    while (t.open.size() > level) {
        HWND m = t.open.back();
        t.open.pop_back();
        menuSetHot(m, -1);
        WinShowWindow(m, FALSE);
    }
}

// Opens the submenu of item `index` of the deepest open level.
void openSubmenu(size_t level, int index, bool selectFirst) {
    HWND menu = t.open[level];
    MenuData* d = menuData(menu);
    if (!d || index < 0 || size_t(index) >= d->items.size()) return;
    const MenuEntry& e = d->items[size_t(index)];
    if (!e.sub || !menuItemSelectable(e)) return;
    if (t.open.size() > level + 1 && t.open[level + 1] == e.sub) return;
    closeFrom(level + 1);
    HWND sub = e.sub;
    RECTL itemRect = e.rect;
    menuLayout(sub);
    RECTL parent = windowRectOnDesktop(menu);
    SWP swp;
    WinQueryWindowPos(sub, &swp);
    SIZEL s = screen();
    // Beside the menu, on its right if it fits there, else on its left, and
    // where neither side has room, as far over as the screen allows.
    LONG x = parent.xRight - 3;
    if (x + swp.cx > s.cx) x = parent.xLeft - swp.cx + 3;
    if (x < 0) x = std::clamp<LONG>(parent.xRight - 3, 0, std::max<LONG>(0, s.cx - swp.cx));
    // The submenu's first item lines up with the item that opens it.
    LONG y = parent.yBottom + itemRect.yTop + 5 - swp.cy;
    y = std::clamp<LONG>(y, 0, std::max<LONG>(0, s.cy - swp.cy));
    placeAndShow(sub, x, y);
    t.open.push_back(sub);
    if (selectFirst)
        if (MenuData* sd = menuData(sub))
            for (size_t i = 0; i < sd->items.size(); ++i)
                if (menuItemSelectable(sd->items[i])) {
                    menuSetHot(sub, int(i));
                    break;
                }
}

void choose(HWND menu, int index, bool byMouse) {
    MenuData* d = menuData(menu);
    if (!d || index < 0 || size_t(index) >= d->items.size()) return;
    const MenuEntry& e = d->items[size_t(index)];
    if (!menuItemSelectable(e)) return;
    if (e.sub) {
        auto it = std::find(t.open.begin(), t.open.end(), menu);
        if (it != t.open.end()) openSubmenu(size_t(it - t.open.begin()), index, !byMouse);
        return;
    }
    t.chosen = e.id;
    t.haveChoice = true;
    t.byMouse = byMouse;
    t.done = true;
}

// The deepest open level under a desktop point, with the item there.
int levelAt(POINTL p, int& item) {
    for (size_t i = t.open.size(); i-- > 0;) {
        RECTL r = windowRectOnDesktop(t.open[i]);
        if (p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop) {
            item = menuItemAt(t.open[i], POINTL{p.x - r.xLeft, p.y - r.yBottom});
            return int(i);
        }
    }
    item = -1;
    return -1;
}

void hover(size_t level, int item) {
    HWND menu = t.open[level];
    MenuData* d = menuData(menu);
    if (!d) return;
    bool ok = item >= 0 && menuItemSelectable(d->items[size_t(item)]);
    // Leaving the item that opened the next level keeps that level open.
    if (!ok) {
        if (t.open.size() == level + 1) menuSetHot(menu, -1);
        return;
    }
    menuSetHot(menu, item);
    if (d->items[size_t(item)].sub)
        openSubmenu(level, item, false);
    else
        closeFrom(level + 1);
}

bool buttonSelects(int b) {
    ULONG bits = t.flags & (PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_MOUSEBUTTON3);
    if (!bits) bits = PU_MOUSEBUTTON1;
    static constexpr ULONG kBit[3] = {PU_MOUSEBUTTON1, PU_MOUSEBUTTON2, PU_MOUSEBUTTON3};
    return (bits & kBit[b]) != 0;
}

void mouse(ULONG msg, POINTL p) {
    int item = -1;
    int level = levelAt(p, item);
    if (std::labs(p.x - t.openPos.x) > kMotion || std::labs(p.y - t.openPos.y) > kMotion)
        t.moved = true;
    int b = -1;
    bool down = false;
    switch (msg) {
    case WM_MOUSEMOVE:
        if (level >= 0) hover(size_t(level), item);
        return;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
        b = 0, down = true;
        break;
    case WM_BUTTON2DOWN:
    case WM_BUTTON2DBLCLK:
        b = 1, down = true;
        break;
    case WM_BUTTON3DOWN:
    case WM_BUTTON3DBLCLK:
        b = 2, down = true;
        break;
    case WM_BUTTON1UP:
        b = 0;
        break;
    case WM_BUTTON2UP:
        b = 1;
        break;
    case WM_BUTTON3UP:
        b = 2;
        break;
    default:
        return;
    }
    if (down) {
        if (level < 0) {
            t.done = true; // a click outside dismisses
            return;
        }
        t.pressedInside[b] = true;
        hover(size_t(level), item);
        return;
    }
    bool wasPressed = t.pressedInside[b] || (t.downAtOpen[b] && t.moved);
    t.pressedInside[b] = false;
    t.downAtOpen[b] = false;
    if (level < 0 || item < 0 || !wasPressed || !buttonSelects(b)) return;
    choose(t.open[size_t(level)], item, true);
}

void moveSelection(HWND menu, int step) {
    MenuData* d = menuData(menu);
    if (!d || d->items.empty()) return;
    int n = int(d->items.size());
    int at = menuHot(menu);
    for (int k = 0; k < n; ++k) {
        at = at < 0 ? (step > 0 ? 0 : n - 1) : (at + step + n) % n;
        if (menuItemSelectable(d->items[size_t(at)])) {
            menuSetHot(menu, at);
            return;
        }
    }
}

// Left and right in a menu of several columns: to the item of the next
// column over whose middle is nearest in height. False when there is none.
bool moveAcross(HWND menu, int direction) {
    MenuData* d = menuData(menu);
    int at = menuHot(menu);
    if (!d || at < 0) return false;
    const RECTL& from = d->items[size_t(at)].rect;
    LONG column = -1, bestDistance = 0;
    int best = -1;
    for (size_t i = 0; i < d->items.size(); ++i) {
        const RECTL& r = d->items[i].rect;
        bool beyond = direction > 0 ? r.xLeft > from.xLeft : r.xLeft < from.xLeft;
        if (!beyond || !menuItemSelectable(d->items[i])) continue;
        bool nearer = column < 0 || (direction > 0 ? r.xLeft < column : r.xLeft > column);
        LONG distance = std::labs((r.yBottom + r.yTop) - (from.yBottom + from.yTop));
        if (nearer || (r.xLeft == column && distance < bestDistance)) {
            column = r.xLeft;
            best = int(i);
            bestDistance = distance;
        }
    }
    if (best < 0) return false;
    menuSetHot(menu, best);
    return true;
}

void key(MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    if (fs & KC_KEYUP) return;
    HWND menu = t.open.back();
    size_t level = t.open.size() - 1;
    if (fs & KC_VIRTUALKEY) {
        switch (SHORT2FROMMP(mp2)) {
        case VK_ESC:
            if (level > 0)
                closeFrom(level);
            else
                t.done = true;
            return;
        case VK_UP:
            moveSelection(menu, -1);
            return;
        case VK_DOWN:
            moveSelection(menu, +1);
            return;
        case VK_RIGHT: {
            int hot = menuHot(menu);
            MenuData* d = menuData(menu);
            if (hot >= 0 && d && d->items[size_t(hot)].sub)
                openSubmenu(level, hot, true);
            else
                moveAcross(menu, +1);
            return;
        }
        case VK_LEFT:
            if (!moveAcross(menu, -1) && level > 0) closeFrom(level);
            return;
        case VK_ENTER:
        case VK_NEWLINE:
            if (int hot = menuHot(menu); hot >= 0) choose(menu, hot, false);
            return;
        default:
            break;
        }
    }
    if (!(fs & KC_CHAR)) return;
    USHORT ch = SHORT1FROMMP(mp2);
    MenuData* d = menuData(menu);
    if (!d) return;
    for (size_t i = 0; i < d->items.size(); ++i) {
        const MenuEntry& e = d->items[i];
        if (!(e.style & MIS_TEXT) || !menuItemSelectable(e)) continue;
        Mnemonic m = parseMnemonic(e.text, e.codepage);
        if (m.pos < 0 || m.len != 1) continue;
        unsigned char c = static_cast<unsigned char>(m.shown[size_t(m.pos)]);
        if (ch < 0x80 && c < 0x80 && std::tolower(c) == std::tolower(ch)) {
            menuSetHot(menu, int(i));
            choose(menu, int(i), false);
            return;
        }
    }
}

// After every message of the menu's loop: the menu must hold the capture and
// both grabs. A grab another client holds is asked for again for a moment;
// the menu closes when that does not help, at once when the active window
// changes meanwhile (the character moves on), and at once when a window of
// ours took the capture.
void checkGrabs() {
    Core* c = core();
    if (!c || !t.active || t.done || !t.root) return;
    if (c->capture != t.root) {
        t.done = true;
        return;
    }
    bool pointer = regrabPointer();
    if (!t.keyboardGrabbed) t.keyboardGrabbed = c->backend->grabKeyboard(true);
    if (pointer && t.keyboardGrabbed) {
        if (t.ungrabbedSince >= 0) WinStopTimer(c->hab, t.root, kGrabRetryTimer);
        t.ungrabbedSince = -1;
        return;
    }
    int64_t now = c->backend->now();
    if (t.ungrabbedSince < 0) {
        t.ungrabbedSince = now;
        WinStartTimer(c->hab, t.root, kGrabRetryTimer, kGrabRetryMs);
    }
    if (now - t.ungrabbedSince >= kGrabPatienceMs || c->backend->activeWindow() != t.activeAtOpen)
        t.done = true;
}

void endTracking() {
    closeFrom(0);
    Core* c = core();
    if (c && t.root && t.ungrabbedSince >= 0) WinStopTimer(c->hab, t.root, kGrabRetryTimer);
    if (c && t.root && c->capture == t.root) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    if (c) c->backend->grabKeyboard(false);
    if (WinQueryFocus(HWND_DESKTOP) == t.root || !WinQueryFocus(HWND_DESKTOP))
        WinSetFocus(HWND_DESKTOP, peekWindow(t.oldFocus) ? t.oldFocus : NULLHANDLE);
    t.active = false;
}
} // namespace

void popupMenuDestroyed(HWND hwnd) {
    if (!t.active) return;
    auto it = std::find(t.open.begin(), t.open.end(), hwnd);
    if (it == t.open.end()) return;
    if (it == t.open.begin()) t.root = NULLHANDLE;
    t.open.erase(it, t.open.end());
    t.done = true;
}

bool popupInput(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!t.active || std::find(t.open.begin(), t.open.end(), hwnd) == t.open.end()) return false;
    if (msg == WM_CHAR) {
        if (t.flags & PU_KEYBOARD) key(mp1, mp2);
        return true;
    }
    RECTL r = windowRectOnDesktop(hwnd);
    POINTL p{r.xLeft + SHORT(SHORT1FROMMP(mp1)), r.yBottom + SHORT(SHORT2FROMMP(mp1))};
    mouse(msg, p);
    return true;
}

} // namespace pm

using namespace pm;

extern "C" BOOL APIENTRY WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x,
                                      LONG y, LONG idItem, ULONG fs) {
    Core* c = core();
    if (!c || t.active || !menuData(hwndMenu)) {
        setLastError(PMERR_INVALID_HWND);
        return FALSE;
    }
    if (hwndOwner && !WinIsWindow(c->hab, hwndOwner)) return FALSE;
    POINTL at{x, y};
    if (hwndParent && hwndParent != HWND_DESKTOP)
        WinMapWindowPoints(hwndParent, HWND_DESKTOP, &at, 1);
    if (hwndOwner) WinSetOwner(hwndMenu, hwndOwner);
    if (MenuData* d = menuData(hwndMenu)) d->parentMenu = NULLHANDLE;

    menuLayout(hwndMenu);
    SWP swp;
    WinQueryWindowPos(hwndMenu, &swp);
    LONG mx = at.x, my = at.y;
    int startItem = -1;
    if (fs & (PU_POSITIONONITEM | PU_SELECTITEM)) {
        SHORT pos = SHORT(SHORT1FROMMR(
            WinSendMsg(hwndMenu, MM_ITEMPOSITIONFROMID, MPFROM2SHORT(idItem, FALSE), 0)));
        if (pos >= 0) startItem = pos;
    }
    if ((fs & PU_POSITIONONITEM) && startItem >= 0) {
        // The pointer lands inside the item, a little in from its left end.
        const RECTL& r = menuData(hwndMenu)->items[size_t(startItem)].rect;
        mx = at.x - (r.xLeft + 12);
        my = at.y - (r.yBottom + r.yTop) / 2;
    }
    SIZEL s = screen();
    if (fs & PU_HCONSTRAIN) mx = std::clamp<LONG>(mx, 0, std::max<LONG>(0, s.cx - swp.cx));
    if (fs & PU_VCONSTRAIN) my = std::clamp<LONG>(my, 0, std::max<LONG>(0, s.cy - swp.cy));

    t = Tracker{};
    t.active = true;
    t.owner = hwndOwner;
    t.root = hwndMenu;
    t.flags = fs;
    t.openPos = c->backend->pointerPos();
    t.open.push_back(hwndMenu);
    for (int b = 0; b < 3; ++b)
        t.downAtOpen[b] = c->buttons[b].down;
    if (fs & PU_MOUSEBUTTON1DOWN) t.downAtOpen[0] = true;
    if ((fs & PU_MOUSEBUTTON3DOWN) == PU_MOUSEBUTTON2DOWN) t.downAtOpen[1] = true;
    if ((fs & PU_MOUSEBUTTON3DOWN) == PU_MOUSEBUTTON3DOWN) t.downAtOpen[2] = true;

    menuSetHot(hwndMenu,
               startItem >= 0 && menuItemSelectable(menuData(hwndMenu)->items[size_t(startItem)])
                   ? startItem
                   : -1);
    placeAndShow(hwndMenu, mx, my);
    t.oldFocus = WinQueryFocus(HWND_DESKTOP);
    WinSetFocus(HWND_DESKTOP, hwndMenu);
    WinSetCapture(HWND_DESKTOP, hwndMenu);
    t.keyboardGrabbed = c->backend->grabKeyboard(true);
    t.activeAtOpen = c->backend->activeWindow();
    if (hwndOwner)
        WinSendMsg(hwndOwner, WM_INITMENU, MPFROMSHORT(WinQueryWindowUShort(hwndMenu, QWS_ID)),
                   MPFROMHWND(hwndMenu));

    checkGrabs();
    runModalLoop(&t.done, checkGrabs);
    bool chosen = t.haveChoice;
    USHORT id = t.chosen;
    bool byMouse = t.byMouse;
    HWND owner = t.owner;
    if (core()) endTracking();
    t = Tracker{};
    if (owner && peekWindow(owner)) {
        if (peekWindow(hwndMenu))
            WinSendMsg(owner, WM_MENUEND, MPFROMSHORT(WinQueryWindowUShort(hwndMenu, QWS_ID)),
                       MPFROMHWND(hwndMenu));
        if (chosen)
            WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(id),
                       MPFROM2SHORT(CMDSRC_MENU, byMouse ? TRUE : FALSE));
    }
    return TRUE;
}
