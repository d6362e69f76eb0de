// Perching on the active window of a virtual desktop: where the character
// sits, when a window does not qualify, and that an unchanged desktop costs
// no window call at all (the display's transaction record shows every one).
#include "app/host.h"
#include "balloon/balloon.h"
#include "character/perch.h"
#include "character/pictures.h"
#include "settings/dialogs.h"
#include "settings/profile.h"
#include "settings/unilabel.h"
#include "shapewin/shapewin.h"
#include "tests/support/program_state.h"
#include "virtual_session.h"

#include <pm/dlg.h>
#include <pm/virtual.h>

#include <gtest/gtest.h>
#include <ostream>

namespace {

constexpr LONG SCREEN_CX = 1024, SCREEN_CY = 768;

class Perching : public VirtualSession {
  protected:
    Perching() : VirtualSession(SCREEN_CX, SCREEN_CY) {}
    void SetUp() override {
        VirtualSession::SetUp();
        resetProgramState(); // each test is a new session, without classes
        ASSERT_TRUE(loadPictures(hab));
        ASSERT_TRUE(createAll(hab));
    }
    void TearDown() override {
        destroyAll(hab);
        freePictures();
        VirtualSession::TearDown();
        resetProgramState();
    }
    ULONG window(LONG x, LONG y, LONG cx, LONG cy, bool activate = true) {
        ULONG id = vdCreateForeign("Window", x, y, cx, cy);
        if (activate) vdActivate(id);
        return id;
    }
    static SWP pos(HWND hwnd) {
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        return swp;
    }
    static bool characterShown() { return WinIsWindowVisible(hwndCharacter) || pieceVisible(); }
    static bool pieceVisible() {
        // The character window itself never shows; its pieces do.
        SWP swp = pos(hwndCharacter);
        POINTL p{swp.x + 32, swp.y + 100};
        HWND hit = WinWindowFromPoint(HWND_DESKTOP, &p, TRUE);
        return hit && hit != hwndCharacter && WinQueryWindow(hit, QW_OWNER) == hwndHost;
    }
};

struct Placement {
    LONG ratio, x, cx; // window left edge and width
    LONG expectX;
};

// Case names print the values, not the bytes of the struct.
void PrintTo(const Placement& p, std::ostream* os) {
    *os << "ratio " << p.ratio << " window " << p.x << "+" << p.cx << " -> " << p.expectX;
}

class Ratios : public Perching, public ::testing::WithParamInterface<Placement> {};

TEST_P(Ratios, PutTheCharacterAlongTheTopEdge) {
    const Placement& p = GetParam();
    posRatio = p.ratio;
    window(p.x, 200, p.cx, 300);
    perch();
    SWP host = pos(hwndHost), character = pos(hwndCharacter);
    EXPECT_EQ(host.x, p.expectX);
    EXPECT_EQ(host.y, 200 + 300 - 28);
    EXPECT_EQ(host.cx, 64);
    EXPECT_EQ(host.cy, 120);
    EXPECT_EQ(character.x, host.x);
    EXPECT_EQ(character.y, host.y);
    EXPECT_FALSE(WinIsWindowVisible(hwndHost));
    EXPECT_TRUE(pieceVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Ratios,
    ::testing::Values(Placement{0, 100, 864, 100}, Placement{20, 100, 864, 260},
                      Placement{100, 100, 864, 900}, Placement{100, 300, 64, 300},
                      Placement{50, 300, 40, 300}, Placement{100, 300, 65, 301},
                      // the profile's value is used as stored: far off the screen, without overflow
                      Placement{2000000000, 0, 900, 1 << 24}),
    [](const ::testing::TestParamInfo<Placement>& info) {
        return "Ratio" + std::to_string(info.param.ratio) + "Width" + std::to_string(info.param.cx);
    });

TEST_F(Perching, RoomAboveTheWindowDecides) {
    // The character's top would touch the screen's top at 92 pixels.
    ULONG low = window(100, 300, 400, SCREEN_CY - 93 - 300);
    perch();
    EXPECT_TRUE(perchShown);
    EXPECT_EQ(pos(hwndHost).y + 120, SCREEN_CY - 1);
    vdDestroyForeign(low);
    vdRunUntilIdle();
    window(100, 300, 400, SCREEN_CY - 92 - 300);
    perch();
    EXPECT_FALSE(perchShown);
    EXPECT_FALSE(pieceVisible());
}

TEST_F(Perching, AMaximisedWindowIsNoPlaceToSit) {
    window(0, 0, SCREEN_CX, SCREEN_CY);
    perch();
    EXPECT_FALSE(perchShown);
    EXPECT_FALSE(pieceVisible());
}

TEST_F(Perching, StaysWithTheLastWindowAndFollowsItWhileTheActiveOneDoesNotQualify) {
    ULONG a = window(100, 100, 400, 300);
    perch();
    SWP first = pos(hwndHost);
    // B reaches the screen's top: active, but unsuitable, and A still shows.
    window(600, 400, 300, SCREEN_CY - 400);
    vdResetRecord();
    perch();
    EXPECT_EQ(vdBatchCount(), 0u) << "the character stands right above A already";
    perch();
    EXPECT_EQ(vdBatchCount(), 0u);
    EXPECT_EQ(pos(hwndHost).x, first.x);
    // A moves while B stays active: the character goes with A, never left
    // standing where A was.
    vdMoveForeign(a, 150, 120);
    perch();
    EXPECT_EQ(vdBatchCount(), 1u);
    EXPECT_EQ(pos(hwndHost).x, 150 + 336 * 20 / 100);
    EXPECT_EQ(pos(hwndHost).y, 120 + 300 - 28);
    EXPECT_TRUE(pieceVisible());
    // No window active at all (another client named the root): the same.
    vdActivate(0);
    vdMoveForeign(a, 200, 140);
    perch();
    EXPECT_EQ(pos(hwndHost).x, 200 + 336 * 20 / 100);
    EXPECT_EQ(pos(hwndHost).y, 140 + 300 - 28);
    // Back on A: it follows as the active window.
    vdActivate(a);
    vdMoveForeign(a, 150, 120);
    perch();
    EXPECT_EQ(pos(hwndHost).x, 150 + 336 * 20 / 100);
    EXPECT_EQ(pos(hwndHost).y, 120 + 300 - 28);
}

// The character and its balloon stand right above the window sat on: a
// window that stays above it (always on top, say) covers them as it covers
// that window's title bar.
TEST_F(Perching, StandsRightAboveItsWindowSoThatWindowsAboveItCoverIt) {
    ULONG a = window(100, 100, 400, 300);
    // Head at (199, 472); the balloon beside it from x 231, y 388.
    window(150, 380, 200, 200, false);
    vdActivate(a); // active, and left below the window on top
    useMsg = 1;
    perch();
    balloonShow();
    const POINTL head{199, 472}, balloon{300, 440}, plain{160, 472};
    const ULONG cover = vdQueryPixel(plain.x, plain.y);
    EXPECT_EQ(vdQueryPixel(head.x, head.y), cover) << "the window on top covers the head";
    EXPECT_EQ(vdQueryPixel(balloon.x, balloon.y), cover) << "and the balloon";

    // A is raised over the character: once on top again, it stays there
    // without another call.
    vdRaiseForeign(a);
    vdResetRecord();
    perch();
    EXPECT_GE(vdBatchCount(), 1u);
    vdResetRecord();
    perch();
    EXPECT_EQ(vdBatchCount(), 0u);
    EXPECT_NE(vdQueryPixel(head.x, head.y), cover);
    EXPECT_NE(vdQueryPixel(balloon.x, balloon.y), cover);
    EXPECT_EQ(vdQueryPixel(plain.x, plain.y), cover) << "the other window still shows beside them";
}

// The window sat on was raised over the character, and the balloon shown
// again went right above it: the balloon there is no sign that the
// character stands in place.
TEST_F(Perching, GoesBackOverItsWindowThoughTheBalloonLiesRightAboveIt) {
    ULONG a = window(100, 100, 400, 300);
    useMsg = 1;
    perch();
    balloonShow();
    vdRaiseForeign(a);
    WinSetWindowPos(hwndBalloon, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    ASSERT_TRUE(ShpIsPartOf(hwndBalloon, WinQueryWindow(vdForeignWindow(a), QW_PREV)));
    perch();
    HWND above = WinQueryWindow(vdForeignWindow(a), QW_PREV);
    EXPECT_TRUE(above == hwndHost || ShpIsPartOf(hwndCharacter, above)) << "still under the window it sits on";
}

// A dialog of ours is the active window: the character stands over it,
// legs and all, whatever hidden windows of ours lie above it in the order.
TEST_F(Perching, StandsOverADialogOfOursThoughHiddenWindowsLieAboveIt) {
    window(100, 100, 400, 300);
    perch();
    uniTextRegister(hab);
    HWND dlg = WinLoadDlg(HWND_DESKTOP, NULLHANDLE, aboutDlgProc, NULLHANDLE, IDD_ABOUT, nullptr);
    ASSERT_TRUE(dlg);
    WinSetWindowPos(dlg, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
    vdRunUntilIdle();
    ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), dlg);
    // The balloon, hidden, went to the top on the last move of the character.
    WinSetWindowPos(hwndBalloon, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    perch();
    EXPECT_EQ(perchTarget, dlg);
    SWP host = pos(hwndHost);
    int legs = 0; // the character's points within its bottom 28 rows, over the dialog
    for (LONG y = host.y; y < host.y + 28; y += 2)
        for (LONG x = host.x; x < host.x + host.cx; x += 2) {
            POINTL p{x, y};
            HWND hit = WinWindowFromPoint(HWND_DESKTOP, &p, TRUE);
            legs += hit && WinQueryWindow(hit, QW_OWNER) == hwndHost;
        }
    EXPECT_GT(legs, 0) << "the dialog covers the legs";
    WinDestroyWindow(dlg);
}

TEST_F(Perching, HidesOnceWhenNothingQualifiesAndThenMakesNoWindowCalls) {
    ULONG a = window(100, 100, 400, 300);
    perch();
    ASSERT_TRUE(perchShown);
    vdMinimizeForeign(a, TRUE);
    vdResetRecord();
    perch();
    EXPECT_FALSE(perchShown);
    EXPECT_FALSE(pieceVisible());
    EXPECT_EQ(vdBatchCount(), 1u);
    for (int i = 0; i < 10; ++i)
        perch();
    EXPECT_EQ(vdBatchCount(), 1u);
    EXPECT_EQ(perchTarget, NULLHANDLE);
    vdMinimizeForeign(a, FALSE);
    perch();
    EXPECT_TRUE(pieceVisible());
}

TEST_F(Perching, FollowsTheActiveWindowAndDoesNothingWhileItStaysPut) {
    ULONG a = window(100, 100, 400, 300);
    perch();
    vdResetRecord();
    for (int i = 0; i < 10; ++i)
        perch();
    EXPECT_EQ(vdBatchCount(), 0u);
    EXPECT_EQ(vdPresentCount(), 0u);
    vdMoveForeign(a, 200, 150);
    perch();
    EXPECT_EQ(vdBatchCount(), 1u) << "all pieces move in one transaction";
    EXPECT_EQ(pos(hwndHost).x, 200 + 336 * 20 / 100);
    ULONG b = window(500, 50, 300, 200);
    perch();
    EXPECT_EQ(perchTarget, vdForeignWindow(b));
    EXPECT_EQ(pos(hwndHost).x, 500 + 236 * 20 / 100);
    // Running the real timer over an unchanged desktop: still nothing.
    vdResetRecord();
    vdRunFor(2000);
    EXPECT_EQ(vdBatchCount(), 0u);
}

TEST_F(Perching, AVanishedWindowHidesTheCharacter) {
    ULONG a = window(100, 100, 400, 300);
    perch();
    vdDestroyForeign(a);
    vdRunUntilIdle();
    perch();
    EXPECT_FALSE(perchShown);
    EXPECT_FALSE(pieceVisible());
}

} // namespace
