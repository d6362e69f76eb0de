// Positions: WM_ADJUSTWINDOWPOS and the SWP it leaves, one display
// transaction per call, stacking, visibility and coordinate mapping.
#include "msg_seq.h"

using namespace seq;

namespace {
// Moves, sizes, stacks and shows windows through WinSetWindowPos, WinSetMultWindowPos and
// WinShowWindow, then compares three things: the messages the window procedure received, the
// position stored afterwards, and the batches recorded by the virtual display. A test that wants
// to act inside a message puts a lambda in handlers() under the window's handle. Tests that count
// batches call vdResetRecord() after creating their windows, so that setup is not counted.
class Positions : public Fixture {};

// WinSetWindowPos(move, size, show) on a window whose procedure changes the SWP
const std::vector<Expect> setPosAdjusted = {
    {"w", WM_ADJUSTWINDOWPOS},
    {"w", WM_SHOW, Mp1, TRUE},
    {"w", WM_WINDOWPOSCHANGED},
    {"w", WM_SIZE, Mp1 | Mp2, uintptr_t(MPFROM2SHORT(0, 0)), uintptr_t(MPFROM2SHORT(64, 120))},
};

TEST_F(Positions, AdjustWindowPosMayChangeWhatIsApplied) {
    HWND w = make("w");
    handlers()[w] = [](HWND, ULONG m, MPARAM mp1, MPARAM, MRESULT&) {
        if (m != WM_ADJUSTWINDOWPOS) return false;
        auto* swp = static_cast<PSWP>(mp1);
        // mp1 points to the SWP that is about to be applied. It still holds the requested 10 here,
        // and writing to it changes the outcome in place.
        EXPECT_EQ(swp->cx, 10);
        swp->cx = 64; // a fixed size, whatever was asked
        swp->cy = 120;
        swp->x += 1;
        // This handler returns true after its edit while the one in the next test returns false.
        // The edited SWP is applied either way.
        return true;
    };
    ASSERT_TRUE(WinSetWindowPos(w, HWND_TOP, 100, 200, 10, 10, SWP_MOVE | SWP_SIZE | SWP_SHOW));
    // The WM_SIZE entry expects old size 0 by 0 and new size 64 by 120, so the message must carry
    // the adjusted size and not the requested 10 by 10.
    EXPECT_TRUE(okSequence(setPosAdjusted, "set pos with adjust",
                           {WM_ADJUSTWINDOWPOS, WM_SHOW, WM_WINDOWPOSCHANGED, WM_SIZE}));
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(w, &swp));
    // x was requested as 100 and the handler added 1, which gives 101. y was not touched and stays
    // 200.
    EXPECT_EQ(swp.x, 101);
    EXPECT_EQ(swp.y, 200);
    EXPECT_EQ(swp.cx, 64);
    EXPECT_EQ(swp.cy, 120);
    EXPECT_TRUE(swp.fl & SWP_SHOW);
}

TEST_F(Positions, HidingInAdjustKeepsTheWindowHiddenButMoved) {
    // The host window's trick: it moves as asked but always stays hidden.
    HWND w = make("w");
    // Swapping SWP_SHOW for SWP_HIDE leaves the move and size flags set, so the new position is
    // still stored, which the x of 7 below confirms.
    handlers()[w] = [](HWND, ULONG m, MPARAM mp1, MPARAM, MRESULT&) {
        if (m == WM_ADJUSTWINDOWPOS)
            static_cast<PSWP>(mp1)->fl = (static_cast<PSWP>(mp1)->fl & ~SWP_SHOW) | SWP_HIDE;
        return false;
    };
    vdResetRecord();
    WinSetWindowPos(w, HWND_TOP, 7, 8, 64, 120, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
    EXPECT_FALSE(WinIsWindowVisible(w));
    SWP swp;
    WinQueryWindowPos(w, &swp);
    EXPECT_EQ(swp.x, 7);
    EXPECT_EQ(vdBatchCount(), 0u); // a hidden window needs nothing from the display
}

TEST_F(Positions, ABatchOfHundredIsOneTransactionAndNoChangeIsNone) {
    std::vector<HWND> w;
    for (int i = 0; i < 100; ++i)
        w.push_back(make("r"));
    std::vector<SWP> swp(100);
    // The initializer follows the field order of SWP: flags, cy, cx, y, x. Size therefore comes
    // before position, and window 3 becomes 5 by 5 at (15, 15).
    for (int i = 0; i < 100; ++i)
        swp[i] = SWP{
            SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER, 5, 5, i * 5, i * 5, HWND_TOP, w[i], 0, 0};
    vdResetRecord();
    ASSERT_TRUE(WinSetMultWindowPos(hab, swp.data(), ULONG(swp.size())));
    EXPECT_EQ(vdBatchCount(), 1u);
    EXPECT_EQ(vdLastBatchSize(), 100u);
    // The same positions again, without a z-order request: nothing to do.
    for (auto& s : swp)
        s.fl = SWP_MOVE | SWP_SIZE | SWP_SHOW;
    vdResetRecord();
    // The flags still ask for move, size and show, but the values equal the stored ones. The call
    // has to succeed without opening a batch.
    ASSERT_TRUE(WinSetMultWindowPos(hab, swp.data(), ULONG(swp.size())));
    EXPECT_EQ(vdBatchCount(), 0u);
    // Moving them all is again one transaction.
    for (auto& s : swp)
        s.x += 1;
    ASSERT_TRUE(WinSetMultWindowPos(hab, swp.data(), ULONG(swp.size())));
    // There was no reset since the call that made no batch, so this count of 1 comes from the move
    // alone.
    EXPECT_EQ(vdBatchCount(), 1u);
    EXPECT_EQ(vdWindowsTouched(), 100u);
}

TEST_F(Positions, ABatchWithAStaleHandleStillMovesTheOthers) {
    HWND a = make("a"), gone = make("gone");
    WinDestroyWindow(gone);
    // The dead handle comes first on purpose: the call must carry on past it to reach a.
    SWP swp[2] = {{SWP_MOVE, 0, 0, 3, 4, 0, gone, 0, 0}, {SWP_MOVE, 0, 0, 3, 4, 0, a, 0, 0}};
    // FALSE here means that at least one entry failed, not that nothing was moved.
    EXPECT_FALSE(WinSetMultWindowPos(hab, swp, 2));
    SWP q;
    WinQueryWindowPos(a, &q);
    // y precedes x in SWP, so the pair 3, 4 above means y = 3 and x = 4.
    EXPECT_EQ(q.x, 4);
}

TEST_F(Positions, ZOrderAmongSiblings) {
    HWND parent = make("parent");
    HWND a = make("a", parent), b = make("b", parent), c = make("c", parent); // c on top
    // Walks the siblings from the topmost down, following QW_NEXT until it yields a null handle,
    // so the vector lists them front to back.
    auto order = [&] {
        std::vector<HWND> v;
        for (HWND h = WinQueryWindow(parent, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT))
            v.push_back(h);
        return v;
    };
    EXPECT_EQ(order(), (std::vector<HWND>{c, b, a}));
    WinSetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    EXPECT_EQ(order(), (std::vector<HWND>{a, c, b}));
    WinSetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER);
    EXPECT_EQ(order(), (std::vector<HWND>{c, b, a}));
    // A sibling's handle as the second argument places the window directly below that sibling.
    // Taking c out of {c, b, a} leaves {b, a}, and putting it after a gives {b, a, c}.
    WinSetWindowPos(c, a, 0, 0, 0, 0, SWP_ZORDER); // behind a
    EXPECT_EQ(order(), (std::vector<HWND>{b, a, c}));
    SWP swp;
    WinQueryWindowPos(a, &swp);
    // The query names the sibling directly above: in {b, a, c} window a lies behind b.
    EXPECT_EQ(swp.hwndInsertBehind, b);
}

TEST_F(Positions, ShowWindowGoesThroughAdjustWindowPos) {
    HWND w = make("w");
    // Showing and hiding each run the full adjust, show, changed sequence, so a procedure that
    // edits the SWP has its say here as well.
    WinShowWindow(w, TRUE);
    WinShowWindow(w, FALSE);
    EXPECT_TRUE(okSequence({{"w", WM_ADJUSTWINDOWPOS},
                            {"w", WM_SHOW, Mp1, TRUE},
                            {"w", WM_WINDOWPOSCHANGED},
                            {"w", WM_ADJUSTWINDOWPOS},
                            {"w", WM_SHOW, Mp1, FALSE},
                            {"w", WM_WINDOWPOSCHANGED}},
                           "show, hide", {WM_ADJUSTWINDOWPOS, WM_SHOW, WM_WINDOWPOSCHANGED}));
}

TEST_F(Positions, QueriesAndMappingUseStoredPositionsEvenWhenHidden) {
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(HWND_DESKTOP, &swp));
    EXPECT_EQ(swp.cx, kScreenCx);
    EXPECT_EQ(swp.cy, kScreenCy);
    HWND top = make("top", HWND_DESKTOP, 0, 100, 50, 64, 120);
    HWND child = make("child", top, WS_VISIBLE, 10, 20, 5, 5);
    EXPECT_FALSE(WinIsWindowVisible(child)); // its parent is hidden
    POINTL pts[2] = {{110, 70}, {0, 0}};
    // Mapping subtracts the origin of top, (100, 50), from (110, 70) and gives (10, 20). The count
    // of 1 leaves the second point alone.
    ASSERT_TRUE(WinMapWindowPoints(HWND_DESKTOP, top, pts, 1));
    EXPECT_EQ(pts[0].x, 10);
    EXPECT_EQ(pts[0].y, 20);
    // Going outward adds the origins of both levels: 10 + 100 = 110 and 20 + 50 = 70.
    ASSERT_TRUE(WinMapWindowPoints(child, HWND_DESKTOP, pts + 1, 1));
    EXPECT_EQ(pts[1].x, 110);
    EXPECT_EQ(pts[1].y, 70);
    RECTL r;
    // The rectangle is in the window's own coordinates, so its right and top edges equal the width
    // and height wherever the window stands.
    ASSERT_TRUE(WinQueryWindowRect(top, &r));
    EXPECT_EQ(r.xRight, 64);
    EXPECT_EQ(r.yTop, 120);
    WinShowWindow(top, TRUE);
    EXPECT_TRUE(WinIsWindowVisible(child));
    EXPECT_TRUE(WinIsWindowShowing(child));
}

// The display learns of top-level windows only; children live in their parent's pixels.
TEST_F(Positions, OnlyTopLevelWindowsReachTheDisplay) {
    HWND top = make("top", HWND_DESKTOP, WS_VISIBLE, 0, 0, 100, 100);
    HWND child = make("child", top, WS_VISIBLE, 0, 0, 10, 10);
    vdResetRecord();
    WinSetWindowPos(child, HWND_TOP, 5, 5, 20, 20, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
    EXPECT_EQ(vdBatchCount(), 0u);
    // The zero size is ignored because SWP_SIZE is not set.
    WinSetWindowPos(top, HWND_TOP, 5, 5, 0, 0, SWP_MOVE);
    EXPECT_EQ(vdBatchCount(), 1u);
    WinShowWindow(top, FALSE);
    WinShowWindow(top, FALSE);
    EXPECT_EQ(vdBatchCount(), 2u); // hidden once
}
TEST_F(Positions, RaisingAHiddenWindowTakesEffectWhenItShows) {
    // Both windows cover the same area, so the one that receives the pointer message at (50, 50)
    // shows which is on top.
    HWND below = make("below", HWND_DESKTOP, 0, 0, 0, 100, 100);
    HWND above = make("above", HWND_DESKTOP, WS_VISIBLE, 0, 0, 100, 100);
    vdResetRecord();
    WinSetWindowPos(below, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    EXPECT_EQ(vdBatchCount(), 0u); // hidden: nothing for the display yet
    WinShowWindow(below, TRUE);
    // Messages caused by showing the window are run off before the log is cleared, so that only
    // the pointer move is left to compare.
    vdRunUntilIdle();
    log().clear();
    vdMovePointer(50, 50);
    vdRunUntilIdle();
    EXPECT_TRUE(okSequence({{"below", WM_MOUSEMOVE}}, "raised while hidden", {WM_MOUSEMOVE}));
    (void)above;
}
} // namespace
