// The real executable on a private X desktop (Xvfb, openbox, terminals): it
// perches on the active terminal's title bar, follows it, hides for a
// maximised window, reacts to the mouse, and ends cleanly however it is told to.
#include <gtest/gtest.h>

#include "dos/resources.h"
#include <pm/resdata.h>

#include "xdesktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern char** environ;
namespace fs = std::filesystem;

namespace {

using xtest::XDesktop;

// One of the six pictures, top row first, 0x00RRGGBB; the key colour marks
// what the user does not see.
struct Picture {
    std::vector<uint32_t> px;
    uint32_t at(int x, int yFromTop) const { return px[size_t(yFromTop) * 64 + size_t(x)]; }
};
constexpr uint32_t kKey = 0x101010;

Picture picture(ULONG id) {
    Picture p;
    const uint8_t* data;
    size_t size;
    if (!pm::findResource(RT_BITMAP, id, data, size) || size < 14 + 64 + 120 * 192) return p;
    uint32_t offset = data[10] | data[11] << 8 | data[12] << 16 | uint32_t(data[13]) << 24;
    p.px.resize(64 * 120);
    for (int row = 0; row < 120; ++row) // bottom row first in the file
        for (int x = 0; x < 64; ++x) {
            const uint8_t* b = data + offset + size_t(row) * 192 + size_t(x) * 3;
            p.px[size_t(119 - row) * 64 + size_t(x)] = uint32_t(b[2]) << 16 | b[1] << 8 | b[0];
        }
    return p;
}

class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!xtest::desktopToolsPresent()) GTEST_SKIP() << "no Xvfb/openbox/xterm";
        ASSERT_TRUE(desk.start(1024, 768));
        // The program keeps its profile and languages beside itself: give it a folder of its own.
        dir = fs::temp_directory_path() / ("perchkin-e2e-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::path bin = PERCHKIN_BIN_DIR;
        fs::copy_file(bin / "perchkin", dir / "perchkin");
        if (fs::exists(bin / "UCONV.so")) fs::copy_file(bin / "UCONV.so", dir / "UCONV.so");
        fs::copy(bin / "lang", dir / "lang", fs::copy_options::recursive);
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        desk.stop();
        if (!dir.empty()) fs::remove_all(dir);
    }
    void launch(std::vector<std::string> words = {}) {
        std::string exe = (dir / "perchkin").string();
        std::vector<char*> argv{exe.data()};
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    }
    // Waits for the program to end; its exit code, or -1 when it did not end in time.
    int waitExit(int ms) {
        for (int waited = 0; waited < ms; waited += 10) {
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            poll(nullptr, 0, 10);
        }
        return -1;
    }
    // Where the picture's top-left pixel belongs on this terminal, in X coordinates.
    std::pair<int, int> perchPlace(Window term) {
        XDesktop::Rect f = desk.frameOf(term);
        int x = int(f.x + (f.cx - 64) * 20 / 100);
        int topY = desk.height - int(f.y + f.cy); // the frame's top edge, from the top
        return {x, topY - 92};
    }
    // How many of the picture's visible pixels differ on the screen at (x, y).
    int mismatches(const Picture& p, std::pair<int, int> at) {
        XImage* img = XGetImage(desk.dpy, DefaultRootWindow(desk.dpy), at.first, at.second, 64, 120, AllPlanes,
                                ZPixmap);
        if (!img) return 64 * 120;
        int bad = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 64; ++x)
                if (p.at(x, y) != kKey && (XGetPixel(img, x, y) & 0xFFFFFF) != p.at(x, y)) ++bad;
        XDestroyImage(img);
        return bad;
    }
    // Waits (on the real clock: the program ticks every 200 ms) until the picture shows there.
    bool shows(const Picture& p, std::pair<int, int> at, int ms = 12000) {
        for (int waited = 0; waited < ms; waited += 20) {
            if (mismatches(p, at) == 0) return true;
            poll(nullptr, 0, 20);
        }
        return false;
    }
    bool gone(const Picture& p, std::pair<int, int> at, int ms = 12000) {
        for (int waited = 0; waited < ms; waited += 20) {
            if (mismatches(p, at) > 1000) return true;
            poll(nullptr, 0, 20);
        }
        return false;
    }
    void xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        desk.run(args);
    }

    XDesktop desk;
    fs::path dir;
    pid_t pid = 0;
};

TEST_F(Program, PerchesOnTheActiveTerminalAndFollowsIt) {
    Window a = desk.startTerminal("alpha", 60, 260, 72, 18);
    Window b = desk.startTerminal("beta", 560, 120, 60, 14);
    ASSERT_TRUE(a && b);
    Picture idle = picture(20);
    ASSERT_FALSE(idle.px.empty());
    ASSERT_TRUE(desk.activate(b));
    launch();
    EXPECT_TRUE(shows(idle, perchPlace(b))) << mismatches(idle, perchPlace(b)) << " pixels differ";
    ASSERT_TRUE(desk.activate(a));
    EXPECT_TRUE(shows(idle, perchPlace(a))) << "did not follow the activation";
    ASSERT_TRUE(desk.moveFrame(a, 200, 300));
    EXPECT_TRUE(shows(idle, perchPlace(a))) << "did not follow the move";
    desk.savePng((dir.parent_path() / "perchkin-e2e-perched.png").string());
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(5000), 0);
}

TEST_F(Program, HidesWhileTheOnlyWindowIsMaximised) {
    Window a = desk.startTerminal("alpha", 60, 260, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    Picture idle = picture(20);
    launch();
    auto place = perchPlace(a);
    ASSERT_TRUE(shows(idle, place));
    ASSERT_TRUE(desk.maximize(a));
    EXPECT_TRUE(gone(idle, place));
    // Nothing of ours is left on the screen: no mapped override-redirect window
    // on it (the window manager keeps a 1 x 1 one of its own off the screen).
    Window r, parent, *kids = nullptr;
    unsigned n = 0;
    int mapped = 0;
    XQueryTree(desk.dpy, DefaultRootWindow(desk.dpy), &r, &parent, &kids, &n);
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes wa;
        if (XGetWindowAttributes(desk.dpy, kids[i], &wa) && wa.override_redirect && wa.map_state == IsViewable &&
            wa.x + wa.width > 0 && wa.y + wa.height > 0) {
            ++mapped;
            ADD_FAILURE() << "still shown: " << wa.x << "," << wa.y << " " << wa.width << "x" << wa.height;
        }
    }
    if (kids) XFree(kids);
    EXPECT_EQ(mapped, 0);
}

TEST_F(Program, StrokeAndPokeChangeThePicture) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    launch();
    auto place = perchPlace(a);
    ASSERT_TRUE(shows(picture(20), place));
    // Stroke: hold button 1 on the head (the top rows) and move.
    int hx = place.first + 32, hy = place.second + 10;
    xdotool({"mousemove", std::to_string(hx), std::to_string(hy), "mousedown", "1"});
    for (int i = 0; i < 6; ++i)
        xdotool({"mousemove", std::to_string(hx + (i % 2 ? 4 : -4)), std::to_string(hy + i % 3)});
    xdotool({"mouseup", "1"});
    // Stroked: the raised-hands pose, its face in either of the two frames.
    Picture nadeA = picture(23), nadeB = picture(24);
    bool stroked = false;
    for (int waited = 0; waited < 12000 && !stroked; waited += 20) {
        stroked = mismatches(nadeA, place) == 0 || mismatches(nadeB, place) == 0;
        if (!stroked) poll(nullptr, 0, 20);
    }
    EXPECT_TRUE(stroked);
    // Poke: press the chest.
    xdotool({"mousemove", std::to_string(place.first + 32), std::to_string(place.second + 119 - 52), "click", "1"});
    Picture funi = picture(21), funiBlink = picture(22);
    bool poked = false;
    for (int waited = 0; waited < 12000 && !poked; waited += 20) {
        poked = mismatches(funi, place) == 0 || mismatches(funiBlink, place) == 0;
        if (!poked) poll(nullptr, 0, 20);
    }
    EXPECT_TRUE(poked);
}

TEST_F(Program, ClosingTheTaskEntryEndsWithCodeZero) {
    Window a = desk.startTerminal("alpha", 60, 260, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    launch();
    ASSERT_TRUE(shows(picture(20), perchPlace(a)));
    EXPECT_EQ(desk.run({"wmctrl", "-c", "perchkin"}), 0);
    EXPECT_EQ(waitExit(5000), 0);
}

TEST_F(Program, LosingTheServerEndsItQuicklyAndKeepsTheProfile) {
    Window a = desk.startTerminal("alpha", 60, 260, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    const std::string profile = "[perchkin]\nPOS_RATIO=<14000000>\n";
    { std::ofstream(dir / "perchkin.ini") << profile; }
    launch();
    ASSERT_TRUE(shows(picture(20), perchPlace(a)));
    desk.killServer();
    int code = waitExit(2000);
    EXPECT_NE(code, -1) << "still running a second after the server went";
    EXPECT_NE(code, 0);
    std::ifstream in(dir / "perchkin.ini");
    std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, profile);
}

} // namespace
