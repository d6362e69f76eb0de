// BMP resources of arbitrary bytes through GpiLoadBitmap. A picture that
// loads must have the size its header gives and the pels its rows hold; one
// that does not must leave nothing behind.
#include "fuzz_check.h"

#include <pm/gpi.h>
#include <pm/resdata.h>

#include <vector>

namespace {

constexpr ULONG kId = 4242;

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// Where the header says pel (x, y), counted from the bottom, sits in the data.
struct Layout {
    int64_t cx = 0, cy = 0;
    uint32_t offBits = 0, bytesPerPel = 0;
    uint64_t stride = 0;
    bool topDown = false;
};

// Call this only once the loader has accepted the data, as it checks no lengths itself.
Layout layoutOf(const uint8_t* data) {
    Layout l;
    const uint8_t* h = data + 14;
    uint32_t cbFix = le32(h);
    uint16_t bits;
    // The 12-byte header holds unsigned 16-bit sizes with the bit count at offset 10; the longer
    // ones hold signed 32-bit sizes with it at 14.
    if (cbFix == 12) {
        l.cx = le16(h + 4), l.cy = le16(h + 6), bits = le16(h + 10);
    } else {
        l.cx = int32_t(le32(h + 4)), l.cy = int32_t(le32(h + 8)), bits = le16(h + 14);
        // A negative height means the rows are stored top first. The fields are 64 bits wide, so
        // negating even the lowest 32-bit height cannot overflow.
        if (l.cy < 0 && cbFix >= 40 && cbFix != 64) l.topDown = true, l.cy = -l.cy;
    }
    l.offBits = le32(data + 10);
    l.bytesPerPel = bits / 8;
    // Rows are padded to whole 32-bit words: 3 pels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes.
    l.stride = (uint64_t(bits) * uint64_t(l.cx) + 31) / 32 * 4;
    return l;
}

// Flips y for top-down data, so in a picture 10 high y = 0 is row 9. Bytes are stored blue, green,
// red and come back as 0xRRGGBB; a fourth byte is ignored.
LONG expectedPel(const uint8_t* data, const Layout& l, int64_t x, int64_t y) {
    int64_t row = l.topDown ? l.cy - 1 - y : y;
    const uint8_t* p = data + l.offBits + l.stride * uint64_t(row) + l.bytesPerPel * uint64_t(x);
    return LONG(p[2]) << 16 | LONG(p[1]) << 8 | p[0];
}

struct MemoryPS {
    HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    HPS hps = NULLHANDLE;
    MemoryPS() {
        SIZEL size{0, 0};
        hps = GpiCreatePS(0, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    }
    // The presentation space is associated with the device context, so it goes first.
    ~MemoryPS() {
        GpiDestroyPS(hps);
        DevCloseDC(hdc);
    }
};

} // namespace

int fuzzBmp(const uint8_t* data, size_t size) {
    // One presentation space serves every run, so no bitmap may stay selected in it when a run
    // ends.
    static MemoryPS ps;
    FUZZ_CHECK(ps.hps != NULLHANDLE);
    // The data must outlive its registration.
    std::vector<uint8_t> kept(data, data + size);
    pmRegisterResource(RT_BITMAP, kId, kept.data(), ULONG(kept.size()));
    HBITMAP hbm = GpiLoadBitmap(ps.hps, NULLHANDLE, kId, 0, 0);
    if (hbm != NULLHANDLE) {
        FUZZ_CHECK(size >= 26 && data[0] == 'B' && data[1] == 'M');
        Layout l = layoutOf(data);
        BITMAPINFOHEADER2 info{};
        info.cbFix = sizeof info;
        FUZZ_CHECK(GpiQueryBitmapInfoHeader(hbm, &info));
        FUZZ_CHECK(int64_t(info.cx) == l.cx && int64_t(info.cy) == l.cy);
        // The product is taken in 64 bits, so huge sizes cannot wrap round to pass the limit.
        FUZZ_CHECK(info.cx >= 1 && info.cy >= 1 && uint64_t(info.cx) * info.cy <= (1u << 26));
        FUZZ_CHECK(l.bytesPerPel == 3 || l.bytesPerPel == 4);
        FUZZ_CHECK(l.offBits + l.stride * uint64_t(l.cy) <= size);
        FUZZ_CHECK(GpiSetBitmap(ps.hps, hbm) == NULLHANDLE);
        const int64_t xs[] = {0, l.cx / 2, l.cx - 1}, ys[] = {0, l.cy / 2, l.cy - 1};
        for (int64_t y : ys)
            for (int64_t x : xs) {
                POINTL p{LONG(x), LONG(y)};
                FUZZ_CHECK(GpiQueryPel(ps.hps, &p) == expectedPel(data, l, x, y));
            }
        // Deselected first, because a bitmap still set in a presentation space cannot be deleted.
        GpiSetBitmap(ps.hps, NULLHANDLE);
        FUZZ_CHECK(GpiDeleteBitmap(hbm));

        // Stretched to a small size taken from the last byte.
        LONG w = size ? data[size - 1] & 15 : 0, h = size ? data[size - 1] >> 4 : 0;
        // A last byte of 0x52 asks for 2 by 5; a zero half, as in 0x50, keeps the header's size on
        // that side.
        HBITMAP scaled = GpiLoadBitmap(ps.hps, NULLHANDLE, kId, w, h);
        FUZZ_CHECK(scaled != NULLHANDLE);
        FUZZ_CHECK(GpiQueryBitmapInfoHeader(scaled, &info));
        FUZZ_CHECK(LONG(info.cx) == (w ? w : l.cx) && LONG(info.cy) == (h ? h : l.cy));
        FUZZ_CHECK(GpiDeleteBitmap(scaled));
    }
    pmUnregisterResource(RT_BITMAP, kId);
    return 0;
}
