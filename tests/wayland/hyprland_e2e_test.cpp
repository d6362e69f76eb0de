// The real executable under a real Hyprland, nested in a headless sway:
// the character perches on the active window (a foot terminal), follows
// focus, and ends with Hyprland. Hyprland renders with EGL on a GPU's render
// node: on a machine without one it cannot start, and the case is skipped
// with Hyprland's own words.
#include "hyprland_session.h"
#include "program_session.h"
#include "session_windows.h"

#include <signal.h>

namespace {

using namespace wtest;

class HyprlandProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testRoot().why.empty()) GTEST_SKIP() << sessionName("Hyprland") << ": " << testRoot().why;
        if (std::string m = hyprlandToolsMissing(); !m.empty())
            GTEST_SKIP() << sessionName("Hyprland") << ": not installed: " << m;
        if (!testUser().why.empty()) GTEST_SKIP() << sessionName("Hyprland") << ": " << testUser().why;
        if (!hypr.start()) {
            if (hypr.noRenderer()) GTEST_SKIP() << sessionName("Hyprland") << " cannot run here: " << hypr.why();
            FAIL() << hypr.why();
        }
    }
    void TearDown() override {
        if (HasFailure()) std::fprintf(stderr, "perchkin said: %s\n", program.stderrText().c_str());
    }
    bool perches(const std::string& title) {
        return waitUntil([&] {
            auto c = hypr.client(title);
            return c && characterOn(hypr.clientEnv(), c->x, c->y, c->cx);
        }, 15000, 50);
    }

    HyprlandSession hypr;
    ProgramInSession program;
};

TEST_F(HyprlandProgram, PerchesOnTheActiveWindowFollowsFocusAndEndsWithHyprland) {
    Spawn foot;
    foot.env = hypr.clientEnv();
    for (const char* title : {"alpha", "beta"}) {
        foot.argv = {"foot", "--title", title};
        ASSERT_GT(spawnAs(foot), 0);
        ASSERT_TRUE(waitUntil([&] { return hypr.client(title).has_value(); })) << title;
    }
    ASSERT_TRUE(hypr.dispatch("focuswindow title:^alpha$"));
    ASSERT_TRUE(program.launch(hypr.clientEnv()));
    EXPECT_TRUE(perches("alpha"));
    ASSERT_TRUE(hypr.dispatch("focuswindow title:^beta$"));
    EXPECT_TRUE(perches("beta")) << "did not follow the focus";
    hypr.stop();
    int status = program.waitExit(8000);
    ASSERT_NE(status, -1) << "still running after Hyprland went";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
}

} // namespace
