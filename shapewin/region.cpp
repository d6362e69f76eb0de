// The region windows of a shaped window: one per opaque rectangle, siblings
// of the ShapeWin window, all moved in one transaction and painted straight
// from the picture.
#include "shapewin/shapewin.h"

#include <cstdlib>

// Keeps a set of sibling windows in step with one SHAPEINFO: they are created from its rectangle
// table, moved with its position, invalidated when the picture changes and destroyed with the
// table. Each window holds a pointer to its table entry, which leads back through pShape to the
// picture and the ShapeWin window. The table must therefore neither move nor be freed while the
// windows exist.
BOOL fRegionClass = FALSE;

void shapewinReset(void) {
    fRegionClass = FALSE;
}

LONG ShpOpenRegion(PSHAPEINFO pShape) {
    // ShpCreate ignores this result, so a picture without opaque rectangles still gets its
    // ShapeWin window.
    if (pShape->cRegion == 0 || pShape->aRegion == NULL) return -1;
    if (!fRegionClass) {
        WinRegisterClass(WinQueryAnchorBlock(pShape->hwnd), "ShapeWinRegion", ShapeWinRegionProc,
                         CS_CLIPSIBLINGS | CS_PARENTCLIP | CS_SYNCPAINT | CS_HITTEST, 4);
        fRegionClass = TRUE;
    }
    for (ULONG i = 0; i < pShape->cRegion; ++i) {
        PSHAPEREGION pRegion = &pShape->aRegion[i];
        const RECTL& r = pRegion->rcl;
        // Created without WS_VISIBLE: a piece appears only when ShpAdjustRegion passes SWP_SHOW
        // on. The entry goes along as control data and arrives as mp1 of WM_CREATE.
        pRegion->hwnd = WinCreateWindow(
            pShape->hwndParent, "ShapeWinRegion", "", 0, pShape->x + r.xLeft, pShape->y + r.yBottom,
            r.xRight - r.xLeft, r.yTop - r.yBottom, pShape->hwndOwner, HWND_TOP, i, pRegion, NULL);
    }
    return 0;
}

LONG ShpCloseRegion(PSHAPEINFO pShape) {
    for (ULONG i = 0; i < pShape->cRegion && pShape->aRegion; ++i)
        if (pShape->aRegion[i].hwnd) WinDestroyWindow(pShape->aRegion[i].hwnd);
    std::free(pShape->aRegion);
    pShape->aRegion = NULL;
    pShape->cRegion = 0;
    return 0;
}

LONG ShpAdjustRegion(PSHAPEINFO pShape, PSWP pswp) {
    if (pShape->cRegion == 0 || pShape->aRegion == NULL) return -1;
    // Without SWP_MOVE the position in pswp does not count, and the pieces are placed from the
    // remembered one.
    if (pswp->fl & SWP_MOVE) {
        pShape->x = pswp->x;
        pShape->y = pswp->y;
    }
    PSWP aswp = static_cast<PSWP>(std::calloc(pShape->cRegion, sizeof(SWP)));
    for (ULONG i = 0; i < pShape->cRegion; ++i) {
        const PSHAPEREGION pRegion = &pShape->aRegion[i];
        SWP swp = {};
        // SWP_SHOW must still be set here; ShapeWinProc removes it from its own flags only after
        // this call.
        swp.fl = pswp->fl;
        swp.cx = pRegion->rcl.xRight - pRegion->rcl.xLeft;
        swp.cy = pRegion->rcl.yTop - pRegion->rcl.yBottom;
        swp.x = pShape->x + pRegion->rcl.xLeft;
        swp.y = pShape->y + pRegion->rcl.yBottom;
        swp.hwndInsertBehind = pswp->hwndInsertBehind;
        swp.hwnd = pRegion->hwnd;
        if (aswp)
            aswp[i] = swp;
        else // no memory for the batch: the pieces still go, one by one
            WinSetWindowPos(swp.hwnd, swp.hwndInsertBehind, swp.x, swp.y, swp.cx, swp.cy, swp.fl);
    }
    if (aswp) {
        WinSetMultWindowPos(WinQueryAnchorBlock(pShape->hwnd), aswp, pShape->cRegion);
        std::free(aswp);
    }
    return 0;
}

LONG ShpDrawRegion(HPS hps, PSHAPEREGION pRegion) {
    const RECTL& r = pRegion->rcl;
    // Target corners in the window, then the source corner in the picture. For a piece
    // (10,20)-(30,25) that is (0,0), (20,5) and (10,20); three points mean no scaling.
    POINTL apt[3] = {{0, 0}, {r.xRight - r.xLeft, r.yTop - r.yBottom}, {r.xLeft, r.yBottom}};
    GpiBitBlt(hps, pRegion->pShape->hps, 3, apt, ROP_SRCCOPY, BBO_OR);
    return 0;
}

LONG ShpUpdateRegion(PSHAPEINFO pShape, PRECTL prcl) {
    if (pShape->cRegion == 0 || pShape->aRegion == NULL) return -1;
    RECTL whole = {0, 0, pShape->cx, pShape->cy};
    if (!prcl) prcl = &whole;
    HAB hab = WinQueryAnchorBlock(pShape->hwnd);
    for (ULONG i = 0; i < pShape->cRegion; ++i) {
        RECTL meet;
        const RECTL& r = pShape->aRegion[i].rcl;
        if (!WinIntersectRect(hab, &meet, prcl, &r)) continue;
        // Only the part that changed: less to paint and to send.
        RECTL inside = {meet.xLeft - r.xLeft, meet.yBottom - r.yBottom, meet.xRight - r.xLeft,
                        meet.yTop - r.yBottom};
        // In window coordinates: a change of (0,0)-(15,22) meets the piece (10,20)-(30,25) in
        // (10,20)-(15,22), which becomes (0,0)-(5,2).
        WinInvalidateRect(pShape->aRegion[i].hwnd, &inside, FALSE);
    }
    return 0;
}

MRESULT EXPENTRY ShapeWinRegionProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PSHAPEREGION pRegion = static_cast<PSHAPEREGION>(WinQueryWindowPtr(hwnd, 0));
    switch (msg) {
    case WM_CREATE:
        WinSetWindowPtr(hwnd, 0, mp1);
        return 0;
    case WM_HITTEST: {
        // Pieces never straddle the line, so the whole piece answers alike.
        LONG y = pRegion ? pRegion->rcl.yBottom + SHORT(SHORT2FROMMP(mp1)) : 0;
        // With cyThrough 24, a piece covering rows 20 to 23 and hit at its own y 3 gives row 23,
        // so the mouse passes through.
        return MRFROMSHORT(pRegion && y < pRegion->pShape->cyThrough ? HT_TRANSPARENT : HT_NORMAL);
    }
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, NULL);
        if (pRegion) ShpDrawRegion(hps, pRegion);
        WinEndPaint(hps);
        return 0;
    }
    default:
        // Goes to the ShapeWin window, whose procedure sends it on to the owner; the owner's
        // answer comes back the same way.
        if (ShpIsForwarded(msg))
            return pRegion ? WinSendMsg(pRegion->pShape->hwnd, msg, mp1, mp2) : 0;
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
