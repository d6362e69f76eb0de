// What the balloon says at each step of a reaction, and where it stands.
#include "balloon_fixture.h"

namespace {

// Each second line has its own number of lines, so a step's lines tell
// which texts it printed.
const char* const kTexts = "B_NADE=n\n"
                           "B_FUNI=f\n"
                           "B_PSYU=p\n"
                           "B_NADE1=mmmmmmmmmmm\n"
                           "B_NADE2=mmmmmmmmmmm mmmmmmmmmmm\n"
                           "B_NADE3=mmmmmmmmmmm mmmmmmmmmmm mmmmmmmmmmm\n"
                           "B_NADE4=mmmmmmmmmmm mmmmmmmmmmm mmmmmmmmmmm mmmmmmmmmmm\n"
                           "B_FUNI1=mmmmmmmmmmm\n"
                           "B_FUNI2=mmmmmmmmmmm mmmmmmmmmmm\n"
                           "B_FUNI3=mmmmmmmmmmm mmmmmmmmmmm mmmmmmmmmmm\n"
                           "B_FUNI4=mmmmmmmmmmm mmmmmmmmmmm mmmmmmmmmmm mmmmmmmmmmm\n";

class Messages : public BalloonFixture {
  protected:
    void SetUp() override {
        BalloonFixture::SetUp();
        useLanguage(kTexts);
        placeCharacter(100, 300);
        received.clear();
    }
    static void placeCharacter(LONG x, LONG y) {
        WinSetWindowPos(hwndCharacter, HWND_TOP, x, y, 64, 120, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    }
    // Lines drawn since the area was last cleared (no scrolling in these cases).
    static LONG lines() { return (94 - ptlBalloonPen.y) / 15; }
    static SWP balloonPos() {
        SWP swp{};
        WinQueryWindowPos(hwndBalloon, &swp);
        return swp;
    }
    // Runs a step on a cleared area: how many prints, how many lines.
    static std::pair<ULONG, LONG> step(void (*fn)(void)) {
        balloonClear();
        received.clear();
        fn();
        return {updates(), lines()};
    }
};

} // namespace

TEST_F(Messages, StrokingPrintsASecondLineEveryFourthStep) {
    for (LONG n = 1; n <= 28; n++) {
        // 1 line of its own; the second lines have 1, 2, 3 and 4 lines.
        LONG second = n == 4 ? 1 : n == 8 ? 2 : n == 12 ? 3 : n % 4 == 0 ? 4 : 0;
        auto [prints, count] = step(balloonNade);
        EXPECT_EQ(prints, second ? 2u : 1u) << "step " << n;
        EXPECT_EQ(count, 1 + second) << "step " << n;
        EXPECT_EQ(cNade, n);
    }
    EXPECT_TRUE(fBalloonShown);
}

TEST_F(Messages, PokingPrintsSecondLinesOnlyUpToTheSixteenthStep) {
    for (LONG n = 1; n <= 24; n++) {
        LONG second = n == 4 ? 1 : n == 8 ? 2 : n == 12 ? 3 : n == 16 ? 4 : 0;
        auto [prints, count] = step(balloonFuni);
        EXPECT_EQ(prints, second ? 2u : 1u) << "step " << n;
        EXPECT_EQ(count, 1 + second) << "step " << n;
        EXPECT_EQ(cFuni, n);
    }
    EXPECT_EQ(cNade, 0);
}

TEST_F(Messages, TheTextIsDrawnBeforeTheBalloonShows) {
    balloonNade();
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[0].msg, ULONG(SHPM_UPDATE));
    std::vector<Received> moves = positions(hwndBalloon);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].fl, ULONG(SWP_MOVE | SWP_ZORDER | SWP_SHOW));
    EXPECT_TRUE(WinIsWindowVisible(hwndBalloon));
    // Shown already: later steps only print.
    received.clear();
    balloonNade();
    balloonFuni();
    EXPECT_TRUE(positions(hwndBalloon).empty());
}

TEST_F(Messages, TheBalloonFacesTheMiddleOfTheScreen) {
    struct Case {
        LONG x, y;
        LONG bx, by;
    } cases[] = {
        {100, 300, 164, 316},  {511, 300, 575, 316},
        {512, 300, 352, 316},                       // exactly half: the left side
        {900, 10, 740, 26},    {-30, 700, 34, 716}, // not kept inside the screen
        {1000, 740, 840, 756},
    };
    for (const Case& c : cases) {
        placeCharacter(c.x, c.y);
        balloonShow();
        SWP swp = balloonPos();
        EXPECT_EQ(swp.x, c.bx) << c.x;
        EXPECT_EQ(swp.y, c.by) << c.x;
        EXPECT_TRUE(fBalloonShown);
    }
    // The character moves: a shown balloon follows, a hidden one stays hidden.
    placeCharacter(200, 100);
    balloonMove();
    EXPECT_EQ(balloonPos().x, 264);
    EXPECT_EQ(balloonPos().y, 116);
    balloonHide();
    EXPECT_FALSE(WinIsWindowVisible(hwndBalloon));
    placeCharacter(300, 100);
    balloonMove();
    EXPECT_FALSE(WinIsWindowVisible(hwndBalloon));
    EXPECT_FALSE(fBalloonShown);
    EXPECT_EQ(balloonPos().x, 264);
}

// Two monitors side by side, 1280 and 1024 wide: the balloon stands on the
// character's monitor, facing that monitor's middle, whatever the middle of
// the whole desktop.
TEST_F(Messages, TheBalloonStaysOnTheCharactersMonitor) {
    const RECTL monitors[] = {{0, 0, 1280, 1024}, {1280, 256, 2304, 1024}};
    vdSetMonitors(monitors, 2);
    struct Case {
        LONG x, bx;
    } cases[] = {
        {1150, 990},  // near the right edge of the left monitor: on its left
        {1290, 1354}, // just over the edge, on the right one: to its right
        {600, 664},   // left half of the left monitor
        {1700, 1764}, // left half of the right one (the desktop's right half)
        {1900, 1740}, // right half of the right one
        {1220, 1060}, // straddling the edge, its middle on the left monitor
    };
    for (const Case& c : cases) {
        placeCharacter(c.x, 500);
        balloonShow();
        SWP swp = balloonPos();
        EXPECT_EQ(swp.x, c.bx) << c.x;
        const RECTL& m = monitors[c.x + 32 < 1280 ? 0 : 1];
        EXPECT_TRUE(swp.x >= m.xLeft && swp.x + 160 <= m.xRight) << c.x << ": across the monitor's edge";
    }
}

TEST_F(Messages, WithoutMessagesTheBalloonNeverShows) {
    useMsg = 0;
    void (*steps[])(void) = {balloonNade, balloonFuni, balloonPsyu, balloonNade};
    for (auto fn : steps) {
        received.clear();
        fn();
        EXPECT_FALSE(WinIsWindowVisible(hwndBalloon));
        EXPECT_FALSE(fBalloonShown);
        EXPECT_EQ(updates(), 1u) << "still printed";
        std::vector<Received> moves = positions(hwndBalloon);
        ASSERT_FALSE(moves.empty());
        EXPECT_EQ(moves.back().fl, ULONG(SWP_HIDE));
    }
}

// Switching messages off while the balloon shows: steps leave it, a move hides it.
TEST_F(Messages, TurningMessagesOffTakesEffectAtTheNextMove) {
    balloonNade();
    ASSERT_TRUE(fBalloonShown);
    useMsg = 0;
    balloonNade();
    EXPECT_TRUE(WinIsWindowVisible(hwndBalloon));
    balloonMove();
    EXPECT_FALSE(WinIsWindowVisible(hwndBalloon));
    EXPECT_FALSE(fBalloonShown);
}

TEST_F(Messages, PsyuResetsTheCountsButKeepsTheLines) {
    for (int i = 0; i < 3; i++)
        balloonNade();
    balloonFuni();
    ASSERT_EQ(lines(), 4);
    balloonPsyu();
    EXPECT_EQ(lines(), 5) << "added below the earlier lines";
    EXPECT_EQ(cNade, 0);
    EXPECT_EQ(cFuni, 0);
    EXPECT_TRUE(fBalloonShown);
    // Counting starts again: the fourth stroke after psyu has its second line.
    balloonReset();
    for (int i = 0; i < 3; i++)
        balloonNade();
    balloonPsyu();
    for (int i = 0; i < 3; i++)
        balloonNade();
    balloonClear();
    balloonNade();
    EXPECT_EQ(lines(), 2);
}

TEST_F(Messages, ResetHidesClearsAndForgets) {
    const std::vector<LONG> clean = pels();
    balloonNade();
    balloonFuni();
    received.clear();
    balloonReset();
    EXPECT_FALSE(WinIsWindowVisible(hwndBalloon));
    EXPECT_FALSE(fBalloonShown);
    EXPECT_EQ(positions(hwndBalloon).size(), 1u);
    EXPECT_EQ(cNade, 0);
    EXPECT_EQ(cFuni, 0);
    EXPECT_TRUE(pels() == clean);
    EXPECT_EQ(ptlBalloonPen.y, 94);
    EXPECT_EQ(updates(), 0u);

    // Hidden already: no hide request, the rest as before.
    balloonHide();
    cNade = 5;
    received.clear();
    balloonReset();
    EXPECT_TRUE(positions(hwndBalloon).empty());
    EXPECT_EQ(cNade, 0);
}
