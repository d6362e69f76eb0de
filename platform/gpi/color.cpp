// Colours: the standard colour indices, the system-colour theme that every
// control draws with, and the per-PS colour state.
#include "gpi/gpi_platform.h"
#include "gpi/objects.h"

#include "common/error.h"

namespace pm {
namespace {

// CLR_BACKGROUND (0) up to CLR_PALEGRAY (15).
constexpr uint32_t kStandard[16] = {
    0xFFFFFF, // background
    0x0000FF, // blue
    0xFF0000, // red
    0xFF00FF, // pink
    0x00FF00, // green
    0x00FFFF, // cyan
    0xFFFF00, // yellow
    0x000000, // neutral
    0x808080, // dark gray
    0x000080, // dark blue
    0x800000, // dark red
    0x800080, // dark pink
    0x008000, // dark green
    0x008080, // dark cyan
    0x808000, // brown
    0xCCCCCC, // pale gray
};

// The theme: light, flat surfaces with one blue accent. SYSCLR_HELPHILITE
// (-10) down to SYSCLR_SHADOWHILITEBGND (-50).
constexpr uint32_t kAccent = 0x2F6FDB;
constexpr uint32_t kText = 0x1F1F1F;
constexpr uint32_t kTheme[41] = {
    kAccent,  // -10 help highlight
    kText,    // -11 help text
    0xFFFFFF, // -12 help background
    0xE9ECEF, // -13 application workspace
    0xC4C8CC, // -14 inactive border
    kAccent,  // -15 active border
    0xFFFFFF, // -16 title text
    kText,    // -17 window text
    kText,    // -18 menu text
    0x8C9096, // -19 window frame
    0xFFFFFF, // -20 window
    0xFAFAFA, // -21 menu
    0xDADDE1, // -22 inactive title
    kAccent,  // -23 active title
    0x3A6EA5, // -24 desktop background
    0xE4E6E9, // -25 scroll bar
    kText,    // -26 static text in windows
    kText,    // -27 output text
    0xFFFFFF, // -28 active title text
    0x5F6368, // -29 inactive title text
    kAccent,  // -30 active title text background
    0xDADDE1, // -31 inactive title text background
    kAccent,  // -32 selection background
    0xFFFFFF, // -33 selection text
    0xF3F3F3, // -34 dialog background
    0xFFFFFF, // -35 icon text
    0x6B6F75, // -36 shadow
    0x1F56B8, // -37 title bottom edge
    kAccent,  // -38 default button
    0x9AA0A6, // -39 button dark edge
    0xE6E8EB, // -40 button face
    0xFFFFFF, // -41 button light edge
    0xFFFFFF, // -42 field background
    0xF3F3F3, // -43 page background
    kAccent,  // -44 highlighted menu item background
    0xFFFFFF, // -45 highlighted menu item text
    0xA0A4AA, // -46 disabled text
    0xFFFFFF, // -47 entry field
    0x6B6F75, // -48 shadow text
    0xFFFFFF, // -49 shadowed highlight text
    0x5A8DE6, // -50 shadowed highlight background
};

bool isIndex(LONG c) {
    return (c >= SYSCLR_SHADOWHILITEBGND && c <= SYSCLR_HELPHILITE) ||
           (c >= CLR_FALSE && c <= CLR_PALEGRAY);
}

} // namespace

uint32_t gpiResolveColor(LONG color) {
    if (color >= CLR_BACKGROUND && color <= CLR_PALEGRAY) return kStandard[color];
    switch (color) {
    case CLR_WHITE:
    case CLR_TRUE:
        return 0xFFFFFF;
    case CLR_BLACK:
    case CLR_FALSE:
    case CLR_DEFAULT:
        return 0x000000;
    default:
        break;
    }
    if (color <= SYSCLR_HELPHILITE && color >= SYSCLR_SHADOWHILITEBGND)
        return kTheme[SYSCLR_HELPHILITE - color];
    if (color < 0) return 0x000000; // -6 to -9 name nothing; draw black
    return uint32_t(color) & 0xFFFFFF;
}

uint32_t psBackground(const PresSpace& ps) {
    if (ps.backColor == CLR_BACKGROUND) return kStandard[CLR_BACKGROUND]; // never set
    if (ps.rgbMode && ps.backColor >= 0) return uint32_t(ps.backColor) & 0xFFFFFF;
    return gpiResolveColor(ps.backColor);
}

uint32_t resolvePSColor(const PresSpace& ps, LONG color) {
    // In RGB mode every non-negative value is an RGB triple, 0 being black;
    // only the negative system colours keep their meaning.
    if (ps.rgbMode && color >= 0) return uint32_t(color) & 0xFFFFFF;
    if (color == CLR_BACKGROUND) return psBackground(ps);
    return gpiResolveColor(color);
}

} // namespace pm

using namespace pm;

namespace {
bool validColor(const PresSpace& ps, LONG c) {
    if (ps.rgbMode) return c >= SYSCLR_SHADOWHILITEBGND && c <= 0xFFFFFF;
    return isIndex(c);
}
} // namespace

BOOL GpiSetColor(HPS hps, LONG lColor) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return FALSE;
    if (!validColor(*ps, lColor)) {
        setLastError(PMERR_INV_COLOR_ATTR);
        return FALSE;
    }
    ps->color = lColor;
    return TRUE;
}

LONG GpiQueryColor(HPS hps) {
    PresSpace* ps = lookupPS(hps);
    return ps ? ps->color : CLR_ERROR;
}

BOOL GpiSetBackColor(HPS hps, LONG lColor) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return FALSE;
    if (!validColor(*ps, lColor)) {
        setLastError(PMERR_INV_COLOR_ATTR);
        return FALSE;
    }
    ps->backColor = lColor;
    return TRUE;
}

LONG GpiQueryBackColor(HPS hps) {
    PresSpace* ps = lookupPS(hps);
    return ps ? ps->backColor : CLR_ERROR;
}

BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG, LONG, const LONG*) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return FALSE;
    // Only the two modes anyone uses: the default indices and plain RGB.
    if (lFormat == LCOLF_RGB) {
        ps->rgbMode = true;
        return TRUE;
    }
    if (lFormat == LCOLF_DEFAULT || (flOptions & LCOL_RESET)) {
        ps->rgbMode = false;
        return TRUE;
    }
    setLastError(PMERR_INV_PARAMETER_GPI);
    return FALSE;
}

LONG GpiQueryRGBColor(HPS hps, ULONG, LONG lColor) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return GPI_ALTERROR;
    if (!validColor(*ps, lColor)) {
        setLastError(PMERR_INV_COLOR_ATTR);
        return GPI_ALTERROR;
    }
    return LONG(resolvePSColor(*ps, lColor));
}
