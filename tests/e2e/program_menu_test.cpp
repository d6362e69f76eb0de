// The real executable's popup menu and speech balloon on a private X desktop:
// button 2 on the character brings the menu up under the pointer, Exit ends
// the program however it is chosen, and stroking the head makes the balloon
// speak beside the character.
#include "program_ui.h"

namespace {

using xtest::picture;
using xtest::XWin;
using ProgramMenu = xtest::ProgramUiTest;

// The menu's own background colour.
constexpr uint32_t kMenuFace = 0xFAFAFA;

struct ExitWay {
    const char* name;
    std::vector<std::string> (*keys)(const XWin& menu);
};

const ExitWay kExitWays[] = {
    // Exit is the last item: its lower part is a few pels above the menu's bottom edge.
    {"click", [](const XWin& m) -> std::vector<std::string> {
         return {"mousemove", std::to_string(m.x + m.cx / 2), std::to_string(m.y + m.cy - 14), "click", "1"};
     }},
    {"mnemonic", [](const XWin&) -> std::vector<std::string> { return {"key", "x"}; }},
    // From Options down past Language and About; the separator is skipped.
    {"arrows", [](const XWin&) -> std::vector<std::string> { return {"key", "Down", "Down", "Down", "Return"}; }},
};

TEST_F(ProgramMenu, ExitFromTheMenuEndsWithCodeZeroAndKeepsTheProfile) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    // Another program's keys and ours, as a user would have them.
    const std::string kept = "[other]\nKEY=value\n[perchkin]\nPOS_RATIO=<14000000>\nUSE_MSG=<01000000>\n";
    for (const ExitWay& way : kExitWays) {
        SCOPED_TRACE(way.name);
        writeProfile(kept);
        auto place = startPerched(a);
        auto menu = openMenu(place);
        ASSERT_TRUE(menu) << "no menu under the pointer";
        // On the screen: its face shows, not the terminal below it.
        EXPECT_TRUE(until([&] { return desk.pixel(menu->x + menu->cx - 4, desk.height - 1 - (menu->y + 3)) == kMenuFace; }));
        xdotool(way.keys(*menu));
        EXPECT_EQ(waitExit(10000), 0);
        if (pid) break; // still running: the next launch would find it
        EXPECT_EQ(profile(), kept);
        EXPECT_TRUE(until([&] { return shownOverrides().empty(); })) << "windows left on the screen";
    }
}

TEST_F(ProgramMenu, TheLanguageSubmenuOpensBesideItAndEscClosesLevelByLevel) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    auto place = startPerched(a);
    auto menu = openMenu(place);
    ASSERT_TRUE(menu);
    // Down to Language, Right into it: a second menu window at its right.
    auto before = shownOverrides();
    xdotool({"key", "Down", "Right"});
    std::optional<XWin> sub;
    EXPECT_TRUE(until([&] {
        for (const XWin& w : newOverrides(before))
            if (w.x >= menu->x + menu->cx / 2 && w.cx >= 100) sub = w;
        return sub.has_value() && desk.pixel(sub->x + sub->cx - 4, desk.height - 1 - (sub->y + 3)) == kMenuFace;
    })) << "no submenu";
    screenshot("x11-menu.png");
    xdotool({"key", "Escape"});
    if (sub) {
        EXPECT_TRUE(until([&] { return !shown(sub->id); })) << "the submenu stayed";
    }
    EXPECT_TRUE(shown(menu->id)) << "the first Esc closed the whole menu";
    xdotool({"key", "Escape"});
    EXPECT_TRUE(until([&] { return !shown(menu->id); })) << "the menu stayed";
    // The keyboard and the pointer are free again: the character still reacts.
    pointAt(chest(place).first, chest(place).second);
    xdotool({"click", "1"});
    EXPECT_TRUE(showsEither(BMP_FUNI, BMP_FUNI_BLINK, place)) << "no poke after the menu closed";
    EXPECT_EQ(waitExit(0), -1);
}

// Another client that holds a grab while it lives: started, and waited for
// until it says it has the grab.
class Grabber {
  public:
    explicit Grabber(const char* what) {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0) return;
        if (pipe2(fromChild, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // Only its standard input may hold the pipe: it ends when the test closes it.
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            std::string exe = PERCHKIN_BIN_DIR "/x11_grabber";
            execl(exe.c_str(), exe.c_str(), what, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        hold_ = toChild[1];
        char said[16] = {};
        pollfd p{fromChild[0], POLLIN, 0};
        grabbed_ = poll(&p, 1, 10000) == 1 && read(fromChild[0], said, sizeof said - 1) > 0 &&
                   std::string(said).starts_with("grabbed");
        close(fromChild[0]);
    }
    ~Grabber() {
        if (hold_ >= 0) close(hold_); // it lets go and ends
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    bool grabbed() const { return grabbed_; }

  private:
    pid_t pid_ = -1;
    int hold_ = -1;
    bool grabbed_ = false;
};

// Another client holds the pointer or the keyboard grab as the menu opens.
// For the pointer, the press reaches the character as a sent event (the
// grab would take a real one). The menu comes up, cannot have its grab and
// closes by itself, since a click outside or Esc could not close it; with
// the grab free again it opens and works as before.
TEST_F(ProgramMenu, AMenuThatCannotHaveItsGrabClosesByItself) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    auto place = startPerched(a);
    // Windows that come and go, seen on a connection of the test's own.
    Display* watch = XOpenDisplay(desk.display.c_str());
    ASSERT_TRUE(watch);
    XSelectInput(watch, DefaultRootWindow(watch), SubstructureNotifyMask);
    XSync(watch, False);
    for (const char* what : {"pointer", "keyboard"}) {
        SCOPED_TRACE(what);
        Grabber grabber(what);
        ASSERT_TRUE(grabber.grabbed());
        // A few pels from the last press: two close together are a double click.
        const int px = place.first + (std::string(what) == "pointer" ? 26 : 38), py = place.second + 119 - 52;
        while (XPending(watch)) {
            XEvent ev;
            XNextEvent(watch, &ev);
        }
        xdotool({"mousemove", std::to_string(px), std::to_string(py)});
        if (std::string(what) == "pointer") {
            Window child = 0;
            int cx, cy;
            ASSERT_TRUE(XTranslateCoordinates(desk.dpy, DefaultRootWindow(desk.dpy),
                                              DefaultRootWindow(desk.dpy), px, py, &cx, &cy, &child) &&
                        child);
            xdotool({"click", "--window", std::to_string(child), "3"});
        } else {
            xdotool({"click", "3"});
        }
        // The menu: an undecorated window over the press, mapped and then unmapped.
        Window menu = 0;
        bool closed = until([&] {
            while (XPending(watch)) {
                XEvent ev;
                XNextEvent(watch, &ev);
                XWindowAttributes wa;
                if (ev.type == MapNotify && !menu && ev.xmap.override_redirect &&
                    XGetWindowAttributes(watch, ev.xmap.window, &wa) && wa.width >= 100 &&
                    XWin{0, wa.x, wa.y, wa.width, wa.height}.contains(px, py))
                    menu = ev.xmap.window;
                if (menu && ((ev.type == UnmapNotify && ev.xunmap.window == menu) ||
                             (ev.type == DestroyNotify && ev.xdestroywindow.window == menu)))
                    return true;
            }
            return false;
        }, 8000);
        EXPECT_NE(menu, 0u) << "no menu came up";
        EXPECT_TRUE(closed) << "the menu stayed open without its grab";
        ASSERT_EQ(waitExit(0), -1) << "the program ended";
    }
    XCloseDisplay(watch);
    auto menu = openMenu(place);
    ASSERT_TRUE(menu) << "no menu once the grabs were free";
    xdotool({"key", "Escape"});
    EXPECT_TRUE(until([&] { return !shown(menu->id); })) << "Esc did not close the menu";
    EXPECT_EQ(waitExit(0), -1);
}

struct BalloonCase {
    const char* name;
    int terminalX;
    bool useMsg;
    int side; // where the balloon stands: +1 right of the character, -1 left, 0 nowhere
};

const BalloonCase kBalloonCases[] = {
    {"left half of the screen", 100, true, +1},
    {"right half of the screen", 560, true, -1},
    {"messages off", 100, false, 0},
};

TEST_F(ProgramMenu, StrokingShowsTheBalloonOnTheSideFacingTheMiddle) {
    for (const BalloonCase& c : kBalloonCases) {
        SCOPED_TRACE(c.name);
        Window a = desk.startTerminal(c.name, c.terminalX, 300, 60, 14);
        ASSERT_TRUE(a && desk.activate(a));
        writeProfile(c.useMsg ? "[perchkin]\nUSE_MSG=<01000000>\n" : "[perchkin]\nUSE_MSG=<00000000>\n");
        auto place = startPerched(a);
        // Top edges level with the character's.
        const int bx = c.side < 0 ? place.first - 160 : place.first + 64, by = place.second;
        auto desktopThere = grab(bx, by, 160, 104);
        auto before = shownOverrides();
        stroke(place);
        // The stroke was counted once the stroking picture shows; whatever
        // the program did with the balloon for it reached the server before.
        EXPECT_TRUE(showsEither(BMP_NADE_A, BMP_NADE_B, place));
        std::vector<XWin> pieces = newOverrides(before);
        if (c.side == 0) {
            EXPECT_TRUE(pieces.empty()) << pieces.size() << " windows came up";
        } else {
            // Its pieces: new undecorated windows, all inside the balloon's rectangle.
            EXPECT_FALSE(pieces.empty()) << "no balloon";
            XWin box{0, bx, by, 160, 104};
            for (const XWin& w : pieces)
                EXPECT_TRUE(box.contains(w.x, w.y) && box.contains(w.x + w.cx - 1, w.y + w.cy - 1))
                    << "piece at " << w.x << "," << w.y << " " << w.cx << "x" << w.cy;
            // A white face covers it, with black writing inside the border;
            // the rounded corners leave the desktop showing.
            int white = 0, writing = 0, changed = 0;
            uint32_t corner = 0, beside = 0;
            bool speaks = until([&] {
                auto now = grab(bx, by, 160, 104);
                // The desktop just outside the balloon, as it shows now: a
                // compositor may paint the bare root afresh (picom makes it
                // grey once something changes).
                beside = grab(c.side < 0 ? bx - 1 : bx + 160, by, 1, 1)[0];
                white = 0, writing = 0, changed = 0, corner = now[0];
                for (int y = 0; y < 104; ++y)
                    for (int x = 0; x < 160; ++x) {
                        uint32_t p = now[size_t(y) * 160 + size_t(x)];
                        white += p == 0xFFFFFF;
                        writing += p == 0x000000 && x >= 10 && x < 150 && y >= 10 && y < 94;
                        changed += p != desktopThere[size_t(y) * 160 + size_t(x)];
                    }
                return white > 160 * 104 / 2 && writing > 20 && changed > 160 * 104 / 2 &&
                       samePixel(now[0], beside);
            });
            EXPECT_TRUE(speaks) << white << " white, " << writing << " written, " << changed
                                << " changed pixels; corner " << std::hex << corner << " beside " << beside;
            if (!speaks) desk.savePng((dir.parent_path() / "perchkin-e2e-balloon.png").string());
        }
                EXPECT_EQ(endWithTerm(10000), 0);
    }
}

} // namespace
