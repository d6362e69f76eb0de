// The real executable on a private X desktop (Xvfb, openbox, terminals): it
// perches on the active terminal's title bar, follows it, hides for a
// maximised window, reacts to the mouse, and ends cleanly however it is told to.
#include "program_fixture.h"

namespace {

using xtest::picture;
using xtest::Picture;
using xtest::XDesktop;
using Program = xtest::ProgramTest;

TEST_F(Program, PerchesOnTheActiveTerminalAndFollowsIt) {
    Window a = desk.startTerminal("alpha", 60, 260, 72, 18);
    Window b = desk.startTerminal("beta", 560, 120, 60, 14);
    ASSERT_TRUE(a && b);
    Picture idle = picture(BMP_IDLE);
    ASSERT_FALSE(idle.px.empty());
    ASSERT_TRUE(desk.activate(b));
    launch();
    EXPECT_TRUE(shows(idle, perchPlace(b))) << mismatches(idle, perchPlace(b)) << " pixels differ";
    ASSERT_TRUE(desk.activate(a));
    EXPECT_TRUE(shows(idle, perchPlace(a))) << "did not follow the activation";
    ASSERT_TRUE(desk.moveFrame(a, 200, 300));
    EXPECT_TRUE(shows(idle, perchPlace(a))) << "did not follow the move";
    desk.savePng((dir.parent_path() / "perchkin-e2e-perched.png").string());
        EXPECT_EQ(endWithTerm(), 0);
}

TEST_F(Program, HidesWhileTheOnlyWindowIsMaximised) {
    Window a = desk.startTerminal("alpha", 60, 260, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    Picture idle = picture(BMP_IDLE);
    launch();
    auto place = perchPlace(a);
    ASSERT_TRUE(shows(idle, place));
    ASSERT_TRUE(desk.maximize(a));
    EXPECT_TRUE(gone(idle, place));
    // Nothing of ours is left on the screen: no mapped override-redirect
    // window of the program's on it. It goes a moment after the maximised
    // window covers its place: the window manager's raise comes first.
    std::string shown;
    auto nothingShown = [&] {
        Window r, parent, *kids = nullptr;
        unsigned n = 0;
        shown.clear();
        XQueryTree(desk.dpy, DefaultRootWindow(desk.dpy), &r, &parent, &kids, &n);
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes wa;
            if (XGetWindowAttributes(desk.dpy, kids[i], &wa) && wa.override_redirect &&
                wa.map_state == IsViewable && wa.x + wa.width > 0 && wa.y + wa.height > 0 && ours(kids[i]))
                shown += " " + std::to_string(wa.x) + "," + std::to_string(wa.y) + " " + std::to_string(wa.width) +
                         "x" + std::to_string(wa.height);
        }
        if (kids) XFree(kids);
        return shown.empty();
    };
    EXPECT_TRUE(until(nothingShown)) << "still shown:" << shown;
}

TEST_F(Program, StrokeAndPokeChangeThePicture) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    launch();
    auto place = perchPlace(a);
    ASSERT_TRUE(shows(picture(BMP_IDLE), place));
    // Stroke: hold button 1 on the head (the top rows) and move.
    stroke(place, 6);
    // Stroked: the raised-hands pose, its face in either of the two frames.
    EXPECT_TRUE(showsEither(BMP_NADE_A, BMP_NADE_B, place));
    // Poke: press the chest.
    pointAt(chest(place).first, chest(place).second);
    xdotool({"click", "1"});
    EXPECT_TRUE(showsEither(BMP_FUNI, BMP_FUNI_BLINK, place));
}

// Users poke fast: every second click comes within the double-click time.
// Each one counts, so 25 clicks 0.12 s apart reach the long reaction, which
// holds the closed-eyes poked face for seconds (a poked blink lasts a tick).
TEST_F(Program, FastPokesAllCountAndReachTheLongReaction) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    launch();
    auto place = perchPlace(a);
    ASSERT_TRUE(shows(picture(BMP_IDLE), place));
    pointAt(chest(place).first, chest(place).second);
    xdotool({"click", "--repeat", "25", "--delay", "120", "1"});
    Picture sulking = picture(BMP_FUNI_BLINK);
    ASSERT_TRUE(shows(sulking, place, 3000)) << "no poked face after the clicks";
    EXPECT_FALSE(until([&] { return mismatches(sulking, place) != 0; }, 1500))
        << "the poked face came back: the pokes did not all count";
}

// X hands the ids of a client that ended to the next one that connects: a
// window closed and a new one opened often share an id.
TEST_F(Program, PerchesOnANewWindowThatGotAClosedOnesId) {
    Window a = desk.startTerminal("alpha", 560, 200, 50, 12);
    ASSERT_TRUE(a && desk.activate(a));
    launch();
    ASSERT_TRUE(shows(picture(BMP_IDLE), perchPlace(a)));
    Window first = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Display* other = XOpenDisplay(desk.display.c_str());
        ASSERT_NE(other, nullptr);
        Window w = XCreateSimpleWindow(other, DefaultRootWindow(other), 80 + 60 * round, 300, 360, 200, 0, 0,
                                       0xE0E0E0);
        XStoreName(other, w, "recycled");
        XSizeHints where{}; // placed where asked, as a terminal's -geometry is
        where.flags = USPosition | USSize;
        XSetWMNormalHints(other, w, &where);
        XMapWindow(other, w);
        XSync(other, False);
        if (round == 0) first = w;
        if (w != first) {
            XCloseDisplay(other);
            GTEST_SKIP() << "the server gave the new window another id";
        }
        ASSERT_NE(desk.findClient("recycled"), 0u);
        ASSERT_TRUE(desk.activate(w));
        EXPECT_TRUE(shows(picture(BMP_IDLE), perchPlace(w))) << "not perched on the new window";
        XCloseDisplay(other); // the window goes with its client
        ASSERT_TRUE(desk.activate(a));
        ASSERT_TRUE(shows(picture(BMP_IDLE), perchPlace(a)));
    }
}

// Another client names the root as the active window. A manager to which
// the user's window never lost the focus does not announce it again when it
// is activated once more (openbox): the character keeps to the window it
// sits on and follows its moves, never left perched on nothing.
TEST_F(Program, FollowsItsWindowAfterAnotherClientNamesTheRootActive) {
    Window a = desk.startTerminal("alpha", 60, 260, 72, 18);
    Window b = desk.startTerminal("beta", 560, 120, 60, 14);
    ASSERT_TRUE(a && b && desk.activate(a));
    Picture idle = picture(BMP_IDLE);
    launch();
    ASSERT_TRUE(shows(idle, perchPlace(a)));
    Window root = DefaultRootWindow(desk.dpy);
    long rootId = long(root);
    XChangeProperty(desk.dpy, root, XInternAtom(desk.dpy, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&rootId), 1);
    XSync(desk.dpy, False);
    desk.askToActivate(a);
    ASSERT_TRUE(desk.moveFrame(a, 240, 200));
    EXPECT_TRUE(shows(idle, perchPlace(a))) << "left where the window was";
    EXPECT_EQ(endWithTerm(), 0);
}

// A window kept above the others (always on top) over part of the title bar
// the character sits on covers the character as it covers the title bar: the
// character stands right above its own window, not above every window.
TEST_F(Program, AWindowKeptAboveCoversItAsItCoversTheTitleBar) {
    if (const xtest::WindowManager* wm = xtest::chosenWindowManager(); wm && wm->raisesOverrideRedirect)
        GTEST_SKIP() << wm->name << " puts the character back above every window it manages, "
                     << "whatever it is stacked below";
    const uint32_t green = 0x00FF00;
    Picture idle = picture(BMP_IDLE);
    ASSERT_EQ(std::count(idle.px.begin(), idle.px.end(), green), 0) << "the cover's colour is in the picture";
    Window a = desk.startTerminal("alpha", 60, 260, 72, 18);
    const int coverCx = 80, coverCy = 160;
    Window cover = desk.startSolidWindow("kept above", coverCx, coverCy, green, true);
    ASSERT_TRUE(a && cover && desk.activate(a));
    launch();
    auto place = perchPlace(a);
    ASSERT_TRUE(shows(idle, place));

    // The cover's client area over the left third of the character, from
    // above its head to below its feet.
    auto clientAt = [&](Window w) {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(desk.dpy, w, DefaultRootWindow(desk.dpy), 0, 0, &x, &y, &child);
        return std::pair<int, int>{x, y};
    };
    XDesktop::Rect frame = desk.frameOf(cover);
    auto client = clientAt(cover);
    int frameTop = desk.height - int(frame.y + frame.cy);
    int left = place.first + 20 - coverCx, top = place.second - 20;
    int frameLeft = left - (client.first - int(frame.x)), newFrameTop = top - (client.second - frameTop);
    ASSERT_TRUE(desk.moveFrame(cover, frameLeft, desk.height - (newFrameTop + int(frame.cy))));
    ASSERT_TRUE(desk.activate(a)); // raised, and still below the window kept above
    client = clientAt(cover);
    frame = desk.frameOf(cover);
    frameTop = desk.height - int(frame.y + frame.cy);

    // Under the cover's client area none of the picture shows; away from the
    // cover's frame (and the shadow a compositor draws round it) it does.
    int shownUnder = 0, elsewhere = 0, shownElsewhere = 0;
    auto count = [&] {
        XImage* img = XGetImage(desk.dpy, DefaultRootWindow(desk.dpy), place.first, place.second, 64, 120,
                                AllPlanes, ZPixmap);
        if (!img) return false;
        shownUnder = elsewhere = shownElsewhere = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 64; ++x) {
                uint32_t want = idle.at(x, y);
                if (want == xtest::kKey) continue;
                int sx = place.first + x, sy = place.second + y;
                bool shown = samePixel(uint32_t(XGetPixel(img, x, y) & 0xFFFFFF), want);
                bool under = sx >= client.first && sx < client.first + coverCx && sy >= client.second &&
                             sy < client.second + coverCy;
                bool nearFrame = sx >= frame.x - 16 && sx < frame.x + frame.cx + 16 && sy >= frameTop - 16 &&
                                 sy < frameTop + frame.cy + 16;
                if (under && shown) ++shownUnder;
                if (!nearFrame) ++elsewhere, shownElsewhere += shown;
            }
        XDestroyImage(img);
        return shownUnder == 0 && elsewhere > 0 && shownElsewhere == elsewhere;
    };
    EXPECT_TRUE(until(count)) << shownUnder << " pixels of the character show over the window kept above; "
                              << shownElsewhere << " of " << elsewhere << " show beside it";
    desk.savePng((dir.parent_path() / "perchkin-e2e-kept-above.png").string());
    EXPECT_EQ(endWithTerm(), 0);
}

TEST_F(Program, ClosingTheTaskEntryEndsWithCodeZero) {
    Window a = desk.startTerminal("alpha", 60, 260, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    launch();
    ASSERT_TRUE(shows(picture(BMP_IDLE), perchPlace(a)));
    // Closed as a task bar closes it: the window manager is asked to.
    Window entry = desk.findClient("perchkin");
    ASSERT_NE(entry, 0u) << "not listed among the running applications";
    desk.closeWindow(entry);
    EXPECT_EQ(waitExit(5000), 0);
}

TEST_F(Program, LosingTheServerEndsItQuicklyAndKeepsTheProfile) {
    Window a = desk.startTerminal("alpha", 60, 260, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    const std::string profile = "[perchkin]\nPOS_RATIO=<14000000>\n";
    { std::ofstream(dir / "perchkin.ini") << profile; }
    launch();
    ASSERT_TRUE(shows(picture(BMP_IDLE), perchPlace(a)));
    desk.killServer();
    int code = waitExit(2000);
    EXPECT_NE(code, -1) << "still running a second after the server went";
    EXPECT_NE(code, 0);
    std::ifstream in(dir / "perchkin.ini");
    std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, profile);
}

} // namespace
