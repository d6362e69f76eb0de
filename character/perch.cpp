// Perching. Five times a second; when nothing changed it only asks and makes
// no window call, so an idle character costs the display nothing.
#include "character/perch.h"

#include <pm/gpi.h>

#include "shared/windows.h"
#include "balloon/balloon.h"
#include "character/pictures.h"
#include "settings/profile.h"

HWND perchTarget = NULLHANDLE;
HWND perchActive = NULLHANDLE;
BOOL perchShown = FALSE;
LONG perchX = 0;
LONG perchY = 0;

void perchReset(void) {
    perchTarget = perchActive = NULLHANDLE;
    perchShown = FALSE;
    perchX = perchY = 0;
}

static SIZEL pictureSize(void) {
    BITMAPINFOHEADER2 bmp = {};
    bmp.cbFix = sizeof(BITMAPINFOHEADER2);
    SIZEL size = {0, 0};
    if (GpiQueryBitmapInfoHeader(PICTURE(BMP_IDLE), &bmp)) {
        size.cx = LONG(bmp.cx);
        size.cy = LONG(bmp.cy);
    }
    return size;
}

// A place this far outside any screen is as good as one farther out, and
// leaves the pieces' offsets room in 32 bits.
static const long long PERCH_FAR = 1 << 24;

static LONG clampFar(long long v) {
    if (v > PERCH_FAR) return LONG(PERCH_FAR);
    if (v < -PERCH_FAR) return LONG(-PERCH_FAR);
    return LONG(v);
}

void perchPosition(HWND hwnd, PLONG px, PLONG py) {
    SWP swp = {};
    WinQueryWindowPos(hwnd, &swp);
    *py = clampFar((long long)swp.y + swp.cy - PERCH_OVERLAP);
    if (swp.cx > PERCH_WIDTH) // the profile's percentage is taken as stored, whatever its size
        *px = clampFar(swp.x + ((long long)swp.cx - PERCH_WIDTH) * posRatio / 100);
    else
        *px = swp.x;
}

BOOL coversScreen(HWND hwnd) {
    SWP w = {}, d = {};
    WinQueryWindowPos(hwnd, &w);
    WinQueryWindowPos(HWND_DESKTOP, &d);
    return w.x <= d.x && (long long)w.x + w.cx >= d.cx && w.y <= d.y &&
           (long long)w.y + w.cy >= d.cy;
}

BOOL offScreen(HWND hwnd) {
    SWP w = {}, d = {};
    WinQueryWindowPos(hwnd, &w);
    WinQueryWindowPos(HWND_DESKTOP, &d);
    long long top = (long long)w.y + w.cy;
    return w.x >= d.cx || (long long)w.x + w.cx <= 0 ||
           top - PERCH_OVERLAP + pictureSize().cy >= d.cy || top <= 0;
}

static BOOL suitable(HWND hwnd) {
    return hwnd && hwnd != hwndHost && hwnd != hwndCharacter && WinIsWindowShowing(hwnd) &&
           !coversScreen(hwnd) && !offScreen(hwnd);
}

void perch(void) {
    HWND active = WinQueryActiveWindow(HWND_DESKTOP);
    HWND candidate;
    LONG x, y;
    if (suitable(active)) {
        candidate = active;
        perchPosition(active, &x, &y);
    } else {
        // Stays with the window it sat on, and follows it: a character left
        // where that window was would stand on nothing.
        candidate = perchTarget;
        x = perchX;
        y = perchY;
        if (suitable(candidate)) perchPosition(candidate, &x, &y);
    }
    if (!suitable(candidate)) {
        if (perchShown) WinSetWindowPos(hwndHost, NULLHANDLE, 0, 0, 0, 0, SWP_HIDE);
        perchActive = active;
        perchTarget = NULLHANDLE;
        perchShown = FALSE;
        perchX = perchY = 0;
        return;
    }
    BOOL changed = !perchShown || candidate != perchTarget || x != perchX || y != perchY;
    if (changed || active != perchActive) {
        SIZEL size = pictureSize();
        WinSetWindowPos(hwndHost, HWND_TOP, x, y, size.cx, size.cy,
                        SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW);
        balloonMove();
        perchActive = active;
    }
    perchShown = TRUE;
    perchTarget = candidate;
    perchX = x;
    perchY = y;
}
