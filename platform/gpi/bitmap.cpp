// Bitmaps: creation, selection into a presentation space, and reading and
// writing their scan lines in the device-independent layout.
#include "gpi/gpi_platform.h"
#include "gpi/objects.h"

#include "common/error.h"

#include <algorithm>
#include <cstring>

namespace pm {
namespace {

// Bitmaps larger than this many pels are refused rather than allocated.
constexpr uint64_t kMaxPels = 1u << 26;

// Device pixels per logical pixel of the display that bitmaps are drawn for.
int displayScale = 1;

bool validFormat(USHORT bitCount, USHORT planes) {
    return planes == 1 && (bitCount == 1 || bitCount == 8 || bitCount == 24 || bitCount == 32);
}

// The header fields we need, read without assuming the caller's struct is
// longer than its cbFix says (16 bytes is the shortest header).
bool readHeader(const void* hdr, ULONG& cx, ULONG& cy, USHORT& planes, USHORT& bitCount) {
    if (!hdr) return false;
    ULONG cbFix;
    std::memcpy(&cbFix, hdr, 4);
    if (cbFix < 16) return false;
    const BYTE* p = static_cast<const BYTE*>(hdr);
    std::memcpy(&cx, p + 4, 4);
    std::memcpy(&cy, p + 8, 4);
    std::memcpy(&planes, p + 12, 2);
    std::memcpy(&bitCount, p + 14, 2);
    return true;
}

// The colour table that follows the header for 1 and 8 bits per pel.
void writeColorTable(BITMAPINFO2* bmi, USHORT bitCount) {
    if (bitCount > 8) return;
    ULONG cbFix = bmi->cbFix;
    RGB2* table = reinterpret_cast<RGB2*>(reinterpret_cast<BYTE*>(bmi) + cbFix);
    int n = 1 << bitCount;
    for (int i = 0; i < n; ++i) {
        uint32_t rgb = bitCount == 1 ? (i ? 0xFFFFFFu : 0u) : paletteColor8(BYTE(i));
        table[i] = RGB2{BYTE(rgb), BYTE(rgb >> 8), BYTE(rgb >> 16), 0};
    }
}

uint32_t readColorTable(const BITMAPINFO2* bmi, ULONG entries, BYTE index, USHORT bitCount) {
    if (bmi->cbFix >= 16 && index < entries) {
        const RGB2* table =
            reinterpret_cast<const RGB2*>(reinterpret_cast<const BYTE*>(bmi) + bmi->cbFix);
        const RGB2& c = table[index];
        return uint32_t(c.bRed) << 16 | uint32_t(c.bGreen) << 8 | c.bBlue;
    }
    if (bitCount == 1) return index ? 0xFFFFFFu : 0u;
    return paletteColor8(index);
}

void encodeLine(const Surface& s, LONG row, USHORT bitCount, BYTE* out, size_t lineBytes) {
    std::memset(out, 0, lineBytes);
    for (LONG x = 0; x < s.cx; ++x) {
        uint32_t v = s.at(x, row);
        switch (bitCount) {
        case 1:
            // Anything but black is a set bit, so drawing in any colour on black shows.
            if (v != 0) out[x / 8] |= BYTE(0x80 >> (x % 8));
            break;
        case 8:
            out[x] = paletteIndex8(v);
            break;
        case 24:
            out[3 * x] = BYTE(v);
            out[3 * x + 1] = BYTE(v >> 8);
            out[3 * x + 2] = BYTE(v >> 16);
            break;
        case 32:
            std::memcpy(out + 4 * x, &v, 4);
            break;
        }
    }
}

void decodeLine(Surface& s, LONG row, USHORT bitCount, const BYTE* in, const BITMAPINFO2* bmi) {
    ULONG entries = 0;
    if (bitCount <= 8) {
        entries = 1u << bitCount;
        if (bmi->cbFix >= 40 && bmi->cclrUsed && bmi->cclrUsed < entries) entries = bmi->cclrUsed;
    }
    for (LONG x = 0; x < s.cx; ++x) {
        uint32_t v = 0;
        switch (bitCount) {
        case 1:
            v = readColorTable(bmi, entries, (in[x / 8] >> (7 - x % 8)) & 1, 1);
            break;
        case 8:
            v = readColorTable(bmi, entries, in[x], 8);
            break;
        case 24:
            v = uint32_t(in[3 * x + 2]) << 16 | uint32_t(in[3 * x + 1]) << 8 | in[3 * x];
            break;
        case 32:
            std::memcpy(&v, in + 4 * x, 4);
            v &= 0xFFFFFFu;
            break;
        }
        s.at(x, row) = v;
    }
}

// Callers read and write a bitmap by logical pel: a pel of a dense bitmap
// reads as the first device pixel of its block and writes the whole block.
Surface logicalRow(const Surface& s, LONG row) {
    Surface out(s.logicalCx(), 1);
    const LONG f = s.scale;
    for (LONG x = 0; x < out.cx; ++x)
        out.at(x, 0) = s.at(x * f, row * f);
    return out;
}

void storeLogicalRow(Surface& s, LONG row, const Surface& line) {
    const LONG f = s.scale;
    for (LONG x = 0; x < s.logicalCx() && x < line.cx; ++x)
        for (LONG dy = 0; dy < f; ++dy)
            std::fill_n(&s.at(x * f, row * f + dy), f, line.at(x, 0));
}

// The bitmap selected into a memory presentation space.
Bitmap* selectedBitmap(HPS hps) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return nullptr;
    Bitmap* bm = bitmapTable().get(ps->bitmap);
    if (!bm) setLastError(PMERR_INV_HBITMAP);
    return bm;
}

} // namespace

void gpiSetDisplayScale(int factor) {
    displayScale = std::clamp(factor, 1, 8);
}

BYTE paletteIndex8(uint32_t rgb) {
    // 3 bits red, 3 bits green, 2 bits blue.
    unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return BYTE(((r * 7 + 127) / 255) << 5 | ((g * 7 + 127) / 255) << 2 | ((b * 3 + 127) / 255));
}

uint32_t paletteColor8(BYTE i) {
    uint32_t r = (i >> 5) * 255 / 7, g = ((i >> 2) & 7) * 255 / 7, b = (i & 3) * 255 / 3;
    return r << 16 | g << 8 | b;
}

size_t scanLineBytes(ULONG cx, USHORT bitCount, USHORT planes) {
    return size_t((uint64_t(bitCount) * cx + 31) / 32 * 4) * planes;
}

const Surface* gpiBitmapPixels(HBITMAP hbm) {
    Bitmap* bm = bitmapTable().get(hbm);
    return bm ? &bm->pixels : nullptr;
}

// Makes a bitmap from already decoded pixels (the BMP loader uses it).
HBITMAP makeBitmap(Surface&& pixels, USHORT bitCount) {
    auto bm = std::make_unique<Bitmap>();
    bm->pixels = std::move(pixels);
    bm->bitCount = bitCount;
    return bitmapTable().add(std::move(bm));
}

} // namespace pm

using namespace pm;

HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* pbmpNew, ULONG flOptions,
                        const BYTE* pbInitData, const BITMAPINFO2* pbmiInfoTable) {
    if (!lookupPS(hps)) return NULLHANDLE;
    ULONG cx, cy;
    USHORT planes, bitCount;
    // A bitmap made with its pels holds an image, kept pel for pel; an empty
    // one is a canvas for drawing, at the display's density.
    const bool image = (flOptions & CBM_INIT) && pbInitData;
    const int f = image ? 1 : displayScale;
    if (!readHeader(pbmpNew, cx, cy, planes, bitCount) || !validFormat(bitCount, planes) ||
        cx == 0 || cy == 0 || uint64_t(cx) * cy * uint64_t(f * f) > kMaxPels) {
        setLastError(PMERR_INV_INFO_TABLE);
        return NULLHANDLE;
    }
    auto bm = std::make_unique<Bitmap>();
    bm->pixels.resizeLogical(LONG(cx), LONG(cy), f, 0);
    bm->bitCount = bitCount;
    bm->planes = planes;
    if (image) {
        ULONG icx, icy;
        USHORT iplanes, ibits;
        if (!readHeader(pbmiInfoTable, icx, icy, iplanes, ibits) || !validFormat(ibits, iplanes)) {
            setLastError(PMERR_INV_INFO_TABLE);
            return NULLHANDLE;
        }
        // The data has the info table's line width; rows beyond its height stay zero.
        size_t line = scanLineBytes(icx, ibits, 1);
        Surface row(LONG(icx), 1);
        for (ULONG y = 0; y < cy && y < icy; ++y) {
            decodeLine(row, 0, ibits, pbInitData + line * y, pbmiInfoTable);
            for (ULONG x = 0; x < cx && x < icx; ++x)
                bm->pixels.at(LONG(x), LONG(y)) = row.at(LONG(x), 0);
        }
    }
    return bitmapTable().add(std::move(bm));
}

HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm) {
    PresSpace* ps = lookupPS(hps);
    if (!ps || ps->surface || !ps->dc) {
        if (ps) setLastError(PMERR_INV_HPS);
        return HBM_ERROR;
    }
    Bitmap* next = nullptr;
    if (hbm != NULLHANDLE) {
        next = lookupBitmap(hbm);
        if (!next) return HBM_ERROR;
        if (next->selectedIn && next->selectedIn != hps && psTable().get(next->selectedIn)) {
            setLastError(PMERR_BITMAP_IS_SELECTED);
            return HBM_ERROR;
        }
    }
    HBITMAP previous = ps->bitmap;
    if (Bitmap* old = bitmapTable().get(previous))
        old->selectedIn = NULLHANDLE;
    else
        previous = NULLHANDLE;
    ps->bitmap = hbm;
    if (next) next->selectedIn = hps;
    return previous;
}

BOOL GpiDeleteBitmap(HBITMAP hbm) {
    Bitmap* bm = lookupBitmap(hbm);
    if (!bm) return FALSE;
    if (bm->selectedIn && psTable().get(bm->selectedIn)) {
        setLastError(PMERR_BITMAP_IS_SELECTED);
        return FALSE;
    }
    bitmapTable().remove(hbm);
    return TRUE;
}

BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData) {
    Bitmap* bm = lookupBitmap(hbm);
    if (!bm) return FALSE;
    if (!pbmpData || pbmpData->cbFix < 16) {
        setLastError(PMERR_INV_INFO_TABLE);
        return FALSE;
    }
    BITMAPINFOHEADER2 h{};
    h.cbFix = pbmpData->cbFix < sizeof h ? pbmpData->cbFix : ULONG(sizeof h);
    h.cx = ULONG(bm->pixels.logicalCx());
    h.cy = ULONG(bm->pixels.logicalCy());
    h.cPlanes = bm->planes;
    h.cBitCount = bm->bitCount;
    std::memcpy(pbmpData, &h, h.cbFix);
    return TRUE;
}

LONG GpiQueryBitmapBits(HPS hps, LONG lScanStart, LONG lScans, PBYTE pbBuffer,
                        PBITMAPINFO2 pbmiInfoTable) {
    Bitmap* bm = selectedBitmap(hps);
    if (!bm) return GPI_ALTERROR;
    ULONG cx, cy;
    USHORT planes, bitCount;
    if (!readHeader(pbmiInfoTable, cx, cy, planes, bitCount) || !validFormat(bitCount, planes)) {
        setLastError(PMERR_INV_INFO_TABLE);
        return GPI_ALTERROR;
    }
    if (lScanStart < 0 || lScans < 0 || !pbBuffer) {
        setLastError(PMERR_INV_LENGTH_OR_COUNT);
        return GPI_ALTERROR;
    }
    const Surface& s = bm->pixels;
    // The lines come in the bitmap's own width, whatever the caller's header says.
    const LONG cxs = s.logicalCx(), cys = s.logicalCy();
    pbmiInfoTable->cx = ULONG(cxs);
    pbmiInfoTable->cy = ULONG(cys);
    writeColorTable(pbmiInfoTable, bitCount);
    size_t line = scanLineBytes(ULONG(cxs), bitCount, 1);
    LONG n = 0;
    for (LONG row = lScanStart; n < lScans && row < cys; ++row, ++n) {
        BYTE* out = pbBuffer + line * size_t(n);
        if (s.scale == 1)
            encodeLine(s, row, bitCount, out, line);
        else
            encodeLine(logicalRow(s, row), 0, bitCount, out, line);
    }
    return n;
}

LONG GpiSetBitmapBits(HPS hps, LONG lScanStart, LONG lScans, const BYTE* pbBuffer,
                      const BITMAPINFO2* pbmiInfoTable) {
    Bitmap* bm = selectedBitmap(hps);
    if (!bm) return GPI_ALTERROR;
    ULONG cx, cy;
    USHORT planes, bitCount;
    if (!readHeader(pbmiInfoTable, cx, cy, planes, bitCount) || !validFormat(bitCount, planes) ||
        cx > kMaxPels) {
        setLastError(PMERR_INV_INFO_TABLE);
        return GPI_ALTERROR;
    }
    if (lScanStart < 0 || lScans < 0 || !pbBuffer) {
        setLastError(PMERR_INV_LENGTH_OR_COUNT);
        return GPI_ALTERROR;
    }
    Surface& s = bm->pixels;
    size_t line = scanLineBytes(cx, bitCount, 1);
    Surface row(LONG(cx), 1);
    LONG n = 0;
    for (LONG y = lScanStart; n < lScans && y < s.logicalCy(); ++y, ++n) {
        decodeLine(row, 0, bitCount, pbBuffer + line * size_t(n), pbmiInfoTable);
        storeLogicalRow(s, y, row);
    }
    return n;
}
