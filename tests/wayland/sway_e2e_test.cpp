// The real executable under a real headless sway: the shared scenario
// (desktop_scenario_e2e_test.cpp) over foot terminals and xterms placed by
// swaymsg, the character seen on the screen grim reads; and what only a
// screen shows: nothing drawn around the character.
#include "desktop_scenario.h"
#include "sway_session.h"

namespace {

using namespace wtest;

INSTANTIATE_TEST_SUITE_P(Sway, DesktopScenario, ::testing::Values(desktop<SwaySession>("sway")), scenarioName);

class SwayProgram : public OnDesktop<SwaySession> {
  protected:
    // Pixels around the character that show black: sway draws an X window
    // without its shape, so only a window with alpha leaves them see-through.
    int boxed(const CompositorSession::Frame& on) {
        auto at = perchPlace(on.x, on.y, on.cx);
        std::vector<uint32_t> px;
        Picture idle = picture(kIdle);
        if (idle.px.empty() || at.second < 0 || !session.grab(at.first, at.second, 64, 120, px)) return -1;
        int black = 0;
        for (size_t i = 0; i < px.size(); ++i)
            if (idle.px[i] == kKey && (px[i] & 0xFFFFFF) == 0) ++black;
        return black;
    }
};

TEST_F(SwayProgram, StandsInNoBlackBox) {
    ASSERT_TRUE(session.openNative("alpha", 60, 200));
    ASSERT_TRUE(session.activate("alpha"));
    ASSERT_TRUE(program.launch(session.clientEnv()));
    ASSERT_TRUE(perches("alpha")) << session.differ(session.frame("alpha").value_or(CompositorSession::Frame{})) << " pixels differ on alpha";
    EXPECT_EQ(boxed(session.frame("alpha").value_or(CompositorSession::Frame{})), 0) << "the character stands in a black box";
}

} // namespace
