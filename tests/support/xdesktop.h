// A private X desktop for end-to-end tests: Xvfb, a window manager and
// terminals, started here and ended when the test is done. Waits are for
// events (the server's display number, a window appearing), never for time.
// The window manager is openbox unless PERCHKIN_TEST_WM names another of
// windowManagers(); the end-to-end suite runs under each of them.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include <sys/types.h>

namespace xtest {

class XDesktop {
  public:
    XDesktop() = default;
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // Starts Xvfb (cx by cy, 24 bits) and, if asked, the window manager. Sets
    // DISPLAY. With several monitors, each is cx by cy, side by side (Xephyr
    // with Xinerama, nested in an Xvfb).
    bool start(int cx, int cy, bool windowManager = true, int monitors = 1);
    void stop();
    bool startWindowManager();
    void killWindowManager();
    // The compositing manager replaced while clients run: a separate one
    // ended and started again, one built into the window manager by a new
    // window manager started with --replace. True once the new one owns
    // _NET_WM_CM_S0.
    bool replaceCompositor();
    void killServer(); // the X server goes away under everybody

    // Starts an xterm with this title; returns its client window once the
    // window manager has mapped and framed it (0 on failure).
    Window startTerminal(const std::string& title, int x, int y, int cols = 60, int rows = 16);
    pid_t lastPid() const { return pids_.empty() ? 0 : pids_.back(); }
    // A window of the test's own, of one colour (0xRRGGBB, which the server
    // paints), kept above the others when `keptAbove`; returns it once the
    // window manager has mapped and framed it (0 on failure).
    Window startSolidWindow(const std::string& title, int cx, int cy, unsigned long rgb,
                            bool keptAbove);

    // The client window the window manager lists under this name (icons
    // too), once it does; 0 if it never does.
    Window findClient(const std::string& name);
    // Asks the window manager to activate, move or close a client window,
    // and waits until it has.
    bool activate(Window client);
    void askToActivate(Window client); // without waiting for the manager's answer
    bool moveFrame(Window client, int x, int y);
    bool maximize(Window client);
    bool closeWindow(Window client);

    // Desktop (lower-left origin) frame rectangle of a client, title bar included.
    struct Rect {
        long x, y, cx, cy;
    };
    Rect frameOf(Window client);
    Window activeClient();
    // Pixel at desktop coordinates (lower-left origin), 0x00RRGGBB.
    unsigned long pixel(int x, int y);
    // The screen, or this part of it (X coordinates, cut to the screen), as a PNG.
    bool savePng(const std::string& path);
    bool savePng(const std::string& path, int x, int y, int cx, int cy);

    // Runs a program (e.g. xdotool) with this DISPLAY and waits for it, at
    // most 20 seconds: its exit code, -1 when it did not end (said on stderr).
    int run(const std::vector<std::string>& argv);

    // X resources ("Xft.dpi:\t192\n") put in the server's RESOURCE_MANAGER by
    // start(), before any other client connects, as a session's xrdb does.
    std::string resources;

    Display* dpy = nullptr;
    std::string display;
    int width = 0, height = 0;

  private:
    pid_t spawn(const std::vector<std::string>& argv, bool group = false,
                const std::string& pathFirst = "");
    bool waitFor(bool (*cond)(XDesktop&, void*), void* ctx, int ms = 30000);
    Window waitForClient(const std::string& title);
    void endGroup(pid_t& leader, int sig);
    std::string startServer(std::vector<std::string> argv, pid_t& pid);
    pid_t server_ = 0, host_ = 0, wm_ = 0, compositor_ = 0;
    std::string silencedDir_;
    std::string configPath_; // the window manager's own configuration, when it has one
    std::vector<pid_t> pids_;
};

// A window manager the tests run under: how it is started, and the
// compositor that goes with it (its own, or a separate program).
struct WindowManager {
    std::string name;
    std::vector<std::string> command;    // the window manager
    std::vector<std::string> compositor; // a separate compositing manager, if any
    bool composites = false;             // someone owns _NET_WM_CM_S0 once it runs
    // Helpers it runs that would only bother the tests (a wallpaper setter
    // that complains in a window of its own): replaced by ones that do nothing.
    std::vector<std::string> silenced;
    // A configuration file of its own, when it wants one: its text, and the
    // command names it as "{config}".
    std::string config;
    // Draws a shadow round every override-redirect window, whatever the
    // window asks for: xcompmgr reads no hint, and mutter (43) shadows them
    // with the DND type, _COMPTON_SHADOW 0 and _GTK_FRAME_EXTENTS alike.
    bool shadowsEveryWindow = false;
    // Puts an override-redirect window back above every window it manages
    // as soon as it is stacked below one (metacity and mutter, compositing).
    bool raisesOverrideRedirect = false;
};
const std::vector<WindowManager>& windowManagers();
// The one PERCHKIN_TEST_WM names (openbox by default); null for an unknown name.
const WindowManager* chosenWindowManager();

// True when Xvfb, xterm and the chosen window manager are installed; tests
// skip otherwise, saying what is missing (missingTools()).
bool desktopToolsPresent();
std::string missingTools();
// True when Xephyr is installed, for desktops of several monitors.
bool nestedServerPresent();

} // namespace xtest
