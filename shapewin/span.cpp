#include "shapewin/span.h"

#include <cstdlib>
#include <cstring>

namespace {

void* zeroAlloc(size_t cb) {
    return std::calloc(1, cb);
}

// Header plus one entry more than the capacity.
size_t spanBytes(ULONG cMax) {
    return offsetof(SPANTAB, arcl) + (size_t(cMax) + 1) * sizeof(RECTL);
}

const ULONG SPAN_STEP = 1024;
const size_t MASK_HEADER_BYTES = 836; // the header and any colour table the read may add

} // namespace

void* (*pfnSpanAlloc)(size_t cb) = zeroAlloc;

PSPANTAB makeSpan(void) {
    PSPANTAB tab = static_cast<PSPANTAB>(pfnSpanAlloc(spanBytes(SPAN_STEP)));
    if (!tab) return NULL;
    tab->cMax = SPAN_STEP;
    tab->cRect = 0;
    return tab;
}

void freeSpan(PSPANTAB tab) {
    std::free(tab);
}

PSPANTAB moreSpan(PSPANTAB tab) {
    PSPANTAB more = static_cast<PSPANTAB>(pfnSpanAlloc(spanBytes(tab->cMax + SPAN_STEP)));
    if (!more) return NULL;
    more->cMax = tab->cMax + SPAN_STEP;
    more->cRect = tab->cRect;
    std::memcpy(more->arcl, tab->arcl, tab->cRect * sizeof(RECTL));
    freeSpan(tab);
    return more;
}

PSPANTAB putSpan(PSPANTAB tab, LONG row, LONG x0, LONG x1) {
    RECTL* arcl = tab->arcl;
    for (ULONG i = 0; i < tab->cRect; ++i) {
        if (arcl[i].yTop == row && arcl[i].xLeft == x0 && arcl[i].xRight == x1) {
            arcl[i].yTop = row + 1;
            return tab;
        }
    }
    if (tab->cRect + 1 >= tab->cMax) {
        PSPANTAB more = moreSpan(tab);
        if (!more) return NULL;
        tab = more;
    }
    RECTL* rcl = &tab->arcl[tab->cRect];
    rcl->xLeft = x0;
    rcl->yBottom = row;
    rcl->xRight = x1;
    rcl->yTop = row + 1;
    tab->cRect++;
    return tab;
}

PSPANTAB parseMask(HPS hps, const BITMAPINFOHEADER2* hdr) {
    // Three bytes are read per pixel; any other layout would read past the line.
    if (!hdr || hdr->cBitCount != 24 || hdr->cPlanes != 1) return NULL;
    const LONG cx = LONG(hdr->cx), cy = LONG(hdr->cy);
    if (cx < 0 || cy < 0) return NULL;
    const size_t cbLine = (size_t(hdr->cBitCount) * hdr->cx + 31) / 32 * 4 * hdr->cPlanes;

    BYTE* pbHeader = static_cast<BYTE*>(pfnSpanAlloc(MASK_HEADER_BYTES));
    BYTE* pbLine = static_cast<BYTE*>(pfnSpanAlloc(cbLine ? cbLine : 1));
    if (!pbHeader || !pbLine) {
        std::free(pbHeader);
        std::free(pbLine);
        return NULL;
    }
    // The read may write into its header, so it gets a copy.
    std::memcpy(pbHeader, hdr, sizeof(BITMAPINFOHEADER2));
    PSPANTAB tab = makeSpan();
    if (!tab) {
        std::free(pbHeader);
        std::free(pbLine);
        return NULL;
    }

    bool fKeyKnown = false;
    ULONG ulKey = 0;
    for (LONG row = 0; row < cy; ++row) {
        // A line that cannot be read is left out rather than scanned from stale bytes.
        if (GpiQueryBitmapBits(hps, row, 1, pbLine, reinterpret_cast<PBITMAPINFO2>(pbHeader)) != 1)
            continue;
        bool fInSpan = false;
        LONG xStart = 0;
        for (LONG x = 0; x < cx; ++x) {
            const BYTE* p = pbLine + 3 * size_t(x);
            ULONG v = ULONG(p[0]) << 16 | ULONG(p[1]) << 8 | p[2];
            if (!fKeyKnown) {
                ulKey = v;
                fKeyKnown = true;
            }
            if (!fInSpan && v != ulKey) {
                fInSpan = true;
                xStart = x;
            } else if (fInSpan && v == ulKey) {
                fInSpan = false;
                PSPANTAB next = putSpan(tab, row, xStart, x);
                if (!next) break; // the rest of this line is lost; the next may fit
                tab = next;
            }
        }
        if (fInSpan) {
            PSPANTAB next = putSpan(tab, row, xStart, cx);
            if (!next) break; // the table cannot grow: keep what was found
            tab = next;
        }
    }
    std::free(pbHeader);
    std::free(pbLine);
    return tab;
}
