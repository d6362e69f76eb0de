// Glyph probing: a face lacks a character when it draws nothing for it, or
// exactly what it draws for a code point that no font defines.
#include "text/unifont.h"

#include "text/unitext.h"
#include "text/utf8.h"

#include <pm/gpi.h>
#include <pm/win.h>

#include <cstring>

// Finds out whether a face has the characters of a text by drawing them into a small memory bitmap
// and reading the pels back. probeFace selects the face, renders a reference character, then
// compares each sample character's pel count and position hash with it. The surface is created on
// first use, shared by later probes and torn down by uniTerm, after which a new probe would build
// it again.
HDC hdcProbe = NULLHANDLE;
HPS hpsProbe = NULLHANDLE;
HBITMAP hbmProbe = NULLHANDLE;
ULONG probeCount = 0;

// Two bytes: 0xCD gives 0x0D << 6 = 0x340, and 0xB8 adds 0x38, which makes 0x378.
static const char unassigned[] = "\xCD\xB8"; // U+0378

BOOL probeOpen(void) {
    // Once the presentation space exists, the bitmap handle alone holds the answer, failure
    // included. A failure before that point is tried again on the next call.
    if (hpsProbe) return hbmProbe != NULLHANDLE;
    if (!hdcProbe) {
        hdcProbe =
            DevOpenDC(WinQueryAnchorBlock(HWND_DESKTOP), OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        if (!hdcProbe) return FALSE;
    }
    SIZEL size = {PROBE_SIZE, PROBE_SIZE};
    hpsProbe = GpiCreatePS(WinQueryAnchorBlock(HWND_DESKTOP), hdcProbe, &size,
                           PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    if (!hpsProbe) return FALSE;

    LONG formats[2];
    if (!GpiQueryDeviceBitmapFormats(hpsProbe, 2, formats)) {
        formats[0] = 1;
        formats[1] = 8;
    }
    BITMAPINFOHEADER2 bmp;
    std::memset(&bmp, 0, sizeof bmp);
    bmp.cbFix = sizeof bmp;
    bmp.cx = PROBE_SIZE;
    bmp.cy = PROBE_SIZE;
    bmp.cPlanes = (USHORT)formats[0];
    bmp.cBitCount = (USHORT)formats[1];
    hbmProbe = GpiCreateBitmap(hpsProbe, &bmp, 0, nullptr, nullptr);
    if (!hbmProbe) return FALSE;
    if (GpiSetBitmap(hpsProbe, hbmProbe) == HBM_ERROR) {
        // Kept unusable rather than retried on every probe.
        GpiDeleteBitmap(hbmProbe);
        hbmProbe = NULLHANDLE;
        return FALSE;
    }
    return TRUE;
}

// Needs a usable surface from probeOpen and the face already selected; it clears the whole bitmap
// before drawing.
ULONG probeRender(const char* text, LONG len, ULONG* hash) {
    POINTL origin = {0, 0};
    POINTL corner = {PROBE_SIZE, PROBE_SIZE};
    GpiMove(hpsProbe, &origin);
    GpiSetColor(hpsProbe, CLR_WHITE);
    GpiBox(hpsProbe, DRO_FILL, &corner, 0, 0);
    // The background is read back rather than assumed, because the value of a pel depends on the
    // bitmap's format.
    LONG background = GpiQueryPel(hpsProbe, &origin);
    GpiSetColor(hpsProbe, CLR_BLACK);

    USHORT units[PROBE_UNITS];
    LONG count = utf8ToUtf16(text, len, units, PROBE_UNITS);
    POINTL baseline = {4, 12};
    // The length is given in bytes, two for each UTF-16 unit.
    GpiCharStringAt(hpsProbe, &baseline, 2 * count, (PCSZ)units);

    ULONG h = 5381, pels = 0;
    for (LONG y = 0; y < PROBE_SIZE; y++) {
        for (LONG x = 0; x < PROBE_SIZE; x++) {
            POINTL at = {x, y};
            if (GpiQueryPel(hpsProbe, &at) != background) {
                // With 131 greater than PROBE_SIZE, y + 131 * x differs for each position: x 1, y
                // 2 adds 133, while x 2, y 1 adds 263.
                h = h * 33 + (ULONG)(y + 131 * x);
                pels++;
            }
        }
    }
    if (hash) *hash = h;
    return pels;
}

BOOL probeFace(const char* face, const char* sample, LONG len) {
    probeCount++;
    if (!probeOpen()) return TRUE; // a face that cannot be tested is accepted
    ULONG savedCp = 0;
    if (!uniSelectFont(hpsProbe, face, PROBE_FONT_SIZE, &savedCp)) {
        uniReleaseFont(hpsProbe, savedCp);
        return FALSE;
    }
    ULONG refHash = 0;
    ULONG refCount = probeRender(unassigned, 2, &refHash);

    BOOL ok = TRUE;
    LONG probed = 0;
    // ASCII characters are skipped and do not count towards the limit, so a sample of ASCII alone
    // passes once the face can be selected.
    for (LONG pos = 0; pos < len && probed < PROBE_CHARS;) {
        LONG n = utf8CharLen((UCHAR)sample[pos]);
        if (n > len - pos) n = len - pos;
        if ((UCHAR)sample[pos] >= 0x80) {
            probed++;
            ULONG hash = 0;
            ULONG count = probeRender(sample + pos, n, &hash);
            if (count == 0 || (count == refCount && hash == refHash)) {
                ok = FALSE;
                break;
            }
        }
        pos += n;
    }
    uniReleaseFont(hpsProbe, savedCp);
    return ok;
}

void uniTerm(void) {
    if (hpsProbe) {
        // The bitmap is taken out of the presentation space first, since GPI does not delete one
        // that is still selected. The device context is closed last, after the space associated
        // with it.
        GpiSetBitmap(hpsProbe, NULLHANDLE);
        if (hbmProbe) GpiDeleteBitmap(hbmProbe);
        GpiDestroyPS(hpsProbe);
        if (hdcProbe) DevCloseDC(hdcProbe);
        hbmProbe = NULLHANDLE;
        hpsProbe = NULLHANDLE;
        hdcProbe = NULLHANDLE;
    } else if (hdcProbe) {
        // A surface whose making stopped after the device context.
        DevCloseDC(hdcProbe);
        hdcProbe = NULLHANDLE;
    }
    uconvTerm();
}
