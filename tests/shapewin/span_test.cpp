// Mask scanning: which rectangles a picture yields, in which order, how the
// table grows, and what is kept when memory runs out.
#include "shapewin/span.h"

#include <pm/gpi.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>
#include <ostream>

namespace {

// A memory presentation space holding a 24-bit picture drawn from text rows,
// top row first; each character is a colour.
struct Picture {
    HDC hdc = NULLHANDLE;
    HPS hps = NULLHANDLE;
    HBITMAP hbm = NULLHANDLE;
    BITMAPINFOHEADER2 hdr{};

    // Equal characters give equal colours. An unlisted character is scaled by its code: 'b' is 98,
    // or 0x62, and becomes 0x62C526.
    static ULONG colour(char c) {
        switch (c) {
        case '.':
            return 0x101010;
        case '#':
            return 0x281e32;
        case 'a':
            return 0xffdcbe;
        default:
            return 0x010203 * ULONG(c);
        }
    }

    // The first row sets the width; rows must not be empty, and a shorter later row makes at()
    // throw.
    explicit Picture(const std::vector<std::string>& rows) {
        hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        SIZEL size{0, 0};
        hps = GpiCreatePS(0, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
        hdr.cbFix = sizeof hdr;
        hdr.cx = ULONG(rows.at(0).size());
        hdr.cy = ULONG(rows.size());
        hdr.cPlanes = 1;
        hdr.cBitCount = 24;
        hbm = GpiCreateBitmap(hps, &hdr, 0, nullptr, nullptr);
        GpiSetBitmap(hps, hbm);
        // Bitmap scan lines are padded to a multiple of four bytes: 7 pixels take 21 bytes and get
        // 24, 8 pixels fill 24 exactly.
        size_t stride = (hdr.cx * 3 + 3) & ~size_t{3};
        std::vector<BYTE> bits(stride * hdr.cy);
        for (ULONG y = 0; y < hdr.cy; ++y)
            for (ULONG x = 0; x < hdr.cx; ++x) {
                // Bitmap rows run from the bottom up, text rows from the top down, so y = 0 takes
                // the last string.
                ULONG rgb = colour(rows[hdr.cy - 1 - y].at(x));
                BYTE* p = &bits[stride * y + 3 * x];
                // A 24-bit pixel is stored as blue, green, red.
                p[0] = rgb & 0xff, p[1] = (rgb >> 8) & 0xff, p[2] = (rgb >> 16) & 0xff;
            }
        // BITMAPINFO2 begins with the fields of the header, and a 24-bit picture has no colour
        // table, so the header alone is enough.
        BITMAPINFOHEADER2 info = hdr;
        EXPECT_EQ(GpiSetBitmapBits(hps, 0, LONG(hdr.cy), bits.data(),
                                   reinterpret_cast<PBITMAPINFO2>(&info)),
                  LONG(hdr.cy));
    }
    // A bitmap has to be deselected before it can be deleted, and the space goes before its device
    // context.
    ~Picture() {
        GpiSetBitmap(hps, NULLHANDLE);
        GpiDeleteBitmap(hbm);
        GpiDestroyPS(hps);
        DevCloseDC(hdc);
    }
};

std::vector<RECTL> rects(PSPANTAB tab) {
    return std::vector<RECTL>(tab->arcl, tab->arcl + tab->cRect);
}

// Turns a list into text such as "{2,3,6,8} ", as RECTL has no comparison of its own and a failure
// then prints readable numbers.
std::string show(const std::vector<RECTL>& v) {
    std::string s;
    for (const RECTL& r : v)
        s += "{" + std::to_string(r.xLeft) + "," + std::to_string(r.yBottom) + "," +
             std::to_string(r.xRight) + "," + std::to_string(r.yTop) + "} ";
    return s;
}

struct ShapeCase {
    const char* name;
    std::vector<std::string> rows; // top row first
    std::vector<RECTL> expected;   // in the order found
};

// Case names print the shape's name, not the bytes of the struct.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, YieldTheseRectanglesInOrder) {
    Picture pic(GetParam().rows);
    PSPANTAB tab = parseMask(pic.hps, &pic.hdr);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->cMax, 1024u);
    EXPECT_EQ(show(rects(tab)), show(GetParam().expected));
    freeSpan(tab);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Shapes,
    ::testing::Values(
        ShapeCase{"OneColour", {"####", "####", "####"}, {}},
        ShapeCase{"FilledRectangle",
                  {"........", "........", "..####..", "..####..", "..####..", "..####..",
                   "..####..", "........", "........", "........"},
                  {{2, 3, 6, 8}}},
        // the bottom-left pixel belongs to the figure: its colour is transparent everywhere
        ShapeCase{
            "KeyFromBottomLeft", {"a.a", "...", "a.."}, {{1, 0, 3, 1}, {0, 1, 3, 2}, {1, 2, 2, 3}}},
        ShapeCase{
            "RunsToTheRightEdge", {"######", "...###", "......"}, {{3, 1, 6, 2}, {0, 2, 6, 3}}},
        ShapeCase{"SeparatedLines",
                  {"......", ".####.", "......", ".####.", "......"},
                  {{1, 1, 5, 2}, {1, 3, 5, 4}}},
        ShapeCase{
            "TwoSpansInALine", {".##.##.", ".##.##.", "......."}, {{1, 1, 3, 3}, {4, 1, 6, 3}}},
        ShapeCase{"T", {".#####.", "...#...", "...#...", "......."}, {{3, 1, 4, 3}, {1, 3, 6, 4}}},
        ShapeCase{"InvertedT",
                  {"...#...", "...#...", ".#####.", "......."},
                  {{1, 1, 6, 2}, {3, 2, 4, 4}}},
        ShapeCase{"ShiftedByOne", {"..###.", ".###..", "......"}, {{1, 1, 4, 2}, {2, 2, 5, 3}}},
        ShapeCase{"Ring",
                  {"........", ".######.", ".##..##.", ".##..##.", ".######.", "........"},
                  {{1, 1, 7, 2}, {1, 2, 3, 4}, {5, 2, 7, 4}, {1, 4, 7, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The rectangles never overlap, and together they are exactly the opaque pixels.
TEST(Shapes, CoverExactlyTheOpaquePixels) {
    std::vector<std::string> rows = {"..........", ".##..#..#.", "###.####..", ".#.##.##.#",
                                     "#####..###", "..#.#.#.#.", ".........."};
    Picture pic(rows);
    PSPANTAB tab = parseMask(pic.hps, &pic.hdr);
    ASSERT_NE(tab, nullptr);
    // One counter per pixel finds gaps (0) and overlaps (2 or more) alike.
    std::vector<int> cover(rows.size() * 10, 0);
    for (const RECTL& r : rects(tab)) {
        ASSERT_LT(r.xLeft, r.xRight);
        ASSERT_LT(r.yBottom, r.yTop);
        for (LONG y = r.yBottom; y < r.yTop; ++y)
            for (LONG x = r.xLeft; x < r.xRight; ++x)
                ++cover[y * 10 + x];
    }
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < 10; ++x)
            EXPECT_EQ(cover[y * 10 + x], rows[rows.size() - 1 - y][x] == '#' ? 1 : 0)
                << x << "," << y;
    freeSpan(tab);
}

// ---- growth and memory shortage ----------------------------------------------

// Fails the allocations whose numbers (from 1) are listed, counting from reset.
struct FailingAlloc {
    static inline int count = 0;
    static inline std::vector<int> failing;
    static void* alloc(size_t cb) {
        // Failed requests are counted too, so the number of a later allocation does not shift
        // after a failure.
        ++count;
        for (int n : failing)
            if (n == count) return nullptr;
        return std::calloc(1, cb);
    }
};

// Routes the table's allocations through FailingAlloc. The counters are static and shared, so
// SetUp resets them before installing the hook; saved is filled when the fixture is constructed,
// before SetUp runs, and so holds the former allocator for TearDown.
class Memory : public ::testing::Test {
  protected:
    void SetUp() override {
        FailingAlloc::count = 0;
        FailingAlloc::failing.clear();
        pfnSpanAlloc = FailingAlloc::alloc;
    }
    void TearDown() override { pfnSpanAlloc = saved; }
    void* (*saved)(size_t) = pfnSpanAlloc;

    // A table holding n one-pixel rectangles, each in a row of its own.
    static PSPANTAB filled(ULONG n) {
        PSPANTAB tab = makeSpan();
        // Rows 0, 2, 4 and so on leave a gap between neighbours, so that no two join. The returned
        // pointer must replace tab, because growing moves the table.
        for (ULONG i = 0; i < n && tab; ++i)
            tab = putSpan(tab, LONG(2 * i), 0, 1);
        return tab;
    }
};

TEST_F(Memory, NewTableIsEmptyWithCapacity1024) {
    PSPANTAB tab = makeSpan();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->cMax, 1024u);
    EXPECT_EQ(tab->cRect, 0u);
    freeSpan(tab);
    freeSpan(nullptr);
    // The first makeSpan was allocation 1, so this makes the second one fail.
    FailingAlloc::failing = {2};
    EXPECT_EQ(makeSpan(), nullptr);
}

TEST_F(Memory, The1024thRectangleGrowsTheTableKeepingTheOthersInOrder) {
    PSPANTAB tab = filled(1023);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->cMax, 1024u);
    // extending a rectangle upwards never grows the table
    tab = putSpan(tab, 1, 0, 1);
    EXPECT_EQ(tab->cMax, 1024u);
    EXPECT_EQ(tab->cRect, 1023u);
    EXPECT_EQ(tab->arcl[0].yTop, 2);
    tab = putSpan(tab, 5000, 3, 4);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->cMax, 2048u);
    EXPECT_EQ(tab->cRect, 1024u);
    // Starts at 1, since rectangle 0 was extended above; rectangle i still begins at row 2 * i.
    for (ULONG i = 1; i < 1023; ++i)
        ASSERT_EQ(tab->arcl[i].yBottom, LONG(2 * i)) << i;
    EXPECT_EQ(show({tab->arcl[1023]}), show({{3, 5000, 4, 5001}}));
    freeSpan(tab);
}

TEST_F(Memory, FailedGrowthLeavesTheTableWithTheCaller) {
    PSPANTAB tab = filled(1023);
    ASSERT_NE(tab, nullptr);
    // Names the very next allocation, the one that growth needs.
    FailingAlloc::failing = {FailingAlloc::count + 1};
    // The result is not assigned to tab: on failure the old table remains valid and still belongs
    // to the caller, who would otherwise lose it.
    EXPECT_EQ(putSpan(tab, 5000, 3, 4), nullptr);
    EXPECT_EQ(tab->cMax, 1024u);
    EXPECT_EQ(tab->cRect, 1023u);
    EXPECT_EQ(tab->arcl[1022].yBottom, 2044);
    FailingAlloc::failing = {FailingAlloc::count + 1};
    EXPECT_EQ(moreSpan(tab), nullptr);
    // The listed number has passed, so this growth succeeds.
    PSPANTAB more = moreSpan(tab); // frees tab
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->cMax, 2048u);
    EXPECT_EQ(more->cRect, 1023u);
    freeSpan(more);
}

// Working memory of the scan: header copy, scan line, first table.
TEST_F(Memory, ScanWithoutWorkingMemoryReturnsNull) {
    Picture pic({"..", ".#"});
    for (int n : {1, 2, 3}) {
        // Counting restarts so that n names the same step of each scan.
        FailingAlloc::count = 0;
        FailingAlloc::failing = {n};
        EXPECT_EQ(parseMask(pic.hps, &pic.hdr), nullptr) << "allocation " << n;
    }
}

// 33 rows of 31 dots fill the table to 1023; the growth at the next dot fails once.
std::vector<std::string> dots(const std::string& critical) {
    std::vector<std::string> rows;
    std::string dotRow(64, '.'), empty(64, '.');
    // Columns 1, 3 and on to 61 make 31 separate dots.
    for (int x = 1; x < 63; x += 2)
        dotRow[x] = '#';
    rows.push_back(dotRow); // after the critical row: the next growth may succeed
    rows.push_back(empty);
    rows.push_back(critical); // row 67
    // 33 * 31 = 1023 rectangles. The dots land on the odd rows 1 to 65 with empty rows between, so
    // none of them join.
    for (int i = 0; i < 33; ++i)
        rows.push_back(empty), rows.push_back(dotRow);
    rows.push_back(empty); // row 0 gives the key
    return rows;
}

TEST_F(Memory, LostGrowthInsideALineLosesTheRestOfThatLineOnly) {
    std::string critical(64, '.');
    // Two runs are needed: the first loses its growth, and the second would be stored by a
    // successful allocation 5 if the scan went on with this line.
    critical.replace(10, 3, "###");
    critical.replace(20, 3, "###");
    Picture pic(dots(critical));
    FailingAlloc::count = 0;
    FailingAlloc::failing = {4}; // header, line, table, then the first growth
    PSPANTAB tab = parseMask(pic.hps, &pic.hdr);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->cMax, 2048u);
    // The 31 dots of row 69 follow the 1023 below; the first of them is the 1024th rectangle and
    // makes the table grow after all.
    ASSERT_EQ(tab->cRect, 1023u + 31u);
    for (ULONG i = 0; i < tab->cRect; ++i)
        EXPECT_NE(tab->arcl[i].yBottom, 67) << i;
    EXPECT_EQ(tab->arcl[1023].yBottom, 69);
    freeSpan(tab);
}

TEST_F(Memory, LostGrowthAtTheRightEdgeEndsTheScan) {
    std::string critical(64, '.');
    // A run from column 10 to 63, the last of 64, so that it ends with the line instead of at a
    // key pixel.
    critical.replace(10, 54, std::string(54, '#'));
    Picture pic(dots(critical));
    FailingAlloc::count = 0;
    FailingAlloc::failing = {4};
    PSPANTAB tab = parseMask(pic.hps, &pic.hdr);
    ASSERT_NE(tab, nullptr);
    // Only allocation 4 fails, so the dots of row 69 would have grown the table had the scan
    // reached them; 1024 and 1023 show that it stopped.
    EXPECT_EQ(tab->cMax, 1024u);
    EXPECT_EQ(tab->cRect, 1023u);
    freeSpan(tab);
}

TEST_F(Memory, ManyRectanglesGrowTheTableDuringTheScan) {
    // The critical row is empty here, so growth comes with the first dot of row 69 and nothing is
    // lost: 1023 + 31 = 1054.
    Picture pic(dots(std::string(64, '.')));
    PSPANTAB tab = parseMask(pic.hps, &pic.hdr);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->cMax, 2048u);
    EXPECT_EQ(tab->cRect, 1023u + 31u);
    freeSpan(tab);
}

TEST(Scan, RefusesPicturesThatAreNot24Bit) {
    Picture pic({"..", ".#"});
    BITMAPINFOHEADER2 hdr = pic.hdr;
    // The picture itself remains 24-bit; the refusal rests on the header alone.
    hdr.cBitCount = 8;
    EXPECT_EQ(parseMask(pic.hps, &hdr), nullptr);
    EXPECT_EQ(parseMask(pic.hps, nullptr), nullptr);
}

} // namespace
