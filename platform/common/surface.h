// A surface is a block of pixels that the graphics layer draws into and a
// backend presents: window backing stores, memory bitmaps and the desktop
// composite all share this one layout.
#pragma once

#include <pm/base.h>

#include <cstdint>
#include <vector>

namespace pm {

// Pixels are 0x00RRGGBB, row 0 at the bottom (PM's origin is lower-left).
// cx and cy count device pixels; on a dense display a surface holds `scale`
// device pixels per logical pixel along each axis, and the graphics layer
// draws into it at that resolution.
struct Surface {
    LONG cx = 0;
    LONG cy = 0;
    int scale = 1;
    std::vector<uint32_t> px;

    Surface() = default;
    Surface(LONG w, LONG h, uint32_t fill = 0)
        : cx(w > 0 ? w : 0), cy(h > 0 ? h : 0), px(size_t(cx) * size_t(cy), fill) {}

    bool contains(LONG x, LONG y) const { return x >= 0 && y >= 0 && x < cx && y < cy; }
    uint32_t& at(LONG x, LONG y) { return px[size_t(y) * size_t(cx) + size_t(x)]; }
    uint32_t at(LONG x, LONG y) const { return px[size_t(y) * size_t(cx) + size_t(x)]; }
    void resize(LONG w, LONG h, uint32_t fill = 0) {
        cx = w > 0 ? w : 0;
        cy = h > 0 ? h : 0;
        px.assign(size_t(cx) * size_t(cy), fill);
    }
    // A surface of w x h logical pixels at `factor` device pixels each way.
    void resizeLogical(LONG w, LONG h, int factor, uint32_t fill = 0) {
        sizeLogical(w, h, factor);
        px.assign(size_t(cx) * size_t(cy), fill);
    }
    // Its size as resizeLogical sets it, the pixels left as they are.
    void sizeLogical(LONG w, LONG h, int factor) {
        scale = factor > 1 ? factor : 1;
        cx = w > 0 ? w * scale : 0;
        cy = h > 0 ? h * scale : 0;
    }
    LONG logicalCx() const { return cx / scale; }
    LONG logicalCy() const { return cy / scale; }
};

} // namespace pm
