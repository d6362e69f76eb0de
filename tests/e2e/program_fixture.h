// The real executable on a private X desktop: a folder of its own with its
// languages, launched and waited for, and its pictures compared with what
// the screen shows.
#pragma once

#include <gtest/gtest.h>

#include "dos/resources.h"
#include "resources/ids.h"
#include <pm/resdata.h>

#include "tests/support/picture.h"
#include "xdesktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace xtest {

namespace fs = std::filesystem;

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!xtest::desktopToolsPresent()) GTEST_SKIP() << xtest::missingTools();
        if (monitors > 1 && !xtest::nestedServerPresent()) GTEST_SKIP() << "Xephyr is not installed";
        ASSERT_TRUE(desk.start(monitorCx, monitorCy, true, monitors));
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
        // What the screen showed when a test failed, for whoever reads the log.
        if (HasFailure() && desk.dpy) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            const WindowManager* wm = chosenWindowManager();
            fs::path shot = fs::temp_directory_path() /
                            ("perchkin-failed-" + std::string(info->test_suite_name()) + "." + info->name() +
                             "-" + (wm ? wm->name : "wm") + ".png");
            if (desk.savePng(shot.string())) std::fprintf(stderr, "screen: %s\n", shot.c_str());
        }
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        // Every X error of the program's own making is said on its standard error.
        std::string said = programStderr();
        if (!said.empty()) std::fprintf(stderr, "perchkin said:\n%s", said.c_str());
        if (!ourWindowsAttacked) {
            EXPECT_EQ(said.find("X error"), std::string::npos) << "unexpected X errors";
        }
        desk.stop();
        if (!dir.empty()) fs::remove_all(dir);
    }
    void launch(std::vector<std::string> words = {}) {
        std::string exe = (dir / "perchkin").string();
        std::vector<char*> argv{exe.data()};
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t io;
        posix_spawn_file_actions_init(&io);
        posix_spawn_file_actions_addopen(&io, 2, stderrPath().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        // The tests' environment fixes the display factor at 1; a test of
        // another factor lets the program choose it from the desktop.
        std::vector<char*> env;
        for (char** e = environ; *e; ++e)
            if (!factorFromDesktop ||
                (std::strncmp(*e, "PERCHKIN_SCALE=", 15) != 0 && std::strncmp(*e, "GDK_SCALE=", 10) != 0))
                env.push_back(*e);
        env.push_back(nullptr);
        int r = posix_spawn(&pid, exe.c_str(), &io, nullptr, argv.data(), env.data());
        posix_spawn_file_actions_destroy(&io);
        ASSERT_EQ(r, 0);
    }
    // Set by a test whose other client destroys the program's own windows:
    // the program's requests on them fail, as they may.
    bool ourWindowsAttacked = false;
    std::string stderrPath() const { return (dir / "stderr.txt").string(); }
    // What the program (every start of it in this test) wrote on its standard error.
    std::string programStderr() const {
        std::ifstream f(stderrPath());
        std::stringstream text;
        text << f.rdbuf();
        return text.str();
    }
    // Polls until the condition holds, at most `ms` on the real clock: the
    // program, the X server and the window manager go at their own pace.
    template <class F>
    static bool until(F cond, int ms = 12000, int every = 20) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (cond()) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            poll(nullptr, 0, every);
        }
    }
    // Waits for the program to end; its exit code, or -1 when it did not end in time.
    int waitExit(int ms) {
        int code = -1;
        until(
            [&] {
                int status;
                if (waitpid(pid, &status, WNOHANG) != pid) return false;
                pid = 0;
                code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            },
            ms, 10);
        return code;
    }
    // Ends the program as a session's end does, with TERM; its exit code, or
    // -1 when it did not end in time.
    int endWithTerm(int ms = 5000) {
        kill(pid, SIGTERM);
        return waitExit(ms);
    }
    // Where the picture's top-left pixel belongs on this terminal, in X
    // coordinates: a fifth of the way along its frame, hanging 28 pels below
    // the frame's top. The program reads the frame in logical pixels (its
    // corner rounded down, its size up) and places itself in them.
    std::pair<int, int> perchPlace(Window term) {
        XDesktop::Rect f = desk.frameOf(term);
        auto down = [&](long v) { return v >= 0 ? v / scale : -((-v + scale - 1) / scale); };
        long x = down(f.x), y = down(f.y), cx = -down(-f.cx), cy = -down(-f.cy);
        long left = x + (cx - 64) * 20 / 100;
        long top = desk.height / scale - (y + cy); // the frame's top edge, from the top
        return {int(left * scale), int((top - 92) * scale)};
    }
    // Under a compositor our other windows (the balloon) cast shadows: a
    // pixel of the picture may show darkened by one. Elsewhere, and in the
    // checks of compositing itself, pixels must be exact.
    static bool shadowOf(uint32_t got, uint32_t want) {
        double lo = 2, hi = -1;
        for (int shift : {16, 8, 0}) {
            int g = int(got >> shift & 0xFF), w = int(want >> shift & 0xFF);
            if (w < 24) {
                if (g > w + 2) return false;
                continue;
            }
            double r = double(g) / w;
            lo = std::min(lo, r), hi = std::max(hi, r);
        }
        // A shadow darkens, never to black: a black screen is no picture.
        return hi >= 0 && lo >= 0.2 && hi <= 1.02 && hi - lo <= 0.1;
    }
    bool samePixel(uint32_t got, uint32_t want) const {
        if (got == want) return true;
        const WindowManager* wm = chosenWindowManager();
        return !exactPixels && wm && wm->composites && shadowOf(got, want);
    }
    bool exactPixels = false;
    // Whether a window is the program's: all of them name its process.
    bool ours(Window w) {
        Atom actual;
        int format;
        unsigned long n = 0, after;
        unsigned char* data = nullptr;
        bool mine = false;
        if (XGetWindowProperty(desk.dpy, w, XInternAtom(desk.dpy, "_NET_WM_PID", False), 0, 1, False,
                               XA_CARDINAL, &actual, &format, &n, &after, &data) == Success &&
            data && format == 32 && n == 1)
            mine = *reinterpret_cast<long*>(data) == long(pid);
        if (data) XFree(data);
        return mine;
    }
    // How many of the picture's visible pixels differ on the screen at (x, y):
    // at a factor above 1, each of them a block of scale x scale pixels.
    int mismatches(const Picture& p, std::pair<int, int> at) {
        const int cx = 64 * scale, cy = 120 * scale;
        XImage* img = XGetImage(desk.dpy, DefaultRootWindow(desk.dpy), at.first, at.second, unsigned(cx),
                                unsigned(cy), AllPlanes, ZPixmap);
        if (!img) return cx * cy;
        int bad = 0;
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x) {
                uint32_t want = p.at(x / scale, y / scale);
                if (want != kKey && !samePixel(uint32_t(XGetPixel(img, x, y) & 0xFFFFFF), want)) ++bad;
            }
        XDestroyImage(img);
        return bad;
    }
    // Waits (on the real clock: the program ticks every 200 ms) until the picture shows there.
    bool shows(const Picture& p, std::pair<int, int> at, int ms = 12000) {
        return until([&] { return mismatches(p, at) == 0; }, ms);
    }
    // Until either frame of a two-frame pose (stroked, poked) shows there.
    bool showsEither(ULONG a, ULONG b, std::pair<int, int> at, int ms = 12000) {
        Picture pa = picture(a), pb = picture(b);
        return until([&] { return mismatches(pa, at) == 0 || mismatches(pb, at) == 0; }, ms);
    }
    bool gone(const Picture& p, std::pair<int, int> at, int ms = 12000) {
        return until([&] { return mismatches(p, at) > 1000 * scale * scale; }, ms);
    }
    void xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        desk.run(args);
    }
    // Moves the pointer onto the character's head or chest and waits until
    // the program shows that it saw it there (its hand pointer), as a user
    // does before pressing: a move made in the very moment the character
    // first shows can be taken by a busy window manager and never reach it.
    void pointAt(int x, int y) {
        unsigned long before = cursorSerial();
        for (int tries = 0; tries < 10; ++tries) {
            // Again and again, from a pel aside: it ends where it was sent.
            if (tries) xdotool({"mousemove", std::to_string(x + 1), std::to_string(y)});
            xdotool({"mousemove", std::to_string(x), std::to_string(y)});
            for (int waited = 0; waited < 300; waited += 10) {
                unsigned long now = cursorSerial();
                if (hands.count(now)) return;
                if (now != before) {
                    hands.insert(now);
                    return;
                }
                poll(nullptr, 0, 10);
            }
        }
    }
    // A stroke as a user makes it: the hand over the head (the top rows of
    // the picture at `place`), button 1 held, a few moves across, released.
    void stroke(std::pair<int, int> place, int moves = 8) {
        strokeAt({place.first + 32 * scale, place.second + 10 * scale}, moves);
    }
    // The same from this point of the screen, the moves across it a few logical pels.
    void strokeAt(std::pair<int, int> at, int moves = 8) {
        auto [hx, hy] = at;
        pointAt(hx, hy);
        xdotool({"mousedown", "1"});
        for (int i = 0; i < moves; ++i)
            xdotool({"mousemove", std::to_string(hx + (i % 2 ? 4 : -4) * scale),
                              std::to_string(hy + i % 3)});
        xdotool({"mouseup", "1"});
    }
    // The chest, where a click pokes.
    std::pair<int, int> chest(std::pair<int, int> place) const {
        return {place.first + 32 * scale, place.second + (119 - 52) * scale};
    }
    unsigned long cursorSerial() {
        XFixesCursorImage* c = XFixesGetCursorImage(desk.dpy);
        unsigned long serial = c ? c->cursor_serial : 0;
        if (c) XFree(c);
        return serial;
    }
    std::set<unsigned long> hands;

    // The desktop the test runs on: monitors side by side, each this large.
    int monitors = 1, monitorCx = 1024, monitorCy = 768;
    // Device pixels to a logical one that the program is expected to use;
    // with factorFromDesktop it is not told one and reads the desktop's
    // resources (desk.resources) for it.
    int scale = 1;
    bool factorFromDesktop = false;
    XDesktop desk;
    fs::path dir;
    pid_t pid = 0;
};

} // namespace xtest
