// Lines, boxes, single pels and rectangle fills.
#include "gpi/gpi_platform.h"
#include "gpi/objects.h"

#include "common/error.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace pm {

void fillSurfaceRect(const DrawTarget& t, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                     uint32_t rgb) {
    if (t.empty()) return;
    x0 = std::max<int64_t>(x0, t.clip.xLeft);
    y0 = std::max<int64_t>(y0, t.clip.yBottom);
    x1 = std::min<int64_t>(x1, t.clip.xRight);
    y1 = std::min<int64_t>(y1, t.clip.yTop);
    for (int64_t y = y0; y < y1; ++y)
        std::fill_n(&t.surface->at(LONG(x0), LONG(y)), std::max<int64_t>(x1 - x0, 0), rgb);
}

BOOL gpiFillRect(HPS hps, const RECTL& rcl, LONG color) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return FALSE;
    DrawTarget t = drawTarget(*ps);
    fillSurfaceRect(t, t.deviceX(rcl.xLeft), t.deviceY(rcl.yBottom), t.deviceX(rcl.xRight),
                    t.deviceY(rcl.yTop), resolvePSColor(*ps, color));
    return TRUE;
}

namespace {

int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// A square pen of `pen` device pixels with its lower-left corner at (x, y).
void plot(const DrawTarget& t, int64_t x, int64_t y, int pen, uint32_t rgb) {
    if (pen == 1) {
        if (x >= t.clip.xLeft && x < t.clip.xRight && y >= t.clip.yBottom && y < t.clip.yTop)
            t.surface->at(LONG(x), LONG(y)) = rgb;
        return;
    }
    fillSurfaceRect(t, x, y, x + pen, y + pen, rgb);
}

// Both end points included, in device pixels. Steps `unit` device pixels at
// a time along the major axis (1 on a window, whole PS units on a bitmap)
// and rounds the minor one to a unit; a pen as wide as a PS unit marks each
// step. Only the steps whose pen meets the clip along the major axis are
// taken, so a line from far away costs no more than one across the clip.
void drawLine(const DrawTarget& t, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t rgb) {
    const int pen = t.scale, unit = t.fine ? 1 : t.scale;
    int64_t dx = (x1 - x0) / unit, dy = (y1 - y0) / unit;
    bool xMajor = std::llabs(dx) >= std::llabs(dy);
    int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy);
    if (n == 0) {
        plot(t, x0, y0, pen, rgb);
        return;
    }
    int64_t m0 = xMajor ? x0 : y0, dm = xMajor ? dx : dy, dn = xMajor ? dy : dx;
    int64_t lo = (xMajor ? t.clip.xLeft : t.clip.yBottom) - (pen - 1),
            hi = (xMajor ? t.clip.xRight : t.clip.yTop) - 1;
    int sm = dm > 0 ? 1 : -1;
    // Steps i with lo <= m0 + sm * unit * i <= hi.
    int64_t first = sm > 0 ? -floorDiv(m0 - lo, unit) : -floorDiv(hi - m0, unit);
    int64_t last = sm > 0 ? floorDiv(hi - m0, unit) : floorDiv(m0 - lo, unit);
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, n);
    for (int64_t i = first; i <= last; ++i) {
        // Minor offset dn * i / n rounded half away from zero, in 128 bits.
        __int128 num = __int128(dn) * i * 2;
        __int128 q = num >= 0 ? (num + n) / (2 * n) : -((-num + n) / (2 * n));
        int64_t major = m0 + sm * unit * i, minor = (xMajor ? y0 : x0) + unit * int64_t(q);
        if (xMajor)
            plot(t, major, minor, pen, rgb);
        else
            plot(t, minor, major, pen, rgb);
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
        drawLine(t, t.deviceX(ps->pos.x), t.deviceY(ps->pos.y), t.deviceX(pptlEndPoint->x),
                 t.deviceY(pptlEndPoint->y), resolvePSColor(*ps, ps->color));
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
    // The box is worked out in cells: device pixels on a window, whole PS
    // units on a bitmap; k cells make a PS unit, and an outline is k cells
    // wide. Both corners are part of the box; 64 bits so that far-away
    // corners cannot overflow, then clipped.
    const int64_t unit = t.fine ? 1 : t.scale, k = t.scale / unit;
    int64_t x0 = t.deviceX(std::min(ps->pos.x, pptlPoint->x)) / unit;
    int64_t x1 = t.deviceX(std::max(ps->pos.x, pptlPoint->x)) / unit + k - 1;
    int64_t y0 = t.deviceY(std::min(ps->pos.y, pptlPoint->y)) / unit;
    int64_t y1 = t.deviceY(std::max(ps->pos.y, pptlPoint->y)) / unit + k - 1;
    int64_t w = x1 - x0 + 1, h = y1 - y0 + 1;
    // The rounding values are the full axes of the corner ellipse.
    double a = std::clamp<double>(std::abs(double(lHRound)) * double(k) / 2, 0, double(w) / 2);
    double b = std::clamp<double>(std::abs(double(lVRound)) * double(k) / 2, 0, double(h) / 2);
    if (a == 0 || b == 0) a = b = 0;
    int64_t cx0 = std::max<int64_t>(x0, floorDiv(t.clip.xLeft, unit)),
            cx1 = std::min<int64_t>(x1 + 1, floorDiv(t.clip.xRight + unit - 1, unit));
    int64_t cy0 = std::max<int64_t>(y0, floorDiv(t.clip.yBottom, unit)),
            cy1 = std::min<int64_t>(y1 + 1, floorDiv(t.clip.yTop + unit - 1, unit));
    uint32_t rgb = resolvePSColor(*ps, ps->color);
    bool fill = lControl != DRO_OUTLINE;
    auto inside = [&](int64_t x, int64_t y) {
        if (x < x0 || x > x1 || y < y0 || y > y1) return false;
        return insideRounded(double(x - x0), double(y - y0), double(w), double(h), a, b);
    };
    for (int64_t y = cy0; y < cy1; ++y)
        for (int64_t x = cx0; x < cx1; ++x) {
            if (!inside(x, y)) continue;
            bool edge =
                !inside(x - k, y) || !inside(x + k, y) || !inside(x, y - k) || !inside(x, y + k);
            if (fill || edge) plot(t, x * unit, y * unit, int(unit), rgb);
        }
    return GPI_OK;
}

LONG GpiSetPel(HPS hps, const POINTL* pptlPoint) {
    PresSpace* ps = lookupPS(hps);
    if (!ps || !pptlPoint) return GPI_ERROR;
    DrawTarget t = drawTarget(*ps);
    if (!t.empty())
        plot(t, t.deviceX(pptlPoint->x), t.deviceY(pptlPoint->y), t.scale,
             resolvePSColor(*ps, ps->color));
    return GPI_OK;
}

// A PS unit on a dense surface reads as the first device pixel of its block.
LONG GpiQueryPel(HPS hps, const POINTL* pptlPoint) {
    PresSpace* ps = lookupPS(hps);
    if (!ps || !pptlPoint) return CLR_ERROR;
    DrawTarget t = drawTarget(*ps);
    int64_t x = t.deviceX(pptlPoint->x), y = t.deviceY(pptlPoint->y);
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
