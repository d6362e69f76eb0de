// The dialog manager: dialogs from templates (a frame subclassed with the
// dialog procedure, its controls as children), the modal loop of
// WinProcessDlg, and WinDefDlgProc's keyboard interface.
#include "controls/controls.h"
#include "controls/dialog_internal.h"

#include "common/error.h"
#include "core/core.h"
#include "dos/resources.h"

#include <pm/dlg.h>
#include <pm/menu.h>
#include <pm/resdata.h>

#include <algorithm>
#include <map>
#include <memory>

namespace pm {
namespace {
// The state of each dialog, keyed by its frame window. Entries are shared pointers because
// WinCreateDlg and WinProcessDlg go on using the state after WM_DESTROY may have erased the entry.
std::map<HWND, std::shared_ptr<DialogState>>& dialogs() {
    static std::map<HWND, std::shared_ptr<DialogState>> d;
    return d;
}

// Item 0 must be the frame itself; the controls follow from item 1. The class is compared as a
// pointer value, not as text, and cb must match this build's structure size.
bool validTemplate(const DLGTEMPLATE* t) {
    return t && t->cb == sizeof(DLGTEMPLATE) && t->cItems >= 1 && t->aItems &&
           t->aItems[0].pszClass == WC_FRAME;
}

// Texts in the template's codepage are kept as they are when it is the
// process codepage or plain ASCII; anything else is converted.
std::string templateText(PCSZ text) {
    return text ? std::string(text) : std::string();
}

// For a window that is not of the button class this gives all ones, which equals none of the kinds
// it is compared with.
ULONG buttonKind(HWND hwnd) {
    char cls[8];
    if (WinQueryClassName(hwnd, sizeof cls, cls) <= 0 || std::string(cls) != "#3") return ~ULONG(0);
    return WinQueryWindowULong(hwnd, QWL_STYLE) & BS_PRIMARYSTYLES;
}

bool isPushButton(HWND hwnd) {
    ULONG k = buttonKind(hwnd);
    return k == BS_PUSHBUTTON || k == BS_USERBUTTON;
}

bool canFocus(HWND hwnd) {
    return WinIsWindowVisible(hwnd) && WinIsWindowEnabled(hwnd);
}

// Takes a snapshot from the top of the z-order down, which is template order because WinCreateDlg
// adds each control at the bottom. Working on a copy keeps a loop steady when the messages it
// sends rearrange the windows.
std::vector<HWND> controlsOf(HWND dlg) {
    std::vector<HWND> out;
    for (HWND h = WinQueryWindow(dlg, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT))
        out.push_back(h);
    return out;
}

HWND defaultButton(HWND dlg) {
    for (HWND h : controlsOf(dlg))
        if (isPushButton(h) && (WinQueryWindowULong(h, QWL_STYLE) & BS_DEFAULT)) return h;
    return NULLHANDLE;
}

// A control that can take the focus but is no tab stop is chosen only when no usable tab stop
// exists.
HWND firstTabStop(HWND dlg) {
    for (HWND h : controlsOf(dlg))
        if ((WinQueryWindowULong(h, QWL_STYLE) & WS_TABSTOP) && canFocus(h)) return h;
    for (HWND h : controlsOf(dlg))
        if (canFocus(h)) return h;
    return NULLHANDLE;
}

// The control that holds the focus, if it is one of the dialog's.
HWND focusedControl(HWND dlg) {
    // The focus may be in a window nested inside a control, so this climbs until it reaches a
    // direct child of the dialog. Meeting the desktop or the object window first means the focus
    // is elsewhere, or on the dialog itself.
    HWND f = WinQueryFocus(HWND_DESKTOP);
    while (f && WinQueryWindow(f, QW_PARENT) != dlg) {
        HWND p = WinQueryWindow(f, QW_PARENT);
        if (p == HWND_DESKTOP || p == HWND_OBJECT || !p) return NULLHANDLE;
        f = p;
    }
    return f;
}

void tab(HWND dlg, bool back) {
    std::vector<HWND> all = controlsOf(dlg);
    std::vector<HWND> stops;
    for (HWND h : all)
        if ((WinQueryWindowULong(h, QWL_STYLE) & WS_TABSTOP) && canFocus(h)) stops.push_back(h);
    if (stops.empty()) return;
    HWND cur = focusedControl(dlg);
    // From the current control (a tab stop or not), the next tab stop in order.
    auto at = std::find(all.begin(), all.end(), cur);
    size_t n = all.size();
    // Without a current control the start is chosen so that the first step lands on an end of the
    // list: forwards (n - 1 + 1) % n is 0, backwards (0 + n - 1) % n is n - 1.
    size_t start = at == all.end() ? (back ? 0 : n - 1) : size_t(at - all.begin());
    for (size_t k = 1; k <= n; ++k) {
        // Adding n before subtracting keeps the unsigned value from wrapping. With 5 controls,
        // going back from index 1 visits 0, 4, 3, 2 and finally 1 itself, so a lone tab stop keeps
        // the focus.
        size_t i = back ? (start + n - k) % n : (start + k) % n;
        if (std::find(stops.begin(), stops.end(), all[i]) != stops.end()) {
            WinSetFocus(HWND_DESKTOP, all[i]);
            return;
        }
    }
}

// Arrow keys move within a group: from a WS_GROUP control up to the next one.
void arrow(HWND dlg, bool back) {
    std::vector<HWND> all = controlsOf(dlg);
    HWND cur = focusedControl(dlg);
    auto at = std::find(all.begin(), all.end(), cur);
    if (at == all.end()) return;
    size_t i = size_t(at - all.begin());
    size_t first = i;
    while (first > 0 && !(WinQueryWindowULong(all[first], QWL_STYLE) & WS_GROUP))
        --first;
    size_t last = i + 1;
    while (last < all.size() && !(WinQueryWindowULong(all[last], QWL_STYLE) & WS_GROUP))
        ++last;
    // Indexes wrap inside [first, last). With six controls and WS_GROUP on 0 and 3, a focus on 4
    // gives first 3, last 6 and n 3: forwards tries 5 and then 3, backwards 3 and then 5. Disabled
    // or hidden controls are passed over.
    size_t n = last - first;
    for (size_t k = 1; k < n; ++k) {
        size_t j = first + (back ? (i - first + n - k) % n : (i - first + k) % n);
        if (canFocus(all[j])) {
            WinSetFocus(HWND_DESKTOP, all[j]);
            return;
        }
    }
}

void pressButton(HWND button) {
    if (button && WinIsWindowEnabled(button)) WinSendMsg(button, BM_CLICK, MPFROMSHORT(TRUE), 0);
}

MRESULT dialogKey(HWND dlg, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    if (fs & KC_KEYUP) return 0;
    if (!(fs & KC_VIRTUALKEY)) return 0;
    switch (SHORT2FROMMP(mp2)) {
    case VK_ESC:
        // Posting the command instead of dismissing at once lets the dialog procedure see the
        // cancel and decide for itself.
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return MRFROMLONG(TRUE);
    case VK_ENTER:
    case VK_NEWLINE: {
        HWND f = focusedControl(dlg);
        // A focused push button takes precedence over the default one, and with neither the key
        // does nothing. The key counts as handled in each case.
        pressButton(isPushButton(f) ? f : defaultButton(dlg));
        return MRFROMLONG(TRUE);
    }
    case VK_TAB:
        tab(dlg, (fs & KC_SHIFT) != 0);
        return MRFROMLONG(TRUE);
    case VK_BACKTAB:
        tab(dlg, true);
        return MRFROMLONG(TRUE);
    case VK_LEFT:
    case VK_UP:
        arrow(dlg, true);
        return MRFROMLONG(TRUE);
    case VK_RIGHT:
    case VK_DOWN:
        arrow(dlg, false);
        return MRFROMLONG(TRUE);
    default:
        return 0;
    }
}
} // namespace

// The pointer is borrowed: it is good only until WM_DESTROY erases the entry, unless the caller
// also holds the shared pointer. Null means the window is no dialog.
DialogState* dialogState(HWND hwnd) {
    auto it = dialogs().find(hwnd);
    return it == dialogs().end() ? nullptr : it->second.get();
}

// The push button with the focus shows as the default; elsewhere the
// template's default button does.
void dialogFocusMoved(HWND control) {
    HWND dlg = WinQueryWindow(control, QW_PARENT);
    DialogState* d = dialogState(dlg);
    if (!d) return;
    HWND want = isPushButton(control) ? control : d->initialDefault;
    // With OK as the template's default, moving the focus to Cancel marks Cancel and unmarks OK;
    // moving on to a check box marks OK again.
    for (HWND h : controlsOf(dlg))
        if (isPushButton(h)) WinSendMsg(h, BM_SETDEFAULT, MPFROMSHORT(h == want), 0);
}

} // namespace pm

using namespace pm;

extern "C" HWND APIENTRY WinCreateDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc,
                                      const DLGTEMPLATE* t, PVOID pCreateParams) {
    if (!core()) return NULLHANDLE;
    if (!validTemplate(t) || !pfnDlgProc) {
        setLastError(PMERR_INVALID_PARAMETER);
        return NULLHANDLE;
    }
    const DLGTITEM& f = t->aItems[0];
    FRAMECDATA fcd{sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_DLGBORDER, 0, 0};
    if (f.pCtlData) fcd = *static_cast<const FRAMECDATA*>(f.pCtlData);
    LONG cx = dluToPelsX(f.cx), cy = dluToPelsY(f.cy);
    SIZEL screen{WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN)};
    // A position of 0,0 asks for centring: on a screen 1024 wide, a dialog of 300 pels starts at
    // 362. If either coordinate is nonzero, both are taken from the template.
    LONG x = f.x || f.y ? dluToPelsX(f.x) : (screen.cx - cx) / 2;
    LONG y = f.x || f.y ? dluToPelsY(f.y) : (screen.cy - cy) / 2;
    if (!hwndParent) hwndParent = HWND_DESKTOP;
    std::string title = templateText(f.pszText);
    // WS_VISIBLE is held back so the dialog does not appear half built; it is applied at the end,
    // after WM_INITDLG.
    HWND dlg = WinCreateWindow(hwndParent, WC_FRAME, title.c_str(), f.flStyle & ~WS_VISIBLE, x, y,
                               cx, cy, hwndOwner, HWND_TOP, f.id, &fcd, nullptr);
    if (!dlg) return NULLHANDLE;
    auto state = std::make_shared<DialogState>();
    // The subclassing follows creation, so the dialog procedure does not see the frame's
    // WM_CREATE. The replaced procedure is kept because WinDefDlgProc passes messages on to it.
    // The state is registered before the first control exists, so that messages from controls can
    // find it.
    state->frameProc = WinSubclassWindow(dlg, pfnDlgProc);
    state->owner = hwndOwner;
    dialogs()[dlg] = state;
    for (USHORT i = 1; i < t->cItems; ++i) {
        const DLGTITEM& c = t->aItems[i];
        std::string text = templateText(c.pszText);
        HWND h =
            WinCreateWindow(dlg, c.pszClass, text.c_str(), c.flStyle & ~WS_VISIBLE, dluToPelsX(c.x),
                            dluToPelsY(c.y), dluToPelsX(c.cx), dluToPelsY(c.cy), dlg, HWND_BOTTOM,
                            c.id, const_cast<void*>(c.pCtlData), nullptr);
        if (!h) {
            // The error is set after the destruction, so nothing that runs during it can overwrite
            // the code.
            WinDestroyWindow(dlg);
            setLastError(PMERR_WINDOW_CREATE_FAILED);
            return NULLHANDLE;
        }
        if (c.flStyle & WS_VISIBLE) WinShowWindow(h, TRUE);
    }
    state->initialDefault = defaultButton(dlg);
    HWND first = firstTabStop(dlg);
    // A zero answer to WM_INITDLG means the procedure left the focus to the dialog manager. The
    // procedure may also have destroyed the window, hence the repeated peekWindow checks; the
    // local shared pointer keeps the state usable even then.
    if (!WinSendMsg(dlg, WM_INITDLG, MPFROMHWND(first), pCreateParams) && peekWindow(dlg) &&
        !focusedControl(dlg))
        state->pendingFocus = first;
    // A dialog created hidden keeps its pending focus for WinProcessDlg to apply when it shows the
    // window.
    if (peekWindow(dlg) && (f.flStyle & WS_VISIBLE)) {
        WinShowWindow(dlg, TRUE);
        if (state->pendingFocus) WinSetFocus(HWND_DESKTOP, state->pendingFocus);
        state->pendingFocus = NULLHANDLE;
    }
    return peekWindow(dlg) ? dlg : NULLHANDLE;
}

extern "C" HWND APIENTRY WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE,
                                    ULONG idDlg, PVOID pCreateParams) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    // The resource holds the DLGTEMPLATE structure itself, so a size that differs in any way is
    // refused before the cast.
    if (!findResource(RT_DIALOG, idDlg, data, size) || size != sizeof(DLGTEMPLATE)) {
        setLastError(PMERR_RESOURCE_NOT_FOUND);
        return NULLHANDLE;
    }
    return WinCreateDlg(hwndParent, hwndOwner, pfnDlgProc,
                        reinterpret_cast<const DLGTEMPLATE*>(data), pCreateParams);
}

extern "C" ULONG APIENTRY WinProcessDlg(HWND hwndDlg) {
    auto it = dialogs().find(hwndDlg);
    if (it == dialogs().end() || !peekWindow(hwndDlg)) return DID_ERROR;
    // This copy keeps the flag alive while the modal loop watches its address, even if the dialog
    // is destroyed inside the loop.
    std::shared_ptr<DialogState> state = it->second;
    HWND oldFocus = WinQueryFocus(HWND_DESKTOP);
    bool ownerDisabled = false;
    // An owner that was already disabled is left alone and so stays disabled afterwards.
    if (state->owner && WinIsWindowEnabled(state->owner)) {
        WinEnableWindow(state->owner, FALSE);
        ownerDisabled = true;
    }
    if (!state->initialDefault) state->initialDefault = defaultButton(hwndDlg);
    // A dialog dismissed during WM_INITDLG skips the loop, is not shown here, and still returns
    // its result.
    if (!state->dismissed) {
        WinShowWindow(hwndDlg, TRUE);
        HWND focus = state->pendingFocus ? state->pendingFocus : NULLHANDLE;
        state->pendingFocus = NULLHANDLE;
        if (!focus && !focusedControl(hwndDlg)) focus = firstTabStop(hwndDlg);
        if (focus && peekWindow(focus)) WinSetFocus(HWND_DESKTOP, focus);
        runModalLoop(&state->dismissed);
    }
    // The owner is enabled before the focus is restored, since the old focus window may be the
    // owner or lie inside it. Each window is checked first because handlers in the loop may have
    // destroyed it.
    if (ownerDisabled && peekWindow(state->owner)) WinEnableWindow(state->owner, TRUE);
    if (peekWindow(hwndDlg)) WinShowWindow(hwndDlg, FALSE);
    if (peekWindow(oldFocus)) WinSetFocus(HWND_DESKTOP, oldFocus);
    return state->dismissed ? state->result : DID_ERROR;
}

extern "C" ULONG APIENTRY WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                                    ULONG idDlg, PVOID pCreateParams) {
    HWND dlg = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
    if (!dlg) return DID_ERROR;
    ULONG result = WinProcessDlg(dlg);
    if (peekWindow(dlg)) WinDestroyWindow(dlg);
    return result;
}

extern "C" BOOL APIENTRY WinDismissDlg(HWND hwndDlg, ULONG usResult) {
    DialogState* d = dialogState(hwndDlg);
    if (!d) {
        setLastError(PMERR_INVALID_HWND);
        return FALSE;
    }
    // Only the low 16 bits survive: 0x10002 is returned as 2. Dismissing hides the dialog and ends
    // its modal loop but does not destroy it, so its controls can still be read.
    d->result = usResult & 0xFFFF;
    d->dismissed = true;
    WinShowWindow(hwndDlg, FALSE);
    return TRUE;
}

extern "C" MRESULT APIENTRY WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    DialogState* d = dialogState(hwndDlg);
    PFNWP frame = d && d->frameProc ? d->frameProc : WinDefWindowProc;
    switch (msg) {
    case WM_PAINT: {
        RECTL r;
        HPS hps = WinBeginPaint(hwndDlg, NULLHANDLE, nullptr);
        WinQueryWindowRect(hwndDlg, &r);
        fillRect(hps, r, SYSCLR_DIALOGBACKGROUND);
        WinEndPaint(hps);
        return 0;
    }
    case WM_CHAR:
        return dialogKey(hwndDlg, mp1, mp2);
    case WM_COMMAND:
        // By default any command closes the dialog with the command id as the result; a procedure
        // that wants to stay open must handle WM_COMMAND itself.
        WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
        return 0;
    case WM_CLOSE:
        WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return 0;
    case WM_INITDLG:
    case WM_CONTROL:
        return 0;
    case WM_DESTROY: {
        // The frame finishes its own cleanup while the state is still registered. The entry is
        // looked up afresh afterwards, since that call may have changed the map. Marking an
        // undismissed dialog as dismissed lets a running modal loop end with DID_ERROR.
        MRESULT r = frame(hwndDlg, msg, mp1, mp2);
        auto it = dialogs().find(hwndDlg);
        if (it != dialogs().end()) {
            if (!it->second->dismissed) {
                it->second->dismissed = true;
                it->second->result = DID_ERROR;
            }
            dialogs().erase(it);
        }
        return r;
    }
    default:
        return frame(hwndDlg, msg, mp1, mp2);
    }
}

extern "C" MRESULT APIENTRY WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1,
                                              MPARAM mp2) {
    HWND h = WinWindowFromID(hwndDlg, idItem);
    return h ? WinSendMsg(h, msg, mp1, mp2) : 0;
}

extern "C" BOOL APIENTRY WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) {
    HWND h = WinWindowFromID(hwndDlg, idItem);
    return h ? WinSetWindowText(h, pszText) : FALSE;
}

extern "C" ULONG APIENTRY WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG lMaxText,
                                              PSZ pszText) {
    HWND h = WinWindowFromID(hwndDlg, idItem);
    if (!h) {
        // Leaves an empty string, so a caller that ignores the result does not read old buffer
        // contents.
        if (pszText && lMaxText > 0) *pszText = 0;
        return 0;
    }
    return ULONG(WinQueryWindowText(h, lMaxText, pszText));
}
