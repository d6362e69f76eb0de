// Other applications' windows as the tracker follows them when the desktop
// does odd things: ids that X hands out again, the root named as the active
// window, windows that come and go all day.
#include "backend_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <poll.h>

using namespace backendtest;

namespace {

// A window of another client: made on its own connection, named, mapped and
// waited for until the window manager has framed it.
Window makeClient(Display* d, const char* title, int x, int y, unsigned cx = 300,
                  unsigned cy = 160) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, cx, cy, 0, 0, 0xE0E0E0);
    XStoreName(d, w, title);
    XSizeHints where{}; // placed where asked, as a terminal's -geometry is
    where.flags = USPosition | USSize;
    XSetWMNormalHints(d, w, &where);
    XMapWindow(d, w);
    XSync(d, False);
    for (int i = 0; i < 1500; ++i) {
        Window r, parent = 0, *kids = nullptr;
        unsigned n = 0;
        XWindowAttributes a;
        if (XQueryTree(d, w, &r, &parent, &kids, &n) && kids) XFree(kids);
        if (parent && parent != DefaultRootWindow(d) && XGetWindowAttributes(d, w, &a) &&
            a.map_state == IsViewable)
            return w;
        poll(nullptr, 0, 10);
    }
    return 0;
}

// The root's child that holds w: the window manager's frame.
Window rootChild(Display* d, Window w) {
    for (;;) {
        Window r, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, w, &r, &parent, &kids, &n)) return 0;
        if (kids) XFree(kids);
        if (parent == r || parent == 0) return w;
        w = parent;
    }
}

TEST_F(X11Backend, AWindowGivenARecycledIdIsTrackedAfresh) {
    // A client that ends and a new one that connects next get the same ids
    // from the server: each new window is another window under an old id.
    Window first = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        Display* other = XOpenDisplay(desk->display.c_str());
        ASSERT_NE(other, nullptr);
        Window w = makeClient(other, "recycled", 120 + round * 20, 180 + round * 10);
        ASSERT_NE(w, 0u);
        if (round == 0) first = w;
        if (w != first) {
            XCloseDisplay(other);
            GTEST_SKIP() << "the server gave the new window another id";
        }
        ASSERT_TRUE(desk->activate(w));
        EXPECT_TRUE(pumpUntil([&] { return activeIs(w); })) << "the new window is not followed";
        XCloseDisplay(other); // the window goes with its client
        ASSERT_TRUE(pumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == NULLHANDLE ||
                                           !activeIs(w); }));
    }
    // What is kept of windows that came and went does not grow.
    EXPECT_LE(pm::x11Stats().trackedWindows, 3u);
}

TEST_F(X11Backend, TheRootNamedAsActiveIsNoWindowAndFollowingGoesOn) {
    ASSERT_TRUE(desk->activate(termA));
    ASSERT_TRUE(pumpUntil([&] { return activeIs(termA); }));
    // Another client says the root is active, as some desktops do when
    // nothing has the focus.
    Window root = DefaultRootWindow(desk->dpy);
    long value = long(root);
    XChangeProperty(desk->dpy, root, XInternAtom(desk->dpy, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
    XSync(desk->dpy, False);
    EXPECT_TRUE(pumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == NULLHANDLE; }));
    // The window manager names a window again; its moves are still followed
    // from the root's notices.
    ASSERT_TRUE(desk->activate(termB));
    ASSERT_TRUE(desk->activate(termA));
    ASSERT_TRUE(pumpUntil([&] { return activeIs(termA); }));
    // The first move may still meet the activation's last notices (read
    // with a round trip); the second is followed from events alone.
    for (int x : {140, 60}) {
        pm::X11Stats before = pm::x11Stats();
        ASSERT_TRUE(desk->moveFrame(termA, x, 300));
        EXPECT_TRUE(pumpUntil([&] { return activeIs(termA); })) << "not followed to " << x;
        if (x == 60) {
            EXPECT_EQ(pm::x11Stats().roundTrips, before.roundTrips) << "followed by asking";
        }
    }
}

// Whether a window is covered is kept between questions and must follow
// every change of the stacking: a window mapped over it, made small and large,
// lowered beneath it, unmapped.
TEST_F(X11Backend, CoverageFollowsTheStackingAsItChanges) {
    ASSERT_TRUE(desk->activate(termA));
    ASSERT_TRUE(pumpUntil([&] { return activeIs(termA); }));
    HWND a = WinQueryActiveWindow(HWND_DESKTOP);
    ASSERT_TRUE(a);
    EXPECT_TRUE(WinIsWindowShowing(a));
    Display* other = XOpenDisplay(desk->display.c_str());
    ASSERT_NE(other, nullptr);
    int cx = DisplayWidth(other, DefaultScreen(other)), cy = DisplayHeight(other, DefaultScreen(other));
    Window cover = makeClient(other, "cover", 0, 0, unsigned(cx), unsigned(cy));
    ASSERT_NE(cover, 0u);
    auto showing = [&](bool want) { return pumpUntil([&] { return bool(WinIsWindowShowing(a)) == want; }); };
    EXPECT_TRUE(showing(false)) << "mapped over it";
    pm::X11Stats before = pm::x11Stats();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(WinIsWindowShowing(a));
    EXPECT_EQ(pm::x11Stats().roundTrips, before.roundTrips) << "asked the server again";
    XMoveResizeWindow(other, cover, 0, 0, 20, 20);
    XSync(other, False);
    EXPECT_TRUE(showing(true)) << "made small";
    XMoveResizeWindow(other, cover, 0, 0, unsigned(cx), unsigned(cy));
    XSync(other, False);
    EXPECT_TRUE(showing(false)) << "made large again";
    Window frame = rootChild(other, cover);
    XLowerWindow(other, frame);
    XSync(other, False);
    EXPECT_TRUE(showing(true)) << "lowered beneath it";
    XRaiseWindow(other, frame);
    XSync(other, False);
    EXPECT_TRUE(showing(false)) << "raised again";
    XUnmapWindow(other, cover);
    XSync(other, False);
    EXPECT_TRUE(showing(true)) << "unmapped";
    XCloseDisplay(other);
}

} // namespace

// A window manager whose check window is gone (mutter replacing itself left
// none) still frames windows: the focus then names the active window, and
// that is the application's own window, whose title and extents say what it
// is, not the manager's frame round it.
TEST_F(X11Backend, WithoutTheManagersCheckTheFocusedApplicationWindowIsActive) {
    Display* d = desk->dpy;
    Window root = DefaultRootWindow(d);
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    std::vector<unsigned char> saved;
    {
        Atom type;
        int format;
        unsigned long n = 0, after;
        unsigned char* data = nullptr;
        ASSERT_EQ(XGetWindowProperty(d, root, check, 0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data),
                  Success);
        ASSERT_EQ(n, 1u) << "the test desktop's manager names no check window";
        saved.assign(data, data + sizeof(long));
        XFree(data);
    }
    XDeleteProperty(d, root, check);
    XSync(d, False);
    ASSERT_TRUE(desk->activate(termB));
    char title[64] = "";
    EXPECT_TRUE(pumpUntil([&] {
        title[0] = '\0';
        WinQueryWindowText(WinQueryActiveWindow(HWND_DESKTOP), sizeof title, title);
        return std::string(title) == "beta";
    })) << "active: \"" << title << "\"";
    EXPECT_TRUE(activeIs(termB));
    XChangeProperty(d, root, check, XA_WINDOW, 32, PropModeReplace, saved.data(), 1);
    XSync(d, False);
}
