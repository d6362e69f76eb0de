// Profiles whose contents are damaged: what can be read is taken, the rest
// keeps its default, and a save afterwards leaves a profile that loads back.
#include "shared/paths.h"
#include "settings/profile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

// Reads in binary and whole, so NUL bytes and line ends come back exactly as they are on disk.
std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The member order is the one current() and the case table fill in by position. The defaulted
// comparison covers all four members, so one EXPECT_EQ checks a whole profile.
struct Settings {
    LONG ratio, msg, snd;
    std::string lang;
    bool operator==(const Settings&) const = default;
};

// Copies the program's globals, the language text included, so a later load cannot change the
// snapshot.
Settings current() {
    return {posRatio, useMsg, useSnd, profileLang};
}

// Run before each load, so that a value left over from the previous case cannot pass for one read
// from the file.
void setDefaults() {
    posRatio = 20;
    useMsg = 1;
    useSnd = 0;
    profileLang[0] = '\0';
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on every run and a
// failing case can be repeated.
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

class DamagedProfile : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/perchkin-hostile-prf-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::snprintf(profilePath, sizeof profilePath, "%s/perchkin.ini", dir.c_str());
        // Must match the [perchkin] line in goodProfile(), or the good cases would find no
        // application of that name.
        std::snprintf(appName, sizeof appName, "perchkin");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

// A good profile as the program writes it: keys in order LANG, POS_RATIO,
// USE_MSG, USE_SND.
std::string goodProfile() {
    // The numbers are four bytes, lowest first: <4b000000> is 0x4b = 75, the ratio the cases below
    // expect.
    return "; Private profile. [application], then KEY=\"text\" or KEY=<hex bytes>\n\n"
           "[perchkin]\nLANG=\"de\"\nPOS_RATIO=<4b000000>\nUSE_MSG=<00000000>\n"
           "USE_SND=<01000000>\n";
}

TEST_F(DamagedProfile, ReadableContentsGiveWhatIsIntact) {
    const std::string good = goodProfile();
    const Settings defaults{20, 1, 0, ""};
    // The cuts are found by searching: "4b00" + 4 leaves POS_RATIO=<4b00, a half value that is
    // dropped while LANG before it is kept. "[perch" + 6 leaves an unfinished application line, so
    // nothing loads. The UTF-16 case needs its explicit length of 10, as a plain literal would end
    // at the first NUL.
    struct Case {
        const char* name;
        std::string bytes;
        Settings loaded;
    } cases[] = {
        {"intact", good, {75, 0, 1, "de"}},
        {"cut inside POS_RATIO", good.substr(0, good.find("4b00") + 4), {20, 1, 0, "de"}},
        {"cut before the last line feed", good.substr(0, good.size() - 1), {75, 0, 1, "de"}},
        {"cut inside the application line", good.substr(0, good.find("[perch") + 6), defaults},
        {"empty", "", defaults},
        {"NUL bytes", std::string(4096, '\0'), defaults},
        {"binary garbage", randomBytes(64 * 1024, 7), defaults},
        {"garbage, then a good profile", randomBytes(4096, 8) + "\n" + good, {75, 0, 1, "de"}},
        {"a good profile, then garbage", good + randomBytes(4096, 9), {75, 0, 1, "de"}},
        {"UTF-16 text", std::string("\xFF\xFE[\0p\0]\0\n\0", 10), defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary stream is closed at the end of this statement, so the bytes are on file
        // before the load.
        std::ofstream(profilePath, std::ios::binary | std::ios::trunc) << c.bytes;
        setDefaults();
        // Damage is no failure: the load reports success even for an empty file or garbage.
        EXPECT_TRUE(profileLoad(0));
        EXPECT_EQ(current(), c.loaded);

        // Saving writes a clean profile that gives the same settings again.
        posRatio = 33;
        // 33 is neither the default 20 nor the good profile's 75, so reading it back after
        // setDefaults() shows that it came from the saved file.
        ASSERT_TRUE(profileSave(0));
        setDefaults();
        EXPECT_TRUE(profileLoad(0));
        EXPECT_EQ(posRatio, 33);
        EXPECT_EQ(useMsg, c.loaded.msg);
        EXPECT_EQ(useSnd, c.loaded.snd);
    }
}

// Something that cannot be a profile: loading keeps the defaults, saving
// fails and leaves it alone.
TEST_F(DamagedProfile, TooLargeToBeAProfileIsNeverOverwritten) {
    {
        // The inner block closes the stream, so the text is written before the file is resized.
        std::ofstream f(profilePath, std::ios::binary);
        f << goodProfile();
    }
    std::filesystem::resize_file(profilePath, 20u << 20); // sparse
    const auto size = std::filesystem::file_size(profilePath);
    setDefaults();
    // The file still begins with a good profile, yet none of its values may be taken.
    EXPECT_TRUE(profileLoad(0));
    EXPECT_EQ(current(), (Settings{20, 1, 0, ""}));
    EXPECT_FALSE(profileSave(0));
    EXPECT_EQ(std::filesystem::file_size(profilePath), size);
    EXPECT_EQ(readAll(profilePath).substr(0, goodProfile().size()), goodProfile());
}

} // namespace
