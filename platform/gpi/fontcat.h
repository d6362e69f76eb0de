// The font catalogue: installed outline faces found through fontconfig,
// opened through FreeType and kept open, the classic face names the program
// asks for, and the system font with its per-character fallback.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <pm/base.h>

#include <string>
#include <vector>

namespace pm {

// An opened face; lives until the process ends.
struct FontFile {
    FT_Face face = nullptr;
    std::string family; // the family name it was found under
    std::string fullName;
    FT_UInt pixelWidth = 0, pixelHeight = 0; // the size currently set on face
};

// How a face name resolved: empty when it names nothing installed. A classic
// face name gives every installed family of its list, in order: the first
// draws, the others fill in the characters it lacks.
struct FaceMatch {
    std::vector<FontFile*> faces;
    bool exact() const { return !faces.empty(); }
};

// Looks a face name up: an installed outline face whose family or full name
// equals it exactly, else a classic face name. Bold and italic prefer the
// matching style among a family's faces.
FaceMatch findFace(const std::string& name, bool bold, bool italic);

// The system font: fontconfig's "sans-serif" choice.
FontFile* systemFontFile();
// The face that draws code point c in the system font: the system font itself
// when it has c, else the first fallback font that does, else the system font.
FontFile* fallbackFor(char32_t c);

// The em height in pels of the system font (about 10 points).
constexpr LONG kSystemFontPels = 13;

// Sets the pixel size of a face if it differs from the current one.
bool setFaceSize(FontFile& f, FT_UInt width, FT_UInt height);

} // namespace pm
