// The "ShapeWin" window: computes the picture's opaque rectangles once, makes
// one region window per rectangle, and stands for all of them afterwards.
#include "shapewin/shapewin.h"

#include "shapewin/span.h"

#include <cstdlib>

namespace {

// The scratch copy of the picture that the scan reads.
struct SCRATCH {
    HDC hdc;
    HPS hps;
    HBITMAP hbm;
    BITMAPINFOHEADER2 bmp;
};

void freeScratch(SCRATCH* s) {
    if (s->hbm) {
        if (s->hps) GpiSetBitmap(s->hps, NULLHANDLE);
        GpiDeleteBitmap(s->hbm);
    }
    if (s->hps) GpiDestroyPS(s->hps);
    if (s->hdc) DevCloseDC(s->hdc);
    s->hbm = NULLHANDLE;
    s->hps = NULLHANDLE;
    s->hdc = NULLHANDLE;
}

} // namespace

// Copies the picture into a 24-bit scratch bitmap, the one format the scan
// reads. FALSE when the scratch objects cannot be made: no regions then.
static BOOL MakeRect(PSHAPEINFO pShape, HAB hab, SCRATCH* s) {
    SIZEL size = {0, 0};
    s->hdc = DevOpenDC(hab, OD_MEMORY, "*", 0, NULL, NULLHANDLE);
    if (s->hdc) s->hps = GpiCreatePS(hab, s->hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    if (!s->hps) return FALSE;
    s->bmp = BITMAPINFOHEADER2{};
    s->bmp.cbFix = sizeof(BITMAPINFOHEADER2);
    s->bmp.cx = ULONG(pShape->cx);
    s->bmp.cy = ULONG(pShape->cy);
    s->bmp.cPlanes = 1;
    s->bmp.cBitCount = 24;
    s->hbm = GpiCreateBitmap(s->hps, &s->bmp, 0, NULL, NULL);
    if (!s->hbm || s->hbm == HBM_ERROR) {
        s->hbm = NULLHANDLE;
        return FALSE;
    }
    if (GpiSetBitmap(s->hps, s->hbm) == HBM_ERROR) return FALSE;
    POINTL apt[3] = {{0, 0}, {pShape->cx, pShape->cy}, {0, 0}};
    if (GpiBitBlt(s->hps, pShape->hps, 3, apt, ROP_SRCCOPY, BBO_OR) == GPI_ERROR)
        WinGetLastError(hab); // the scan then reads whatever the scratch bitmap holds
    return TRUE;
}

// Whether a rectangle reaches both below and above the line under which the
// mouse passes through: it is cut in two there, so that each piece either
// takes the mouse or lets it through.
static BOOL CrossesLine(const RECTL* prcl, LONG yLine) {
    return prcl->yBottom < yLine && prcl->yTop > yLine;
}

LONG ShpMakeRegion(PSHAPEINFO pShape) {
    HAB hab = WinQueryAnchorBlock(pShape->hwnd);
    SCRATCH s = {};
    if (MakeRect(pShape, hab, &s)) {
        PSPANTAB tab = parseMask(s.hps, &s.bmp);
        if (tab) {
            const LONG yLine = pShape->cyThrough;
            ULONG cRegion = tab->cRect;
            for (ULONG i = 0; i < tab->cRect; ++i)
                if (CrossesLine(&tab->arcl[i], yLine)) ++cRegion;
            PSHAPEREGION a =
                cRegion ? static_cast<PSHAPEREGION>(std::calloc(cRegion, sizeof(SHAPEREGION)))
                        : NULL;
            if (a) {
                ULONG n = 0;
                for (ULONG i = 0; i < tab->cRect; ++i) {
                    RECTL rcl = tab->arcl[i];
                    if (CrossesLine(&rcl, yLine)) {
                        a[n].pShape = pShape;
                        a[n].rcl = rcl;
                        a[n++].rcl.yTop = yLine; // the part below the line
                        rcl.yBottom = yLine;
                    }
                    a[n].pShape = pShape;
                    a[n++].rcl = rcl;
                }
                pShape->cRegion = cRegion;
                pShape->aRegion = a;
            }
            freeSpan(tab);
        }
    }
    freeScratch(&s);
    return 0;
}

PSHAPEINFO ShpCreate(HWND hwnd, PCREATESTRUCT pcs, PSHAPEWIN pRecord) {
    if (!pRecord || !pRecord->hpsDraw || !pRecord->hpsMask || !pcs) return NULL;
    PSHAPEINFO pShape = static_cast<PSHAPEINFO>(std::calloc(1, sizeof(SHAPEINFO)));
    if (!pShape) return NULL;
    pShape->hwnd = hwnd;
    pShape->hwndParent = pcs->hwndParent;
    pShape->hwndOwner = pcs->hwndOwner;
    pShape->x = pcs->x;
    pShape->y = pcs->y;
    pShape->cx = pRecord->cx;
    pShape->cy = pRecord->cy;
    pShape->cyThrough = pRecord->cyThrough;
    pShape->hps = pRecord->hpsDraw;
    ShpMakeRegion(pShape);
    ShpOpenRegion(pShape);
    return pShape;
}

void ShpDestroy(PSHAPEINFO pShape) {
    if (!pShape) return;
    ShpCloseRegion(pShape);
    std::free(pShape);
}

BOOL ShpIsForwarded(ULONG msg) {
    return (msg >= 0x0070 && msg <= 0x007B) || msg == WM_BUTTON1CLICK || msg == WM_BUTTON2CLICK ||
           msg == WM_BUTTON3CLICK || (msg >= 0x0420 && msg <= 0x0428);
}

BOOL ShpIsPartOf(HWND hwndShape, HWND hwnd) {
    if (!hwndShape || !hwnd) return FALSE;
    if (hwnd == hwndShape) return TRUE;
    PSHAPEINFO pShape = static_cast<PSHAPEINFO>(WinQueryWindowPtr(hwndShape, 0));
    for (ULONG i = 0; pShape && pShape->aRegion && i < pShape->cRegion; ++i)
        if (pShape->aRegion[i].hwnd == hwnd) return TRUE;
    return FALSE;
}

MRESULT EXPENTRY ShapeWinProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PSHAPEINFO pShape = static_cast<PSHAPEINFO>(WinQueryWindowPtr(hwnd, 0));
    switch (msg) {
    case WM_CREATE:
        pShape = ShpCreate(hwnd, static_cast<PCREATESTRUCT>(mp2), static_cast<PSHAPEWIN>(mp1));
        if (!pShape) return MRFROMLONG(1);
        WinSetWindowPtr(hwnd, 0, pShape);
        return 0;
    case WM_DESTROY:
        WinSetWindowPtr(hwnd, 0, NULL);
        ShpDestroy(pShape);
        return 0;
    case WM_ADJUSTWINDOWPOS: {
        PSWP pswp = static_cast<PSWP>(mp1);
        if (!pswp || !pShape) return 0;
        pswp->cx = pShape->cx;
        pswp->cy = pShape->cy;
        ShpAdjustRegion(pShape, pswp);
        pswp->fl &= ~ULONG(SWP_SHOW); // the pieces show; this window never does
        return 0;
    }
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, NULL);
        WinEndPaint(hps);
        return 0;
    }
    case WM_QUERYDLGCODE:
        return MRFROMLONG(DLGC_STATIC);
    case SHPM_UPDATE:
        if (pShape) ShpUpdateRegion(pShape, static_cast<PRECTL>(mp1));
        return 0;
    default:
        if (ShpIsForwarded(msg)) return pShape ? WinSendMsg(pShape->hwndOwner, msg, mp1, mp2) : 0;
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
