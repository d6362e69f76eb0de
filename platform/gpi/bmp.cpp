// BMP decoding and GpiLoadBitmap.
#include "gpi/bmp.h"
#include "gpi/objects.h"

#include "common/error.h"
#include "dos/resources.h"

#include <pm/resdata.h>

namespace pm {
namespace {

// decodeBmp tests each side against this first and then their product against kMaxPels, so a
// square of 8192 pels (2^26 in all) passes while 16384 by 8192 is refused.
constexpr uint32_t kMaxSide = 32768;
constexpr uint64_t kMaxPels = 1u << 26;

// Assembled byte by byte, so p needs no alignment and the host's byte order does not matter; the
// caller checks that four bytes are there.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

bool decodeBmp(const uint8_t* data, size_t size, Surface& out, USHORT& bitCount) {
    constexpr size_t kFileHeader = 14;
    // The extra 12 bytes are the smallest info header, so cbFix and that whole layout can be read
    // before the header's real size is known.
    if (!data || size < kFileHeader + 12 || data[0] != 'B' || data[1] != 'M') return false;
    uint32_t offBits = le32(data + 10);
    const uint8_t* h = data + kFileHeader;
    uint32_t cbFix = le32(h);
    int64_t cx, cy;
    uint16_t planes, bits;
    uint32_t compression = 0;
    if (cbFix == 12) { // OS/2 1.x: 16-bit sizes
        cx = le16(h + 4);
        cy = le16(h + 6);
        planes = le16(h + 8);
        bits = le16(h + 10);
    } else if (cbFix >= 16 && cbFix <= 124) {
        if (size < kFileHeader + cbFix) return false;
        cx = int32_t(le32(h + 4));
        cy = int32_t(le32(h + 8));
        planes = le16(h + 12);
        bits = le16(h + 14);
        if (cbFix >= 20) compression = le32(h + 16);
    } else {
        return false;
    }
    bool topDown = false;
    // cy has 64 bits, so even the lowest 32-bit height can be negated. With the other headers a
    // negative height stays negative and fails the range test below.
    if (cy < 0 && cbFix >= 40 && cbFix != 64) { // Windows top-down rows
        topDown = true;
        cy = -cy;
    }
    if (planes != 1 || (bits != 24 && bits != 32) || compression != 0) return false;
    if (cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide ||
        uint64_t(cx) * uint64_t(cy) > kMaxPels)
        return false;
    // Rows are padded to whole 32-bit words: 3 pels of 24 bits are 72 bits, and (72 + 31) / 32 * 4
    // gives 12 bytes.
    uint64_t stride = (uint64_t(bits) * uint64_t(cx) + 31) / 32 * 4;
    // offBits is held against size before the subtraction, which is unsigned and would wrap if the
    // pel data began past the end.
    if (offBits < kFileHeader + cbFix || offBits > size || stride * uint64_t(cy) > size - offBits)
        return false;
    out.resize(LONG(cx), LONG(cy));
    unsigned bpp = bits / 8;
    for (int64_t row = 0; row < cy; ++row) {
        const uint8_t* line = data + offBits + stride * uint64_t(row);
        // With four rows, the first row of a top-down file lands at y = 3, that of a bottom-up one
        // at y = 0.
        LONG y = LONG(topDown ? cy - 1 - row : row);
        for (int64_t x = 0; x < cx; ++x) {
            const uint8_t* p = line + bpp * uint64_t(x);
            // The file stores blue, green, red; the surface wants 0xRRGGBB. The fourth byte of a
            // 32-bit pel is ignored.
            out.at(LONG(x), y) = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    bitCount = bits;
    return true;
}

} // namespace pm

using namespace pm;

HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG id, LONG lWidth, LONG lHeight) {
    if (!lookupPS(hps)) return NULLHANDLE;
    // Only the executable's own resources exist.
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (hmod != NULLHANDLE || !findResource(RT_BITMAP, id, data, size)) {
        setLastError(PMERR_RESOURCE_NOT_FOUND);
        return NULLHANDLE;
    }
    Surface pixels;
    USHORT bits = 24;
    if (!decodeBmp(data, size, pixels, bits)) {
        setLastError(PMERR_INV_INFO_TABLE);
        return NULLHANDLE;
    }
    if (lWidth < 0 || lHeight < 0 || int64_t(lWidth) * lHeight > int64_t(kMaxPels)) {
        setLastError(PMERR_INV_PARAMETER_GPI);
        return NULLHANDLE;
    }
    if ((lWidth && lWidth != pixels.cx) || (lHeight && lHeight != pixels.cy)) {
        // Stretched to the asked size by nearest pel; 0 keeps that side.
        LONG w = lWidth ? lWidth : pixels.cx, hgt = lHeight ? lHeight : pixels.cy;
        // The source is still being read, so the result needs its own surface. Going from 2 pels
        // to 4, x = 0 to 3 reads columns 0, 0, 1, 1; x stays below w, so the index stays below
        // pixels.cx.
        Surface scaled(w, hgt);
        for (LONG y = 0; y < hgt; ++y)
            for (LONG x = 0; x < w; ++x)
                scaled.at(x, y) =
                    pixels.at(LONG(int64_t(x) * pixels.cx / w), LONG(int64_t(y) * pixels.cy / hgt));
        pixels = std::move(scaled);
    }
    return makeBitmap(std::move(pixels), bits);
}
