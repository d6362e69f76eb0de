// The real executable when things go wrong around it: windows that vanish
// while it looks at them, nonsense in their properties, a window manager that
// dies, a server that dies in the middle of a gesture or a save, a folder it
// may not write, a profile that is no file, and a language folder full of traps.
#include "program_fixture.h"

#include "prf/store.h"

#include <grp.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <deque>
#include <functional>
#include <limits>
#include <random>

namespace {

using xtest::picture;
using xtest::Picture;
using xtest::XDesktop;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A profile as the program leaves it: every setting of ours, another
// application's entry kept, and nothing that a rewrite would change.
std::string profileProblems(const std::string& text) {
    if (text.empty()) return "empty";
    pm::prf::Store s = pm::prf::parse(text);
    if (pm::prf::serialize(s) != text) return "not as written whole: " + text;
    auto app = s.find("perchkin");
    if (app == s.end()) return "no [perchkin]";
    for (const char* key : {"POS_RATIO", "USE_MSG", "USE_SND", "LANG"})
        if (!app->second.count(key)) return std::string("no ") + key;
    if (!s.count("other")) return "another application's entry lost";
    return "";
}

class Faults : public xtest::ProgramTest {
  protected:
    // The settings the program would write, and another application's entry;
    // `bulk` more keys of that application make each write take a while.
    std::string oldProfile(int bulk = 0) {
        pm::prf::Store s;
        for (int i = 0; i < bulk; ++i)
            s["other"]["K" + std::to_string(i)] = pm::prf::Value{true, std::string(400, char('a' + i % 26))};
        auto num = [](uint32_t v) {
            pm::prf::Value x;
            x.bytes.assign(reinterpret_cast<const char*>(&v), 4);
            return x;
        };
        s["perchkin"]["POS_RATIO"] = num(35);
        s["perchkin"]["USE_MSG"] = num(1);
        s["perchkin"]["USE_SND"] = num(0);
        s["perchkin"]["LANG"] = pm::prf::Value{true, "en"};
        s["other"]["KEEP"] = pm::prf::Value{true, "this"};
        return pm::prf::serialize(s);
    }
    void writeProfile(const std::string& text) { std::ofstream(dir / "perchkin.ini", std::ios::binary) << text; }
    std::string profile() { return readFile(dir / "perchkin.ini"); }

    // Runs the program as user nobody, for whom permission bits count.
    void launchAsNobody(std::vector<std::string> words = {}) {
        std::string exe = (dir / "perchkin").string();
        std::vector<char*> argv{exe.data()};
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (setgroups(0, nullptr) == 0 && setgid(kNogroup) == 0 && setuid(kNobody) == 0)
                execve(exe.c_str(), argv.data(), environ);
            _exit(127);
        }
    }

    // True while the program runs; once it has ended, its code is in `code`.
    bool alive() {
        if (pid <= 0) return false;
        int status;
        if (waitpid(pid, &status, WNOHANG) != pid) return true;
        pid = 0;
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }

    // Our popup menu: an undecorated window in the menu's background colour.
    bool menuShown() {
        Window r, parent, *kids = nullptr;
        unsigned n = 0;
        bool found = false;
        XQueryTree(desk.dpy, DefaultRootWindow(desk.dpy), &r, &parent, &kids, &n);
        for (unsigned i = 0; i < n && !found; ++i) {
            XWindowAttributes wa;
            if (XGetWindowAttributes(desk.dpy, kids[i], &wa) && wa.override_redirect &&
                wa.map_state == IsViewable && wa.width >= 70 && wa.height >= 40 && wa.x >= 0 && wa.y >= 0)
                found = desk.pixel(wa.x + wa.width - 4, desk.height - (wa.y + wa.height - 4)) == 0xFAFAFA;
        }
        if (kids) XFree(kids);
        return found;
    }
    // Button 2 on the character's body; true once the menu shows. Each press
    // lands a few pixels from the last one, or a quick second press would be
    // a double click, which opens no menu.
    bool openMenu(std::pair<int, int> place) {
        int y = place.second + (++menuClicks % 2 ? 60 : 68);
        xdotool({"mousemove", std::to_string(place.first + 32), std::to_string(y), "click", "3"});
        return until([&] { return menuShown(); }, 8000);
    }
    // A managed dialog window of the program's, once the window manager shows it.
    Window dialog(int ms = 8000) {
        Atom type = XInternAtom(desk.dpy, "_NET_WM_WINDOW_TYPE", False);
        Atom dlg = XInternAtom(desk.dpy, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        Atom list = XInternAtom(desk.dpy, "_NET_CLIENT_LIST", False);
        Window found = 0;
        until(
            [&] {
                for (long c : cardinals(DefaultRootWindow(desk.dpy), list, XA_WINDOW)) {
                    if (found) break;
                    std::vector<long> t = cardinals(Window(c), type, XA_ATOM);
                    XWindowAttributes wa;
                    if (!t.empty() && Atom(t[0]) == dlg && XGetWindowAttributes(desk.dpy, Window(c), &wa) &&
                        wa.map_state == IsViewable)
                        found = Window(c);
                }
                return found != 0;
            },
            ms);
        return found;
    }
    // The box that says a save failed: a managed dialog titled with the
    // program's name. Closed with Enter; true once it has gone.
    Window saveBox(int ms = 8000) {
        Atom list = XInternAtom(desk.dpy, "_NET_CLIENT_LIST", False);
        Atom name = XInternAtom(desk.dpy, "_NET_WM_NAME", False);
        Atom utf8 = XInternAtom(desk.dpy, "UTF8_STRING", False);
        Window found = 0;
        until(
            [&] {
                for (long c : cardinals(DefaultRootWindow(desk.dpy), list, XA_WINDOW)) {
                    if (found) break;
                    XTextProperty text{};
                    XWindowAttributes wa;
                    bool titled = XGetTextProperty(desk.dpy, Window(c), &text, name) && text.value &&
                                  text.encoding == utf8 &&
                                  std::string(reinterpret_cast<char*>(text.value)) == "perchkin";
                    if (text.value) XFree(text.value);
                    if (titled && XGetWindowAttributes(desk.dpy, Window(c), &wa) && wa.map_state == IsViewable)
                        found = Window(c);
                }
                return found != 0;
            },
            ms);
        return found;
    }
    bool closeSaveBox() {
        Window box = saveBox();
        if (!box || !desk.activate(box)) return false;
        xdotool({"key", "Return"});
        return until([&] { return unmapped(box); }, 8000);
    }
    // Gone, or no longer shown.
    bool unmapped(Window w) {
        XWindowAttributes wa;
        return !XGetWindowAttributes(desk.dpy, w, &wa) || wa.map_state != IsViewable;
    }
    std::vector<long> cardinals(Window w, Atom prop, Atom type) {
        std::vector<long> out;
        Atom actual;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(desk.dpy, w, prop, 0, 4096, False, type, &actual, &format, &n, &after, &data) ==
                Success &&
            data && format == 32)
            out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + n);
        if (data) XFree(data);
        return out;
    }
    // Options from the menu, then OK in the dialog: the settings are saved,
    // or a box says they could not be (`refused`) and is closed. The character
    // sits on the dialog while that is active, and comes back.
    bool optionsOk(std::pair<int, int> place, bool refused = false) {
        if (!openMenu(place)) return false;
        xdotool({"key", "Return"});
        Window d = dialog();
        if (!d || !desk.activate(d)) return false;
        // The window manager's frame, which goes a moment after the dialog.
        Window frame = d;
        for (;;) {
            Window r, parent, *kids = nullptr;
            unsigned n;
            if (!XQueryTree(desk.dpy, frame, &r, &parent, &kids, &n)) break;
            if (kids) XFree(kids);
            if (parent == r) break;
            frame = parent;
        }
        xdotool({"key", "Return"});
        if (refused && !closeSaveBox()) return false;
        return until([&] { return unmapped(frame); }, 8000) && shows(picture(BMP_IDLE), place);
    }
    // Whether the window manager lists the program's task entry, once it does.
    bool listedInTaskList(int ms = 5000) {
        return until([&] { return desk.run({"sh", "-c", "wmctrl -l | grep -q ' perchkin$'"}) == 0; }, ms, 50);
    }

    // Resting on this terminal; its frame is asked afresh each time, as a
    // window manager may still be placing it.
    bool perchedOn(Window term, int ms = 12000) {
        Picture idle = picture(BMP_IDLE);
        return until([&] { return mismatches(idle, perchPlace(term)) == 0; }, ms);
    }

    int code = -1;
    int menuClicks = 0;
};

TEST_F(Faults, SurvivesActiveWindowsThatVanishAtAnyMoment) {
    Window a = desk.startTerminal("alpha", 60, 260, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    Picture idle = picture(BMP_IDLE);
    launch();
    ASSERT_TRUE(shows(idle, perchPlace(a)));

    // A thousand top-level windows that ask to be active and die: some at once,
    // some before the window manager has framed them, some after the program's
    // tick has seen them active.
    Display* d = desk.dpy;
    Window root = DefaultRootWindow(d);
    Atom activeMsg = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    std::mt19937 rng(1234);
    std::deque<std::pair<long long, Window>> living;
    int othersActive = 0;
    auto dieDue = [&](long long at) {
        while (!living.empty() && living.front().first <= at) {
            XDestroyWindow(d, living.front().second);
            living.pop_front();
        }
    };
    for (int i = 0; i < 1000; ++i) {
        Window w = XCreateSimpleWindow(d, root, int(rng() % 700), 40 + int(rng() % 500), 200 + rng() % 200,
                                       80 + rng() % 100, 0, 0, 0xFFFFFF);
        XStoreName(d, w, "flash");
        XMapWindow(d, w);
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = activeMsg;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = 2;
        XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
        int life = i % 3 == 0 ? 0 : int(rng() % 400);
        if (life == 0) XDestroyWindow(d, w);
        else living.emplace_back(nowMs() + life, w); // roughly in order: dying a little late is fine
        XFlush(d);
        while (XPending(d)) {
            XEvent drop;
            XNextEvent(d, &drop);
        }
        if (i % 4 == 0) poll(nullptr, 0, 6);
        dieDue(nowMs());
        if (i % 8 == 0 && desk.activeClient() != a) ++othersActive;
        ASSERT_TRUE(alive()) << "ended with " << code << " after " << i << " windows";
    }
    dieDue(std::numeric_limits<long long>::max());
    XSync(d, False);
    EXPECT_GT(othersActive, 10) << "the window manager hardly activated any of them";

    ASSERT_TRUE(alive()) << "ended with " << code;
    ASSERT_TRUE(desk.activate(a));
    EXPECT_TRUE(shows(idle, perchPlace(a))) << "does not perch on the terminal any more";
        EXPECT_EQ(endWithTerm(), 0);
}

// Other clients may write anything into the properties the program reads.
TEST_F(Faults, SurvivesNonsenseInTheWindowPropertiesItReads) {
    Window a = desk.startTerminal("alpha", 60, 260, 72, 18);
    Window b = desk.startTerminal("beta", 560, 120, 60, 14);
    ASSERT_TRUE(a && b && desk.activate(a));
    launch();
    ASSERT_TRUE(perchedOn(a));
    Display* d = desk.dpy;
    Window root = DefaultRootWindow(d);
    Atom cardinal = XA_CARDINAL;
    auto put32 = [&](Window w, const char* name, Atom type, std::vector<long> v) {
        XChangeProperty(d, w, XInternAtom(d, name, False), type, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(v.data()), int(v.size()));
    };
    auto put8 = [&](Window w, const char* name, Atom type, const std::string& v) {
        XChangeProperty(d, w, XInternAtom(d, name, False), type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(v.data()), int(v.size()));
    };
    std::vector<long> extents = cardinals(a, XInternAtom(d, "_NET_FRAME_EXTENTS", False), XA_CARDINAL);
    ASSERT_EQ(extents.size(), 4u);
    const long big = 0x7FFFFFFF, low = long(0x80000000u), all = long(0xFFFFFFFFu);
    // Nothing on the screen says when the program has looked: give it two of
    // its ticks, ending early only if it dies.
    auto looks = [&] {
        XFlush(d);
        for (long long end = nowMs() + 450; nowMs() < end && alive();) poll(nullptr, 0, 20);
        return alive();
    };
    // The active terminal's own properties, a few at a time.
    struct Nonsense {
        const char* what;
        std::function<void()> write;
    } onTerminal[] = {
        {"huge extents, a state full of atoms, a title of a megabyte",
         [&] {
             put32(a, "_NET_FRAME_EXTENTS", cardinal, {big, big, big, big});
             put32(a, "_NET_WM_STATE", XA_ATOM, std::vector<long>(4000, all));
             put8(a, "WM_NAME", XA_STRING, std::string(1 << 20, 'T'));
         }},
        {"extents at the sign bit, WM_STATE of the wrong kind",
         [&] {
             put32(a, "_NET_FRAME_EXTENTS", cardinal, {low, low, low, low});
             put32(a, "WM_STATE", XA_CARDINAL, {big, low});
         }},
        {"mixed extents, mixed client-side extents",
         [&] {
             put32(a, "_NET_FRAME_EXTENTS", cardinal, {all, 0, all, 0});
             put32(a, "_GTK_FRAME_EXTENTS", cardinal, {big, low, all, big});
         }},
        {"short extents, client-side extents wider than the frame",
         [&] {
             put32(a, "_NET_FRAME_EXTENTS", cardinal, {5});
             put32(a, "_GTK_FRAME_EXTENTS", cardinal, {100000, 100000, 100000, 100000});
         }},
        {"extents as bytes", [&] { put8(a, "_NET_FRAME_EXTENTS", cardinal, "nonsense"); }},
    };
    for (const Nonsense& n : onTerminal) {
        SCOPED_TRACE(n.what);
        n.write();
        ASSERT_TRUE(looks()) << "ended with " << code;
        // Sense again: the window manager's values, and an activation.
        put32(a, "_NET_FRAME_EXTENTS", cardinal, extents);
        XDeleteProperty(d, a, XInternAtom(d, "_GTK_FRAME_EXTENTS", False));
        XDeleteProperty(d, a, XInternAtom(d, "_NET_WM_STATE", False));
        XDeleteProperty(d, a, XInternAtom(d, "WM_STATE", False));
        XStoreName(d, a, "alpha");
        ASSERT_TRUE(desk.activate(b));
        ASSERT_TRUE(desk.activate(a));
        EXPECT_TRUE(perchedOn(a, 5000)) << "not back on the terminal";
    }
    // The root's word for the active window: gone, the root itself, empty,
    // bytes, a pixmap.
    Pixmap pixmap = XCreatePixmap(d, root, 4, 4, unsigned(DefaultDepth(d, 0)));
    std::vector<std::function<void()>> onRoot = {
        [&] { put32(root, "_NET_ACTIVE_WINDOW", XA_WINDOW, {0x7FFFFFF0}); },
        [&] { put32(root, "_NET_ACTIVE_WINDOW", XA_WINDOW, {long(root)}); },
        [&] { put32(root, "_NET_ACTIVE_WINDOW", XA_WINDOW, {}); },
        [&] { put8(root, "_NET_ACTIVE_WINDOW", XA_WINDOW, "x"); },
        [&] { put32(root, "_NET_ACTIVE_WINDOW", XA_WINDOW, {long(pixmap)}); },
    };
    for (size_t i = 0; i < onRoot.size(); ++i) {
        onRoot[i]();
        ASSERT_TRUE(looks()) << "ended with " << code << " after active-window value " << i;
    }
    XFreePixmap(d, pixmap);
    ASSERT_TRUE(desk.activate(b));
    EXPECT_TRUE(perchedOn(b, 5000)) << "does not follow an activation any more";
        EXPECT_EQ(endWithTerm(), 0);
}

// Another client destroys the program's windows under it: the character's
// pieces and its task-list entry. Its requests on them fail from then on; it
// goes on running and still ends cleanly.
TEST_F(Faults, SurvivesItsWindowsDestroyedByAnotherClient) {
    ourWindowsAttacked = true;
    Window a = desk.startTerminal("alpha", 60, 260, 72, 18);
    Window b = desk.startTerminal("beta", 560, 120, 60, 14);
    ASSERT_TRUE(a && b && desk.activate(a));
    launch();
    ASSERT_TRUE(perchedOn(a));
    ASSERT_TRUE(listedInTaskList());
    Display* d = desk.dpy;
    Window r, parent, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(d, DefaultRootWindow(d), &r, &parent, &kids, &n);
    int destroyed = 0;
    auto place = perchPlace(a);
    for (unsigned i = 0; i < n; ++i) {
        // The character's pieces: inside its picture (the window manager
        // keeps small windows of its own elsewhere).
        XWindowAttributes wa;
        if (XGetWindowAttributes(d, kids[i], &wa) && wa.override_redirect && wa.map_state == IsViewable &&
            wa.x >= place.first && wa.x + wa.width <= place.first + 64 && wa.y >= place.second &&
            wa.y + wa.height <= place.second + 120) {
            XDestroyWindow(d, kids[i]);
            ++destroyed;
        }
    }
    if (kids) XFree(kids);
    for (long c : cardinals(DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST", False), XA_WINDOW)) {
        std::vector<long> owner = cardinals(Window(c), XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL);
        if (!owner.empty() && owner[0] == pid) {
            XDestroyWindow(d, Window(c));
            ++destroyed;
        }
    }
    XSync(d, False);
    EXPECT_GE(destroyed, 2) << "the character and the task entry";
    // It follows activations as before, with nothing to show them with.
    ASSERT_TRUE(desk.activate(b));
    ASSERT_TRUE(desk.activate(a));
    for (long long end = nowMs() + 450; nowMs() < end && alive();) poll(nullptr, 0, 20);
    ASSERT_TRUE(alive()) << "ended with " << code;
        EXPECT_EQ(endWithTerm(), 0);
}

TEST_F(Faults, OutlivesTheWindowManager) {
    Window a = desk.startTerminal("alpha", 60, 260, 72, 18);
    Window b = desk.startTerminal("beta", 560, 120, 60, 14);
    ASSERT_TRUE(a && b && desk.activate(a));
    Picture idle = picture(BMP_IDLE);
    launch();
    ASSERT_TRUE(shows(idle, perchPlace(a)));
    ASSERT_TRUE(listedInTaskList());

    desk.killWindowManager();
    // Without a window manager the focus says which window is active.
    XSetInputFocus(desk.dpy, b, RevertToPointerRoot, CurrentTime);
    XFlush(desk.dpy);
    EXPECT_TRUE(perchedOn(b, 5000)) << "does not follow the focus without a window manager";
    ASSERT_TRUE(alive()) << "ended with " << code;
    ASSERT_TRUE(desk.startWindowManager());
    ASSERT_TRUE(desk.activate(a));
    EXPECT_TRUE(perchedOn(a)) << "does not perch again after the restart";
    ASSERT_TRUE(desk.activate(b));
    EXPECT_TRUE(perchedOn(b)) << "does not follow an activation after the restart";
    EXPECT_TRUE(listedInTaskList()) << "the task-list entry is not managed again";
    // ...and is an icon again, not a window on the screen.
    bool iconic = false;
    Atom wmState = XInternAtom(desk.dpy, "WM_STATE", False);
    for (long long end = nowMs() + 5000; !iconic && nowMs() < end; poll(nullptr, 0, 20))
        for (long c : cardinals(DefaultRootWindow(desk.dpy), XInternAtom(desk.dpy, "_NET_CLIENT_LIST", False),
                                XA_WINDOW)) {
            char* name = nullptr;
            if (XFetchName(desk.dpy, Window(c), &name) && name) {
                if (std::string(name) == "perchkin") {
                    std::vector<long> st = cardinals(Window(c), wmState, wmState);
                    iconic = !st.empty() && st[0] == IconicState;
                }
                XFree(name);
            }
        }
    EXPECT_TRUE(iconic) << "the task-list entry came back as a window";
    EXPECT_EQ(desk.run({"wmctrl", "-c", "perchkin"}), 0);
    EXPECT_EQ(waitExit(5000), 0);
}

// The server goes while the program holds the pointer (a stroke), the
// keyboard (its menu) or a dialog open: it ends within a second, and the
// profile it did not mean to write is as it was.
TEST_F(Faults, LosingTheServerMidGestureKeepsTheProfile) {
    enum Moment { Stroke, Menu, Dialog };
    for (Moment m : {Stroke, Menu, Dialog}) {
        SCOPED_TRACE(m == Stroke ? "stroke" : m == Menu ? "menu" : "dialog");
        if (m != Stroke) {
            ASSERT_TRUE(desk.start(1024, 768)); // the last one went with the server
        }
        Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
        ASSERT_TRUE(a && desk.activate(a));
        const std::string old = oldProfile();
        writeProfile(old);
        launch();
        // The position stored (35 %) is where it sits.
        XDesktop::Rect f = desk.frameOf(a);
        std::pair<int, int> place{int(f.x + (f.cx - 64) * 35 / 100), perchPlace(a).second};
        ASSERT_TRUE(shows(picture(BMP_IDLE), place));
        if (m == Stroke) {
            // Button 1 held on the head, moving.
            int hx = place.first + 32, hy = place.second + 10;
            xdotool({"mousemove", std::to_string(hx), std::to_string(hy), "mousedown", "1"});
            for (int i = 0; i < 8; ++i)
                xdotool({"mousemove", std::to_string(hx + (i % 2 ? 4 : -4)), std::to_string(hy + i % 3)});
        } else {
            ASSERT_TRUE(openMenu(place));
            if (m == Dialog) {
                xdotool({"key", "Return"});
                ASSERT_NE(dialog(), 0u);
            }
        }
        desk.killServer();
        int c = waitExit(1000);
        EXPECT_NE(c, -1) << "still running a second after the server went";
        EXPECT_NE(c, 0);
        EXPECT_EQ(profile(), old);
    }
}

// The profile is being replaced when the server dies, the program is
// killed, or it is asked to end (a hang-up at logout, a quit from its
// terminal): it is stopped as soon as its temporary file appears, then the
// one or the other happens. Killed or cut off, the profile is the old one or
// a whole new one, and a killed program's temporary file is gone after the
// next start; asked to end, it finishes the save and ends with 0.
TEST_F(Faults, DyingDuringASaveLeavesAWholeProfile) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    const std::string old = oldProfile(4000);
    enum Ending { Killed, ServerDies, HangUp, Quit };
    for (Ending ending : {Killed, ServerDies, HangUp, Quit}) {
        SCOPED_TRACE(ending == Killed       ? "the program is killed"
                     : ending == ServerDies ? "the server dies"
                     : ending == HangUp     ? "a hang-up"
                                            : "a quit");
        writeProfile(old);
        int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0);
        launch();
        XDesktop::Rect f = desk.frameOf(a);
        std::pair<int, int> place{int(f.x + (f.cx - 64) * 35 / 100), perchPlace(a).second};
        ASSERT_TRUE(shows(picture(BMP_IDLE), place));
        // Another language from the menu (the last one): it is saved at once.
        ASSERT_TRUE(openMenu(place));
        xdotool({"key", "Down", "Right", "Up", "Return"});
        std::string temporary;
        for (long long end = nowMs() + 8000; temporary.empty() && nowMs() < end;) {
            pollfd p{watch, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            alignas(inotify_event) char buf[4096];
            ssize_t n = read(watch, buf, sizeof buf);
            for (char* at = buf; n > 0 && at < buf + n && temporary.empty();) {
                auto* e = reinterpret_cast<inotify_event*>(at);
                if (e->len && std::string(e->name).starts_with("perchkin.ini.")) {
                    kill(pid, SIGSTOP);
                    temporary = e->name;
                }
                at += sizeof(inotify_event) + e->len;
            }
        }
        close(watch);
        ASSERT_FALSE(temporary.empty()) << "no save seen";
        // Named after its writer, so that a later run can tell it is stale.
        EXPECT_TRUE(temporary.starts_with("perchkin.ini.tmp-" + std::to_string(pid) + "-")) << temporary;
        switch (ending) {
        case ServerDies:
            desk.killServer();
            kill(pid, SIGCONT);
            break;
        case Killed:
            kill(pid, SIGKILL);
            break;
        case HangUp:
        case Quit:
            kill(pid, ending == HangUp ? SIGHUP : SIGQUIT);
            kill(pid, SIGCONT);
            break;
        }
        int c = waitExit(5000);
        EXPECT_NE(c, -1) << "still running";
        if (ending == HangUp || ending == Quit) {
            EXPECT_EQ(c, 0);
        } else {
            EXPECT_NE(c, 0);
        }
        std::string now = profile();
        if (now != old) {
            EXPECT_EQ(profileProblems(now), "");
        }
        auto leftOver = [&] {
            for (auto& e : fs::directory_iterator(dir))
                if (e.path().filename().string().starts_with("perchkin.ini.")) return true;
            return false;
        };
        if (ending == Killed) {
            // Nothing could clear up after a kill: the next start does.
            EXPECT_TRUE(leftOver()) << "the temporary file vanished";
            launch();
            ASSERT_TRUE(shows(picture(BMP_IDLE), place)) << "not perched after the restart";
            EXPECT_FALSE(leftOver()) << "the killed save's temporary file is still there";
                        EXPECT_EQ(endWithTerm(), 0);
            EXPECT_EQ(profile(), now) << "the restart changed the profile";
        } else {
            // Nothing in a save waits for the server: it is finished first.
            EXPECT_NE(now.find("LANG=\"zh_TW\""), std::string::npos) << "the choice was not saved";
            EXPECT_FALSE(leftOver()) << "a temporary file was left behind";
        }
        if (ending == ServerDies) {
            ASSERT_TRUE(desk.start(1024, 768));
            a = desk.startTerminal("alpha", 100, 300, 72, 18);
            ASSERT_TRUE(a && desk.activate(a));
        }
    }
}

TEST_F(Faults, EndsWithCodeZeroOnTermWhileAMenuOrDialogIsOpen) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    Picture idle = picture(BMP_IDLE);
    for (bool withDialog : {false, true}) {
        SCOPED_TRACE(withDialog ? "dialog" : "menu");
        launch();
        auto place = perchPlace(a);
        ASSERT_TRUE(shows(idle, place));
        ASSERT_TRUE(openMenu(place));
        if (withDialog) {
            xdotool({"key", "Return"});
            ASSERT_NE(dialog(), 0u);
        }
                EXPECT_EQ(endWithTerm(), 0);
        ASSERT_TRUE(gone(idle, place, 3000));
        ASSERT_TRUE(desk.activate(a));
    }
}

TEST_F(Faults, AFolderItMayNotWriteCostsOnlyTheSave) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    const std::string old = oldProfile();
    writeProfile(old);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    launchAsNobody();
    XDesktop::Rect f = desk.frameOf(a);
    std::pair<int, int> place{int(f.x + (f.cx - 64) * 35 / 100), perchPlace(a).second};
    ASSERT_TRUE(shows(picture(BMP_IDLE), place)) << "does not perch as nobody (alive: " << alive() << ")";
    // The refused save is said in a box, then the dialog closes.
    ASSERT_TRUE(optionsOk(place, true));
    ASSERT_TRUE(alive()) << "ended with " << code;
    EXPECT_EQ(profile(), old);
    // Exit from the menu: the last item, one step up from the first.
    ASSERT_TRUE(openMenu(place));
    xdotool({"key", "Up", "Return"});
    EXPECT_EQ(waitExit(5000), 0);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
}

// The profile's name taken by something that is no profile: the program
// starts, a save is refused (and said), and the thing is left as it was.
TEST_F(Faults, AProfileThatIsNoFileIsLeftAlone) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    fs::path ini = dir / "perchkin.ini";
    std::string tooBig(17 << 20, 'x');
    struct Thing {
        const char* what;
        std::function<void()> make;
        std::function<bool()> unchanged;
    } things[] = {
        {"a FIFO", [&] { mkfifo(ini.c_str(), 0644); }, [&] { return fs::is_fifo(ini); }},
        {"a directory", [&] { fs::create_directory(ini); }, [&] { return fs::is_directory(ini); }},
        {"a symlink loop",
         [&] {
             fs::create_symlink("perchkin.ini", dir / "loop.ini");
             fs::remove(ini);
             fs::create_symlink("loop.ini", ini);
         },
         [&] { return fs::is_symlink(ini) && fs::read_symlink(ini) == "loop.ini"; }},
        // Never written through, whoever's file it names.
        {"a link to another file",
         [&] {
             std::ofstream(dir / "elsewhere.ini") << "[a]\nK=\"kept\"\n";
             fs::create_symlink("elsewhere.ini", ini);
         },
         [&] {
             std::ifstream in(dir / "elsewhere.ini");
             std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             return fs::is_symlink(ini) && fs::read_symlink(ini) == "elsewhere.ini" &&
                    kept == "[a]\nK=\"kept\"\n";
         }},
        {"a file too big for a profile", [&] { std::ofstream(ini, std::ios::binary) << tooBig; },
         [&] { return fs::file_size(ini) == tooBig.size(); }},
    };
    for (const Thing& t : things) {
        SCOPED_TRACE(t.what);
        fs::remove_all(ini);
        fs::remove(dir / "loop.ini");
        fs::remove(dir / "elsewhere.ini");
        t.make();
        launch();
        auto place = perchPlace(a);
        ASSERT_TRUE(shows(picture(BMP_IDLE), place)) << "not perched (alive: " << alive() << ")";
        ASSERT_TRUE(openMenu(place));
        xdotool({"key", "Down", "Right", "Up", "Return"});
        until([&] { return !menuShown(); }, 5000);
        ASSERT_TRUE(closeSaveBox()) << "the refused save was not said";
        ASSERT_TRUE(shows(picture(BMP_IDLE), place)) << "not perched after the save (alive: " << alive() << ")";
                EXPECT_EQ(endWithTerm(), 0);
        EXPECT_TRUE(t.unchanged());
        for (auto& e : fs::directory_iterator(dir))
            EXPECT_FALSE(e.path().filename().string().starts_with("perchkin.ini.")) << "left behind: " << e.path();
    }
}

TEST_F(Faults, StartsBesideAHostileLanguageFolder) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    fs::path lang = dir / "lang";
    {
        std::ofstream big(lang / "big.txt", std::ios::binary);
        std::string line = "LANG_NAME=" + std::string(1000, 'x') + "\n";
        for (int i = 0; i < 50 * 1000; ++i) big << line;
    }
    std::mt19937 rng(99);
    for (int i = 0; i < 40; ++i) {
        std::ofstream junk(lang / ("junk" + std::to_string(i) + ".txt"), std::ios::binary);
        for (int k = 0; k < 2000 + i * 97; ++k) junk.put(char(rng()));
    }
    fs::create_directory(lang / "x.txt");
    fs::create_symlink("loop2.txt", lang / "loop1.txt");
    fs::create_symlink("loop1.txt", lang / "loop2.txt");
    ASSERT_EQ(mkfifo((lang / "fifo.txt").c_str(), 0644), 0);
    { std::ofstream(lang / "secret.txt") << "LANG_NAME=Secret\nMENU_EXIT=Leave\n"; }
    fs::permissions(lang / "secret.txt", fs::perms::owner_read | fs::perms::owner_write);
    { std::ofstream(lang / "b\xff\xfe\x80name.txt") << "LANG_NAME=Bytes\xff\xc0\n"; }
    {
        // Names and texts at their worst: long, mixed scripts, combining and
        // right-to-left marks, broken sequences, a font list of a thousand faces.
        std::ofstream edge(lang / "edge.txt", std::ios::binary);
        std::string name;
        for (int i = 0; i < 40; ++i) name += "\xd7\xa9\xcc\x81\xe2\x80\xae\xe6\xbc\xa2\xf0\x9f\x98\x80\xed\xa0\x80";
        edge << "LANG_NAME=" << name << "\nFONT=";
        for (int i = 0; i < 1000; ++i) edge << "No Such Face " << i << ",";
        edge << "\nMENU_OPTION=" << std::string(5000, '~') << "\nMENU_LANGUAGE=(~\xff)\\n\\t\\\nMENU_EXIT=~\n";
        for (int i = 0; i < 20000; ++i) edge << "KEY" << i << "=" << i << "\n";
    }

    launchAsNobody();
    auto place = perchPlace(a);
    ASSERT_TRUE(shows(picture(BMP_IDLE), place, 10000)) << "not perched (alive: " << alive() << ")";
    // The Language submenu with what was loaded, then its last language
    // chosen (its save is refused: the folder is not nobody's).
    ASSERT_TRUE(openMenu(place));
    xdotool({"key", "Down", "Right"});
    for (long long end = nowMs() + 300; nowMs() < end && alive();) poll(nullptr, 0, 20);
    ASSERT_TRUE(alive()) << "ended with " << code << " showing the languages";
    desk.savePng((dir.parent_path() / "perchkin-e2e-hostile-languages.png").string());
    xdotool({"key", "Up", "Return"});
    ASSERT_TRUE(closeSaveBox()) << "the refused save was not said (alive: " << alive() << ")";
    ASSERT_TRUE(shows(picture(BMP_IDLE), place)) << "not perched after the switch (alive: " << alive() << ")";
    ASSERT_TRUE(openMenu(place));
    // Exit from the menu: the last item, one step up from the first.
    xdotool({"key", "Up", "Return"});
    EXPECT_EQ(waitExit(5000), 0);
}

} // namespace
