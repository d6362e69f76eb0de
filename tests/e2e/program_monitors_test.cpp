// The real executable on a desktop of two monitors side by side (Xephyr with
// Xinerama): the balloon stands on the character's own monitor, on the side
// that faces that monitor's middle, never across onto the other one.
#include "program_ui.h"

namespace {

using xtest::XWin;

class TwoMonitors : public xtest::ProgramUiTest {
  protected:
    TwoMonitors() {
        monitors = 2;
        monitorCx = 1280;
        monitorCy = 1024;
    }
};

TEST_F(TwoMonitors, TheBalloonStaysOnTheCharactersMonitor) {
    // Near the right edge of the left monitor: the middle of the whole
    // desktop is to the right, that of the character's monitor to the left.
    struct Case {
        const char* title;
        int x;
        int side; // where the balloon stands: -1 left of the character, +1 right
    } cases[] = {{"left monitor, near its right edge", 860, -1}, {"right monitor, its left half", 1320, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Window a = desk.startTerminal(c.title, c.x, 400, 60, 14);
        ASSERT_TRUE(a && desk.activate(a));
        auto place = startPerched(a);
        auto before = shownOverrides();
        stroke(place);
        std::vector<XWin> balloon;
        EXPECT_TRUE(until([&] { return !(balloon = newOverrides(before)).empty(); })) << "no balloon";
        int monitorLeft = place.first + 32 < 1280 ? 0 : 1280;
        for (const XWin& w : balloon) {
            EXPECT_TRUE(w.x >= monitorLeft && w.x + w.cx <= monitorLeft + 1280)
                << "across the monitor's edge: " << w.x << ".." << w.x + w.cx;
            EXPECT_EQ(w.x + w.cx / 2 < place.first + 32 ? -1 : 1, c.side) << "on the wrong side";
        }
                EXPECT_EQ(endWithTerm(10000), 0);
        desk.closeWindow(a);
    }
}

} // namespace
