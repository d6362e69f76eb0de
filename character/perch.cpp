// Perching. Five times a second; when nothing changed it only asks and makes
// no window call, so an idle character costs the display nothing.
#include "character/perch.h"
#include "shapewin/shapewin.h"

#include <pm/gpi.h>

#include "shared/windows.h"
#include "balloon/balloon.h"
#include "character/pictures.h"
#include "settings/profile.h"

HWND perchTarget = NULLHANDLE;
HWND perchActive = NULLHANDLE;
HWND perchAbove = NULLHANDLE;
static int perchTries = 0; // restacks since it last stood in place or anything changed
BOOL perchShown = FALSE;
LONG perchX = 0;
LONG perchY = 0;

// How often the character is put back under the window above its own
// before it waits for something to change.
#define PERCH_TRIES 3

void perchReset(void) {
    perchTarget = perchActive = perchAbove = NULLHANDLE;
    perchTries = 0;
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

// Ours: the host, the character, the balloon and the menus, all owned by
// the host.
static BOOL ownWindow(HWND hwnd) {
    for (int depth = 0; hwnd && depth < 8; ++depth) {
        if (hwnd == hwndHost) return TRUE;
        hwnd = WinQueryWindow(hwnd, QW_OWNER);
    }
    return FALSE;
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
        perchAbove = NULLHANDLE;
        perchTries = 0;
        perchShown = FALSE;
        perchX = perchY = 0;
        return;
    }
    BOOL changed = !perchShown || candidate != perchTarget || x != perchX || y != perchY;
    // The character stands right above the window it sits on, so that what
    // covers that window covers it too. Where the display says what lies
    // above the window, the character there means it stands in place
    // already (not the balloon: a window manager that raised the window
    // over the character leaves the balloon shown next right above it),
    // and another's is what it goes under: tried a few times, as the window
    // manager may raise the window over it once more in answer. One that
    // keeps doing so (restacking its own windows as a block, or keeping
    // ours above all) would leave the character buried under the very
    // window it sits on: then it goes on top, once. Where the display does
    // not say, it goes on top whenever it moves or the active window changes;
    // so too on a dialog of ours, whose frame the window manager stacks
    // where the order among our own windows does not show.
    PID pid;
    TID tid;
    HWND above = WinQueryWindowProcess(candidate, &pid, &tid) ? NULLHANDLE : WinQueryWindow(candidate, QW_PREV);
    BOOL inPlace = above && (above == hwndHost || ShpIsPartOf(hwndCharacter, above));
    BOOL news = changed || active != perchActive || above != perchAbove;
    if (inPlace || news) perchTries = 0;
    BOOL restack = above ? !inPlace && perchTries <= PERCH_TRIES : news;
    // Right under another's window; ours (the balloon) it goes over.
    HWND behind = above && !ownWindow(above) && perchTries < PERCH_TRIES ? above : HWND_TOP;
    if (restack) ++perchTries;
    if (changed || restack) {
        SIZEL size = pictureSize();
        WinSetWindowPos(hwndHost, behind, x, y, size.cx, size.cy,
                        SWP_SIZE | SWP_MOVE | SWP_SHOW | (restack ? SWP_ZORDER : 0));
        if (restack) hwndBalloonBehind = behind;
        balloonMove();
        perchActive = active;
    }
    perchAbove = above;
    perchShown = TRUE;
    perchTarget = candidate;
    perchX = x;
    perchY = y;
}
