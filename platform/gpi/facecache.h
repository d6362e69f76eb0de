// The font catalogue's answers kept between runs: which face files a face
// name, the system font and a character's fallback resolved to. A process
// whose questions were all answered before opens those files directly and
// never starts fontconfig. The answers hold only while fontconfig would give
// the same ones, so the file also records what they depend on: environment
// values, the state (time, size) of every file and folder fontconfig read, and
// the catalogue's own rules.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace pm {

// What fontconfig reads from the environment, recorded with the answers:
// where its configuration is, the user's folders its default configuration
// adds, the data folders whose "fonts" it scans (Flatpak, Snap and Nix
// sessions set their own), the language its sort prefers, the desktop its
// rules may test.
inline constexpr const char* faceCacheEnvironment[] = {
    "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG",
    "LC_ALL",          "LC_CTYPE",        "LANG",               "HOME",
    "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_DATA_DIRS",      "XDG_CURRENT_DESKTOP",
};

// A face as the catalogue opens it: the names are those it was found under,
// empty to take FreeType's.
struct FaceRef {
    std::string path;
    int index = 0;
    std::string family, fullName;
    bool operator==(const FaceRef&) const = default;
};

// What fontconfig's answers depend on beyond the environment: the files and
// folders it read (their absence counts too) and its version.
struct FontconfigState {
    std::vector<std::string> paths;
    int version = 0;
};

class FaceCache {
  public:
    // `rules`: how the catalogue turns fontconfig's listing into answers (its
    // face name lists, its choice among a family's faces); answers found
    // under other rules are not kept.
    explicit FaceCache(std::string rules = {}) : rules_(std::move(rules)) {}

    // The cache file: $XDG_CACHE_HOME/perchkin/faces, else
    // $HOME/.cache/perchkin/faces; empty when neither is an absolute path.
    static std::string location();

    // Reads the file and keeps its answers when they are intact and still
    // hold; otherwise none are kept (answered() stays false). Never starts
    // fontconfig.
    void load(const std::string& file);
    // Writes every answer known under the given state, atomically, creating
    // the folder. False when it could not.
    bool save(const std::string& file, const FontconfigState& state) const;

    // The answers; null when unknown. An empty face list means nothing is
    // installed under that name; a system answer of nullopt, no font at all.
    const std::vector<FaceRef>* face(const std::string& name, bool bold, bool italic) const;
    const std::optional<FaceRef>* system() const;
    const FaceRef* fallback(char32_t c) const;

    void putFace(const std::string& name, bool bold, bool italic, std::vector<FaceRef> faces);
    void putSystem(std::optional<FaceRef> face);
    // False when the cache already holds as many characters as it keeps.
    bool putFallback(char32_t c, FaceRef face);

    // Forgets every answer: one of them no longer holds.
    void clear();
    bool empty() const { return faces_.empty() && !system_ && chars_.empty(); }

    // The most characters kept: text in a new script asks for a few hundred.
    static constexpr size_t kMaxChars = 4096;

  private:
    std::string rules_;
    std::map<std::tuple<std::string, bool, bool>, std::vector<FaceRef>> faces_;
    std::optional<std::optional<FaceRef>> system_;
    std::unordered_map<char32_t, FaceRef> chars_;
};

} // namespace pm
