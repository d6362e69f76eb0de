// The real executable under a real headless GNOME Shell: with Perchkin's
// extension enabled the character sits on a native Wayland window (a GTK
// dialog) and on an X11 one, follows activation and moves, hides for full
// screen and while the extension is switched off; without the extension it
// says so once and follows X11 windows as before. The character's place is
// read from XWayland's window list (GNOME gives tests no screen to read).
#include "gnome_session.h"
#include "program_session.h"

#include <nlohmann/json.hpp>

#include <signal.h>

#include <cstdlib>

namespace {

using namespace wtest;

class GnomeProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testRoot().why.empty()) GTEST_SKIP() << sessionName("GNOME") << ": " << testRoot().why;
        if (std::string m = gnomeToolsMissing(); !m.empty()) GTEST_SKIP() << sessionName("GNOME") << ": not installed: " << m;
        if (!testUser().why.empty()) GTEST_SKIP() << sessionName("GNOME") << ": " << testUser().why;
    }
    void TearDown() override {
        if (HasFailure() && gnome.why().empty()) {
            std::fprintf(stderr, "perchkin said: %s\n", program.stderrText().c_str());
            std::string log = gnome.log();
            std::fprintf(stderr, "GNOME Shell's log ends: %s\n",
                         log.substr(log.size() > 3000 ? log.size() - 3000 : 0).c_str());
        }
    }
    bool perches(const std::string& title) {
        return waitUntil([&] {
            auto f = gnome.frame(title);
            return f && characterOn(gnome.clientEnv(), f->x, f->y, f->cx);
        }, 15000, 50);
    }
    bool hides() { return waitUntil([&] { return characterHidden(gnome.clientEnv()); }, 15000, 50); }
    // What a failed wait saw last: the Shell's frames and what the extension reports.
    std::string scene() {
        std::string out;
        for (const char* t : {"alpha", "beta", "gamma"})
            if (auto f = gnome.frame(t))
                out += std::string(t) + " " + std::to_string(f->x) + "," + std::to_string(f->y) + " " +
                       std::to_string(f->cx) + "x" + std::to_string(f->cy) + (f->active ? " active" : "") + "\n";
        for (const XWin& w : xWindows(gnome.clientEnv(), true))
            if (w.wmClass == "perchkin")
                out += "perchkin window " + std::to_string(w.x) + "," + std::to_string(w.y) + "\n";
        return out + "reported: " + gnome.perchkinState().value_or("nothing");
    }
    int ends() {
        kill(program.pid(), SIGTERM);
        int status = program.waitExit(5000);
        return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    GnomeSession gnome;
    ProgramInSession program;
};

TEST_F(GnomeProgram, WithTheExtensionPerchesOnNativeWindowsFollowsAndHides) {
    ASSERT_TRUE(gnome.start(true)) << gnome.why();
    ASSERT_TRUE(startNative(gnome.clientEnv(), "alpha"));
    ASSERT_TRUE(startNative(gnome.clientEnv(), "beta"));
    ASSERT_TRUE(startXterm(gnome.clientEnv(), "gamma"));
    ASSERT_TRUE(gnome.place("beta", 700, 400));
    ASSERT_TRUE(gnome.place("gamma", 200, 700));
    ASSERT_TRUE(gnome.place("alpha", 100, 300));
    ASSERT_TRUE(gnome.activate("alpha"));
    ASSERT_TRUE(program.launch(gnome.clientEnv()));
    EXPECT_TRUE(perches("alpha")) << "not on the active native window";
    // PERCHKIN_TEST_SHOTS names a folder for a picture of what a user sees.
    if (const char* shots = std::getenv("PERCHKIN_TEST_SHOTS")) {
        std::string where = testRoot().suite.empty() ? "host" : testRoot().suite;
        EXPECT_TRUE(gnome.screenshot(std::string(shots) + "/gnome-" + where + "-native.png")) << "no screenshot";
    }

    ASSERT_TRUE(gnome.activate("beta"));
    EXPECT_TRUE(perches("beta")) << "did not follow the activation";
    // What covers what: the active window is on top of the stacking order,
    // which lists every window reported.
    auto state = nlohmann::json::parse(gnome.perchkinState().value_or(""), nullptr, false);
    ASSERT_TRUE(state.is_object() && state.contains("stacking") && state["stacking"].is_array()) << state.dump();
    EXPECT_EQ(state["stacking"].size(), state["windows"].size()) << state.dump();
    EXPECT_EQ(state["stacking"].back(), state["active"]) << state.dump();
    ASSERT_TRUE(gnome.place("beta", 640, 330));
    EXPECT_TRUE(perches("beta")) << "did not follow the move";
    ASSERT_TRUE(gnome.fullScreen("beta", true));
    EXPECT_TRUE(hides()) << "still shown over a full-screen window";
    ASSERT_TRUE(gnome.fullScreen("beta", false));
    EXPECT_TRUE(perches("beta")) << "did not come back after full screen";

    ASSERT_TRUE(gnome.activate("gamma"));
    EXPECT_TRUE(perches("gamma")) << "not on the X11 window";

    // The extension switched off: nothing is known, the character hides; on again: back.
    ASSERT_TRUE(gnome.enableExtension("perchkin@perchkin", false));
    EXPECT_TRUE(hides()) << "still shown without the extension";
    ASSERT_TRUE(gnome.enableExtension("perchkin@perchkin", true));
    EXPECT_TRUE(perches("gamma")) << "did not come back with the extension";
    EXPECT_EQ(program.stderrText(), "");
    EXPECT_EQ(ends(), 0);
}

TEST_F(GnomeProgram, WithoutTheExtensionSaysSoOnceAndFollowsX11Windows) {
    ASSERT_TRUE(gnome.start(false)) << gnome.why();
    ASSERT_TRUE(startXterm(gnome.clientEnv(), "gamma"));
    ASSERT_TRUE(gnome.place("gamma", 200, 400));
    ASSERT_TRUE(gnome.activate("gamma"));
    ASSERT_TRUE(program.launch(gnome.clientEnv()));
    EXPECT_TRUE(perches("gamma")) << "the X11 source does not follow the xterm";
    std::string said = program.stderrText();
    EXPECT_NE(said.find("extension perchkin@perchkin is not enabled"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "said more than once: " << said;
    EXPECT_EQ(ends(), 0);
}

// A maximised window made active covers the one the character sat on:
// nothing to sit on, and not drawn over the maximised window either (the
// extension's stacking order tells it).
TEST_F(GnomeProgram, LeavesAWindowThatIsCoveredMinimisedOrOnAnotherWorkspace) {
    ASSERT_TRUE(gnome.start(true)) << gnome.why();
    ASSERT_TRUE(startNative(gnome.clientEnv(), "alpha"));
    ASSERT_TRUE(startNative(gnome.clientEnv(), "beta"));
    ASSERT_TRUE(gnome.place("beta", 700, 400));
    ASSERT_TRUE(gnome.place("alpha", 100, 300));
    ASSERT_TRUE(gnome.activate("alpha"));
    ASSERT_TRUE(program.launch(gnome.clientEnv()));
    ASSERT_TRUE(perches("alpha")) << scene();

    ASSERT_TRUE(gnome.maximize("beta", true));
    ASSERT_TRUE(gnome.activate("beta"));
    EXPECT_TRUE(hides()) << "still shown on alpha, under the maximised beta\n" << scene();
    ASSERT_TRUE(gnome.maximize("beta", false));
    ASSERT_TRUE(gnome.activate("alpha"));
    EXPECT_TRUE(perches("alpha")) << "did not come back to alpha\n" << scene();

    // Minimised (an xterm: the Shell lets a dialog be minimised on some
    // versions only): it leaves the window, for whatever the Shell
    // activates next or for none.
    ASSERT_TRUE(startXterm(gnome.clientEnv(), "gamma"));
    ASSERT_TRUE(gnome.place("gamma", 200, 700));
    ASSERT_TRUE(gnome.activate("gamma"));
    auto gamma = gnome.frame("gamma");
    ASSERT_TRUE(gamma);
    EXPECT_TRUE(perches("gamma"));
    std::string state = gnome.perchkinState().value_or("");
    EXPECT_EQ(state.find(R"("x11":0,"x":)" + std::to_string(gamma->x) + ","), std::string::npos)
        << "the xterm is reported without its X id: " << state;
    ASSERT_TRUE(gnome.minimize("gamma", true));
    EXPECT_TRUE(waitUntil([&] { return !characterOn(gnome.clientEnv(), gamma->x, gamma->y, gamma->cx); }, 15000, 50))
        << "still on the minimised gamma; the extension says " << gnome.perchkinState().value_or("nothing");
    ASSERT_TRUE(gnome.minimize("gamma", false));
    ASSERT_TRUE(gnome.activate("alpha"));
    EXPECT_TRUE(perches("alpha"));

    // Another workspace, where no window is: hidden; back: on alpha again.
    ASSERT_TRUE(gnome.showWorkspace(1));
    EXPECT_TRUE(hides()) << "still shown on another workspace";
    ASSERT_TRUE(gnome.showWorkspace(0));
    ASSERT_TRUE(gnome.activate("alpha"));
    EXPECT_TRUE(perches("alpha")) << "did not come back with its workspace";
    EXPECT_EQ(program.stderrText(), "");
    EXPECT_EQ(ends(), 0);
}

TEST_F(GnomeProgram, EndsCleanlyWhenTheShellGoesAway) {
    ASSERT_TRUE(gnome.start(true)) << gnome.why();
    ASSERT_TRUE(startNative(gnome.clientEnv(), "alpha"));
    ASSERT_TRUE(gnome.place("alpha", 100, 300));
    ASSERT_TRUE(gnome.activate("alpha"));
    ASSERT_TRUE(program.launch(gnome.clientEnv()));
    ASSERT_TRUE(perches("alpha"));
    gnome.stop(); // XWayland goes with it
    int status = program.waitExit(8000);
    ASSERT_NE(status, -1) << "still running after the Shell went";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(program.stderrText().find("Sanitizer"), std::string::npos) << program.stderrText();
}

// A fresh account: no extensions folder at all. Perchkin writes the variant
// this Shell runs and says what is left; after logging in again (the Shell
// started again, same home) and enabling it, the character sits on a
// native window.
TEST_F(GnomeProgram, OnAFreshAccountWritesTheExtensionThatThisShellRuns) {
    gnome.withoutExtension();
    ASSERT_TRUE(gnome.start(false)) << gnome.why();
    std::string folder = gnome.home() + "/.local/share/gnome-shell/extensions/perchkin@perchkin";
    ASSERT_TRUE(program.launch(gnome.clientEnv()));
    ASSERT_TRUE(waitUntil([&] { return program.stderrText().find('\n') != std::string::npos; }, 15000, 50));
    std::string said = program.stderrText();
    EXPECT_NE(said.find("extension perchkin@perchkin is not installed; Perchkin wrote the one for GNOME Shell"),
              std::string::npos) << said;
    EXPECT_NE(said.find(folder + ": log out and in again, then run `gnome-extensions enable perchkin@perchkin`"),
              std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "said more than once: " << said;
    EXPECT_EQ(ends(), 0);

    gnome.stop();
    ASSERT_TRUE(gnome.start(true)) << "the Shell does not run the written extension: " << gnome.why();
    ASSERT_TRUE(startNative(gnome.clientEnv(), "alpha"));
    ASSERT_TRUE(gnome.place("alpha", 100, 300));
    ASSERT_TRUE(gnome.activate("alpha"));
    ProgramInSession again;
    ASSERT_TRUE(again.launch(gnome.clientEnv()));
    EXPECT_TRUE(perches("alpha")) << "not on the native window: " << again.stderrText();
    EXPECT_EQ(again.stderrText(), "");
}

} // namespace
