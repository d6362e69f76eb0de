// The host window: hidden but listed, moved together with the character, the
// popup menu only over the character, and the commands.
#include "host_fixture.h"

#include "l10n/langchoice.h"
#include "l10n/strings.h"

#include <cstdio>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

// The popup menu as the platform would load and show it, recorded. A link
// seam: these two definitions come before the program's library on the link
// line, so the linker takes them and leaves app/popup.cpp (which holds only
// these two) out of this binary. See docs/architecture.md.
namespace {
// These outlive a single test, so Host::SetUp puts them back before each one; a count left by an
// earlier test would spoil the exact numbers expected below.
int menuLoads = 0;
bool menuLoadable = true;
std::vector<POINTL> menuShown;
} // namespace

// The call is counted before the outcome is chosen, so a failed load counts too and a retry can be
// told from a handle that was kept. The handle has to differ from NULLHANDLE and match the one
// showPopupMenu expects.
HWND loadPopupMenu(HWND) {
    ++menuLoads;
    return menuLoadable ? HWND(0x7777) : NULLHANDLE;
}

// The checks run while the host handles the press, so a wrong owner or menu fails whichever test
// is running. Each call adds one point, which lets the tests count the menus as well as place
// them.
BOOL showPopupMenu(HWND hwndOwner, HWND hmenu, LONG x, LONG y) {
    EXPECT_EQ(hwndOwner, hwndHost);
    EXPECT_EQ(hmenu, HWND(0x7777));
    menuShown.push_back(POINTL{x, y});
    return TRUE;
}

namespace {

class Host : public HostFixture {
  protected:
    void SetUp() override {
        HostFixture::SetUp();
        menuLoads = 0;
        menuLoadable = true;
        menuShown.clear();
    }
};

TEST_F(Host, IsListedHiddenAndDrivesTheCharacterEveryTick) {
    ASSERT_EQ(vdTaskEntryCount(), 1u);
    char title[64];
    ASSERT_TRUE(vdTaskEntryTitle(0, title, sizeof title));
    EXPECT_STREQ(title, "perchkin");
    EXPECT_TRUE(vdTaskEntryHasIcon(0));
    EXPECT_FALSE(WinIsWindowVisible(hwndHost));
    EXPECT_EQ(WinQueryWindow(hwndCharacter, QW_OWNER), hwndHost);
    EXPECT_EQ(WinQueryWindow(hwndBalloon, QW_OWNER), hwndHost);
    EXPECT_EQ(pos(hwndCharacter).cx, 0); // not placed yet: no window is active
    // Five counts in 1000 ms means one tick every 200 ms, and they come although the character has
    // no window to sit on.
    vdRunFor(1000);
    EXPECT_EQ(animeCount, 5u);
}

TEST_F(Host, MovingTheHostMovesAndShowsTheCharacterButNeverTheHost) {
    // The host serves as a handle for the character: it takes the position and size and passes
    // them on, but must stay hidden itself even though SWP_SHOW is asked for.
    ASSERT_TRUE(WinSetWindowPos(hwndHost, HWND_TOP, 300, 200, 64, 120,
                                SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER));
    EXPECT_FALSE(WinIsWindowVisible(hwndHost));
    SWP host = pos(hwndHost), character = pos(hwndCharacter);
    EXPECT_EQ(host.x, 300);
    EXPECT_EQ(host.y, 200);
    EXPECT_EQ(host.cx, 64);
    EXPECT_EQ(character.x, 300);
    EXPECT_EQ(character.cy, 120);
    // What the user sees are the piece windows of the shape. The character's own window stays
    // invisible, so its visibility alone says nothing about whether the picture shows.
    EXPECT_TRUE(piecesVisible(hwndCharacter));
    EXPECT_FALSE(WinIsWindowVisible(hwndCharacter));
    // A point on the picture maps into the host window as a picture position.
    POINTL p{310, 300};
    // This holds because the host has the same lower-left corner as the character: 310 - 300 = 10
    // and 300 - 200 = 100.
    WinMapWindowPoints(HWND_DESKTOP, hwndHost, &p, 1);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 100);
    WinShowWindow(hwndHost, FALSE);
    EXPECT_FALSE(anyPieceVisible(hwndCharacter));
    EXPECT_FALSE(WinIsWindowVisible(hwndHost));
}

struct Click {
    LONG x, y;
    bool opens;
};

TEST_F(Host, ButtonTwoOpensTheMenuOnlyOnTheCharacterEdgesIncluded) {
    WinSetWindowPos(hwndHost, HWND_TOP, 300, 200, 64, 120, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    const Click clicks[] = {
        {300, 200, true},  {364, 320, true},  {364, 200, true},
        {300, 320, true},  {330, 260, true},  {365, 260, false},
        {299, 260, false}, {330, 321, false}, {330, 199, false},
    };
    // The character covers x 300 to 300 + 64 = 364 and y 200 to 200 + 120 = 320, with both ends
    // counted: 364 opens the menu, 365 and 299 do not. The message carries 0, 0, so the place has
    // to come from the pointer, which is why it is moved first.
    for (const Click& c : clicks) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        menuShown.clear();
        vdMovePointer(c.x, c.y);
        EXPECT_EQ(WinSendMsg(hwndHost, WM_BUTTON2DOWN, MPFROM2SHORT(0, 0), 0), MRESULT(0));
        ASSERT_EQ(menuShown.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_EQ(menuShown[0].x, c.x);
            EXPECT_EQ(menuShown[0].y, c.y);
        }
    }
    EXPECT_EQ(menuLoads, 1) << "the menu is loaded on first use and kept";
}

// A failed load must not be remembered as the menu. The second press therefore loads again, making
// two loads but one menu shown.
TEST_F(Host, AMenuThatCannotBeLoadedIsTriedAgainOnTheNextPress) {
    WinSetWindowPos(hwndHost, HWND_TOP, 300, 200, 64, 120, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    vdMovePointer(320, 250);
    menuLoadable = false;
    WinSendMsg(hwndHost, WM_BUTTON2DOWN, 0, 0);
    EXPECT_TRUE(menuShown.empty());
    menuLoadable = true;
    WinSendMsg(hwndHost, WM_BUTTON2DOWN, 0, 0);
    EXPECT_EQ(menuLoads, 2);
    EXPECT_EQ(menuShown.size(), 1u);
}

TEST_F(Host, ButtonTwoOnTheCharacterReachesTheHostThroughItsPieces) {
    WinSetWindowPos(hwndHost, HWND_TOP, 300, 200, 64, 120, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    PSHAPEINFO p = shape(hwndCharacter);
    ASSERT_GT(p->cRegion, 0u);
    // A piece's rectangle is relative to the character's corner, hence the 300 and 200 added
    // below. Its lower-left pixel belongs to the rectangle, so the pointer surely lies on a piece.
    const RECTL& r = p->aRegion[p->cRegion / 2].rcl;
    vdMovePointer(300 + r.xLeft, 200 + r.yBottom);
    // The button is pressed on the desktop, not sent to the host, so the message has to find its
    // own way from the piece under the pointer.
    vdPressButton(2);
    vdReleaseButton(2);
    vdRunUntilIdle();
    EXPECT_EQ(menuShown.size(), 1u);
}

class Languages : public Host {
  protected:
    std::string profile;
    void SetUp() override {
        Host::SetUp();
        const char* args[] = {"perchkin"};
        langLoad(PERCHKIN_BIN_DIR "/lang/", "", 1, args);
        ASSERT_GT(langGetCount(), 1);
        // The process id keeps test programs running side by side off each other's profile. A file
        // left behind is removed, since profileWritten would take it for a new one.
        profile = "/tmp/perchkin-host-" + std::to_string(getpid()) + ".ini";
        std::remove(profile.c_str());
        std::snprintf(profilePath, sizeof profilePath, "%s", profile.c_str());
    }
    void TearDown() override {
        langShutdown();
        std::remove(profile.c_str());
        Host::TearDown();
    }
    bool profileWritten() {
        FILE* f = std::fopen(profile.c_str(), "r");
        if (f) std::fclose(f);
        return f != nullptr;
    }
};

TEST_F(Languages, ALanguageCommandSwitchesAndStoresTheChoice) {
    // The highest command that still names a language. With three languages the indexes are 0 to
    // 2, so IDM_LANG_FIRST + 2 is accepted and IDM_LANG_FIRST + 3 is the first one ignored in the
    // next test.
    LONG last = langGetCount() - 1;
    WinSendMsg(hwndHost, WM_COMMAND, MPFROMSHORT(IDM_LANG_FIRST + last), 0);
    EXPECT_EQ(langCurrent, last);
    EXPECT_TRUE(profileWritten());
}

TEST_F(Languages, CommandsBeyondTheLastLanguageAreIgnored) {
    LONG before = langCurrent;
    ULONG generation = langGeneration;
    for (ULONG cmd :
         {ULONG(IDM_LANG_FIRST + langGetCount()), ULONG(IDM_LANG_FIRST + langGetCount() + 7),
          ULONG(299), ULONG(31), ULONG(36)}) {
        SCOPED_TRACE(cmd);
        EXPECT_EQ(WinSendMsg(hwndHost, WM_COMMAND, MPFROMSHORT(cmd), 0), MRESULT(0));
        EXPECT_EQ(langCurrent, before);
        EXPECT_EQ(langGeneration, generation);
        EXPECT_FALSE(profileWritten());
    }
}

TEST_F(Host, ExitHidesBothShapedWindowsAndEndsTheLoop) {
    ULONG editor = vdCreateForeign("Editor", 200, 150, 600, 400);
    vdActivate(editor);
    vdRunFor(200);
    // Without this the checks after Exit would also pass for a character that had never been
    // shown.
    ASSERT_TRUE(piecesVisible(hwndCharacter));
    WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(IDM_EXIT), 0);
    ASSERT_TRUE(runLoop()) << "no WM_QUIT within 10 s of the desktop's clock after Exit";
    EXPECT_FALSE(anyPieceVisible(hwndCharacter));
    EXPECT_FALSE(anyPieceVisible(hwndBalloon));
}

// Presses as fast as users make them: every second one within the
// double-click time comes as a double click, and still counts as a press.
struct Pace {
    // Becomes part of the test's name, so it must be unique among the paces and made of letters
    // and digits.
    const char* name;
    ULONG msApart;
};

// GoogleTest finds this by the type of its argument, so it must stay in the namespace of Pace.
void PrintTo(const Pace& p, std::ostream* os) { *os << p.msApart << " ms apart"; }

class FastHands : public Host, public ::testing::WithParamInterface<Pace> {
  protected:
    // Perched on an editor: the picture's lower-left corner.
    static constexpr LONG X0 = 200 + (600 - 64) * 20 / 100, Y0 = 150 + 400 - 28;
    void SetUp() override {
        Host::SetUp();
        vdActivate(vdCreateForeign("Editor", 200, 150, 600, 400));
        vdRunFor(200);
        // The corner works out as 200 + 536 * 20 / 100 = 307, rounded down, and 150 + 400 - 28 =
        // 522. The tests press at offsets from it, so a character sitting elsewhere must stop them
        // here.
        ASSERT_EQ(pos(hwndCharacter).x, X0);
        ASSERT_EQ(pos(hwndCharacter).y, Y0);
    }
};

TEST_P(FastHands, EveryPokeCountsUntilTheLongReaction) {
    // The first FUNI_LIMIT pokes each raise the count by one and keep MODE_FUNI; the one after
    // them brings MODE_PSYU. At 600 ms apart the count has to survive several ticks between pokes.
    for (int poke = 1; poke <= FUNI_LIMIT + 1; ++poke) {
        SCOPED_TRACE(poke);
        vdClick(X0 + 32, Y0 + 52, 1);
        vdRunFor(GetParam().msApart);
        if (poke <= FUNI_LIMIT) {
            ASSERT_EQ(animeMode, MODE_FUNI);
            ASSERT_EQ(funiCount, LONG(poke)) << "a poke was lost";
        }
    }
    EXPECT_EQ(animeMode, MODE_PSYU);
}

TEST_P(FastHands, AStrokeRightAfterAClickStrokes) {
    // Height decides what a press does: 105 above the lower edge takes hold of the head, while 52,
    // used in the test above, is a poke.
    vdClick(X0 + 32, Y0 + 105, 1);
    vdRunFor(GetParam().msApart);
    vdPressButton(1);
    vdRunUntilIdle();
    EXPECT_TRUE(headHeld);
    for (int move = 0; move < 4; ++move) {
        // Swings between X0 + 28 and X0 + 36, each move handled before the next is made, so that
        // the program sees four separate moves.
        vdMovePointer(X0 + 28 + 8 * (move % 2), Y0 + 105);
        vdRunUntilIdle();
    }
    vdReleaseButton(1);
    vdRunUntilIdle();
    EXPECT_EQ(animeMode, MODE_NADE);
    EXPECT_FALSE(headHeld);
}

INSTANTIATE_TEST_SUITE_P(Paces, FastHands,
                         ::testing::Values(Pace{"Fast", 100}, Pace{"Quick", 300}, Pace{"Slow", 600}),
                         [](const ::testing::TestParamInfo<Pace>& info) { return info.param.name; });

// The window it sits on moves or changes its size: the character follows in
// the same step as the desktop's notice, with one move, not at the next
// tick; a tick that finds nothing changed moves nothing.
TEST_F(Host, FollowsItsWindowAtTheDesktopsNoticeWithOneMove) {
    ULONG editor = vdCreateForeign("Editor", 200, 150, 600, 400);
    vdActivate(editor);
    vdRunFor(200);
    ASSERT_EQ(pos(hwndCharacter).x, 200 + (600 - 64) * 20 / 100);
    struct Step {
        LONG x, y, cx;
    };
    // Each step changes one thing from the one before: x, then y, then the width. The last gives x
    // = 260 + 336 * 20 / 100 = 327 and y = 100 + 400 - 28 = 472.
    for (Step s : {Step{260, 150, 600}, Step{260, 100, 600}, Step{260, 100, 400}}) {
        // Packs the step into one number for the failure message: 260, 150, 600 becomes 2602100.
        SCOPED_TRACE(s.x * 10000 + s.y * 10 + s.cx);
        ULONG batches = vdBatchCount(), now = vdNow();
        ASSERT_TRUE(vdMoveForeign(editor, s.x, s.y));
        ASSERT_TRUE(vdSizeForeign(editor, s.cx, 400));
        vdRunUntilIdle();
        // The clock has not moved, so no tick can have done the following.
        EXPECT_EQ(vdNow(), now);
        EXPECT_EQ(pos(hwndCharacter).x, s.x + (s.cx - 64) * 20 / 100);
        EXPECT_EQ(pos(hwndCharacter).y, s.y + 400 - 28);
        EXPECT_EQ(vdBatchCount() - batches, 1u) << "one move for the notices";
        batches = vdBatchCount();
        vdRunFor(400);
        EXPECT_EQ(vdBatchCount(), batches) << "ticks that change nothing moved it";
    }
}

TEST_F(Host, ClosingFromTheTaskListEndsTheLoop) {
    ASSERT_TRUE(vdTaskEntryClose(0));
    // Taken before the loop runs, because waiting for messages moves the desktop's clock on.
    const ULONG closed = vdNow();
    ASSERT_TRUE(runLoop()) << "no WM_QUIT within 10 s of the desktop's clock after Close in the task list";
    // Closing ends the loop at once, not at some later tick of the host's timer.
    EXPECT_LT(vdNow() - closed, 100u);
}

TEST_F(Host, DestroyingTwiceIsHarmless) {
    destroyAll(hab);
    EXPECT_EQ(hwndHost, NULLHANDLE);
    EXPECT_EQ(hwndCharacter, NULLHANDLE);
    EXPECT_EQ(hwndBalloon, NULLHANDLE);
    EXPECT_EQ(framePS, NULLHANDLE);
    EXPECT_EQ(hptrStroke, NULLHANDLE);
    EXPECT_EQ(vdTaskEntryCount(), 0u);
    // The handles are already cleared here, and TearDown calls destroyAll once more, so it has to
    // cope with having nothing left to destroy.
    destroyAll(hab);
}

} // namespace
