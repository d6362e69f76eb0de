// WinMessageBox: a small dialog made on the spot, with the text wrapped to a
// comfortable width, the caption as its title and OK (and Cancel) buttons.
#include "controls/controls.h"

#include "core/core.h"
#include "gpi/gpi_platform.h"

#include <pm/dlg.h>
#include <pm/menu.h>

#include <algorithm>

namespace pm {
namespace {
// Builds the box as an empty dialog frame, measures the wrapped text, sizes and centres the frame
// around it, then adds the label and buttons as children. WinProcessDlg runs the box modally until
// boxProc turns a button's command into an MBID_ code and dismisses it. The caller gets that code,
// or MBID_ERROR if a window could not be made.
constexpr LONG kMargin = 16;
constexpr LONG kMaxTextWidth = 420;
constexpr LONG kButtonCx = 88;
constexpr LONG kButtonCy = 28;
constexpr LONG kGap = 8;

MRESULT EXPENTRY boxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND) {
        USHORT id = SHORT1FROMMP(mp1);
        // The Cancel button's presence records which kind of box this is. In a box with OK alone,
        // DID_CANCEL therefore still answers MBID_OK.
        bool hasCancel = WinWindowFromID(hwnd, DID_CANCEL) != NULLHANDLE;
        WinDismissDlg(hwnd, id == DID_CANCEL && hasCancel ? MBID_CANCEL : MBID_OK);
        return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
} // namespace
} // namespace pm

using namespace pm;

extern "C" ULONG APIENTRY WinMessageBox(HWND, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption,
                                        ULONG idWindow, ULONG flStyle) {
    if (!core()) return MBID_ERROR;
    // The frame starts at 1 by 1 because its size depends on the text, which is measured below.
    static const DLGTITEM kFrame[] = {
        {WC_FRAME, "", WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER, 0, 0, 1, 1, 0, nullptr}};
    static const DLGTEMPLATE kTemplate = {sizeof(DLGTEMPLATE), 0, 1, kFrame};
    if (hwndOwner && !WinIsWindow(core()->hab, hwndOwner)) hwndOwner = NULLHANDLE;
    HWND dlg = WinCreateDlg(HWND_DESKTOP, hwndOwner, boxProc, &kTemplate, nullptr);
    if (!dlg) return MBID_ERROR;
    WinSetWindowUShort(dlg, QWS_ID, USHORT(idWindow));
    WinSetWindowText(dlg, pszCaption ? pszCaption : "Error");

    std::string text = pszText ? pszText : "";
    std::vector<std::string> lines = wrapLines(text, 0, kMaxTextWidth);
    LONG textCx = 0;
    for (const std::string& l : lines)
        textCx = std::max(textCx, textWidth(l, 0));
    LONG lh = gpiSystemFontMetrics().lineHeight;
    LONG textCy = lh * LONG(lines.size());
    bool cancel = (flStyle & 0x000F) == MB_OKCANCEL;
    LONG buttonsCx = cancel ? 2 * kButtonCx + kGap : kButtonCx;
    // Two buttons need 2 * 88 + 8 + 32 = 216 pels, so the minimum of 240 decides for short text.
    LONG cx = std::max({textCx + 2 * kMargin, buttonsCx + 2 * kMargin, LONG(240)});
    LONG cy = kMargin + textCy + kMargin + kButtonCy + 12;
    SIZEL screen{WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN)};
    WinSetWindowPos(dlg, HWND_TOP, (screen.cx - cx) / 2, (screen.cy - cy) / 2, cx, cy,
                    SWP_MOVE | SWP_SIZE | SWP_ZORDER);

    // Window coordinates run upwards from the bottom. With 40 pels of text cy is 112, the label
    // starts at 56 and the buttons end at 40, which leaves one margin between them.
    HWND label = WinCreateWindow(dlg, WC_STATIC, text.c_str(),
                                 WS_VISIBLE | SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK, kMargin,
                                 cy - kMargin - textCy, cx - 2 * kMargin, textCy, dlg, HWND_BOTTOM,
                                 0xFFFF, nullptr, nullptr);
    LONG bx = cx - kMargin - buttonsCx;
    HWND ok = WinCreateWindow(dlg, WC_BUTTON, "OK",
                              WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT, bx,
                              12, kButtonCx, kButtonCy, dlg, HWND_BOTTOM, DID_OK, nullptr, nullptr);
    // HWND(1) only marks that no Cancel button was wanted, so that the check below takes
    // NULLHANDLE as a failed creation.
    HWND no =
        cancel ? WinCreateWindow(dlg, WC_BUTTON, "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                 bx + kButtonCx + kGap, 12, kButtonCx, kButtonCy, dlg, HWND_BOTTOM,
                                 DID_CANCEL, nullptr, nullptr)
               : HWND(1);
    if (!label || !ok || !no) {
        WinDestroyWindow(dlg);
        return MBID_ERROR;
    }
    ULONG result = WinProcessDlg(dlg);
    // Dismissing a dialog does not destroy it, but the window may already be gone when the loop
    // ends.
    if (WinIsWindow(core()->hab, dlg)) WinDestroyWindow(dlg);
    return result == DID_ERROR ? MBID_ERROR : result;
}
