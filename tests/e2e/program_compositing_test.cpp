// What a compositing manager makes of the character: its pixels exactly as
// drawn, no shadow round it or its balloon, and whole in every frame while it
// follows a moving window, never part here and part there.
#include "program_fixture.h"

namespace {

using xtest::picture;
using xtest::Picture;

class Compositing : public xtest::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        exactPixels = true;
    }
    // The whole screen, row by row from the top, 0x00RRGGBB.
    std::vector<uint32_t> screen() {
        XImage* img = XGetImage(desk.dpy, DefaultRootWindow(desk.dpy), 0, 0, unsigned(desk.width),
                                unsigned(desk.height), AllPlanes, ZPixmap);
        std::vector<uint32_t> px;
        if (!img) return px;
        px.reserve(size_t(desk.width) * size_t(desk.height));
        for (int y = 0; y < desk.height; ++y)
            for (int x = 0; x < desk.width; ++x) px.push_back(uint32_t(XGetPixel(img, x, y) & 0xFFFFFF));
        XDestroyImage(img);
        return px;
    }
    void mark(std::vector<bool>& drawn, int x0, int y0, int cx, int cy) {
        for (int y = std::max(y0, 0); y < std::min(y0 + cy, desk.height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x0 + cx, desk.width); ++x)
                drawn[size_t(y) * size_t(desk.width) + size_t(x)] = true;
    }
    // Whether two pixels differ by more than a compositor's dithering of a
    // gradient background, which varies from one repaint to the next by a
    // level or two. A shadow darkens by far more next to a window.
    static bool differ(uint32_t a, uint32_t b) {
        for (int shift : {16, 8, 0})
            if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 2) return true;
        return false;
    }
    // Pixels that differ between two screens where nothing of ours is drawn.
    static int changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                       const std::vector<bool>& drawn) {
        if (a.size() != b.size() || a.size() != drawn.size()) return int(drawn.size());
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += !drawn[i] && differ(a[i], b[i]);
        return n;
    }
    // Where the changed pixels lie: the rectangle round them, for the log.
    std::string where(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                      const std::vector<bool>& drawn) const {
        int x0 = desk.width, y0 = desk.height, x1 = -1, y1 = -1;
        for (size_t i = 0; i < a.size() && i < b.size() && i < drawn.size(); ++i)
            if (!drawn[i] && differ(a[i], b[i])) {
                int x = int(i % size_t(desk.width)), y = int(i / size_t(desk.width));
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        if (x1 < 0) return "none";
        return "from " + std::to_string(x0) + "," + std::to_string(y0) + " to " + std::to_string(x1) + "," +
               std::to_string(y1);
    }
    // The balloon's window once it shows: a shown window of ours that is
    // not the character's.
    Window shownBalloon(std::pair<int, int> character) {
        Window r, parent, *kids = nullptr, found = 0;
        unsigned n = 0;
        XQueryTree(desk.dpy, DefaultRootWindow(desk.dpy), &r, &parent, &kids, &n);
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(desk.dpy, kids[i], &a) && a.override_redirect &&
                a.map_state == IsViewable && ours(kids[i]) &&
                !(a.x <= character.first && character.first < a.x + a.width && a.y <= character.second &&
                  character.second < a.y + a.height))
                found = kids[i];
        }
        if (kids) XFree(kids);
        return found;
    }
};

TEST_F(Compositing, TheCharacterIsExactAndWholeWhileItFollowsAMove) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    launch();
    Picture idle = picture(BMP_IDLE);
    auto place = perchPlace(a);
    ASSERT_TRUE(shows(idle, place)) << mismatches(idle, place) << " pixels differ from the picture";
    // Frames taken while the window moves show the character whole at its old
    // place or at its new one. It may blink meanwhile: then the blink's
    // picture is whole.
    Picture blink = picture(BMP_BLINK);
    int frames = 0, whole = 0;
    for (int step = 1; step <= 6; ++step) {
        auto from = place;
        ASSERT_TRUE(desk.moveFrame(a, step % 2 ? 260 : 100, 300 - 20 * step));
        auto to = perchPlace(a);
        for (int shot = 0; shot < 8; ++shot, ++frames) {
            bool ok = false;
            for (auto at : {from, to})
                for (const Picture* p : {&idle, &blink})
                    ok = ok || mismatches(*p, at) == 0;
            whole += ok;
        }
        ASSERT_TRUE(shows(idle, to) || shows(blink, to)) << "not at its new place";
        place = to;
    }
    EXPECT_EQ(whole, frames) << "frames with the character in pieces";
}

// A compositing manager replaced while the character shows (xfwm4 started
// again with its compositor on, picom or xcompmgr ended and started again)
// leaves no picture of it behind: once it has moved on to another window,
// nothing of it stays where it was.
TEST_F(Compositing, NothingStaysBehindWhenTheCompositorIsReplaced) {
    const xtest::WindowManager* wm = xtest::chosenWindowManager();
    if (!wm || !wm->composites) GTEST_SKIP() << (wm ? wm->name : "this desktop") << " composites nothing";
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    Window b = desk.startTerminal("beta", 560, 120, 60, 14);
    ASSERT_TRUE(a && b && desk.activate(a));
    launch();
    Picture idle = picture(BMP_IDLE);
    auto first = perchPlace(a);
    ASSERT_TRUE(shows(idle, first));
    ASSERT_TRUE(desk.replaceCompositor()) << "no compositor came back";
    EXPECT_TRUE(shows(idle, first) || shows(picture(BMP_BLINK), first)) << "not shown again where it sat";
    ASSERT_TRUE(desk.activate(b));
    EXPECT_TRUE(shows(idle, perchPlace(b))) << "did not follow to the other window";
    EXPECT_TRUE(gone(idle, first)) << "its old picture stays where it sat";
    desk.savePng((dir.parent_path() / ("perchkin-e2e-replaced-" + wm->name + ".png")).string());
}

// Around the character and its balloon the screen shows what it shows
// once they are gone: no halo round the picture, no blot under its feet on
// the title bar, no shadow of the balloon. Compositors that honour a
// window's type or picom's shadow hint draw none.
TEST_F(Compositing, NoShadowRoundTheCharacterOrItsBalloon) {
    const xtest::WindowManager* wm = xtest::chosenWindowManager();
    if (wm && wm->shadowsEveryWindow)
        GTEST_SKIP() << wm->name << " draws a shadow round every override-redirect window";
    // Without a compositor nothing draws shadows, and a panel's clock (icewm,
    // fluxbox) keeps the screen from ever standing still.
    if (!wm || !wm->composites) GTEST_SKIP() << (wm ? wm->name : "this desktop") << " composites nothing";
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    launch();

    auto place = perchPlace(a);
    Picture idle = picture(BMP_IDLE);
    ASSERT_TRUE(shows(idle, place));
    // The character's own pixels, in any of the poses it takes here.
    std::vector<bool> character(size_t(desk.width) * size_t(desk.height), false);
    for (ULONG pose : {BMP_IDLE, BMP_BLINK, BMP_FUNI, BMP_FUNI_BLINK}) {
        Picture p = picture(pose);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 64; ++x)
                if (p.at(x, y) != xtest::kKey) mark(character, place.first + x, place.second + y, 1, 1);
    }
    // Once the compositor has drawn it: the same round the character for a
    // second (picom leaves the screen black for a moment when a client starts).
    std::vector<uint32_t> withCharacter = screen(), again;
    int same = 0;
    ASSERT_TRUE(until(
        [&] {
            again = screen();
            same = changed(again, withCharacter, character) == 0 ? same + 1 : 0;
            withCharacter.swap(again);
            return same >= 2;
        },
        10000, 500))
        << "the screen never settled";
    // A poke shows the balloon beside it, white inside.
    pointAt(chest(place).first, chest(place).second);
    xdotool({"click", "1"});
    Window balloon = 0;
    ASSERT_TRUE(until([&] { return (balloon = shownBalloon(place)) != 0; })) << "no balloon";
    XWindowAttributes b{};
    ASSERT_TRUE(XGetWindowAttributes(desk.dpy, balloon, &b));
    std::vector<bool> both = character;
    mark(both, b.x, b.y, b.width, b.height);
    std::vector<uint32_t> withBalloon;
    ASSERT_TRUE(until([&] {
        withBalloon = screen();
        return withBalloon[size_t(b.y + b.height / 2) * size_t(desk.width) + size_t(b.x + b.width / 2)] ==
               0xFFFFFF;
    })) << "the balloon was not drawn";
    desk.savePng((dir.parent_path() / "perchkin-e2e-noshadow.png").string(), place.first - 40, place.second - 40,
                 400, 220);
    // The same screen without them, once the compositor has drawn it.
    ASSERT_EQ(endWithTerm(), 0);
    // Settled means the same over half a second: two grabs back to back
    // agree while a compositor has yet to repaint (xfwm4 showed the balloon
    // a moment after the program had gone).
    std::vector<uint32_t> without = screen();
    same = 0;
    ASSERT_TRUE(until(
        [&] {
            again = screen();
            same = again == without ? same + 1 : 0;
            without.swap(again);
            return same >= 2;
        },
        10000, 500))
        << "the screen never settled";
    EXPECT_EQ(changed(withCharacter, without, character), 0) << "pixels round the character, " << where(withCharacter, without, character);
    EXPECT_EQ(changed(withBalloon, without, both), 0) << "pixels round the character and its balloon, " << where(withBalloon, without, both);
}

} // namespace
