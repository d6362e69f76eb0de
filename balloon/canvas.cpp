// The balloon's canvas: a rounded white box with a black border on a blue
// key colour, drawn once; the message area inside it is cleared and scrolled.
#include "balloon/balloon.h"

#include <cstring>

HDC hdcBalloon = NULLHANDLE;
HPS hpsBalloon = NULLHANDLE;
HBITMAP hbmBalloon = NULLHANDLE;

// These starting values match what balloonGeometryReset sets; change both together.
RECTL rclMsgArea = {6, 10, 154, 94};
POINTL ptlBalloonPen = {6, 94};
LONG cxBalloonWrap = 148;
LONG cyBalloonLine = BALLOON_LINE;
BOOL fBalloonUni = FALSE;

// GpiBox draws from the current position, hence the move first. The colour stays set afterwards,
// so balloonPutLine sets its own black before each line.
static void fillBox(LONG x0, LONG y0, LONG x1, LONG y1, LONG color, LONG round) {
    POINTL from = {x0, y0};
    POINTL to = {x1, y1};
    GpiMove(hpsBalloon, &from);
    GpiSetColor(hpsBalloon, color);
    GpiBox(hpsBalloon, DRO_FILL, &to, round, round);
}

BOOL balloonCreate(HAB hab) {
    SIZEL size = {0, 0};
    hdcBalloon = DevOpenDC(hab, OD_MEMORY, "*", 0, NULL, NULLHANDLE);
    if (hdcBalloon)
        hpsBalloon = GpiCreatePS(hab, hdcBalloon, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    if (!hdcBalloon || !hpsBalloon) return FALSE;

    BITMAPINFOHEADER2 bmp;
    std::memset(&bmp, 0, sizeof bmp);
    bmp.cbFix = sizeof bmp;
    bmp.cx = BALLOON_CX;
    bmp.cy = BALLOON_CY;
    bmp.cPlanes = 1;
    bmp.cBitCount = 24;
    hbmBalloon = GpiCreateBitmap(hpsBalloon, &bmp, 0, NULL, NULL);
    if (!hbmBalloon) return FALSE;
    // Must come before the first fillBox: a memory device context draws into its selected bitmap.
    GpiSetBitmap(hpsBalloon, hbmBalloon);

    // The far corner lies beyond the bitmap so that the rounding is symmetric.
    fillBox(0, 0, BALLOON_CX, BALLOON_CY, CLR_BLUE, 0);
    fillBox(0, 0, BALLOON_CX, BALLOON_CY, CLR_BLACK, 15);
    // Set in by 3, the white leaves a black border 3 wide; the message area, 6 to 154 by 10 to 94,
    // lies inside it.
    fillBox(3, 3, BALLOON_CX - 3, BALLOON_CY - 3, CLR_WHITE, 15);

    balloonGeometryReset();
    return TRUE;
}

void balloonGeometryReset(void) {
    rclMsgArea.xLeft = 6;
    rclMsgArea.yBottom = 10;
    rclMsgArea.xRight = 154;
    rclMsgArea.yTop = 94;
    cxBalloonWrap = rclMsgArea.xRight - rclMsgArea.xLeft;
    cyBalloonLine = BALLOON_LINE;
    ptlBalloonPen.x = rclMsgArea.xLeft;
    // The pen starts at the top edge, not on a baseline: balloonPutLine moves it down first. With
    // lines of 16 the baselines are 78, 62, 46, 30 and 14; a sixth would fall below 10, so it
    // scrolls instead.
    ptlBalloonPen.y = rclMsgArea.yTop;
    fBalloonUni = FALSE;
}

void balloonDestroy(void) {
    // Runs in reverse of creation, with the bitmap deselected before deletion. Cleared handles let
    // it run on a half-made canvas or twice.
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

void balloonClear(void) {
    fillBox(rclMsgArea.xLeft, rclMsgArea.yBottom, rclMsgArea.xRight, rclMsgArea.yTop, CLR_WHITE, 0);
    ptlBalloonPen.x = rclMsgArea.xLeft;
    ptlBalloonPen.y = rclMsgArea.yTop;
}

void balloonScroll(void) {
    const LONG left = rclMsgArea.xLeft, bottom = rclMsgArea.yBottom;
    const LONG right = rclMsgArea.xRight, top = rclMsgArea.yTop;
    const LONG h = cyBalloonLine;
    // Descenders of the bottom line reach below the area: they move too.
    POINTL aptl[3] = {{left, bottom + h - 2}, {right, top}, {left, bottom - 2}};
    // The points are target corners, then source corner. With h 16, the rows from 8 up move to 24
    // and the top line is overwritten.
    GpiBitBlt(hpsBalloon, hpsBalloon, 3, aptl, ROP_SRCCOPY, BBO_OR);
    // The pen stays put for the new line. From baseline 14 this clears 8 to 28, just below the
    // descenders of the line now at 30.
    fillBox(left, bottom - 2, right, ptlBalloonPen.y + h - 2, CLR_WHITE, 0);
}
