// Windows: creation and destruction, relations, window words, text, enabling.
#include "core/core.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace pm {

// Windows live in the core's handle table and refer to parents, owners and children by handle, not
// by pointer. Creation adds the record, links it among its siblings, gives desktop children a
// native window and then sends WM_CREATE; destruction sends WM_DESTROY, destroys children and
// owned windows, and unlinks the record last. Window procedures run in the middle of both and may
// destroy the window, so pointers are fetched again through peekWindow after such calls. The query
// and set calls work on the same records.
bool isDesktop(HWND hwnd) {
    return hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT;
}

// Records no error, so it suits walks and checks where a missing window is normal; findWindow is
// the variant for API calls that must report it.
Window* peekWindow(HWND hwnd) {
    Core* c = core();
    return c ? c->windows.get(hwnd) : nullptr;
}

Window* findWindow(HWND hwnd) {
    Window* w = peekWindow(hwnd);
    if (!w) fail(PMERR_INVALID_HWND);
    return w;
}

// Behind `behind` among its siblings; at the top when it is HWND_TOP or no sibling.
void insertSibling(std::vector<HWND>& list, HWND hwnd, HWND behind) {
    auto pos = list.begin();
    if (behind == HWND_BOTTOM) {
        pos = list.end();
    } else if (behind != HWND_TOP && behind != NULLHANDLE) {
        auto it = std::find(list.begin(), list.end(), behind);
        // Lists run from top to bottom: with A, B and behind equal to A, the result is A, new, B.
        if (it != list.end()) pos = it + 1;
    }
    list.insert(pos, hwnd);
}

// The pointer refers to the live list, so it must not be kept across calls that may destroy the
// parent. It is null when the parent is gone.
std::vector<HWND>* childList(HWND parent) {
    Core* c = core();
    if (parent == HWND_DESKTOP) return &c->desktopChildren;
    if (parent == HWND_OBJECT) return &c->objectChildren;
    Window* w = peekWindow(parent);
    return w ? &w->children : nullptr;
}

// A window directly under the desktop or the object window is its own top level. A broken parent
// chain gives NULLHANDLE.
HWND topLevelOf(HWND hwnd) {
    Window* w = peekWindow(hwnd);
    while (w && !isDesktop(w->parent))
        w = peekWindow(w->parent);
    return w ? w->hwnd : NULLHANDLE;
}

// Each position is relative to its parent, so the offsets add up: a child at 10,20 in a top-level
// window at 100,200 gives 110,220.
POINTL desktopOrigin(const Window* w) {
    POINTL p{0, 0};
    while (w) {
        p.x += w->x;
        p.y += w->y;
        w = isDesktop(w->parent) ? nullptr : peekWindow(w->parent);
    }
    return p;
}

// Every ancestor must have WS_VISIBLE and the chain must end at the desktop; windows under
// HWND_OBJECT never count as showing.
bool isVisibleChain(const Window* w) {
    while (w) {
        if (!(w->style & WS_VISIBLE)) return false;
        if (w->parent == HWND_OBJECT) return false;
        if (w->parent == HWND_DESKTOP) return true;
        w = peekWindow(w->parent);
    }
    return false;
}

void releaseNative(Window* w) {
    Core* c = core();
    if (!w->native) return;
    // The task entry is removed by native id, so this comes before that native window is destroyed
    // and the id is cleared.
    if (w->taskEntry) c->backend->removeTaskEntry(w->native);
    w->taskEntry = false;
    c->backend->destroyWindow(w->native);
    c->ourByNative.erase(w->native);
    w->native = 0;
}

namespace {
std::string classKey(PCSZ name) {
    auto v = reinterpret_cast<uintptr_t>(name);
    // A value with 0xffff in its upper half is a number, not a pointer, and must not be read as
    // text. 0xffff0003 becomes "#3", the same key as the string "#3".
    if (v <= 0xffffffffu && (v >> 16) == 0xffff) {
        std::string key(1, '#');
        key += std::to_string(v & 0xffff);
        return key;
    }
    return name;
}

// Removes a window that never finished creation or has been destroyed.
void unlinkWindow(Window* w) {
    Core* c = core();
    HWND hwnd = w->hwnd;
    w->invalid = false;
    if (auto* list = childList(w->parent))
        list->erase(std::remove(list->begin(), list->end(), hwnd), list->end());
    // Timers, queued messages, input state and paint spaces refer to the window by handle, so they
    // are dropped before the handle leaves the table.
    dropTimers(hwnd);
    purgeMessages(hwnd);
    forgetInputWindow(hwnd);
    dropPaintSpaces(hwnd);
    releaseNative(w);
    // This comes last because the steps above still read w. Callers must not use w after this
    // function.
    c->windows.take(hwnd);
}

bool systemClass(const WindowClass& cls) {
    return !cls.name.empty() && cls.name[0] == '#';
}

// A desktop-level window that makes desktop-level windows with its own owner
// while it is being created has made pieces of one picture (a shaped window
// and its regions, say): they move, show and stack together, and the display
// may show them as one native window. Platform controls never group.
NativeId pictureFor(HWND owner, const WindowClass& cls) {
    Core* c = core();
    if (!owner || systemClass(cls)) return 0;
    // Searched from the innermost creation outwards, so with nested creations the nearest fitting
    // maker supplies the native window.
    for (auto it = c->creating.rbegin(); it != c->creating.rend(); ++it) {
        Window* maker = peekWindow(*it);
        if (maker && maker->parent == HWND_DESKTOP && maker->owner == owner &&
            !systemClass(*maker->cls))
            return maker->native;
    }
    return 0;
}

void destroyDependents(HWND hwnd) {
    Core* c = core();
    if (Window* w = peekWindow(hwnd)) {
        // A copy is needed because each destroyed child erases itself from w->children.
        std::vector<HWND> kids = w->children;
        for (HWND k : kids)
            WinDestroyWindow(k);
    }
    // Handles are collected first because destroying a window changes the table being walked. One
    // that disappears along with an earlier one simply fails its lookup.
    std::vector<HWND> owned;
    c->windows.forEach([&](LHANDLE h, Window& o) {
        if (o.owner == hwnd && !o.destroying) owned.push_back(h);
    });
    for (HWND o : owned)
        WinDestroyWindow(o);
}
} // namespace

// The shared pointer lets existing windows keep their class after the name is registered again.
std::shared_ptr<WindowClass> findClass(PCSZ name) {
    if (!name) return nullptr;
    auto it = core()->classes.find(classKey(name));
    return it == core()->classes.end() ? nullptr : it->second;
}

} // namespace pm

using namespace pm;

extern "C" BOOL APIENTRY WinRegisterClass(HAB hab, PCSZ name, PFNWP proc, ULONG style, ULONG cb) {
    Core* c = core();
    if (!c || hab != c->hab) {
        fail(PMERR_INVALID_HAB);
        return FALSE;
    }
    // The emptiness test reads the name only when its value is above 32 bits, so a numeric class
    // name is never dereferenced.
    if (!name || (reinterpret_cast<uintptr_t>(name) > 0xffffffffu && !*name) || cb > 1024) {
        fail(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = classKey(name);
    cls->proc = proc;
    cls->style = style;
    cls->cbWindowData = cb;
    c->classes[cls->name] = cls; // a new registration serves windows created from now on
    return TRUE;
}

// The display has to know before the pointer comes which of our windows let
// the mouse through, so a top-level window of a CS_HITTEST class is asked once,
// when it is made, at its centre: HT_TRANSPARENT there makes the whole window
// transparent to the mouse, and presses over it go to the window under it.
static void askMouseThrough(Window* w) {
    MRESULT hit = sendMessage(w, WM_HITTEST, MPFROM2SHORT(SHORT(w->cx / 2), SHORT(w->cy / 2)), 0);
    if (SHORT(SHORT1FROMMR(hit)) == HT_TRANSPARENT && (w = peekWindow(w->hwnd)))
        core()->backend->setMouseThrough(w->native, true);
}

extern "C" HWND APIENTRY WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName,
                                         ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy,
                                         HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                                         PVOID pCtlData, PVOID pPresParams) {
    Core* c = core();
    if (!c) {
        fail(PMERR_NO_MSG_QUEUE);
        return NULLHANDLE;
    }
    // The desktop and object handles are not table entries to look up, so they are let through
    // before findWindow.
    if (!isDesktop(hwndParent) && !findWindow(hwndParent)) return NULLHANDLE;
    if (hwndOwner && !isDesktop(hwndOwner) && !findWindow(hwndOwner)) return NULLHANDLE;
    if (isDesktop(hwndOwner)) hwndOwner = NULLHANDLE;
    auto cls = findClass(pszClass);
    if (!cls) {
        fail(PMERR_INVALID_WINDOW_CLASS);
        return NULLHANDLE;
    }
    auto obj = std::make_unique<Window>();
    // Ownership moves into the handle table below; this raw pointer is good only while the entry
    // stays there.
    Window* w = obj.get();
    w->cls = cls;
    w->proc = cls->proc;
    w->parent = hwndParent;
    w->owner = hwndOwner;
    // WS_VISIBLE is held back so that the window is not treated as showing during WM_CREATE and
    // WM_SIZE; WinShowWindow is called for it at the end.
    w->style = (flStyle & ~WS_VISIBLE) |
               (cls->style &
                (CS_CLIPCHILDREN | CS_CLIPSIBLINGS | CS_PARENTCLIP | CS_SAVEBITS | CS_SYNCPAINT));
    w->id = id & 0xffff;
    w->x = x;
    w->y = y;
    w->cx = std::max<LONG>(cx, 0);
    w->cy = std::max<LONG>(cy, 0);
    // Window data is counted in bytes but kept in one cell per four bytes, rounded up: 5 bytes
    // give (5 + 3) / 4 = 2 cells. A cell is pointer-sized, so it can hold a full pointer.
    w->words.assign((cls->cbWindowData + 3) / 4, 0);
    if (pszName) w->text = pszName;
    HWND hwnd = c->windows.add(std::move(obj));
    if (!hwnd) {
        fail(PMERR_INSUFFICIENT_MEMORY);
        return NULLHANDLE;
    }
    w->hwnd = hwnd;
    insertSibling(*childList(hwndParent), hwnd, hwndInsertBehind);
    // Only direct children of the desktop get a native window. It is mapped back to our handle
    // before WM_CREATE runs.
    if (hwndParent == HWND_DESKTOP) {
        w->native = c->backend->createWindow(frameNativeKind(*cls, pCtlData), w->text,
                                             pictureFor(hwndOwner, *cls));
        c->ourByNative[w->native] = hwnd;
        sizeSurface(w);
    }

    // The procedure sees the caller's own values: the id is not cut to 16 bits, negative sizes are
    // not raised to 0, and flStyle still carries WS_VISIBLE.
    CREATESTRUCT cs{};
    cs.pPresParams = pPresParams;
    cs.pCtlData = pCtlData;
    cs.id = id;
    cs.hwndInsertBehind = hwndInsertBehind;
    cs.hwndOwner = hwndOwner;
    cs.cx = cx;
    cs.cy = cy;
    cs.x = x;
    cs.y = y;
    cs.flStyle = flStyle;
    cs.pszText = const_cast<PSZ>(pszName);
    cs.pszClass = const_cast<PSZ>(pszClass);
    cs.hwndParent = hwndParent;
    // While WM_CREATE runs, pictureFor can find this window as the maker of others. It is popped
    // straight after, so later creations do not join it through this list.
    c->creating.push_back(hwnd);
    MRESULT refused = sendMessage(w, WM_CREATE, pCtlData, &cs);
    c->creating.pop_back();
    // The procedure may have destroyed its own window during WM_CREATE, which counts as a failed
    // creation.
    w = peekWindow(hwnd);
    if (!w) {
        fail(PMERR_WINDOW_CREATE_FAILED);
        return NULLHANDLE;
    }
    if (refused) {
        // The procedure refused: undo without WM_DESTROY, since it never set up.
        w->destroying = true;
        // The destroying flag is already set, so a dependent's procedure that calls
        // WinDestroyWindow on this window gets TRUE at once and does not start a second teardown.
        destroyDependents(hwnd);
        if ((w = peekWindow(hwnd))) unlinkWindow(w);
        fail(PMERR_WINDOW_CREATE_FAILED);
        return NULLHANDLE;
    }
    w->created = true;
    // Sent only if there is some size to report; the old size is given as 0,0.
    if (w->cx || w->cy) sendMessage(w, WM_SIZE, MPFROM2SHORT(0, 0), MPFROM2SHORT(w->cx, w->cy));
    if ((w = peekWindow(hwnd)) && w->native && (cls->style & CS_HITTEST)) askMouseThrough(w);
    if ((flStyle & WS_VISIBLE) && peekWindow(hwnd)) WinShowWindow(hwnd, TRUE);
    // WM_SIZE, the hit test and showing can each run code that destroys the window, so the handle
    // is returned only if it still resolves.
    return peekWindow(hwnd) ? hwnd : NULLHANDLE;
}

extern "C" BOOL APIENTRY WinDestroyWindow(HWND hwnd) {
    Core* c = core();
    if (!c) return FALSE;
    Window* w = findWindow(hwnd);
    if (!w) return FALSE;
    // A nested call, for example from the WM_DESTROY handler, succeeds without doing anything.
    if (w->destroying) return TRUE;
    w->destroying = true;
    // Visibility, parent and area are saved now because the record is gone by the time the parent
    // is invalidated.
    bool wasShowing = isVisibleChain(w);
    HWND parent = w->parent;
    // In the parent's coordinates: a window at 10,20 of size 30 by 40 gives the rectangle
    // 10,20,40,60.
    RECTL area{w->x, w->y, w->x + w->cx, w->y + w->cy};
    // The window hears WM_DESTROY before its children are destroyed, so its procedure can still
    // reach them.
    sendMessage(w, WM_DESTROY, 0, 0);
    destroyDependents(hwnd);
    if (!(w = peekWindow(hwnd))) return TRUE;
    unlinkWindow(w);
    // A child leaves a hole in its parent that must be painted.
    if (wasShowing && !isDesktop(parent))
        if (Window* p = peekWindow(parent)) invalidateWindow(p, &area, true);
    return TRUE;
}

extern "C" PFNWP APIENTRY WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
    Window* w = findWindow(hwnd);
    if (!w) return nullptr;
    if (!pfnwp) {
        fail(PMERR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only this window changes, not its class. The old procedure is returned so that the new one
    // can pass messages on to it.
    PFNWP old = w->proc;
    w->proc = pfnwp;
    return old;
}

extern "C" BOOL APIENTRY WinIsWindow(HAB, HWND hwnd) {
    if (!core()) return FALSE;
    if (peekWindow(hwnd)) return TRUE;
    if (Foreign* f = findForeign(hwnd)) {
        ForeignInfo info;
        // The display is asked whether another application's window still exists; if not, its
        // entry is dropped so that the handle stops resolving.
        if (core()->backend->foreignInfo(f->native, info)) return TRUE;
        dropForeign(f->native);
    }
    return FALSE;
}

extern "C" HAB APIENTRY WinQueryAnchorBlock(HWND hwnd) {
    Core* c = core();
    if (!c) return NULLHANDLE;
    if (isDesktop(hwnd) || peekWindow(hwnd) || findForeign(hwnd)) return c->hab;
    fail(PMERR_INVALID_HWND);
    return NULLHANDLE;
}

extern "C" BOOL APIENTRY WinQueryWindowProcess(HWND hwnd, PPID ppid, PTID ptid) {
    if (!core() || !peekWindow(hwnd)) return FALSE;
    if (ppid) *ppid = PID(getpid());
    if (ptid) *ptid = 1; // one thread runs the windows
    return TRUE;
}

extern "C" HWND APIENTRY WinQueryDesktopWindow(HAB, HDC) {
    return HWND_DESKTOP;
}
extern "C" HWND APIENTRY WinQueryObjectWindow(HWND) {
    return HWND_OBJECT;
}

// Another application's window has no siblings of ours: the display says
// what lies right above it (one of ours, or another application's).
static HWND foreignAbove(const Foreign& f) {
    Core* c = core();
    NativeId above = c->backend->windowAbove(f.native);
    if (!above) return NULLHANDLE;
    // One of our own windows must come back under its own handle, so the native map is tried
    // before a foreign handle is made.
    if (auto it = c->ourByNative.find(above); it != c->ourByNative.end()) return it->second;
    return foreignHandle(above);
}

extern "C" HWND APIENTRY WinQueryWindow(HWND hwnd, LONG cmd) {
    if (Foreign* f = findForeign(hwnd); f && cmd == QW_PREV) return foreignAbove(*f);
    Window* w = findWindow(hwnd);
    if (!w) return NULLHANDLE;
    std::vector<HWND>* sib = childList(w->parent);
    // Without a sibling list pos is an empty iterator, so the cases below test sib before they
    // look at pos.
    auto pos = sib ? std::find(sib->begin(), sib->end(), hwnd) : std::vector<HWND>::iterator{};
    switch (cmd) {
    case QW_PARENT:
        return w->parent;
    case QW_OWNER:
    case QW_FRAMEOWNER:
        return w->owner;
    case QW_NEXT:
        // The list runs from top to bottom, so next is the sibling just below and previous the one
        // just above.
        return (sib && pos != sib->end() && pos + 1 != sib->end()) ? *(pos + 1) : NULLHANDLE;
    case QW_PREV:
        return (sib && pos != sib->end() && pos != sib->begin()) ? *(pos - 1) : NULLHANDLE;
    case QW_TOP:
        return w->children.empty() ? NULLHANDLE : w->children.front();
    case QW_BOTTOM:
        return w->children.empty() ? NULLHANDLE : w->children.back();
    default:
        fail(PMERR_INVALID_PARAMETER);
        return NULLHANDLE;
    }
}

extern "C" HWND APIENTRY WinWindowFromID(HWND hwndParent, ULONG id) {
    if (!core()) return NULLHANDLE;
    if (!isDesktop(hwndParent) && !findWindow(hwndParent)) return NULLHANDLE;
    // Siblings are searched from the top, so the topmost wins among equal ids. Ids are compared on
    // 16 bits: 0x10005 finds a window with id 5.
    for (HWND h : *childList(hwndParent))
        if (Window* w = peekWindow(h); w && w->id == (id & 0xffff)) return h;
    return NULLHANDLE;
}

extern "C" BOOL APIENTRY WinSetOwner(HWND hwnd, HWND hwndNewOwner) {
    Window* w = findWindow(hwnd);
    if (!w) return FALSE;
    if (hwndNewOwner && !isDesktop(hwndNewOwner) && !findWindow(hwndNewOwner)) return FALSE;
    // As at creation, the desktop as owner is stored as no owner.
    w->owner = isDesktop(hwndNewOwner) ? NULLHANDLE : hwndNewOwner;
    return TRUE;
}

namespace {
uintptr_t* wordCell(Window* w, LONG index, int bytes) {
    // The index is a byte offset, and the value must fit inside one four-byte slot. Two bytes at
    // index 6 fit (2 + 2 = 4); four bytes there do not (2 + 4 = 6).
    if (index < 0 || index % 4 + bytes > 4 || size_t(index / 4) >= w->words.size()) {
        fail(PMERR_INVALID_PARAMETER);
        return nullptr;
    }
    return &w->words[size_t(index / 4)];
}
} // namespace

extern "C" ULONG APIENTRY WinQueryWindowULong(HWND hwnd, LONG index) {
    Window* w = findWindow(hwnd);
    if (!w) return 0;
    if (index == QWL_STYLE) return w->style;
    if (index == QWL_HMQ) return core()->hmq;
    uintptr_t* cell = wordCell(w, index, 4);
    // 0 is returned both for a bad index and for a stored zero; only the recorded error tells them
    // apart.
    return cell ? ULONG(*cell) : 0;
}

extern "C" BOOL APIENTRY WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) {
    Window* w = findWindow(hwnd);
    if (!w) return FALSE;
    if (index == QWL_STYLE) {
        // Just the stored bits are replaced; no message is sent from here.
        w->style = ul;
        return TRUE;
    }
    uintptr_t* cell = wordCell(w, index, 4);
    if (!cell) return FALSE;
    *cell = ul;
    return TRUE;
}

extern "C" USHORT APIENTRY WinQueryWindowUShort(HWND hwnd, LONG index) {
    Window* w = findWindow(hwnd);
    if (!w) return 0;
    if (index == QWS_ID) return USHORT(w->id);
    uintptr_t* cell = wordCell(w, index, 2);
    // At index 6 the shift is 16, so a cell holding 0x12345678 yields 0x1234.
    return cell ? USHORT(*cell >> (8 * (index % 4))) : 0;
}

extern "C" BOOL APIENTRY WinSetWindowUShort(HWND hwnd, LONG index, USHORT us) {
    Window* w = findWindow(hwnd);
    if (!w) return FALSE;
    if (index == QWS_ID) {
        w->id = us;
        return TRUE;
    }
    uintptr_t* cell = wordCell(w, index, 2);
    if (!cell) return FALSE;
    // Only the addressed 16 bits are replaced, so the neighbouring half of the cell survives.
    int shift = 8 * (index % 4);
    *cell = (*cell & ~(uintptr_t(0xffff) << shift)) | (uintptr_t(us) << shift);
    return TRUE;
}

extern "C" PVOID APIENTRY WinQueryWindowPtr(HWND hwnd, LONG index) {
    Window* w = findWindow(hwnd);
    if (!w) return nullptr;
    if (index == QWP_PFNWP) return reinterpret_cast<PVOID>(w->proc);
    uintptr_t* cell = wordCell(w, index, 4);
    // A pointer counts as four bytes of window data whatever its real size. The whole cell is
    // read, so pointers at indexes 0 and 4 do not overlap.
    return cell ? reinterpret_cast<PVOID>(*cell) : nullptr;
}

extern "C" BOOL APIENTRY WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
    Window* w = findWindow(hwnd);
    if (!w) return FALSE;
    if (index == QWP_PFNWP) {
        if (!p) return FALSE;
        w->proc = reinterpret_cast<PFNWP>(p);
        return TRUE;
    }
    uintptr_t* cell = wordCell(w, index, 4);
    if (!cell) return FALSE;
    *cell = reinterpret_cast<uintptr_t>(p);
    return TRUE;
}

extern "C" BOOL APIENTRY WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask) {
    Window* w = findWindow(hwnd);
    if (!w) return FALSE;
    ULONG v = WinQueryWindowULong(hwnd, index);
    // Only bits in the mask change: old 0xF0, mask 0x3C and data 0x0C give 0xC0 | 0x0C = 0xCC.
    return WinSetWindowULong(hwnd, index, (v & ~flMask) | (flData & flMask));
}

extern "C" BOOL APIENTRY WinSetWindowText(HWND hwnd, PCSZ pszText) {
    Window* w = findWindow(hwnd);
    if (!w) return FALSE;
    WNDPARAMS wp{};
    wp.fsStatus = WPM_TEXT | WPM_CCHTEXT;
    wp.pszText = const_cast<PSZ>(pszText ? pszText : "");
    wp.cchText = ULONG(std::strlen(wp.pszText));
    // The text is not stored here: the window procedure receives the request, and its answer
    // decides the result. A null text is sent as an empty string.
    return sendMessage(w, WM_SETWINDOWPARAMS, &wp, 0) ? TRUE : FALSE;
}

extern "C" LONG APIENTRY WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer) {
    if (!core()) return 0;
    std::string text;
    if (Window* w = peekWindow(hwnd)) {
        text = w->text;
    } else if (Foreign* f = findForeign(hwnd)) {
        ForeignInfo info;
        // The title has to be requested before the call, since the other foreignInfo caller here
        // leaves it out.
        info.withTitle = true;
        if (!core()->backend->foreignInfo(f->native, info)) {
            dropForeign(f->native);
            fail(PMERR_INVALID_HWND);
            return 0;
        }
        text = info.title;
    } else {
        fail(PMERR_INVALID_HWND);
        return 0;
    }
    if (!pchBuffer || cchBufferMax <= 0) return 0;
    // One byte is kept for the terminator: with a buffer of 5, "window" is cut to "wind" and 4 is
    // returned.
    size_t n = std::min(text.size(), size_t(cchBufferMax - 1));
    std::memcpy(pchBuffer, text.data(), n);
    pchBuffer[n] = 0;
    return LONG(n);
}

extern "C" LONG APIENTRY WinQueryWindowTextLength(HWND hwnd) {
    Window* w = findWindow(hwnd);
    return w ? LONG(w->text.size()) : 0;
}

extern "C" LONG APIENTRY WinQueryClassName(HWND hwnd, LONG cchMax, PCH pch) {
    Window* w = findWindow(hwnd);
    if (!w || !pch || cchMax <= 0) return 0;
    size_t n = std::min(w->cls->name.size(), size_t(cchMax - 1));
    std::memcpy(pch, w->cls->name.data(), n);
    pch[n] = 0;
    return LONG(n);
}

extern "C" BOOL APIENTRY WinEnableWindow(HWND hwnd, BOOL fEnable) {
    Window* w = findWindow(hwnd);
    if (!w) return FALSE;
    // This holds whether the window was enabled, so WM_ENABLE goes out only on a real change. The
    // style is updated first, and the procedure already sees the new state.
    bool was = !(w->style & WS_DISABLED);
    if (fEnable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    if (was != bool(fEnable)) {
        // A window being disabled gives up its input state before it is told.
        if (!fEnable) forgetInputWindow(hwnd);
        sendMessage(w, WM_ENABLE, MPFROMSHORT(fEnable ? TRUE : FALSE), 0);
    }
    return TRUE;
}

extern "C" BOOL APIENTRY WinIsWindowEnabled(HWND hwnd) {
    Window* w = findWindow(hwnd);
    return w && !(w->style & WS_DISABLED);
}
