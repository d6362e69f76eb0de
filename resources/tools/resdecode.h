// Reads the embedded picture formats back into pixels: the 24-bit OS/2 2.0
// BMP and the pointer format of pm/resdata.h. Used by the art preview and
// the art tests; it accepts exactly what rescomp writes and nothing more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace resdecode {

struct Image {
    int cx = 0, cy = 0;
    int xHot = 0, yHot = 0;
    // 0xAARRGGBB, bottom row first; bitmaps are all opaque.
    std::vector<uint32_t> pels;
    uint32_t at(int x, int y) const { return pels[static_cast<size_t>(y) * cx + x]; }
};

inline uint32_t le16(const uint8_t* p) {
    return p[0] | p[1] << 8;
}
inline uint32_t le32(const uint8_t* p) {
    return le16(p) | le16(p + 2) << 16;
}

// False unless the bytes are a 14-byte "BM" header, a 64-byte info header
// with 1 plane and 24 bits and every other field zero, and the rows.
inline bool bitmap(const uint8_t* d, size_t size, Image& out) {
    if (size < 78 || d[0] != 'B' || d[1] != 'M' || le32(d + 2) != size || le32(d + 6) != 0 ||
        le32(d + 10) != 78 || le32(d + 14) != 64 || le16(d + 26) != 1 || le16(d + 28) != 24)
        return false;
    for (size_t i = 30; i < 78; ++i)
        if (d[i]) return false;
    int cx = static_cast<int>(le32(d + 18)), cy = static_cast<int>(le32(d + 22));
    size_t stride = (static_cast<size_t>(cx) * 3 + 3) & ~size_t{3};
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096 || size != 78 + stride * cy) return false;
    out = Image{cx, cy, 0, 0, {}};
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) {
            const uint8_t* p = d + 78 + stride * y + 3 * x;
            out.pels.push_back(0xff000000u | p[2] << 16 | p[1] << 8 | p[0]);
        }
    return true;
}

inline bool pointer(const uint8_t* d, size_t size, Image& out) {
    if (size < 8) return false;
    int cx = static_cast<int>(le16(d)), cy = static_cast<int>(le16(d + 2));
    if (size != 8 + 4 * static_cast<size_t>(cx) * cy) return false;
    out = Image{cx, cy, static_cast<int>(le16(d + 4)), static_cast<int>(le16(d + 6)), {}};
    for (size_t i = 8; i < size; i += 4)
        out.pels.push_back(le32(d + i));
    return true;
}

} // namespace resdecode
