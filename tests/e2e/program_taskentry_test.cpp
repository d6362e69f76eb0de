// The entry that lists the program among running applications is never a
// window on the screen: where the window manager keeps icons it is one, and
// where it has none (a tiling manager such as i3) it is not shown at all,
// rather than as an empty tile that takes room from the user's windows.
#include "program_fixture.h"

namespace {

class TaskEntry : public xtest::ProgramTest {
  protected:
    std::vector<Window> clientList() {
        std::vector<Window> out;
        Atom actual;
        int format;
        unsigned long n = 0, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(desk.dpy, DefaultRootWindow(desk.dpy),
                               XInternAtom(desk.dpy, "_NET_CLIENT_LIST", False), 0, 4096, False, XA_WINDOW,
                               &actual, &format, &n, &after, &data) == Success &&
            data && format == 32)
            for (unsigned long i = 0; i < n; ++i) out.push_back(Window(reinterpret_cast<long*>(data)[i]));
        if (data) XFree(data);
        return out;
    }
    // A managed window of ours that shows.
    bool oursShown() {
        for (Window w : clientList()) {
            XWindowAttributes a;
            if (ours(w) && XGetWindowAttributes(desk.dpy, w, &a) && a.map_state == IsViewable) return true;
        }
        return false;
    }
    // Whether the program has made its windows: its pictures' windows
    // exist, shown or not.
    bool windowsMade() {
        Window r, parent, *kids = nullptr;
        unsigned n = 0;
        bool found = false;
        XQueryTree(desk.dpy, DefaultRootWindow(desk.dpy), &r, &parent, &kids, &n);
        for (unsigned i = 0; i < n && !found; ++i) {
            XWindowAttributes a;
            found = XGetWindowAttributes(desk.dpy, kids[i], &a) && a.override_redirect && ours(kids[i]);
        }
        if (kids) XFree(kids);
        return found;
    }
};

TEST_F(TaskEntry, IsNeverAWindowOnTheScreen) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    const long width = desk.frameOf(a).cx;
    launch();
    ASSERT_TRUE(until([&] { return windowsMade(); })) << "the program made no windows";
    // Nothing of ours shows as a managed window, and the terminal keeps its
    // room, for a second and a half on end: a window manager takes a moment
    // to tile what is mapped.
    auto since = std::chrono::steady_clock::now();
    bool steady = until(
        [&] {
            auto now = std::chrono::steady_clock::now();
            if (oursShown() || desk.frameOf(a).cx != width) since = now;
            return now - since >= std::chrono::milliseconds(1500);
        },
        10000);
    EXPECT_TRUE(steady) << "the task-list entry shows as a window; the terminal is " << desk.frameOf(a).cx
                        << " wide, was " << width;
    desk.savePng((dir.parent_path() / "perchkin-e2e-taskentry.png").string());
    EXPECT_EQ(endWithTerm(), 0);
}

} // namespace
