// Measuring and drawing the owner-drawn menu items in the Unicode font,
// with the mnemonic underlined and the check mark drawn by hand.
#include "l10n/menu.h"

#include "l10n/langfile.h"
#include "l10n/mnemonic.h"
#include "resources/ids.h"
#include "text/unifont.h"
#include "text/unitext.h"

#include <pm/gpi.h>

namespace {

const LONG ITEM_FONT_SIZE = 16;
const LONG ITEM_HEIGHT = 22; // without the Unicode face
const LONG ITEM_MARGIN = 30; // room for the check mark and the right edge
const LONG TEXT_INDENT = 24;
const ULONG ATTR_DRAWN = MIA_HILITED | MIA_CHECKED | MIA_DISABLED | MIA_FRAMED;

// A language's name is shown in its own script whatever the current language,
// so its item may need another face than the rest of the menu.
const char* itemFace(const OWNERITEM* poi) {
    LONG n = poi->idItem - IDM_LANG_FIRST;
    if (n >= 0 && n < langCount) return uniLangFace(n);
    return uniFace();
}

MRESULT measureItem(POWNERITEM poi) {
    MenuLabel label;
    menuParseLabel(reinterpret_cast<const char*>(poi->hItem), &label);
    LONG cx = 0, cy = ITEM_HEIGHT;
    HPS hps = WinGetPS(poi->hwnd);
    ULONG savedCp = 0;
    if (hps && uniSelectFont(hps, itemFace(poi), ITEM_FONT_SIZE, &savedCp)) {
        cx = uniTextWidth(hps, label.text, label.length);
        cy = uniLineHeight(hps) + 4;
    }
    if (hps) {
        uniReleaseFont(hps, savedCp);
        WinReleasePS(hps);
    }
    poi->rclItem.xLeft = 0;
    poi->rclItem.yBottom = 0;
    poi->rclItem.xRight = cx + ITEM_MARGIN;
    poi->rclItem.yTop = cy;
    return MRFROMSHORT(static_cast<SHORT>(cy));
}

void drawCheckMark(HPS hps, const RECTL& rcl) {
    LONG cy = rcl.yBottom + (rcl.yTop - rcl.yBottom) / 2;
    POINTL start = {rcl.xLeft + 4, cy};
    POINTL middle = {rcl.xLeft + 8, cy - 5};
    POINTL end = {rcl.xLeft + 15, cy + 5};
    GpiMove(hps, &start);
    GpiLine(hps, &middle);
    GpiLine(hps, &end);
}

MRESULT drawItem(POWNERITEM poi) {
    MenuLabel label;
    menuParseLabel(reinterpret_cast<const char*>(poi->hItem), &label);
    BOOL fHilite = (poi->fsAttribute & MIA_HILITED) != 0;
    BOOL fChecked = (poi->fsAttribute & MIA_CHECKED) != 0;
    BOOL fDisabled = (poi->fsAttribute & MIA_DISABLED) != 0;
    LONG clrBack = fHilite ? SYSCLR_MENUHILITEBGND : SYSCLR_MENU;
    LONG clrFore = fDisabled ? SYSCLR_MENUDISABLEDTEXT
                   : fHilite ? SYSCLR_MENUHILITE
                             : SYSCLR_MENUTEXT;

    const RECTL& rcl = poi->rclItem;
    HPS hps = WinGetPS(poi->hwnd);
    if (hps) {
        WinFillRect(hps, &rcl, clrBack);
        GpiSetColor(hps, clrFore);
        LONG h = rcl.yTop - rcl.yBottom;
        ULONG savedCp = 0;
        if (uniSelectFont(hps, itemFace(poi), ITEM_FONT_SIZE, &savedCp)) {
            LONG lh = uniLineHeight(hps);
            LONG d = uniDescender(hps);
            LONG x = rcl.xLeft + TEXT_INDENT;
            LONG y = rcl.yBottom + (h - lh) / 2 + d;
            uniDrawText(hps, x, y, label.text, label.length);
            if (label.mnemonicPos >= 0) {
                LONG u = x + uniTextWidth(hps, label.text, label.mnemonicPos);
                LONG w = uniTextWidth(hps, label.text + label.mnemonicPos, label.mnemonicLen);
                POINTL from = {u, y - 2};
                POINTL to = {u + w, y - 2};
                GpiMove(hps, &from);
                GpiLine(hps, &to);
            }
        }
        uniReleaseFont(hps, savedCp);
        if (fChecked) drawCheckMark(hps, rcl);
        WinReleasePS(hps);
    }
    // Everything the menu would add on top has been drawn here.
    poi->fsAttribute &= ~ATTR_DRAWN;
    poi->fsAttributeOld &= ~ATTR_DRAWN;
    return MRFROMLONG(1);
}

} // namespace

MRESULT menuOwnerItem(ULONG msg, MPARAM mp2, PBOOL pfHandled) {
    if (pfHandled) *pfHandled = FALSE;
    POWNERITEM poi = static_cast<POWNERITEM>(PVOIDFROMMP(mp2));
    if ((msg != WM_MEASUREITEM && msg != WM_DRAWITEM) || !poi || !poi->hItem) return 0;
    MRESULT mr = msg == WM_MEASUREITEM ? measureItem(poi) : drawItem(poi);
    if (pfHandled) *pfHandled = TRUE;
    return mr;
}
