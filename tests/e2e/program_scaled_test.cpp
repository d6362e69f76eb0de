// The real executable on a desktop of twice the pixel density: Xvfb at
// 3840 x 2160 whose resources say Xft.dpi 192, and a program told no factor,
// which it takes from there. It keeps its logical geometry, so everything it
// shows is twice as large in device pixels, and the mouse works on what is
// drawn: the character's bands, the menu and the dialog's controls.
// With PERCHKIN_SCREENSHOTS=<folder>, the balloon and the Options dialog at
// 2x are saved there (x11-2x-balloon.png, x11-2x-options.png).
#include "program_ui.h"

#include "controls/controls.h"

#include <cstdlib>

namespace {

using xtest::kKey;
using xtest::picture;
using xtest::Picture;
using xtest::XDesktop;
using xtest::XWin;

class ProgramAt2x : public xtest::ProgramUiTest {
  protected:
    void SetUp() override {
        monitorCx = 3840, monitorCy = 2160;
        desk.resources = "Xft.dpi:\t192\n";
        scale = 2;
        factorFromDesktop = true;
        exactPixels = true;
        ProgramUiTest::SetUp();
    }
    // The program's undecorated window whose top-left corner is here.
    std::optional<XWin> overrideAt(std::pair<int, int> corner) {
        for (const XWin& w : shownOverrides())
            if (w.x == corner.first && w.y == corner.second) return w;
        return std::nullopt;
    }
    // The window's bounding shape as a cx by cy mask, top row first.
    std::vector<bool> shapeOf(const XWin& w) {
        std::vector<bool> mask(size_t(w.cx) * size_t(w.cy));
        XserverRegion region = XFixesCreateRegionFromWindow(desk.dpy, w.id, WindowRegionBounding);
        int n = 0;
        XRectangle bounds;
        XRectangle* rects = XFixesFetchRegionAndBounds(desk.dpy, region, &n, &bounds);
        for (int i = 0; i < n; ++i)
            for (int y = std::max(0, int(rects[i].y));
                 y < std::min(w.cy, rects[i].y + int(rects[i].height)); ++y)
                for (int x = std::max(0, int(rects[i].x));
                     x < std::min(w.cx, rects[i].x + int(rects[i].width)); ++x)
                    mask[size_t(y) * size_t(w.cx) + size_t(x)] = true;
        if (rects) XFree(rects);
        XFixesDestroyRegion(desk.dpy, region);
        return mask;
    }
    Window openOptions(std::pair<int, int> place);
    // Around the character and a balloon beside it, with the terminal below, for the README.
    void screenshotAround(const std::string& name, std::pair<int, int> place) {
        screenshot(name, place.first - 240, place.second - 80, 1000, 640);
    }
};

// Where the logical rule puts it, the frame read in device pixels and
// converted: the picture's 64 x 120 box doubled, its bottom twice the
// 28-pel dangle below the frame's top. Its X window spans the visible pels
// of the picture, each a 2 x 2 block, and its outline is theirs.
TEST_F(ProgramAt2x, PerchesOnTheTitleBarAtDeviceCoordinates) {
    Window a = desk.startTerminal("alpha", 600, 700, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    Picture idle = picture(BMP_IDLE);
    int left = 64, right = -1, top = 120, bottom = -1; // the visible pels' bounds, logical
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 64; ++x)
            if (idle.at(x, y) != kKey)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
    ASSERT_GE(right, left);
    auto place = startPerched(a);
    std::optional<XWin> w = overrideAt({place.first + 2 * left, place.second + 2 * top});
    if (!w) {
        for (const XWin& o : shownOverrides())
            ADD_FAILURE() << "ours: " << o.x << "," << o.y << " " << o.cx << "x" << o.cy;
    }
    ASSERT_TRUE(w) << "no window of ours at the picture's visible corner";
    EXPECT_EQ(w->cx, 2 * (right - left + 1));
    EXPECT_EQ(w->cy, 2 * (bottom - top + 1));
    // The box's bottom twice the 28-pel dangle below the frame's top edge,
    // a fifth of the way along it, within the frame's rounding to logical pixels.
    XDesktop::Rect f = desk.frameOf(a);
    long frameTop = desk.height - (f.y + f.cy);
    EXPECT_NEAR(place.second + 240, frameTop + 56, 1);
    EXPECT_NEAR(place.first, f.x + (f.cx - 128) * 20 / 100, 3);

    std::vector<bool> shape = shapeOf(*w);
    int wrong = 0;
    for (int y = 0; y < w->cy; ++y)
        for (int x = 0; x < w->cx; ++x)
            wrong += shape[size_t(y) * size_t(w->cx) + size_t(x)] !=
                     (idle.at(left + x / 2, top + y / 2) != kKey);
    EXPECT_EQ(wrong, 0) << "the outline is not the picture's doubled";

    // Frames at odd device positions: still where the logical rule says.
    for (std::pair<int, int> to : {std::pair{1201, 901}, std::pair{2000, 1333}}) {
        SCOPED_TRACE(std::to_string(to.first) + "," + std::to_string(to.second));
        ASSERT_TRUE(desk.moveFrame(a, to.first, to.second));
        EXPECT_TRUE(shows(idle, perchPlace(a)))
            << mismatches(idle, perchPlace(a)) << " pixels differ";
    }
    EXPECT_EQ(endWithTerm(), 0);
}

// At the device rows that show the ends of the head and chest bands (a
// pointer not divided by the factor, or mapped back a logical pel off,
// misses them): the picture changes and the balloon stands beside the
// character, twice its 160 x 104.
struct Gesture {
    const char* name;
    bool stroke;   // else a poke
    int deviceRow; // from the picture's top, at the middle column
    ULONG poseA, poseB;
};
const Gesture kGestures[] = {
    {"stroke, the head band's lowest row", true, 2 * 27 - 1, BMP_NADE_A, BMP_NADE_B},
    {"poke, the chest band's top row", false, 2 * 60, BMP_FUNI, BMP_FUNI_BLINK},
    {"poke, the chest band's lowest row", false, 2 * 74 - 1, BMP_FUNI, BMP_FUNI_BLINK},
};

TEST_F(ProgramAt2x, StrokeAndPokeAtTheDoubledBandsChangeThePictureAndShowTheBalloon) {
    Window a = desk.startTerminal("alpha", 600, 700, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    for (const Gesture& g : kGestures) {
        SCOPED_TRACE(g.name);
        ASSERT_NE(picture(BMP_IDLE).at(32, g.deviceRow / 2), kKey)
            << "a pel of the desktop, not the character";
        writeProfile("[perchkin]\nUSE_MSG=<01000000>\n");
        auto place = startPerched(a);
        // Left of the middle: the balloon stands to the right, top edges level.
        const int bx = place.first + 128, by = place.second, bcx = 320, bcy = 208;
        auto before = shownOverrides();
        std::pair<int, int> at{place.first + 64, place.second + g.deviceRow};
        if (g.stroke) {
            strokeAt(at, 6);
        } else {
            pointAt(at.first, at.second);
            xdotool({"click", "1"});
        }
        EXPECT_TRUE(showsEither(g.poseA, g.poseB, place));
        std::vector<XWin> pieces = newOverrides(before);
        EXPECT_FALSE(pieces.empty()) << "no balloon";
        XWin box{0, bx, by, bcx, bcy};
        for (const XWin& w : pieces)
            EXPECT_TRUE(box.contains(w.x, w.y) && box.contains(w.x + w.cx - 1, w.y + w.cy - 1))
                << "piece at " << w.x << "," << w.y << " " << w.cx << "x" << w.cy;
        // A white face with dark writing inside its border (how the glyphs
        // are drawn is for the text's own tests: any dark pel counts).
        auto dark = [](uint32_t p) {
            return (p >> 16 & 0xFF) < 0x80 && (p >> 8 & 0xFF) < 0x80 && (p & 0xFF) < 0x80;
        };
        EXPECT_TRUE(until([&] {
            auto now = grab(bx, by, bcx, bcy);
            int white = 0, writing = 0;
            for (int y = 0; y < bcy; ++y)
                for (int x = 0; x < bcx; ++x) {
                    uint32_t p = now[size_t(y) * size_t(bcx) + size_t(x)];
                    white += p == 0xFFFFFF;
                    writing += dark(p) && x >= 20 && x < bcx - 20 && y >= 20 && y < bcy - 20;
                }
            return white > bcx * bcy / 2 && writing > 80;
        })) << "the balloon does not speak";
        if (&g == kGestures) screenshotAround("x11-2x-balloon.png", place);
        EXPECT_EQ(endWithTerm(10000), 0);
    }
}

// The menu from the right button and its first item clicked: the Options dialog.
Window ProgramAt2x::openOptions(std::pair<int, int> place) {
    auto menu = openMenu(place);
    EXPECT_TRUE(menu) << "no menu";
    if (!menu) return 0;
    // The first item: below the menu's 5-pel edge, within its 24-pel minimum height.
    clickAt({menu->x + menu->cx / 2, menu->y + (5 + 12) * scale});
    const std::string title = langValue("en.txt", "SET_TITLE");
    Window dlg = waitClient(title);
    EXPECT_NE(dlg, 0u) << "no dialog titled " << title;
    return dlg;
}

// Its own dialog's frame, placed and framed at device pixels, is read as any
// other: the character sits where the logical rule puts it on that frame.
TEST_F(ProgramAt2x, OnItsOwnDialogItSitsWhereTheLogicalRuleSays) {
    Window a = desk.startTerminal("alpha", 600, 700, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    auto place = startPerched(a);
    Window dlg = openOptions(place);
    ASSERT_TRUE(dlg);
    auto on = perchPlace(dlg);
    EXPECT_TRUE(shows(picture(BMP_IDLE), on))
        << "frame x " << desk.frameOf(dlg).x << ", client x " << geometryOf(dlg).x << ": "
        << mismatches(picture(BMP_IDLE), on) << " pixels differ at " << on.first << ","
        << on.second;
}

// The menu from the right button, Options clicked in it, then Cancel, the
// "show messages" box and OK clicked where the dialog draws them: the dialog
// and its controls twice the size their dialog units give in logical pixels.
TEST_F(ProgramAt2x, OptionsOpenedFromTheMenuWorksByMouseAtItsDrawnControls) {
    Window a = desk.startTerminal("alpha", 600, 700, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    const std::string before = "[perchkin]\nPOS_RATIO=<14000000>\nUSE_MSG=<01000000>\n";
    writeProfile(before);
    auto place = startPerched(a);
    // Options is 200 x 68 units: Cancel at (110, 2) 70 x 12, OK at (20, 2),
    // the "show messages" box at (40, 54) 12 x 12.
    const int logicalCx = pm::dluToPelsX(200), logicalCy = pm::dluToPelsY(68);

    Window dlg = openOptions(place);
    ASSERT_TRUE(dlg);
    XWin g = geometryOf(dlg);
    EXPECT_EQ(g.cx, 2 * logicalCx);
    EXPECT_EQ(g.cy, 2 * logicalCy);
    // The dialog is the active window now: for the picture, wait until the
    // character's feet hang over its frame's top.
    XDesktop::Rect f = desk.frameOf(dlg);
    long frameTop = desk.height - (f.y + f.cy);
    EXPECT_TRUE(until([&] {
        for (const XWin& o : shownOverrides())
            if (o.y + o.cy > frameTop && o.y + o.cy <= frameTop + 56 && o.cy >= 200 && o.x >= f.x &&
                o.x + o.cx <= f.x + f.cx)
                return true;
        return false;
    })) << "not on the dialog";
    screenshot("x11-2x-options.png", g.x - 160, int(frameTop) - 280, g.cx + 320, g.cy + 400);
    clickAt(unitCentre(g, 200, 68, 110, 2, 70, 12));
    EXPECT_TRUE(clientGone(dlg)) << "Cancel did not take the click";
    EXPECT_EQ(profile(), before);

    dlg = openOptions(place);
    ASSERT_TRUE(dlg);
    g = geometryOf(dlg);
    clickAt(unitCentre(g, 200, 68, 40, 54, 12, 12));
    clickAt(unitCentre(g, 200, 68, 20, 2, 70, 12));
    EXPECT_TRUE(clientGone(dlg)) << "OK did not take the click";
    EXPECT_TRUE(until([&] { return profileLong("USE_MSG") == 0; }))
        << "the box did not take the click:\n"
        << profile();
    EXPECT_EQ(profileLong("POS_RATIO"), 20);
}

} // namespace
