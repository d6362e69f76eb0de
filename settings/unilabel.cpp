// "OsUniText": a static label that draws a localised text in the Unicode
// font, shrinking it until it fits, and hands a click to its buddy control.
#include "settings/unilabel.h"

#include <pm/dlg.h>
#include <pm/gpi.h>

const char* const UNI_TEXT_CLASS = "OsUniText";

namespace {

// The buddy is a sibling, so its id is looked up in the label's parent; an id of 0 means there is
// none.
HWND buddyOf(HWND hwnd) {
    ULONG idBuddy = WinQueryWindowULong(hwnd, QWL_UNI_BUDDY);
    return idBuddy ? WinWindowFromID(WinQueryWindow(hwnd, QW_PARENT), idBuddy) : NULLHANDLE;
}

// A label names its buddy control, so it reads as disabled when either is.
BOOL labelDisabled(HWND hwnd) {
    HWND hwndBuddy = buddyOf(hwnd);
    return !WinIsWindowEnabled(hwnd) || (hwndBuddy && !WinIsWindowEnabled(hwndBuddy));
}

void paintLabel(HWND hwnd) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    if (!hps) return;
    RECTL rcl;
    WinQueryWindowRect(hwnd, &rcl);
    // Clears the whole label first, as uniTextDraw paints only the text, and an earlier, larger
    // one would show through.
    WinFillRect(hps, &rcl, SYSCLR_DIALOGBACKGROUND);
    ULONG textId = WinQueryWindowULong(hwnd, QWL_UNI_TEXTID);
    // The window word holds the StringId plus one, so that 0 can mean no text: StringId 0 is
    // stored as 1, the last one as STRING_COUNT.
    if (textId >= 1 && textId <= STRING_COUNT) {
        LONG len = 0;
        const char* text = langText(static_cast<StringId>(textId - 1), &len);
        uniTextDraw(hps, &rcl, text, len, WinQueryWindowULong(hwnd, QWL_UNI_CENTER) != 0,
                    labelDisabled(hwnd));
    }
    WinEndPaint(hps);
}

void clickBuddy(HWND hwnd) {
    HWND hwndBuddy = buddyOf(hwnd);
    // BM_CLICK is sent only to an enabled buddy, so a greyed label does nothing.
    if (hwndBuddy && WinIsWindowEnabled(hwndBuddy))
        WinSendMsg(hwndBuddy, BM_CLICK, MPFROMSHORT(1), 0);
}

} // namespace

MRESULT EXPENTRY uniTextWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT:
        paintLabel(hwnd);
        return 0;
    case WM_BUTTON1DOWN:
        clickBuddy(hwnd);
        return MRFROMLONG(1);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

BOOL uniTextRegister(HAB hab) {
    // CS_SIZEREDRAW repaints the whole label on a size change, which is needed because the font
    // size depends on the rectangle. The class must be registered before a dialog that uses it is
    // created.
    return WinRegisterClass(hab, UNI_TEXT_CLASS, uniTextWndProc, CS_SIZEREDRAW, UNI_TEXT_WORDS);
}

BOOL uniTextSetup(HWND hwndDlg, ULONG id, StringId text, BOOL fCenter, ULONG idBuddy) {
    HWND hwnd = WinWindowFromID(hwndDlg, id);
    if (!hwnd) return FALSE;
    WinSetWindowULong(hwnd, QWL_UNI_TEXTID, static_cast<ULONG>(text + 1));
    WinSetWindowULong(hwnd, QWL_UNI_CENTER, fCenter ? 1 : 0);
    WinSetWindowULong(hwnd, QWL_UNI_BUDDY, idBuddy & 0xFFFF);
    // Changing window words paints nothing by itself, so the label is invalidated to show its new
    // text.
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return TRUE;
}
