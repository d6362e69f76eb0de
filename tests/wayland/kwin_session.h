// A headless KWin of the tests' own (kwin_wayland --virtual --xwayland,
// 1280x1024, in a session bus of its own), run as the test user. Debian's
// kwin_wayland carries file capabilities, which an unprivileged exec of it
// is refused for here: the tests run a copy of it, which has none. Windows
// are placed, activated and described by small KWin scripts of the tests,
// whose print() lines are read back from KWin's log.
#pragma once

#include "compositor_session.h"
#include "session_windows.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wtest {

// kwin_wayland, dbus-run-session, dbus-send, Xwayland, xwininfo, zenity and xterm; empty when all are there.
std::string kwinToolsMissing();

class KWinSession : public CompositorSession {
  public:
    KWinSession() = default;
    ~KWinSession() override { stop(); }

    std::string name() const override { return "KWin"; }
    std::string unavailable() const override { return unavailableBecause(kwinToolsMissing()); }
    // 1280 x 1024.
    bool start() override;
    void stop() override;
    const std::string& why() const override { return why_; }
    std::vector<std::string> clientEnv() const override;

    // Runs a KWin script; true once it printed its last line. `js` may
    // print("PERCHKIN-TEST " + JSON) lines, returned in `printed`.
    bool script(const std::string& js, std::vector<nlohmann::json>* printed = nullptr);
    // D-Bus: org.kde.KWin /Scripting isScriptLoaded NAME.
    bool scriptLoaded(const std::string& name);

    std::optional<Frame> frame(const std::string& caption) override;
    // Waits for a window with this caption, then places and activates it.
    bool place(const std::string& caption, int x, int y, bool activate = true);
    // Native windows are GTK dialogs (zenity), X11 ones xterms.
    bool openNative(const std::string& title, int x, int y) override {
        return startNative(clientEnv(), title) && place(title, x, y, false);
    }
    bool openX11(const std::string& title, int x, int y) override {
        return startXterm(clientEnv(), title) && place(title, x, y, false);
    }
    bool activate(const std::string& caption) override;
    bool move(const std::string& caption, int x, int y) override { return place(caption, x, y, false); }
    bool fullScreen(const std::string& caption, bool on) override;
    bool maximise(const std::string& caption, bool on) override;
    bool minimise(const std::string& caption, bool on) override;
    // Shows virtual desktop n + 1 (KWin counts from 1).
    bool showWorkspace(int n) override;
    bool screenshot(const std::string&) override { return false; }
    std::string screenshotWhyNot() const override { return "KWin gives tests no screen to read"; }

    std::string log() const override;

  private:
    std::unique_ptr<UserDir> runtime_;
    pid_t session_ = 0;
    int scripts_ = 0;
    std::string wayland_, display_, bus_, xauth_, why_;
};

} // namespace wtest
