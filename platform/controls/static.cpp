// WC_STATIC: text (aligned and wrapped as its DT_* style bits say) and icons
// on the dialog background; WinDrawPointer, which the icons use.
#include "controls/controls.h"

#include "core/core.h"
#include "gpi/gpi_platform.h"

#include <pm/dlg.h>

#include <cstdlib>

namespace pm {
namespace {
// Paints static controls and looks after the icon some of them show. WM_CREATE turns a "#n" text
// into a pointer and stores it twice, as the icon shown and as the one to destroy; SM_SETHANDLE
// replaces just the first, so the program's own handle is not freed here. Changes of text, icon or
// enabled state invalidate the window, and WM_PAINT then has paint choose a drawing by style, with
// paintText laying out the lines.
constexpr LONG kData = 4; // the icon shown; QWL_USER stays the program's
constexpr LONG kIconSize = 32;

HPOINTER iconOf(HWND hwnd) {
    return HPOINTER(WinQueryWindowULong(hwnd, kData));
}

// "#n" names pointer resource n.
HPOINTER loadIconFromText(const std::string& text) {
    if (text.size() < 2 || text[0] != '#') return NULLHANDLE;
    char* end = nullptr;
    unsigned long id = std::strtoul(text.c_str() + 1, &end, 10);
    // "#12" gives id 12, but "#12a" stops at the "a" and is refused: the number must run to the
    // end of the text.
    if (!end || *end) return NULLHANDLE;
    return WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ULONG(id));
}

void paintText(HWND hwnd, HPS hps, const RECTL& r, ULONG style) {
    LONG color = WinIsWindowEnabled(hwnd) ? SYSCLR_WINDOWSTATICTEXT : SYSCLR_MENUDISABLEDTEXT;
    std::string text = windowText(hwnd);
    Mnemonic m;
    if (style & DT_MNEMONIC)
        m = parseMnemonic(text, 0);
    else
        m.shown = text;
    std::vector<std::string> lines =
        wrapLines(m.shown, 0, (style & DT_WORDBREAK) ? r.xRight - r.xLeft : 0);
    LONG lh = gpiSystemFontMetrics().lineHeight;
    LONG total = lh * LONG(lines.size());
    LONG top = r.yTop;
    // y grows upward, so top is the upper edge of the text block. In a window 100 high, 40 of text
    // centres at 100 - 60 / 2 = 70 and reaches down to 30.
    if (style & DT_VCENTER)
        top = r.yTop - (r.yTop - r.yBottom - total) / 2;
    else if (style & DT_BOTTOM)
        top = r.yBottom + total;
    for (size_t i = 0; i < lines.size(); ++i) {
        LONG w = textWidth(lines[i], 0);
        LONG x = r.xLeft;
        if (style & DT_CENTER) x = (r.xLeft + r.xRight - w) / 2;
        // Tested after DT_CENTER, so right alignment wins when both bits are set.
        if (style & DT_RIGHT) x = r.xRight - w;
        LONG lineTop = top - LONG(i) * lh;
        LONG y = centredBaseline(lineTop - lh, lineTop);
        if (i == 0 && m.pos >= 0 && size_t(m.pos) < lines[0].size()) {
            Mnemonic first = m;
            first.shown = lines[0];
            drawMnemonicText(hps, x, y, first, 0, color);
        } else {
            drawText(hps, x, y, lines[i], 0, color);
        }
    }
}

void paint(HWND hwnd) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    // The low seven bits select the kind of static; the full style still goes to paintText for its
    // DT_* bits.
    switch (style & 0x7F) {
    case SS_ICON:
        fillRect(hps, r, SYSCLR_DIALOGBACKGROUND);
        if (HPOINTER icon = iconOf(hwnd)) {
            const CursorImage* img = pointerImage(icon);
            LONG cx = img ? img->cx : kIconSize, cy = img ? img->cy : kIconSize;
            WinDrawPointer(hps, (r.xRight - cx) / 2, (r.yTop - cy) / 2, icon, DP_NORMAL);
        }
        break;
    case SS_FGNDRECT:
        fillRect(hps, r, SYSCLR_WINDOWSTATICTEXT);
        break;
    case SS_BKGNDRECT:
    case SS_HALFTONERECT:
        fillRect(hps, r, SYSCLR_DIALOGBACKGROUND);
        break;
    case SS_FGNDFRAME:
    case SS_BKGNDFRAME:
    case SS_HALFTONEFRAME:
        fillRect(hps, r, SYSCLR_DIALOGBACKGROUND);
        drawRectOutline(hps, r, SYSCLR_BUTTONDARK);
        break;
    case SS_GROUPBOX: {
        fillRect(hps, r, SYSCLR_DIALOGBACKGROUND);
        LONG lh = gpiSystemFontMetrics().lineHeight;
        // The top edge sits half a line down so that the title straddles it: with a line height of
        // 16 the edge is at yTop - 8, the middle of the title's band.
        RECTL box{r.xLeft, r.yBottom, r.xRight, r.yTop - lh / 2};
        outlineRounded(hps, box, 4, SYSCLR_INACTIVEBORDER);
        std::string text = windowText(hwnd);
        if (!text.empty()) {
            LONG w = textWidth(text, 0);
            // Must follow the outline: this wipes a gap in it, 4 units wider than the text on
            // either side, before the title is drawn there.
            fillRect(hps, RECTL{r.xLeft + 6, r.yTop - lh, r.xLeft + 14 + w, r.yTop},
                     SYSCLR_DIALOGBACKGROUND);
            drawText(hps, r.xLeft + 10, centredBaseline(r.yTop - lh, r.yTop), text, 0,
                     SYSCLR_WINDOWSTATICTEXT);
        }
        break;
    }
    default:
        fillRect(hps, r, SYSCLR_DIALOGBACKGROUND);
        paintText(hwnd, hps, r, style);
        break;
    }
    WinEndPaint(hps);
}

MRESULT EXPENTRY staticWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE: {
        auto* cs = static_cast<PCREATESTRUCT>(mp2);
        if (cs && (cs->flStyle & 0x7F) == SS_ICON) {
            HPOINTER icon = loadIconFromText(cs->pszText ? cs->pszText : "");
            WinSetWindowULong(hwnd, kData, icon);
            WinSetWindowULong(hwnd, kData + 4, icon); // ours to destroy
            // Only a control created with no size takes the icon's; any other keeps its own and
            // paint centres the icon in it.
            if (icon && cs->cx == 0 && cs->cy == 0)
                WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, kIconSize, kIconSize, SWP_SIZE);
        }
        return 0;
    }
    case WM_DESTROY:
        if (HPOINTER own = HPOINTER(WinQueryWindowULong(hwnd, kData + 4))) WinDestroyPointer(own);
        return 0;
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case SM_SETHANDLE:
        WinSetWindowULong(hwnd, kData, LONGFROMMP(mp1));
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMLONG(TRUE);
    case SM_QUERYHANDLE:
        return MRFROMLONG(iconOf(hwnd));
    case WM_SETWINDOWPARAMS:
    case WM_ENABLE: {
        // The default procedure stores a new text first, so the repaint asked for next reads the
        // new one.
        MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    case WM_QUERYDLGCODE:
        return MRFROMLONG(DLGC_STATIC);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
        return MRFROMLONG(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
} // namespace

void registerStaticClass() {
    // 12 bytes are three cells: QWL_USER at 0, the icon shown at 4 and the owned icon at 8.
    registerClass(WC_STATIC, staticWndProc, 0, 12);
}

} // namespace pm

using namespace pm;

extern "C" BOOL APIENTRY WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER hptr, ULONG) {
    const CursorImage* img = core() ? pointerImage(hptr) : nullptr;
    // The loops index argb by cx and cy, so the pixel count has to match them exactly.
    if (!img || img->argb.size() != size_t(img->cx) * size_t(img->cy)) return FALSE;
    for (LONG row = 0; row < img->cy; ++row)
        for (LONG col = 0; col < img->cx; ++col) {
            uint32_t p = img->argb[size_t(row) * size_t(img->cx) + size_t(col)];
            // No blending: alpha 128 and up is drawn solid, anything lower is left out.
            if ((p >> 24) < 128) continue;
            // Small RGB values would read as colour indices.
            LONG rgb = LONG(p & 0xFFFFFF);
            // Black has its own index, and 1 to 15 are raised to 16: 0x000005 is drawn as
            // 0x000010, a nearly black blue.
            LONG color = rgb == 0 ? CLR_BLACK : rgb < 16 ? 16 : rgb;
            gpiFillRect(hps, RECTL{x + col, y + row, x + col + 1, y + row + 1}, color);
        }
    return TRUE;
}
