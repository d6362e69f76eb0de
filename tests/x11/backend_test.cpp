// The window manager over the X11 backend, on a private Xvfb with openbox and
// two terminals: other applications' windows as the program sees them, our
// windows on the screen, the task-list entry, and what an idle query costs.
#include "backend_fixture.h"

#include "backend/x11/x11_internal.h"

#include <pm/resdata.h>

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include <sched.h>
#include <unistd.h>

using namespace backendtest;

namespace {

TEST_F(X11Backend, ActiveWindowIsTheFramedTerminal) {
    for (Window term : {termA, termB}) {
        ASSERT_TRUE(desk->activate(term));
        XDesktop::Rect want = desk->frameOf(term);
        SWP swp{};
        ASSERT_TRUE(pumpUntil([&] {
            HWND active = WinQueryActiveWindow(HWND_DESKTOP);
            return active && WinQueryWindowPos(active, &swp) && sameRect(swp, want);
        })) << "frame " << want.x << "," << want.y << " " << want.cx << "x" << want.cy << " got " << swp.x
            << "," << swp.y << " " << swp.cx << "x" << swp.cy;
        EXPECT_TRUE(WinIsWindowShowing(WinQueryActiveWindow(HWND_DESKTOP)));
    }
}

TEST_F(X11Backend, AMovedWindowIsFollowedFromEvents) {
    ASSERT_TRUE(desk->activate(termA));
    SWP swp{};
    auto follows = [&](const XDesktop::Rect& want) {
        return pumpUntil([&] {
            HWND active = WinQueryActiveWindow(HWND_DESKTOP);
            return active && WinQueryWindowPos(active, &swp) && sameRect(swp, want);
        });
    };
    ASSERT_TRUE(follows(desk->frameOf(termA)));
    // Once known, a window that only moves is followed without asking the
    // server: the move notices say where it went.
    // The first move is not counted: on a busy machine the window manager's
    // last notices of the activation (read with a round trip) can still be
    // on their way.
    bool counted = false;
    for (int x : {120, 60, 120}) {
        pm::X11Stats before = pm::x11Stats();
        ASSERT_TRUE(desk->moveFrame(termA, x, 300));
        EXPECT_TRUE(follows(desk->frameOf(termA))) << x;
        if (counted) {
            EXPECT_EQ(pm::x11Stats().roundTrips, before.roundTrips) << x;
        }
        counted = true;
    }
    // A new title is still read.
    desk->run({"xdotool", "set_window", "--name", "alpha-renamed", std::to_string(termA)});
    char title[64] = "";
    EXPECT_TRUE(pumpUntil([&] {
        WinQueryWindowText(WinQueryActiveWindow(HWND_DESKTOP), sizeof title, title);
        return std::string(title) == "alpha-renamed";
    })) << title;
    desk->run({"xdotool", "set_window", "--name", "alpha", std::to_string(termA)});
}

TEST_F(X11Backend, QueriesWhileNothingChangesCostTheServerNothing) {
    ASSERT_TRUE(desk->activate(termB));
    SWP swp{};
    ASSERT_TRUE(pumpUntil([&] {
        HWND active = WinQueryActiveWindow(HWND_DESKTOP);
        return active && WinQueryWindowPos(active, &swp) && sameRect(swp, desk->frameOf(termB));
    }));
    pm::X11Stats before = pm::x11Stats();
    for (int tick = 0; tick < 50; ++tick) {
        HWND active = WinQueryActiveWindow(HWND_DESKTOP);
        WinIsWindowShowing(active);
        WinQueryWindowPos(active, &swp);
        WinQueryWindowPos(HWND_DESKTOP, &swp);
    }
    pm::X11Stats after = pm::x11Stats();
    EXPECT_EQ(after.requests, before.requests);
    EXPECT_EQ(after.roundTrips, before.roundTrips);
}

MRESULT EXPENTRY paintRed(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        RECTL r;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &r);
        WinQueryWindowRect(hwnd, &r);
        WinFillRect(hps, &r, CLR_RED);
        WinEndPaint(hps);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(X11Backend, OurWindowShowsItsPixelsAboveTheActiveWindow) {
    ASSERT_TRUE(desk->activate(termA));
    XDesktop::Rect f = desk->frameOf(termA);
    ASSERT_TRUE(WinRegisterClass(hab, "Red", paintRed, CS_SYNCPAINT, 0));
    HWND h = WinCreateWindow(HWND_DESKTOP, "Red", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
    ASSERT_NE(h, NULLHANDLE);
    LONG x = LONG(f.x + 10), y = LONG(f.y + f.cy - 20);
    ASSERT_TRUE(WinSetWindowPos(h, HWND_TOP, x, y, 30, 40, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER));
    EXPECT_TRUE(pumpUntil([&] { return desk->pixel(x + 5, y + 5) == 0xFF0000; }))
        << std::hex << desk->pixel(x + 5, y + 5);
    EXPECT_TRUE(pumpUntil([&] { return desk->pixel(x + 29, y + 39) == 0xFF0000; }));
    EXPECT_NE(desk->pixel(x + 30, y + 5), 0xFF0000u);
    WinShowWindow(h, FALSE);
    EXPECT_TRUE(pumpUntil([&] { return desk->pixel(x + 5, y + 5) != 0xFF0000; }));
    WinDestroyWindow(h);
}

int twoTonePaintCount = 0;

// Red below, blue above: rows turned over on the way show as the wrong colour.
MRESULT EXPENTRY paintTwoTone(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        ++twoTonePaintCount;
        RECTL r;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &r);
        WinQueryWindowRect(hwnd, &r);
        LONG middle = r.yTop / 2;
        RECTL low{r.xLeft, r.yBottom, r.xRight, middle}, high{r.xLeft, middle, r.xRight, r.yTop};
        WinFillRect(hps, &low, CLR_RED);
        WinFillRect(hps, &high, CLR_BLUE);
        WinEndPaint(hps);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The display loses the pixels of a window another covered; they come back
// from what the program drew, without painting the window again.
TEST_F(X11Backend, AnUncoveredWindowShowsItsPixelsAgainWithoutAPaint) {
    ASSERT_TRUE(desk->activate(termA));
    XDesktop::Rect f = desk->frameOf(termA);
    ASSERT_TRUE(WinRegisterClass(hab, "TwoTone", paintTwoTone, CS_SYNCPAINT, 0));
    HWND h = WinCreateWindow(HWND_DESKTOP, "TwoTone", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
    ASSERT_NE(h, NULLHANDLE);
    // Larger than a strip of rows, so it goes to the server in several.
    LONG x = LONG(f.x + 10), y = LONG(f.y + 20), cx = 300, cy = 120;
    ASSERT_TRUE(WinSetWindowPos(h, HWND_TOP, x, y, cx, cy, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER));
    auto drawn = [&] {
        return desk->pixel(x + 1, y + 1) == 0xFF0000 && desk->pixel(x + cx - 2, y + cy / 2 - 1) == 0xFF0000 &&
               desk->pixel(x + 1, y + cy / 2) == 0x0000FF && desk->pixel(x + cx - 2, y + cy - 1) == 0x0000FF;
    };
    ASSERT_TRUE(pumpUntil(drawn)) << std::hex << desk->pixel(x + 1, y + 1) << " " << desk->pixel(x + 1, y + cy - 1);
    int paints = twoTonePaintCount;

    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = 0x00FF00;
    Window cover = XCreateWindow(desk->dpy, DefaultRootWindow(desk->dpy), int(x + 40), desk->height - int(y + cy - 10),
                                 100, 100, 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(desk->dpy, cover);
    XSync(desk->dpy, False);
    EXPECT_TRUE(pumpUntil([&] { return desk->pixel(x + 50, y + cy - 20) == 0x00FF00; }));
    XDestroyWindow(desk->dpy, cover);
    XSync(desk->dpy, False);
    EXPECT_TRUE(pumpUntil([&] {
        return desk->pixel(x + 50, y + cy - 20) == 0x0000FF && desk->pixel(x + 100, y + 15) == 0xFF0000;
    })) << std::hex << desk->pixel(x + 50, y + cy - 20) << " " << desk->pixel(x + 100, y + 15);
    EXPECT_TRUE(drawn());
    EXPECT_EQ(twoTonePaintCount, paints);
    WinDestroyWindow(h);
}

TEST_F(X11Backend, MinimisedAndCoveredWindowsAreNotShowing) {
    ASSERT_TRUE(desk->activate(termA));
    HWND a = NULLHANDLE;
    ASSERT_TRUE(pumpUntil([&] { return (a = WinQueryActiveWindow(HWND_DESKTOP)) != NULLHANDLE; }));
    ASSERT_TRUE(WinIsWindowShowing(a));
    // Iconify through the window manager, then bring it back.
    desk->run({"xdotool", "windowminimize", "--sync", std::to_string(termA)});
    EXPECT_TRUE(pumpUntil([&] { return !WinIsWindowShowing(a); }));
    ASSERT_TRUE(desk->activate(termA));
    EXPECT_TRUE(pumpUntil([&] { return WinIsWindowShowing(a); }));
}

TEST_F(X11Backend, CloseFromTheTaskListEndsTheLoop) {
    FRAMECDATA fcd{sizeof(FRAMECDATA), FCF_TASKLIST, 0, 0};
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "perchkin-task", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0,
                                 &fcd, nullptr);
    ASSERT_NE(frame, NULLHANDLE);
    Window task = 0;
    ASSERT_TRUE(pumpUntil([&] {
        Window found = 0;
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(desk->dpy, DefaultRootWindow(desk->dpy),
                               XInternAtom(desk->dpy, "_NET_CLIENT_LIST", False), 0, 1024, False, XA_WINDOW,
                               &type, &format, &n, &after, &data) == Success && data) {
            for (unsigned long i = 0; i < n; ++i) {
                char* name = nullptr;
                Window w = Window(reinterpret_cast<long*>(data)[i]);
                if (XFetchName(desk->dpy, w, &name) && name) {
                    if (std::string(name) == "perchkin-task") found = w;
                    XFree(name);
                }
            }
            XFree(data);
        }
        task = found;
        return found != 0;
    })) << "the frame is not listed among the running applications";
    desk->closeWindow(task);
    QMSG q;
    bool ended = false;
    WinStartTimer(hab, frame, 1, 5000); // a way out if the close never comes
    while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) {
        if (q.msg == WM_TIMER) break;
        WinDispatchMsg(hab, &q);
    }
    ended = q.msg == WM_QUIT;
    EXPECT_TRUE(ended);
}

} // namespace

namespace {
// Where the server stacks the root's child that holds `w` (its frame),
// counted from the bottom; -1 if none does.
int rootChildIndex(Window w) {
    Window root = DefaultRootWindow(desk->dpy), parent = 0, r, *kids = nullptr;
    unsigned n = 0;
    for (;;) {
        if (!XQueryTree(desk->dpy, w, &r, &parent, &kids, &n)) return -1;
        if (kids) XFree(kids);
        if (parent == root || !parent) break;
        w = parent;
    }
    int index = -1;
    if (!XQueryTree(desk->dpy, root, &r, &parent, &kids, &n)) return -1;
    for (unsigned i = 0; i < n; ++i)
        if (kids[i] == w) index = int(i);
    if (kids) XFree(kids);
    return index;
}

TEST_F(X11Backend, AWindowCoveredByAnotherIsNotShowing) {
    ASSERT_TRUE(desk->activate(termA));
    HWND a = NULLHANDLE;
    ASSERT_TRUE(pumpUntil([&] { return (a = WinQueryActiveWindow(HWND_DESKTOP)) != NULLHANDLE; }));
    ASSERT_TRUE(WinIsWindowShowing(a));
    // A terminal over the whole screen hides the first one completely.
    Window big = desk->startTerminal("gamma", 0, 0, 200, 80);
    ASSERT_NE(big, 0u);
    ASSERT_TRUE(desk->activate(big));
    EXPECT_TRUE(pumpUntil([&] { return !WinIsWindowShowing(a); }));
    ASSERT_TRUE(desk->activate(termA));
    EXPECT_TRUE(pumpUntil([&] { return WinIsWindowShowing(a); }))
        << "the server stacks the first terminal's frame "
        << (rootChildIndex(termA) > rootChildIndex(big) ? "above" : "below") << " the big one";
    desk->closeWindow(big); // the tests after this one share the desktop
}
} // namespace

namespace {
TEST_F(X11Backend, TermSignalEndsTheLoopThroughTheTaskEntry) {
    FRAMECDATA fcd{sizeof(FRAMECDATA), FCF_TASKLIST, 0, 0};
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "perchkin-term", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0,
                                 &fcd, nullptr);
    ASSERT_NE(frame, NULLHANDLE);
    raise(SIGTERM);
    WinStartTimer(hab, frame, 1, 5000); // a way out if the signal is lost
    QMSG q;
    while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) {
        if (q.msg == WM_TIMER) break;
        WinDispatchMsg(hab, &q);
    }
    EXPECT_EQ(q.msg, ULONG(WM_QUIT));
}

// A TERM taken while the loop already waits ends the wait at once, not at
// its deadline. The signal is raised on another thread, so that it cannot
// interrupt the waiting thread's poll itself (any thread of a process may
// take a signal), once that thread is seen to sit in the poll.
TEST_F(X11Backend, ATermThatComesWhileWaitingEndsTheWaitAtOnce) {
    pm::x11::X11Backend* be = pm::x11::currentBackend();
    ASSERT_NE(be, nullptr);
    std::string syscallOf = "/proc/self/task/" + std::to_string(gettid()) + "/syscall";
    if (!std::ifstream(syscallOf)) GTEST_SKIP() << "no " << syscallOf;
    pm::BackendEvent ev;
    XSync(be->dpy, False);
    while (be->pollEvent(ev)) {
    }
    std::thread signaller([&] {
        for (;;) { // until the waiting thread is in poll (7) or ppoll (271)
            long number = -1;
            std::ifstream(syscallOf) >> number;
            if (number == 7 || number == 271) break;
            sched_yield();
        }
        raise(SIGTERM);
    });
    int64_t start = be->now();
    be->wait(start + 30000);
    int64_t waited = be->now() - start;
    signaller.join();
    EXPECT_LT(waited, 15000) << "the wait ran to its deadline";
    bool ended = false;
    while (be->pollEvent(ev))
        ended = ended || ev.type == pm::BackendEvent::Type::Quit || ev.type == pm::BackendEvent::Type::CloseRequest;
    EXPECT_TRUE(ended) << "the signal was lost";
}

ULONG lastButton = 0;
MRESULT EXPENTRY recordButtons(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_BUTTON1DOWN || msg == WM_BUTTON2DOWN || msg == WM_BUTTON3DOWN) lastButton = msg;
    return paintRed(hwnd, msg, mp1, mp2);
}

TEST_F(X11Backend, TheRightButtonIsButtonTwo) {
    ASSERT_TRUE(WinRegisterClass(hab, "Buttons", recordButtons, CS_SYNCPAINT, 0));
    HWND h = WinCreateWindow(HWND_DESKTOP, "Buttons", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
    ASSERT_TRUE(WinSetWindowPos(h, HWND_TOP, 300, 300, 40, 40, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER));
    ASSERT_TRUE(pumpUntil([&] { return desk->pixel(310, 310) == 0xFF0000; }));
    // X counts from the top: desktop y 310 is row 768 - 1 - 310.
    struct Case {
        const char* xButton;
        ULONG want;
    } cases[] = {{"1", WM_BUTTON1DOWN}, {"3", WM_BUTTON2DOWN}, {"2", WM_BUTTON3DOWN}};
    for (const Case& c : cases) {
        lastButton = 0;
        desk->run({"xdotool", "mousemove", "310", std::to_string(768 - 1 - 310), "click", c.xButton});
        EXPECT_TRUE(pumpUntil([&] { return lastButton == c.want; })) << "X button " << c.xButton;
    }
    WinDestroyWindow(h);
}
} // namespace

HPOINTER handPointer = NULLHANDLE;
MRESULT EXPENTRY handWindow(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_MOUSEMOVE:
        WinSetPointer(HWND_DESKTOP, handPointer);
        return MRFROMLONG(TRUE);
    case WM_PAINT: {
        RECTL r;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &r);
        WinFillRect(hps, &r, CLR_GREEN);
        WinEndPaint(hps);
        return 0;
    }
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The server shows the hand pointers in their own colours, with their hot spot.
TEST_F(X11Backend, PointersKeepTheirColoursAndHotSpot) {
    int fixesEvent = 0, fixesError = 0;
    if (!XFixesQueryExtension(desk->dpy, &fixesEvent, &fixesError)) GTEST_SKIP() << "no XFIXES to read the cursor";
    // 16 x 16: a red square with a blue dot on a transparent ground, hot spot
    // 3 pels from the left and 12 from the bottom.
    static std::vector<uint8_t> res;
    auto put16 = [](std::vector<uint8_t>& v, unsigned x) { v.push_back(uint8_t(x)), v.push_back(uint8_t(x >> 8)); };
    res.clear();
    for (unsigned x : {16u, 16u, 3u, 12u}) put16(res, x);
    for (int y = 0; y < 16; ++y) // bottom row first
        for (int x = 0; x < 16; ++x) {
            uint32_t p = x >= 2 && x < 14 && y >= 2 && y < 14 ? 0xFFCC2020 : 0;
            if (x == 7 && y == 7) p = 0xFF2040E0;
            for (int b = 0; b < 4; ++b) res.push_back(uint8_t(p >> (8 * b)));
        }
    pmRegisterResource(RT_POINTER, 901, res.data(), ULONG(res.size()));
    HPOINTER hptr = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 901);
    ASSERT_NE(hptr, NULLHANDLE);

    // As in any program, the window sets its pointer on every mouse move.
    handPointer = hptr;
    ASSERT_TRUE(WinRegisterClass(hab, "Hand", handWindow, 0, 0));
    HWND h = WinCreateWindow(HWND_DESKTOP, "Hand", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
    ASSERT_TRUE(WinSetWindowPos(h, HWND_TOP, 600, 500, 60, 60, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER));
    ASSERT_TRUE(pumpUntil([&] { return desk->pixel(610, 510) == 0x00FF00; }));
    desk->run({"xdotool", "mousemove", "630", std::to_string(768 - 1 - 530)});

    XFixesCursorImage* shown = nullptr;
    auto isOurs = [&] {
        if (shown) XFree(shown);
        shown = XFixesGetCursorImage(desk->dpy);
        return shown && shown->width == 16 && shown->height == 16;
    };
    ASSERT_TRUE(pumpUntil(isOurs));
    EXPECT_EQ(shown->xhot, 3);
    EXPECT_EQ(shown->yhot, 16 - 1 - 12);
    // X rows count from the top: image row y is X row 15 - y. Pels are 0xAARRGGBB.
    auto at = [&](int x, int y) { return uint32_t(shown->pixels[(15 - y) * 16 + x]) ; };
    EXPECT_EQ(at(4, 4), 0xFFCC2020u);
    EXPECT_EQ(at(7, 7), 0xFF2040E0u);
    EXPECT_EQ(at(0, 0) >> 24, 0u);
    XFree(shown);
    WinDestroyWindow(h);
    h = NULLHANDLE;
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
    WinDestroyPointer(hptr);
    pmUnregisterResource(RT_POINTER, 901);
}

namespace {
// Other clients may write anything into the frame extents; the rectangle made
// from them stays within what X geometry can be, and a client-side shadow
// wider than the window is left out.
TEST_F(X11Backend, NonsenseFrameExtentsGiveASaneRectangle) {
    ASSERT_TRUE(desk->activate(termA));
    Display* d = desk->dpy;
    Atom net = XInternAtom(d, "_NET_FRAME_EXTENTS", False), gtk = XInternAtom(d, "_GTK_FRAME_EXTENTS", False);
    Window r, child;
    int gx, gy, cx0, cy0;
    unsigned w, h, border, depth;
    ASSERT_TRUE(XGetGeometry(d, termA, &r, &gx, &gy, &w, &h, &border, &depth));
    ASSERT_TRUE(XTranslateCoordinates(d, termA, r, 0, 0, &cx0, &cy0, &child));
    std::vector<long> original;
    {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, termA, net, 0, 4, False, XA_CARDINAL, &type, &format, &n, &after, &data) ==
                Success &&
            data && format == 32)
            original.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + n);
        if (data) XFree(data);
    }
    ASSERT_EQ(original.size(), 4u);
    auto put = [&](Atom prop, std::vector<long> v) {
        XChangeProperty(d, termA, prop, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(v.data()),
                        int(v.size()));
        XFlush(d);
    };
    SWP swp{};
    auto rectIs = [&](long l, long rt, long t, long b) {
        return pumpUntil([&] {
            HWND a = WinQueryActiveWindow(HWND_DESKTOP);
            return a && WinQueryWindowPos(a, &swp) && swp.x == cx0 - l && swp.cx == long(w) + l + rt &&
                   swp.cy == long(h) + t + b && swp.y == desk->height - (cy0 - t + swp.cy);
        });
    };
    put(gtk, {100000, 100000, 100000, 100000});
    put(net, {1, 2, 3, 4});
    EXPECT_TRUE(rectIs(1, 2, 3, 4)) << swp.x << "," << swp.y << " " << swp.cx << "x" << swp.cy;
    XDeleteProperty(d, termA, gtk);
    put(net, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF});
    EXPECT_TRUE(rectIs(65535, 65535, 65535, 65535)) << swp.x << "," << swp.y << " " << swp.cx << "x" << swp.cy;
    // The sign bit set: however it is read, nothing overflows.
    put(net, {long(0xFFFFFFFFu), long(0x80000000u), 5, 6});
    EXPECT_TRUE(pumpUntil([&] {
        HWND a = WinQueryActiveWindow(HWND_DESKTOP);
        return a && WinQueryWindowPos(a, &swp) && swp.cy == long(h) + 11;
    }));
    EXPECT_GE(swp.cx, long(w));
    EXPECT_LE(swp.cx, long(w) + 2 * 65535);
    put(net, original);
}
} // namespace
