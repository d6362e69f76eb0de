// Logical fonts, character sets, boxes and codepages of a presentation
// space, and the text calls that use them.
#include "gpi/glyphs.h"
#include "gpi/gpi_platform.h"
#include "gpi/objects.h"

#include "common/error.h"
#include "common/rounding.h"

#include <pm/dos.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pm {
namespace {

constexpr LONG kMaxLcid = 254;
// Limit for an em asked for through the character box; drawAt allows eight times this for dense
// surfaces.
constexpr FT_UInt kMaxEm = 1024;

// Reads 16.16 fixed point, drops the sign and rounds to whole pels: 0x000C4000 (12.25) gives 12,
// and -20.0 gives 20. A result of 0 counts as "not set" in currentSpec.
FT_UInt pelsFromFixed(FIXED v) {
    double pels = std::fabs(double(v) / 65536.0);
    return FT_UInt(std::clamp<double>(roundToLong(pels), 0, kMaxEm));
}

FontSpec systemSpec() {
    FontSpec s;
    s.file = systemFontFile();
    s.fallback = true;
    return s;
}

// The font text is drawn in, and the codepage it arrives in.
FontSpec currentSpec(const PresSpace& ps, ULONG& codepage) {
    // Set before any return, so the caller has a value on every path. A logical font's own nonzero
    // codepage replaces it below; 0 still means the process codepage.
    codepage = ps.codepage;
    auto it = ps.fonts.find(ps.charSet);
    if (ps.charSet == LCID_DEFAULT || it == ps.fonts.end())
        return systemSpec(); // the box does not apply
    const LogicalFont& lf = it->second;
    if (lf.attrs.usCodePage) codepage = lf.attrs.usCodePage;
    // Starting from the system font means a logical font that matched nothing still draws, with
    // fallback, at the size of the box.
    FontSpec s = systemSpec();
    if (!lf.faces.empty()) {
        // An exactly matched face draws without borrowing from other fonts,
        // so that a missing character shows as missing.
        s.file = lf.faces.front();
        s.further.assign(lf.faces.begin() + 1, lf.faces.end());
        s.fallback = false;
    }
    // The height decides whether the box counts: 0 x 20 gives a 20 x 20 em, while 10 x 0 leaves
    // the default 13 x 13.
    FT_UInt w = pelsFromFixed(ps.charBox.cx), h = pelsFromFixed(ps.charBox.cy);
    if (h) {
        s.height = h;
        s.width = w ? w : h;
    }
    return s;
}

// The length is in bytes for UTF-16 too. Null text gives an empty string, so callers need not test
// for it.
std::u32string decode(ULONG codepage, const char* text, size_t len) {
    if (!text || len == 0) return {};
    return codepage == 1200 ? decodeUtf16Text(text, len) : decodeCodepageText(codepage, text, len);
}

// Copies at most FACESIZE - 1 bytes into a cleared field, so the name ends in a zero even when
// cut.
void copyName(CHAR (&dst)[FACESIZE], const std::string& src) {
    std::memset(dst, 0, FACESIZE);
    std::memcpy(dst, src.data(), std::min<size_t>(src.size(), FACESIZE - 1));
}

// Text keeps its logical layout, so that it measures the same at every
// density; on a dense surface each glyph is rasterised at the device size
// and placed at its logical pen position times the scale.
LONG drawAt(PresSpace& ps, LONG x, LONG y, const std::u32string& text, const FontSpec& spec,
            uint32_t rgb) {
    TextLayout layout = layoutText(spec, text);
    DrawTarget t = drawTarget(ps);
    FontSpec device = spec;
    // Only the raster size grows with the density: a 13 pel em at scale 2 is drawn from 26 pel
    // images, while the layout above stays at 13.
    device.width = std::min<FT_UInt>(spec.width * FT_UInt(t.scale), kMaxEm * 8);
    device.height = std::min<FT_UInt>(spec.height * FT_UInt(t.scale), kMaxEm * 8);
    // Clamping before narrowing to LONG keeps a far-off start far off; a plain cast could wrap it
    // back into view.
    drawText(t, LONG(std::clamp<int64_t>(t.deviceX(x), INT32_MIN / 2, INT32_MAX / 2)),
             LONG(std::clamp<int64_t>(t.deviceY(y), INT32_MIN / 2, INT32_MAX / 2)), layout,
             device, rgb);
    // In logical units whatever the scale, so GpiCharStringAt can add it straight to the current
    // position.
    return layout.width();
}

} // namespace

SystemFontMetrics gpiSystemFontMetrics() {
    FontMetricsPels m = fontMetrics(systemSpec());
    return {m.emHeight, m.ascender, m.descender, m.ascender + m.descender + m.lineGap};
}

LONG gpiSystemTextWidth(const char* utf8, size_t len) {
    if (!utf8) return 0;
    return layoutText(systemSpec(), decodeUtf8Text(utf8, len)).width();
}

LONG gpiSystemTextWidthCp(const char* text, size_t len, ULONG codepage) {
    return layoutText(systemSpec(), decode(codepage, text, len)).width();
}

// Null text draws nothing and still succeeds; only a bad handle fails.
BOOL gpiDrawSystemText(HPS hps, LONG x, LONG y, const char* utf8, size_t len, LONG color) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return FALSE;
    if (utf8)
        drawAt(*ps, x, y, decodeUtf8Text(utf8, len), systemSpec(), resolvePSColor(*ps, color));
    return TRUE;
}

BOOL gpiDrawSystemTextCp(HPS hps, LONG x, LONG y, const char* text, size_t len, ULONG codepage,
                         LONG color) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return FALSE;
    drawAt(*ps, x, y, decode(codepage, text, len), systemSpec(), resolvePSColor(*ps, color));
    return TRUE;
}

} // namespace pm

using namespace pm;

// An id already in use is refused, so a font must be deleted before its id is given again.
// FONT_DEFAULT is not a failure: the font is stored with no faces, can be selected, and draws in
// the system font.
LONG GpiCreateLogFont(HPS hps, const STR8*, LONG lLcid, const FATTRS* pfatAttrs) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return GPI_ERROR;
    if (lLcid < 1 || lLcid > kMaxLcid || ps->fonts.count(lLcid)) {
        setLastError(PMERR_INV_SETID);
        return GPI_ERROR;
    }
    if (!pfatAttrs || pfatAttrs->usRecordLength < sizeof(FATTRS)) {
        setLastError(PMERR_INV_FONT_ATTRS);
        return GPI_ERROR;
    }
    LogicalFont lf;
    lf.attrs = *pfatAttrs;
    // Face names hold at most 31 bytes.
    size_t len = strnlen(pfatAttrs->szFacename, FACESIZE - 1);
    // Clears what followed the name's end in the caller's buffer, so the stored name is padded
    // with zeros only.
    std::memset(lf.attrs.szFacename, 0, FACESIZE);
    std::memcpy(lf.attrs.szFacename, pfatAttrs->szFacename, len);
    FaceMatch m =
        findFace(std::string(lf.attrs.szFacename, len), pfatAttrs->fsSelection & FATTR_SEL_BOLD,
                 pfatAttrs->fsSelection & FATTR_SEL_ITALIC);
    lf.faces = m.faces;
    ps->fonts[lLcid] = lf;
    return m.exact() ? FONT_MATCH : FONT_DEFAULT;
}

// Gathers the faces that logical fonts of every presentation space still refer to, and has the
// others closed. The cached images of the closed faces go next, and the heap is trimmed last so
// that the memory just freed can return to the system.
void pmGpiReleaseFonts(void) {
    std::vector<FontFile*> used;
    psTable().forEach([&](auto, const PresSpace& ps) {
        for (const auto& [lcid, lf] : ps.fonts)
            used.insert(used.end(), lf.faces.begin(), lf.faces.end());
    });
    forgetGlyphs(releaseFaces(used));
    malloc_trim(0);
}

BOOL GpiDeleteSetId(HPS hps, LONG lLcid) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return FALSE;
    if (!ps->fonts.erase(lLcid)) {
        setLastError(PMERR_INV_SETID);
        return FALSE;
    }
    // Deleting the selected font goes back to the default; otherwise a new font created under the
    // same id would be in use without being selected.
    if (ps->charSet == lLcid) ps->charSet = LCID_DEFAULT;
    return TRUE;
}

BOOL GpiSetCharSet(HPS hps, LONG llcid) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return FALSE;
    // LCID_DEFAULT is never in the map, so it has to be let through separately.
    if (llcid != LCID_DEFAULT && !ps->fonts.count(llcid)) {
        setLastError(PMERR_INV_SETID);
        return FALSE;
    }
    ps->charSet = llcid;
    return TRUE;
}

LONG GpiQueryCharSet(HPS hps) {
    PresSpace* ps = lookupPS(hps);
    return ps ? ps->charSet : GPI_ALTERROR;
}

// Kept unrounded, so a query returns the exact fixed-point values; currentSpec rounds them when
// text is drawn or measured.
BOOL GpiSetCharBox(HPS hps, const SIZEF* psizfxBox) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return FALSE;
    if (!psizfxBox) {
        setLastError(PMERR_INV_PARAMETER_GPI);
        return FALSE;
    }
    ps->charBox = *psizfxBox;
    return TRUE;
}

BOOL GpiQueryCharBox(HPS hps, PSIZEF psizfxSize) {
    PresSpace* ps = lookupPS(hps);
    if (!ps || !psizfxSize) return FALSE;
    // A box with zero height but some width is reported this way too, in line with currentSpec,
    // which ignores such a box.
    if (ps->charBox.cy == 0) { // never set: the system font's box
        *psizfxSize = SIZEF{MAKEFIXED(kSystemFontPels, 0), MAKEFIXED(kSystemFontPels, 0)};
        return TRUE;
    }
    *psizfxSize = ps->charBox;
    return TRUE;
}

BOOL GpiSetCp(HPS hps, ULONG ulCodePage) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return FALSE;
    ps->codepage = ulCodePage;
    return TRUE;
}

ULONG GpiQueryCp(HPS hps) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return GPI_ERROR;
    if (ps->codepage) return ps->codepage;
    // 850 is the answer if DosQueryCp stores nothing.
    ULONG cps[1] = {850}, got = 0;
    DosQueryCp(sizeof cps, cps, &got);
    return cps[0];
}

// Draws in the selected font and moves the current position to the end of the text, even where
// clipping hides it or there is no surface. lCount is in bytes.
LONG GpiCharStringAt(HPS hps, const POINTL* pptlPoint, LONG lCount, PCSZ pchString) {
    PresSpace* ps = lookupPS(hps);
    if (!ps || !pptlPoint) return GPI_ERROR;
    if (lCount < 0 || (lCount > 0 && !pchString)) {
        setLastError(PMERR_INV_LENGTH_OR_COUNT);
        return GPI_ERROR;
    }
    ULONG cp;
    FontSpec spec = currentSpec(*ps, cp);
    LONG width = drawAt(*ps, pptlPoint->x, pptlPoint->y, decode(cp, pchString, size_t(lCount)),
                        spec, resolvePSColor(*ps, ps->color));
    // Only x moves, as the text runs along its baseline; the sum is made in 64 bits and clamped so
    // that it cannot overflow.
    ps->pos = POINTL{LONG(std::clamp<int64_t>(int64_t(pptlPoint->x) + width, INT32_MIN, INT32_MAX)),
                     pptlPoint->y};
    return GPI_OK;
}

LONG GpiCharString(HPS hps, LONG lCount, PCSZ pchString) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return GPI_ERROR;
    POINTL at = ps->pos;
    return GpiCharStringAt(hps, &at, lCount, pchString);
}

// Measures without drawing or moving the current position. Points are relative to the baseline
// start: with width 40, ascender 12 and descender 3 they are (0,12), (0,-3), (40,12), (40,-3), and
// (40,0) where the next text would begin. A smaller lCount2 gets the first ones.
BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2, PPOINTL aptlPoints) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return FALSE;
    if (lCount1 < 0 || (lCount1 > 0 && !pchString) || lCount2 < 0 || lCount2 > TXTBOX_COUNT ||
        (lCount2 > 0 && !aptlPoints)) {
        setLastError(PMERR_INV_LENGTH_OR_COUNT);
        return FALSE;
    }
    ULONG cp;
    FontSpec spec = currentSpec(*ps, cp);
    LONG width = layoutText(spec, decode(cp, pchString, size_t(lCount1))).width();
    FontMetricsPels m = fontMetrics(spec);
    const POINTL box[TXTBOX_COUNT] = {
        {0, m.ascender}, {0, -m.descender}, {width, m.ascender}, {width, -m.descender}, {width, 0}};
    for (LONG i = 0; i < lCount2; ++i)
        aptlPoints[i] = box[i];
    return TRUE;
}

BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return FALSE;
    if (lMetricsLength < 0 || (lMetricsLength > 0 && !pfmMetrics)) {
        setLastError(PMERR_INV_LENGTH_OR_COUNT);
        return FALSE;
    }
    ULONG cp;
    FontSpec spec = currentSpec(*ps, cp);
    if (!spec.file) return FALSE;
    FontMetricsPels m = fontMetrics(spec);
    FONTMETRICS fm{};
    copyName(fm.szFamilyname, spec.file->family);
    copyName(fm.szFacename, spec.file->fullName);
    // cp is 0 only when neither the font nor the presentation space names a codepage, so
    // GpiQueryCp then yields the process codepage.
    fm.usCodePage = USHORT(cp ? cp : GpiQueryCp(hps));
    fm.lEmHeight = m.emHeight;
    fm.lXHeight = m.xHeight;
    fm.lMaxAscender = m.ascender;
    fm.lMaxDescender = m.descender;
    fm.lLowerCaseAscent = m.ascender;
    fm.lLowerCaseDescent = m.descender;
    // The part of the line height beyond the em: 12 + 3 - 13 = 2, and never negative.
    fm.lInternalLeading = std::max<LONG>(m.ascender + m.descender - m.emHeight, 0);
    fm.lExternalLeading = m.lineGap;
    fm.lAveCharWidth = m.averageWidth;
    fm.lMaxCharInc = m.maxAdvance;
    fm.lEmInc = LONG(spec.width);
    fm.lMaxBaselineExt = m.ascender + m.descender;
    fm.usWeightClass = 5;
    fm.usWidthClass = 5;
    fm.sXDeviceRes = fm.sYDeviceRes = 96;
    fm.sFirstChar = 32;
    fm.sLastChar = 254;
    fm.sDefaultChar = 0;
    fm.sBreakChar = 0;
    // 720 decipoints and 96 pels to the inch: an em of 13 gives 9360 / 96 = 97. The cap keeps the
    // value within a SHORT.
    fm.sNominalPointSize = SHORT(std::min<LONG>(m.emHeight * 720 / 96, 0x7FFF)); // decipoints
    fm.sMinimumPointSize = 10;
    fm.sMaximumPointSize = 0x7FFF;
    fm.fsDefn = FM_DEFN_OUTLINE;
    fm.lUnderscoreSize = m.underlineSize;
    fm.lUnderscorePosition = m.underlinePosition;
    fm.lStrikeoutSize = m.underlineSize;
    fm.lStrikeoutPosition = m.xHeight / 2;
    fm.lMatch = 1;
    // A shorter buffer receives only the leading fields, and length 0 succeeds with nothing
    // written. Fields not set above are zero.
    std::memcpy(pfmMetrics, &fm, std::min<size_t>(size_t(lMetricsLength), sizeof fm));
    return TRUE;
}
