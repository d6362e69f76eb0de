// Stand-in until the balloon lands: a blank canvas and silent steps.
#include "balloon/balloon.h"

static HDC hdcBalloon;
HPS hpsBalloon;
HBITMAP hbmBalloon;

// Each step needs the one before: device context, presentation space, bitmap. A FALSE return
// leaves what was made in the globals, for balloonDestroy to release.
BOOL balloonCreate(HAB hab) {
    SIZEL size = {0, 0};
    hdcBalloon = DevOpenDC(hab, OD_MEMORY, "*", 0, NULL, NULLHANDLE);
    if (hdcBalloon)
        hpsBalloon = GpiCreatePS(hab, hdcBalloon, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    if (!hdcBalloon || !hpsBalloon) return FALSE;
    BITMAPINFOHEADER2 bmp = {};
    bmp.cbFix = sizeof(BITMAPINFOHEADER2);
    // createShape reads this size back from the bitmap to shape the balloon window.
    bmp.cx = 160;
    bmp.cy = 104;
    bmp.cPlanes = 1;
    bmp.cBitCount = 24;
    hbmBalloon = GpiCreateBitmap(hpsBalloon, &bmp, 0, NULL, NULL);
    if (!hbmBalloon) return FALSE;
    GpiSetBitmap(hpsBalloon, hbmBalloon);
    return TRUE;
}

void balloonDestroy(void) {
    // The bitmap is deselected before it is deleted, and each handle is cleared, so a partly built
    // canvas or a second call does no harm.
    if (hbmBalloon) {
        if (hpsBalloon) GpiSetBitmap(hpsBalloon, NULLHANDLE);
        GpiDeleteBitmap(hbmBalloon);
        hbmBalloon = NULLHANDLE;
    }
    if (hpsBalloon) {
        GpiDestroyPS(hpsBalloon);
        hpsBalloon = NULLHANDLE;
    }
    if (hdcBalloon) {
        DevCloseDC(hdcBalloon);
        hdcBalloon = NULLHANDLE;
    }
}

void balloonNade(void) {}
void balloonFuni(void) {}
void balloonPsyu(void) {}
void balloonReset(void) {}
void balloonMove(void) {}
