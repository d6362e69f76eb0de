// A headless GNOME Shell of the tests' own (gnome-shell --headless --wayland
// --virtual-monitor 1280x1024, XWayland on, in a session bus of its own),
// run as the test user. GNOME Shell wants a system bus (for logind, which
// it then does without): it gets a private bus in that role. Windows are
// placed and activated through a test-only extension
// (gnome-test-extension/), which also tells the session's X display.
#pragma once

#include "session_windows.h"
#include "user_session.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wtest {

// gnome-shell, dbus-run-session, dbus-daemon, gdbus, Xwayland, xwininfo, zenity and xterm.
std::string gnomeToolsMissing();

class GnomeSession {
  public:
    GnomeSession() = default;
    ~GnomeSession() { stop(); }
    GnomeSession(const GnomeSession&) = delete;
    GnomeSession& operator=(const GnomeSession&) = delete;

    // `perchkinExtension`: whether Perchkin's extension is enabled.
    bool start(bool perchkinExtension, int cx = 1280, int cy = 1024);
    // Before start: Perchkin's extension is not put into the session's
    // extensions folder at all, as on a fresh account.
    void withoutExtension() { withExtension_ = false; }
    // The Shell's major version, from gnome-shell --version; 0 when unknown.
    static int shellMajor();
    // The session's home, where its extensions folder is.
    std::string home() const;
    void stop();
    const std::string& why() const { return why_; }
    std::vector<std::string> clientEnv() const;

    bool enableExtension(const std::string& uuid, bool on);

    struct Frame {
        long x = 0, y = 0, cx = 0, cy = 0;
        bool active = false;
    };
    std::optional<Frame> frame(const std::string& title);
    bool place(const std::string& title, int x, int y);
    bool activate(const std::string& title);
    bool fullScreen(const std::string& title, bool on);
    bool maximize(const std::string& title, bool on);
    bool minimize(const std::string& title, bool on);
    // Shows workspace n (from 0), made first if there are fewer.
    bool showWorkspace(int n);
    // The screen as a PNG (GNOME Shell 45 and later: the test extension of
    // the older ones cannot).
    bool screenshot(const std::string& pngPath);
    // The report Perchkin's extension gives when asked (GetState).
    std::optional<std::string> perchkinState();
    std::string log() const;

  private:
    // gdbus call to org.gnome.Shell; the reply's text, or nothing on failure.
    std::optional<std::string> call(const std::string& path, const std::string& method,
                                    const std::vector<std::string>& args);
    std::unique_ptr<UserDir> runtime_;
    pid_t session_ = 0, systemBus_ = 0;
    std::string bus_, display_, xauth_, why_;
    bool withExtension_ = true;
};

} // namespace wtest
