// Memory device contexts and presentation spaces, including those the window
// manager makes on window surfaces.
#include "gpi/gpi_platform.h"
#include "gpi/objects.h"

#include "common/error.h"

#include <algorithm>
#include <cstring>

namespace pm {

// The tables are made on first use, so code running during static initialisation can call these
// functions in any order.
HandleTable<DeviceContext>& dcTable() {
    static HandleTable<DeviceContext> t(HandleKind::DeviceContext);
    return t;
}
HandleTable<PresSpace>& psTable() {
    static HandleTable<PresSpace> t(HandleKind::PresSpace);
    return t;
}
HandleTable<Bitmap>& bitmapTable() {
    static HandleTable<Bitmap> t(HandleKind::Bitmap);
    return t;
}

// Sets the error itself, so a caller that gets null only has to return its own failure value.
PresSpace* lookupPS(HPS hps) {
    PresSpace* ps = psTable().get(hps);
    if (!ps) setLastError(PMERR_INV_HPS);
    return ps;
}

Bitmap* lookupBitmap(HBITMAP hbm) {
    Bitmap* bm = bitmapTable().get(hbm);
    if (!bm) setLastError(PMERR_INV_HBITMAP);
    return bm;
}

// Worked out afresh from the PS at each call. A window surface wins over a selected bitmap; with
// neither, the target stays as constructed, which the drawing calls test with empty().
DrawTarget drawTarget(const PresSpace& ps) {
    DrawTarget t;
    if (ps.surface) {
        // The window's origin and clip come in logical pixels.
        const int f = ps.surface->scale;
        auto device = [f](LONG v, LONG lo, LONG hi) {
            // The product is taken in 64 bits and clamped before it is narrowed. At scale 2 on a
            // surface 200 wide, a clip edge of 150 becomes 300 and is cut to 200.
            return LONG(std::clamp<int64_t>(int64_t(v) * f, lo, hi));
        };
        t.surface = ps.surface;
        t.scale = f;
        t.fine = true;
        // The origin may lie off the surface, so it is held only to the range of a LONG. The clip
        // below is held to the surface itself, because drawing relies on it to keep pel accesses
        // in bounds.
        t.origin = POINTL{device(ps.origin.x, INT32_MIN, INT32_MAX),
                          device(ps.origin.y, INT32_MIN, INT32_MAX)};
        t.clip.xLeft = device(ps.clip.xLeft, 0, ps.surface->cx);
        t.clip.yBottom = device(ps.clip.yBottom, 0, ps.surface->cy);
        t.clip.xRight = device(ps.clip.xRight, 0, ps.surface->cx);
        t.clip.yTop = device(ps.clip.yTop, 0, ps.surface->cy);
    } else if (Bitmap* bm = bitmapTable().get(ps.bitmap)) {
        t.surface = &bm->pixels;
        t.scale = bm->pixels.scale;
        // A bitmap's size is already in device pixels, so nothing is multiplied by the scale here.
        t.clip = {0, 0, bm->pixels.cx, bm->pixels.cy};
    }
    return t;
}

// The PS keeps the bare pointer and does not own the surface, so the surface must outlive the PS.
HPS gpiCreateSurfacePS(Surface* target, POINTL origin, const RECTL& clip) {
    if (!target) return NULLHANDLE;
    auto ps = std::make_unique<PresSpace>();
    ps->surface = target;
    ps->origin = origin;
    ps->clip = clip;
    return psTable().add(std::move(ps));
}

// Takes only a PS made on a surface, just as GpiDestroyPS takes only the others. There is no
// device context to release, since GpiAssociate refuses such a PS.
BOOL gpiDestroySurfacePS(HPS hps) {
    PresSpace* ps = lookupPS(hps);
    if (!ps || !ps->surface) return FALSE;
    psTable().remove(hps);
    return TRUE;
}

} // namespace pm

using namespace pm;

HDC DevOpenDC(HAB, LONG lType, PCSZ pszToken, LONG, PDEVOPENDATA, HDC) {
    // Only memory contexts exist here; the token names the device's
    // defaults, and "*" (or none) means the display's.
    if (lType != OD_MEMORY ||
        (pszToken && std::strcmp(pszToken, "*") != 0 && pszToken[0] != '\0')) {
        setLastError(PMERR_INV_PARAMETER_GPI);
        return NULLHANDLE;
    }
    return dcTable().add(std::make_unique<DeviceContext>());
}

LHANDLE DevCloseDC(HDC hdc) {
    DeviceContext* dc = dcTable().get(hdc);
    if (!dc) {
        setLastError(PMERR_INV_HDC);
        return DEV_ERROR;
    }
    // The handle is looked up as well as tested, so one whose PS is gone does not keep the context
    // from closing.
    if (dc->associated && psTable().get(dc->associated)) {
        setLastError(PMERR_DC_IS_ASSOCIATED);
        return DEV_ERROR;
    }
    dcTable().remove(hdc);
    return DEV_OK;
}

HPS GpiCreatePS(HAB, HDC hdc, PSIZEL, ULONG flOptions) {
    auto ps = std::make_unique<PresSpace>();
    DeviceContext* dc = nullptr;
    if (flOptions & GPIA_ASSOC) {
        dc = dcTable().get(hdc);
        if (!dc) {
            setLastError(PMERR_INV_HDC);
            return NULLHANDLE;
        }
        if (dc->associated && psTable().get(dc->associated)) {
            setLastError(PMERR_DC_IS_ASSOCIATED);
            return NULLHANDLE;
        }
        // This is only the PS's half of the link. The context's half needs the new handle, so it
        // is set after the PS is in the table, and a failed add leaves the context free.
        ps->dc = hdc;
    }
    HPS hps = psTable().add(std::move(ps));
    if (hps && dc) dc->associated = hps;
    return hps;
}

namespace {
// A selection is recorded at both ends, in the bitmap and in the PS, and both must be cleared
// together.
void deselectBitmap(PresSpace& ps) {
    if (Bitmap* bm = bitmapTable().get(ps.bitmap)) bm->selectedIn = NULLHANDLE;
    ps.bitmap = NULLHANDLE;
}

// Ending the association also drops the selected bitmap, leaving the PS with nothing to draw on.
void disassociate(PresSpace& ps) {
    if (DeviceContext* dc = dcTable().get(ps.dc)) dc->associated = NULLHANDLE;
    deselectBitmap(ps);
    ps.dc = NULLHANDLE;
}
} // namespace

BOOL GpiDestroyPS(HPS hps) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return FALSE;
    if (ps->surface) { // owned by the window manager
        setLastError(PMERR_INV_HPS);
        return FALSE;
    }
    // Must come before the removal: the PS holds the only handles by which its context and bitmap
    // are found here, and both would go on naming a PS that is gone.
    disassociate(*ps);
    psTable().remove(hps);
    return TRUE;
}

// A null hdc detaches. Otherwise both sides must be free, so a PS has to be detached before it
// moves to another context, and asking again for the context it already has fails too.
BOOL GpiAssociate(HPS hps, HDC hdc) {
    PresSpace* ps = lookupPS(hps);
    if (!ps || ps->surface) return FALSE;
    if (hdc == NULLHANDLE) {
        disassociate(*ps);
        return TRUE;
    }
    DeviceContext* dc = dcTable().get(hdc);
    if (!dc) {
        setLastError(PMERR_INV_HDC);
        return FALSE;
    }
    if (ps->dc && dcTable().get(ps->dc)) {
        setLastError(PMERR_PS_IS_ASSOCIATED);
        return FALSE;
    }
    if (dc->associated && psTable().get(dc->associated)) {
        setLastError(PMERR_DC_IS_ASSOCIATED);
        return FALSE;
    }
    // Both halves are written only after every test has passed, so a failure changes nothing.
    ps->dc = hdc;
    dc->associated = hps;
    return TRUE;
}

BOOL GpiQueryDeviceBitmapFormats(HPS hps, LONG lCount, PLONG alArray) {
    if (!lookupPS(hps)) return FALSE;
    if (lCount < 0 || (lCount > 0 && !alArray)) {
        setLastError(PMERR_INV_LENGTH_OR_COUNT);
        return FALSE;
    }
    // Planes and bits per pel, the preferred format first.
    static const LONG formats[] = {1, 24, 1, 32, 1, 8, 1, 1};
    // The count is in array elements, not pairs: 3 yields 1, 24, 1, and 10 yields all eight values
    // and then two zeros.
    for (LONG i = 0; i < lCount && i < LONG(std::size(formats)); ++i)
        alArray[i] = formats[i];
    for (LONG i = LONG(std::size(formats)); i < lCount; ++i)
        alArray[i] = 0;
    return TRUE;
}
