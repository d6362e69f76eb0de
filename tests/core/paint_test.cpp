// Paint: when WM_PAINT comes, what WinBeginPaint gives, and the pixels that
// reach the desktop, children drawing into their top-level window's surface.
#include "msg_seq.h"

#include "core/core.h"

#include <pm/gpi.h>

using namespace seq;

namespace {
class Paint : public Fixture {
  protected:
    // The window fills what it is asked to paint with `color`.
    void fillOnPaint(HWND w, LONG color, RECTL* lastUpdate = nullptr, const RECTL* area = nullptr) {
        handlers()[w] = [=](HWND h, ULONG m, MPARAM, MPARAM, MRESULT&) {
            if (m != WM_PAINT) return false;
            RECTL upd;
            HPS hps = WinBeginPaint(h, NULLHANDLE, &upd);
            if (lastUpdate) *lastUpdate = upd;
            RECTL all;
            WinQueryWindowRect(h, &all);
            WinFillRect(hps, area ? area : &all, color);
            WinEndPaint(hps);
            return true;
        };
    }
};

TEST_F(Paint, SyncPaintWindowPaintsBeforeInvalidateReturns) {
    HWND w = make("w", HWND_DESKTOP, WS_VISIBLE, 0, 0, 10, 10, NULLHANDLE, "SyncRecorder");
    log().clear();
    WinInvalidateRect(w, nullptr, FALSE);
    EXPECT_TRUE(okSequence({{"w", WM_PAINT}}, "invalidate sync-paint window"));
    WinInvalidateRect(w, nullptr, FALSE);
    vdRunUntilIdle();
    EXPECT_TRUE(okSequence({{"w", WM_PAINT}}, "nothing left for the queue"));
}

TEST_F(Paint, OtherWindowsPaintWhenTheQueueIsEmpty) {
    HWND w = make("w", HWND_DESKTOP, WS_VISIBLE, 0, 0, 10, 10);
    vdRunUntilIdle();
    log().clear();
    WinInvalidateRect(w, nullptr, FALSE);
    WinPostMsg(w, WM_USER, 0, 0);
    EXPECT_TRUE(okSequence({}, "nothing during invalidate"));
    vdRunUntilIdle();
    // Default processing validates, so WM_PAINT comes once.
    EXPECT_TRUE(okSequence({{"w", WM_USER}, {"w", WM_PAINT}}, "posted first, then paint"));
}

// A top-level window's pixels are made when it is first drawn: a hidden one
// that never is (a host, a shape whose pieces show) holds none. A
// presentation space taken before a change of size draws into the new pixels.
TEST_F(Paint, PixelsAreMadeAtTheFirstDrawingAndFollowTheSize) {
    HWND hidden = make("hidden", HWND_DESKTOP, 0, 0, 0, 100, 80);
    WinSetWindowPos(hidden, NULLHANDLE, 10, 10, 120, 90, SWP_MOVE | SWP_SIZE);
    vdRunUntilIdle();
    const pm::Surface& unused = pm::peekWindow(hidden)->surface;
    EXPECT_TRUE(unused.px.empty());
    EXPECT_EQ(unused.cx, 120);
    EXPECT_EQ(unused.cy, 90);

    HWND w = make("w", HWND_DESKTOP, 0, 200, 100, 20, 10);
    HPS hps = WinGetPS(w);
    ASSERT_NE(hps, NULLHANDLE);
    EXPECT_EQ(pm::peekWindow(w)->surface.px.size(), 200u);
    WinSetWindowPos(w, NULLHANDLE, 0, 0, 40, 30, SWP_SIZE);
    RECTL all{0, 0, 40, 30};
    WinFillRect(hps, &all, CLR_RED);
    WinReleasePS(hps);
    EXPECT_EQ(pm::peekWindow(w)->surface.px.size(), 1200u);
    // The space keeps the clipping it was made with.
    EXPECT_EQ(pm::peekWindow(w)->surface.at(19, 9), 0xFF0000u);
    EXPECT_EQ(pm::peekWindow(w)->surface.at(20, 10), 0u);
}

TEST_F(Paint, HiddenWindowsAreNotPaintedAndShowingRepaints) {
    HWND w = make("w", HWND_DESKTOP, 0, 0, 0, 10, 10);
    WinInvalidateRect(w, nullptr, FALSE);
    vdRunUntilIdle();
    EXPECT_TRUE(okSequence({}, "hidden", {WM_PAINT}));
    WinShowWindow(w, TRUE);
    vdRunUntilIdle();
    WinShowWindow(w, FALSE);
    WinShowWindow(w, TRUE);
    vdRunUntilIdle();
    EXPECT_TRUE(okSequence({{"w", WM_PAINT}, {"w", WM_PAINT}}, "shown, shown again", {WM_PAINT}));
}

TEST_F(Paint, AChildLeftInvalidUnderAHiddenParentPaintsWhenTheParentShows) {
    HWND p = make("p", HWND_DESKTOP, WS_VISIBLE, 0, 0, 20, 20);
    HWND k = make("k", p, WS_VISIBLE, 2, 2, 5, 5);
    vdRunUntilIdle();
    log().clear();
    WinInvalidateRect(k, nullptr, FALSE);
    WinShowWindow(p, FALSE);
    vdRunUntilIdle(); // finds nothing to paint
    EXPECT_TRUE(okSequence({}, "hidden", {WM_PAINT}));
    WinShowWindow(p, TRUE);
    vdRunUntilIdle();
    EXPECT_TRUE(okSequence({{"p", WM_PAINT}, {"k", WM_PAINT}}, "shown", {WM_PAINT}));
}

// A menu item lit and the menu closed before the paint came: the next
// showing must paint, not bring back the old pixels.
TEST_F(Paint, AWindowHiddenWhileInvalidPaintsWhenShownAgain) {
    HWND w = make("w", HWND_DESKTOP, WS_VISIBLE, 0, 0, 10, 10);
    vdRunUntilIdle();
    log().clear();
    WinInvalidateRect(w, nullptr, FALSE);
    WinShowWindow(w, FALSE);
    vdRunUntilIdle(); // finds nothing to paint
    EXPECT_TRUE(okSequence({}, "hidden", {WM_PAINT}));
    WinShowWindow(w, TRUE);
    vdRunUntilIdle();
    EXPECT_TRUE(okSequence({{"w", WM_PAINT}}, "shown", {WM_PAINT}));
}

TEST_F(Paint, UpdateRectangleIsTheUnionOfInvalidations) {
    HWND w = make("w", HWND_DESKTOP, WS_VISIBLE, 0, 0, 100, 100);
    RECTL upd{};
    fillOnPaint(w, 0x000000, &upd);
    vdRunUntilIdle();
    RECTL a{10, 10, 20, 20}, b{30, 5, 40, 15}, outside{90, 90, 200, 200};
    WinInvalidateRect(w, &a, FALSE);
    WinInvalidateRect(w, &b, FALSE);
    WinInvalidateRect(w, &outside, FALSE); // cut to the window
    vdRunUntilIdle();
    EXPECT_EQ(upd.xLeft, 10);
    EXPECT_EQ(upd.yBottom, 5);
    EXPECT_EQ(upd.xRight, 100);
    EXPECT_EQ(upd.yTop, 100);
}

TEST_F(Paint, PixelsReachTheDesktopAndChildrenDrawClippedIntoTheirParent) {
    HWND top = make("top", HWND_DESKTOP, 0, 100, 100, 50, 50);
    HWND child = make("child", top, WS_VISIBLE, 10, 10, 10, 10);
    fillOnPaint(top, 0x0000FF);
    static const RECTL huge{-100, -100, 100, 100}; // the child draws far beyond itself
    fillOnPaint(child, 0xFF0000, nullptr, &huge);
    WinShowWindow(top, TRUE);
    vdRunUntilIdle();
    struct Probe {
        LONG x, y;
        ULONG color;
    } probes[] = {
        {115, 115, 0xFF0000}, {110, 110, 0xFF0000},
        {119, 119, 0xFF0000}, // child
        {120, 120, 0x0000FF}, {109, 115, 0x0000FF},
        {100, 100, 0x0000FF},                                 // parent around it
        {149, 149, 0x0000FF}, {150, 150, vdQueryPixel(0, 0)}, // desktop outside
    };
    for (auto& p : probes)
        EXPECT_EQ(vdQueryPixel(p.x, p.y), p.color) << p.x << "," << p.y;
    // Moving the top-level window moves its pixels without painting.
    log().clear();
    WinSetWindowPos(top, NULLHANDLE, 300, 300, 0, 0, SWP_MOVE);
    vdRunUntilIdle();
    EXPECT_TRUE(okSequence({}, "moved top-level window", {WM_PAINT}));
    EXPECT_EQ(vdQueryPixel(315, 315), 0xFF0000u);
}

TEST_F(Paint, GetPSDrawsAtOnceAndReleaseShowsIt) {
    HWND w = make("w", HWND_DESKTOP, WS_VISIBLE, 0, 0, 20, 20);
    vdRunUntilIdle();
    HPS hps = WinGetPS(w);
    ASSERT_NE(hps, NULLHANDLE);
    RECTL r{0, 0, 5, 5};
    EXPECT_TRUE(WinFillRect(hps, &r, 0x00FF00));
    EXPECT_TRUE(WinReleasePS(hps));
    EXPECT_EQ(vdQueryPixel(2, 2), 0x00FF00u);
    EXPECT_FALSE(WinReleasePS(hps));
    EXPECT_FALSE(WinEndPaint(hps));
}

TEST(Rectangles, IntersectAndFriends) {
    struct Case {
        RECTL a, b;
        BOOL meet;
        RECTL out;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, TRUE, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}}, // touching edges do not meet
        {{0, 0, 10, 10}, {2, 2, 3, 3}, TRUE, {2, 2, 3, 3}},
        {{0, 0, 0, 0}, {0, 0, 5, 5}, FALSE, {0, 0, 0, 0}},
    };
    for (auto& c : cases) {
        RECTL out{9, 9, 9, 9};
        EXPECT_EQ(WinIntersectRect(NULLHANDLE, &out, &c.a, &c.b), c.meet);
        EXPECT_TRUE(WinEqualRect(NULLHANDLE, &out, &c.out))
            << out.xLeft << "," << out.yBottom << "," << out.xRight << "," << out.yTop;
    }
    RECTL u;
    RECTL a{0, 0, 1, 1}, b{5, 5, 6, 6};
    EXPECT_TRUE(WinUnionRect(NULLHANDLE, &u, &a, &b));
    EXPECT_EQ(u.xRight, 6);
    POINTL in{0, 0}, edge{1, 0};
    EXPECT_TRUE(WinPtInRect(NULLHANDLE, &a, &in));
    EXPECT_FALSE(WinPtInRect(NULLHANDLE, &a, &edge));
}
TEST_F(Paint, RaisingAChildAlreadyOnTopPaintsNothing) {
    HWND top = make("top", HWND_DESKTOP, WS_VISIBLE, 0, 0, 50, 50);
    HWND a = make("a", top, WS_VISIBLE, 0, 0, 10, 10);
    HWND b = make("b", top, WS_VISIBLE, 5, 5, 10, 10);
    vdRunUntilIdle();
    log().clear();
    WinSetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    vdRunUntilIdle();
    EXPECT_TRUE(okSequence({}, "already on top", {WM_PAINT}));
    WinSetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    vdRunUntilIdle();
    EXPECT_TRUE(okSequence({{"a", WM_PAINT}}, "raised over its sibling", {WM_PAINT}));
}
} // namespace
