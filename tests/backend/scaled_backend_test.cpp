// Logical pixels on a denser display: the virtual desktop at factor 2 holds
// device pixels, the window manager and its windows keep logical ones.
#include "backend/scale/scaled_backend.h"

#include <pm/virtual.h>
#include <pm/win.h>

#include "harness/harness.h"
#include "virtual_session.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(ScaledBackend, DevicePixelsRoundDownToTheLogicalPixelTheyShow) {
    struct Case {
        LONG device;
        int factor;
        LONG logical;
    };
    const Case cases[] = {{0, 2, 0},   {1, 2, 0},   {2, 2, 1},   {3, 2, 1},  {-1, 2, -1},
                          {-2, 2, -1}, {-3, 2, -2}, {5, 3, 1},   {6, 3, 2},  {-1, 3, -1},
                          {-4, 3, -2}, {7, 1, 7},   {-7, 1, -7}};
    for (const Case& c : cases)
        EXPECT_EQ(pm::toLogical(c.device, c.factor), c.logical)
            << c.device << " at factor " << c.factor;
    // A rectangle keeps its size when placed at logical pixels; an odd one
    // starts on the pixel that shows its corner and is as large as it needs.
    const RECTL placed{200, 100, 280, 160};
    const RECTL back = pm::toLogical(placed, 2);
    EXPECT_EQ(back.xLeft, 100);
    EXPECT_EQ(back.yBottom, 50);
    EXPECT_EQ(back.xRight, 140);
    EXPECT_EQ(back.yTop, 80);
    const RECTL odd = pm::toLogical(RECTL{-3, 5, 4, 6}, 2);
    EXPECT_EQ(odd.xLeft, -2);
    EXPECT_EQ(odd.yBottom, 2);
    EXPECT_EQ(odd.xRight, 2);
    EXPECT_EQ(odd.yTop, 3);
    // Pixels lost from the display come back as every logical pixel that
    // shows one of them, so all are drawn again.
    const RECTL lost = pm::toLogicalCovering(RECTL{-3, 5, 4, 6}, 2);
    EXPECT_EQ(lost.xLeft, -2);
    EXPECT_EQ(lost.yBottom, 2);
    EXPECT_EQ(lost.xRight, 2);
    EXPECT_EQ(lost.yTop, 3);
    const RECTL thin = pm::toLogicalCovering(RECTL{3, 1, 5, 2}, 2);
    EXPECT_EQ(thin.xLeft, 1);
    EXPECT_EQ(thin.yBottom, 0);
    EXPECT_EQ(thin.xRight, 3);
    EXPECT_EQ(thin.yTop, 1);
}

// A dialog's frame comes back where the device frame's corner maps, whatever
// the parity of its borders: the character perches on that frame.
TEST(ScaledBackend, DecorationsMakeTheFrameTheDeviceFrameShows) {
    struct Case {
        RECTL client, decor; // device pixels
        int factor;
        RECTL frame; // logical pixels
    };
    const Case cases[] = {
        {{751, 400, 1351, 700}, {1, 1, 1, 21}, 2, {375, 199, 676, 360}},
        {{750, 400, 1350, 700}, {0, 0, 0, 20}, 2, {375, 200, 675, 360}},
        {{752, 402, 1352, 702}, {2, 2, 2, 40}, 2, {375, 200, 677, 371}},
        {{301, 300, 901, 600}, {1, 0, 2, 31}, 3, {100, 100, 301, 211}},
        {{10, 10, 20, 20}, {0, 0, 0, 0}, 1, {10, 10, 20, 20}},
    };
    for (const Case& c : cases) {
        RECTL client = pm::toLogical(c.client, c.factor);
        RECTL decor = pm::toLogicalDecor(c.client, c.decor, c.factor);
        RECTL frame{client.xLeft - decor.xLeft, client.yBottom - decor.yBottom,
                    client.xRight + decor.xRight, client.yTop + decor.yTop};
        EXPECT_EQ(frame.xLeft, c.frame.xLeft) << c.client.xLeft << " at " << c.factor;
        EXPECT_EQ(frame.yBottom, c.frame.yBottom) << c.client.xLeft << " at " << c.factor;
        EXPECT_EQ(frame.xRight, c.frame.xRight) << c.client.xLeft << " at " << c.factor;
        EXPECT_EQ(frame.yTop, c.frame.yTop) << c.client.xLeft << " at " << c.factor;
        EXPECT_GE(decor.xLeft, 0);
    }
}

TEST(ScaledBackend, PointersGrowByWholePixels) {
    pm::CursorImage arrow;
    arrow.cx = 2;
    arrow.cy = 2;
    arrow.hotspot = POINTL{1, 0};
    arrow.argb = {0xFF000001, 0x00000000, 0xFF000003, 0xFFFFFFFF};
    pm::CursorImage grown = pm::enlarge(arrow, 2);
    ASSERT_EQ(grown.cx, 4);
    ASSERT_EQ(grown.cy, 4);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 4; ++x)
            EXPECT_EQ(grown.argb[size_t(y * 4 + x)], arrow.argb[size_t(y / 2 * 2 + x / 2)]);
    // The hot spot stays on the hot pixel's block.
    EXPECT_EQ(pm::toLogical(grown.hotspot.x, 2), 1);
    EXPECT_EQ(pm::toLogical(grown.hotspot.y, 2), 0);
}

TEST(ScaledBackend, FactorOneIsTheDisplayItself) {
    pmUseVirtualDesktop(320, 200);
    EXPECT_EQ(pm::currentVirtualBackend(), std::shared_ptr<pm::Backend>(pm::currentVirtualDesktop()));
    EXPECT_EQ(pm::currentVirtualBackend()->scale(), 1);
    pmUseDisplay();
}

// A window that paints itself one colour and keeps the last button 1 press.
constexpr LONG kProbeColour = 0x00C02040;
std::optional<POINTL> pressedAt;
MRESULT EXPENTRY probeProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_BUTTON1DOWN) {
        pressedAt = POINTL{SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)};
        return MRFROMLONG(TRUE);
    }
    if (msg == WM_PAINT) {
        RECTL rcl;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
        WinFillRect(hps, &rcl, kProbeColour);
        WinEndPaint(hps);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class ScaledVirtualDesktop : public VirtualSession {
  protected:
    ScaledVirtualDesktop() : VirtualSession(800, 600, 2) {}
    HWND probe = NULLHANDLE; // logical (100, 50), 40 x 30
    void SetUp() override {
        VirtualSession::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab, "ScaleProbe", probeProc, 0, 0));
        probe = WinCreateWindow(HWND_DESKTOP, "ScaleProbe", "", WS_VISIBLE, 100, 50, 40, 30,
                                NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_TRUE(probe);
        vdRunUntilIdle();
    }
    void TearDown() override {
        WinDestroyWindow(probe);
        VirtualSession::TearDown();
    }
};

TEST_F(ScaledVirtualDesktop, TheWindowManagerSeesLogicalPixels) {
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 400);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 300);
    // Another application's frame, drawn at device pixels, read back in logical ones.
    ULONG editor = vdCreateForeign("Editor", 201, 100, 400, 301);
    SWP swp{};
    ASSERT_TRUE(WinQueryWindowPos(vdForeignWindow(editor), &swp));
    EXPECT_EQ(swp.x, 100);
    EXPECT_EQ(swp.y, 50);
    EXPECT_EQ(swp.cx, 200);
    EXPECT_EQ(swp.cy, 151);
    vdMovePointer(221, 121);
    vdRunUntilIdle();
    POINTL ptl{};
    ASSERT_TRUE(WinQueryPointerPos(HWND_DESKTOP, &ptl));
    EXPECT_EQ(ptl.x, 110);
    EXPECT_EQ(ptl.y, 60);
}

TEST_F(ScaledVirtualDesktop, OurWindowCoversItsDevicePixels) {
    // Logical (100, 50)-(140, 80) is device (200, 100)-(280, 160).
    struct Pixel {
        LONG x, y;
        bool ours;
    };
    const Pixel pixels[] = {{200, 100, true}, {279, 159, true},  {240, 130, true},
                            {199, 100, false}, {200, 99, false}, {280, 159, false},
                            {279, 160, false}};
    for (const Pixel& p : pixels)
        EXPECT_EQ(vdQueryPixel(p.x, p.y) == ULONG(kProbeColour), p.ours) << p.x << "," << p.y;
}

TEST_F(ScaledVirtualDesktop, AClickAtEitherDevicePixelOfALogicalOneHitsIt) {
    struct Click {
        LONG x, y;                    // device
        std::optional<POINTL> hit; // in the window, logical
    };
    const Click clicks[] = {
        {2 * 100 + 1, 2 * 50 + 1, POINTL{0, 0}},   {2 * 100, 2 * 50, POINTL{0, 0}},
        {2 * 139 + 1, 2 * 79 + 1, POINTL{39, 29}}, {2 * 110 + 1, 2 * 60, POINTL{10, 10}},
        {2 * 100 - 1, 2 * 50 + 1, std::nullopt},   {2 * 140, 2 * 79 + 1, std::nullopt},
        {2 * 120 + 1, 2 * 80, std::nullopt},
    };
    for (const Click& c : clicks) {
        pressedAt.reset();
        vdClick(c.x, c.y, 1);
        vdRunFor(1000); // past the double-click time
        ASSERT_EQ(pressedAt.has_value(), c.hit.has_value()) << c.x << "," << c.y;
        if (!c.hit) continue;
        EXPECT_EQ(pressedAt->x, c.hit->x) << c.x << "," << c.y;
        EXPECT_EQ(pressedAt->y, c.hit->y) << c.x << "," << c.y;
    }
}

} // namespace
