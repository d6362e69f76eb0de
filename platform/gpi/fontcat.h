// The font catalogue: installed outline faces found through fontconfig,
// opened through FreeType and kept open, the classic face names the program
// asks for, and the system font with its per-character fallback. Answers
// found before under the same fontconfig state come from a small cache file
// without starting fontconfig.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <pm/base.h>

#include <string>
#include <vector>

namespace pm {

// An installed face; the object lives until the process ends, its FreeType
// face may be closed meanwhile (releaseFaces) and is opened again by faceOf.
struct FontFile {
    FT_Face face = nullptr; // null while closed: use faceOf
    std::string family;     // the family name it was found under
    std::string fullName;
    FT_UInt pixelWidth = 0, pixelHeight = 0; // the size currently set on face
    std::string path;
    int index = 0;
    bool released = false; // closed by releaseFaces, not failed to open
};

// The FreeType face, opened again if it was released; null if that fails.
FT_Face faceOf(FontFile& f);

// Closes every open face except the system font and those in `keep`: the
// faces a language no longer current used, with their memory; fontconfig
// too, if it was started. Returns them.
std::vector<FontFile*> releaseFaces(const std::vector<FontFile*>& keep);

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

// Whether fontconfig is running for the catalogue: started by the first
// question the cache of earlier answers (gpi/facecache.h) cannot answer, and
// let go with the faces (releaseFaces) once its answers are in the cache.
bool fontconfigStarted();
// Unmaps fontconfig (and expat, which it loaded) after FcFini; the next call
// of one of its functions loads it again.
void unloadFontconfig();

// Test hook: the next question goes to a new catalogue, as in a new process;
// what the old one learnt is written first. Its faces stay valid.
void restartFontCatalogue();

// Sets the pixel size of a face if it differs from the current one.
bool setFaceSize(FontFile& f, FT_UInt width, FT_UInt height);

} // namespace pm
