// Choosing the Unicode face by drawing the language's own characters.
#include "text/unifont.h"

#include "gpi/gpi_platform.h"

#include "l10n/langchoice.h"
#include "l10n/langfile.h"
#include "l10n/strings.h"
#include "tests/l10n/langdir.h"
#include "text/unitext.h"
#include "text/utf8.h"
#include "tests/support/program_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string initialFace = uniFaceName;

class FontChoice : public ::testing::Test {
  protected:
    void TearDown() override {
        resetProgramState();
    }
    // One language "xx" made current, from the lines of its file.
    void useLanguage(const std::string& lines) {
        dir_.write("xx.txt", lines);
        langLoad(dir_.dir().c_str(), "xx", 0, nullptr);
        ASSERT_GE(langCurrent, 0);
    }
    LangDir dir_;
};

std::vector<std::string> split(const char* font) {
    char names[UNI_FONT_NAMES][UNI_FACE_SIZE];
    std::memset(names, 'X', sizeof names);
    LONG n = uniSplitFaces(font, names);
    return std::vector<std::string>(names, names + n);
}

} // namespace

TEST(FontList, SplitsAtCommasAndSkipsLeadingBlanks) {
    const std::string forty(40, 'F');
    struct Case {
        std::string font;
        std::vector<std::string> names;
    } cases[] = {
        {"", {}},
        {",, ,", {}},
        {"   ", {}},
        {" Foo Sans,,  Bar Serif ", {"Foo Sans", "Bar Serif "}},
        {",A,", {"A"}},
        {"\tA", {"\tA"}}, // only the space is a blank
        {"1,2,3,4,5,6,7,8,9", {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"1,,2, ,3,4,5,6,7,8", {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {forty + ",B", {forty.substr(0, 31), "B"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split(c.font.c_str()), c.names) << '"' << c.font << '"';
}

TEST_F(FontChoice, NoCurrentLanguageKeepsTheDefaultFace) {
    EXPECT_EQ(initialFace, "Times New Roman MT 30");
    langLoad(dir_.dir().c_str(), "", 0, nullptr);
    EXPECT_LT(langCurrent, 0);
    EXPECT_STREQ(uniFaceName, "Times New Roman MT 30");
}

TEST_F(FontChoice, AFaceWithoutKanaFailsJapanese) {
    EXPECT_FALSE(probeFace("DejaVu Sans", "\xE3\x81\x82", 3)) << "draws the missing glyph";
    EXPECT_TRUE(probeFace("WenQuanYi Micro Hei", "\xE3\x81\x82", 3));
    EXPECT_FALSE(probeFace("No Such Face", "abc", 3));
    EXPECT_TRUE(probeFace("DejaVu Sans", "abc", 3)) << "nothing non-ASCII to fail";
    useLanguage("LANG_NAME=\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n"
                "FONT=No Such Face, DejaVu Sans,WenQuanYi Micro Hei,FreeSerif\n");
    EXPECT_STREQ(uniFaceName, "WenQuanYi Micro Hei");
}

TEST_F(FontChoice, WithoutFontTheBuiltInFacesAreTried) {
    // Kana only in the second built-in face: the first one is serif Latin.
    useLanguage("LANG_NAME=\xE3\x81\x8B\xE3\x81\xAA\n");
    EXPECT_STREQ(uniFaceName, "Droid Sans Combined");
    useLanguage("LANG_NAME=Fran\xC3\xA7"
                "ais\n");
    EXPECT_STREQ(uniFaceName, "Times New Roman MT 30");
}

// Start-up draws no text, so the face is chosen when text is first drawn:
// the same face, probed once.
TEST_F(FontChoice, StartUpLeavesTheChoiceToTheFirstText) {
    dir_.write("xx.txt", "LANG_NAME=\xE3\x81\x8B\xE3\x81\xAA\n");
    const std::string dir = dir_.dir();
    const char* dirs[] = {dir.c_str()};
    const char* argv[] = {"perchkin", "xx"};
    langUseDirectories(dirs, 1);
    ULONG probes = probeCount;
    langInit(NULLHANDLE, "", 2, argv);
    langUseDirectories(nullptr, 0);
    ASSERT_GE(langCurrent, 0);
    EXPECT_EQ(probeCount, probes) << "no face probed at start-up";
    EXPECT_STREQ(uniFace(), "Droid Sans Combined") << "what langLoad chooses";
    EXPECT_GT(probeCount, probes);
    probes = probeCount;
    EXPECT_STREQ(uniFace(), "Droid Sans Combined");
    EXPECT_EQ(probeCount, probes) << "chosen once";
}

TEST_F(FontChoice, AnAsciiSampleTakesTheFirstSelectableFace) {
    useLanguage("LANG_NAME=Plain\nFONT=No Such Face,FreeSerif,DejaVu Sans\n");
    EXPECT_STREQ(uniFaceName, "FreeSerif");
}

// U+00A0 draws nothing in any face, so no face passes and the first
// candidate is used even though it does not exist.
TEST_F(FontChoice, ACharacterWithoutInkFailsEveryFace) {
    useLanguage("LANG_NAME=\xC3\xA9\nFONT=No Such Face,DejaVu Sans\n");
    EXPECT_STREQ(uniFaceName, "DejaVu Sans");
    useLanguage("LANG_NAME=\xC3\xA9\xC2\xA0\nFONT=No Such Face,DejaVu Sans\n");
    EXPECT_STREQ(uniFaceName, "No Such Face");
    EXPECT_FALSE(probeFace("DejaVu Sans", "\xC2\xA0", 2));
    useLanguage("LANG_NAME=\xC2\xA0\n");
    EXPECT_STREQ(uniFaceName, "Times New Roman MT 30");
}

// Only the first six non-ASCII characters count: kana after them is not seen.
TEST_F(FontChoice, OnlySixCharactersAreProbed) {
    const std::string six = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
    EXPECT_TRUE(probeFace("DejaVu Sans", (six + "\xE3\x81\x82").c_str(), LONG(six.size()) + 3));
    const std::string five = six.substr(2);
    EXPECT_FALSE(probeFace("DejaVu Sans", (five + "\xE3\x81\x82").c_str(), LONG(five.size()) + 3));
    // A character cut short by the length is still probed (as U+FFFD).
    EXPECT_TRUE(probeFace("DejaVu Sans", "\xE3\x81\x82", 2));
}

TEST_F(FontChoice, TheSampleStaysInsideItsArea) {
    const std::string kana = "\xE3\x81\x82";
    std::string big;
    for (int i = 0; i < 120; i++)
        big += kana; // 360 bytes, cut to 249 per piece
    useLanguage("LANG_NAME=" + big + "\nMENU_OPTION=" + big + "\nSET_MSG=" + big +
                "\nB_NADE1=" + big + "\n");
    char sample[UNI_SAMPLE_SIZE + 8];
    std::memset(sample, '#', sizeof sample);
    LONG len = uniBuildSample(sample, UNI_SAMPLE_SIZE);
    EXPECT_EQ(len, 3 * 249 + 150); // the last piece cut to whole characters
    EXPECT_EQ(sample[len], '\0');
    EXPECT_EQ(sample[UNI_SAMPLE_SIZE], '#');
    for (LONG i = 0; i < len; i += 3)
        ASSERT_EQ(utf8ValidLen(sample, i, len), 3) << i;

    useLanguage("LANG_NAME=Ab\nMENU_OPTION=\xC3\xA9\n");
    len = uniBuildSample(sample, UNI_SAMPLE_SIZE);
    EXPECT_EQ(std::string(sample, len), std::string("Ab\xC3\xA9") + stringDefaults[STR_SET_MSG] +
                                            stringDefaults[STR_B_NADE1]);
    // A tiny area never receives half a character.
    EXPECT_EQ(uniBuildSample(sample, 3), 2);
    EXPECT_STREQ(sample, "Ab");
}

TEST_F(FontChoice, TheProbeSurfaceIsMadeOnceAndReleasedAtTheEnd) {
    dir_.write("aa.txt", "LANG_NAME=\xC3\xA9\n");
    dir_.write("bb.txt", "LANG_NAME=\xCE\xB1\n");
    langLoad(dir_.dir().c_str(), "aa", 0, nullptr);
    const HPS first = hpsProbe;
    ASSERT_NE(first, NULLHANDLE);
    ASSERT_NE(hbmProbe, NULLHANDLE);
    langSwitch(1);
    langSwitch(0);
    EXPECT_EQ(hpsProbe, first);
    EXPECT_TRUE(probeOpen());
    EXPECT_EQ(hpsProbe, first);
    uniTerm();
    EXPECT_EQ(hpsProbe, NULLHANDLE);
    EXPECT_EQ(hbmProbe, NULLHANDLE);
    EXPECT_EQ(hdcProbe, NULLHANDLE);
}

// The reference is the face's missing glyph: same fingerprint, every time.
TEST_F(FontChoice, RenderingFingerprintsThePels) {
    ASSERT_TRUE(probeOpen());
    ULONG saved = 0;
    ASSERT_TRUE(uniSelectFont(hpsProbe, "DejaVu Sans", PROBE_FONT_SIZE, &saved));
    ULONG h1 = 0, h2 = 0, h3 = 0, h4 = 0;
    ULONG ref = probeRender("\xCD\xB8", 2, &h1);
    EXPECT_GT(ref, 0u);
    EXPECT_EQ(probeRender("\xE3\x81\x82", 3, &h2), ref);
    EXPECT_EQ(h2, h1);
    ULONG a = probeRender("\xC3\xA9", 2, &h3);
    EXPECT_TRUE(a != ref || h3 != h1);
    EXPECT_EQ(probeRender("", 0, &h4), 0u);
    EXPECT_EQ(h4, 5381u);
    uniReleaseFont(hpsProbe, saved);
}

// Every shipped language gets a face that draws its texts.
TEST_F(FontChoice, ShippedLanguagesDrawTheirTexts) {
    langLoad((std::string(PERCHKIN_SOURCE_DIR) + "/lang/").c_str(), "", 0, nullptr);
    ASSERT_GE(langCount, 8);
    for (LONG i = 0; i < langCount; i++) {
        langSwitch(i);
        SCOPED_TRACE(langTable[i].name);
        ASSERT_TRUE(probeOpen());
        ULONG saved = 0;
        ASSERT_TRUE(uniSelectFont(hpsProbe, uniFaceName, PROBE_FONT_SIZE, &saved)) << uniFaceName;
        ULONG refHash = 0;
        ULONG ref = probeRender("\xCD\xB8", 2, &refHash);
        for (StringId id = 0; id < STRING_COUNT; id++) {
            LONG len = 0;
            const char* text = langText(id, &len);
            for (LONG pos = 0; pos < len;) {
                LONG n = 0;
                ULONG c = utf8Decode(text + pos, len - pos, &n);
                if (c >= 0x80 && c != 0x3000 && c != 0xA0) {
                    ULONG hash = 0, count = probeRender(text + pos, n, &hash);
                    EXPECT_TRUE(count > 0 && (count != ref || hash != refHash))
                        << uniFaceName << " lacks U+" << std::hex << c << " of " << stringKeys[id];
                }
                pos += n;
            }
        }
        uniReleaseFont(hpsProbe, saved);
    }
}

// On a dense display the probe draws at the device size; what it finds must
// not change, or the same language would get another face there.
TEST_F(FontChoice, ADenseDisplayFindsTheSameFaces) {
    struct Probe {
        const char* face;
        const char* sample;
    } probes[] = {
        {"DejaVu Sans", "\xE3\x81\x82"},         // kana: missing
        {"WenQuanYi Micro Hei", "\xE3\x81\x82"}, // kana: drawn
        {"DejaVu Sans", "\xCE\xB1\xCE\xB2"},     // Greek
        {"DejaVu Sans", "\xD0\x96\xD1\x8F"},     // Cyrillic
        {"FreeSerif", "\xED\x95\x9C"},           // Hangul
        {"WenQuanYi Micro Hei", "\xED\x95\x9C"},
        {"DejaVu Sans", "\xE4\xB8\xAD"}, // Han
        {"WenQuanYi Micro Hei", "\xE4\xB8\xAD"},
    };
    std::vector<bool> found[2];
    for (int factor : {1, 2}) {
        pm::gpiSetDisplayScale(factor);
        for (const Probe& p : probes)
            found[factor - 1].push_back(
                probeFace(p.face, p.sample, LONG(std::strlen(p.sample))) != FALSE);
        uniTerm(); // the probe surface is made for one display
    }
    pm::gpiSetDisplayScale(1);
    EXPECT_EQ(found[1], found[0]);
    EXPECT_FALSE(found[0][0]);
    EXPECT_TRUE(found[0][1]);
}
