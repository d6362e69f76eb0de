// Rectangle helpers. Left and bottom edges are inside, right and top outside,
// so rectangles that only touch do not intersect.
#include <pm/win.h>

#include <algorithm>

// Plain coordinate arithmetic on caller-owned rectangles, with no shared state. A rectangle whose
// edges meet or cross counts as empty, and the intersection, union and emptiness calls all rely on
// this one test. Null pointers are refused with FALSE, except that WinIsRectEmpty treats null as
// empty.
static bool emptyRect(const RECTL& r) {
    return r.xLeft >= r.xRight || r.yBottom >= r.yTop;
}

extern "C" BOOL APIENTRY WinIntersectRect(HAB, PRECTL dst, const RECTL* a, const RECTL* b) {
    if (!dst || !a || !b) return FALSE;
    RECTL r{std::max(a->xLeft, b->xLeft), std::max(a->yBottom, b->yBottom),
            std::min(a->xRight, b->xRight), std::min(a->yTop, b->yTop)};
    // For spans 0 to 10 and 10 to 20 the result runs from 10 to 10, so it is empty and dst is
    // zeroed.
    if (emptyRect(r)) {
        *dst = RECTL{0, 0, 0, 0};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

extern "C" BOOL APIENTRY WinUnionRect(HAB, PRECTL dst, const RECTL* a, const RECTL* b) {
    if (!dst || !a || !b) return FALSE;
    // An empty operand must not stretch the result, so the other is copied whole. If both are
    // empty, dst receives b and the call returns FALSE.
    if (emptyRect(*a)) {
        *dst = *b;
    } else if (emptyRect(*b)) {
        *dst = *a;
    } else {
        *dst = RECTL{std::min(a->xLeft, b->xLeft), std::min(a->yBottom, b->yBottom),
                     std::max(a->xRight, b->xRight), std::max(a->yTop, b->yTop)};
    }
    return !emptyRect(*dst);
}

extern "C" BOOL APIENTRY WinSetRect(HAB, PRECTL r, LONG xLeft, LONG yBottom, LONG xRight,
                                    LONG yTop) {
    if (!r) return FALSE;
    *r = RECTL{xLeft, yBottom, xRight, yTop};
    return TRUE;
}

extern "C" BOOL APIENTRY WinSetRectEmpty(HAB, PRECTL r) {
    if (!r) return FALSE;
    *r = RECTL{0, 0, 0, 0};
    return TRUE;
}

extern "C" BOOL APIENTRY WinCopyRect(HAB, PRECTL dst, const RECTL* src) {
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}

extern "C" BOOL APIENTRY WinIsRectEmpty(HAB, const RECTL* r) {
    return !r || emptyRect(*r);
}

extern "C" BOOL APIENTRY WinEqualRect(HAB, const RECTL* a, const RECTL* b) {
    if (!a || !b) return FALSE;
    // Edges are compared, not areas, so two empty rectangles at different places are unequal.
    return a->xLeft == b->xLeft && a->yBottom == b->yBottom && a->xRight == b->xRight &&
           a->yTop == b->yTop;
}

extern "C" BOOL APIENTRY WinOffsetRect(HAB, PRECTL r, LONG cx, LONG cy) {
    if (!r) return FALSE;
    r->xLeft += cx;
    r->xRight += cx;
    r->yBottom += cy;
    r->yTop += cy;
    return TRUE;
}

extern "C" BOOL APIENTRY WinInflateRect(HAB, PRECTL r, LONG cx, LONG cy) {
    if (!r) return FALSE;
    // Each side moves, so a width of 10 with cx 2 becomes 14. Negative amounts shrink, and edges
    // that cross make the rectangle empty.
    r->xLeft -= cx;
    r->xRight += cx;
    r->yBottom -= cy;
    r->yTop += cy;
    return TRUE;
}

extern "C" BOOL APIENTRY WinPtInRect(HAB, const RECTL* r, const POINTL* p) {
    if (!r || !p) return FALSE;
    return p->x >= r->xLeft && p->x < r->xRight && p->y >= r->yBottom && p->y < r->yTop;
}
