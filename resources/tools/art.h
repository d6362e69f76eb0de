// Text pictures (.art): one character per pixel with a palette legend.
//
//   # comment lines start with '#'
//   size 64 120
//   hotspot 6 16          (optional, pointers only; from the lower-left corner)
//   o = #281e32           (one line per colour; '.' is the background)
//   pixels
//   ....oooo....          (exactly `size` rows of `size` characters, top row first)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

struct Picture {
    int cx = 0, cy = 0;
    int hotspotLine = 0; // the line that gives the hotspot, 0 when none does
    int xHot = 0, yHot = 0;
    // 0xRRGGBB per pixel, bottom row first; -1 where the background shows.
    std::vector<int32_t> pels;
    int keyLine = 0; // the line that defines the key colour, if one does
};

// Reads a .art file. On failure returns false with "file:line: reason" in error.
bool load(const std::string& path, Picture& out, std::string& error);

// The converters report failures as "LINE: reason"; the caller names the file.

// The picture as a 24-bit BMP in the OS/2 2.0 layout, background in the key colour.
// Fails when the palette holds the key colour, which would punch holes in the figure.
bool toBitmap(const Picture& pic, std::vector<unsigned char>& out, std::string& error);

// The picture as a pointer resource (see pm/resdata.h), background transparent.
bool toPointer(const Picture& pic, std::vector<unsigned char>& out, std::string& error);

constexpr int32_t kKeyColour = 0x101010;

} // namespace art
