// The six pictures, loaded all or nothing, and the frame buffer: a 64 by 120
// memory bitmap that is the character window's picture for its whole life.
#include "character/pictures.h"

#include "app/windows.h"
#include "app/words.h"
#include "shapewin/shapewin.h"

const RECTL FACE_RECT = {12, 65, 52, 96};

HBITMAP pictures[PICTURE_COUNT];
HDC frameDC;
HPS framePS;
HBITMAP frameBitmap;

static const LONG FRAME_CX = 64;
static const LONG FRAME_CY = 120;
static const ULONG PS_OPTIONS = PU_PELS | GPIT_MICRO | GPIA_ASSOC;

HBITMAP loadPicture(HAB hab, ULONG id) {
    SIZEL size = {0, 0};
    HDC hdc = DevOpenDC(hab, OD_MEMORY, "*", 0, NULL, NULLHANDLE);
    HPS hps = hdc ? GpiCreatePS(hab, hdc, &size, PS_OPTIONS) : NULLHANDLE;
    HBITMAP hbm = NULLHANDLE;
    if (hps) {
        hbm = GpiLoadBitmap(hps, NULLHANDLE, id, 0, 0);
        if (hbm == HBM_ERROR) hbm = NULLHANDLE;
        GpiDestroyPS(hps);
    }
    if (hdc) DevCloseDC(hdc);
    return hbm;
}

BOOL loadPictures(HAB hab) {
    for (ULONG i = 0; i < PICTURE_COUNT; ++i)
        pictures[i] = loadPicture(hab, BMP_IDLE + i);
    if (picturesComplete()) return TRUE;
    freePictures();
    return FALSE;
}

BOOL picturesComplete(void) {
    for (ULONG i = 0; i < PICTURE_COUNT; ++i)
        if (!pictures[i]) return FALSE;
    return TRUE;
}

void freePictures(void) {
    for (ULONG i = 0; i < PICTURE_COUNT; ++i) {
        if (pictures[i]) GpiDeleteBitmap(pictures[i]);
        pictures[i] = NULLHANDLE;
    }
}

BOOL createFrameBuffer(HAB hab) {
    SIZEL size = {0, 0};
    frameDC = DevOpenDC(hab, OD_MEMORY, "*", 0, NULL, NULLHANDLE);
    if (frameDC) framePS = GpiCreatePS(hab, frameDC, &size, PS_OPTIONS);
    if (!frameDC || !framePS) return FALSE;
    BITMAPINFOHEADER2 bmp = {};
    bmp.cbFix = sizeof(BITMAPINFOHEADER2);
    bmp.cx = FRAME_CX;
    bmp.cy = FRAME_CY;
    bmp.cPlanes = 1;
    bmp.cBitCount = 24;
    frameBitmap = GpiCreateBitmap(framePS, &bmp, 0, NULL, NULL);
    if (frameBitmap == HBM_ERROR) frameBitmap = NULLHANDLE;
    if (!frameBitmap) return FALSE;
    GpiSetBitmap(framePS, frameBitmap);
    POINTL apt[4] = {{0, 0}, {FRAME_CX, FRAME_CY}, {0, 0}, {FRAME_CX, FRAME_CY}};
    GpiWCBitBlt(framePS, PICTURE(BMP_IDLE), 4, apt, ROP_SRCCOPY, BBO_OR);
    return TRUE;
}

void destroyFrameBuffer(void) {
    if (frameBitmap) {
        if (framePS) GpiSetBitmap(framePS, NULLHANDLE);
        GpiDeleteBitmap(frameBitmap);
        frameBitmap = NULLHANDLE;
    }
    if (framePS) {
        GpiDestroyPS(framePS);
        framePS = NULLHANDLE;
    }
    if (frameDC) {
        DevCloseDC(frameDC);
        frameDC = NULLHANDLE;
    }
}

void showWhole(HBITMAP hbm) {
    POINTL apt[4] = {{0, 0}, {FRAME_CX, FRAME_CY}, {0, 0}, {FRAME_CX, FRAME_CY}};
    GpiWCBitBlt(framePS, hbm, 4, apt, ROP_SRCCOPY, BBO_OR);
    RECTL rcl = {0, 0, FRAME_CX, FRAME_CY};
    WinSendMsg(hwndCharacter, SHPM_UPDATE, MPFROMP(&rcl), 0);
}

void showFace(HBITMAP hbm) {
    if (fullRedraw) {
        showWhole(hbm);
        return;
    }
    RECTL rcl = FACE_RECT;
    POINTL apt[4] = {{rcl.xLeft, rcl.yBottom},
                     {rcl.xRight, rcl.yTop},
                     {rcl.xLeft, rcl.yBottom},
                     {rcl.xRight, rcl.yTop}};
    GpiWCBitBlt(framePS, hbm, 4, apt, ROP_SRCCOPY, BBO_OR);
    WinSendMsg(hwndCharacter, SHPM_UPDATE, MPFROMP(&rcl), 0);
}
