// Mouse pointers: the system arrow and pointers loaded from RT_POINTER
// resources (four little-endian 16-bit values cx, cy, x and y of the hot
// spot, then cx * cy 0xAARRGGBB pels, bottom row first).
#include "core/core.h"

#include "dos/resources.h"

#include <pm/resdata.h>

namespace pm {
namespace {
constexpr LONG kMaxPointer = 256;

uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A plain arrow, 12 by 19, tip at the top left.
CursorImage makeArrow() {
    CursorImage img;
    img.cx = 12;
    img.cy = 19;
    img.hotspot = POINTL{0, 18};
    img.argb.assign(size_t(img.cx * img.cy), 0);
    for (LONG row = 0; row < 17; ++row) { // row counted from the tip downwards
        LONG width = row < 12 ? row + 1 : 12 - (row - 11) * 2;
        for (LONG x = 0; x < width && x < img.cx; ++x) {
            bool edge = x == 0 || x == width - 1 || row == 16;
            img.argb[size_t((18 - row) * img.cx + x)] = edge ? 0xFF000000u : 0xFFFFFFFFu;
        }
    }
    return img;
}
} // namespace

void createSystemPointers() {
    Core* c = core();
    auto p = std::make_unique<Pointer>();
    p->image = makeArrow();
    p->system = true;
    c->arrow = c->pointers.add(std::move(p));
    c->currentPointer = c->arrow;
}

const CursorImage* pointerImage(HPOINTER hptr) {
    Pointer* p = core() ? core()->pointers.get(hptr) : nullptr;
    return p ? &p->image : nullptr;
}
} // namespace pm

using namespace pm;

extern "C" HPOINTER APIENTRY WinQuerySysPointer(HWND, LONG iptr, BOOL) {
    Core* c = core();
    if (!c) return NULLHANDLE;
    if (iptr < SPTR_ARROW || iptr > SPTR_MOVE) {
        fail(PMERR_INVALID_PARAMETER);
        return NULLHANDLE;
    }
    return c->arrow; // one system shape serves every system pointer
}

extern "C" HPOINTER APIENTRY WinLoadPointer(HWND, HMODULE, ULONG idres) {
    Core* c = core();
    if (!c) return NULLHANDLE;
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!findResource(RT_POINTER, idres, data, size) || size < 8) {
        fail(PMERR_RESOURCE_NOT_FOUND);
        return NULLHANDLE;
    }
    LONG cx = le16(data), cy = le16(data + 2);
    if (cx <= 0 || cy <= 0 || cx > kMaxPointer || cy > kMaxPointer ||
        size < 8 + size_t(cx) * size_t(cy) * 4) {
        fail(PMERR_RESOURCE_NOT_FOUND);
        return NULLHANDLE;
    }
    auto p = std::make_unique<Pointer>();
    p->image.cx = cx;
    p->image.cy = cy;
    p->image.hotspot = POINTL{le16(data + 4), le16(data + 6)};
    p->image.argb.resize(size_t(cx) * size_t(cy));
    for (size_t i = 0; i < p->image.argb.size(); ++i) {
        uint32_t v = le32(data + 8 + i * 4);
        p->image.argb[i] = (v >> 24) ? (v | 0xFF000000u) : 0; // alpha is all or nothing
    }
    HPOINTER h = c->pointers.add(std::move(p));
    if (!h) fail(PMERR_INSUFFICIENT_MEMORY);
    return h;
}

extern "C" BOOL APIENTRY WinDestroyPointer(HPOINTER hptr) {
    Core* c = core();
    Pointer* p = c ? c->pointers.get(hptr) : nullptr;
    if (!p || p->system) {
        fail(PMERR_INVALID_HPTR);
        return FALSE;
    }
    if (c->currentPointer == hptr) {
        c->currentPointer = c->arrow;
        c->backend->setCursor(nullptr);
    }
    c->pointers.remove(hptr);
    return TRUE;
}

extern "C" BOOL APIENTRY WinSetPointer(HWND, HPOINTER hptr) {
    Core* c = core();
    if (!c) return FALSE;
    if (hptr && !c->pointers.get(hptr)) {
        fail(PMERR_INVALID_HPTR);
        return FALSE;
    }
    if (hptr == c->currentPointer) return TRUE; // no display call for the same pointer
    c->currentPointer = hptr;
    if (hptr == c->arrow) {
        c->backend->setCursor(nullptr);
    } else if (!hptr) {
        CursorImage blank; // no pointer: a transparent one
        blank.cx = blank.cy = 1;
        blank.argb.assign(1, 0);
        c->backend->setCursor(&blank);
    } else {
        c->backend->setCursor(pointerImage(hptr));
    }
    return TRUE;
}

extern "C" HPOINTER APIENTRY WinQueryPointer(HWND) {
    Core* c = core();
    return c ? c->currentPointer : NULLHANDLE;
}
