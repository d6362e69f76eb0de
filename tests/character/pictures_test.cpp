// The pictures and the frame buffer: loaded all or nothing, the frame buffer
// starts as the resting picture, and the two copies change and announce
// exactly the rectangle they say.
#include "app/host.h"
#include "shared/words.h"
#include "character/pictures.h"
#include "shapewin/shapewin.h"

#include "dos/resources.h"
#include "virtual_session.h"

#include <pm/resdata.h>
#include <pm/virtual.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

std::vector<RECTL> updates;

MRESULT EXPENTRY characterProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == SHPM_UPDATE) {
        updates.push_back(mp1 ? *static_cast<PRECTL>(mp1) : RECTL{-1, -1, -1, -1});
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A pel of a bitmap, read through a scratch presentation space.
struct Reader {
    HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    SIZEL size{0, 0};
    HPS hps = GpiCreatePS(0, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    ~Reader() {
        GpiSetBitmap(hps, NULLHANDLE);
        GpiDestroyPS(hps);
        DevCloseDC(hdc);
    }
    std::vector<LONG> pels(HBITMAP hbm) {
        GpiSetBitmap(hps, hbm);
        std::vector<LONG> v;
        for (LONG y = 0; y < 120; ++y)
            for (LONG x = 0; x < 64; ++x) {
                POINTL p{x, y};
                v.push_back(GpiQueryPel(hps, &p));
            }
        GpiSetBitmap(hps, NULLHANDLE);
        return v;
    }
};

std::vector<LONG> framePels() {
    std::vector<LONG> v;
    for (LONG y = 0; y < 120; ++y)
        for (LONG x = 0; x < 64; ++x) {
            POINTL p{x, y};
            v.push_back(GpiQueryPel(framePS, &p));
        }
    return v;
}

bool inFace(size_t i) {
    LONG x = LONG(i % 64), y = LONG(i / 64);
    return x >= 12 && x < 52 && y >= 65 && y < 96;
}

class FrameBuffer : public VirtualSession {
  protected:
    FrameBuffer() : VirtualSession(800, 600) {}
    void SetUp() override {
        VirtualSession::SetUp();
        WinRegisterClass(hab, "Character", characterProc, 0, 4);
        hwndCharacter = WinCreateWindow(HWND_DESKTOP, "Character", "", 0, 0, 0, 0, 0, NULLHANDLE,
                                        HWND_TOP, 0, nullptr, nullptr);
        ASSERT_TRUE(loadPictures(hab));
        ASSERT_TRUE(createFrameBuffer(hab));
        updates.clear();
        fullRedraw = 1;
    }
    void TearDown() override {
        destroyFrameBuffer();
        freePictures();
        WinDestroyWindow(hwndCharacter);
        hwndCharacter = NULLHANDLE;
        VirtualSession::TearDown();
        wordsReset();
    }
};

TEST_F(FrameBuffer, StartsAsTheRestingPicture) {
    Reader r;
    EXPECT_EQ(framePels(), r.pels(PICTURE(BMP_IDLE)));
    BITMAPINFOHEADER2 bmp{};
    bmp.cbFix = sizeof bmp;
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(frameBitmap, &bmp));
    EXPECT_EQ(bmp.cx, 64u);
    EXPECT_EQ(bmp.cy, 120u);
    EXPECT_EQ(bmp.cBitCount, 24u);
}

// The smallest rectangle holding every pel where a and b differ, in the
// frame's coordinates; empty (all zero) when they are alike.
RECTL differing(const std::vector<LONG>& a, const std::vector<LONG>& b) {
    RECTL r{64, 120, 0, 0};
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        LONG x = LONG(i % 64), y = LONG(i / 64);
        r.xLeft = std::min(r.xLeft, x), r.xRight = std::max(r.xRight, x + 1);
        r.yBottom = std::min(r.yBottom, y), r.yTop = std::max(r.yTop, y + 1);
    }
    return r.xLeft < r.xRight ? r : RECTL{0, 0, 0, 0};
}

bool operator==(const RECTL& a, const RECTL& b) {
    return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight &&
           a.yTop == b.yTop;
}

// A whole copy (also a face change when fullRedraw is set) leaves the frame
// equal to the picture and announces only the pels that changed: nothing for
// the same picture again, everything after a face-only copy left a mix.
TEST_F(FrameBuffer, WholeCopiesAndAnnouncesOnlyWhatChanged) {
    Reader r;
    const RECTL whole{0, 0, 64, 120};
    struct Step {
        ULONG picture;
        bool face;  // showFace rather than showWhole
        LONG full;  // fullRedraw
        bool mixed; // the frame held a mix before: all of it is announced
    } steps[] = {
        {BMP_NADE_A, false, 1, false}, {BMP_NADE_A, false, 1, false}, {BMP_NADE_B, false, 1, false},
        {BMP_FUNI, true, 1, false},    {BMP_FUNI_BLINK, true, 1, false}, {BMP_FUNI, true, 1, false},
        {BMP_IDLE, false, 1, false},   {BMP_BLINK, true, 1, false},   {BMP_IDLE, true, 1, false},
        {BMP_FUNI, true, 0, false},    {BMP_NADE_A, false, 1, true},  {BMP_IDLE, true, 1, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "picture " << s.picture << (s.face ? " face" : " whole")
                                        << " full " << s.full);
        std::vector<LONG> before = framePels();
        updates.clear();
        fullRedraw = s.full;
        if (s.face)
            showFace(PICTURE(s.picture));
        else
            showWhole(PICTURE(s.picture));
        if (!s.full) continue; // the face-only copy has its own test
        std::vector<LONG> after = framePels();
        EXPECT_EQ(after, r.pels(PICTURE(s.picture)));
        RECTL changed = s.mixed ? whole : differing(before, after);
        if (changed == RECTL{0, 0, 0, 0}) {
            EXPECT_TRUE(updates.empty());
            continue;
        }
        ASSERT_EQ(updates.size(), 1u);
        EXPECT_TRUE(updates[0] == changed)
            << updates[0].xLeft << ',' << updates[0].yBottom << ',' << updates[0].xRight << ','
            << updates[0].yTop;
    }
}

TEST_F(FrameBuffer, FaceOnlyTouchesTheFaceWhenFullRedrawIsCleared) {
    Reader r;
    fullRedraw = 0;
    // The funi picture differs from the resting one outside the face as well.
    std::vector<LONG> before = framePels(), funi = r.pels(PICTURE(BMP_FUNI));
    showFace(PICTURE(BMP_FUNI));
    std::vector<LONG> after = framePels();
    int outsideChanged = 0, faceWrong = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        if (inFace(i))
            faceWrong += after[i] != funi[i];
        else
            outsideChanged += after[i] != before[i];
    }
    EXPECT_EQ(outsideChanged, 0);
    EXPECT_EQ(faceWrong, 0);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].xLeft, 12);
    EXPECT_EQ(updates[0].yBottom, 65);
    EXPECT_EQ(updates[0].xRight, 52);
    EXPECT_EQ(updates[0].yTop, 96);
}

TEST_F(FrameBuffer, ReleasingTwiceIsHarmless) {
    destroyFrameBuffer();
    destroyFrameBuffer();
    EXPECT_EQ(framePS, NULLHANDLE);
    EXPECT_EQ(frameDC, NULLHANDLE);
    EXPECT_EQ(frameBitmap, NULLHANDLE);
    freePictures();
    freePictures();
    EXPECT_FALSE(picturesComplete());
}

class MissingPicture : public ::testing::TestWithParam<ULONG> {};

TEST_P(MissingPicture, LeavesNoPictureLoaded) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(pm::findResource(RT_BITMAP, GetParam(), data, size));
    pmUnregisterResource(RT_BITMAP, GetParam());
    EXPECT_FALSE(loadPictures(NULLHANDLE));
    pmRegisterResource(RT_BITMAP, GetParam(), data, ULONG(size));
    for (HBITMAP hbm : pictures)
        EXPECT_EQ(hbm, NULLHANDLE);
    EXPECT_FALSE(picturesComplete());
    ASSERT_TRUE(loadPictures(NULLHANDLE));
    freePictures();
}

INSTANTIATE_TEST_SUITE_P(FirstMiddleLast, MissingPicture, ::testing::Values(20u, 22u, 25u));

} // namespace
