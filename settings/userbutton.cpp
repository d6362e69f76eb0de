// Push buttons of style BS_USERBUTTON: a raised frame and a caption in the
// Unicode font that moves with the press.
#include "settings/unilabel.h"

#include "l10n/mnemonic.h"
#include "text/unifont.h"
#include "text/unitext.h"

#include <pm/gpi.h>

// Paints one push button from its paint record: background, two-tone frame, optional inner box,
// then the caption. The pressed flag drives both halves of the effect, swapping the frame colours
// and shifting the caption by one pel. Coordinates count upwards from the lower-left corner.
static const LONG CAPTION_SIZE = 14;

void drawUserButton(PUSERBUTTON pub, StringId text) {
    if (!pub || !pub->hps) return;
    HPS hps = pub->hps;
    BOOL fPressed = (pub->fsState & BDS_HILITED) != 0;
    BOOL fDisabled = (pub->fsState & BDS_DISABLED) != 0;
    BOOL fDefault = (pub->fsState & BDS_DEFAULT) != 0;
    RECTL rcl;
    WinQueryWindowRect(pub->hwnd, &rcl);
    LONG cx = rcl.xRight - rcl.xLeft;
    LONG cy = rcl.yTop - rcl.yBottom;

    WinFillRect(hps, &rcl, SYSCLR_BUTTONMIDDLE);
    POINTL pt = {rcl.xLeft, rcl.yBottom};
    GpiMove(hps, &pt);
    GpiSetColor(hps, fPressed ? SYSCLR_BUTTONDARK : SYSCLR_BUTTONLIGHT);
    // Each GpiLine starts where the last one ended, so the order left, top, right, bottom matters.
    // The rectangle excludes its right and top edges, hence the - 1.
    pt = {rcl.xLeft, rcl.yTop - 1};
    GpiLine(hps, &pt);
    pt = {rcl.xRight - 1, rcl.yTop - 1};
    GpiLine(hps, &pt);
    GpiSetColor(hps, fPressed ? SYSCLR_BUTTONLIGHT : SYSCLR_BUTTONDARK);
    pt = {rcl.xRight - 1, rcl.yBottom};
    GpiLine(hps, &pt);
    pt = {rcl.xLeft, rcl.yBottom};
    GpiLine(hps, &pt);
    if (fDefault) {
        GpiSetColor(hps, CLR_BLACK);
        POINTL corner = {rcl.xLeft + 1, rcl.yBottom + 1};
        GpiMove(hps, &corner);
        corner = {rcl.xRight - 2, rcl.yTop - 2};
        GpiBox(hps, DRO_OUTLINE, &corner, 0, 0);
    }

    LONG len = 0;
    const char* src = langText(text, &len);
    char caption[UNI_CAPTION_AREA];
    LONG n = stripMnemonics(src, len, caption, sizeof caption);
    ULONG savedCp = 0;
    if (uniSelectFont(hps, uniFace(), CAPTION_SIZE, &savedCp)) {
        LONG lh = uniLineHeight(hps);
        LONG d = uniDescender(hps);
        LONG w = uniTextWidth(hps, caption, n);
        LONG p = fPressed ? 1 : 0;
        LONG x = (cx - w) / 2 + p;
        // The bottom of the centred line plus the descender gives the baseline. With cy 30, lh 18
        // and d 4 that is 6 + 4 = 10, or 9 when pressed, one pel lower.
        LONG y = (cy - lh) / 2 + d - p;
        GpiSetColor(hps, fDisabled ? SYSCLR_MENUDISABLEDTEXT : CLR_BLACK);
        uniDrawText(hps, rcl.xLeft + x, rcl.yBottom + y, caption, n);
    }
    uniReleaseFont(hps, savedCp);
}
