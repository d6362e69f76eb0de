// The real executable under a real headless sway: it perches on native
// Wayland windows (foot) and on X11 windows (xterm) alike, from what sway's
// IPC says, with nothing drawn around it, follows focus and moves, hides for
// a full-screen window, and ends when sway goes away. The screen is read
// with grim.
#include "program_session.h"
#include "sway_session.h"

#include <signal.h>

namespace {

using namespace wtest;

class SwayProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testRoot().why.empty()) GTEST_SKIP() << sessionName("sway") << ": " << testRoot().why;
        if (std::string m = swayToolsMissing(); !m.empty()) GTEST_SKIP() << sessionName("sway") << ": not installed: " << m;
        if (!testUser().why.empty()) GTEST_SKIP() << sessionName("sway") << ": " << testUser().why;
        ASSERT_TRUE(sway.start()) << sway.why();
        idle = picture(kIdle);
        ASSERT_FALSE(idle.px.empty());
    }
    void TearDown() override {
        if (HasFailure() && sway.why().empty()) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string shot = "/tmp/perchkin-failed-sway-" + std::string(info->name()) + ".png";
            if (sway.screenshot(shot)) std::fprintf(stderr, "screen: %s\n", shot.c_str());
            std::fprintf(stderr, "perchkin said: %s\n", program.stderrText().c_str());
        }
    }
    std::pair<int, int> place(const std::string& title) {
        auto v = sway.view(title);
        if (!v) return {-1000, -1000};
        return perchPlace(v->x, v->y, v->cx);
    }
    int differ(std::pair<int, int> at) {
        std::vector<uint32_t> px;
        if (at.second < 0 || !sway.grab(at.first, at.second, 64, 120, px)) return 64 * 120;
        return mismatches(idle, px);
    }
    // Pixels around the character that show black: sway draws an X window
    // without its shape, so only a window with alpha leaves them see-through.
    int boxed(std::pair<int, int> at) {
        std::vector<uint32_t> px;
        if (at.second < 0 || !sway.grab(at.first, at.second, 64, 120, px)) return -1;
        int black = 0;
        for (size_t i = 0; i < px.size(); ++i)
            if (idle.px[i] == kKey && (px[i] & 0xFFFFFF) == 0) ++black;
        return black;
    }
    // The program ticks five times a second: wait for what it shows.
    bool shows(std::pair<int, int> at) {
        return waitUntil([&] { return differ(at) == 0; }, 12000, 20);
    }
    bool gone(std::pair<int, int> at) {
        return waitUntil([&] { return differ(at) > 1000; }, 12000, 20);
    }

    SwaySession sway;
    ProgramInSession program;
    Picture idle;
};

TEST_F(SwayProgram, PerchesOnNativeAndX11WindowsFollowsAndHidesForFullScreen) {
    ASSERT_TRUE(sway.startFoot("alpha", 60, 200));
    ASSERT_TRUE(sway.startFoot("beta", 660, 400));
    ASSERT_TRUE(sway.startXterm("gamma", 200, 720));
    ASSERT_TRUE(sway.focus("alpha"));
    ASSERT_TRUE(program.launch(sway.clientEnv()));
    EXPECT_TRUE(shows(place("alpha"))) << differ(place("alpha")) << " pixels differ on alpha";
    EXPECT_EQ(boxed(place("alpha")), 0) << "the character stands in a black box";

    ASSERT_TRUE(sway.focus("beta"));
    EXPECT_TRUE(shows(place("beta"))) << "did not follow the focus to beta";
    ASSERT_TRUE(sway.place("beta", 600, 330));
    EXPECT_TRUE(shows(place("beta"))) << "did not follow beta's move";

    // Full screen: nothing to sit on, and beta stays the window it sat on.
    auto before = place("beta");
    ASSERT_TRUE(sway.command("[title=\"^beta$\"] fullscreen enable"));
    EXPECT_TRUE(gone(before)) << "still shown over a full-screen window";
    ASSERT_TRUE(sway.command("[title=\"^beta$\"] fullscreen disable"));
    EXPECT_TRUE(shows(place("beta"))) << "did not come back after full screen";

    // An X11 window: sway's frame with its title bar, which X11 alone does not tell.
    ASSERT_TRUE(sway.focus("gamma"));
    EXPECT_TRUE(shows(place("gamma"))) << differ(place("gamma")) << " pixels differ on the xterm";

    // Another workspace, empty: hidden; back: on gamma again.
    auto onGamma = place("gamma");
    ASSERT_TRUE(sway.command("workspace 2"));
    EXPECT_TRUE(gone(onGamma)) << "still shown on another workspace";
    ASSERT_TRUE(sway.command("workspace 1"));
    EXPECT_TRUE(shows(place("gamma"))) << "did not come back with its workspace";
    // sway has no minimising: the scratchpad is where a window goes out of sight.
    ASSERT_TRUE(sway.command("[title=\"^gamma$\"] move scratchpad"));
    EXPECT_TRUE(gone(onGamma)) << "still shown where the window was put away";

    kill(program.pid(), SIGTERM);
    int status = program.waitExit(5000);
    ASSERT_NE(status, -1) << "did not end on TERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(SwayProgram, EndsCleanlyWhenSwayGoesAway) {
    ASSERT_TRUE(sway.startFoot("alpha", 60, 200));
    ASSERT_TRUE(sway.focus("alpha"));
    ASSERT_TRUE(program.launch(sway.clientEnv()));
    ASSERT_TRUE(shows(place("alpha")));
    sway.kill(SIGTERM); // XWayland goes with it
    int status = program.waitExit(5000);
    ASSERT_NE(status, -1) << "still running after sway went";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(program.stderrText().find("Sanitizer"), std::string::npos) << program.stderrText();
}

} // namespace
