// Bit-block transfers between presentation spaces and from bitmaps.
#include "gpi/gpi_platform.h"
#include "gpi/objects.h"

#include "common/error.h"

#include <algorithm>
#include <vector>

namespace pm {
namespace {

// Applies a raster operation bit by bit: bit i of rop is the result for
// pattern, source and destination bits (P << 2 | S << 1 | D) = i.
uint32_t applyRop(uint32_t rop, uint32_t p, uint32_t s, uint32_t d) {
    switch (rop) {
    case ROP_SRCCOPY:
        return s;
    case ROP_SRCPAINT:
        return s | d;
    case ROP_SRCAND:
        return s & d;
    case ROP_SRCINVERT:
        return s ^ d;
    case ROP_NOTSRCCOPY:
        return ~s & 0xFFFFFF;
    case ROP_PATCOPY:
        return p;
    case ROP_ZERO:
        return 0;
    case ROP_ONE:
        return 0xFFFFFF;
    default:
        break;
    }
    uint32_t out = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(rop & (1u << i))) continue;
        uint32_t mp = (i & 4) ? p : ~p, ms = (i & 2) ? s : ~s, md = (i & 1) ? d : ~d;
        out |= mp & ms & md;
    }
    return out & 0xFFFFFF;
}

bool ropUsesSource(uint32_t rop) {
    return ((rop >> 2) & 0x33) != (rop & 0x33);
}

struct Rect64 {
    int64_t x0, y0, x1, y1; // [x0, x1) x [y0, y1)
};

Rect64 normalised(POINTL a, POINTL b) {
    return {std::min<int64_t>(a.x, b.x), std::min<int64_t>(a.y, b.y), std::max<int64_t>(a.x, b.x),
            std::max<int64_t>(a.y, b.y)};
}

Rect64 scaled(Rect64 r, int64_t f) {
    return {r.x0 * f, r.y0 * f, r.x1 * f, r.y1 * f};
}

// Copies src (a rectangle of `from`, in its device pixels) onto dst (a
// rectangle of the target, in the target's PS coordinates). Equal sizes copy
// 1:1; others stretch by nearest pel, which also enlarges a bitmap of
// logical pels onto a denser surface by whole blocks. Source pels outside
// `from` are left out.
LONG blit(PresSpace& ps, const Surface* from, const RECTL* fromClip, Rect64 dst, Rect64 src,
          uint32_t rop) {
    DrawTarget t = drawTarget(ps);
    if (t.empty()) return GPI_OK;
    dst = scaled(dst, t.scale);
    int64_t dw = dst.x1 - dst.x0, dh = dst.y1 - dst.y0, sw = src.x1 - src.x0, sh = src.y1 - src.y0;
    if (dw <= 0 || dh <= 0) return GPI_OK;
    if (from && (sw <= 0 || sh <= 0)) return GPI_OK;
    // Target rectangle on the surface, clipped.
    int64_t tx0 = std::max<int64_t>(dst.x0 + t.origin.x, t.clip.xLeft);
    int64_t ty0 = std::max<int64_t>(dst.y0 + t.origin.y, t.clip.yBottom);
    int64_t tx1 = std::min<int64_t>(dst.x1 + t.origin.x, t.clip.xRight);
    int64_t ty1 = std::min<int64_t>(dst.y1 + t.origin.y, t.clip.yTop);
    if (tx0 >= tx1 || ty0 >= ty1) return GPI_OK;

    RECTL sclip{0, 0, 0, 0};
    if (from) sclip = fromClip ? *fromClip : RECTL{0, 0, from->cx, from->cy};
    // Target pel offset to source pel: 1:1 or nearest pel, in 128 bits so
    // that huge rectangles cannot overflow.
    auto mapX = [&](int64_t x) {
        int64_t d = x - t.origin.x - dst.x0;
        return src.x0 + (dw == sw ? d : int64_t(__int128(d) * sw / dw));
    };
    auto mapY = [&](int64_t y) {
        int64_t d = y - t.origin.y - dst.y0;
        return src.y0 + (dh == sh ? d : int64_t(__int128(d) * sh / dh));
    };
    // Source and target may be the same pels (a scroll): read the source rows
    // from a copy.
    std::vector<uint32_t> band;
    int64_t bandY0 = 0;
    if (from && from == t.surface) {
        bandY0 = std::max<int64_t>(mapY(ty0), sclip.yBottom);
        int64_t bandY1 = std::min<int64_t>(mapY(ty1 - 1) + 1, sclip.yTop);
        if (bandY1 > bandY0)
            band.assign(from->px.begin() + bandY0 * from->cx, from->px.begin() + bandY1 * from->cx);
    }
    auto source = [&](int64_t sx, int64_t sy) {
        if (!band.empty()) return band[size_t((sy - bandY0) * from->cx + sx)];
        return from->at(LONG(sx), LONG(sy));
    };
    uint32_t pat = resolvePSColor(ps, ps.color);
    for (int64_t y = ty0; y < ty1; ++y) {
        int64_t sy = from ? mapY(y) : 0;
        if (from && (sy < sclip.yBottom || sy >= sclip.yTop)) continue;
        for (int64_t x = tx0; x < tx1; ++x) {
            uint32_t s = 0;
            if (from) {
                int64_t sx = mapX(x);
                if (sx < sclip.xLeft || sx >= sclip.xRight) continue;
                s = source(sx, sy);
            }
            uint32_t& d = t.surface->at(LONG(x), LONG(y));
            d = applyRop(rop, pat, s, d);
        }
    }
    return GPI_OK;
}

bool readPoints(LONG lCount, const POINTL* pts, Rect64& dst, Rect64& src, bool needSource) {
    if (!pts || (lCount != 2 && lCount != 3 && lCount != 4)) return false;
    if (lCount == 2 && needSource) return false;
    dst = normalised(pts[0], pts[1]);
    if (lCount == 4)
        src = normalised(pts[2], pts[3]);
    else if (lCount == 3)
        src = {pts[2].x, pts[2].y, pts[2].x + (dst.x1 - dst.x0), pts[2].y + (dst.y1 - dst.y0)};
    else
        src = {0, 0, 0, 0};
    return true;
}

} // namespace
} // namespace pm

using namespace pm;

LONG GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG lCount, const POINTL* aptlPoints, LONG lRop,
               ULONG) {
    PresSpace* target = lookupPS(hpsTarget);
    if (!target) return GPI_ERROR;
    uint32_t rop = uint32_t(lRop) & 0xFF;
    bool needSource = ropUsesSource(rop);
    Rect64 dst, src;
    if (!readPoints(lCount, aptlPoints, dst, src, needSource)) {
        setLastError(PMERR_INV_LENGTH_OR_COUNT);
        return GPI_ERROR;
    }
    if (!needSource) return blit(*target, nullptr, nullptr, dst, src, rop);
    PresSpace* source = lookupPS(hpsSource);
    if (!source) return GPI_ERROR;
    DrawTarget s = drawTarget(*source);
    if (!s.surface) {
        setLastError(PMERR_INV_HBITMAP);
        return GPI_ERROR;
    }
    // Source points are in the source PS's coordinates.
    src = scaled(src, s.scale);
    src.x0 += s.origin.x, src.x1 += s.origin.x, src.y0 += s.origin.y, src.y1 += s.origin.y;
    return blit(*target, s.surface, &s.clip, dst, src, rop);
}

LONG GpiWCBitBlt(HPS hpsTarget, HBITMAP hbmSource, LONG lCount, const POINTL* aptlPoints, LONG lRop,
                 ULONG) {
    PresSpace* target = lookupPS(hpsTarget);
    if (!target) return GPI_ERROR;
    Bitmap* bm = lookupBitmap(hbmSource);
    if (!bm) return GPI_ERROR;
    uint32_t rop = uint32_t(lRop) & 0xFF;
    Rect64 dst, src;
    if (!readPoints(lCount, aptlPoints, dst, src, true)) {
        setLastError(PMERR_INV_LENGTH_OR_COUNT);
        return GPI_ERROR;
    }
    return blit(*target, &bm->pixels, nullptr, dst, scaled(src, bm->pixels.scale), rop);
}
