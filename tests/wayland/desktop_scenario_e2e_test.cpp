// The real executable under each real compositor, one scenario for all:
// it perches on a native Wayland window and on an X11 one, follows
// activation and moves, hides for a full-screen window, leaves a window
// that is covered, minimised or on another workspace, and ends cleanly on
// TERM and when the compositor goes away. Each compositor's test file
// instantiates it over its session.
#include "desktop_scenario.h"

#include <cstdlib>

namespace {

using namespace wtest;
using Frame = CompositorSession::Frame;

TEST_P(DesktopScenario, PerchesOnNativeAndX11WindowsFollowsAndHidesForFullScreen) {
    ASSERT_TRUE(desktop().openNative("alpha", 60, 200));
    ASSERT_TRUE(desktop().openNative("beta", 660, 400));
    ASSERT_TRUE(desktop().openX11("gamma", 200, 720));
    ASSERT_TRUE(desktop().activate("alpha"));
    ASSERT_TRUE(program.launch(desktop().clientEnv()));
    EXPECT_TRUE(perches("alpha")) << "not on the active native window\n" << frames({"alpha", "beta", "gamma"});
    // PERCHKIN_TEST_SHOTS names a folder for a picture of what a user sees.
    if (const char* shots = std::getenv("PERCHKIN_TEST_SHOTS"); shots && desktop().screenshotWhyNot().empty()) {
        std::string where = testRoot().suite.empty() ? "host" : testRoot().suite;
        EXPECT_TRUE(desktop().screenshot(std::string(shots) + "/" + GetParam().label + "-" + where + "-native.png"))
            << "no screenshot";
    }

    ASSERT_TRUE(desktop().activate("beta"));
    EXPECT_TRUE(perches("beta")) << "did not follow the activation";
    ASSERT_TRUE(desktop().move("beta", 600, 330));
    EXPECT_TRUE(perches("beta")) << "did not follow the move";

    // Full screen: nothing to sit on, and beta stays the window it sat on.
    auto before = desktop().frame("beta");
    ASSERT_TRUE(before);
    ASSERT_TRUE(desktop().fullScreen("beta", true));
    EXPECT_TRUE(hides(*before)) << "still shown over a full-screen window";
    ASSERT_TRUE(desktop().fullScreen("beta", false));
    EXPECT_TRUE(perches("beta")) << "did not come back after full screen";

    // An X11 window: the compositor's frame with its title bar, which X11
    // alone does not tell.
    ASSERT_TRUE(desktop().activate("gamma"));
    EXPECT_TRUE(perches("gamma")) << "not on the X11 window\n" << frames({"gamma"});

    EXPECT_EQ(program.stderrText(), "");
    EXPECT_EQ(endsOnTerm(), 0) << "did not end on TERM with 0";
}

TEST_P(DesktopScenario, LeavesAWindowThatIsCoveredMinimisedOrOnAnotherWorkspace) {
    ASSERT_TRUE(desktop().openNative("alpha", 60, 200));
    ASSERT_TRUE(desktop().openNative("beta", 660, 400));
    ASSERT_TRUE(desktop().activate("alpha"));
    ASSERT_TRUE(program.launch(desktop().clientEnv()));
    ASSERT_TRUE(perches("alpha")) << frames({"alpha", "beta"});
    auto alpha = desktop().frame("alpha");
    ASSERT_TRUE(alpha);

    // A maximised window made active covers the one it sat on: nothing to
    // sit on, and not drawn over the maximised window either.
    ASSERT_TRUE(desktop().maximise("beta", true));
    ASSERT_TRUE(desktop().activate("beta"));
    EXPECT_TRUE(hides(*alpha)) << "still shown on alpha, under the maximised beta\n" << frames({"alpha", "beta"});
    ASSERT_TRUE(desktop().maximise("beta", false));
    ASSERT_TRUE(desktop().activate("alpha"));
    EXPECT_TRUE(perches("alpha")) << "did not come back to alpha\n" << frames({"alpha", "beta"});

    // Minimised, an X11 window and a native one: it leaves the window, for
    // whatever the compositor activates next or for none.
    ASSERT_TRUE(desktop().openX11("gamma", 200, 720));
    for (const char* title : {"gamma", "alpha"}) {
        SCOPED_TRACE(std::string("minimising ") + title);
        if (std::string why = desktop().cannotMinimiseNative(); title == std::string("alpha") && !why.empty()) {
            std::printf("%s: not minimising the native window: %s\n", desktop().name().c_str(), why.c_str());
            continue;
        }
        ASSERT_TRUE(desktop().activate(title));
        auto was = desktop().frame(title);
        ASSERT_TRUE(was);
        EXPECT_TRUE(perches(title)) << "not on " << title << " before it is minimised\n" << frames({title});
        ASSERT_TRUE(desktop().minimise(title, true));
        EXPECT_TRUE(waitUntil([&] {
            if (desktop().characterOn(*was)) return false;
            if (desktop().characterHidden(*was)) return true;
            for (const char* other : {"alpha", "beta", "gamma"})
                if (auto f = desktop().frame(other); other != std::string(title) && f && desktop().characterOn(*f))
                    return true;
            return false;
        }, 15000, 50)) << "still on the minimised window, or somewhere else than on a window\n"
                       << frames({"alpha", "beta", "gamma"});
        ASSERT_TRUE(desktop().minimise(title, false));
        ASSERT_TRUE(desktop().activate("alpha"));
        EXPECT_TRUE(perches("alpha")) << "not back on alpha\n" << frames({"alpha", "beta", "gamma"});
    }

    // Another workspace, where no window is: hidden; back: on alpha again.
    ASSERT_TRUE(desktop().showWorkspace(1));
    EXPECT_TRUE(hides(*alpha)) << "still shown on another workspace";
    ASSERT_TRUE(desktop().showWorkspace(0));
    ASSERT_TRUE(desktop().activate("alpha"));
    EXPECT_TRUE(perches("alpha")) << "did not come back with its workspace";
    EXPECT_EQ(program.stderrText(), "");
    EXPECT_EQ(endsOnTerm(), 0) << "did not end on TERM with 0";
}

TEST_P(DesktopScenario, EndsCleanlyWhenTheCompositorGoesAway) {
    ASSERT_TRUE(desktop().openNative("alpha", 60, 200));
    ASSERT_TRUE(desktop().activate("alpha"));
    ASSERT_TRUE(program.launch(desktop().clientEnv()));
    ASSERT_TRUE(perches("alpha")) << "not on alpha\n" << frames({"alpha"});
    desktop().stop(); // XWayland goes with it
    int status = program.waitExit(desktop().endsWithinMs());
    ASSERT_NE(status, -1) << "still running after " << desktop().name() << " went";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(program.stderrText().find("Sanitizer"), std::string::npos) << program.stderrText();
}

} // namespace
