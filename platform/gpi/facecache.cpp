/*
 * Remembers which font faces answer a name, the system font and single characters, and carries
 * those answers between runs in a text file. save writes what the answers depend on, then the
 * answers, then a checksum. load verifies the checksum, replays the lines into a second FaceCache
 * and takes that over only if the rules, the environment and the recorded file states still match;
 * otherwise the cache is left empty. The look-ups return null for a question not yet answered, and
 * the put methods record answers, including that nothing was found.
 */
#include "gpi/facecache.h"

#include "prf/atomic_file.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace pm {
namespace {

// The file: one record a line, fields apart by tabs, with \\, \t and \n
// escaped. First a header, then what the answers depend on, then the answers,
// then a check of all that went before, so that a cut or damaged file is
// never believed:
//   perchkin-faces 4
//   rules TEXT                         the catalogue's
//   env NAME [VALUE]                   absent VALUE: unset
//   fontconfig VERSION
//   stat PATH [MTIME CTIME SIZE INODE] absent: no such file
//   face NAME BOLD ITALIC N {PATH INDEX FAMILY FULLNAME} x N
//   system [PATH INDEX FAMILY FULLNAME]
//   char HEX PATH INDEX
//   end CHECK
constexpr char kHeader[] = "perchkin-faces\t4";

// Afterwards a raw tab or newline can only be a separator, which lets load search for line ends
// and split for tabs without looking at escapes. The backslash is escaped too, so that a name
// holding a real backslash and t is not read back as a tab.
std::string escape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// A lone backslash at the end or an unknown escape fails, as escape writes neither. On failure out
// may hold part of the text.
bool unescape(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size()) return false;
        if (s[i] == '\\')
            out += '\\';
        else if (s[i] == 't')
            out += '\t';
        else if (s[i] == 'n')
            out += '\n';
        else
            return false;
    }
    return true;
}

// Cuts at raw tabs first and unescapes each piece afterwards. There is at least one field even for
// an empty line, so load may read fields[0] unchecked; a tab at the end yields a last, empty
// field.
bool split(const std::string& line, std::vector<std::string>& fields) {
    fields.clear();
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        std::string field;
        if (!unescape(line.substr(start, tab == std::string::npos ? tab : tab - start), field))
            return false;
        fields.push_back(std::move(field));
        if (tab == std::string::npos) return true;
        start = tab + 1;
    }
}

// Accepts 0 to max inclusive and leaves out alone on failure. strtoll itself would skip leading
// blanks and take a sign, so these are turned away first.
bool number(const std::string& s, long long max, long long& out, int base = 10) {
    if (s.empty() || s.size() > 20 || s[0] == '-' || s[0] == '+' ||
        std::isspace(static_cast<unsigned char>(s[0])))
        return false;
    // strtoll reports overflow through errno and does not clear it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || v < 0 || v > max) return false;
    out = v;
    return true;
}

uint64_t check(const char* data, size_t size) {
    uint64_t h = 0xcbf29ce484222325ull; // FNV-1a
    for (size_t i = 0; i < size; ++i) {
        // Without the cast, a byte above 127 would be sign-extended where char is signed, and the
        // sum would differ between platforms.
        h ^= static_cast<unsigned char>(data[i]);
        h *= 0x100000001b3ull;
    }
    return h;
}

// Padded to 16 digits, so 255 gives 00000000000000ff; load compares the check as text, and the
// buffer's 17th byte is the terminator.
std::string hex(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// The state of a path as the stat line records it; empty when it is missing.
std::vector<std::string> stateOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    auto time = [](const timespec& t) {
        return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec);
    };
    // The change time shows edits that keep size and modification time, and the inode shows a file
    // swapped for another. The order is that of the stat line, as load compares the fields one for
    // one.
    return {time(st.st_mtim), time(st.st_ctim), std::to_string(st.st_size),
            std::to_string(st.st_ino)};
}

std::string line(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '\t';
        out += escape(fields[i]);
    }
    out += '\n';
    return out;
}

// An unset variable gives two fields and one set to nothing gives three, the last empty, so the
// two states never compare equal.
std::vector<std::string> environmentLines() {
    std::vector<std::string> out;
    for (const char* name : faceCacheEnvironment) {
        const char* v = std::getenv(name);
        out.push_back(line(v ? std::vector<std::string>{"env", name, v}
                             : std::vector<std::string>{"env", name}));
    }
    return out;
}

void refFields(const FaceRef& f, std::vector<std::string>& out) {
    out.push_back(f.path);
    out.push_back(std::to_string(f.index));
    out.push_back(f.family);
    out.push_back(f.fullName);
}

// Reads the four fields in the order refFields writes them, so the two must change together. The
// length is tested before any field is touched, and f is left alone on failure.
bool readRef(const std::vector<std::string>& fields, size_t at, FaceRef& f) {
    long long index = 0;
    if (at + 4 > fields.size() || fields[at].empty() || !number(fields[at + 1], INT32_MAX, index))
        return false;
    f.path = fields[at];
    f.index = static_cast<int>(index);
    f.family = fields[at + 2];
    f.fullName = fields[at + 3];
    return true;
}

bool isAbsolute(const char* p) {
    return p && p[0] == '/';
}

// A file directly under the root also gives an empty string, which save takes as having no folder
// to write in.
std::string folderOf(const std::string& file) {
    size_t slash = file.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : file.substr(0, slash);
}

} // namespace

// An empty result means no cache: load then leaves the cache empty and save returns false. A HOME
// of just "/" counts as none.
std::string FaceCache::location() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0]) {
        // A relative value is not to be used; nor, then, is the home folder,
        // since the user said the cache lives elsewhere.
        return isAbsolute(cache) ? std::string(cache) + "/perchkin/faces" : std::string();
    }
    const char* home = std::getenv("HOME");
    return isAbsolute(home) && home[1] ? std::string(home) + "/.cache/perchkin/faces"
                                       : std::string();
}

void FaceCache::load(const std::string& file) {
    // Comes first so that each early return below leaves an empty cache, not the earlier answers.
    clear();
    // The cache folder may lie in a shared place: answers from a folder that
    // is not this user's own could be anyone's.
    std::string text;
    if (file.empty() || !prf::isOwnFolder(folderOf(file)) ||
        prf::readWholeFile(file, text) != prf::ReadResult::Ok)
        return;
    // The check covers everything before the last line.
    if (text.size() < 2 || text.back() != '\n') return;
    // The search starts before the final newline and so finds the one that ends the line before.
    // If there is none, the text is a single line starting at 0.
    size_t lastStart = text.rfind('\n', text.size() - 2);
    lastStart = lastStart == std::string::npos ? 0 : lastStart + 1;
    // The 5 is the four characters of the tag and its tab plus the final newline: a last line of
    // 21 characters leaves the 16 digits.
    if (text.compare(lastStart, 4, "end\t") != 0 ||
        text.substr(lastStart + 4, text.size() - lastStart - 5) !=
            hex(check(text.data(), lastStart)))
        return;

    // The answers gather in a second object, so a bad line halfway through cannot leave some of
    // them in this one.
    FaceCache read(rules_);
    std::vector<std::string> env, expectedEnv = environmentLines();
    bool version = false, anyStat = false, rules = false;
    std::vector<std::string> fields;
    size_t pos = 0, lineNo = 0;
    while (pos < lastStart) {
        // Always found, because lastStart lies just after a newline.
        size_t nl = text.find('\n', pos);
        std::string raw = text.substr(pos, nl - pos);
        pos = nl + 1;
        if (lineNo++ == 0) {
            if (raw != kHeader) return;
            continue;
        }
        if (!split(raw, fields)) return;
        const std::string& kind = fields[0];
        long long n = 0;
        if (kind == "rules") {
            if (fields.size() != 2 || fields[1] != rules_) return;
            rules = true;
        } else if (kind == "env") {
            if (fields.size() != 2 && fields.size() != 3) return;
            // Kept escaped and with its newline, the form environmentLines gives, so the final
            // comparison covers names, values and order at once.
            env.push_back(raw + "\n");
        } else if (kind == "fontconfig") {
            if (fields.size() != 2 || !number(fields[1], INT32_MAX, n)) return;
            version = true;
        } else if (kind == "stat") {
            if (fields.size() != 2 && fields.size() != 6) return;
            // A two-field line leaves this empty, which equals stateOf for a path that is still
            // missing. A file that has appeared since therefore discards the cache just as a
            // changed one does.
            std::vector<std::string> recorded(fields.begin() + 2, fields.end());
            if (stateOf(fields[1]) != recorded) return; // changed since
            anyStat = true;
        } else if (kind == "face") {
            long long bold = 0, italic = 0;
            // The tests run left to right, so n is known to be 0 to 64 before it sizes anything;
            // two faces need 5 + 4 * 2 = 13 fields. Zero faces is a valid answer.
            if (fields.size() < 5 || !number(fields[2], 1, bold) || !number(fields[3], 1, italic) ||
                !number(fields[4], 64, n) || fields.size() != 5 + 4 * size_t(n))
                return;
            std::vector<FaceRef> faces(static_cast<size_t>(n));
            for (size_t i = 0; i < faces.size(); ++i)
                if (!readRef(fields, 5 + 4 * i, faces[i])) return;
            read.putFace(fields[1], bold, italic, std::move(faces));
        } else if (kind == "system") {
            FaceRef f;
            // The bare word records that the system font was looked for and not found, unlike a
            // file without this line, where the question is still open.
            if (fields.size() == 1)
                read.putSystem(std::nullopt);
            else if (fields.size() == 5 && readRef(fields, 1, f))
                read.putSystem(f);
            else
                return;
        } else if (kind == "char") {
            long long index = 0;
            if (fields.size() != 4 || !number(fields[1], 0x10FFFF, n, 16) || fields[2].empty() ||
                !number(fields[3], INT32_MAX, index))
                return;
            FaceRef f;
            f.path = fields[2];
            f.index = static_cast<int>(index);
            // A file with more characters than the cache may hold is refused whole, not cut short.
            if (!read.putFallback(char32_t(n), f)) return;
        } else {
            return;
        }
    }
    // The tests in the loop run only for lines that are present, so a file lacking one of these
    // kinds would otherwise pass unexamined.
    if (!rules || env != expectedEnv || !version || !anyStat) return;
    *this = std::move(read);
}

bool FaceCache::save(const std::string& file, const FontconfigState& state) const {
    std::string folder = folderOf(file);
    if (folder.empty() || !prf::makeOwnFolder(folder)) return false;
    std::string text = std::string(kHeader) + "\n" + line({"rules", rules_});
    for (const std::string& e : environmentLines())
        text += e;
    text += line({"fontconfig", std::to_string(state.version)});
    std::set<std::string> seen;
    for (const std::string& path : state.paths) {
        // A path may be listed more than once; insert reports whether it was new, and only then is
        // it written.
        if (path.empty() || !seen.insert(path).second) continue;
        std::vector<std::string> fields = {"stat", path};
        for (std::string& s : stateOf(path))
            fields.push_back(std::move(s));
        text += line(fields);
    }
    if (seen.empty()) return false; // nothing would tell a change
    for (const auto& [key, faces] : faces_) {
        const auto& [name, bold, italic] = key;
        std::vector<std::string> fields = {"face", name, bold ? "1" : "0", italic ? "1" : "0",
                                           std::to_string(faces.size())};
        for (const FaceRef& f : faces)
            refFields(f, fields);
        text += line(fields);
    }
    // The outer optional says whether the question was asked, the inner one whether a face was
    // found.
    if (system_) {
        std::vector<std::string> fields = {"system"};
        if (*system_) refFields(**system_, fields);
        text += line(fields);
    }
    for (const auto& [c, f] : chars_) {
        char code[16];
        std::snprintf(code, sizeof code, "%x", static_cast<unsigned>(c));
        text += line({"char", code, f.path, std::to_string(f.index)});
    }
    // The right side is worked out before anything is appended, so the check covers all the text
    // up to this line, the same range load sums.
    text += "end\t" + hex(check(text.data(), text.size())) + "\n";
    prf::removeStaleTemporaries(file);
    return prf::replaceFile(file, text);
}

// Null means never asked, while an empty list means asked and nothing found. The pointer leads
// into the cache, so it must not be used after clear or load.
const std::vector<FaceRef>* FaceCache::face(const std::string& name, bool bold, bool italic) const {
    auto it = faces_.find({name, bold, italic});
    return it == faces_.end() ? nullptr : &it->second;
}

// Dereferences only the outer optional: null means never asked, and a pointer to an empty optional
// means there is no system face.
const std::optional<FaceRef>* FaceCache::system() const {
    return system_ ? &*system_ : nullptr;
}

const FaceRef* FaceCache::fallback(char32_t c) const {
    auto it = chars_.find(c);
    return it == chars_.end() ? nullptr : &it->second;
}

void FaceCache::putFace(const std::string& name, bool bold, bool italic,
                        std::vector<FaceRef> faces) {
    faces_[{name, bold, italic}] = std::move(faces);
}

void FaceCache::putSystem(std::optional<FaceRef> face) {
    system_ = std::move(face);
}

// At the limit a new character is refused, but one already held can still be replaced. The names
// are dropped because the char line stores only path and index, so an answer is the same before
// and after a reload.
bool FaceCache::putFallback(char32_t c, FaceRef face) {
    if (chars_.size() >= kMaxChars && !chars_.count(c)) return false;
    face.family.clear();
    face.fullName.clear();
    chars_[c] = std::move(face);
    return true;
}

// rules_ is kept, since load clears first and then compares the file's rules with it.
void FaceCache::clear() {
    faces_.clear();
    system_.reset();
    chars_.clear();
}

} // namespace pm
