// The character's legs hang 28 logical pels over the window it sits on, more
// than most title bars are high, so its shoes stand on that window's contents.
// They are drawn but let the mouse through: a press or a hover on a shoe
// reaches the window under it. Under openbox (a title bar of 20 device pels)
// at 1x and at 2x (Xft.dpi 192, the legs 56 device pels).
#include "program_ui.h"

#include <X11/Xatom.h>

namespace {

using xtest::kKey;
using xtest::picture;
using xtest::Picture;
using xtest::XDesktop;
using xtest::XWin;

class ProgramLegs : public xtest::ProgramUiTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        if (GetParam() == 2) {
            monitorCx = 3840, monitorCy = 2160;
            desk.resources = "Xft.dpi:\t192\n";
            scale = 2;
            factorFromDesktop = true;
        }
        ProgramUiTest::SetUp();
    }
    // The picture's top-left corner on this window's frame at `ratio` percent,
    // X coordinates, by the rule the program places itself with.
    std::pair<int, int> placeOn(Window w, int ratio) {
        XDesktop::Rect f = desk.frameOf(w);
        auto down = [&](long v) { return v >= 0 ? v / scale : -((-v + scale - 1) / scale); };
        long x = down(f.x), y = down(f.y), cx = -down(-f.cx), cy = -down(-f.cy);
        long left = x + (cx - 64) * ratio / 100;
        long top = desk.height / scale - (y + cy);
        return {int(left * scale), int((top - 92) * scale)};
    }
    // A screen point at the middle of a shoe's device pels (a pel of the legs,
    // the picture's bottom 28 rows) inside `area`, with the picture at `place`;
    // nullopt when no shoe stands there.
    std::optional<std::pair<int, int>> shoeIn(std::pair<int, int> place, const XWin& area) {
        Picture idle = picture(BMP_IDLE);
        for (int y = 119; y >= 92; --y)
            for (int x = 0; x < 64; ++x) {
                if (idle.at(x, y) == kKey) continue;
                int sx = place.first + x * scale + scale / 2, sy = place.second + y * scale + scale / 2;
                if (area.contains(sx, sy) && area.contains(sx - scale, sy) && area.contains(sx + scale, sy))
                    return std::pair{sx, sy};
            }
        return std::nullopt;
    }
    std::optional<XWin> openOptions(std::pair<int, int> place) {
        auto menu = openMenu(place);
        EXPECT_TRUE(menu) << "no menu";
        if (!menu) return std::nullopt;
        xdotool({"key", "Return"});
        Window dlg = waitClient(langValue("en.txt", "SET_TITLE"));
        EXPECT_NE(dlg, 0u) << "no Options dialog";
        if (!dlg) return std::nullopt;
        return geometryOf(dlg);
    }
    // Options is 200 x 68 units, its "show messages" box at (40, 54) 12 x 12.
    static XWin messagesBox(const XWin& dlg) {
        int left = dlg.x + 40 * dlg.cx / 200, right = dlg.x + 52 * dlg.cx / 200;
        int top = dlg.y + dlg.cy - 66 * dlg.cy / 68, bottom = dlg.y + dlg.cy - 54 * dlg.cy / 68;
        return XWin{0, left, top, right - left, bottom - top};
    }
    Window selectionOwner() { return XGetSelectionOwner(desk.dpy, XA_PRIMARY); }
};

// On a terminal: over a shoe the pointer is the terminal's, and a triple
// click there selects the terminal's first line.
TEST_P(ProgramLegs, AShoeOnATerminalLetsTheHoverAndThePressReachTheTerminal) {
    Window a = desk.startTerminal("alpha", 300 * scale, 300 * scale, 60, 12);
    ASSERT_TRUE(a && desk.activate(a));
    auto place = startPerched(a);
    XWin client = geometryOf(a);
    std::optional<std::pair<int, int>> shoe = shoeIn(place, client);
    ASSERT_TRUE(shoe) << "no shoe stands on the terminal's contents: the title bar is "
                      << client.y - (place.second + 92 * scale) << " pels high";

    // The terminal's own pointer, away from the character.
    xdotool({"mousemove", std::to_string(client.x + client.cx - 20), std::to_string(client.y + client.cy / 2)});
    unsigned long terminalCursor = 0;
    until([&] { return (terminalCursor = cursorSerial()) != 0; });
    xdotool({"mousemove", std::to_string(shoe->first), std::to_string(shoe->second)});
    EXPECT_TRUE(until([&] { return cursorSerial() == terminalCursor; }, 3000))
        << "over the shoe the pointer is not the terminal's";

    Window before = selectionOwner();
    xdotool({"click", "--repeat", "3", "--delay", "80", "1"});
    EXPECT_TRUE(until([&] {
        Window owner = selectionOwner();
        return owner && owner != before && !ours(owner);
    })) << "the terminal did not get the clicks";
    EXPECT_TRUE(shows(picture(BMP_IDLE), place)) << "the legs are still drawn";
    EXPECT_EQ(endWithTerm(), 0);
}

// On its own Options dialog, placed so that a shoe stands on the "show
// messages" box: a click on the shoe ticks the box off, and OK saves that.
TEST_P(ProgramLegs, AClickOnAShoeTogglesTheOptionsBoxUnderIt) {
    Window a = desk.startTerminal("alpha", 200 * scale, 500 * scale, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    // First a look at where the dialog's frame and the box lie.
    writeProfile("[perchkin]\nPOS_RATIO=<14000000>\nUSE_MSG=<01000000>\n");
    std::optional<XWin> g = openOptions(startPerched(a));
    ASSERT_TRUE(g);
    Window dlg = g->id;
    XDesktop::Rect f = desk.frameOf(dlg);
    XWin box = messagesBox(*g);
    // The ratio that puts the left shoe (picture columns 19 to 27) over the box.
    int frameX = int(f.x), boxMiddle = box.x + box.cx / 2;
    int ratio = (boxMiddle - frameX - 23 * scale) * 100 / (int(f.cx) - 64 * scale);
    ASSERT_GE(ratio, 0);
    ASSERT_LE(ratio, 100);
    ASSERT_EQ(endWithTerm(), 0);

    char ratioHex[16];
    std::snprintf(ratioHex, sizeof ratioHex, "%02X000000", ratio);
    writeProfile(std::string("[perchkin]\nPOS_RATIO=<") + ratioHex + ">\nUSE_MSG=<01000000>\n");
    ASSERT_TRUE(desk.activate(a));
    g = openOptions(startPerched(a));
    ASSERT_TRUE(g);
    dlg = g->id;
    box = messagesBox(*g);
    auto on = placeOn(dlg, ratio);
    ASSERT_TRUE(shows(picture(BMP_IDLE), on)) << "not perched on the dialog";
    std::optional<std::pair<int, int>> shoe = shoeIn(on, box);
    ASSERT_TRUE(shoe) << "no shoe on the box at " << box.x << "," << box.y << " " << box.cx << "x" << box.cy
                      << ", the picture at " << on.first << "," << on.second;
    clickAt(*shoe);
    // OK at (20, 2) 70 x 12.
    clickAt(unitCentre(*g, 200, 68, 20, 2, 70, 12));
    EXPECT_TRUE(clientGone(dlg)) << "OK did not take the click";
    EXPECT_TRUE(until([&] { return profileLong("USE_MSG") == 0; }))
        << "the click on the shoe did not reach the box:\n"
        << profile();
    EXPECT_EQ(endWithTerm(), 0);
}

INSTANTIATE_TEST_SUITE_P(Scale, ProgramLegs, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) { return std::to_string(i.param) + "x"; });

} // namespace
