// What the character costs the X server: requests, replies awaited and
// flushes per timer period, on a private Xvfb with openbox and two terminals.
// A period runs from one tick of the character's timer to the next, so it
// holds the tick, the paint it causes and the loop's flush before sleeping.
//   perchkin_xbench [--quick] [--windows N] [--icount]
// --windows adds N more managed windows below the terminals. --icount is for
// running under valgrind --tool=callgrind --collect-atstart=no (bench/run
// does): the idle tick, a move and 24 s of natural idling (every blink of the
// animation's cycle) are each collected and dumped as "<name>/<periods>".
#include "ops.h"

#include "app/host.h"
#include "shared/paths.h"
#include "shared/words.h"
#include "character/anime.h"
#include "character/perch.h"
#include "character/pictures.h"
#include "settings/profile.h"

#include <pm/virtual.h>

#include "backend/x11/x11_backend.h"
// Xlib last: its macros would break the headers above.
#include "xdesktop.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <unistd.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

// Every write of the program's X connection is one flush. The test desktop's
// own connection and the standard streams are left out.
namespace {
int skipFd = -1;
unsigned long flushCount = 0;
unsigned long long sentBytes = 0; // what the program wrote to the X server
bool counted(int fd) { return fd > 2 && fd != skipFd; }
} // namespace

extern "C" ssize_t writev(int fd, const struct iovec* iov, int n) {
    static auto real = reinterpret_cast<ssize_t (*)(int, const struct iovec*, int)>(
        dlsym(RTLD_NEXT, "writev"));
    ssize_t r = real(fd, iov, n);
    if (counted(fd)) {
        ++flushCount;
        if (r > 0) sentBytes += size_t(r);
    }
    return r;
}

extern "C" ssize_t sendmsg(int fd, const struct msghdr* msg, int flags) {
    static auto real = reinterpret_cast<ssize_t (*)(int, const struct msghdr*, int)>(
        dlsym(RTLD_NEXT, "sendmsg"));
    ssize_t r = real(fd, msg, flags);
    if (counted(fd)) {
        ++flushCount;
        if (r > 0) sentBytes += size_t(r);
    }
    return r;
}

namespace {

struct Cost {
    double requests = 0, roundTrips = 0, flushes = 0, echoes = 0;
};

struct Snapshot {
    pm::X11Stats s;
    unsigned long flushes;
};
Snapshot now() { return {pm::x11Stats(), flushCount}; }

HAB hab;
HMQ hmq;

// Runs the program's loop; before each tick, `before(n)` prepares it (n counts
// from 0) and returns false to end. The cost of each period is added to `sum`.
void periods(int count, const std::function<void(int)>& before, Cost& sum) {
    QMSG q;
    int n = -1;
    Snapshot start{};
    while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) {
        if (q.hwnd == hwndHost && q.msg == WM_TIMER) {
            Snapshot end = now();
            if (n >= 0) {
                sum.requests += double(end.s.requests - start.s.requests);
                sum.roundTrips += double(end.s.roundTrips - start.s.roundTrips);
                sum.flushes += double(end.flushes - start.flushes);
                sum.echoes += double(end.s.echoes - start.s.echoes);
            }
            if (++n == count) break;
            // The test desktop's requests go over its own connection, so
            // what `before` makes it do is not counted.
            start = now();
            before(n);
            // Read what the desktop reported, as the loop would have done
            // had the change come while it waited: the tick sees it.
            WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_NOREMOVE);
        }
        WinDispatchMsg(hab, &q);
    }
    sum.requests /= count;
    sum.roundTrips /= count;
    sum.flushes /= count;
    sum.echoes /= count;
}

void line(const char* what, double figure, const char* target, bool met) {
    std::printf("%-34s %8.2f   target %-14s %s\n", what, figure, target, met ? "met" : "MISSED");
}

// Counts the instructions of `run` under callgrind, dumped as name/periods.
void collected(bool icount, const char* name, int count, const std::function<void()>& run) {
    if (icount) CALLGRIND_TOGGLE_COLLECT;
    run();
    if (!icount) return;
    CALLGRIND_TOGGLE_COLLECT;
    char dump[64];
    std::snprintf(dump, sizeof dump, "%s/%d", name, count);
    CALLGRIND_DUMP_STATS_AT(dump);
}

// Managed windows of another client, placed where asked and never focused
// (so openbox neither searches for room nor activates them), below the
// terminals; waits until the window manager has shown the last one.
void manyWindows(xtest::XDesktop& desk, int count) {
    Display* d = desk.dpy;
    Window last = 0;
    for (int i = 0; i < count; ++i) {
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 520 + (i * 37) % 450,
                                       400 + (i * 53) % 300, 40 + i % 50, 30 + i % 40, 0, 0, 0xffffff);
        XSizeHints where{};
        where.flags = USPosition | USSize;
        XSetWMNormalHints(d, w, &where);
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = False;
        XSetWMHints(d, w, &hints);
        long never = 0;
        XChangeProperty(d, w, XInternAtom(d, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&never), 1);
        XMapWindow(d, w);
        last = w;
        if (i % 50 == 49) XSync(d, False);
    }
    XSync(d, False);
    for (int i = 0; last && i < 3000; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, last, &a) && a.map_state == IsViewable) break;
        usleep(10000);
    }
}

// A window dragged at 300 px/s: the window manager moves its frame 6 px
// every 20 ms. After each move the program has until the next one to follow
// it; then where the character stands is compared with where it belongs on
// the frame as the server has it. The largest distance, in pixels.
double dragTrail(xtest::XDesktop& desk, Window term, int steps) {
    double worst = 0;
    int x = 60;
    for (int i = 0; i < steps; ++i) {
        x += (i / 25) % 2 ? -6 : 6; // back and forth, 150 px each way
        desk.moveFrame(term, x, 200);
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        QMSG q;
        while (std::chrono::steady_clock::now() < until) {
            if (WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE))
                WinDispatchMsg(hab, &q);
            else
                usleep(500);
        }
        xtest::XDesktop::Rect f = desk.frameOf(term);
        long wantX = f.x + (f.cx - PERCH_WIDTH) * posRatio / 100, wantY = f.y + f.cy - PERCH_OVERLAP;
        worst = std::max(worst, std::hypot(double(perchX - wantX), double(perchY - wantY)));
    }
    return worst;
}

} // namespace

int main(int argc, char** argv) {
    bool quick = false, icount = false;
    int extra = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick"))
            quick = true;
        else if (!std::strcmp(argv[i], "--icount"))
            icount = true;
        else if (!std::strcmp(argv[i], "--windows") && i + 1 < argc)
            extra = std::atoi(argv[++i]);
    }
    if (!xtest::desktopToolsPresent()) {
        std::printf("Xvfb or openbox is missing: skipped\n");
        return 0;
    }
    xtest::XDesktop desk;
    if (!desk.start(1024, 768)) {
        std::fprintf(stderr, "perchkin_xbench: no X server\n");
        return 1;
    }
    skipFd = ConnectionNumber(desk.dpy);
    Window termA = desk.startTerminal("alpha", 60, 200, 70, 16);
    Window termB = desk.startTerminal("beta", 500, 100, 50, 12);
    manyWindows(desk, extra);
    if (!termA || !termB || !desk.activate(termA)) {
        std::fprintf(stderr, "perchkin_xbench: the terminals did not start\n");
        return 1;
    }

    pmUseDisplay();
    hab = WinInitialize(0);
    hmq = WinCreateMsgQueue(hab, 0);
    std::strcpy(appName, "perchkin");
    if (!hab || !loadPictures(hab) || !createAll(hab)) {
        std::fprintf(stderr, "perchkin_xbench: the character could not be made\n");
        return 1;
    }
    const int reps = quick ? 2 : 20;
    Cost warm, idle, part, full, move, activate, natural;
    periods(quick ? 3 : 10, [](int) {}, warm);
    if (!perchShown) std::fprintf(stderr, "perchkin_xbench: the character did not perch\n");

    collected(icount, "x11-idle-tick", reps, [&] { periods(reps, [](int) { animeCount = 5; }, idle); });
    // The animation's whole cycle: 120 ticks, 24 s, every blink it makes.
    const int cycle = quick ? 6 : 120;
    animeCount = 0;
    unsigned long long bytes0 = sentBytes;
    collected(icount, "x11-idle-cycle", cycle, [&] { periods(cycle, [](int) {}, natural); });
    double bytesPerSecond = double(sentBytes - bytes0) / (cycle * 0.2);
    fullRedraw = 0;
    periods(reps, [](int n) { animeCount = n % 2; }, part);
    fullRedraw = 1;
    periods(reps, [](int n) { animeCount = n % 2; }, full);
    const int moves = quick ? 2 : 8;
    collected(icount, "x11-move", moves, [&] {
        periods(moves, [&](int n) {
            animeCount = 5;
            desk.moveFrame(termA, n % 2 ? 60 : 90, 200);
        }, move);
    });
    periods(quick ? 2 : 8, [&](int n) {
        animeCount = 5;
        desk.activate(n % 2 ? termA : termB);
    }, activate);

    desk.activate(termA);
    periods(2, [](int) {}, warm);
    double trail = dragTrail(desk, termA, quick ? 10 : 100);

    std::printf("other windows: %d more than the two terminals\n", extra);
    std::printf("character: %lu region windows (one X window), %lu meet the face\n",
                bench::characterPieces(), bench::facePieces());
    std::printf("%-34s %8s\n", "per timer period", "figure");
    line("idle: X requests", idle.requests, "0", idle.requests == 0);
    line("idle: round trips", idle.roundTrips, "0", idle.roundTrips == 0);
    line("idle: flushes", idle.flushes, "0", idle.flushes == 0);
    double face = double(bench::facePieces());
    line("blink part: X requests", part.requests, "<= face pieces", part.requests <= face);
    line("blink part: flushes", part.flushes, "<= 1", part.flushes <= 1);
    line("blink part: round trips", part.roundTrips, "0", part.roundTrips == 0);
    line("blink full: X requests", full.requests, "<= 2", full.requests <= 2);
    line("blink full: flushes", full.flushes, "-", true);
    line("move (window moved): X requests", move.requests, "<= 4", move.requests <= 4);
    line("move (window moved): echoes read", move.echoes, "<= 4", move.echoes <= 4);
    line("move (window moved): flushes", move.flushes, "<= 1", move.flushes <= 1);
    line("move (window moved): round trips", move.roundTrips, "0", move.roundTrips == 0);
    line("move (other active): X requests", activate.requests, "-", true);
    // Which window is active is a property the notice does not carry: one
    // round trip to read it, a write of its own; the move is still one flush.
    line("move (other active): flushes", activate.flushes, "<= 1 + trips",
         activate.flushes <= 1 + activate.roundTrips);
    line("move (other active): round trips", activate.roundTrips, "-", true);
    line("drag at 300 px/s: trailing px", trail, "<= 2", trail <= 2);
    line("idle cycle: bytes to the server/s", bytesPerSecond, "<= 2048", bytesPerSecond <= 2048);

    destroyAll(hab);
    freePictures();
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
