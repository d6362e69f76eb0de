/*
 * Reads a picture drawn as text and encodes it as the bytes of a bitmap or a pointer. load checks
 * the text and fills a Picture whose pels run from the bottom row up, with -1 for background;
 * toBitmap and toPointer write them out in that same order. load also notes the lines that gave a
 * hotspot or the key colour, and toBitmap uses these to refuse a picture it cannot represent. A
 * Picture is fit for encoding only after load has returned true.
 */
#include "art.h"

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

namespace art {
namespace {

// Low byte first: 0x1234 is stored as 34 12.
void put16(std::vector<unsigned char>& v, unsigned x) {
    v.push_back(x & 0xff);
    v.push_back((x >> 8) & 0xff);
}

void put32(std::vector<unsigned char>& v, uint32_t x) {
    put16(v, x & 0xffff);
    put16(v, x >> 16);
}

bool parseColour(const std::string& text, int32_t& rgb) {
    if (text.size() != 7 || text[0] != '#') return false;
    for (size_t i = 1; i < 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    // Six checked hex digits cannot make stoul throw, and the largest result, 0xFFFFFF, stays
    // positive in int32_t, so no colour collides with the -1 of the background.
    rgb = static_cast<int32_t>(std::stoul(text.substr(1), nullptr, 16));
    return true;
}

} // namespace

bool load(const std::string& path, Picture& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot read";
        return false;
    }
    out = Picture{};
    std::map<char, int32_t> palette;
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = path + ":" + std::to_string(lineNo) + ": " + why;
        return false;
    };

    bool inPixels = false;
    int row = 0; // rows read so far, top row first
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (inPixels) {
            // Once all rows are in, blank lines may follow, but anything else is an error.
            if (row == out.cy) {
                if (line.find_first_not_of(" \t") != std::string::npos)
                    return fail("more than " + std::to_string(out.cy) + " rows");
                continue;
            }
            if (static_cast<int>(line.size()) != out.cx)
                return fail("row has " + std::to_string(line.size()) + " pixels, expected " +
                            std::to_string(out.cx));
            // The text has its top row first and pels its bottom row: with cy = 120, row 0 goes to
            // y = 119.
            int y = out.cy - 1 - row;
            for (int x = 0; x < out.cx; ++x) {
                char c = line[x];
                if (c == '.') continue;
                auto it = palette.find(c);
                if (it == palette.end())
                    return fail(std::string("colour '") + c + "' is not in the palette");
                out.pels[static_cast<size_t>(y) * out.cx + x] = it->second;
            }
            ++row;
            continue;
        }
        if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t") == std::string::npos)
            continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        std::string rest;
        if (word == "size") {
            if (!(words >> out.cx >> out.cy) || (words >> rest) || out.cx <= 0 || out.cy <= 0 ||
                out.cx > 4096 || out.cy > 4096)
                return fail("expected 'size WIDTH HEIGHT'");
        } else if (word == "hotspot") {
            if (!(words >> out.xHot >> out.yHot) || (words >> rest))
                return fail("expected 'hotspot X Y'");
            out.hotspotLine = lineNo;
        } else if (word == "pixels") {
            if (out.cx == 0) return fail("'pixels' before 'size'");
            // Checked only here because 'hotspot' may come before 'size'. Line numbers start at 1,
            // so a hotspotLine of 0 means that none was given.
            if (out.hotspotLine &&
                (out.xHot < 0 || out.yHot < 0 || out.xHot >= out.cx || out.yHot >= out.cy))
                return fail("hotspot lies outside the picture");
            out.pels.assign(static_cast<size_t>(out.cx) * out.cy, -1);
            inPixels = true;
        } else if (word.size() == 1) {
            std::string eq, colour;
            int32_t rgb;
            if (!(words >> eq >> colour) || eq != "=" || (words >> rest) ||
                !parseColour(colour, rgb))
                return fail("expected 'C = #RRGGBB'");
            char c = word[0];
            // A '.' already stands for background in the rows, and '#' at the start of a line
            // makes it a comment.
            if (c == '.' || c == '#') return fail(std::string("'") + c + "' cannot name a colour");
            if (palette.count(c)) return fail(std::string("colour '") + c + "' defined twice");
            palette[c] = rgb;
            // Not an error yet: only toBitmap reserves this colour for background, while toPointer
            // can store it as an ordinary one.
            if (rgb == kKeyColour) out.keyLine = lineNo;
        } else {
            return fail("unknown line '" + line + "'");
        }
    }
    if (!inPixels) return fail("no 'pixels' section");
    if (row != out.cy)
        return fail("only " + std::to_string(row) + " rows, expected " + std::to_string(out.cy));
    return true;
}

bool toBitmap(const Picture& pic, std::vector<unsigned char>& out, std::string& error) {
    if (pic.hotspotLine) {
        error = std::to_string(pic.hotspotLine) + ": a bitmap has no hotspot";
        return false;
    }
    if (pic.keyLine) {
        error = std::to_string(pic.keyLine) + ": colour #101010 is the transparent key; use '.' "
                                              "for background, another colour inside";
        return false;
    }
    // Rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes and a stride of 16,
    // a width of 64 gives exactly 192.
    const uint32_t stride = (static_cast<uint32_t>(pic.cx) * 3 + 3) & ~3u;
    const uint32_t offBits = 14 + 64;
    out.clear();
    out.push_back('B');
    out.push_back('M');
    put32(out, offBits + stride * pic.cy); // cbSize
    put16(out, 0);                         // xHotspot
    put16(out, 0);                         // yHotspot
    put32(out, offBits);
    put32(out, 64); // cbFix
    put32(out, pic.cx);
    put32(out, pic.cy);
    put16(out, 1);  // cPlanes
    put16(out, 24); // cBitCount
    // Thirty bytes are written so far; the remaining header fields, up to byte 78 where the pixels
    // start, are left zero.
    out.resize(offBits, 0);
    for (int y = 0; y < pic.cy; ++y) {
        size_t start = out.size();
        for (int x = 0; x < pic.cx; ++x) {
            int32_t p = pic.pels[static_cast<size_t>(y) * pic.cx + x];
            uint32_t rgb = p < 0 ? kKeyColour : static_cast<uint32_t>(p);
            // Blue, green, red is the byte order of a 24-bit bitmap.
            out.push_back(rgb & 0xff);
            out.push_back((rgb >> 8) & 0xff);
            out.push_back((rgb >> 16) & 0xff);
        }
        out.resize(start + stride, 0);
    }
    return true;
}

bool toPointer(const Picture& pic, std::vector<unsigned char>& out, std::string&) {
    out.clear();
    put16(out, pic.cx);
    put16(out, pic.cy);
    put16(out, pic.xHot);
    put16(out, pic.yHot);
    // The top byte tells background (0) from colour (0xff), so no colour has to be reserved. The
    // colour 0x102030 is written as 30 20 10 ff; a 32 by 32 picture takes 8 + 4096 bytes.
    for (int32_t p : pic.pels)
        put32(out, p < 0 ? 0u : 0xff000000u | static_cast<uint32_t>(p));
    return true;
}

} // namespace art
