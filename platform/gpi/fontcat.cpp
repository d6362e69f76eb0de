#include "gpi/fontcat.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pm {
namespace {

// The classic Unicode faces the program names, each served by the installed
// families of a short list with wide coverage, the first one drawing and the
// others filling in. Droid Sans Fallback has no Latin letters, so it comes
// after families that have them.
struct Alias {
    const char* name;
    std::vector<const char*> families;
};
const Alias kAliases[] = {
    {"Times New Roman MT 30", {"FreeSerif", "DejaVu Serif", "Noto Serif", "Liberation Serif"}},
    {"Droid Sans Combined",
     {"WenQuanYi Micro Hei", "Noto Sans CJK JP", "WenQuanYi Zen Hei", "Droid Sans Fallback",
      "DejaVu Sans"}},
    {"Monotype Sans Duospace WT J",
     {"WenQuanYi Micro Hei Mono", "Noto Sans Mono CJK JP", "WenQuanYi Zen Hei Mono",
      "Droid Sans Fallback", "DejaVu Sans Mono"}},
    {"Times New Roman WT J",
     {"Noto Serif CJK JP", "WenQuanYi Micro Hei", "Noto Sans CJK JP", "Droid Sans Fallback",
      "DejaVu Serif"}},
};

struct Entry {
    std::vector<std::string> families;
    std::vector<std::string> fullNames;
    std::string file;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    int width = FC_WIDTH_NORMAL;
};

struct Fallback {
    std::string file;
    int index = 0;
    FcCharSet* charset = nullptr;
};

class Catalogue {
  public:
    Catalogue() {
        FcInit();
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
        listFaces();
        listFallbacks();
    }
    ~Catalogue() {
        for (auto& [key, f] : open_)
            if (f->face) FT_Done_Face(f->face);
        if (library_) FT_Done_FreeType(library_);
        for (Fallback& fb : fallbacks_)
            if (fb.charset) FcCharSetDestroy(fb.charset);
    }
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    FaceMatch find(const std::string& name, bool bold, bool italic) {
        FaceMatch m;
        if (name.empty()) return m;
        if (FontFile* f = installed(name, bold, italic)) {
            m.faces.push_back(f);
            return m;
        }
        for (const Alias& a : kAliases) {
            if (name != a.name) continue;
            for (const char* family : a.families)
                if (FontFile* f = installed(family, bold, italic)) m.faces.push_back(f);
            break;
        }
        return m;
    }

    FontFile* system() {
        if (!systemTried_) {
            systemTried_ = true;
            for (const Fallback& fb : fallbacks_)
                if ((system_ = open(fb.file, fb.index, "", ""))) break;
            if (!system_) system_ = installed("DejaVu Sans", false, false);
        }
        return system_;
    }

    FontFile* fallbackFor(char32_t c) {
        FontFile* sys = system();
        if (!sys || FT_Get_Char_Index(sys->face, c) != 0) return sys;
        auto it = byChar_.find(c);
        if (it != byChar_.end()) return it->second;
        FontFile* found = sys;
        for (const Fallback& fb : fallbacks_) {
            if (!fb.charset || !FcCharSetHasChar(fb.charset, FcChar32(c))) continue;
            FontFile* f = open(fb.file, fb.index, "", "");
            if (f && FT_Get_Char_Index(f->face, c) != 0) {
                found = f;
                break;
            }
        }
        if (byChar_.size() > 65536) byChar_.clear();
        byChar_[c] = found;
        return found;
    }

  private:
    // The best face of an installed family or full name, opened.
    FontFile* installed(const std::string& name, bool bold, bool italic) {
        const Entry* best = nullptr;
        long bestScore = 0;
        bool bestByFull = false;
        int wantWeight = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
        for (const Entry& e : entries_) {
            bool byFull = false, byFamily = false;
            for (size_t i = 0; i < e.families.size(); ++i)
                if (e.families[i] == name) byFamily = true;
            for (const std::string& f : e.fullNames)
                if (f == name) byFull = true;
            if (!byFamily && !byFull) continue;
            // A full name names one face; a family prefers the regular,
            // upright, normal-width one unless told otherwise.
            long score = std::labs(long(e.weight) - wantWeight) +
                         std::labs(long(e.width) - FC_WIDTH_NORMAL) * 4 +
                         ((e.slant != FC_SLANT_ROMAN) != italic ? 1000 : 0) +
                         (e.families.empty() || e.families[0] != name ? 1 : 0);
            if (!best || (byFull && !bestByFull) || (byFull == bestByFull && score < bestScore)) {
                best = &e;
                bestScore = score;
                bestByFull = byFull;
            }
        }
        if (!best) return nullptr;
        return open(best->file, best->index, best->families.empty() ? name : best->families[0],
                    best->fullNames.empty() ? name : best->fullNames[0]);
    }

    FontFile* open(const std::string& file, int index, const std::string& family,
                   const std::string& fullName) {
        std::string key = file + '#' + std::to_string(index);
        auto it = open_.find(key);
        if (it != open_.end()) {
            FontFile* f = it->second.get();
            if (!f->face && f->released) reopen(*f);
            return f->face ? f : nullptr;
        }
        auto f = std::make_unique<FontFile>();
        f->path = file;
        f->index = index;
        if (library_ && FT_New_Face(library_, file.c_str(), index, &f->face) != 0)
            f->face = nullptr;
        if (f->face && !FT_IS_SCALABLE(f->face)) {
            FT_Done_Face(f->face);
            f->face = nullptr;
        }
        if (f->face) {
            FT_Select_Charmap(f->face, FT_ENCODING_UNICODE);
            f->family =
                !family.empty() ? family : (f->face->family_name ? f->face->family_name : "");
            f->fullName = !fullName.empty() ? fullName : f->family;
        }
        FontFile* result = f->face ? f.get() : nullptr;
        open_[key] = std::move(f);
        return result;
    }

  public:
    void reopen(FontFile& f) {
        if (f.face || !f.released || !library_) return;
        if (FT_New_Face(library_, f.path.c_str(), f.index, &f.face) != 0) {
            f.face = nullptr;
            return;
        }
        FT_Select_Charmap(f.face, FT_ENCODING_UNICODE);
        f.released = false;
    }

    std::vector<FontFile*> release(const std::vector<FontFile*>& keep) {
        std::vector<FontFile*> closed;
        for (auto& [key, f] : open_) {
            if (!f->face || f.get() == system_ ||
                std::find(keep.begin(), keep.end(), f.get()) != keep.end())
                continue;
            FT_Done_Face(f->face);
            f->face = nullptr;
            f->released = true;
            f->pixelWidth = f->pixelHeight = 0;
            closed.push_back(f.get());
        }
        // Which fallback draws a character is found again when asked.
        byChar_ = {};
        return closed;
    }

  private:
    static std::vector<std::string> strings(FcPattern* p, const char* object) {
        std::vector<std::string> out;
        FcChar8* s;
        for (int i = 0; FcPatternGetString(p, object, i, &s) == FcResultMatch; ++i)
            out.emplace_back(reinterpret_cast<const char*>(s));
        return out;
    }

    void listFaces() {
        FcPattern* pat = FcPatternCreate();
        FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_FILE, FC_INDEX, FC_WEIGHT,
                                           FC_SLANT, FC_WIDTH, nullptr);
        FcFontSet* set = FcFontList(nullptr, pat, os);
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                FcPattern* p = set->fonts[i];
                Entry e;
                FcChar8* file;
                if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
                e.file = reinterpret_cast<const char*>(file);
                e.families = strings(p, FC_FAMILY);
                e.fullNames = strings(p, FC_FULLNAME);
                FcPatternGetInteger(p, FC_INDEX, 0, &e.index);
                FcPatternGetInteger(p, FC_WEIGHT, 0, &e.weight);
                FcPatternGetInteger(p, FC_SLANT, 0, &e.slant);
                FcPatternGetInteger(p, FC_WIDTH, 0, &e.width);
                entries_.push_back(std::move(e));
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(os);
        FcPatternDestroy(pat);
    }

    // fontconfig's ordered choice for "sans-serif": the first is the system
    // font, the rest fill in characters it lacks.
    void listFallbacks() {
        FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        if (!pat) return;
        FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result;
        FcFontSet* set = FcFontSort(nullptr, pat, FcTrue, nullptr, &result);
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                FcPattern* p = set->fonts[i];
                FcChar8* file;
                FcBool outline = FcTrue;
                FcPatternGetBool(p, FC_OUTLINE, 0, &outline);
                if (!outline || FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
                Fallback fb;
                fb.file = reinterpret_cast<const char*>(file);
                FcPatternGetInteger(p, FC_INDEX, 0, &fb.index);
                FcCharSet* cs;
                if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) == FcResultMatch)
                    fb.charset = FcCharSetCopy(cs);
                fallbacks_.push_back(std::move(fb));
            }
            FcFontSetDestroy(set);
        }
        FcPatternDestroy(pat);
    }

    FT_Library library_ = nullptr;
    std::vector<Entry> entries_;
    std::vector<Fallback> fallbacks_;
    std::map<std::string, std::unique_ptr<FontFile>> open_;
    std::unordered_map<char32_t, FontFile*> byChar_;
    FontFile* system_ = nullptr;
    bool systemTried_ = false;
};

bool catalogueStarted = false;

Catalogue& catalogue() {
    static Catalogue c;
    catalogueStarted = true;
    return c;
}

} // namespace

FT_Face faceOf(FontFile& f) {
    if (!f.face) catalogue().reopen(f);
    return f.face;
}

std::vector<FontFile*> releaseFaces(const std::vector<FontFile*>& keep) {
    // Never starts fontconfig only to find nothing open.
    if (!catalogueStarted) return {};
    return catalogue().release(keep);
}

FaceMatch findFace(const std::string& name, bool bold, bool italic) {
    return catalogue().find(name, bold, italic);
}
FontFile* systemFontFile() {
    return catalogue().system();
}
FontFile* fallbackFor(char32_t c) {
    return catalogue().fallbackFor(c);
}

bool setFaceSize(FontFile& f, FT_UInt width, FT_UInt height) {
    if (!faceOf(f)) return false;
    if (f.pixelWidth == width && f.pixelHeight == height) return true;
    if (FT_Set_Pixel_Sizes(f.face, width, height) != 0) return false;
    f.pixelWidth = width;
    f.pixelHeight = height;
    return true;
}

} // namespace pm
