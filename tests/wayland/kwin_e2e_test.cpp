// The real executable under a real headless KWin (Plasma's compositor):
// the shared scenario (desktop_scenario_e2e_test.cpp) over GTK dialogs and
// xterms placed by KWin scripts, the character's place read from
// XWayland's window list (KWin gives tests no screen to read); and what is
// KWin's own: Perchkin's script, loaded over D-Bus while it runs, unloaded
// when it ends, and loaded again by each start after a kill.
#include "desktop_scenario.h"
#include "kwin_session.h"

#include <filesystem>

namespace {

using namespace wtest;

INSTANTIATE_TEST_SUITE_P(KWin, DesktopScenario, ::testing::Values(desktop<KWinSession>("kwin")), scenarioName);

class KWinProgram : public OnDesktop<KWinSession> {
  protected:
    bool hidesAll() { return hides(CompositorSession::Frame{}); }
};

TEST_F(KWinProgram, LoadsItsScriptWhileItRunsAndUnloadsItOnTerm) {
    ASSERT_TRUE(session.openNative("alpha", 100, 300));
    ASSERT_TRUE(session.activate("alpha"));
    ASSERT_TRUE(program.launch(session.clientEnv()));
    EXPECT_TRUE(perches("alpha")) << "not on the active native window";
    EXPECT_TRUE(session.scriptLoaded("perchkin"));
    EXPECT_EQ(endsOnTerm(), 0) << "did not end on TERM with 0";
    // KWin lets an unloaded script go a moment after it answered.
    EXPECT_TRUE(waitUntil([&] { return !session.scriptLoaded("perchkin"); }, 5000, 100))
        << "its script is still loaded in KWin";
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
    ASSERT_TRUE(session.openNative("alpha", 100, 300));
    ASSERT_TRUE(session.activate("alpha"));
    for (int round = 1; round <= 11; ++round) {
        SCOPED_TRACE("start " + std::to_string(round));
        ASSERT_TRUE(program.launch(session.clientEnv()));
        ASSERT_TRUE(perches("alpha")) << "its script is not loaded; perchkin said: " << program.stderrText();
        EXPECT_EQ(scriptFiles(session.clientEnv()), 1) << "a killed one's file is left";
        if (round == 11) break;
        kill(program.pid(), SIGKILL);
        ASSERT_NE(program.waitExit(5000), -1);
        ASSERT_TRUE(hidesAll()) << "the killed one's window is still there";
    }
    kill(program.pid(), SIGTERM);
    ASSERT_NE(program.waitExit(5000), -1) << "did not end on TERM";
    EXPECT_EQ(scriptFiles(session.clientEnv()), 0);
    EXPECT_TRUE(waitUntil([&] { return !session.scriptLoaded("perchkin"); }, 5000, 100))
        << "its script is still loaded in KWin";
}

} // namespace
