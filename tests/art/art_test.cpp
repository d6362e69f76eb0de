// The shipped pictures, pointers and icon, read back from the embedded
// resources. The program relies on these properties: one outline for all six
// pictures, face frames that differ only in the face, and no key colour
// inside the figure.
#include "resources/tools/resdecode.h"

#include <dos/resources.h>
#include <pm/resdata.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>
#include <ostream>

namespace {

using resdecode::Image;

// The background colour of the bitmaps, #101010, with the full alpha that decoded bitmap pels
// carry.
constexpr uint32_t kKey = 0xff101010;
// The face is 40 columns by 31 rows. Rows count from the bottom of the picture, so the top is the
// larger number.
constexpr int kFaceLeft = 12, kFaceBottom = 65, kFaceRight = 52,
              kFaceTop = 96; // right, top excluded

// The order follows the bitmap ids 20 to 25, so an enumerator is both the index into pics and id -
// 20. kNames must keep the same order.
enum { Idle, Funi, FuniBlink, NadeA, NadeB, Blink };
const char* const kNames[] = {"idle", "funi", "funi-blink", "nade A", "nade B", "blink"};

// A fatal ASSERT cannot be used in a function that returns a value, so a failed load is recorded
// and the image is returned anyway. Callers therefore check the size before they read pixels.
Image loadBitmap(ULONG id) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    Image img;
    EXPECT_TRUE(pm::findResource(RT_BITMAP, id, data, size)) << "bitmap " << id;
    if (data) {
        EXPECT_TRUE(resdecode::bitmap(data, size, img))
            << "bitmap " << id << " is not a 24-bit BMP";
    }
    return img;
}

Image loadPointer(ULONG id) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    Image img;
    EXPECT_TRUE(pm::findResource(RT_POINTER, id, data, size)) << "pointer " << id;
    if (data) {
        EXPECT_TRUE(resdecode::pointer(data, size, img)) << "pointer " << id << " is malformed";
    }
    return img;
}

bool inFace(int x, int y) {
    return x >= kFaceLeft && x < kFaceRight && y >= kFaceBottom && y < kFaceTop;
}

// The pictures are decoded once for the suite and shared by its tests, which only read them.
class Pictures : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The vector is static and outlives the suite, so a repeated run in the same process would
        // otherwise hold twelve pictures.
        pics.clear();
        for (ULONG id = 20; id <= 25; ++id)
            pics.push_back(loadBitmap(id));
    }
    static std::vector<Image> pics;

    // Pixels outside the face where two pictures differ, rows limited to [y0, y1].
    static int differencesOutsideFace(const Image& a, const Image& b, int y0 = 0, int y1 = 119) {
        // Both row limits are included; the defaults cover all 120 rows.
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = 0; x < 64; ++x)
                if (!inFace(x, y) && a.at(x, y) != b.at(x, y)) ++n;
        return n;
    }
};
std::vector<Image> Pictures::pics;

TEST_F(Pictures, AreSixtyFourByOneHundredTwenty) {
    ASSERT_EQ(pics.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pics[i].cx, 64) << kNames[i];
        EXPECT_EQ(pics[i].cy, 120) << kNames[i];
    }
}

// Only the split between background and figure is compared, not the colours. Idle serves as the
// reference for the other five, so agreement with it means that all six agree.
TEST_F(Pictures, ShareOneBackgroundWithKeyColouredCorners) {
    // Checked with ASSERT because at() is called on the pixels right after, and a picture that
    // failed to load must stop the test here.
    ASSERT_EQ(pics[Idle].pels.size(), 64u * 120u);
    const Image& idle = pics[Idle];
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 119}, {63, 119}})
        EXPECT_EQ(idle.at(x, y), kKey) << "corner " << x << "," << y;
    for (int i = 1; i < 6; ++i) {
        ASSERT_EQ(pics[i].pels.size(), 64u * 120u);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(pics[i].at(x, y) == kKey, idle.at(x, y) == kKey)
                    << kNames[i] << " and idle disagree on the background at " << x << "," << y;
    }
}

TEST_F(Pictures, FaceFramesDifferOnlyInTheFace) {
    ASSERT_EQ(pics.size(), 6u);
    for (auto [a, b] : {std::pair{Idle, Blink}, {Funi, FuniBlink}, {NadeA, NadeB}}) {
        EXPECT_EQ(differencesOutsideFace(pics[a], pics[b]), 0) << kNames[a] << " / " << kNames[b];
        // Nothing differs outside the face, so a difference in the whole picture must lie within
        // it. Without this check two identical frames would pass.
        EXPECT_NE(pics[a].pels, pics[b].pels) << kNames[b] << " shows no second face";
    }
}

// Only rows 34 to 90 count, and more than 20 pixels must differ there, so a few stray pixels do
// not pass for another pose.
TEST_F(Pictures, RaisedArmPosesDifferFromIdleOutsideTheFace) {
    ASSERT_EQ(pics.size(), 6u);
    for (int i : {Funi, FuniBlink, NadeA, NadeB})
        EXPECT_GT(differencesOutsideFace(pics[Idle], pics[i], 34, 90), 20) << kNames[i];
    EXPECT_GT(differencesOutsideFace(pics[Funi], pics[NadeA], 34, 90), 20)
        << "funi and nade share a pose";
}

// Any key-coloured pixel cut off from the border is a hole in the figure.
TEST_F(Pictures, HaveNoKeyColourInsideTheFigure) {
    for (int i = 0; i < 6; ++i) {
        const Image& p = pics[i];
        ASSERT_EQ(p.pels.size(), 64u * 120u);
        // One flag per pixel, at index y * 64 + x: the last pixel (63, 119) has index 7679 of
        // 7680.
        std::vector<char> reached(p.pels.size(), 0);
        std::vector<std::pair<int, int>> todo;
        auto visit = [&](int x, int y) {
            // The bounds are tested first, as the later conditions index with x and y.
            if (x < 0 || y < 0 || x >= 64 || y >= 120 || reached[y * 64 + x] || p.at(x, y) != kKey)
                return;
            // Marked when queued, not when taken out, so a pixel enters the list at most once and
            // the loop below must end.
            reached[y * 64 + x] = 1;
            todo.push_back({x, y});
        };
        // The fill starts from all four borders, since the figure may split the background into
        // separate parts.
        for (int x = 0; x < 64; ++x)
            visit(x, 0), visit(x, 119);
        for (int y = 0; y < 120; ++y)
            visit(0, y), visit(63, y);
        while (!todo.empty()) {
            auto [x, y] = todo.back();
            todo.pop_back();
            // Only the four direct neighbours are followed. Background joined to the outside just
            // by a corner therefore counts as a hole.
            visit(x + 1, y), visit(x - 1, y), visit(x, y + 1), visit(x, y - 1);
        }
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 64; ++x)
                EXPECT_FALSE(p.at(x, y) == kKey && !reached[y * 64 + x])
                    << kNames[i] << ": hole at " << x << "," << y;
    }
}

// Every figure pixel that touches the background is the dark outline colour,
// so no soft or light fringe shows against a title bar.
TEST_F(Pictures, AreOutlinedAgainstTheBackground) {
    for (int i = 0; i < 6; ++i) {
        const Image& p = pics[i];
        ASSERT_EQ(p.pels.size(), 64u * 120u);
        std::set<uint32_t> edge;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 64; ++x) {
                if (p.at(x, y) == kKey) continue;
                bool touches = false;
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    int nx = x + dx, ny = y + dy;
                    // Outside the picture counts as background, so figure pixels on the picture's
                    // border must have the outline colour too. The bounds tests also keep at()
                    // from reading beyond the picture.
                    touches |= nx < 0 || ny < 0 || nx >= 64 || ny >= 120 || p.at(nx, ny) == kKey;
                }
                if (touches) edge.insert(p.at(x, y));
            }
        // This also stops a picture with no figure at all, whose empty set would make the
        // dereference below invalid.
        ASSERT_EQ(edge.size(), 1u) << kNames[i] << ": the edge has more than one colour";
        uint32_t c = *edge.begin();
        // The sum of red, green and blue must stay below 240, an average under 80 per channel;
        // alpha is left out.
        EXPECT_LT(((c >> 16) & 0xff) + ((c >> 8) & 0xff) + (c & 0xff), 3u * 80)
            << "the outline is not dark";
    }
}

// The bands the pointer handling reacts to hold the head and the chest.
TEST_F(Pictures, HeadAndChestFillTheirBands) {
    for (int i = 0; i < 6; ++i) {
        const Image& p = pics[i];
        ASSERT_EQ(p.pels.size(), 64u * 120u);
        // Column 31 is one of the two middle columns. A single key-coloured pixel there in rows 46
        // to 59 fails the test.
        for (int y = 46; y <= 59; ++y)
            EXPECT_NE(p.at(31, y), kKey) << kNames[i] << ": chest row " << y;
        for (int y = 93; y <= 108; ++y) {
            // Counts figure pixels anywhere in the row, so at least 30 of the 64 must be filled,
            // though not side by side.
            int opaque = 0;
            for (int x = 0; x < 64; ++x)
                opaque += p.at(x, y) != kKey;
            EXPECT_GE(opaque, 30) << kNames[i] << ": head row " << y;
        }
    }
}

TEST_F(Pictures, UseAModestPalette) {
    std::set<uint32_t> colours;
    for (const Image& p : pics)
        colours.insert(p.pels.begin(), p.pels.end());
    EXPECT_LE(colours.size(), 25u); // about 16 to 24 plus the key
    // The colours of all six pictures are pooled, the key among them. The lower limit also fails
    // if no picture could be decoded, as the set is then empty.
    EXPECT_GE(colours.size(), 12u);
}

struct PointerCase {
    ULONG id;
    int xHot, yHot;
};

// Case names print the values, not the bytes of the struct.
void PrintTo(const PointerCase& c, std::ostream* os) {
    *os << "pointer " << c.id << " hot spot " << c.xHot << "," << c.yHot;
}

class Pointers : public ::testing::TestWithParam<PointerCase> {};

TEST_P(Pointers, AreThirtyTwoSquareWithCrispAlphaAndAnOpaqueHotSpot) {
    const PointerCase& c = GetParam();
    Image p = loadPointer(c.id);
    // A pointer that failed to load ends the test here, before any pel is read by position.
    ASSERT_EQ(p.cx, 32);
    ASSERT_EQ(p.cy, 32);
    EXPECT_EQ(p.xHot, c.xHot);
    EXPECT_EQ(p.yHot, c.yHot);
    int opaque = 0;
    for (uint32_t pel : p.pels) {
        uint32_t a = pel >> 24;
        ASSERT_TRUE(a == 0 || a == 255) << std::hex << pel;
        // Given the line above, alpha here is 0 or 255, so a pel that is not opaque must be 0 as a
        // whole.
        ASSERT_TRUE(a == 255 || pel == 0) << "transparent pels carry no colour";
        opaque += a == 255;
    }
    EXPECT_GT(opaque, 100);
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}})
        EXPECT_EQ(p.at(x, y), 0u);
    // the tip of the hand is at the hot spot, with nothing further out to the left
    EXPECT_EQ(p.at(c.xHot, c.yHot) >> 24, 255u);
    // The column next to the hot spot is left free: with xHot 6, columns 0 to 4 must be empty and
    // column 5 may hold a pel.
    for (int x = 0; x < c.xHot - 1; ++x)
        EXPECT_EQ(p.at(x, c.yHot), 0u) << x;
}

// The name depends on whether the id is 10, so a third pointer needs a name of its own here: test
// names within a suite must not repeat.
INSTANTIATE_TEST_SUITE_P(Hands, Pointers,
                         ::testing::Values(PointerCase{10, 6, 17}, PointerCase{11, 6, 16}),
                         [](const auto& info) { return info.param.id == 10 ? "Poke" : "Stroke"; });

TEST(Icon, IsThirtyTwoSquareWithTransparentCorners) {
    // The icon is stored as a pointer resource with id 1, hence the pointer loader. Its hot spot
    // is not checked.
    Image p = loadPointer(1);
    ASSERT_EQ(p.cx, 32);
    ASSERT_EQ(p.cy, 32);
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}})
        EXPECT_EQ(p.at(x, y), 0u);
    EXPECT_EQ(p.at(16, 16) >> 24, 255u);
}

} // namespace
