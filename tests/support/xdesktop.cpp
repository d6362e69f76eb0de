/*
 * Runs a private X server, a window manager, an optional compositor and client programs as child
 * processes, and drives them over one Xlib connection. start() brings up the server, points
 * DISPLAY at it and opens the connection before the window manager is launched, so window calls
 * need a successful start() first. Progress is seen through waitFor(), which uses events as
 * wake-ups and then tests a condition, often a property that the window manager keeps on the root.
 * A child's pid of 0 means it is not running, and stop() relies on this to skip what was never
 * started. Frame rectangles, moves and pixel reads use a lower-left origin and are flipped with
 * `height`, while terminal positions and PNG areas keep X's upper-left one.
 */
#include "xdesktop.h"

#include "common/png.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace xtest {
namespace {

// Deadlines are built on the monotonic clock, so a change of the system time neither shortens nor
// stretches a wait. 2 s and 500000000 ns give 2 * 1000 + 500 = 2500.
long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

bool onPath(const char* name) {
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// Xlib's default handler ends the process on a protocol error. Clients can vanish between being
// listed and being queried; with this handler the query just reports failure and the caller goes
// on.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

// Replaces `out` with the property's items. The result is false when the property is missing, has
// another type or format, or holds no items, so after true `out[0]` may be read.
bool cardinals(Display* d, Window w, const char* prop, Atom type, std::vector<long>& out) {
    out.clear();
    Atom actual;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, atom(d, prop), 0, 4096, False, type, &actual, &format, &n, &after,
                           &data) != Success)
        return false;
    // Xlib delivers format 32 items as an array of long, even where a long has 64 bits, so the
    // cast must not be to a 32-bit type.
    if (data && format == 32) out.assign((long*)data, (long*)data + n);
    if (data) XFree(data);
    return !out.empty();
}

// Asks the window manager to do something to `w`. The event goes to the root with the substructure
// masks, because the manager listens there; `w` is only named inside it. Data items that are not
// set stay zero from the initialiser.
void sendWmMessage(Display* d, Window w, const char* type, long a0, long a1 = 0, long a2 = 0) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = atom(d, type);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = a0;
    ev.xclient.data.l[1] = a1;
    ev.xclient.data.l[2] = a2;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &ev);
    XFlush(d);
}
} // namespace

// The table is a function-local static, so the pointers chosenWindowManager() hands out stay valid
// while the tests run. Entries are filled by position: a new field in WindowManager goes at the
// end, or each row must change. Trailing fields left out keep their defaults.
const std::vector<WindowManager>& windowManagers() {
    // Those that need a session bus get one of their own.
    static const std::vector<WindowManager> all = {
        {"openbox", {"openbox", "--sm-disable"}, {}, false, {}, "", false},
        {"openbox-xcompmgr", {"openbox", "--sm-disable"}, {"xcompmgr", "-c"}, true, {}, "", true},
        // picom with shadows on, on each of its back ends, and no user's configuration.
        {"openbox-picom-xrender", {"openbox", "--sm-disable"},
         {"picom", "--shadow", "--backend", "xrender", "--config", "/dev/null"}, true, {}, "", false},
        {"openbox-picom-glx", {"openbox", "--sm-disable"},
         {"picom", "--shadow", "--backend", "glx", "--config", "/dev/null"}, true, {}, "", false},
        {"icewm", {"icewm"}, {}, false, {}, "", false},
        {"fluxbox", {"fluxbox"}, {}, false, {"fbsetbg"}, "", false},
        {"xfwm4", {"dbus-run-session", "xfwm4", "--compositor=on"}, {}, true, {}, "", false},
        {"metacity", {"metacity", "--sm-disable", "--composite"}, {}, true, {}, "", false, true},
        {"mutter", {"dbus-run-session", "mutter", "--x11", "--replace"}, {}, true, {}, "", true, true},
        // Tiling, with no icons: it shows whatever is mapped as a tile. No
        // bar, and no wizard that asks for a configuration.
        {"i3", {"i3", "-c", "{config}"}, {}, false, {}, "# i3 config file (v4)\nfont pango:monospace 8\nfocus_follows_mouse no\n", false},
    };
    return all;
}

const WindowManager* chosenWindowManager() {
    const char* name = std::getenv("PERCHKIN_TEST_WM");
    // A variable that is set but empty counts as unset.
    std::string want = name && *name ? name : "openbox";
    for (const WindowManager& wm : windowManagers())
        if (wm.name == want) return &wm;
    return nullptr;
}

std::string missingTools() {
    const WindowManager* wm = chosenWindowManager();
    // The variable cannot be null here: unset or empty would have chosen openbox, which is in the
    // table.
    if (!wm) return std::string("unknown window manager ") + std::getenv("PERCHKIN_TEST_WM");
    std::vector<std::string> need = {"Xvfb", "xterm"};
    for (const auto* cmd : {&wm->command, &wm->compositor}) {
        if (cmd->empty()) continue;
        need.push_back((*cmd)[0]);
        // dbus-run-session is only the launcher, so the program it starts has to be present as
        // well. For xfwm4 the list becomes Xvfb, xterm, dbus-run-session, xfwm4.
        if ((*cmd)[0] == "dbus-run-session" && cmd->size() > 1) need.push_back((*cmd)[1]);
    }
    std::string missing;
    for (const std::string& n : need)
        if (!onPath(n.c_str())) missing += (missing.empty() ? "" : ", ") + n;
    // An empty string means nothing is missing, which is what desktopToolsPresent() tests.
    // Otherwise it reads like "xfwm4: not installed: xterm, xfwm4".
    return missing.empty() ? "" : wm->name + ": not installed: " + missing;
}

bool desktopToolsPresent() { return missingTools().empty(); }

bool nestedServerPresent() { return onPath("Xephyr"); }

XDesktop::~XDesktop() { stop(); }

// `group`: the program leads a process group of its own, so that it ends
// with everything it started (a session bus, say). `pathFirst`: a folder
// searched before PATH, by it and what it starts.
pid_t XDesktop::spawn(const std::vector<std::string>& argv, bool group, const std::string& pathFirst) {
    // These pointers borrow the strings of `argv`, which outlive the spawn call; the null at the
    // end is what exec expects.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStore;
    std::vector<char*> env;
    // The inherited PATH is left out when a new one follows, so that the child does not get two
    // entries of that name.
    for (char** e = environ; *e; ++e)
        if (pathFirst.empty() || std::strncmp(*e, "PATH=", 5) != 0) env.push_back(*e);
    if (!pathFirst.empty()) {
        const char* path = std::getenv("PATH");
        // With pathFirst "/tmp/a" and PATH "/usr/bin:/bin" the child gets
        // "PATH=/tmp/a:/usr/bin:/bin". `envStore` owns the text that `env` points to, so it has to
        // live until the spawn is done.
        envStore.push_back("PATH=" + pathFirst + ":" + (path ? path : "/usr/bin:/bin"));
        env.push_back(envStore.back().data());
    }
    env.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (group) {
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group whose id is the child's own pid. endGroup() depends on this
        // when it signals the negated pid.
        posix_spawnattr_setpgroup(&attr, 0);
    }
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &fa, &attr, args.data(), env.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    // The spawn call returns an error number instead of setting errno; here a failure becomes 0,
    // the value the pid members use for "not running".
    return rc == 0 ? pid : 0;
}

// `leader` must come from spawn() with `group` set, since the signal goes to the process group of
// that id. It is set to 0 at the end, so calling again for the same member does nothing.
void XDesktop::endGroup(pid_t& leader, int sig) {
    if (!leader) return;
    kill(-leader, sig);
    // Some window managers take no notice of TERM: they get three seconds.
    long long deadline = nowMs() + 3000;
    // A return of 0 means the leader still runs. Once it has ended this call also reaps it, so no
    // zombie stays behind.
    while (waitpid(leader, nullptr, WNOHANG) == 0) {
        if (nowMs() >= deadline) {
            kill(-leader, SIGKILL);
            waitpid(leader, nullptr, 0);
            break;
        }
        // With no descriptors poll() is simply a 10 ms sleep.
        poll(nullptr, 0, 10);
    }
    // What the leader started and left behind goes too.
    kill(-leader, SIGKILL);
    leader = 0;
}

int XDesktop::run(const std::vector<std::string>& argv) {
    pid_t pid = spawn(argv);
    if (!pid) return -1;
    // A helper that hangs (on a display that went away, say) must not hang
    // the test: it is given 20 seconds, then ended, and said so.
    int status = 0;
    long long deadline = nowMs() + 20000;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (nowMs() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            std::fprintf(stderr, "XDesktop::run: gave up after 20 s waiting for `%s` to end\n", argv[0].c_str());
            return -1;
        }
        poll(nullptr, 0, 5);
    }
    // A helper that a signal ended gives -1 too, as does one that could not be started, so -1 does
    // not always mean the time ran out.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts an X server that writes its display number to a pipe once it
// accepts connections; the number, or "" when it did not come up.
std::string XDesktop::startServer(std::vector<std::string> argv, pid_t& pid) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    // The server picks a free display number itself, so desktops started at the same time do not
    // compete for one. The option goes right after the program name. The write end of the pipe is
    // inherited by the child under the same descriptor number.
    argv.insert(argv.begin() + 1, {"-displayfd", std::to_string(fds[1])});
    // Collected only after the insertion, which may move the strings and leave earlier pointers
    // dangling.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // Our copy of the write end must go: while it is open, a server that dies early would not show
    // up as end of file, and the read loop would sit out its whole deadline.
    close(fds[1]);
    if (rc != 0) {
        // Cleared because a failed spawn leaves the pid unspecified, and killServer() would signal
        // whatever is in it.
        pid = 0;
        close(fds[0]);
        return "";
    }
    std::string number;
    // One deadline covers the whole number, not each character. "7\n" gives "7"; end of file or a
    // timeout before any digit gives "". On a timeout `pid` stays set, so killServer() can still
    // end the server.
    long long deadline = nowMs() + 30000;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        long long left = deadline - nowMs();
        if (left <= 0 || poll(&p, 1, int(left)) <= 0) break;
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    return number;
}

bool XDesktop::start(int cx, int cy, bool windowManager, int monitors) {
    std::string number;
    if (monitors <= 1) {
        std::string screen = std::to_string(cx) + "x" + std::to_string(cy) + "x24";
        // An X server resets itself when its last client leaves; -noreset keeps its state in that
        // case.
        number = startServer({"Xvfb", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, server_);
    } else {
        // Monitors side by side, each cx by cy: a nested Xephyr with
        // Xinerama, shown on an Xvfb large enough to hold it.
        std::string host = std::to_string(cx * monitors + 16) + "x" + std::to_string(cy + 16) + "x24";
        std::string hostNumber =
            startServer({"Xvfb", "-screen", "0", host, "-nolisten", "tcp", "-noreset"}, host_);
        if (hostNumber.empty()) return false;
        std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        // Xephyr is itself a client of the host server and finds it through DISPLAY, so the
        // variable points there just while Xephyr is being started.
        setenv("DISPLAY", (":" + hostNumber).c_str(), 1);
        std::vector<std::string> argv = {"Xephyr", "+xinerama", "-nolisten", "tcp", "-noreset"};
        for (int i = 0; i < monitors; ++i) {
            argv.push_back("-screen");
            argv.push_back(std::to_string(cx) + "x" + std::to_string(cy));
        }
        number = startServer(argv, server_);
        setenv("DISPLAY", saved.c_str(), 1);
        cx *= monitors;
    }
    if (number.empty()) return false;
    display = ":" + number;
    // spawn() copies this process's environment, so children started from here on connect to the
    // new server.
    setenv("DISPLAY", display.c_str(), 1);
    dpy = XOpenDisplay(display.c_str());
    if (!dpy) return false;
    XSetErrorHandler(ignoreErrors);
    // Clients read this property when they connect, so it has to be there before the window
    // manager starts. XSync returns only after the server has processed the change.
    if (!resources.empty()) {
        XChangeProperty(dpy, DefaultRootWindow(dpy), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.data()), int(resources.size()));
        XSync(dpy, False);
    }
    // Root property changes and the mapping or reparenting of top-level windows now arrive as
    // events, which wake waitFor() early.
    XSelectInput(dpy, DefaultRootWindow(dpy), PropertyChangeMask | SubstructureNotifyMask);
    width = cx;
    height = cy;
    return !windowManager || startWindowManager();
}

// The condition is a plain function pointer, so the lambdas passed in capture nothing and get
// their data through `ctx`. It is tested at least once, and once more after the last sleep, before
// false is returned.
bool XDesktop::waitFor(bool (*cond)(XDesktop&, void*), void* ctx, int ms) {
    long long deadline = nowMs() + ms;
    for (;;) {
        // The events serve only as wake-ups and are dropped. They must be drained first, because
        // poll() watches the socket and does not see events Xlib has already queued. XPending also
        // sends out buffered requests.
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
        }
        if (cond(*this, ctx)) return true;
        long long left = deadline - nowMs();
        if (left <= 0) return false;
        // Wake on the next event of the root, or at the latest every 50 ms for
        // changes that send none to us (another client's windows).
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, int(left < 50 ? left : 50));
    }
}

bool XDesktop::startWindowManager() {
    const WindowManager* wm = chosenWindowManager();
    if (!wm) return false;
    // Each silenced helper gets a stub script that succeeds and does nothing, in a folder that
    // spawn() puts at the front of PATH. For fluxbox that is fbsetbg. A restarted window manager
    // uses the same folder again.
    if (!wm->silenced.empty() && silencedDir_.empty()) {
        char tmpl[] = "/tmp/perchkin-wm-XXXXXX";
        if (mkdtemp(tmpl)) silencedDir_ = tmpl;
        for (const std::string& name : wm->silenced) {
            std::string stub = silencedDir_ + "/" + name;
            if (FILE* f = std::fopen(stub.c_str(), "w")) {
                std::fputs("#!/bin/sh\nexit 0\n", f);
                std::fclose(f);
                // fopen creates the file without execute permission, and a PATH search would pass
                // over it to the real helper.
                chmod(stub.c_str(), 0755);
            }
        }
    }
    std::vector<std::string> command = wm->command;
    if (!wm->config.empty() && configPath_.empty()) {
        char tmpl[] = "/tmp/perchkin-wm-config-XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd < 0) return false;
        configPath_ = tmpl;
        bool written = write(fd, wm->config.data(), wm->config.size()) == ssize_t(wm->config.size());
        close(fd);
        if (!written) return false;
    }
    // Works on a copy, since the table is shared and constant. For i3 the last word becomes the
    // path of the file just written.
    for (std::string& word : command)
        if (word == "{config}") word = configPath_;
    // In a group of its own, because dbus-run-session starts a bus and the manager as further
    // processes, which have to end with it.
    wm_ = spawn(command, true, silencedDir_);
    if (!wm_) return false;
    if (!waitFor(
            [](XDesktop& d, void*) {
                std::vector<long> v;
                return cardinals(d.dpy, DefaultRootWindow(d.dpy), "_NET_SUPPORTING_WM_CHECK",
                                 XA_WINDOW, v);
            },
            nullptr))
        return false;
    // The check window comes early in the manager's start-up, and a map
    // request that reaches openbox then can lie unread in its queue until
    // some other event wakes it (xterm sits out a 5 s timeout). Map a probe
    // and nudge the manager with a root property until it frames the probe.
    Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 16, 16, 0, 0, 0);
    XMapWindow(dpy, probe);
    XFlush(dpy);
    bool framed = waitFor(
        [](XDesktop& d, void* ctx) {
            Window r, parent = 0, *kids = nullptr;
            unsigned n = 0;
            if (!XQueryTree(d.dpy, *static_cast<Window*>(ctx), &r, &parent, &kids, &n)) return false;
            if (kids) XFree(kids);
            // A parent other than the root means the manager has put the probe into a frame, so it
            // is handling map requests.
            if (parent != DefaultRootWindow(d.dpy)) return true;
            unsigned char nudge = 0;
            // The value is irrelevant: replacing a property notifies its listeners even if the
            // content is the same. This connection listens on the root too, so the change also
            // brings waitFor() back for another look.
            XChangeProperty(d.dpy, DefaultRootWindow(d.dpy), atom(d.dpy, "_PERCHKIN_TEST_NUDGE"),
                            XA_CARDINAL, 8, PropModeReplace, &nudge, 1);
            XFlush(d.dpy);
            return false;
        },
        &probe);
    XDestroyWindow(dpy, probe);
    XSync(dpy, False);
    if (!framed) return false;
    // The result is not checked here, because table entries with a separate compositor also set
    // `composites`: if it did not start, the wait for the selection below returns false.
    if (!wm->compositor.empty()) compositor_ = spawn(wm->compositor, true);
    if (!wm->composites) return true;
    // Composited from the moment the compositing manager owns its selection.
    return waitFor(
        [](XDesktop& d, void*) {
            return XGetSelectionOwner(d.dpy, atom(d.dpy, "_NET_WM_CM_S0")) != None;
        },
        nullptr);
}

bool XDesktop::replaceCompositor() {
    const WindowManager* wm = chosenWindowManager();
    if (!wm || !wm->composites) return false;
    Window before = XGetSelectionOwner(dpy, atom(dpy, "_NET_WM_CM_S0"));
    pid_t old = 0;
    if (!wm->compositor.empty()) {
        // Gone first: a new client may be given the old one's ids.
        endGroup(compositor_, SIGTERM);
        if (!waitFor([](XDesktop& d, void*) { return XGetSelectionOwner(d.dpy, atom(d.dpy, "_NET_WM_CM_S0")) == None; },
                     nullptr, 5000))
            return false;
        // With the old owner known to be gone, any owner counts as the new one, even if its window
        // has the same id as before.
        before = None;
        compositor_ = spawn(wm->compositor, true);
    } else {
        std::vector<std::string> command = wm->command;
        // mutter's command already has the option. For xfwm4 it lands behind the program name that
        // dbus-run-session is given, so xfwm4 receives it.
        if (std::find(command.begin(), command.end(), "--replace") == command.end()) command.push_back("--replace");
        // Both managers run side by side for a while, so the old pid is kept apart before `wm_` is
        // overwritten. With a separate compositor `old` stays 0 and the endGroup() below does
        // nothing.
        old = wm_;
        wm_ = spawn(command, true, silencedDir_);
    }
    bool owned = waitFor(
        [](XDesktop& d, void* ctx) {
            Window now = XGetSelectionOwner(d.dpy, atom(d.dpy, "_NET_WM_CM_S0"));
            // The old manager may still own the selection when this is first tested, so an owner
            // alone is not enough: it has to differ from the one seen before.
            return now != None && now != *static_cast<Window*>(ctx);
        },
        &before);
    // The replaced manager ends on its own; what it left behind goes too.
    endGroup(old, SIGTERM);
    return owned;
}

void XDesktop::killWindowManager() {
    if (!wm_) return;
    endGroup(compositor_, SIGKILL);
    endGroup(wm_, SIGKILL);
    // A killed manager cannot tidy up, and the property would stay on the root.
    // startWindowManager() would then take the stale one as a sign that the next manager is ready.
    XDeleteProperty(dpy, DefaultRootWindow(dpy), atom(dpy, "_NET_SUPPORTING_WM_CHECK"));
    XSync(dpy, False);
}

void XDesktop::killServer() {
    if (!server_) return;
    // Our own connection goes first: Xlib cannot close one whose server is gone.
    if (dpy) XCloseDisplay(dpy);
    dpy = nullptr;
    // The nested server goes before its host, since Xephyr is a client of that Xvfb. Without a
    // nested setup `host_` is 0 and is skipped.
    for (pid_t* p : {&server_, &host_}) {
        if (!*p) continue;
        kill(*p, SIGKILL);
        waitpid(*p, nullptr, 0);
        *p = 0;
    }
}

// Can be called again, and the destructor does so: pids, paths and the connection are reset as
// they are dealt with, which leaves a second call nothing to do.
void XDesktop::stop() {
    // The clients are all signalled before the first wait, so they shut down side by side.
    for (pid_t p : pids_) kill(p, SIGTERM);
    for (pid_t p : pids_) waitpid(p, nullptr, 0);
    pids_.clear();
    // The server goes first: window managers end with their connection,
    // not all of them on TERM.
    killServer();
    endGroup(compositor_, SIGTERM);
    endGroup(wm_, SIGTERM);
    if (!configPath_.empty()) {
        unlink(configPath_.c_str());
        configPath_.clear();
    }
    if (!silencedDir_.empty()) {
        // Goes through the whole table rather than the chosen entry; removing a name that is not
        // there merely fails. rmdir needs the folder to be empty.
        for (const WindowManager& wm : windowManagers())
            for (const std::string& name : wm.silenced) unlink((silencedDir_ + "/" + name).c_str());
        rmdir(silencedDir_.c_str());
        silencedDir_.clear();
    }
}

// The window manager's client named `name` (the last listed, if more),
// when `viewable` only one that shows; 0 if none.
static Window clientNamed(Display* dpy, const std::string& name, bool viewable) {
    std::vector<long> clients;
    cardinals(dpy, DefaultRootWindow(dpy), "_NET_CLIENT_LIST", XA_WINDOW, clients);
    Window found = 0;
    for (long c : clients) {
        char* title = nullptr;
        // Fails for a client without a title, or one that has gone since the list was read; either
        // is passed over.
        if (!XFetchName(dpy, Window(c), &title) || !title) continue;
        bool same = name == title;
        XFree(title);
        XWindowAttributes a;
        // A window is viewable only if it and its ancestors are mapped, so a client inside an
        // unmapped frame does not count.
        if (same && (!viewable || (XGetWindowAttributes(dpy, Window(c), &a) &&
                                   a.map_state == IsViewable)))
            found = Window(c);
    }
    return found;
}

// Waits until the window manager lists a client of this title that shows,
// and has said its frame's extents: some decorate a moment after they map,
// and a place worked out from the extents holds only then.
Window XDesktop::waitForClient(const std::string& title) {
    struct Find {
        std::string title;
        Window found = 0;
    } find{title};
    bool ok = waitFor(
        [](XDesktop& d, void* ctx) {
            auto* f = static_cast<Find*>(ctx);
            f->found = clientNamed(d.dpy, f->title, true);
            return f->found != 0;
        },
        &find);
    if (!ok) return 0;
    // The result is ignored on purpose: if no extents are announced within 3 s the window is
    // returned all the same, and frameOf() then counts them as zero.
    waitFor(
        [](XDesktop& d, void* ctx) {
            std::vector<long> e;
            return cardinals(d.dpy, *static_cast<Window*>(ctx), "_NET_FRAME_EXTENTS", XA_CARDINAL, e) &&
                   e.size() >= 4;
        },
        &find.found, 3000);
    return find.found;
}

Window XDesktop::startSolidWindow(const std::string& title, int cx, int cy, unsigned long rgb,
                                  bool keptAbove) {
    Window root = DefaultRootWindow(dpy);
    // The colour is used directly as the pixel value, which fits the 24-bit screens start() asks
    // for. As the window's background it needs no drawing code here.
    Window w = XCreateSimpleWindow(dpy, root, 0, 0, unsigned(cx), unsigned(cy), 0, 0, rgb);
    XStoreName(dpy, w, title.c_str());
    if (keptAbove) { // said before the window maps, as an application does
        // Held in a long because Xlib reads format 32 data as longs, whatever the size of an Atom.
        long above = long(atom(dpy, "_NET_WM_STATE_ABOVE"));
        XChangeProperty(dpy, w, atom(dpy, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&above), 1);
    }
    XMapWindow(dpy, w);
    XFlush(dpy);
    return waitForClient(title);
}

Window XDesktop::startTerminal(const std::string& title, int x, int y, int cols, int rows) {
    // With 60, 16, 10 and 20 this is "60x16+10+20": the size in characters, the position in pixels
    // from the upper left.
    std::string geometry = std::to_string(cols) + "x" + std::to_string(rows) + "+" +
                           std::to_string(x) + "+" + std::to_string(y);
    // The endless sleep keeps the terminal open without a prompt or any output that would change
    // its picture.
    pid_t pid = spawn({"xterm", "-T", title, "-geometry", geometry, "-e", "sh", "-c",
                       "while :; do sleep 3600; done"});
    if (!pid) return 0;
    // Remembered before the wait, so stop() ends the xterm even if its window never shows.
    pids_.push_back(pid);
    return waitForClient(title);
}

Window XDesktop::findClient(const std::string& name) {
    struct Find {
        std::string name;
        Window found = 0;
    } find{name};
    waitFor(
        [](XDesktop& d, void* ctx) {
            auto* f = static_cast<Find*>(ctx);
            f->found = clientNamed(d.dpy, f->name, false);
            return f->found != 0;
        },
        &find);
    return find.found;
}

Window XDesktop::activeClient() {
    std::vector<long> v;
    // 0 stands both for a missing property and for a manager that says no window is active.
    return cardinals(dpy, DefaultRootWindow(dpy), "_NET_ACTIVE_WINDOW", XA_WINDOW, v) ? Window(v[0])
                                                                                      : 0;
}

void XDesktop::askToActivate(Window client) {
    // In this message the first item is the source, 2 for a pager or similar tool rather than an
    // ordinary application, and the second is the time.
    sendWmMessage(dpy, client, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
    XFlush(dpy);
}

bool XDesktop::activate(Window client) {
    askToActivate(client);
    // The manager may decline, so the answer is read back from the root; false comes after
    // waitFor()'s default limit.
    return waitFor([](XDesktop& d, void* c) { return d.activeClient() == *(Window*)c; }, &client);
}

XDesktop::Rect XDesktop::frameOf(Window client) {
    int x = 0, y = 0;
    Window child, r;
    int gx, gy;
    unsigned w = 0, h = 0, b, depth;
    XGetGeometry(dpy, client, &r, &gx, &gy, &w, &h, &b, &depth);
    // A framed client's own position is relative to its frame, so its corner is translated to root
    // coordinates instead.
    XTranslateCoordinates(dpy, client, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    std::vector<long> e;
    long l = 0, rt = 0, t = 0, bt = 0;
    if (cardinals(dpy, client, "_NET_FRAME_EXTENTS", XA_CARDINAL, e) && e.size() >= 4)
        l = e[0], rt = e[1], t = e[2], bt = e[3];
    // The extents come as left, right, top, bottom. A 400x300 client at 105,125 with extents 5, 5,
    // 25, 5 has a 410x330 frame at 100,100. On a screen 768 high its lower-left y is 768 - (100 +
    // 330) = 338.
    long fx = x - l, fy = y - t, fcx = long(w) + l + rt, fcy = long(h) + t + bt;
    return Rect{fx, height - (fy + fcy), fcx, fcy};
}

bool XDesktop::moveFrame(Window client, int x, int y) {
    // Openbox places the frame's top-left at the requested position.
    XMoveWindow(dpy, client, x, height - y - int(frameOf(client).cy));
    XFlush(dpy);
    struct Want {
        Window w;
        int x;
    } want{client, x};
    return waitFor([](XDesktop& d, void* c) {
        auto* w = static_cast<Want*>(c);
        return d.frameOf(w->w).x == w->x;
    }, &want);
}

bool XDesktop::maximize(Window client) {
    // 1 adds the states rather than removing or toggling them, and one message can carry both
    // directions.
    sendWmMessage(dpy, client, "_NET_WM_STATE", 1, long(atom(dpy, "_NET_WM_STATE_MAXIMIZED_VERT")),
                  long(atom(dpy, "_NET_WM_STATE_MAXIMIZED_HORZ")));
    // "At least" rather than equal, since a maximized frame may reach past the screen's edges with
    // its borders.
    return waitFor([](XDesktop& d, void* c) { return d.frameOf(*(Window*)c).cx >= d.width; },
                   &client);
}

bool XDesktop::closeWindow(Window client) {
    // Here the time comes first and the source second, the other way round from
    // _NET_ACTIVE_WINDOW. The request is sent without waiting for the window to go.
    sendWmMessage(dpy, client, "_NET_CLOSE_WINDOW", CurrentTime, 2);
    return true;
}

unsigned long XDesktop::pixel(int x, int y) {
    // y 0 is the bottom line, which is X row height - 1. A point off the screen makes the request
    // fail; the value then returned has bits above the 24 that a real pixel keeps, so the two
    // cannot be confused.
    XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x, height - 1 - y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0xFFFFFFFF;
    unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
}

bool XDesktop::savePng(const std::string& path) { return savePng(path, 0, 0, width, height); }

bool XDesktop::savePng(const std::string& path, int x0, int y0, int cx, int cy) {
    // The far edges are worked out before x0 and y0 are clamped; afterwards a negative start would
    // shift them. With x0 -10 and cx 50, x1 is 40 and the picture is 40 wide. XGetImage refuses an
    // area that reaches off the screen, hence the cut.
    int x1 = std::min(x0 + cx, width), y1 = std::min(y0 + cy, height);
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    if (x1 <= x0 || y1 <= y0) return false;
    cx = x1 - x0, cy = y1 - y0;
    XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x0, y0, unsigned(cx), unsigned(cy), AllPlanes, ZPixmap);
    if (!img) return false;
    pm::Surface s(cx, cy);
    // X delivers the top row first; it goes to row cy - 1 of the surface, so the rows are turned
    // over on the way.
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            s.at(x, cy - 1 - y) = uint32_t(XGetPixel(img, x, y) & 0xFFFFFF);
    XDestroyImage(img);
    return pm::writePng(s, path.c_str());
}

} // namespace xtest
