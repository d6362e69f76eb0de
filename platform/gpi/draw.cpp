// Lines, boxes, single pels and rectangle fills.
#include "gpi/gpi_platform.h"
#include "gpi/objects.h"

#include "common/error.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace pm {

void fillSurfaceRect(const DrawTarget& t, LONG x0, LONG y0, LONG x1, LONG y1, uint32_t rgb) {
    if (t.empty()) return;
    x0 = std::max(x0, t.clip.xLeft);
    y0 = std::max(y0, t.clip.yBottom);
    x1 = std::min(x1, t.clip.xRight);
    y1 = std::min(y1, t.clip.yTop);
    for (LONG y = y0; y < y1; ++y)
        std::fill_n(&t.surface->at(x0, y), std::max<LONG>(x1 - x0, 0), rgb);
}

BOOL gpiFillRect(HPS hps, const RECTL& rcl, LONG color) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return FALSE;
    DrawTarget t = drawTarget(*ps);
    // 64-bit sums so that extreme rectangles cannot overflow.
    auto clampAdd = [](LONG a, LONG b) {
        int64_t v = int64_t(a) + b;
        return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    fillSurfaceRect(t, clampAdd(rcl.xLeft, t.origin.x), clampAdd(rcl.yBottom, t.origin.y),
                    clampAdd(rcl.xRight, t.origin.x), clampAdd(rcl.yTop, t.origin.y),
                    resolvePSColor(*ps, color));
    return TRUE;
}

namespace {

void plot(const DrawTarget& t, int64_t x, int64_t y, uint32_t rgb) {
    if (x >= t.clip.xLeft && x < t.clip.xRight && y >= t.clip.yBottom && y < t.clip.yTop)
        t.surface->at(LONG(x), LONG(y)) = rgb;
}

// Both end points included. Steps along the major axis and rounds the minor
// one; only the steps whose major coordinate lies inside the clip are taken,
// so a line from far away costs no more than one across the clip.
void drawLine(const DrawTarget& t, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t rgb) {
    int64_t dx = x1 - x0, dy = y1 - y0;
    bool xMajor = std::llabs(dx) >= std::llabs(dy);
    int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy);
    if (n == 0) {
        plot(t, x0, y0, rgb);
        return;
    }
    int64_t m0 = xMajor ? x0 : y0, dm = xMajor ? dx : dy, dn = xMajor ? dy : dx;
    int64_t lo = xMajor ? t.clip.xLeft : t.clip.yBottom,
            hi = (xMajor ? t.clip.xRight : t.clip.yTop) - 1;
    int sm = dm > 0 ? 1 : -1;
    // Steps i with lo <= m0 + sm * i <= hi.
    int64_t first = sm > 0 ? lo - m0 : m0 - hi, last = sm > 0 ? hi - m0 : m0 - lo;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, n);
    for (int64_t i = first; i <= last; ++i) {
        // Minor offset dn * i / n rounded half away from zero, in 128 bits.
        __int128 num = __int128(dn) * i * 2;
        __int128 q = num >= 0 ? (num + n) / (2 * n) : -((-num + n) / (2 * n));
        int64_t major = m0 + sm * i, minor = (xMajor ? y0 : x0) + int64_t(q);
        if (xMajor)
            plot(t, major, minor, rgb);
        else
            plot(t, minor, major, rgb);
    }
}

// Whether the pel at offset (x, y) in a box w by h lies inside its rounded
// outline: quarter ellipses of semi-axes a, b in the corners, tested at pel
// centres.
bool insideRounded(double x, double y, double w, double h, double a, double b) {
    if (a <= 0 || b <= 0) return true;
    double cx = x + 0.5, cy = y + 0.5;
    double ex, ey;
    if (cx < a)
        ex = a;
    else if (cx > w - a)
        ex = w - a;
    else
        return true;
    if (cy < b)
        ey = b;
    else if (cy > h - b)
        ey = h - b;
    else
        return true;
    double u = (cx - ex) / a, v = (cy - ey) / b;
    return u * u + v * v <= 1.0;
}

} // namespace
} // namespace pm

using namespace pm;

BOOL GpiMove(HPS hps, const POINTL* pptlPoint) {
    PresSpace* ps = lookupPS(hps);
    if (!ps || !pptlPoint) return FALSE;
    ps->pos = *pptlPoint;
    return TRUE;
}

BOOL GpiQueryCurrentPosition(HPS hps, PPOINTL pptlPoint) {
    PresSpace* ps = lookupPS(hps);
    if (!ps || !pptlPoint) return FALSE;
    *pptlPoint = ps->pos;
    return TRUE;
}

LONG GpiLine(HPS hps, const POINTL* pptlEndPoint) {
    PresSpace* ps = lookupPS(hps);
    if (!ps || !pptlEndPoint) return GPI_ERROR;
    DrawTarget t = drawTarget(*ps);
    if (!t.empty())
        drawLine(t, int64_t(ps->pos.x) + t.origin.x, int64_t(ps->pos.y) + t.origin.y,
                 int64_t(pptlEndPoint->x) + t.origin.x, int64_t(pptlEndPoint->y) + t.origin.y,
                 resolvePSColor(*ps, ps->color));
    ps->pos = *pptlEndPoint;
    return GPI_OK;
}

LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptlPoint, LONG lHRound, LONG lVRound) {
    PresSpace* ps = lookupPS(hps);
    if (!ps || !pptlPoint) return GPI_ERROR;
    if (lControl != DRO_FILL && lControl != DRO_OUTLINE && lControl != DRO_OUTLINEFILL) {
        setLastError(PMERR_INV_PARAMETER_GPI);
        return GPI_ERROR;
    }
    DrawTarget t = drawTarget(*ps);
    if (t.empty()) return GPI_OK;
    // Both corners are part of the box; work in 64 bits so far-away corners
    // cannot overflow, then clip.
    int64_t x0 = int64_t(std::min(ps->pos.x, pptlPoint->x)) + t.origin.x;
    int64_t x1 = int64_t(std::max(ps->pos.x, pptlPoint->x)) + t.origin.x;
    int64_t y0 = int64_t(std::min(ps->pos.y, pptlPoint->y)) + t.origin.y;
    int64_t y1 = int64_t(std::max(ps->pos.y, pptlPoint->y)) + t.origin.y;
    int64_t w = x1 - x0 + 1, h = y1 - y0 + 1;
    // The rounding values are the full axes of the corner ellipse.
    double a = std::clamp<double>(std::abs(double(lHRound)) / 2, 0, double(w) / 2);
    double b = std::clamp<double>(std::abs(double(lVRound)) / 2, 0, double(h) / 2);
    if (a == 0 || b == 0) a = b = 0;
    LONG cx0 = LONG(std::max<int64_t>(x0, t.clip.xLeft)),
         cx1 = LONG(std::min<int64_t>(x1 + 1, t.clip.xRight));
    LONG cy0 = LONG(std::max<int64_t>(y0, t.clip.yBottom)),
         cy1 = LONG(std::min<int64_t>(y1 + 1, t.clip.yTop));
    uint32_t rgb = resolvePSColor(*ps, ps->color);
    bool fill = lControl != DRO_OUTLINE;
    auto inside = [&](int64_t x, int64_t y) {
        if (x < x0 || x > x1 || y < y0 || y > y1) return false;
        return insideRounded(double(x - x0), double(y - y0), double(w), double(h), a, b);
    };
    for (LONG y = cy0; y < cy1; ++y)
        for (LONG x = cx0; x < cx1; ++x) {
            if (!inside(x, y)) continue;
            bool edge =
                !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            if (fill || edge) t.surface->at(x, y) = rgb;
        }
    return GPI_OK;
}

LONG GpiSetPel(HPS hps, const POINTL* pptlPoint) {
    PresSpace* ps = lookupPS(hps);
    if (!ps || !pptlPoint) return GPI_ERROR;
    DrawTarget t = drawTarget(*ps);
    if (!t.empty())
        plot(t, int64_t(pptlPoint->x) + t.origin.x, int64_t(pptlPoint->y) + t.origin.y,
             resolvePSColor(*ps, ps->color));
    return GPI_OK;
}

LONG GpiQueryPel(HPS hps, const POINTL* pptlPoint) {
    PresSpace* ps = lookupPS(hps);
    if (!ps || !pptlPoint) return CLR_ERROR;
    DrawTarget t = drawTarget(*ps);
    int64_t x = int64_t(pptlPoint->x) + t.origin.x, y = int64_t(pptlPoint->y) + t.origin.y;
    if (t.empty() || x < t.clip.xLeft || x >= t.clip.xRight || y < t.clip.yBottom ||
        y >= t.clip.yTop) {
        setLastError(PMERR_INV_PARAMETER_GPI);
        return CLR_ERROR;
    }
    return LONG(t.surface->at(LONG(x), LONG(y)));
}

BOOL GpiErase(HPS hps) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return FALSE;
    DrawTarget t = drawTarget(*ps);
    fillSurfaceRect(t, t.clip.xLeft, t.clip.yBottom, t.clip.xRight, t.clip.yTop,
                    psBackground(*ps));
    return TRUE;
}
