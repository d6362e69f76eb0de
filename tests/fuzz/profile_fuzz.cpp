// Profiles of arbitrary content: the text form must parse into something that
// writes back and reads again unchanged, the profile calls must hand out
// exactly what the file holds, and a write must keep everything else.
#include "fuzz_check.h"

#include "prf/atomic_file.h"
#include "prf/store.h"

#include <pm/prf.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using pm::prf::Store;

bool same(const Store& a, const Store& b) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first || ia->second.size() != ib->second.size()) return false;
        for (auto ka = ia->second.begin(), kb = ib->second.begin(); ka != ia->second.end();
             ++ka, ++kb)
            if (ka->first != kb->first || ka->second.isString != kb->second.isString ||
                ka->second.bytes != kb->second.bytes)
                return false;
    }
    return true;
}

// A scratch profile, memory-backed where there is such a place: each write
// flushes to disk, which would make every run wait.
struct Scratch {
    std::string dir, path;
    Scratch() {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string tmpl = std::string(base) + "/perchkin-fuzz-prf-XXXXXX";
            if (mkdtemp(tmpl.data())) {
                dir = tmpl;
                break;
            }
        }
        path = dir + "/fuzz.ini";
    }
    ~Scratch() {
        unlink(path.c_str());
        rmdir(dir.c_str());
    }
};

const std::string& profilePath() {
    static Scratch scratch;
    return scratch.path;
}

// A name the C calls can pass: no NUL inside.
bool passable(const std::string& s) {
    return s.find('\0') == std::string::npos;
}

// What a NULL key or application asks for: each name with its NUL, one more NUL.
void checkList(HINI h, const char* app, const std::vector<std::string>& expected) {
    std::string want;
    for (const std::string& n : expected)
        want += n + '\0';
    want += '\0';
    ULONG need = 0;
    FUZZ_CHECK(PrfQueryProfileSize(h, app, nullptr, &need));
    FUZZ_CHECK(need == want.size());
    std::vector<char> buf(need + 1, '\x7F');
    ULONG got = need;
    FUZZ_CHECK(PrfQueryProfileData(h, app, nullptr, buf.data(), &got));
    FUZZ_CHECK(got == need && buf[need] == '\x7F');
    FUZZ_CHECK(std::string(buf.data(), got) == want);
}

} // namespace

int fuzzProfile(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Store store = pm::prf::parse(text);
    std::string written = pm::prf::serialize(store);
    FUZZ_CHECK(same(pm::prf::parse(written), store));
    FUZZ_CHECK(pm::prf::serialize(pm::prf::parse(written)) == written);

    const std::string& path = profilePath();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
    HINI h = PrfOpenProfile(0, path.c_str());
    FUZZ_CHECK(h != NULLHANDLE);
    LONG ratio = 42;
    if (size > pm::prf::kMaxProfileSize) {
        // Too big to be a profile: it reads as empty and is never replaced.
        checkList(h, nullptr, {});
        FUZZ_CHECK(!PrfWriteProfileData(h, "perchkin", "POS_RATIO", &ratio, sizeof ratio));
        FUZZ_CHECK(!PrfCloseProfile(h));
        std::ifstream in(path, std::ios::binary);
        FUZZ_CHECK(std::string((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>()) == text);
        return 0;
    }
    std::vector<std::string> apps;
    for (const auto& [app, keys] : store) {
        apps.push_back(app);
        if (!passable(app)) continue;
        std::vector<std::string> names;
        for (const auto& [key, value] : keys) {
            names.push_back(key);
            if (!passable(key)) continue;
            std::string want = value.bytes;
            if (value.isString) want += '\0';
            ULONG need = 0;
            FUZZ_CHECK(PrfQueryProfileSize(h, app.c_str(), key.c_str(), &need));
            FUZZ_CHECK(need == want.size());
            std::vector<char> buf(need + 1, '\x7F');
            ULONG got = need;
            FUZZ_CHECK(PrfQueryProfileData(h, app.c_str(), key.c_str(), buf.data(), &got));
            FUZZ_CHECK(std::string(buf.data(), got) == want && buf[need] == '\x7F');
            char small[5];
            ULONG cut = PrfQueryProfileString(h, app.c_str(), key.c_str(), "", small, sizeof small);
            FUZZ_CHECK(cut >= 1 && cut <= sizeof small && small[cut - 1] == '\0');
        }
        checkList(h, app.c_str(), names);
    }
    checkList(h, nullptr, apps);

    // A write keeps everything else that was readable; one that would take
    // the profile over its size limit is refused and changes nothing.
    Store expected = store;
    expected["perchkin"]["POS_RATIO"] = pm::prf::Value{false, std::string("\x2A\0\0\0", 4)};
    const bool fits = pm::prf::serialize(expected).size() <= pm::prf::kMaxProfileSize;
    FUZZ_CHECK(PrfWriteProfileData(h, "perchkin", "POS_RATIO", &ratio, sizeof ratio) == fits);
    FUZZ_CHECK(PrfCloseProfile(h) == fits);
    std::ifstream in(path, std::ios::binary);
    std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (fits) {
        FUZZ_CHECK(same(pm::prf::parse(after), expected));
    } else {
        FUZZ_CHECK(after == text);
    }
    return 0;
}
