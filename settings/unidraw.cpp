// Laying out and drawing a label's text in the Unicode font: split at line
// feeds, at most 24 lines, the largest size from 14 down to 9 that fits.
#include "settings/unilabel.h"

#include "l10n/mnemonic.h"
#include "text/unifont.h"
#include "text/unitext.h"

#include <pm/gpi.h>

namespace {

const LONG LARGEST_SIZE = 14;
const LONG SMALLEST_SIZE = 9;

struct Line {
    const char* text;
    LONG len;
};

} // namespace

void uniTextDraw(HPS hps, const RECTL* rcl, const char* text, LONG len, BOOL fCenter,
                 BOOL fDisabled) {
    if (!rcl) return;
    // The entries in lines point into this buffer, so it has to last until the drawing is done.
    char area[UNI_LABEL_AREA];
    LONG n = stripMnemonics(text, len, area, sizeof area);

    Line lines[UNI_LABEL_LINES];
    LONG cLine = 0;
    LONG start = 0;
    // Running to n inclusive lets the end of the text close the last line; an empty text still
    // gives one empty line.
    for (LONG i = 0; i <= n && cLine < UNI_LABEL_LINES; i++) {
        if (i == n || area[i] == '\n') {
            lines[cLine++] = {area + start, i - start};
            start = i + 1;
        }
    }

    GpiSetColor(hps, fDisabled ? SYSCLR_MENUDISABLEDTEXT : SYSCLR_WINDOWSTATICTEXT);
    LONG cx = rcl->xRight - rcl->xLeft;
    LONG cy = rcl->yTop - rcl->yBottom;
    for (LONG size = LARGEST_SIZE; size >= SMALLEST_SIZE; size--) {
        ULONG savedCp = 0;
        if (!uniSelectFont(hps, uniFace(), size, &savedCp)) {
            // Every way out of an attempt releases the font, a failed selection included, before
            // another size is tried.
            uniReleaseFont(hps, savedCp);
            return;
        }
        LONG lh = uniLineHeight(hps);
        LONG d = uniDescender(hps);
        LONG widest = 0;
        for (LONG i = 0; i < cLine; i++) {
            LONG w = uniTextWidth(hps, lines[i].text, lines[i].len);
            if (w > widest) widest = w;
        }
        // The smallest size is drawn even when it does not fit, so a text too long is cut rather
        // than left out.
        if ((widest <= cx && lh * cLine <= cy) || size == SMALLEST_SIZE) {
            for (LONG i = 0; i < cLine; i++) {
                LONG x = 0;
                if (fCenter) {
                    x = (cx - uniTextWidth(hps, lines[i].text, lines[i].len)) / 2;
                    // A line wider than the label starts at its left edge, which keeps its
                    // beginning visible.
                    if (x < 0) x = 0;
                }
                // One line is centred vertically, several hang from the top. With cy 40, lh 16 and
                // d 4, a single line gets y 16, and two lines get 28 and 12.
                LONG y = cLine == 1 ? (cy - lh) / 2 + d : cy - (i + 1) * lh + d;
                uniDrawText(hps, rcl->xLeft + x, rcl->yBottom + y, lines[i].text, lines[i].len);
            }
            uniReleaseFont(hps, savedCp);
            return;
        }
        uniReleaseFont(hps, savedCp);
    }
}
