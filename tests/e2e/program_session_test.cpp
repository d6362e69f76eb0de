// The real executable on an X server of its own (Xvfb) started inside a
// Wayland session: the session's variables name a compositor, but this
// display is no XWayland of it, so the window manager's hints still say
// where the windows are.
#include "program_fixture.h"

namespace {

using xtest::picture;
using xtest::Picture;
using ProgramInWaylandSession = xtest::ProgramTest;

TEST_F(ProgramInWaylandSession, AnXServerOfItsOwnKeepsToTheWindowManager) {
    Window a = desk.startTerminal("alpha", 60, 260, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    Picture idle = picture(BMP_IDLE);
    const char* session[][2] = {{"WAYLAND_DISPLAY", "wayland-perchkin-none"}, {"XDG_SESSION_TYPE", "wayland"},
                                {"XDG_CURRENT_DESKTOP", "GNOME"}, {"SWAYSOCK", "/nonexistent/sway.sock"}};
    for (auto& v : session) setenv(v[0], v[1], 1);
    launch();
    for (auto& v : session) unsetenv(v[0]);
    EXPECT_TRUE(shows(idle, perchPlace(a))) << mismatches(idle, perchPlace(a)) << " pixels differ";
}

} // namespace
