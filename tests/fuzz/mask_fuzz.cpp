// The mask scan on arbitrary 24-bit pictures: the rectangles never overlap and
// cover exactly the pels that differ from the bottom-left one. With the
// scan's memory made to run out, what it keeps is still true, just partial.
//
// Bytes: width, height, mode, then pels from the bottom row up. Mode bit 0: pels are three raw
// bytes each, else one byte picks one of four colours (so shapes form). Mode bits 1-7: fail the
// scan's allocation after that many, 0 for never.
#include "fuzz_check.h"

#include "shapewin/span.h"

#include <pm/gpi.h>

#include <cstdlib>
#include <vector>

namespace {

long allocsLeft = -1;

void* failingAlloc(size_t cb) {
    if (allocsLeft == 0) return nullptr;
    if (allocsLeft > 0) allocsLeft--;
    return std::calloc(1, cb);
}

} // namespace

int fuzzMask(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const LONG cx = data[0] % 64 + 1, cy = data[1] % 64 + 1;
    const bool raw = data[2] & 1;
    const long failAfter = data[2] >> 1;
    const uint8_t* pels = data + 3;
    const size_t nPels = size - 3;

    static const ULONG palette[] = {0x101010, 0xFFDCBE, 0x281E32, 0x101011};
    // Pels beyond the input take the first pel's colour, so that a picture
    // costs no more than its bytes.
    std::vector<ULONG> picture(size_t(cx) * size_t(cy));
    const size_t given = raw ? nPels / 3 : nPels;
    for (size_t i = 0; i < picture.size(); i++) {
        if (i >= given) {
            picture[i] = picture[0];
        } else if (raw) {
            const uint8_t* p = pels + 3 * i;
            picture[i] = ULONG(p[0]) << 16 | ULONG(p[1]) << 8 | p[2];
        } else {
            picture[i] = palette[pels[i] & 3];
        }
    }

    HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    SIZEL size0{0, 0};
    HPS hps = GpiCreatePS(0, hdc, &size0, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    BITMAPINFOHEADER2 hdr{};
    hdr.cbFix = sizeof hdr;
    hdr.cx = ULONG(cx);
    hdr.cy = ULONG(cy);
    hdr.cPlanes = 1;
    hdr.cBitCount = 24;
    HBITMAP hbm = GpiCreateBitmap(hps, &hdr, 0, nullptr, nullptr);
    FUZZ_CHECK(hbm != NULLHANDLE);
    GpiSetBitmap(hps, hbm);
    size_t stride = (size_t(cx) * 3 + 3) & ~size_t{3};
    std::vector<BYTE> bits(stride * size_t(cy));
    for (LONG y = 0; y < cy; y++)
        for (LONG x = 0; x < cx; x++) {
            ULONG rgb = picture[size_t(y) * size_t(cx) + size_t(x)];
            BYTE* p = &bits[stride * size_t(y) + 3 * size_t(x)];
            p[0] = rgb & 0xFF, p[1] = (rgb >> 8) & 0xFF, p[2] = (rgb >> 16) & 0xFF;
        }
    BITMAPINFOHEADER2 info = hdr;
    FUZZ_CHECK(GpiSetBitmapBits(hps, 0, cy, bits.data(), reinterpret_cast<PBITMAPINFO2>(&info)) ==
               cy);

    allocsLeft = failAfter ? failAfter - 1 : -1;
    pfnSpanAlloc = failingAlloc;
    PSPANTAB tab = parseMask(hps, &hdr);
    pfnSpanAlloc = [](size_t cb) { return std::calloc(1, cb); };
    bool complete = failAfter == 0;
    if (complete) FUZZ_CHECK(tab != nullptr);

    if (tab) {
        FUZZ_CHECK(tab->cRect < tab->cMax);
        std::vector<int> hits(picture.size(), 0);
        for (ULONG i = 0; i < tab->cRect; i++) {
            const RECTL& r = tab->arcl[i];
            FUZZ_CHECK(0 <= r.xLeft && r.xLeft < r.xRight && r.xRight <= cx);
            FUZZ_CHECK(0 <= r.yBottom && r.yBottom < r.yTop && r.yTop <= cy);
            for (LONG y = r.yBottom; y < r.yTop; y++)
                for (LONG x = r.xLeft; x < r.xRight; x++)
                    hits[size_t(y) * size_t(cx) + size_t(x)]++;
        }
        const ULONG key = picture[0];
        for (size_t i = 0; i < picture.size(); i++) {
            FUZZ_CHECK(hits[i] <= 1);
            if (picture[i] == key)
                FUZZ_CHECK(hits[i] == 0);
            else if (complete)
                FUZZ_CHECK(hits[i] == 1);
        }
        freeSpan(tab);
    }
    GpiSetBitmap(hps, NULLHANDLE);
    GpiDeleteBitmap(hbm);
    GpiDestroyPS(hps);
    DevCloseDC(hdc);
    return 0;
}
