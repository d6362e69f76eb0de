// Face caches of arbitrary content. Each input is read as it is, and once
// more with a right check appended, as a crafted file would carry: only such
// a file gets past the check to the records. Whatever is read stays within
// the cache's bounds, and answers that are kept write back and read again as
// the same answers.
#include "fuzz_check.h"

#include "gpi/facecache.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct QuietEnvironment {
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    QuietEnvironment() {
        // The environment the cache records, unset while a run reads: the seeds'
        // env lines name each of them without a value, in this order.
        for (const char* name : pm::faceCacheEnvironment) {
            const char* v = getenv(name);
            saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
            unsetenv(name);
        }
    }
    ~QuietEnvironment() {
        for (const auto& [name, value] : saved)
            if (value) setenv(name, value->c_str(), 1);
    }
};

// A scratch folder, memory-backed where there is such a place: each save
// flushes to disk.
struct Scratch {
    std::string dir;
    Scratch() {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string tmpl = std::string(base) + "/perchkin-fuzz-faces-XXXXXX";
            if (mkdtemp(tmpl.data())) {
                dir = tmpl;
                break;
            }
        }
    }
    ~Scratch() {
        for (const char* name : {"/in", "/out"})
            unlink((dir + name).c_str());
        rmdir(dir.c_str());
    }
};

const std::string& scratch() {
    static Scratch s;
    return s.dir;
}

void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The file's check: FNV-1a of everything before its last line, in hex.
std::string checkLine(const std::string& text) {
    unsigned long long h = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "end\t%016llx\n", h);
    return buf;
}

// The records of a written cache, in order (the characters' order is the
// hash table's), without the check.
std::vector<std::string> records(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("end\t", 0) != 0) out.push_back(line);
    std::sort(out.begin(), out.end());
    return out;
}

const pm::FontconfigState kState{{"/nonexistent/perchkin-fuzz"}, 1};

void readOne(const std::string& text) {
    const std::string in = scratch() + "/in", out = scratch() + "/out";
    put(in, text);
    pm::FaceCache read("fuzz");
    read.load(in);
    if (read.empty()) return;

    FUZZ_CHECK(read.save(out, kState));
    std::string written = get(out);
    size_t chars = 0;
    for (const std::string& r : records(written)) {
        if (r.rfind("char\t", 0) == 0) chars++;
        if (r.rfind("face\t", 0) == 0) {
            // NAME BOLD ITALIC N, then four fields a face.
            size_t fields = static_cast<size_t>(std::count(r.begin(), r.end(), '\t')) + 1;
            FUZZ_CHECK(fields >= 5 && (fields - 5) % 4 == 0 && (fields - 5) / 4 <= 64);
        }
    }
    FUZZ_CHECK(chars <= pm::FaceCache::kMaxChars);

    pm::FaceCache again("fuzz");
    again.load(out);
    FUZZ_CHECK(!again.empty());
    FUZZ_CHECK(again.save(out, kState));
    FUZZ_CHECK(records(get(out)) == records(written));
}

} // namespace

int fuzzFaceCache(const uint8_t* data, size_t size) {
    if (scratch().empty()) return 0;
    QuietEnvironment quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    readOne(text);
    std::string sealed = text;
    if (!sealed.empty() && sealed.back() != '\n') sealed += '\n';
    readOne(sealed + checkLine(sealed));
    return 0;
}
