// The opaque rectangles of a picture: every run of non-key pixels in a scan
// line, merged upwards with the rectangle directly below when both have the
// same left and right edge.
#pragma once

#include <pm/gpi.h>

#include <cstddef>

// One heap block: the header, then room for cMax + 1 rectangles.
typedef struct _SPANTAB {
    ULONG cMax;    // capacity in rectangles
    ULONG cRect;   // rectangles in use
    RECTL arcl[1]; // picture coordinates, left and bottom included
} SPANTAB, *PSPANTAB;

// The table's and the scan's heap memory, zero-filled like calloc and freed
// with free. Tests point it elsewhere to run out of memory on purpose.
extern void* (*pfnSpanAlloc)(size_t cb);

// A new empty table of capacity 1024, or NULL when memory is short.
PSPANTAB makeSpan(void);
// Frees a table; NULL does nothing.
void freeSpan(PSPANTAB tab);
// The same rectangles with 1024 more capacity, or NULL (tab untouched) when
// memory is short; tab is freed only on success.
PSPANTAB moreSpan(PSPANTAB tab);
// Records the span [x0, x1) of scan line row. Returns the table to use from
// now on, or NULL when it had to grow and could not (tab is then unchanged
// and still the caller's).
PSPANTAB putSpan(PSPANTAB tab, LONG row, LONG x0, LONG x1);
// The opaque rectangles of the 24-bit bitmap selected into hps, described by
// hdr; the bottom-left pixel gives the key colour. NULL when the working
// memory is not available or the header is not a 24-bit one-plane picture.
PSPANTAB parseMask(HPS hps, const BITMAPINFOHEADER2* hdr);
