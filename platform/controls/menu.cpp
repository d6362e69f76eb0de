// WC_MENU: a menu window holds its items, answers the menu messages, measures
// and paints itself (owner-drawn items through their owner), and hands its
// input to the popup tracker while a popup runs.
#include "controls/controls.h"
#include "controls/menu_internal.h"

#include "core/core.h"
#include "gpi/gpi_platform.h"

#include <algorithm>
#include <cstring>

namespace pm {
namespace {
// Runs the menu window class. menuWndProc creates a MenuData at WM_CREATE, deletes it at
// WM_DESTROY, and passes other messages to painting, queries, changes or the popup tracker.
// Changes to items or their text go through changed(), which marks the layout stale and, for a
// visible menu, measures and repaints at once. menuLayout fills the item rectangles that painting,
// hit tests and invalidation read, so it has to run before them. The selection is simply the item
// whose attr has MIA_HILITED. Measuring and drawing can call the owner, which may destroy the
// menu, so its data is looked up again afterwards.
constexpr LONG kBorder = 1;
constexpr LONG kInset = 4;  // between the border and the items
constexpr LONG kTextX = 24; // text start within an item: room for the check mark
constexpr LONG kMinWidth = 150;
constexpr LONG kSeparator = 9;
// The attributes that drawAttributes can show; other bits are masked out before it is called for
// an owner-drawn item.
constexpr USHORT kDrawnAttrs = MIA_HILITED | MIA_CHECKED | MIA_DISABLED | MIA_FRAMED;

MenuData* dataOf(HWND hwnd) {
    return static_cast<MenuData*>(WinQueryWindowPtr(hwnd, QWL_USER));
}

struct Found {
    HWND menu = NULLHANDLE;
    int index = -1;
};

// The menu's own items are all compared before any submenu is entered, so with duplicate ids the
// outer item wins, and within one menu the first. No match gives a null menu and index -1.
Found findItem(HWND hwnd, USHORT id, bool deep) {
    MenuData* d = menuData(hwnd);
    if (!d) return {};
    for (size_t i = 0; i < d->items.size(); ++i)
        if (d->items[i].id == id) return {hwnd, int(i)};
    if (deep)
        for (const MenuEntry& e : d->items)
            if (e.sub)
                if (Found f = findItem(e.sub, id, true); f.menu) return f;
    return {};
}

// The pointer goes into the items vector, so it holds only until an item is inserted or erased or
// the menu is destroyed. A failed Found gives null.
MenuEntry* entry(const Found& f) {
    MenuData* d = menuData(f.menu);
    return d && f.index >= 0 && size_t(f.index) < d->items.size() ? &d->items[size_t(f.index)]
                                                                  : nullptr;
}

// Sets both links: parentMenu is what menuNotifyTarget climbs, the owner governs lifetime. A
// handle that is not a menu is left alone.
void adoptSubmenu(HWND menu, HWND sub) {
    if (MenuData* s = menuData(sub)) {
        s->parentMenu = menu;
        WinSetOwner(sub, menu); // destroyed with its menu
    }
}

void invalidateItem(HWND hwnd, const MenuEntry& e) {
    if (WinIsWindowVisible(hwnd)) WinInvalidateRect(hwnd, &e.rect, FALSE);
}

// A hidden menu only has its flag cleared, so filling it item by item does not measure everything
// after each insertion.
void changed(HWND hwnd) {
    if (MenuData* d = menuData(hwnd)) d->laidOut = false;
    if (WinIsWindowVisible(hwnd)) {
        menuLayout(hwnd);
        WinInvalidateRect(hwnd, nullptr, FALSE);
    }
}

LONG textItemHeight() {
    return std::max<LONG>(24, gpiSystemFontMetrics().lineHeight + 10);
}

// The old state comes from drawnAttr, the attributes at the last painting, so the owner can
// compare it with the new one and see what changed.
OWNERITEM ownerItem(HWND hwnd, const MenuEntry& e) {
    OWNERITEM oi{};
    oi.hwnd = hwnd;
    oi.idItem = e.id;
    oi.hItem = e.hItem;
    oi.rclItem = e.rect;
    oi.fsAttribute = oi.fsState = e.attr;
    oi.fsAttributeOld = oi.fsStateOld = e.drawnAttr;
    return oi;
}

void drawSubmenuArrow(HPS hps, const RECTL& r, LONG color) {
    LONG x = r.xRight - 12, cy = (r.yBottom + r.yTop) / 2;
    for (LONG d = 0; d < 2; ++d) {
        drawLine(hps, x + d, cy + 4, x + 4 + d, cy, color);
        drawLine(hps, x + 4 + d, cy, x + d, cy - 4, color);
    }
}

// What the menu adds itself: the attributes an owner left for it.
void drawAttributes(HPS hps, const MenuEntry& e, USHORT attrs) {
    // Two nested outlines make a frame two pels thick and leave the owner's drawing visible inside
    // it.
    if (attrs & MIA_HILITED) {
        RECTL r = e.rect;
        drawRectOutline(hps, r, SYSCLR_MENUHILITEBGND);
        WinInflateRect(NULLHANDLE, &r, -1, -1);
        drawRectOutline(hps, r, SYSCLR_MENUHILITEBGND);
    }
    // The colour is chosen from e.attr, not attrs, because paintItem takes MIA_HILITED out of
    // attrs once it has filled the highlight bar itself.
    if (attrs & MIA_CHECKED)
        drawCheckMark(hps, e.rect.xLeft + 6, (e.rect.yBottom + e.rect.yTop) / 2,
                      (e.attr & MIA_HILITED) ? SYSCLR_MENUHILITE : SYSCLR_MENUTEXT);
    if (attrs & MIA_FRAMED) drawRectOutline(hps, e.rect, SYSCLR_MENUTEXT);
    // Odd rows start one pel further right, which makes a checkerboard. This step comes last so
    // that it also dims the check mark and the frame.
    if (attrs & MIA_DISABLED)
        // A light veil of every other pel over the item.
        for (LONG y = e.rect.yBottom; y < e.rect.yTop; ++y)
            for (LONG x = e.rect.xLeft + (y & 1); x < e.rect.xRight; x += 2) {
                POINTL p{x, y};
                GpiSetColor(hps, SYSCLR_MENU);
                GpiSetPel(hps, &p);
            }
}

void paintItem(HWND hwnd, HPS hps, MenuEntry& e) {
    const RECTL& r = e.rect;
    if (e.style & MIS_SEPARATOR) {
        LONG y = (r.yBottom + r.yTop) / 2;
        drawLine(hps, r.xLeft + 6, y, r.xRight - 7, y, SYSCLR_INACTIVEBORDER);
        // Recorded on each path that finishes the item, since the next WM_DRAWITEM reports it as
        // the old state.
        e.drawnAttr = e.attr;
        return;
    }
    // A disabled item gets no highlight bar, even while it carries MIA_HILITED.
    bool hot = (e.attr & MIA_HILITED) && !(e.attr & MIA_DISABLED);
    if (e.style & MIS_OWNERDRAW) {
        fillRect(hps, r, SYSCLR_MENU);
        OWNERITEM oi = ownerItem(hwnd, e);
        HWND target = menuNotifyTarget(hwnd);
        bool drawn = target && WinSendMsg(target, WM_DRAWITEM,
                                          MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)), &oi);
        // If the owner destroyed the menu during WM_DRAWITEM, e and r refer to freed memory, so
        // they must not be used before this lookup.
        MenuData* d = menuData(hwnd);
        if (!d) return;
        // After the owner has drawn, the menu adds only bits still set in fsAttribute and clear in
        // fsAttributeOld. For a newly checked item whose fields the owner leaves alone, the check
        // mark is added; clearing MIA_CHECKED in fsAttribute prevents it. If the owner did not
        // draw, all the visible attributes are added.
        USHORT add = drawn ? USHORT(oi.fsAttribute & ~oi.fsAttributeOld & kDrawnAttrs)
                           : USHORT(e.attr & kDrawnAttrs);
        // The filled bar stands for the highlight here, so the bit is removed to keep
        // drawAttributes from outlining it as well.
        if (!drawn && hot) {
            fillRect(hps, r, SYSCLR_MENUHILITEBGND);
            add &= USHORT(~MIA_HILITED);
        }
        drawAttributes(hps, e, add);
        e.drawnAttr = e.attr;
        return;
    }
    fillRect(hps, r, hot ? SYSCLR_MENUHILITEBGND : SYSCLR_MENU);
    LONG fg = (e.attr & MIA_DISABLED) ? SYSCLR_MENUDISABLEDTEXT
              : hot                   ? SYSCLR_MENUHILITE
                                      : SYSCLR_MENUTEXT;
    if (e.style & MIS_TEXT) {
        Mnemonic m = parseMnemonic(e.text, e.codepage);
        // A tab splits the label from a right-aligned hint (a key name).
        size_t tab = m.shown.find('\t');
        Mnemonic left = m;
        std::string right;
        if (tab != std::string::npos) {
            left.shown = m.shown.substr(0, tab);
            right = m.shown.substr(tab + 1);
            // A mnemonic inside the hint is dropped. "~Save\tCtrl+S" has its tab at 4 and keeps
            // pos 0; "Save\tCtrl+~S" has pos 10, which becomes -1.
            if (left.pos >= long(tab)) left.pos = -1;
        }
        LONG y = centredBaseline(r.yBottom, r.yTop);
        drawMnemonicText(hps, r.xLeft + kTextX, y, left, e.codepage, fg);
        // The hint ends 28 pels before the right edge, clear of the submenu arrow, which starts 12
        // pels before it.
        if (!right.empty())
            drawText(hps, r.xRight - 28 - textWidth(right, e.codepage), y, right, e.codepage, fg);
    }
    if (e.attr & MIA_CHECKED) drawCheckMark(hps, r.xLeft + 6, (r.yBottom + r.yTop) / 2, fg);
    if (e.style & MIS_SUBMENU) drawSubmenuArrow(hps, r, fg);
    if (e.attr & MIA_FRAMED) drawRectOutline(hps, r, fg);
    e.drawnAttr = e.attr;
}

void paintMenu(HWND hwnd) {
    RECTL update;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &update);
    RECTL all;
    WinQueryWindowRect(hwnd, &all);
    fillRect(hps, all, SYSCLR_MENU);
    drawRectOutline(hps, all, SYSCLR_BUTTONDARK);
    if (MenuData* d = menuData(hwnd)) {
        for (size_t i = 0; i < d->items.size(); ++i) {
            RECTL hit;
            // Items outside the update rectangle are skipped, so their owner gets no WM_DRAWITEM
            // and their drawnAttr stays as it was.
            if (!WinIntersectRect(NULLHANDLE, &hit, &d->items[i].rect, &update)) continue;
            paintItem(hwnd, hps, d->items[i]);
            if (!(d = menuData(hwnd))) break; // the owner destroyed the menu
        }
    }
    // Reached after the early break too, since each WinBeginPaint needs its WinEndPaint.
    WinEndPaint(hps);
}

// The item is found by mi->id, and the high word of mp1 says whether submenus are searched.
// iPosition is not used, so the item keeps its place, and its text stays too.
MRESULT setItem(HWND hwnd, MPARAM mp1, const MENUITEM* mi) {
    if (!mi) return 0;
    Found f = findItem(hwnd, mi->id, SHORT2FROMMP(mp1) != 0);
    MenuEntry* e = entry(f);
    if (!e) return 0;
    e->style = mi->afStyle;
    e->attr = mi->afAttribute;
    e->hItem = mi->hItem;
    if (mi->hwndSubMenu != e->sub) {
        e->sub = mi->hwndSubMenu;
        if (e->sub) adoptSubmenu(f.menu, e->sub);
    }
    changed(f.menu);
    return MRFROMLONG(TRUE);
}

MRESULT insertItem(HWND hwnd, const MENUITEM* mi, PCSZ text) {
    MenuData* d = menuData(hwnd);
    if (!d || !mi) return MRFROMSHORT(MIT_ERROR);
    MenuEntry e;
    e.id = mi->id;
    e.style = mi->afStyle;
    e.attr = mi->afAttribute;
    e.hItem = mi->hItem;
    e.sub = (mi->afStyle & MIS_SUBMENU) ? mi->hwndSubMenu : NULLHANDLE;
    if (text && !(mi->afStyle & MIS_SEPARATOR)) e.text = text;
    // A negative position appends and one past the end is clamped: position 9 in a menu of 3 items
    // gives 3.
    size_t pos =
        mi->iPosition < 0 ? d->items.size() : std::min(size_t(mi->iPosition), d->items.size());
    // Inserting may move the whole vector, so MenuEntry pointers taken earlier must not be used
    // after this.
    d->items.insert(d->items.begin() + long(pos), std::move(e));
    if (d->items[pos].sub) adoptSubmenu(hwnd, d->items[pos].sub);
    changed(hwnd);
    return MRFROMSHORT(pos);
}

// The result counts the items left in hwnd itself, even when the item came out of a submenu.
MRESULT removeItem(HWND hwnd, MPARAM mp1, bool destroySub) {
    Found f = findItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
    MenuData* d = menuData(f.menu);
    if (!d) {
        MenuData* own = menuData(hwnd);
        return MRFROMSHORT(own ? own->items.size() : 0);
    }
    // The handle is copied first, because erasing the entry would lose it.
    HWND sub = d->items[size_t(f.index)].sub;
    d->items.erase(d->items.begin() + f.index);
    changed(f.menu);
    // MM_DELETEITEM destroys the submenu window, while MM_REMOVEITEM keeps it and clears its link
    // to the parent menu.
    if (sub) {
        if (destroySub)
            WinDestroyWindow(sub);
        else if (MenuData* s = menuData(sub))
            s->parentMenu = NULLHANDLE;
    }
    MenuData* own = menuData(hwnd);
    return MRFROMSHORT(own ? own->items.size() : 0);
}

// MM_QUERY*: what the menu holds.
MRESULT itemQuery(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case MM_QUERYITEM: {
        auto* mi = static_cast<MENUITEM*>(mp2);
        Found f = findItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
        MenuEntry* e = entry(f);
        if (!e || !mi) return 0;
        mi->iPosition = SHORT(f.index);
        mi->afStyle = e->style;
        mi->afAttribute = e->attr;
        mi->id = e->id;
        mi->hwndSubMenu = e->sub;
        mi->hItem = e->hItem;
        return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMCOUNT: {
        MenuData* d = menuData(hwnd);
        return MRFROMSHORT(d ? d->items.size() : 0);
    }
    case MM_ITEMIDFROMPOSITION: {
        MenuData* d = menuData(hwnd);
        SHORT pos = SHORT(SHORT1FROMMP(mp1));
        if (!d || pos < 0 || size_t(pos) >= d->items.size()) return MRFROMSHORT(MIT_ERROR);
        return MRFROMSHORT(d->items[size_t(pos)].id);
    }
    case MM_ITEMPOSITIONFROMID: {
        Found f = findItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
        return MRFROMSHORT(f.menu ? f.index : MIT_NONE);
    }
    case MM_QUERYITEMTEXT: {
        // Submenus are searched unconditionally, because the high word of mp1, a search flag in
        // other queries, carries the buffer size here.
        MenuEntry* e = entry(findItem(hwnd, SHORT1FROMMP(mp1), true));
        auto* buf = static_cast<char*>(mp2);
        SHORT cch = SHORT(SHORT2FROMMP(mp1));
        if (!e || !buf || cch <= 0) return 0;
        // cch counts the terminator, so "~Open" with cch 5 is cut to "~Ope" and 4 is returned. The
        // '~' is part of the text.
        size_t n = std::min(e->text.size(), size_t(cch - 1));
        std::memcpy(buf, e->text.data(), n);
        buf[n] = 0;
        return MRFROMSHORT(n);
    }
    case MM_QUERYITEMTEXTLENGTH: {
        MenuEntry* e = entry(findItem(hwnd, SHORT1FROMMP(mp1), true));
        // The length leaves out the terminator, so a buffer for MM_QUERYITEMTEXT needs one byte
        // more.
        return MRFROMSHORT(e ? e->text.size() : 0);
    }
    case MM_QUERYITEMATTR: {
        MenuEntry* e = entry(findItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0));
        return MRFROMSHORT(e ? (e->attr & SHORT1FROMMP(mp2)) : 0);
    }
    case MM_QUERYITEMRECT: {
        Found f = findItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
        auto* r = static_cast<PRECTL>(mp2);
        if (!f.menu || !r) return 0;
        // A menu changed while hidden has stale rectangles, so they are computed on demand. The
        // result is in the coordinates of the menu that holds the item, which may be a submenu of
        // hwnd.
        if (MenuData* d = menuData(f.menu); d && !d->laidOut) menuLayout(f.menu);
        // Looked up only after the layout, which can send messages to the owner and so make an
        // earlier pointer invalid.
        if (MenuEntry* e = entry(f)) *r = e->rect;
        return MRFROMLONG(TRUE);
    }
    case MM_QUERYSELITEMID: {
        MenuData* d = menuData(hwnd);
        int hot = menuHot(hwnd);
        return MRFROMSHORT(d && hot >= 0 ? d->items[size_t(hot)].id : USHORT(MIT_NONE));
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Items inserted, removed, changed or selected.
MRESULT itemChange(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case MM_INSERTITEM:
        return insertItem(hwnd, static_cast<const MENUITEM*>(mp1), static_cast<PCSZ>(mp2));
    case MM_DELETEITEM:
        return removeItem(hwnd, mp1, true);
    case MM_REMOVEITEM:
        return removeItem(hwnd, mp1, false);
    case MM_SETITEM:
        return setItem(hwnd, mp1, static_cast<const MENUITEM*>(mp2));
    case MM_SETITEMTEXT: {
        MenuEntry* e = entry(findItem(hwnd, SHORT1FROMMP(mp1), true));
        if (!e) return 0;
        e->text = mp2 ? static_cast<PCSZ>(mp2) : "";
        // The new text does not come from the template, so the item goes back to the process
        // codepage.
        e->codepage = 0;
        changed(findItem(hwnd, SHORT1FROMMP(mp1), true).menu);
        return MRFROMLONG(TRUE);
    }
    case MM_SETITEMHANDLE: {
        Found f = findItem(hwnd, SHORT1FROMMP(mp1), true);
        MenuEntry* e = entry(f);
        if (!e) return 0;
        e->hItem = reinterpret_cast<uintptr_t>(mp2);
        changed(f.menu);
        return MRFROMLONG(TRUE);
    }
    case MM_SETITEMATTR: {
        Found f = findItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
        MenuEntry* e = entry(f);
        if (!e) return 0;
        USHORT mask = SHORT1FROMMP(mp2), value = SHORT2FROMMP(mp2);
        // Only bits in the mask change. With attr 0110, mask 0010 and value 0000 the result is
        // 0100; value bits outside the mask are ignored.
        USHORT attr = USHORT((e->attr & ~mask) | (value & mask));
        if (attr != e->attr) {
            e->attr = attr;
            // A repaint of the one item is enough, since menuLayout sizes text items from their
            // style and text, not from their attributes.
            invalidateItem(f.menu, *e);
        }
        return MRFROMLONG(TRUE);
    }
    case MM_SELECTITEM: {
        Found f = findItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
        if (!f.menu) return 0;
        // The highlight moves within the menu that holds the item; other menus keep theirs. An id
        // that is not found changes nothing.
        menuSetHot(f.menu, f.index);
        return MRFROMLONG(TRUE);
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT EXPENTRY menuWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE:
        WinSetWindowPtr(hwnd, QWL_USER, new MenuData);
        return 0;
    case WM_DESTROY:
        // The tracker is told first, while menuData still returns this menu's items.
        popupMenuDestroyed(hwnd);
        delete dataOf(hwnd);
        // Clearing the pointer makes later menuData calls return null instead of the deleted
        // block.
        WinSetWindowPtr(hwnd, QWL_USER, nullptr);
        return 0;
    case WM_PAINT:
        paintMenu(hwnd);
        return 0;
    case WM_MOUSEMOVE:
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON2DOWN:
    case WM_BUTTON2UP:
    case WM_BUTTON3DOWN:
    case WM_BUTTON3UP:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON2DBLCLK:
    case WM_BUTTON3DBLCLK:
    case WM_CHAR:
        // The tracker has first call on mouse and key input; what it does not take gets the
        // default handling.
        if (popupInput(hwnd, msg, mp1, mp2)) return MRFROMLONG(TRUE);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case MM_INSERTITEM:
    case MM_DELETEITEM:
    case MM_REMOVEITEM:
    case MM_SETITEM:
    case MM_SETITEMTEXT:
    case MM_SETITEMHANDLE:
    case MM_SETITEMATTR:
    case MM_SELECTITEM:
        return itemChange(hwnd, msg, mp1, mp2);
    case MM_QUERYITEM:
    case MM_QUERYITEMCOUNT:
    case MM_ITEMIDFROMPOSITION:
    case MM_ITEMPOSITIONFROMID:
    case MM_QUERYITEMTEXT:
    case MM_QUERYITEMTEXTLENGTH:
    case MM_QUERYITEMATTR:
    case MM_QUERYITEMRECT:
    case MM_QUERYSELITEMID:
        return itemQuery(hwnd, msg, mp1, mp2);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
} // namespace

MenuData* menuData(HWND hwnd) {
    char cls[8];
    // WC_MENU is a predefined class whose name reads back as "#4". The test keeps dataOf from
    // casting the window pointer of some other class.
    if (!hwnd || WinQueryClassName(hwnd, sizeof cls, cls) <= 0 || std::strcmp(cls, "#4") != 0)
        return nullptr;
    return dataOf(hwnd);
}

HWND menuNotifyTarget(HWND hwnd) {
    // The limit ends the climb even if the parent links form a ring. The result is then null, as
    // it is when a link leads to a window that is no longer a menu.
    for (int depth = 0; depth < 64; ++depth) {
        MenuData* d = menuData(hwnd);
        if (!d) return NULLHANDLE;
        if (!d->parentMenu) return WinQueryWindow(hwnd, QW_OWNER);
        hwnd = d->parentMenu;
    }
    return NULLHANDLE;
}

// Items go down in columns: a new one starts at an item styled MIS_BREAK and
// wherever the next item would make the menu taller than the screen, so a
// long menu (many languages) is never cut off. Columns share one width.
void menuLayout(HWND hwnd) {
    MenuData* d = menuData(hwnd);
    if (!d) return;
    std::vector<SIZEL> sizes;
    for (size_t i = 0; i < d->items.size(); ++i) {
        // A copy, because the owner may change the items while it answers WM_MEASUREITEM.
        MenuEntry e = d->items[i];
        SIZEL s{0, textItemHeight()};
        if (e.style & MIS_SEPARATOR) {
            s.cy = kSeparator;
        } else if (e.style & MIS_OWNERDRAW) {
            OWNERITEM oi = ownerItem(hwnd, e);
            // Zeroed so that a size the owner does not set reads as 0 below.
            oi.rclItem = RECTL{0, 0, 0, 0};
            HWND target = menuNotifyTarget(hwnd);
            MRESULT r = target ? WinSendMsg(target, WM_MEASUREITEM,
                                            MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)), &oi)
                               : 0;
            // The owner may have destroyed the menu or removed items. The function then leaves
            // with laidOut not set, so a later call can measure afresh.
            if (!(d = menuData(hwnd)) || i >= d->items.size()) return;
            s.cx = oi.rclItem.xRight - oi.rclItem.xLeft;
            s.cy = oi.rclItem.yTop - oi.rclItem.yBottom;
            // The height comes from the rectangle, or else from the message result, or else from
            // the text item height.
            if (s.cy <= 0) s.cy = SHORT(SHORT1FROMMR(r));
            if (s.cy <= 0) s.cy = textItemHeight();
        } else {
            std::string shown = parseMnemonic(e.text, e.codepage).shown;
            size_t tab = shown.find('\t');
            LONG w = textWidth(shown.substr(0, tab), e.codepage);
            if (tab != std::string::npos) w += 32 + textWidth(shown.substr(tab + 1), e.codepage);
            // A label of 60 pels and a hint of 40 give w = 60 + 32 + 40 = 132 and a width of 24 +
            // 132 + 32 = 188.
            s.cx = kTextX + w + 32;
        }
        sizes.push_back(s);
    }

    constexpr LONG kEdge = kBorder + kInset;
    // Without a core there is no screen height to ask for; room 0 then turns off the height limit.
    const LONG room = core() ? WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - 2 * kEdge : 0;
    std::vector<int> column(sizes.size()); // each item's column
    std::vector<LONG> used(1, 0);          // the height taken in each column
    LONG itemWidth = kMinWidth - 2 * kEdge;
    for (size_t i = 0; i < sizes.size(); ++i) {
        // A break on the first item is ignored, since it would leave an empty column before it.
        bool wanted = (d->items[i].style & MIS_BREAK) && i > 0;
        // An item taller than the screen does not leave an empty column either, as the current one
        // must already hold something. With room 100 and items of 40, the third would reach 120
        // and starts a new column.
        bool full = room > 0 && used.back() > 0 && used.back() + sizes[i].cy > room;
        if (wanted || full) used.push_back(0);
        column[i] = int(used.size() - 1);
        used.back() += sizes[i].cy;
        itemWidth = std::max(itemWidth, sizes[i].cx);
    }
    LONG width = LONG(used.size()) * itemWidth + 2 * kEdge;
    LONG height = *std::max_element(used.begin(), used.end()) + 2 * kEdge;
    // Window y grows upward, so each column is filled from its top down. Two items of 24 give
    // height 58 and a first top of 53; their rectangles span 29 to 53 and 5 to 29.
    std::vector<LONG> top(used.size(), height - kEdge);
    for (size_t i = 0; i < d->items.size() && i < sizes.size(); ++i) {
        LONG x = kEdge + column[i] * itemWidth;
        LONG& y = top[size_t(column[i])];
        d->items[i].rect = RECTL{x, y - sizes[i].cy, x + itemWidth, y};
        y -= sizes[i].cy;
    }
    // Set before the resize, so that an MM_QUERYITEMRECT arriving during it does not start another
    // layout.
    d->laidOut = true;
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    if (swp.cx != width || swp.cy != height)
        WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, width, height, SWP_SIZE);
}

int menuItemAt(HWND hwnd, POINTL pt) {
    MenuData* d = menuData(hwnd);
    if (!d) return -1;
    for (size_t i = 0; i < d->items.size(); ++i) {
        const RECTL& r = d->items[i].rect;
        // The right and top edges are excluded, so a point on the edge between two items belongs
        // to just one. Separators and disabled items are returned as well; menuItemSelectable
        // tells them apart.
        if (pt.x >= r.xLeft && pt.x < r.xRight && pt.y >= r.yBottom && pt.y < r.yTop) return int(i);
    }
    return -1;
}

int menuHot(HWND hwnd) {
    MenuData* d = menuData(hwnd);
    if (!d) return -1;
    for (size_t i = 0; i < d->items.size(); ++i)
        if (d->items[i].attr & MIA_HILITED) return int(i);
    return -1;
}

// An index that matches no item, such as -1, clears the highlight. Only items whose state changes
// are repainted: going from 2 to 3 redraws those two.
void menuSetHot(HWND hwnd, int index) {
    MenuData* d = menuData(hwnd);
    if (!d) return;
    for (size_t i = 0; i < d->items.size(); ++i) {
        MenuEntry& e = d->items[i];
        bool want = int(i) == index;
        if (bool(e.attr & MIA_HILITED) == want) continue;
        e.attr = USHORT(want ? (e.attr | MIA_HILITED) : (e.attr & ~MIA_HILITED));
        invalidateItem(hwnd, e);
    }
}

bool menuItemSelectable(const MenuEntry& e) {
    return !(e.style & MIS_SEPARATOR) && !(e.attr & MIA_DISABLED);
}

void registerMenuClass() {
    registerClass(WC_MENU, menuWndProc, CS_SAVEBITS, 4);
}

} // namespace pm
