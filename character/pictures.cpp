// The six pictures, loaded all or nothing, and the frame buffer: a 64 by 120
// memory bitmap that is the character window's picture for its whole life.
#include "character/pictures.h"

#include "shared/windows.h"
#include "shared/words.h"
#include "shapewin/shapewin.h"

const RECTL FACE_RECT = {12, 65, 52, 96};

HBITMAP pictures[PICTURE_COUNT];
HDC frameDC;
HPS framePS;
HBITMAP frameBitmap;

static const LONG FRAME_CX = 64;
static const LONG FRAME_CY = 120;
static const ULONG PS_OPTIONS = PU_PELS | GPIT_MICRO | GPIA_ASSOC;

// The picture the frame buffer holds whole, NULLHANDLE when it holds a mix
// (after a face-only copy) or nothing.
static HBITMAP frameHolds;

// Where two pictures differ, worked out once per pair: the pictures never
// change once loaded, and a blink swaps the same two again and again.
static RECTL changeRect[PICTURE_COUNT][PICTURE_COUNT];
static BOOL changeKnown[PICTURE_COUNT][PICTURE_COUNT];

static LONG pictureIndex(HBITMAP hbm) {
    for (LONG i = 0; i < PICTURE_COUNT; ++i)
        if (hbm && pictures[i] == hbm) return i;
    return -1;
}

// A frame-sized 24-bit header: the frame buffer's, and the layout a
// picture's pels are read in (BITMAPINFO2 starts as BITMAPINFOHEADER2 does).
template <typename Header> static void frameFormat(Header& h) {
    h.cbFix = sizeof(BITMAPINFOHEADER2);
    h.cx = FRAME_CX;
    h.cy = FRAME_CY;
    h.cPlanes = 1;
    h.cBitCount = 24;
}

// A memory presentation space holding a frame-sized picture, to read its
// rows from; NULLHANDLE if it is not one. Close with closePels.
static HPS openPels(HBITMAP hbm, HDC& hdc) {
    BITMAPINFOHEADER2 info = {};
    info.cbFix = sizeof info;
    hdc = NULLHANDLE;
    if (!GpiQueryBitmapInfoHeader(hbm, &info) || LONG(info.cx) != FRAME_CX ||
        LONG(info.cy) != FRAME_CY)
        return NULLHANDLE;
    SIZEL size = {0, 0};
    HAB hab = WinQueryAnchorBlock(HWND_DESKTOP);
    hdc = DevOpenDC(hab, OD_MEMORY, "*", 0, NULL, NULLHANDLE);
    HPS hps = hdc ? GpiCreatePS(hab, hdc, &size, PS_OPTIONS) : NULLHANDLE;
    if (hps && GpiSetBitmap(hps, hbm) != HBM_ERROR) return hps;
    if (hps) GpiDestroyPS(hps);
    if (hdc) DevCloseDC(hdc);
    hdc = NULLHANDLE;
    return NULLHANDLE;
}

static void closePels(HPS hps, HDC hdc) {
    if (hps) {
        GpiSetBitmap(hps, NULLHANDLE);
        GpiDestroyPS(hps);
    }
    if (hdc) DevCloseDC(hdc);
}

// Row `y` (0 at the bottom) of the picture as 24-bit pels.
static BOOL readRow(HPS hps, LONG y, BYTE* bits) {
    BITMAPINFO2 table = {};
    frameFormat(table);
    return GpiQueryBitmapBits(hps, y, 1, bits, &table) == 1;
}

// The smallest rectangle holding every pel where `from` and `to` differ;
// empty when they are alike, the whole frame when they cannot be compared.
// A row of each at a time: this runs once per pair of pictures.
static RECTL picturesDiffer(HBITMAP from, HBITMAP to) {
    const RECTL whole = {0, 0, FRAME_CX, FRAME_CY};
    if (from && from == to) return RECTL{0, 0, 0, 0};
    BYTE a[FRAME_CX * 3 + 4], b[FRAME_CX * 3 + 4];
    HDC dcFrom = NULLHANDLE, dcTo = NULLHANDLE;
    HPS psFrom = openPels(from, dcFrom);
    HPS psTo = psFrom ? openPels(to, dcTo) : NULLHANDLE;
    RECTL r = {FRAME_CX, FRAME_CY, 0, 0};
    BOOL read = psFrom && psTo;
    for (LONG y = 0; read && y < FRAME_CY; ++y) {
        read = readRow(psFrom, y, a) && readRow(psTo, y, b);
        for (LONG x = 0; read && x < FRAME_CX; ++x) {
            if (a[3 * x] == b[3 * x] && a[3 * x + 1] == b[3 * x + 1] && a[3 * x + 2] == b[3 * x + 2])
                continue;
            if (x < r.xLeft) r.xLeft = x;
            if (x + 1 > r.xRight) r.xRight = x + 1;
            if (y < r.yBottom) r.yBottom = y;
            if (y + 1 > r.yTop) r.yTop = y + 1;
        }
    }
    closePels(psTo, dcTo);
    closePels(psFrom, dcFrom);
    if (!read) return whole;
    if (r.xLeft >= r.xRight) r = RECTL{0, 0, 0, 0};
    return r;
}

// What copying `to` over the frame buffer changes.
static RECTL frameChange(HBITMAP to) {
    const RECTL whole = {0, 0, FRAME_CX, FRAME_CY};
    LONG i = pictureIndex(frameHolds), j = pictureIndex(to);
    if (i < 0 || j < 0) return whole;
    if (!changeKnown[i][j]) {
        changeRect[i][j] = picturesDiffer(frameHolds, to);
        changeKnown[i][j] = TRUE;
    }
    return changeRect[i][j];
}

static void forgetChanges(void) {
    for (LONG i = 0; i < PICTURE_COUNT; ++i)
        for (LONG j = 0; j < PICTURE_COUNT; ++j)
            changeKnown[i][j] = FALSE;
    frameHolds = NULLHANDLE;
}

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
    forgetChanges();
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
    forgetChanges();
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
    frameFormat(bmp);
    frameBitmap = GpiCreateBitmap(framePS, &bmp, 0, NULL, NULL);
    if (frameBitmap == HBM_ERROR) frameBitmap = NULLHANDLE;
    if (!frameBitmap) return FALSE;
    GpiSetBitmap(framePS, frameBitmap);
    POINTL apt[4] = {{0, 0}, {FRAME_CX, FRAME_CY}, {0, 0}, {FRAME_CX, FRAME_CY}};
    GpiWCBitBlt(framePS, PICTURE(BMP_IDLE), 4, apt, ROP_SRCCOPY, BBO_OR);
    frameHolds = PICTURE(BMP_IDLE);
    return TRUE;
}

void destroyFrameBuffer(void) {
    frameHolds = NULLHANDLE;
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
    // Only the pels that differ are copied, repainted and sent: a blink
    // changes the eyes, not the 58 pieces of the whole character.
    RECTL rcl = frameChange(hbm);
    frameHolds = hbm;
    if (rcl.xLeft >= rcl.xRight || rcl.yBottom >= rcl.yTop) return;
    POINTL apt[4] = {{rcl.xLeft, rcl.yBottom},
                     {rcl.xRight, rcl.yTop},
                     {rcl.xLeft, rcl.yBottom},
                     {rcl.xRight, rcl.yTop}};
    GpiWCBitBlt(framePS, hbm, 4, apt, ROP_SRCCOPY, BBO_OR);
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
    frameHolds = NULLHANDLE;
    WinSendMsg(hwndCharacter, SHPM_UPDATE, MPFROMP(&rcl), 0);
}
