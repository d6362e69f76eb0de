// Gestures: which rows of the picture stroke or poke, which hand shows, and
// how long the host window holds the mouse.
#include "app/host.h"
#include "character/anime.h"
#include "character/touch.h"
#include "tests/support/program_state.h"
#include "virtual_session.h"

#include <pm/virtual.h>

#include <gtest/gtest.h>
#include <ostream>

namespace {

// The host's bottom left corner on the desktop. Neither value is zero, so a mapping that ignored
// the window's position would land in other rows: host row 93 is desktop row 143.
constexpr LONG HOST_X = 100, HOST_Y = 50;

class Gestures : public VirtualSession {
  protected:
    Gestures() : VirtualSession(800, 600) {}
    void SetUp() override {
        VirtualSession::SetUp();
        WinRegisterClass(hab, "Plain", WinDefWindowProc, 0, 4);
        // Hidden, as the host always is: the mapping still works.
        hwndHost = WinCreateWindow(HWND_DESKTOP, "Plain", "", 0, HOST_X, HOST_Y, 64, 120,
                                   NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
        hptrStroke = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 11);
        hptrPoke = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 10);
        // A null handle here would let the later pointer comparisons match for the wrong reason,
        // so the test stops at once.
        ASSERT_NE(hptrStroke, NULLHANDLE);
        ASSERT_NE(hptrPoke, NULLHANDLE);
        resetProgramState();
    }
    void TearDown() override {
        WinDestroyWindow(hwndHost);
        hwndHost = NULLHANDLE;
        hptrStroke = hptrPoke = NULLHANDLE;
        // These flags are globals that outlive the fixture. A test that ends in the middle of a
        // gesture must not leave it held for the next one.
        headHeld = chestHeld = FALSE;
        VirtualSession::TearDown();
    }
    // Takes host coordinates, counted from the bottom left as the platform does. They may be
    // negative or lie beyond the window.
    void pointAt(LONG x, LONG y) { vdMovePointer(HOST_X + x, HOST_Y + y); }
};

// One row of the host and the gesture a press there must start. Both flags false means that the
// press must do nothing.
struct Press {
    LONG y;
    bool head, chest;
};

// Case names print the values, not the bytes of the struct.
void PrintTo(const Press& p, std::ostream* os) {
    *os << "y " << p.y << (p.head ? " head" : "") << (p.chest ? " chest" : "");
}

class Bands : public Gestures, public ::testing::WithParamInterface<Press> {};

TEST_P(Bands, DecideWhatAPressDoes) {
    const Press& p = GetParam();
    pointAt(-500, p.y); // x does not matter, not even far off the picture
    onButton1Down(hwndHost);
    EXPECT_EQ(bool(headHeld), p.head);
    EXPECT_EQ(bool(chestHeld), p.chest);
    EXPECT_EQ(funiCount, p.chest ? 1 : 0) << "a press on the chest pokes once";
    // Only a press that starts a gesture may capture the mouse; on row 92 the capture must stay
    // empty.
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), (p.head || p.chest) ? hwndHost : NULLHANDLE);
    if (p.head) {

        EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), hptrStroke);
    }
    if (p.chest) {

        EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), hptrPoke);
    }
    // Called for the idle rows too, where there is nothing to release.
    onButton1Up();
    EXPECT_FALSE(headHeld || chestHeld);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
}

// Both edges of each band and the rows just outside: 93 to 119 strokes the head, 46 to 59 pokes
// the chest, and 60 to 92 between them does nothing.
INSTANTIATE_TEST_SUITE_P(Edges, Bands,
                         ::testing::Values(Press{93, true, false}, Press{92, false, false},
                                           Press{119, true, false}, Press{120, false, false},
                                           Press{46, false, true}, Press{59, false, true},
                                           Press{45, false, false}, Press{60, false, false},
                                           Press{-1, false, false}),
                         [](const ::testing::TestParamInfo<Press>& info) {
                             // Test names may not contain a minus sign, so row -1 gets a word
                             // instead.
                             return info.param.y < 0 ? std::string("BelowThePicture")
                                                     : "Row" + std::to_string(info.param.y);
                         });

TEST_F(Gestures, HoveringShowsTheOpenHandOverBothBandsAndPassesOnElsewhere) {
    pointAt(30, 50);
    EXPECT_TRUE(onMouseMove(hwndHost));
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), hptrStroke);
    pointAt(30, 100);
    EXPECT_TRUE(onMouseMove(hwndHost));
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), hptrStroke);
    pointAt(30, 70);
    // Row 70 lies between the bands. FALSE tells the caller that the move was not used.
    EXPECT_FALSE(onMouseMove(hwndHost));
    EXPECT_EQ(animeMode, MODE_IDLE);
}

TEST_F(Gestures, APokeIsOnePressAndASecondPressIsIgnored) {
    pointAt(30, 50);
    onButton1Down(hwndHost);
    // The pointer is now over the head band, but the poke goes on. A second press that counted
    // would set headHeld or raise funiCount to 2.
    pointAt(30, 100);
    EXPECT_TRUE(onMouseMove(hwndHost));
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), hptrPoke);
    onButton1Down(hwndHost); // a second press during the gesture
    EXPECT_TRUE(chestHeld);
    EXPECT_FALSE(headHeld);
    EXPECT_EQ(funiCount, 1);
    EXPECT_EQ(animeMode, MODE_FUNI);
}

TEST_F(Gestures, StrokingGoesOnFarFromTheCharacterUntilTheButtonComesUp) {
    pointAt(30, 100);
    onButton1Down(hwndHost);
    EXPECT_EQ(animeMode, MODE_IDLE); // the press alone is no stroke
    pointAt(700, -40);
    EXPECT_TRUE(onMouseMove(hwndHost));
    EXPECT_EQ(animeMode, MODE_NADE);
    // The first move starts the stroke with a full nadeSkip, and the next one takes one off.
    EXPECT_EQ(nadeSkip, NADE_SKIP);
    onMouseMove(hwndHost);
    EXPECT_EQ(nadeSkip, NADE_SKIP - 1);
    onButton1Up();
    // With the button up, the same point no longer strokes, so nadeSkip must keep its value.
    pointAt(700, -40);
    EXPECT_FALSE(onMouseMove(hwndHost));
    EXPECT_EQ(nadeSkip, NADE_SKIP - 1);
    onButton1Up(); // nothing held: nothing to release
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
}

} // namespace
