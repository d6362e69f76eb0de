// The real executable under a real headless GNOME Shell: the shared
// scenario (desktop_scenario_e2e_test.cpp) with Perchkin's extension
// enabled, over GTK dialogs and xterms placed by a test extension, the
// character's place read from XWayland's window list; and what is GNOME's
// own: the extension's report (stacking order, X ids), the character
// hidden while the extension is switched off, a Shell without the
// extension, and a fresh account where Perchkin writes it.
#include "desktop_scenario.h"
#include "gnome_session.h"

#include <nlohmann/json.hpp>

namespace {

using namespace wtest;

INSTANTIATE_TEST_SUITE_P(Gnome, DesktopScenario, ::testing::Values(desktop<GnomeSession>("gnome")), scenarioName);

// Each case starts the Shell as it needs: with the extension or without.
class GnomeProgram : public OnDesktop<GnomeSession> {
  protected:
    bool startsInSetUp() const override { return false; }
    bool hidesAll() { return hides(CompositorSession::Frame{}); }
    int ends() { return endsOnTerm(); }
};

TEST_F(GnomeProgram, ReportsTheStackingOrderAndXIdsAndHidesWhileTheExtensionIsOff) {
    ASSERT_TRUE(session.start(true)) << session.why();
    ASSERT_TRUE(session.openNative("alpha", 100, 300));
    ASSERT_TRUE(session.openNative("beta", 700, 400));
    ASSERT_TRUE(session.openX11("gamma", 200, 700));
    ASSERT_TRUE(session.activate("alpha"));
    ASSERT_TRUE(program.launch(session.clientEnv()));
    EXPECT_TRUE(perches("alpha")) << "not on the active native window";

    ASSERT_TRUE(session.activate("beta"));
    EXPECT_TRUE(perches("beta")) << "did not follow the activation";
    // What covers what: the active window is on top of the stacking order,
    // which lists every window reported.
    auto state = nlohmann::json::parse(session.perchkinState().value_or(""), nullptr, false);
    ASSERT_TRUE(state.is_object() && state.contains("stacking") && state["stacking"].is_array()) << state.dump();
    EXPECT_EQ(state["stacking"].size(), state["windows"].size()) << state.dump();
    EXPECT_EQ(state["stacking"].back(), state["active"]) << state.dump();

    ASSERT_TRUE(session.activate("gamma"));
    auto gamma = session.frame("gamma");
    ASSERT_TRUE(gamma);
    EXPECT_TRUE(perches("gamma")) << "not on the X11 window";
    std::string report = session.perchkinState().value_or("");
    EXPECT_EQ(report.find(R"("x11":0,"x":)" + std::to_string(gamma->x) + ","), std::string::npos)
        << "the xterm is reported without its X id: " << report;

    // The extension switched off: nothing is known, the character hides; on again: back.
    ASSERT_TRUE(session.enableExtension("perchkin@perchkin", false));
    EXPECT_TRUE(hidesAll()) << "still shown without the extension";
    ASSERT_TRUE(session.enableExtension("perchkin@perchkin", true));
    EXPECT_TRUE(perches("gamma")) << "did not come back with the extension";
    EXPECT_EQ(program.stderrText(), "");
    EXPECT_EQ(ends(), 0);
}

TEST_F(GnomeProgram, WithoutTheExtensionSaysSoOnceAndFollowsX11Windows) {
    ASSERT_TRUE(session.start(false)) << session.why();
    ASSERT_TRUE(session.openX11("gamma", 200, 400));
    ASSERT_TRUE(session.activate("gamma"));
    ASSERT_TRUE(program.launch(session.clientEnv()));
    EXPECT_TRUE(perches("gamma")) << "the X11 source does not follow the xterm";
    std::string said = program.stderrText();
    EXPECT_NE(said.find("extension perchkin@perchkin is not enabled"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "said more than once: " << said;
    EXPECT_EQ(ends(), 0);
}

// A fresh account: no extensions folder at all. Perchkin writes the variant
// this Shell runs and says what is left; after logging in again (the Shell
// started again, same home) and enabling it, the character sits on a
// native window.
TEST_F(GnomeProgram, OnAFreshAccountWritesTheExtensionThatThisShellRuns) {
    session.withoutExtension();
    ASSERT_TRUE(session.start(false)) << session.why();
    std::string folder = session.home() + "/.local/share/gnome-shell/extensions/perchkin@perchkin";
    ASSERT_TRUE(program.launch(session.clientEnv()));
    ASSERT_TRUE(waitUntil([&] { return program.stderrText().find('\n') != std::string::npos; }, 15000, 50))
        << "Perchkin said nothing of the missing extension";
    std::string said = program.stderrText();
    EXPECT_NE(said.find("extension perchkin@perchkin is not installed; Perchkin wrote the one for GNOME Shell"),
              std::string::npos) << said;
    EXPECT_NE(said.find(folder + ": log out and in again, then run `gnome-extensions enable perchkin@perchkin`"),
              std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "said more than once: " << said;
    EXPECT_EQ(ends(), 0);

    session.stop();
    ASSERT_TRUE(session.start(true)) << "the Shell does not run the written extension: " << session.why();
    ASSERT_TRUE(session.openNative("alpha", 100, 300));
    ASSERT_TRUE(session.activate("alpha"));
    ProgramInSession again;
    ASSERT_TRUE(again.launch(session.clientEnv()));
    EXPECT_TRUE(perches("alpha")) << "not on the native window: " << again.stderrText();
    EXPECT_EQ(again.stderrText(), "");
}

} // namespace
