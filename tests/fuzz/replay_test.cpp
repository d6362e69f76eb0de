// Every seed and every input a fuzzer once failed on, replayed through its
// target: a fault that comes back fails here, without a fuzzing build. The
// seeds at the size limits are made at build time (seeds.cpp).
#include "fuzz_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <ostream>

namespace {

struct Target {
    const char* name;
    int (*run)(const uint8_t*, size_t);
};

// Case names print the target, not the bytes of the struct.
void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

class Replay : public testing::TestWithParam<Target> {};

TEST_P(Replay, SeedsAndRegressionsPass) {
    namespace fs = std::filesystem;
    const std::string root = PERCHKIN_SOURCE_DIR "/tests/fuzz/";
    size_t replayed = 0;
    for (std::string folder :
         {root + "corpus/", root + "regressions/", std::string(PERCHKIN_FUZZ_SEEDS "/")}) {
        fs::path dir = folder + GetParam().name;
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
            SCOPED_TRACE(e.path().string());
            EXPECT_EQ(GetParam().run(bytes.data(), bytes.size()), 0);
            replayed++;
        }
    }
    EXPECT_GT(replayed, 0u) << "no seeds for " << GetParam().name;
    // The empty input is the one every target meets first.
    EXPECT_EQ(GetParam().run(nullptr, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay,
                         testing::Values(Target{"langfile", fuzzLangFile}, Target{"utf8", fuzzUtf8},
                                         Target{"profile", fuzzProfile}, Target{"bmp", fuzzBmp},
                                         Target{"mask", fuzzMask}, Target{"facecache", fuzzFaceCache},
                                         Target{"compositor", fuzzCompositor}),
                         [](const testing::TestParamInfo<Target>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
