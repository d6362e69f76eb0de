/*
 * Turns code points into placed glyphs and blends their images into a surface. Layout picks a face
 * and glyph index for each character and sums the advances into pen positions; drawing then takes
 * that layout and fetches images at the size of the spec it is given, which may differ from the
 * size laid out at. Both go through one process-wide cache keyed by face, em size and glyph index.
 * Because the key holds the face's address, a face's images can be dropped by that address alone.
 */
#include "gpi/glyphs.h"
#include "common/rounding.h"

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <map>
#include <tuple>

namespace pm {
namespace {

struct Glyph {
    FT_Pos advance = 0;
    int left = 0, top = 0, width = 0, rows = 0;
    // One byte per pixel without row padding; empty for a blank glyph or one that could not be
    // loaded or rendered.
    std::vector<uint8_t> coverage; // rows top to bottom
};

using GlyphKey = std::tuple<FontFile*, FT_UInt, FT_UInt, FT_UInt>;

std::map<GlyphKey, Glyph>& glyphCache() {
    static std::map<GlyphKey, Glyph> cache;
    return cache;
}

// The reference holds only until a later call misses and empties the cache, so callers finish with
// one glyph before asking for the next.
const Glyph& glyph(FontFile& f, FT_UInt w, FT_UInt h, FT_UInt index) {
    auto& cache = glyphCache();
    GlyphKey key{&f, w, h, index};
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    if (cache.size() > 8192) cache.clear();
    // The entry is made before loading, so a failure is remembered as a blank glyph and not tried
    // again until the entry is dropped.
    Glyph& g = cache[key];
    if (!setFaceSize(f, w, h) ||
        FT_Load_Glyph(f.face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0)
        return g;
    FT_GlyphSlot slot = f.face->glyph;
    // Taken before rendering, so a glyph whose image fails still takes its room in the line.
    g.advance = slot->advance.x;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) return g;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = int(bm.width);
    g.rows = int(bm.rows);
    g.coverage.resize(size_t(g.width) * size_t(g.rows));
    for (int r = 0; r < g.rows; ++r) {
        const uint8_t* src = bm.buffer + ptrdiff_t(r) * bm.pitch;
        for (int c = 0; c < g.width; ++c) {
            // One-bit rows keep the leftmost pixel in the highest bit: column 10 reads byte 1
            // shifted right by 5, giving 0 or 255.
            uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_GRAY
                            ? src[c]
                            : ((src[c / 8] >> (7 - c % 8)) & 1) * 255;
            g.coverage[size_t(r) * size_t(g.width) + size_t(c)] = v;
        }
    }
    return g;
}

// Mixes each channel by coverage a; the 127 rounds to nearest. With d = 200, s = 100, a = 64 the
// sum is 44600, and 44727 / 255 gives 175, where plain division would give 174.
uint32_t blend(uint32_t d, uint32_t s, unsigned a) {
    if (a == 255) return s;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        unsigned dc = (d >> shift) & 0xFF, sc = (s >> shift) & 0xFF;
        out |= ((dc * (255 - a) + sc * a + 127) / 255) << shift;
    }
    return out;
}

// Rounds 1/64 pels up to whole pels: 64 gives 1, 65 gives 2.
LONG ceil64(FT_Pos v) {
    return LONG((v + 63) >> 6);
}

} // namespace

void forgetGlyphs(const std::vector<FontFile*>& of) {
    if (of.empty()) return;
    std::erase_if(glyphCache(), [&](const auto& entry) {
        return std::find(of.begin(), of.end(), std::get<0>(entry.first)) != of.end();
    });
}

TextLayout layoutText(const FontSpec& spec, const std::u32string& text) {
    TextLayout out;
    if (!spec.file) return out;
    out.glyphs.reserve(text.size());
    for (char32_t c : text) {
        if (c < 0x20 || c == 0x7F) continue; // controls take no room
        FontFile* f = spec.file;
        FT_UInt index = FT_Get_Char_Index(faceOf(*f), c);
        // Index 0 means the face lacks the character. The face and index change together, and only
        // on a hit, so a character found nowhere keeps the main face with index 0.
        for (size_t k = 0; index == 0 && k < spec.further.size(); ++k) {
            FT_UInt j = FT_Get_Char_Index(faceOf(*spec.further[k]), c);
            if (j != 0) f = spec.further[k], index = j;
        }
        if (index == 0 && spec.fallback) {
            FontFile* other = fallbackFor(c);
            if (other) {
                FT_UInt j = FT_Get_Char_Index(faceOf(*other), c);
                if (j != 0) f = other, index = j;
            }
        }
        out.glyphs.push_back({f, index, out.advance});
        out.advance += glyph(*f, spec.width, spec.height, index).advance;
    }
    return out;
}

FontMetricsPels fontMetrics(const FontSpec& spec) {
    FontMetricsPels m;
    if (!spec.file || !setFaceSize(*spec.file, spec.width, spec.height)) return m;
    FT_Face face = spec.file->face;
    const FT_Size_Metrics& sm = face->size->metrics;
    m.emHeight = LONG(spec.height);
    // The design metrics rounded to the nearest pel; FreeType's own round
    // both outwards, which spaces lines a pel or two wider than the font means.
    double em = double(face->units_per_EM);
    double yscale = double(spec.height) / em;
    m.ascender = LONG(roundToLong(face->ascender * yscale));
    m.descender = LONG(roundToLong(-face->descender * yscale));
    // The face's height runs from baseline to baseline; what the rounded ascent and descent leave
    // of it is the gap, held at 0 when they already exceed it.
    m.lineGap = std::max<LONG>(LONG(roundToLong(face->height * yscale)) - m.ascender - m.descender, 0);
    m.maxAdvance = ceil64(sm.max_advance);
    double scale = double(spec.width) / face->units_per_EM;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->xAvgCharWidth > 0) {
        m.averageWidth = LONG(roundToLong(os2->xAvgCharWidth * scale));
        m.xHeight = LONG(roundToLong(os2->sxHeight * double(spec.height) / face->units_per_EM));
    } else {
        // Without a usable OS/2 average the width of "x" stands in, and xHeight stays 0.
        m.averageWidth = layoutText(spec, U"x").width();
    }
    if (m.averageWidth <= 0) m.averageWidth = LONG(spec.width) / 2;
    m.underlineSize = std::max<LONG>(LONG(roundToLong(face->underline_thickness * yscale)), 1);
    m.underlinePosition = LONG(roundToLong(-face->underline_position * yscale));
    return m;
}

void drawText(const DrawTarget& t, LONG x, LONG y, const TextLayout& layout, const FontSpec& spec,
              uint32_t rgb) {
    if (t.empty()) return;
    for (const PlacedGlyph& pg : layout.glyphs) {
        const Glyph& g = glyph(*pg.file, spec.width, spec.height, pg.index);
        // The pen is scaled before rounding, which keeps fractions: x = 100 at scale 2 gives 232
        // >> 6 = 3, while rounding first would give 4.
        int64_t gx = int64_t(x) + ((pg.x * t.scale + 32) >> 6) + g.left;
        int64_t gy = int64_t(y) + g.top; // top row of the image, y upwards
        for (int r = 0; r < g.rows; ++r) {
            // Rows run downwards while y grows upwards: with y = 10 and top = 9, row 0 lands on 18
            // and row 1 on 17.
            int64_t py = gy - 1 - r;
            if (py < t.clip.yBottom || py >= t.clip.yTop) continue;
            for (int c = 0; c < g.width; ++c) {
                int64_t px = gx + c;
                if (px < t.clip.xLeft || px >= t.clip.xRight) continue;
                uint8_t a = g.coverage[size_t(r) * size_t(g.width) + size_t(c)];
                if (!a) continue;
                uint32_t& d = t.surface->at(LONG(px), LONG(py));
                d = blend(d, rgb, a);
            }
        }
    }
}

} // namespace pm
