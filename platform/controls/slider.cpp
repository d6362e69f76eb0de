// WC_SLIDER: a horizontal (or vertical) shaft with increments, tick marks
// and an arm that the mouse drags and the arrow keys move. The owner hears
// SLN_SLIDERTRACK while the arm is dragged and SLN_CHANGE when it settles.
#include "controls/controls.h"

#include <pm/dlg.h>

#include <algorithm>
#include <vector>

namespace pm {
namespace {
// Each slider window owns one SliderData, made at WM_CREATE and deleted at WM_DESTROY, and
// sliderWndProc hands it to the helpers. The arm's place is kept as an increment, not in pels;
// geometry() works out the shaft from the current window size whenever it is needed, so resizing
// needs only a repaint. Mouse input goes through incrementAt() and drawing through pelOf(), which
// mirror each other, also when home is at the far end. Every later change of position passes
// through moveTo(), which clamps, repaints and tells the owner.
constexpr LONG kData = 4;      // window word of the state; QWL_USER stays the program's
constexpr LONG kArmLong = 12;  // along the shaft
constexpr LONG kArmCross = 20; // across it
constexpr LONG kTrack = 4;     // the shaft's thickness

struct SliderData {
    LONG increments = 10;
    // Pels between neighbouring increments; 0 spreads them over the whole window.
    LONG spacing = 0;
    LONG pos = 0;
    // One tick length per increment, where 0 draws no tick.
    std::vector<USHORT> ticks;
    bool dragging = false;
    // The position before the press, compared at release to decide whether SLN_CHANGE is due.
    LONG dragStart = 0;
    bool focus = false;
};

// Gives null before WM_CREATE has stored the state and after WM_DESTROY has cleared it, so callers
// check the result.
SliderData* dataOf(HWND hwnd) {
    return static_cast<SliderData*>(WinQueryWindowPtr(hwnd, kData));
}

bool vertical(HWND hwnd) {
    return (WinQueryWindowULong(hwnd, QWL_STYLE) & SLS_VERTICAL) != 0;
}

// Measured along the shaft (x when horizontal) and across it.
struct Geometry {
    LONG length = 0; // window extent along the shaft
    LONG cross = 0;  // and across
    LONG first = 0;  // centre of increment 0, along the shaft
    LONG last = 0;   // centre of the last increment
    LONG axis = 0;   // the shaft's centre line, across
};

Geometry geometry(HWND hwnd, const SliderData& d) {
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    Geometry g;
    bool v = vertical(hwnd);
    g.length = v ? swp.cy : swp.cx;
    g.cross = v ? swp.cx : swp.cy;
    g.first = kArmLong / 2 + 2;
    // For a length of 200, first is 8 and usable is 184, so last is 192 without a spacing. Ten
    // increments spaced 10 apart end at 8 + 90 = 98 instead. The floor of 1 keeps a tiny window
    // from giving a negative shaft.
    LONG usable = std::max<LONG>(g.length - 2 * g.first, 1);
    g.last = g.first + (d.spacing > 0 ? std::min(usable, d.spacing * (d.increments - 1)) : usable);
    ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    // Half the arm's width, less in a narrow window, so that at either edge the arm just touches
    // the border.
    LONG half = std::min<LONG>(kArmCross, g.cross) / 2;
    if (style & SLS_BOTTOM)
        g.axis = half;
    else if (style & SLS_TOP)
        g.axis = g.cross - half;
    else
        g.axis = g.cross / 2 + 3; // room for the ticks below
    return g;
}

// Counts from the low end of the shaft, whatever the home style. With first 8, last 192 and 10
// increments, increment 3 is at 8 + 184 * 3 / 9 = 69. A single increment is handled first, as it
// would divide by zero.
LONG along(const Geometry& g, const SliderData& d, LONG i) {
    if (d.increments <= 1) return g.first;
    return g.first + (g.last - g.first) * i / (d.increments - 1);
}

// Home at the right (or top) counts the increments the other way.
bool homeFar(HWND hwnd) {
    return (WinQueryWindowULong(hwnd, QWL_STYLE) & SLS_HOMERIGHT) != 0;
}

LONG pelOf(HWND hwnd, const Geometry& g, const SliderData& d, LONG i) {
    LONG a = along(g, d, i);
    // The mirror image within the window: in a length of 200, pel 8 becomes 191. Applying it twice
    // gives the first value back, which incrementAt() relies on.
    return homeFar(hwnd) ? g.length - 1 - a : a;
}

LONG incrementAt(HWND hwnd, const SliderData& d, LONG pel) {
    Geometry g = geometry(hwnd, d);
    if (homeFar(hwnd)) pel = g.length - 1 - pel;
    if (d.increments <= 1 || g.last <= g.first) return 0;
    // Rounds to the nearest increment by doubling both sides and adding half a step. On a shaft
    // from 8 to 192 with 10 increments, pel 80 gives (72 * 9 * 2 + 184) / 368 = 4. Pels beyond the
    // ends are caught by the clamp.
    LONG i =
        ((pel - g.first) * (d.increments - 1) * 2 + (g.last - g.first)) / (2 * (g.last - g.first));
    return std::clamp<LONG>(i, 0, d.increments - 1);
}

// Takes positions along and across the shaft and swaps them for a vertical slider, so paint()
// needs no separate code for the two directions.
RECTL oriented(HWND hwnd, LONG a0, LONG c0, LONG a1, LONG c1) {
    return vertical(hwnd) ? RECTL{c0, a0, c1, a1} : RECTL{a0, c0, a1, c1};
}

void notify(HWND hwnd, USHORT code, LONG pos) {
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    // Sent, not posted: the owner's handler runs before this returns.
    if (owner)
        WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), code),
                   MPFROMLONG(pos));
}

void paint(HWND hwnd) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    RECTL all;
    WinQueryWindowRect(hwnd, &all);
    fillRect(hps, all, SYSCLR_DIALOGBACKGROUND);
    SliderData* d = dataOf(hwnd);
    if (d) {
        bool enabled = WinIsWindowEnabled(hwnd);
        Geometry g = geometry(hwnd, *d);
        LONG lo = along(g, *d, 0), hi = along(g, *d, d->increments - 1);
        LONG arm = pelOf(hwnd, g, *d, d->pos);
        // The track, the part from home to the arm in the accent colour.
        fillRounded(hps, oriented(hwnd, lo - 2, g.axis - kTrack / 2, hi + 3, g.axis + kTrack / 2),
                    2, SYSCLR_INACTIVETITLE);
        // The filled part may run either way from home, hence the min and max below.
        LONG home = homeFar(hwnd) ? g.length - 1 - lo : lo;
        fillRounded(hps,
                    oriented(hwnd, std::min(home, arm) - 2, g.axis - kTrack / 2,
                             std::max(home, arm) + 3, g.axis + kTrack / 2),
                    2, enabled ? SYSCLR_BUTTONDEFAULT : SYSCLR_MENUDISABLEDTEXT);
        // Ticks on the far side from the top: below a horizontal shaft.
        LONG tickBase = g.axis - kArmCross / 2 - 1;
        for (LONG i = 0; i < d->increments && size_t(i) < d->ticks.size(); ++i) {
            LONG len = d->ticks[size_t(i)];
            if (!len) continue;
            LONG a = pelOf(hwnd, g, *d, i);
            fillRect(hps, oriented(hwnd, a, tickBase - len, a + 1, tickBase), SYSCLR_BUTTONDARK);
        }
        // The arm: a rounded knob with a light face.
        LONG half = std::min<LONG>(kArmCross, g.cross) / 2;
        RECTL knob = oriented(hwnd, arm - kArmLong / 2, g.axis - half,
                              arm - kArmLong / 2 + kArmLong, g.axis - half + 2 * half);
        fillRounded(hps, knob, 4,
                    !enabled                  ? SYSCLR_MENUDISABLEDTEXT
                    : d->focus || d->dragging ? SYSCLR_BUTTONDEFAULT
                                              : SYSCLR_BUTTONDARK);
        // Shrinking the knob by one pel leaves the first fill visible as its outline.
        WinInflateRect(NULLHANDLE, &knob, -1, -1);
        fillRounded(hps, knob, 3, d->dragging ? SYSCLR_BUTTONMIDDLE : SYSCLR_FIELDBACKGROUND);
    }
    WinEndPaint(hps);
}

void moveTo(HWND hwnd, SliderData* d, LONG pos, USHORT code) {
    pos = std::clamp<LONG>(pos, 0, std::max<LONG>(d->increments - 1, 0));
    // A move to the same increment neither repaints nor notifies, so small mouse movements within
    // one increment send nothing.
    if (pos == d->pos) return;
    d->pos = pos;
    WinInvalidateRect(hwnd, nullptr, FALSE);
    // Comes last, so an owner that queries the slider while handling the message sees the new
    // position. Code 0 moves the arm silently.
    if (code) notify(hwnd, code, pos);
}

LONG pelFromMouse(HWND hwnd, MPARAM mp1) {
    // The casts to SHORT keep the sign: with the mouse captured, a pointer left of or below the
    // window gives negative coordinates, such as 0xFFFB for -5.
    return vertical(hwnd) ? SHORT(SHORT2FROMMP(mp1)) : SHORT(SHORT1FROMMP(mp1));
}

MRESULT sliderInfo(HWND hwnd, SliderData* d, MPARAM mp1, MPARAM mp2, bool set) {
    USHORT what = SHORT1FROMMP(mp1), unit = SHORT2FROMMP(mp1);
    Geometry g = geometry(hwnd, *d);
    switch (what) {
    case SMA_SLIDERARMPOSITION:
        if (set) {
            LONG v = LONG(LONGFROMMP(mp2));
            // The value is an increment or a pel offset, depending on unit. Code 0 means that a
            // program setting the position gets no notification back.
            moveTo(hwnd, d, unit == SMA_INCREMENTVALUE ? v : incrementAt(hwnd, *d, SHORT(v)), 0);
            return MRFROMLONG(TRUE);
        }
        if (unit == SMA_INCREMENTVALUE) return MRFROMLONG(d->pos);
        // The low half is the arm's centre in pels, the high half the distance it can travel.
        return MRFROM2SHORT(pelOf(hwnd, g, *d, d->pos), g.last - g.first);
    case SMA_SHAFTDIMENSIONS:
        // This and the next two attributes can only be read; setting them returns 0.
        return set ? 0 : MRFROM2SHORT(g.last - g.first + kArmLong, kTrack);
    case SMA_SHAFTPOSITION:
        return set ? 0 : MRFROM2SHORT(g.first, g.axis);
    case SMA_SLIDERARMDIMENSIONS:
        return set ? 0 : MRFROM2SHORT(kArmLong, kArmCross);
    default:
        return 0;
    }
}

SliderData* createSlider(const SLDCDATA* cd) {
    auto* s = new SliderData;
    if (cd) {
        // Zero increments, like missing creation data, keeps the default of 10, so the ticks below
        // have at least one entry.
        if (cd->usScale1Increments) s->increments = cd->usScale1Increments;
        s->spacing = cd->usScale1Spacing;
    }
    s->ticks.assign(size_t(s->increments), 0);
    return s;
}

// A press off the arm brings the arm there and drags it from there.
void pressArm(HWND hwnd, MPARAM mp1) {
    SliderData* d = dataOf(hwnd);
    if (!d || !WinIsWindowEnabled(hwnd)) return;
    if (WinQueryWindowULong(hwnd, QWL_STYLE) & SLS_READONLY) return;
    WinSetFocus(HWND_DESKTOP, hwnd);
    if (!(d = dataOf(hwnd))) return; // focus handlers may have destroyed it
    d->dragging = true;
    // Must be saved before moveTo(), so that a plain click which shifts the arm still counts as a
    // change at release.
    d->dragStart = d->pos;
    // With the capture, moves and the release arrive even when the pointer leaves the window.
    WinSetCapture(HWND_DESKTOP, hwnd);
    moveTo(hwnd, d, incrementAt(hwnd, *d, pelFromMouse(hwnd, mp1)), SLN_SLIDERTRACK);
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

void releaseArm(HWND hwnd, SliderData* d, MPARAM mp1) {
    if (!d || !d->dragging) return;
    moveTo(hwnd, d, incrementAt(hwnd, *d, pelFromMouse(hwnd, mp1)), SLN_SLIDERTRACK);
    d->dragging = false;
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    // Dragging from 3 to 6 and back to 3 sends tracking messages but no SLN_CHANGE.
    if (d->pos != d->dragStart) notify(hwnd, SLN_CHANGE, d->pos);
}

// The arrows step, Home and End go to the ends; false for any other key.
bool keyMovesArm(HWND hwnd, SliderData* d, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    if (!d || !(fs & KC_VIRTUALKEY) || (fs & KC_KEYUP) ||
        (WinQueryWindowULong(hwnd, QWL_STYLE) & SLS_READONLY))
        return false;
    // With home at the far end a higher increment lies further left or down, so the step is
    // reversed and the arm still moves the way the arrow points.
    LONG step = homeFar(hwnd) ? -1 : 1;
    LONG target = d->pos;
    switch (SHORT2FROMMP(mp2)) {
    case VK_RIGHT:
    case VK_UP:
        target = d->pos + step;
        break;
    case VK_LEFT:
    case VK_DOWN:
        target = d->pos - step;
        break;
    case VK_HOME:
        target = 0;
        break;
    case VK_END:
        target = d->increments - 1;
        break;
    default:
        return false;
    }
    // At an end of the shaft the clamp leaves the position alone and the owner hears nothing, yet
    // the key counts as used.
    moveTo(hwnd, d, target, SLN_CHANGE);
    return true;
}

MRESULT setTickSize(HWND hwnd, SliderData* d, MPARAM mp1) {
    if (!d) return 0;
    USHORT tick = SHORT1FROMMP(mp1), len = SHORT2FROMMP(mp1);
    // Tested before the range check because this value is a marker for all ticks, not an index.
    if (tick == SMA_SETALLTICKS) {
        std::fill(d->ticks.begin(), d->ticks.end(), len);
    } else if (tick < d->ticks.size()) {
        d->ticks[tick] = len;
    } else {
        return 0;
    }
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return MRFROMLONG(TRUE);
}

MRESULT tickPosition(HWND hwnd, SliderData* d, MPARAM mp1) {
    USHORT tick = SHORT1FROMMP(mp1);
    if (!d || tick >= d->increments) return 0;
    Geometry g = geometry(hwnd, *d);
    LONG a = pelOf(hwnd, g, *d, tick);
    // The point is x, y within the window and lies on the shaft's centre line, not at the tick's
    // drawn end.
    return vertical(hwnd) ? MRFROM2SHORT(g.axis, a) : MRFROM2SHORT(a, g.axis);
}

MRESULT EXPENTRY sliderWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    SliderData* d = dataOf(hwnd);
    switch (msg) {
    case WM_CREATE:
        WinSetWindowPtr(hwnd, kData, createSlider(static_cast<const SLDCDATA*>(mp1)));
        return 0;
    case WM_DESTROY:
        // On WM_DESTROY the state goes first and the window word is then cleared, so that messages
        // still to come find null and not a freed pointer.
        delete d;
        WinSetWindowPtr(hwnd, kData, nullptr);
        return 0;
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_SIZE:
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
        pressArm(hwnd, mp1);
        return MRFROMLONG(TRUE);
    case WM_MOUSEMOVE:
        if (d && d->dragging)
            moveTo(hwnd, d, incrementAt(hwnd, *d, pelFromMouse(hwnd, mp1)), SLN_SLIDERTRACK);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1UP:
        releaseArm(hwnd, d, mp1);
        return MRFROMLONG(TRUE);
    case WM_CHAR:
        return keyMovesArm(hwnd, d, mp1, mp2) ? MRFROMLONG(TRUE)
                                              : WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_SETFOCUS:
        if (d) {
            // For WM_SETFOCUS, mp2 tells whether the focus is arriving or leaving; paint() uses
            // the flag to highlight the arm's outline.
            d->focus = SHORT1FROMMP(mp2) != 0;
            WinInvalidateRect(hwnd, nullptr, FALSE);
            notify(hwnd, d->focus ? SLN_SETFOCUS : SLN_KILLFOCUS, d->pos);
        }
        return 0;
    case WM_ENABLE:
        // Disabling the slider ends a drag, after which mouse moves no longer shift the arm.
        if (d && !SHORT1FROMMP(mp1)) d->dragging = false;
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case SLM_SETSLIDERINFO:
        return d ? sliderInfo(hwnd, d, mp1, mp2, true) : 0;
    case SLM_QUERYSLIDERINFO:
        return d ? sliderInfo(hwnd, d, mp1, mp2, false) : 0;
    case SLM_SETTICKSIZE:
        return setTickSize(hwnd, d, mp1);
    case SLM_QUERYTICKSIZE: {
        USHORT tick = SHORT1FROMMP(mp1);
        // An index out of range gives 0, the same answer as an increment without a tick.
        return MRFROMSHORT(d && tick < d->ticks.size() ? d->ticks[tick] : 0);
    }
    case SLM_QUERYTICKPOS:
        return tickPosition(hwnd, d, mp1);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
} // namespace

void registerSliderClass() {
    // The 8 bytes of window data must reach past kData, where the state is stored.
    registerClass(WC_SLIDER, sliderWndProc, 0, 8);
}

} // namespace pm
