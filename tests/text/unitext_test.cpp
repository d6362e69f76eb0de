// Unicode text in an outline font: selection and release, chunking, measuring,
// drawing across chunks, line height.
#include "text/unitext.h"

#include "tests/gpi/gpi_fixture.h"

#include <pm/gpi.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The count is in repetitions, not bytes: 100 kana of three bytes each give 300 bytes. A count of
// zero gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

// A presentation space holding a face selected as the program does.
struct Selected {
    // The order of these members matters. They are initialised as declared, so m.hps exists and
    // saved already holds 0 before the initialiser of ok selects the font. Declared after ok,
    // saved would be reset to 0 and lose the codepage just stored.
    MemoryPS m;
    ULONG saved = 0;
    BOOL ok;
    Selected(const char* face, LONG size, LONG cx = 8, LONG cy = 8)
        : m(cx, cy), ok(uniSelectFont(m.hps, face, size, &saved)) {}
    // Runs after a failed selection too, which is why saved must be valid even then. The body runs
    // before m is destroyed, so the presentation space still exists.
    ~Selected() { uniReleaseFont(m.hps, saved); }
    LONG width(const std::string& s) const { return uniTextWidth(m.hps, s.data(), LONG(s.size())); }
};

} // namespace

TEST(UniSelect, FailedSelectionLeavesNothingBehind) {
    MemoryPS m(8, 8);
    ASSERT_TRUE(GpiSetCp(m.hps, 850));
    ULONG saved = 0;
    EXPECT_FALSE(uniSelectFont(m.hps, "No Such Face At All", 13, &saved));
    EXPECT_EQ(saved, 850u) << "stored before the lookup failed";
    EXPECT_EQ(GpiQueryCp(m.hps), 850u);
    uniReleaseFont(m.hps, saved);
    EXPECT_EQ(GpiQueryCp(m.hps), 850u);
    EXPECT_EQ(GpiQueryCharSet(m.hps), LCID_DEFAULT);
    EXPECT_FALSE(GpiSetCharSet(m.hps, UNI_LCID)) << "no logical font left";

    // A substitute is no match, nor is a name that only starts like a face.
    EXPECT_FALSE(uniSelectFont(m.hps, "sans-serif", 13, &saved));
    uniReleaseFont(m.hps, saved);
    EXPECT_FALSE(uniSelectFont(m.hps, "DejaVu Sans                   Extra", 13, &saved));
    uniReleaseFont(m.hps, saved);
    EXPECT_FALSE(GpiSetCharSet(m.hps, UNI_LCID));
}

TEST(UniSelect, SelectionSetsCodepageBoxAndReleaseRestores) {
    MemoryPS m(8, 8);
    ASSERT_TRUE(GpiSetCp(m.hps, 943));
    ULONG saved = 0;
    // An earlier selection left in place is replaced, not an error.
    ASSERT_TRUE(uniSelectFont(m.hps, "FreeSerif", 20, &saved));
    ASSERT_TRUE(uniSelectFont(m.hps, "DejaVu Sans", 13, &saved));
    // The second selection finds the codepage set by the first, 1200, so the 943 from before both
    // is no longer in saved. It is put back by hand so that the release below has something to
    // restore.
    EXPECT_EQ(saved, 1200u);
    saved = 943;
    EXPECT_EQ(GpiQueryCp(m.hps), 1200u);
    EXPECT_EQ(GpiQueryCharSet(m.hps), UNI_LCID);
    SIZEF box{};
    ASSERT_TRUE(GpiQueryCharBox(m.hps, &box));
    // The box is in 16.16 fixed point, so size 13 is stored as 13 * 65536 = 851968.
    EXPECT_EQ(box.cx, MAKEFIXED(13, 0));
    EXPECT_EQ(box.cy, MAKEFIXED(13, 0));
    FONTMETRICS fm{};
    ASSERT_TRUE(GpiQueryFontMetrics(m.hps, sizeof fm, &fm));
    EXPECT_STREQ(fm.szFamilyname, "DejaVu Sans");
    EXPECT_EQ(uniDescender(m.hps), fm.lMaxDescender);
    uniReleaseFont(m.hps, saved);
    EXPECT_EQ(GpiQueryCp(m.hps), 943u);
    EXPECT_EQ(GpiQueryCharSet(m.hps), LCID_DEFAULT);
    // Deleting fails because the release has already removed the logical font under this id.
    EXPECT_FALSE(GpiDeleteSetId(m.hps, UNI_LCID));
    // A saved codepage of 0 leaves the codepage alone.
    ASSERT_TRUE(uniSelectFont(m.hps, "DejaVu Sans", 13, &saved));
    uniReleaseFont(m.hps, 0);
    EXPECT_EQ(GpiQueryCp(m.hps), 1200u);
}

TEST(UniChunk, ChunksEndOnCharacterBoundariesWithin200Bytes) {
    const std::string a200 = repeat("a", 200), kana = repeat("\xE3\x81\x82", 100);
    struct Case {
        std::string text;
        LONG chunk;
    } cases[] = {
        {"", 0},
        {"a", 1},
        {a200, 200},
        {a200 + "a", 200},
        {kana, 198}, // 66 three-byte characters
        {repeat("a", 199) + "\xC3\xA9", 199},
        {repeat("a", 198) + "\xE3\x81\x82" + "b", 198},
        {repeat("a", 197) + "\xF0\x9D\x90\x80", 197},
        {repeat("a", 196) + "\xF0\x9D\x90\x80", 200},
    };
    // A character that would pass byte 200 is left for the next chunk: 197 + 4 = 201 falls back to
    // 197, while 196 + 4 = 200 just fits.
    for (const Case& c : cases)
        EXPECT_EQ(uniChunkLen(c.text.data(), LONG(c.text.size())), c.chunk) << c.text.size();
}

TEST(UniText, WidthIsTheSumOfWholeCharacterChunks) {
    Selected s("DejaVu Sans", 13);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.width(""), 0);
    EXPECT_EQ(uniTextWidth(s.m.hps, nullptr, 5), 0);
    const LONG a = s.width("a"), e = s.width("\xC3\xA9"), bad = s.width("\xEF\xBF\xBD");
    ASSERT_GT(a, 0);
    // Half an e-acute would decode to U+FFFD. If both glyphs had the same width, the straddling
    // case below could not tell a split character from a whole one.
    ASSERT_NE(e, bad);
    EXPECT_EQ(s.width(repeat("a", 201)), 201 * a);
    // The e-acute straddling byte 200 goes whole into the second chunk.
    EXPECT_EQ(s.width(repeat("a", 199) + "\xC3\xA9"), 199 * a + e);
    // These 450 bytes go in chunks of 198, 198 and 54, that is 66 + 66 + 18 characters.
    EXPECT_EQ(s.width(repeat("\xE3\x81\x82", 150)), 150 * s.width("\xE3\x81\x82"));
}

// The third chunk of a long line starts where the second one ended.
TEST(UniText, LongLinesDrawAsOneLine) {
    const std::string narrow = repeat("i", 200), wide = repeat("W", 200), tail = "XyZ";
    // At 403 bytes the line splits into 200, 200 and 3, exactly at the joins of its parts. Narrow
    // and wide letters make the first two widths differ, so a wrong start for a later chunk shifts
    // the ink.
    const std::string line = narrow + wide + tail;
    Selected s("DejaVu Sans", 13, 6000, 24);
    ASSERT_TRUE(s.ok);
    const LONG wn = s.width(narrow), ww = s.width(wide);
    Selected ref("DejaVu Sans", 13, 6000, 24);
    // Everything must fit the bitmap, or text clipped at the right edge would escape the
    // comparison.
    ASSERT_LT(10 + wn + ww + s.width(tail), 6000);

    s.m.fill(CLR_WHITE);
    GpiSetColor(s.m.hps, CLR_BLACK);
    uniDrawText(s.m.hps, 10, 6, line.data(), LONG(line.size()));
    ref.m.fill(CLR_WHITE);
    GpiSetColor(ref.m.hps, CLR_BLACK);
    // The reference draws each part in its own call of at most 200 bytes, placed by measured
    // widths, so it doesn't depend on how drawing moves from chunk to chunk.
    uniDrawText(ref.m.hps, 10, 6, narrow.data(), 200);
    uniDrawText(ref.m.hps, 10 + wn, 6, wide.data(), 200);
    uniDrawText(ref.m.hps, 10 + wn + ww, 6, tail.data(), 3);

    LONG diff = 0, ink = 0, inkRight = 0;
    for (LONG y = 0; y < 24; y++)
        for (LONG x = 0; x < 6000; x++) {
            LONG p = s.m.pel(x, y);
            if (p != ref.m.pel(x, y)) diff++;
            if (p != 0xFFFFFF) ink++, inkRight = std::max(inkRight, x);
        }
    EXPECT_EQ(diff, 0);
    EXPECT_GT(ink, 1000);
    // Equal bitmaps alone would also pass if both lacked the tail. Ink beyond the start of the
    // third chunk shows it was drawn.
    EXPECT_GT(inkRight, 10 + wn + ww);
    EXPECT_LE(inkRight, 10 + s.width(line));

    // Nothing at all for no text.
    s.m.fill(CLR_WHITE);
    uniDrawText(s.m.hps, 10, 6, line.data(), 0);
    uniDrawText(s.m.hps, 10, 6, nullptr, 4);
    EXPECT_EQ(s.m.pel(14, 10), 0xFFFFFF);
}

TEST(UniText, LineHeightKeepsAnExtentLargerThanTheBox) {
    struct Case {
        const char* face;
        LONG size;
    } cases[] = {
        {"DejaVu Sans", 13}, {"DejaVu Sans", 16}, {"FreeSerif", 13}, {"Droid Sans Fallback", 28}};
    for (const Case& c : cases) {
        Selected s(c.face, c.size);
        ASSERT_TRUE(s.ok) << c.face;
        FONTMETRICS fm{};
        ASSERT_TRUE(GpiQueryFontMetrics(s.m.hps, sizeof fm, &fm));
        ASSERT_GE(fm.lMaxBaselineExt, c.size) << c.face;
        EXPECT_EQ(uniLineHeight(s.m.hps), fm.lMaxBaselineExt) << c.face << " " << c.size;
    }
}
