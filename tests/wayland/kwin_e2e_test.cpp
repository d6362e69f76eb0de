// The real executable under a real headless KWin (Plasma's compositor): its
// script, loaded over D-Bus, reports a native Wayland window (a GTK dialog)
// and an X11 one (xterm); the character's XWayland window sits on the
// active one's top edge, follows activation and moves, hides for full
// screen, comes back, and the script is unloaded when Perchkin ends. KWin
// gives tests no screen to read, so the character's place is read from
// XWayland's window list; the sway suite compares pixels.
#include "kwin_session.h"
#include "program_session.h"

#include <signal.h>

#include <filesystem>

namespace {

using namespace wtest;

class KWinProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testRoot().why.empty()) GTEST_SKIP() << sessionName("KWin") << ": " << testRoot().why;
        if (std::string m = kwinToolsMissing(); !m.empty()) GTEST_SKIP() << sessionName("KWin") << ": not installed: " << m;
        if (!testUser().why.empty()) GTEST_SKIP() << sessionName("KWin") << ": " << testUser().why;
        ASSERT_TRUE(kwin.start()) << kwin.why();
    }
    void TearDown() override {
        if (HasFailure() && kwin.why().empty()) {
            std::fprintf(stderr, "perchkin said: %s\n", program.stderrText().c_str());
            std::string log = kwin.log();
            std::fprintf(stderr, "KWin's log ends: %s\n", log.substr(log.size() > 3000 ? log.size() - 3000 : 0).c_str());
        }
    }
    // Whether the character's window is where it belongs on this window.
    bool perches(const std::string& caption) {
        return waitUntil([&] {
            auto f = kwin.frame(caption);
            return f && characterOn(kwin.clientEnv(), f->x, f->y, f->cx);
        }, 15000, 50);
    }
    bool hides() { return waitUntil([&] { return characterHidden(kwin.clientEnv()); }, 15000, 50); }

    KWinSession kwin;
    ProgramInSession program;
};

TEST_F(KWinProgram, PerchesOnNativeAndX11WindowsFollowsAndHidesForFullScreen) {
    ASSERT_TRUE(startNative(kwin.clientEnv(), "alpha"));
    ASSERT_TRUE(startNative(kwin.clientEnv(), "beta"));
    ASSERT_TRUE(startXterm(kwin.clientEnv(), "gamma"));
    ASSERT_TRUE(kwin.place("beta", 700, 400, false));
    ASSERT_TRUE(kwin.place("gamma", 200, 700, false));
    ASSERT_TRUE(kwin.place("alpha", 100, 300));
    ASSERT_TRUE(program.launch(kwin.clientEnv()));
    EXPECT_TRUE(perches("alpha")) << "not on the active native window";
    EXPECT_TRUE(kwin.scriptLoaded("perchkin"));

    ASSERT_TRUE(kwin.activate("beta"));
    EXPECT_TRUE(perches("beta")) << "did not follow the activation";
    ASSERT_TRUE(kwin.place("beta", 640, 330));
    EXPECT_TRUE(perches("beta")) << "did not follow the move";

    ASSERT_TRUE(kwin.fullScreen("beta", true));
    EXPECT_TRUE(hides()) << "still shown over a full-screen window";
    ASSERT_TRUE(kwin.fullScreen("beta", false));
    EXPECT_TRUE(perches("beta")) << "did not come back after full screen";

    ASSERT_TRUE(kwin.activate("gamma"));
    EXPECT_TRUE(perches("gamma")) << "not on the X11 window";

    kill(program.pid(), SIGTERM);
    int status = program.waitExit(5000);
    ASSERT_NE(status, -1) << "did not end on TERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // KWin lets an unloaded script go a moment after it answered.
    EXPECT_TRUE(waitUntil([&] { return !kwin.scriptLoaded("perchkin"); }, 5000, 100))
        << "its script is still loaded in KWin";
}

TEST_F(KWinProgram, LeavesAWindowThatIsCoveredMinimisedOrOnAnotherDesktop) {
    ASSERT_TRUE(startNative(kwin.clientEnv(), "alpha"));
    ASSERT_TRUE(startNative(kwin.clientEnv(), "beta"));
    ASSERT_TRUE(kwin.place("beta", 700, 400, false));
    ASSERT_TRUE(kwin.place("alpha", 100, 300));
    ASSERT_TRUE(program.launch(kwin.clientEnv()));
    ASSERT_TRUE(perches("alpha"));

    // A maximised window made active covers the one it sat on: nothing to
    // sit on, and not drawn over the maximised window either.
    ASSERT_TRUE(kwin.maximize("beta", true));
    ASSERT_TRUE(kwin.activate("beta"));
    EXPECT_TRUE(hides()) << "still shown on alpha, under the maximised beta";
    ASSERT_TRUE(kwin.maximize("beta", false));
    ASSERT_TRUE(kwin.activate("alpha"));
    EXPECT_TRUE(perches("alpha")) << "did not come back to alpha";

    // Minimised: it leaves alpha, for whatever KWin activates next.
    ASSERT_TRUE(kwin.minimize("alpha", true));
    EXPECT_TRUE(waitUntil([&] {
        auto f = kwin.frame("beta");
        return f && (characterOn(kwin.clientEnv(), f->x, f->y, f->cx) || characterHidden(kwin.clientEnv()));
    }, 15000, 50)) << "still on the minimised alpha";
    ASSERT_TRUE(kwin.minimize("alpha", false));
    ASSERT_TRUE(kwin.activate("alpha"));
    EXPECT_TRUE(perches("alpha"));

    // Another desktop, where no window is: hidden; back: on alpha again.
    ASSERT_TRUE(kwin.showDesktop(2));
    EXPECT_TRUE(hides()) << "still shown on another desktop";
    ASSERT_TRUE(kwin.showDesktop(1));
    ASSERT_TRUE(kwin.activate("alpha"));
    EXPECT_TRUE(perches("alpha")) << "did not come back with its desktop";
}

TEST_F(KWinProgram, EndsCleanlyWhenKWinGoesAway) {
    ASSERT_TRUE(startNative(kwin.clientEnv(), "alpha"));
    ASSERT_TRUE(kwin.place("alpha", 100, 300));
    ASSERT_TRUE(program.launch(kwin.clientEnv()));
    ASSERT_TRUE(perches("alpha"));
    kwin.stop(); // XWayland goes with it
    int status = program.waitExit(8000);
    ASSERT_NE(status, -1) << "still running after KWin went";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(program.stderrText().find("Sanitizer"), std::string::npos) << program.stderrText();
}

// The script files in the session's runtime folder.
int scriptFiles(const std::vector<std::string>& env) {
    std::string run;
    for (const std::string& v : env)
        if (v.rfind("XDG_RUNTIME_DIR=", 0) == 0) run = v.substr(16);
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(run, ec))
        if (e.path().filename().string().rfind("perchkin-kwin-", 0) == 0) ++n;
    return n;
}

// kill -9 leaves KWin with the script of a Perchkin that no longer runs,
// and its file. Ten times over, the next Perchkin unloads the old script,
// loads its own and perches (when both calls went at once, KWin refused
// the new script in 4 of 7 tries), and removes the file the killed one
// left; the last one, ended, leaves neither.
TEST_F(KWinProgram, EachStartAfterAKillLoadsTheScriptAndLeavesNoStaleFile) {
    ASSERT_TRUE(startNative(kwin.clientEnv(), "alpha"));
    ASSERT_TRUE(kwin.place("alpha", 100, 300));
    for (int round = 1; round <= 11; ++round) {
        SCOPED_TRACE("start " + std::to_string(round));
        ASSERT_TRUE(program.launch(kwin.clientEnv()));
        ASSERT_TRUE(perches("alpha")) << "its script is not loaded; perchkin said: " << program.stderrText();
        EXPECT_EQ(scriptFiles(kwin.clientEnv()), 1) << "a killed one's file is left";
        if (round == 11) break;
        kill(program.pid(), SIGKILL);
        ASSERT_NE(program.waitExit(5000), -1);
        ASSERT_TRUE(hides()) << "the killed one's window is still there";
    }
    kill(program.pid(), SIGTERM);
    ASSERT_NE(program.waitExit(5000), -1) << "did not end on TERM";
    EXPECT_EQ(scriptFiles(kwin.clientEnv()), 0);
    EXPECT_TRUE(waitUntil([&] { return !kwin.scriptLoaded("perchkin"); }, 5000, 100))
        << "its script is still loaded in KWin";
}

} // namespace
