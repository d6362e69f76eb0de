// The text picture format and its conversion to the embedded formats: what
// rescomp does with a .art file, and how it reports a broken one.
#include "resources/tools/art.h"
#include "resources/tools/resdecode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <ostream>

namespace {

// One file per test: ctest runs the tests of this binary side by side.
std::string writeArt(const std::string& text) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterised tests carry slashes in both names, as in "Cases/BrokenArt" and
    // "FailsNamingFileAndLine/NoSize". Left in, they would be read as directories that do not
    // exist, and the file could not be created.
    for (char& c : name)
        if (c == '/') c = '_';
    std::string path = ::testing::TempDir() + "/" + name + ".art";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller loads it. A second call in the same test overwrites the first file.
    std::ofstream(path) << text;
    return path;
}

const char* const kTwoByThree = "# a tiny picture\n"
                                "size 2 3\n"
                                "a = #102030\n"
                                "b = #FFfe01\n"
                                "pixels\n"
                                "a.\n"
                                "ab\n"
                                ".b\n";

// A row of two pixels takes 2 * 3 = 6 bytes and is padded to 8, the next multiple of four.
TEST(ArtFormat, BecomesABottomUpBgrBitmapWithPaddedRows) {
    art::Picture pic;
    std::string error;
    ASSERT_TRUE(art::load(writeArt(kTwoByThree), pic, error)) << error;
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(art::toBitmap(pic, bytes, error)) << error;
    ASSERT_EQ(bytes.size(), 78u + 3 * 8);
    // Numbers are little-endian: 102 is the whole size (78 + 3 * 8), 78 the offset of the pixels,
    // 64 the length of the info header, then width 2, height 3, one plane and 24 bits.
    const unsigned char header[] = {'B', 'M', 102, 0, 0, 0, 0, 0, 0, 0, 78, 0, 0, 0,  64,
                                    0,   0,   0,   2, 0, 0, 0, 3, 0, 0, 0,  1, 0, 24, 0};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 30),
              std::vector<unsigned char>(std::begin(header), std::end(header)));
    for (size_t i = 30; i < 78; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    // The transparent '.' comes out as 16, 16, 16, the key colour #101010. Colour a, #102030, is
    // stored blue first as 0x30, 0x20, 0x10.
    const unsigned char rows[] = {16,   16,   16,   0x01, 0xfe, 0xff, 0, 0, // bottom: . b
                                  0x30, 0x20, 0x10, 0x01, 0xfe, 0xff, 0, 0,
                                  0x30, 0x20, 0x10, 16,   16,   16,   0, 0}; // top: a .
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 78, bytes.end()),
              std::vector<unsigned char>(std::begin(rows), std::end(rows)));
}

TEST(ArtFormat, BecomesAPointerWithHotSpotAndAllOrNothingAlpha) {
    art::Picture pic;
    std::string error;
    std::string text = kTwoByThree;
    text.insert(text.find("a ="), "hotspot 1 2\n");
    ASSERT_TRUE(art::load(writeArt(text), pic, error)) << error;
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(art::toPointer(pic, bytes, error)) << error;
    resdecode::Image img;
    ASSERT_TRUE(resdecode::pointer(bytes.data(), bytes.size(), img));
    EXPECT_EQ(img.cx, 2);
    EXPECT_EQ(img.cy, 3);
    EXPECT_EQ(img.xHot, 1);
    EXPECT_EQ(img.yHot, 2);
    // Pels are 0xAARRGGBB with the bottom row first: ". b", "a b", "a .". A transparent pel is 0
    // in full, not just in its alpha.
    EXPECT_EQ(img.pels,
              (std::vector<uint32_t>{0, 0xffFFfe01, 0xff102030, 0xffFFfe01, 0xff102030, 0}));
    EXPECT_FALSE(art::toBitmap(pic, bytes, error)) << "a bitmap with a hot spot";
    EXPECT_EQ(error.rfind("3: a bitmap has no hotspot", 0), 0u) << error;
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct BrokenCase {
    const char* name;
    const char* text;
    const char* where; // expected "line: reason" start
};

// Case names print the case's name, not the bytes of the struct.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenArt : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenArt, FailsNamingFileAndLine) {
    art::Picture pic;
    std::string error;
    std::string path = writeArt(GetParam().text);
    ASSERT_FALSE(art::load(path, pic, error));
    // Searching backwards from position 0 can match only at the start, so this is a "starts with"
    // test. The reason may go on after the expected text.
    EXPECT_EQ(error.rfind(path + ":" + GetParam().where, 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenArt,
    ::testing::Values(
        BrokenCase{"NoSize", "a = #000000\npixels\n", "2: 'pixels' before 'size'"},
        BrokenCase{"BadSize", "size 2\n", "1: expected 'size"},
        BrokenCase{"ShortRow", "size 2 2\npixels\n..\n.\n", "4: row has 1 pixels, expected 2"},
        BrokenCase{"UnknownColour", "size 1 1\npixels\nx\n", "3: colour 'x' is not in the palette"},
        BrokenCase{"MissingRows", "size 1 3\npixels\n.\n.\n", "4: only 2 rows, expected 3"},
        BrokenCase{"ExtraRows", "size 1 1\npixels\n.\n.\n", "4: more than 1 rows"},
        BrokenCase{"BadHex", "size 1 1\na = #12345g\n", "2: expected 'C = #RRGGBB'"},
        BrokenCase{"TwiceDefined", "size 1 1\na = #123456\na = #123456\n",
                   "3: colour 'a' defined twice"},
        BrokenCase{"DotIsBackground", "size 1 1\n. = #123456\n", "2: '.' cannot name a colour"},
        BrokenCase{"HotSpotOutside", "size 2 2\nhotspot 2 0\npixels\n", "3: hotspot lies outside"},
        BrokenCase{"UnknownWord", "size 1 1\ncolours\n", "2: unknown line"},
        BrokenCase{"NoPixels", "size 1 1\n", "1: no 'pixels' section"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArtFormat, RefusesTheKeyColourInABitmapAtItsPaletteLine) {
    art::Picture pic;
    std::string error;
    ASSERT_TRUE(art::load(writeArt("size 1 1\n\nk = #101010\npixels\nk\n"), pic, error)) << error;
    std::vector<unsigned char> bytes;
    EXPECT_FALSE(art::toBitmap(pic, bytes, error));
    EXPECT_EQ(error.rfind("3: colour #101010 is the transparent key", 0), 0u) << error;
    EXPECT_TRUE(art::toPointer(pic, bytes, error)) << "a pointer may use any colour";
}

} // namespace
