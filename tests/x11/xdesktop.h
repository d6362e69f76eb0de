// A private X desktop for end-to-end tests: Xvfb, a window manager and
// terminals, started here and ended when the test is done. Waits are for
// events (the server's display number, a window appearing), never for time.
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

    // Starts Xvfb (cx by cy, 24 bits) and, if asked, openbox. Sets DISPLAY.
    bool start(int cx, int cy, bool windowManager = true);
    void stop();
    bool startWindowManager();
    void killWindowManager();
    void killServer(); // the X server goes away under everybody

    // Starts an xterm with this title; returns its client window once the
    // window manager has mapped and framed it (0 on failure).
    Window startTerminal(const std::string& title, int x, int y, int cols = 60, int rows = 16);
    pid_t lastPid() const { return pids_.empty() ? 0 : pids_.back(); }

    // Asks the window manager to activate, move or close a client window,
    // and waits until it has.
    bool activate(Window client);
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
    bool savePng(const std::string& path);

    // Runs a program (e.g. xdotool) with this DISPLAY and waits for it.
    int run(const std::vector<std::string>& argv);

    Display* dpy = nullptr;
    std::string display;
    int width = 0, height = 0;

  private:
    pid_t spawn(const std::vector<std::string>& argv);
    bool waitFor(bool (*cond)(XDesktop&, void*), void* ctx, int ms = 30000);
    pid_t server_ = 0, wm_ = 0;
    std::vector<pid_t> pids_;
};

// True when Xvfb and openbox are installed; tests skip otherwise.
bool desktopToolsPresent();

} // namespace xtest
