// Conversion into the process codepage, with the UCONV module beside the
// test binary and without it.
#include "text/utf8.h"

#include <pm/dos.h>
#include <pm/uni.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string gruesse = "Gr\xC3\xBC\xC3\x9F"
                            "e";
const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC"; // two kanji
const std::string smile = "\xF0\x9F\x98\x80";

std::string toCp(const std::string& s, LONG dstSize = 64) {
    std::string dst(static_cast<size_t>(dstSize) + 8, '#');
    LONG n = utf8ToCp(s.data(), static_cast<LONG>(s.size()), dst.data(), dstSize);
    EXPECT_EQ(dst[n], '\0');
    EXPECT_LT(n, dstSize);
    EXPECT_EQ(dst[dstSize], '#') << "wrote past the area";
    return dst.substr(0, n);
}

bool fits(const std::string& s) {
    return utf8FitsCp(s.data(), static_cast<LONG>(s.size()));
}

class Codepage : public testing::Test {
  protected:
    void SetUp() override { pmDosSetModuleDir(nullptr); }
    void TearDown() override {
        uconvTerm();
        pmDosSetModuleDir(nullptr);
        pmDosSetProcessCp(0);
    }
    void withoutModule() {
        char tmpl[] = "/tmp/perchkin-nouconv-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        emptyDir = tmpl;
        pmDosSetModuleDir(emptyDir.c_str());
    }
    std::string emptyDir;
    ~Codepage() override {
        if (!emptyDir.empty()) rmdir(emptyDir.c_str());
    }
};

TEST_F(Codepage, WithoutModuleEveryNonAsciiCharacterIsAQuestionMark) {
    withoutModule();
    pmDosSetProcessCp(850);
    EXPECT_FALSE(uconvInit());
    EXPECT_EQ(pmDosLoadedModuleCount(), 0u);
    EXPECT_EQ(toCp(gruesse), "Gr??e");
    EXPECT_EQ(toCp(nihon + "x"), "??x");
    EXPECT_EQ(toCp(smile), "?");
    EXPECT_EQ(toCp("\xC3\x28"), "?(");
    EXPECT_TRUE(fits("plain ascii"));
    EXPECT_TRUE(fits(""));
    EXPECT_FALSE(fits("caf\xC3\xA9"));
}

TEST_F(Codepage, Cp850) {
    pmDosSetProcessCp(850);
    ASSERT_TRUE(uconvInit());
    EXPECT_EQ(processCp(), 850u);
    EXPECT_EQ(toCp(gruesse), "Gr\x81\xE1"
                             "e");
    EXPECT_EQ(toCp("\xE2\x82\xAC"), "?"); // no euro sign in 850
    EXPECT_EQ(toCp(smile + "a"), "?a");   // beyond UCS-2
    EXPECT_EQ(toCp("\xEF\xBF\xBD"), "?");
    EXPECT_TRUE(fits(gruesse));
    EXPECT_FALSE(fits(gruesse + "\xE2\x82\xAC"));
    EXPECT_FALSE(fits(smile));
    EXPECT_FALSE(fits("\xFF")); // U+FFFD does not convert
}

TEST_F(Codepage, Cp943SubstitutionIsDetected) {
    // glibc's converter writes 0x7F for what it cannot map and reports nothing.
    pmDosSetProcessCp(943);
    ASSERT_TRUE(uconvInit());
    EXPECT_EQ(processCp(), 943u);
    EXPECT_EQ(toCp(nihon), "\x93\xFA\x96\x7B");
    EXPECT_EQ(toCp(gruesse), "Gr??e");
    EXPECT_EQ(toCp("\x7F"), "\x7F"); // a real DEL is ASCII and passes
    EXPECT_TRUE(fits(nihon));
    EXPECT_FALSE(fits("\xC3\xBC"));
}

TEST_F(Codepage, EveryCodepageOfTheLocaleTableConverts) {
    struct Case {
        ULONG cp;
        std::string text, bytes;
    } cases[] = {
        {866, "\xD0\x96", "\x86"},         {869, "\xCE\xA9", "\xD5"},
        {936, "\xE4\xB8\xAD", "\xD6\xD0"}, {949, "\xED\x95\x9C", "\xC7\xD1"},
        {950, "\xE4\xB8\xAD", "\xA4\xA4"}, {943, "\xE4\xB8\xAD", "\x92\x86"},
        {850, "\xC3\xA9", "\x82"},
    };
    for (const Case& c : cases) {
        pmDosSetProcessCp(c.cp);
        ASSERT_TRUE(uconvInit()) << c.cp;
        EXPECT_EQ(processCp(), c.cp);
        EXPECT_EQ(toCp(c.text + "!"), c.bytes + "!") << c.cp;
        EXPECT_TRUE(fits(c.text)) << c.cp;
        uconvTerm();
    }
}

TEST_F(Codepage, DestinationLimits) {
    pmDosSetProcessCp(943);
    ASSERT_TRUE(uconvInit());
    struct Case {
        std::string src;
        LONG dstSize;
        std::string out;
    } cases[] = {
        {"abc", 1, ""},
        {nihon, 1, ""},
        {"a" + nihon, 3, "a?"}, // the second byte would land on the terminator's place
        {"a" + nihon, 4, "a\x93\xFA"},
        {"a" + nihon + "b", 5, "a\x93\xFA?"}, // goes on with the next character while room remains
        {"a" + nihon.substr(0, 3) + "bc", 5,
         "a\x93\xFA"
         "b"},
        {"abcdef", 4, "abc"},
        {"", 8, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toCp(c.src, c.dstSize), c.out)
            << testing::PrintToString(c.src) << " size " << c.dstSize;
    char one = '#';
    EXPECT_EQ(utf8ToCp("abc", 3, &one, 0), 0);
    EXPECT_EQ(one, '#');
}

TEST_F(Codepage, InitLoadsOnceAndTermFallsBack) {
    pmDosSetProcessCp(850);
    ASSERT_TRUE(uconvInit());
    ASSERT_TRUE(uconvInit());
    EXPECT_EQ(pmDosLoadedModuleCount(), 1u);
    uconvTerm();
    EXPECT_EQ(pmDosLoadedModuleCount(), 0u);
    EXPECT_EQ(toCp(gruesse), "Gr??e");
    EXPECT_FALSE(fits(gruesse));
    uconvTerm(); // twice is harmless
    ASSERT_TRUE(uconvInit());
    EXPECT_EQ(pmDosLoadedModuleCount(), 1u);
    EXPECT_EQ(toCp(gruesse), "Gr\x81\xE1"
                             "e");
}

// Releasing the converter after the menu's texts keeps the module: the next
// character that needs it opens it again, and converts as before.
TEST_F(Codepage, ReleaseKeepsTheModuleAndConvertsAgain) {
    pmDosSetProcessCp(850);
    ASSERT_TRUE(uconvInit());
    EXPECT_FALSE(fits("\xce\x95\xce\xbb")); // Greek, not in 850: the converter is made
    uconvRelease();
    uconvRelease(); // twice is harmless
    EXPECT_EQ(pmDosLoadedModuleCount(), 1u);
    EXPECT_EQ(toCp(gruesse), "Gr\x81\xE1"
                             "e");
    EXPECT_TRUE(fits(gruesse));
}

// The codepage is first tried at the first character that needs converting.
TEST_F(Codepage, UnknownCodepageLeavesNoModuleLoaded) {
    pmDosSetProcessCp(99999);
    uconvInit();
    EXPECT_EQ(toCp(gruesse), "Gr??e");
    EXPECT_EQ(pmDosLoadedModuleCount(), 0u);
    EXPECT_FALSE(fits(gruesse));
}

} // namespace

namespace {

bool conversionTablesMapped() {
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return false;
    char line[4096];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps))
        found = std::strstr(line, "/gconv/") != nullptr;
    std::fclose(maps);
    return found;
}

// Run in a fresh process of its own: the exit code says which step went wrong.
[[noreturn]] void convertAsciiThenNot() {
    pmDosSetProcessCp(850);
    if (!uconvInit()) std::_Exit(1);
    char out[32];
    utf8ToCp("plain ascii", 11, out, sizeof out);
    if (conversionTablesMapped()) std::_Exit(2); // opened for nothing
    LONG n = utf8ToCp(gruesse.data(), LONG(gruesse.size()), out, sizeof out);
    if (std::string(out, size_t(n)) != "Gr\x81\xE1"
                                       "e")
        std::_Exit(3);
    std::_Exit(conversionTablesMapped() ? 0 : 4);
}

TEST(CodepageConverter, IsOpenedAtTheFirstCharacterThatNeedsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(convertAsciiThenNot(), testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

// The module's own table of converters: handles of freed or made-up objects
// fail, a full table says so, and a freed place is used again under a new handle.
TEST(UconvModule, HandlesNameOnlyLiveConverters) {
    pmDosSetModuleDir(nullptr);
    char fail[64];
    HMODULE mod = NULLHANDLE;
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "UCONV", &mod), NO_ERROR);
    PFN create = nullptr, from = nullptr, destroy = nullptr;
    ASSERT_EQ(DosQueryProcAddr(mod, 0, "UniCreateUconvObject", &create), NO_ERROR);
    ASSERT_EQ(DosQueryProcAddr(mod, 0, "UniUconvFromUcs", &from), NO_ERROR);
    ASSERT_EQ(DosQueryProcAddr(mod, 0, "UniFreeUconvObject", &destroy), NO_ERROR);
    auto uniCreate =
        reinterpret_cast<PFN_UNICREATEUCONVOBJECT>(reinterpret_cast<void (*)(void)>(create));
    auto uniFrom = reinterpret_cast<PFN_UNIUCONVFROMUCS>(reinterpret_cast<void (*)(void)>(from));
    auto uniFree =
        reinterpret_cast<PFN_UNIFREEUCONVOBJECT>(reinterpret_cast<void (*)(void)>(destroy));

    UniChar ibm850[] = {'I', 'B', 'M', '-', '8', '5', '0', 0};
    UniChar unknown[] = {'I', 'B', 'M', '-', '9', '9', '9', '9', '9', 0};
    auto convert = [&](UconvObject o) {
        UniChar u = 0xFC; // ü
        UniChar* in = &u;
        size_t inLeft = 1, outLeft = 4, subst = 0;
        char out[4];
        void* pOut = out;
        int rc = uniFrom(o, &in, &inLeft, &pOut, &outLeft, &subst);
        return rc == ULS_SUCCESS && outLeft == 3 ? int(UCHAR(out[0])) : -rc;
    };

    UconvObject a = 0, b = 0;
    ASSERT_EQ(uniCreate(ibm850, &a), ULS_SUCCESS);
    EXPECT_EQ(uniCreate(unknown, &b), ULS_UNSUPPORTED);
    EXPECT_EQ(convert(a), 0x81);
    for (UconvObject junk : {UconvObject(0), a + 1, a ^ 0x100u, UconvObject(0xFFFFFFFF)})
        EXPECT_EQ(convert(junk), -ULS_BADOBJECT) << junk;

    std::vector<UconvObject> all{a};
    UconvObject o = 0;
    while (all.size() < 1000 && uniCreate(ibm850, &o) == ULS_SUCCESS)
        all.push_back(o);
    EXPECT_LT(all.size(), 1000u) << "the table never fills";
    EXPECT_EQ(uniCreate(ibm850, &o), ULS_NOMEMORY);

    ASSERT_EQ(uniFree(a), ULS_SUCCESS);
    EXPECT_EQ(uniFree(a), ULS_BADOBJECT);
    EXPECT_EQ(convert(a), -ULS_BADOBJECT);
    ASSERT_EQ(uniCreate(ibm850, &b), ULS_SUCCESS); // a's place, not a's handle
    EXPECT_NE(b, a);
    EXPECT_EQ(convert(a), -ULS_BADOBJECT);
    EXPECT_EQ(convert(b), 0x81);
    all[0] = b;
    for (UconvObject h : all)
        EXPECT_EQ(uniFree(h), ULS_SUCCESS);
    DosFreeModule(mod);
}

} // namespace
