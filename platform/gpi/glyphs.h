// Laying text out in a font and drawing it: glyph lookup with optional
// per-character fallback, cached glyph images, anti-aliased blending.
#pragma once

#include "gpi/fontcat.h"
#include "gpi/objects.h"

#include <string>
#include <vector>

namespace pm {

// A font at a size. Characters the face lacks come from the further faces in
// order, then, with fallback, from any font that has them; otherwise they
// draw as the face's missing-character glyph.
struct FontSpec {
    FontFile* file = nullptr;
    std::vector<FontFile*> further;
    bool fallback = false;
    FT_UInt width = kSystemFontPels, height = kSystemFontPels; // em in pels
};

struct PlacedGlyph {
    FontFile* file;
    FT_UInt index;
    FT_Pos x; // pen position in 1/64 pel
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    FT_Pos advance = 0; // 1/64 pel
    LONG width() const { return LONG((advance + 32) >> 6); }
};

struct FontMetricsPels {
    LONG ascender = 0, descender = 0, emHeight = 0, lineGap = 0, maxAdvance = 0, averageWidth = 0,
         xHeight = 0;
    LONG underlineSize = 0, underlinePosition = 0;
};

TextLayout layoutText(const FontSpec& spec, const std::u32string& text);
// Drops the cached glyph images of these faces (made again when drawn).
void forgetGlyphs(const std::vector<FontFile*>& of);
FontMetricsPels fontMetrics(const FontSpec& spec);

// Draws a laid-out text with its baseline start at (x, y) in device pixels
// of the surface, clipped to the target. The glyphs' images come from `spec`
// (the font at the device size); their pen positions are the layout's times
// the target's scale.
void drawText(const DrawTarget& t, LONG x, LONG y, const TextLayout& layout, const FontSpec& spec,
              uint32_t rgb);

} // namespace pm
