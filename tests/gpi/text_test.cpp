// Fonts and text: exact face selection, the classic face names, text boxes,
// metrics, UTF-16 and codepage text.
#include "gpi_fixture.h"

#include "gpi/gpi_platform.h"

#include <pm/gpi.h>

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr LONG kLcid = 7;

FATTRS attrsFor(const char* face, size_t len) {
    FATTRS fa{};
    fa.usRecordLength = sizeof fa;
    std::memcpy(fa.szFacename, face, std::min<size_t>(len, FACESIZE));
    fa.usCodePage = 1200;
    fa.fsFontUse = FATTR_FONTUSE_OUTLINE | FATTR_FONTUSE_TRANSFORMABLE;
    return fa;
}

// Selects a face as the program does: create, make current, box, codepage 1200.
LONG select(HPS hps, const char* face, LONG size = 28) {
    GpiDeleteSetId(hps, kLcid);
    FATTRS fa = attrsFor(face, std::strlen(face));
    LONG r = GpiCreateLogFont(hps, nullptr, kLcid, &fa);
    GpiSetCharSet(hps, kLcid);
    SIZEF box{MAKEFIXED(size, 0), MAKEFIXED(size, 0)};
    GpiSetCharBox(hps, &box);
    GpiSetCp(hps, 1200);
    return r;
}

std::string family(HPS hps) {
    FONTMETRICS fm{};
    if (!GpiQueryFontMetrics(hps, sizeof fm, &fm)) return "";
    return fm.szFamilyname;
}

std::string utf16(const std::u16string& s) {
    return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

LONG width(HPS hps, const std::string& bytes) {
    POINTL box[TXTBOX_COUNT];
    if (!GpiQueryTextBox(hps, LONG(bytes.size()), bytes.data(), TXTBOX_COUNT, box)) return -1;
    return box[TXTBOX_CONCAT].x - box[TXTBOX_BOTTOMLEFT].x;
}

// What a piece of text draws on a white 56 x 56 bitmap: the dark pels.
struct Fingerprint {
    int count = 0;
    uint32_t hash = 5381;
    bool operator==(const Fingerprint&) const = default;
};
Fingerprint render(MemoryPS& m, const std::string& bytes) {
    m.fill(CLR_WHITE);
    GpiSetColor(m.hps, CLR_BLACK);
    POINTL at{4, 12};
    EXPECT_EQ(GpiCharStringAt(m.hps, &at, LONG(bytes.size()), bytes.data()), GPI_OK);
    Fingerprint f;
    for (LONG y = 0; y < 56; ++y)
        for (LONG x = 0; x < 56; ++x)
            if (m.pel(x, y) != 0xFFFFFF) f.count++, f.hash = f.hash * 33 + uint32_t(y + 131 * x);
    return f;
}

} // namespace

TEST(FontSelection, OnlyExactInstalledFacesMatch) {
    MemoryPS m(4, 4);
    struct Case {
        const char* face;
        LONG result;
    } cases[] = {
        {"DejaVu Sans", FONT_MATCH},
        {"DejaVu Sans Bold", FONT_MATCH}, // a full name
        {"FreeSerif", FONT_MATCH},
        {"Droid Sans Fallback", FONT_MATCH},
        {"No Such Face At All", FONT_DEFAULT},
        {"Helvetica", FONT_DEFAULT}, // fontconfig would substitute a look-alike
        {"sans-serif", FONT_DEFAULT},
        {"dejavu sans", FONT_DEFAULT},
        {"DejaVu", FONT_DEFAULT},
        {"", FONT_DEFAULT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(select(m.hps, c.face), c.result) << c.face;
    EXPECT_EQ(select(m.hps, "DejaVu Sans"), FONT_MATCH);
    EXPECT_EQ(family(m.hps), "DejaVu Sans");
}

TEST(FontSelection, FaceNamesAreCutTo31Bytes) {
    MemoryPS m(4, 4);
    // The 32nd byte is never part of the name (and never read as a terminator).
    char face[FACESIZE];
    std::memset(face, 0, sizeof face);
    std::strcpy(face, "DejaVu Sans");
    face[31] = 'X';
    FATTRS fa = attrsFor(face, FACESIZE);
    EXPECT_EQ(GpiCreateLogFont(m.hps, nullptr, kLcid, &fa), FONT_MATCH);
    EXPECT_TRUE(GpiDeleteSetId(m.hps, kLcid));
    std::memset(face, 'A', sizeof face);
    fa = attrsFor(face, FACESIZE);
    EXPECT_EQ(GpiCreateLogFont(m.hps, nullptr, kLcid, &fa), FONT_DEFAULT);
}

TEST(FontSelection, LogicalFontIdsAreManaged) {
    MemoryPS m(4, 4);
    FATTRS fa = attrsFor("DejaVu Sans", 11);
    EXPECT_EQ(GpiCreateLogFont(m.hps, nullptr, kLcid, &fa), FONT_MATCH);
    EXPECT_EQ(GpiCreateLogFont(m.hps, nullptr, kLcid, &fa), GPI_ERROR) << "the id is taken";
    EXPECT_EQ(GpiCreateLogFont(m.hps, nullptr, 0, &fa), GPI_ERROR);
    EXPECT_EQ(GpiCreateLogFont(m.hps, nullptr, 255, &fa), GPI_ERROR);
    fa.usRecordLength = 20;
    EXPECT_EQ(GpiCreateLogFont(m.hps, nullptr, 8, &fa), GPI_ERROR);
    EXPECT_FALSE(GpiSetCharSet(m.hps, 9));
    EXPECT_TRUE(GpiSetCharSet(m.hps, kLcid));
    EXPECT_EQ(GpiQueryCharSet(m.hps), kLcid);
    EXPECT_TRUE(GpiDeleteSetId(m.hps, kLcid));
    EXPECT_EQ(GpiQueryCharSet(m.hps), LCID_DEFAULT);
    EXPECT_FALSE(GpiDeleteSetId(m.hps, kLcid));
}

// The four classic faces draw with the first installed family of their list
// and borrow what it lacks from the others; nothing else fills in.
TEST(FontSelection, ClassicFacesCombineTheirInstalledFamilies) {
    MemoryPS m(56, 56);
    struct Case {
        const char* alias;
        std::vector<const char*> families;
    } cases[] = {
        {"Times New Roman MT 30", {"FreeSerif", "DejaVu Serif", "Noto Serif", "Liberation Serif"}},
        {"Droid Sans Combined",
         {"WenQuanYi Micro Hei", "Noto Sans CJK JP", "WenQuanYi Zen Hei", "Droid Sans Fallback"}},
        {"Monotype Sans Duospace WT J",
         {"WenQuanYi Micro Hei Mono", "Noto Sans Mono CJK JP", "WenQuanYi Zen Hei Mono",
          "Droid Sans Fallback"}},
        {"Times New Roman WT J",
         {"Noto Serif CJK JP", "WenQuanYi Micro Hei", "Noto Sans CJK JP", "Droid Sans Fallback"}},
    };
    for (const Case& c : cases) {
        std::string expected;
        for (const char* f : c.families)
            if (select(m.hps, f) == FONT_MATCH) {
                expected = f;
                break;
            }
        ASSERT_FALSE(expected.empty())
            << c.alias << ": the test machine lacks every font of the list";
        EXPECT_EQ(select(m.hps, c.alias), FONT_MATCH) << c.alias;
        EXPECT_EQ(family(m.hps), expected) << c.alias;
    }

    // Droid Sans Fallback has CJK but no Latin letters: alone it draws "A" as
    // missing, combined it draws a real "A".
    ASSERT_EQ(select(m.hps, "Droid Sans Fallback"), FONT_MATCH);
    const std::string latin = utf16(u"A"), unassigned = utf16(u"\u0378");
    EXPECT_EQ(render(m, latin), render(m, unassigned));
    ASSERT_EQ(select(m.hps, "Droid Sans Combined"), FONT_MATCH);
    EXPECT_NE(render(m, latin), render(m, unassigned));
    EXPECT_NE(render(m, utf16(u"\uD55C")), render(m, unassigned)) << "Hangul";
    EXPECT_EQ(render(m, utf16(u"\U0001D400")), render(m, unassigned)) << "no general fallback";
}

TEST(Text, BoxGrowsWithTheTextAndMetricsAreSane) {
    MemoryPS m(4, 4);
    ASSERT_EQ(select(m.hps, "DejaVu Sans", 16), FONT_MATCH);
    SIZEF box{};
    ASSERT_TRUE(GpiQueryCharBox(m.hps, &box));
    EXPECT_EQ(box.cy, MAKEFIXED(16, 0));

    POINTL pts[TXTBOX_COUNT];
    std::string one = utf16(u"W"), two = utf16(u"WW"), word = utf16(u"Hello, world");
    ASSERT_TRUE(GpiQueryTextBox(m.hps, LONG(word.size()), word.data(), TXTBOX_COUNT, pts));
    EXPECT_EQ(pts[TXTBOX_TOPLEFT].x, 0);
    EXPECT_EQ(pts[TXTBOX_BOTTOMLEFT].x, 0);
    EXPECT_GT(pts[TXTBOX_TOPLEFT].y, 0);
    EXPECT_LT(pts[TXTBOX_BOTTOMLEFT].y, 0);
    EXPECT_EQ(pts[TXTBOX_TOPRIGHT].x, pts[TXTBOX_CONCAT].x);
    EXPECT_EQ(pts[TXTBOX_CONCAT].y, 0);
    EXPECT_GT(width(m.hps, one), 5);
    EXPECT_EQ(width(m.hps, two), 2 * width(m.hps, one));
    EXPECT_GT(width(m.hps, word), width(m.hps, two));
    EXPECT_EQ(width(m.hps, ""), 0);

    FONTMETRICS fm{};
    ASSERT_TRUE(GpiQueryFontMetrics(m.hps, sizeof fm, &fm));
    EXPECT_EQ(fm.lEmHeight, 16);
    EXPECT_EQ(fm.lMaxAscender + fm.lMaxDescender, fm.lMaxBaselineExt);
    EXPECT_GE(fm.lMaxBaselineExt, 16);
    EXPECT_LE(fm.lMaxBaselineExt, 24);
    EXPECT_GT(fm.lMaxDescender, 0);
    EXPECT_GT(fm.lAveCharWidth, 0);
    EXPECT_GE(fm.lMaxCharInc, fm.lAveCharWidth);
    EXPECT_EQ(pts[TXTBOX_TOPLEFT].y, fm.lMaxAscender);
    EXPECT_EQ(pts[TXTBOX_BOTTOMLEFT].y, -fm.lMaxDescender);

    // Doubling the box doubles the text, near enough.
    LONG at16 = width(m.hps, word);
    select(m.hps, "DejaVu Sans", 32);
    EXPECT_NEAR(width(m.hps, word), 2 * at16, 4);
}

TEST(Text, DrawingMovesThePenToTheConcatenationPoint) {
    MemoryPS m(120, 30);
    ASSERT_EQ(select(m.hps, "DejaVu Sans", 14), FONT_MATCH);
    std::string text = utf16(u"Perchkin");
    m.fill(CLR_WHITE);
    GpiSetColor(m.hps, CLR_BLACK);
    POINTL at{3, 8}, pos{};
    ASSERT_EQ(GpiCharStringAt(m.hps, &at, LONG(text.size()), text.data()), GPI_OK);
    GpiQueryCurrentPosition(m.hps, &pos);
    EXPECT_EQ(pos.x, 3 + width(m.hps, text));
    EXPECT_EQ(pos.y, 8);
    // Ink lies between the start and the pen, above the baseline region.
    int ink = 0, outside = 0;
    for (LONG y = 0; y < 30; ++y)
        for (LONG x = 0; x < 120; ++x)
            if (m.pel(x, y) != 0xFFFFFF)
                (x >= 3 && x <= pos.x && y >= 8 - 4 && y < 8 + 15 ? ink : outside)++;
    EXPECT_GT(ink, 50);
    EXPECT_EQ(outside, 0);
    // GpiCharString goes on from there.
    std::string more = utf16(u"!");
    ASSERT_EQ(GpiCharString(m.hps, LONG(more.size()), more.data()), GPI_OK);
    POINTL after{};
    GpiQueryCurrentPosition(m.hps, &after);
    EXPECT_EQ(after.x, pos.x + width(m.hps, more));
}

// Exactly matched faces draw alone, so a face without a character draws what
// it draws for a code point no font defines; that is what the glyph probe needs.
TEST(Text, ExactFacesDoNotBorrowCharacters) {
    MemoryPS m(56, 56);
    const std::string unassigned = utf16(u"\u0378"), sun = utf16(u"\u65E5"), zhe = utf16(u"\u0416");
    ASSERT_EQ(select(m.hps, "DejaVu Sans"), FONT_MATCH);
    Fingerprint ref = render(m, unassigned);
    EXPECT_EQ(render(m, sun), ref) << "DejaVu Sans has no CJK";
    EXPECT_NE(render(m, zhe), ref);
    EXPECT_GT(render(m, zhe).count, 0);

    ASSERT_EQ(select(m.hps, "Droid Sans Combined"), FONT_MATCH);
    ref = render(m, unassigned);
    Fingerprint f = render(m, sun);
    EXPECT_GT(f.count, 0);
    EXPECT_NE(f, ref);
    EXPECT_EQ(render(m, ""), Fingerprint{}) << "nothing drawn for no text";
}

TEST(Text, SurrogatePairsDrawOneCharacter) {
    MemoryPS m(56, 56);
    ASSERT_EQ(select(m.hps, "FreeSerif"), FONT_MATCH);
    const std::string bold = utf16(u"\U0001D400"); // MATHEMATICAL BOLD CAPITAL A
    ASSERT_EQ(bold.size(), 4u);
    Fingerprint ref = render(m, utf16(u"\u0378"));
    Fingerprint f = render(m, bold);
    EXPECT_GT(f.count, 0);
    EXPECT_NE(f, ref);
    EXPECT_NE(f, render(m, utf16(std::u16string(1, char16_t(0xD835)))))
        << "the pair is one character, not a lone surrogate";
    EXPECT_LT(width(m.hps, bold), 2 * width(m.hps, utf16(u"\u0378")));
}

// Text in another codepage is decoded and drawn in the system font.
TEST(Text, CodepageTextUsesTheSystemFont) {
    MemoryPS m(56, 56);
    GpiSetCp(m.hps, 850);
    EXPECT_EQ(GpiQueryCp(m.hps), 850u);
    Fingerprint cp850 = render(m, "\x82"); // e acute in codepage 850
    GpiSetCp(m.hps, 1200);
    Fingerprint unicode = render(m, utf16(u"\u00E9"));
    EXPECT_GT(cp850.count, 0);
    EXPECT_EQ(cp850, unicode);
    // Double-byte codepages too: U+65E5 is 0x93 0xFA in codepage 943.
    GpiSetCp(m.hps, 943);
    Fingerprint sjis = render(m, "\x93\xFA");
    GpiSetCp(m.hps, 1200);
    EXPECT_EQ(sjis, render(m, utf16(u"\u65E5")));
    // The system font fills in characters it lacks from other fonts.
    Fingerprint cjk = render(m, utf16(u"\u65E5"));
    EXPECT_NE(cjk, render(m, utf16(u"\u0378")));

    FONTMETRICS fm{};
    ASSERT_TRUE(GpiQueryFontMetrics(m.hps, sizeof fm, &fm));
    EXPECT_GE(fm.lEmHeight, 12);
    EXPECT_LE(fm.lEmHeight, 16);
    // The character box only sizes logical fonts, as a raster system font would ignore it.
    SIZEF big{MAKEFIXED(40, 0), MAKEFIXED(40, 0)};
    GpiSetCharBox(m.hps, &big);
    FONTMETRICS after{};
    GpiQueryFontMetrics(m.hps, sizeof after, &after);
    EXPECT_EQ(after.lEmHeight, fm.lEmHeight);
}

// Plain ASCII is decoded without a converter where the codepage allows it;
// the result must be what the converter gives, and other bytes still go
// through it.
TEST(Text, CodepageDecodingAgreesWithTheConverter) {
    std::string ascii;
    for (int b = 1; b < 0x80; ++b)
        ascii += char(b);
    struct Case {
        ULONG cp;
        const char* iconvName;
        std::string bytes;
        std::u32string want; // empty: what iconv gives
    };
    const Case cases[] = {
        {850, "IBM850", ascii, {}},         {437, "IBM437", ascii, {}},
        {1252, "CP1252", ascii, {}},        {1208, "UTF-8", ascii, {}},
        {866, "IBM866", ascii, {}},         {943, "IBM943", ascii, {}},
        {850, "IBM850", "Caf\x82", U"Caf\u00E9"}, {1252, "CP1252", "Caf\xE9", U"Caf\u00E9"},
        {1208, "UTF-8", "Caf\xC3\xA9", U"Caf\u00E9"},
    };
    for (const Case& c : cases) {
        std::u32string want = c.want;
        if (want.empty()) {
            iconv_t cd = iconv_open("UTF-32LE", c.iconvName);
            ASSERT_NE(cd, iconv_t(-1)) << c.iconvName;
            std::u32string got(c.bytes.size(), 0);
            char* in = const_cast<char*>(c.bytes.data());
            char* out = reinterpret_cast<char*>(got.data());
            size_t inLeft = c.bytes.size(), outLeft = got.size() * 4;
            ASSERT_NE(iconv(cd, &in, &inLeft, &out, &outLeft), size_t(-1)) << c.iconvName;
            iconv_close(cd);
            want = got.substr(0, got.size() - outLeft / 4);
        }
        EXPECT_TRUE(pm::decodeCodepageText(c.cp, c.bytes.data(), c.bytes.size()) == want) << c.cp;
    }
}

// Releasing fonts closes the faces no logical font uses: the font a PS
// still has selected, a face released and asked for again, and the system
// font all draw exactly as before.
TEST(Text, ReleasedFontsDrawTheSameWhenUsedAgain) {
    MemoryPS kept(56, 56), other(56, 56), system(56, 56);
    const std::string sample = utf16(u"Ag\u00E9\u65E5");
    ASSERT_EQ(select(kept.hps, "FreeSerif"), FONT_MATCH);
    ASSERT_EQ(select(other.hps, "Droid Sans Combined"), FONT_MATCH);
    GpiSetCp(system.hps, 1200);
    struct Before {
        MemoryPS* m;
        Fingerprint f;
        LONG width;
    };
    std::vector<Before> before = {{&kept, render(kept, sample), width(kept.hps, sample)},
                                  {&other, render(other, sample), width(other.hps, sample)},
                                  {&system, render(system, sample), width(system.hps, sample)}};
    GpiDeleteSetId(other.hps, kLcid);
    pmGpiReleaseFonts();
    pmGpiReleaseFonts(); // twice: nothing open twice or closed twice
    ASSERT_EQ(select(other.hps, "Droid Sans Combined"), FONT_MATCH);
    for (const Before& b : before) {
        EXPECT_EQ(render(*b.m, sample), b.f);
        EXPECT_EQ(width(b.m->hps, sample), b.width);
        EXPECT_GT(b.f.count, 0);
    }
}

TEST(Text, SystemFontCallsForControls) {
    MemoryPS m(80, 20);
    pm::SystemFontMetrics sm = pm::gpiSystemFontMetrics();
    EXPECT_GE(sm.emHeight, 12);
    EXPECT_GT(sm.ascender, 0);
    EXPECT_GT(sm.descender, 0);
    EXPECT_GE(sm.lineHeight, sm.ascender + sm.descender);
    const char* utf8 = "Caf\xC3\xA9";
    EXPECT_EQ(pm::gpiSystemTextWidth(utf8, 5), pm::gpiSystemTextWidthCp("Caf\x82", 4, 850));
    m.fill(CLR_WHITE);
    ASSERT_TRUE(pm::gpiDrawSystemText(m.hps, 2, 5, utf8, 5, SYSCLR_MENUTEXT));
    int ink = 0;
    for (LONG y = 0; y < 20; ++y)
        for (LONG x = 0; x < 80; ++x)
            ink += m.pel(x, y) != 0xFFFFFF;
    EXPECT_GT(ink, 20);
}

TEST(Text, StaleHandlesFail) {
    HPS hps;
    {
        MemoryPS m(4, 4);
        hps = m.hps;
    }
    FATTRS fa = attrsFor("DejaVu Sans", 11);
    POINTL pts[TXTBOX_COUNT] = {};
    FONTMETRICS fm{};
    SIZEF box{};
    EXPECT_EQ(GpiCreateLogFont(hps, nullptr, kLcid, &fa), GPI_ERROR);
    EXPECT_FALSE(GpiSetCharSet(hps, LCID_DEFAULT));
    EXPECT_FALSE(GpiDeleteSetId(hps, kLcid));
    EXPECT_FALSE(GpiSetCharBox(hps, &box));
    EXPECT_FALSE(GpiQueryCharBox(hps, &box));
    EXPECT_FALSE(GpiSetCp(hps, 1200));
    EXPECT_EQ(GpiCharStringAt(hps, pts, 2, "ab"), GPI_ERROR);
    EXPECT_FALSE(GpiQueryTextBox(hps, 2, "ab", TXTBOX_COUNT, pts));
    EXPECT_FALSE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
    EXPECT_FALSE(pm::gpiDrawSystemText(hps, 0, 0, "a", 1, CLR_BLACK));
}
