#include "gpi/fontcat.h"
#include "gpi/facecache.h"

#include <fontconfig/fontconfig.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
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

// The installed library file of fontconfig, so that an update of it makes the
// cached answers stale; empty when it cannot be told.
std::string fontconfigLibrary() {
    // Plain stdio: the program uses no file streams.
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return {};
    std::string found;
    char* line = nullptr;
    size_t size = 0;
    while (found.empty() && ::getline(&line, &size, maps) > 0) {
        const char* path = std::strchr(line, '/');
        if (path && std::strstr(path, "/libfontconfig.so")) {
            found = path;
            if (!found.empty() && found.back() == '\n') found.pop_back();
        }
    }
    std::free(line);
    std::fclose(maps);
    return found;
}

void addAll(FcStrList* list, std::vector<std::string>& out) {
    if (!list) return;
    while (FcChar8* s = FcStrListNext(list))
        out.emplace_back(reinterpret_cast<const char*>(s));
    FcStrListDone(list);
}

// The user's places the default configuration reads when they exist: their
// appearing later must make the cached answers stale.
void addUserPlaces(std::vector<std::string>& out) {
    const char* home = std::getenv("HOME");
    std::string h = home && home[0] == '/' ? home : "";
    auto xdg = [&](const char* var, const char* fallback) {
        const char* v = std::getenv(var);
        if (v && v[0] == '/') return std::string(v);
        return h.empty() ? std::string() : h + fallback;
    };
    std::string config = xdg("XDG_CONFIG_HOME", "/.config");
    std::string data = xdg("XDG_DATA_HOME", "/.local/share");
    if (!config.empty()) {
        out.push_back(config + "/fontconfig");
        out.push_back(config + "/fontconfig/conf.d");
        out.push_back(config + "/fontconfig/fonts.conf");
    }
    if (!data.empty()) out.push_back(data + "/fonts");
    if (!h.empty()) {
        out.push_back(h + "/.fonts");
        out.push_back(h + "/.fonts.conf");
        out.push_back(h + "/.fonts.conf.d");
    }
}

// The folder of each configuration file: a file that appears beside one it
// read, such as a local.conf included if present, changes that folder's time.
void addFolders(std::vector<std::string>& paths, size_t from) {
    for (size_t i = from, end = paths.size(); i < end; ++i) {
        size_t slash = paths[i].rfind('/');
        if (slash != std::string::npos && slash > 0) paths.push_back(paths[i].substr(0, slash));
    }
}

// What fontconfig's answers came from: its main file, every configuration
// file and folder it read and the folders those files lie in, every font
// folder it scanned (those named that do not exist too: the environment, such
// as XDG_DATA_DIRS, names them), the user's places.
FontconfigState fontconfigState() {
    FontconfigState s;
    s.version = FcGetVersion();
    if (FcChar8* main = FcConfigFilename(nullptr)) {
        s.paths.emplace_back(reinterpret_cast<const char*>(main));
        FcStrFree(main);
    }
    addAll(FcConfigGetConfigFiles(nullptr), s.paths);
    addFolders(s.paths, 0);
    addAll(FcConfigGetConfigDirs(nullptr), s.paths);
    addAll(FcConfigGetFontDirs(nullptr), s.paths);
    addUserPlaces(s.paths);
    s.paths.push_back(fontconfigLibrary());
    return s;
}

// The catalogue's rules as the cache records them: a change to the face name
// lists, or to how a face is chosen (the number after them), makes the
// answers found under the old ones stale.
std::string rules() {
    std::string out;
    for (const Alias& a : kAliases) {
        out += a.name;
        for (const char* f : a.families)
            out += std::string(",") + f;
        out += ";";
    }
    return out + "1";
}

// A face file read with pread into what FreeType asks for, instead of mapped:
// a mapping makes resident every page the kernel maps around each one
// FreeType touches (about 200 kB of a font for a few lines of text, and a
// face per font), while read tables cost only their own size on the heap.
// The stream owns the descriptor; FreeType closes it with the face, or when
// the face cannot be opened.
struct FileStream {
    FT_StreamRec rec{};
    bool* closed = nullptr; // set while FT_Open_Face runs, to learn whether it closed
};

unsigned long readFaceFile(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                           unsigned long count) {
    if (offset > stream->size) return count == 0 ? 1 : 0; // a seek past the end fails
    if (count == 0) return 0;                              // a seek within the file
    int fd = static_cast<int>(stream->descriptor.value);
    unsigned long done = 0;
    while (done < count) {
        ssize_t n = pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<unsigned long>(n);
    }
    return done;
}

void closeFaceFile(FT_Stream stream) {
    auto* file = reinterpret_cast<FileStream*>(stream);
    close(static_cast<int>(stream->descriptor.value));
    if (file->closed) *file->closed = true;
    delete file;
}

// Opens a face only from a regular file: a FIFO or a device named by a cache
// entry would block the program in open() or be read without end. The file
// is looked at and read through one descriptor opened without blocking, so
// nothing put in its place meanwhile is read instead.
bool openFaceFile(FT_Library library, const std::string& path, int index, FT_Face* face) {
    *face = nullptr;
    if (!library) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<unsigned long long>(st.st_size) > 0xFFFFFFFFull) {
        close(fd);
        return false;
    }
    auto* file = new FileStream;
    file->rec.size = static_cast<unsigned long>(st.st_size);
    file->rec.descriptor.value = fd;
    file->rec.read = readFaceFile;
    file->rec.close = closeFaceFile;
    bool closed = false;
    file->closed = &closed;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &file->rec;
    if (FT_Open_Face(library, &args, index, face) == 0) {
        file->closed = nullptr;
        return true;
    }
    *face = nullptr;
    if (!closed) closeFaceFile(&file->rec);
    return false;
}

class Catalogue {
  public:
    Catalogue() : cache_(rules()), verified_(rules()) {
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
        cacheFile_ = FaceCache::location();
        cache_.load(cacheFile_);
    }
    ~Catalogue() {
        flush();
        for (auto& [key, f] : open_)
            if (f->face) FT_Done_Face(f->face);
        if (library_) FT_Done_FreeType(library_);
        dropFallbacks();
    }
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    bool fontconfigStarted() const { return fontconfigStarted_; }

    // Writes the answers learnt since the cache was read, if any.
    void flush() {
        if (!learnt_ || !fontconfigStarted_) return;
        learnt_ = false;
        if (!cacheFile_.empty()) cache_.save(cacheFile_, fontconfigState());
    }

    FaceMatch find(const std::string& name, bool bold, bool italic) {
        FaceMatch m;
        if (name.empty()) return m;
        if (const std::vector<FaceRef>* known = cache_.face(name, bold, italic)) {
            if (openAll(*known, m)) {
                verified_.putFace(name, bold, italic, *known);
                return m;
            }
            distrust();
            m = {};
        }
        std::vector<FaceRef> refs;
        if (std::optional<FaceRef> best = installed(name, bold, italic);
            best && add(*best, m, refs))
            return learnFace(name, bold, italic, std::move(refs), m);
        for (const Alias& a : kAliases) {
            if (name != a.name) continue;
            for (const char* family : a.families)
                if (std::optional<FaceRef> best = installed(family, bold, italic))
                    add(*best, m, refs);
            break;
        }
        return learnFace(name, bold, italic, std::move(refs), m);
    }

    FontFile* system() {
        if (systemTried_) return system_;
        systemTried_ = true;
        if (const std::optional<FaceRef>* known = cache_.system()) {
            if (!*known || (system_ = open(**known))) {
                verified_.putSystem(*known);
                return system_;
            }
            distrust();
        }
        std::optional<FaceRef> ref;
        for (const Fallback& fb : fallbacks()) {
            FaceRef r{fb.file, fb.index, "", ""};
            if ((system_ = open(r))) {
                ref = r;
                break;
            }
        }
        if (!system_) {
            ref = installed("DejaVu Sans", false, false);
            if (ref && !(system_ = open(*ref))) ref.reset();
        }
        cache_.putSystem(ref);
        verified_.putSystem(ref);
        learnt_ = true;
        flush();
        return system_;
    }

    FontFile* fallbackFor(char32_t c) {
        FontFile* sys = system();
        if (!sys || FT_Get_Char_Index(sys->face, c) != 0) return sys;
        auto it = byChar_.find(c);
        if (it != byChar_.end()) return it->second;
        FontFile* found = nullptr;
        if (const FaceRef* known = cache_.fallback(c)) {
            FontFile* f = open(*known);
            if (f && (f == sys || FT_Get_Char_Index(f->face, c) != 0)) {
                found = f;
                verified_.putFallback(c, *known);
            } else {
                distrust();
            }
        }
        if (!found) {
            found = sys;
            for (const Fallback& fb : fallbacks()) {
                if (!fb.charset || !FcCharSetHasChar(fb.charset, FcChar32(c))) continue;
                FontFile* f = open({fb.file, fb.index, "", ""});
                if (f && FT_Get_Char_Index(f->face, c) != 0) {
                    found = f;
                    break;
                }
            }
            // Written with the next face learnt, on a change of language or at
            // the end: never a file write for each character drawn.
            FaceRef ref{found->path, found->index, "", ""};
            verified_.putFallback(c, ref);
            if (cache_.putFallback(c, ref)) learnt_ = true;
        }
        if (byChar_.size() > 65536) byChar_.clear();
        byChar_[c] = found;
        return found;
    }

  private:
    bool openAll(const std::vector<FaceRef>& refs, FaceMatch& m) {
        for (const FaceRef& r : refs) {
            FontFile* f = open(r);
            if (!f) return false;
            m.faces.push_back(f);
        }
        return true;
    }

    // Opens a face found through fontconfig into the match and its answer.
    bool add(const FaceRef& r, FaceMatch& m, std::vector<FaceRef>& refs) {
        FontFile* f = open(r);
        if (!f) return false;
        m.faces.push_back(f);
        refs.push_back(r);
        return true;
    }

    FaceMatch& learnFace(const std::string& name, bool bold, bool italic, std::vector<FaceRef> refs,
                         FaceMatch& m) {
        verified_.putFace(name, bold, italic, refs);
        cache_.putFace(name, bold, italic, std::move(refs));
        learnt_ = true;
        flush();
        return m;
    }

    // A cached answer no longer holds (a file it names cannot be opened):
    // only those this process has seen hold are kept, and the file is
    // written anew.
    void distrust() {
        cache_ = verified_;
        learnt_ = true;
    }

    void startFontconfig() {
        if (fontconfigStarted_) return;
        fontconfigStarted_ = true;
        FcInit();
    }

    // fontconfig's configuration and font lists are large and answer only
    // what the cache does not hold, which it now does: let go of them until
    // the next such question. Nothing of its caches may be held when it ends.
    void stopFontconfig() {
        if (!fontconfigStarted_) return;
        dropFallbacks();
        FcFini();
        unloadFontconfig();
        fontconfigStarted_ = false;
    }

  public:
    // Replaced by a new catalogue, which may end fontconfig: what this one
    // holds of fontconfig's goes now, its faces stay.
    void retire() {
        flush();
        dropFallbacks();
    }

  private:
    void dropFallbacks() {
        for (Fallback& fb : fallbacks_)
            if (fb.charset) FcCharSetDestroy(fb.charset);
        fallbacks_.clear();
        fallbacksListed_ = false;
    }

    // The best face of an installed family or full name. Only the faces under
    // that name are listed: a full name names one face, and a family prefers
    // the regular, upright, normal-width one unless told otherwise.
    std::optional<FaceRef> installed(const std::string& name, bool bold, bool italic) {
        startFontconfig();
        // fontconfig's listing matches names ignoring case and blanks and
        // keeps the order of a full listing, so the exact matches it returns
        // are those, in the same order, that a full listing would hold.
        std::vector<Entry> entries = listNamed(FC_FULLNAME, name);
        if (entries.empty()) entries = listNamed(FC_FAMILY, name);
        const Entry* best = nullptr;
        long bestScore = 0;
        int wantWeight = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
        for (const Entry& e : entries) {
            long score = std::labs(long(e.weight) - wantWeight) +
                         std::labs(long(e.width) - FC_WIDTH_NORMAL) * 4 +
                         ((e.slant != FC_SLANT_ROMAN) != italic ? 1000 : 0) +
                         (e.families.empty() || e.families[0] != name ? 1 : 0);
            if (!best || score < bestScore) {
                best = &e;
                bestScore = score;
            }
        }
        if (!best) return std::nullopt;
        return FaceRef{best->file, best->index, best->families.empty() ? name : best->families[0],
                       best->fullNames.empty() ? name : best->fullNames[0]};
    }

    FontFile* open(const FaceRef& r) { return open(r.path, r.index, r.family, r.fullName); }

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
        openFaceFile(library_, file, index, &f->face);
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
        if (!openFaceFile(library_, f.path, f.index, &f.face)) return;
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
        flush();
        stopFontconfig();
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

    // The outline faces one of whose `object` values (family or full name)
    // is exactly `name`, in fontconfig's listing order.
    static std::vector<Entry> listNamed(const char* object, const std::string& name) {
        std::vector<Entry> out;
        FcPattern* pat = FcPatternCreate();
        FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
        FcPatternAddString(pat, object, reinterpret_cast<const FcChar8*>(name.c_str()));
        // The same objects as a full listing: they decide its order and which
        // faces it takes as one.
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
                const std::vector<std::string>& names =
                    std::strcmp(object, FC_FULLNAME) == 0 ? e.fullNames : e.families;
                if (std::find(names.begin(), names.end(), name) == names.end()) continue;
                FcPatternGetInteger(p, FC_INDEX, 0, &e.index);
                FcPatternGetInteger(p, FC_WEIGHT, 0, &e.weight);
                FcPatternGetInteger(p, FC_SLANT, 0, &e.slant);
                FcPatternGetInteger(p, FC_WIDTH, 0, &e.width);
                out.push_back(std::move(e));
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(os);
        FcPatternDestroy(pat);
        return out;
    }

    // fontconfig's ordered choice for "sans-serif": the first is the system
    // font, the rest fill in characters it lacks. Asked the first time an
    // answer is not in the cache.
    const std::vector<Fallback>& fallbacks() {
        if (fallbacksListed_) return fallbacks_;
        fallbacksListed_ = true;
        startFontconfig();
        FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        if (!pat) return fallbacks_;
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
        return fallbacks_;
    }

    FT_Library library_ = nullptr;
    std::vector<Fallback> fallbacks_;
    bool fallbacksListed_ = false;
    std::map<std::string, std::unique_ptr<FontFile>> open_;
    std::unordered_map<char32_t, FontFile*> byChar_;
    FontFile* system_ = nullptr;
    bool systemTried_ = false;
    bool fontconfigStarted_ = false;
    FaceCache cache_;
    FaceCache verified_; // the answers this process used or found
    std::string cacheFile_;
    bool learnt_ = false; // answers the file does not hold yet
};

// The catalogue in use; those a test replaced stay, since pointers to their
// faces may still be held.
Catalogue* current = nullptr;
std::unique_ptr<Catalogue> owned;
std::vector<Catalogue*>* retired = nullptr;

Catalogue& catalogue() {
    if (!current) {
        owned = std::make_unique<Catalogue>();
        current = owned.get();
    }
    return *current;
}

} // namespace

FT_Face faceOf(FontFile& f) {
    if (!f.face) catalogue().reopen(f);
    return f.face;
}

std::vector<FontFile*> releaseFaces(const std::vector<FontFile*>& keep) {
    // Never starts the catalogue only to find nothing open.
    if (!current) return {};
    return current->release(keep);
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

bool fontconfigStarted() {
    return current && current->fontconfigStarted();
}

void restartFontCatalogue() {
    if (!current) return;
    current->retire();
    if (!retired) retired = new std::vector<Catalogue*>;
    retired->push_back(owned.release());
    current = nullptr;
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
