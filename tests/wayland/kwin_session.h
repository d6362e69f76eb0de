// A headless KWin of the tests' own (kwin_wayland --virtual --xwayland,
// 1280x1024, in a session bus of its own), run as the test user. Debian's
// kwin_wayland carries file capabilities, which an unprivileged exec of it
// is refused for here: the tests run a copy of it, which has none. Windows
// are placed, activated and described by small KWin scripts of the tests,
// whose print() lines are read back from KWin's log.
#pragma once

#include "session_windows.h"
#include "user_session.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wtest {

// kwin_wayland, dbus-run-session, dbus-send, Xwayland, xwininfo, zenity and xterm; empty when all are there.
std::string kwinToolsMissing();

class KWinSession {
  public:
    KWinSession() = default;
    ~KWinSession() { stop(); }
    KWinSession(const KWinSession&) = delete;
    KWinSession& operator=(const KWinSession&) = delete;

    bool start(int cx = 1280, int cy = 1024);
    void stop();
    const std::string& why() const { return why_; }
    std::vector<std::string> clientEnv() const;

    // Runs a KWin script; true once it printed its last line. `js` may
    // print("PERCHKIN-TEST " + JSON) lines, returned in `printed`.
    bool script(const std::string& js, std::vector<nlohmann::json>* printed = nullptr);
    // D-Bus: org.kde.KWin /Scripting isScriptLoaded NAME.
    bool scriptLoaded(const std::string& name);

    struct Frame {
        long x = 0, y = 0, cx = 0, cy = 0;
        bool active = false;
    };
    std::optional<Frame> frame(const std::string& caption);
    // Waits for a window with this caption, then places and activates it.
    bool place(const std::string& caption, int x, int y, bool activate = true);
    bool activate(const std::string& caption);
    bool fullScreen(const std::string& caption, bool on);
    bool maximize(const std::string& caption, bool on);
    bool minimize(const std::string& caption, bool on);
    // Shows virtual desktop n (from 1), made first if there are fewer.
    bool showDesktop(int n);

    std::string log() const;

  private:
    std::unique_ptr<UserDir> runtime_;
    pid_t session_ = 0;
    int scripts_ = 0;
    std::string wayland_, display_, bus_, xauth_, why_;
};

} // namespace wtest
