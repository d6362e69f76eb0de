// A headless GNOME Shell of the tests' own (gnome-shell --headless --wayland
// --virtual-monitor 1280x1024, XWayland on, in a session bus of its own),
// run as the test user. GNOME Shell wants a system bus (for logind, which
// it then does without): it gets a private bus in that role. Windows are
// placed and activated through a test-only extension
// (gnome-test-extension/), which also tells the session's X display.
#pragma once

#include "compositor_session.h"
#include "session_windows.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wtest {

// gnome-shell, dbus-run-session, dbus-daemon, gdbus, Xwayland, xwininfo, zenity and xterm.
std::string gnomeToolsMissing();

class GnomeSession : public CompositorSession {
  public:
    GnomeSession() = default;
    ~GnomeSession() override { stop(); }

    std::string name() const override { return "GNOME"; }
    std::string unavailable() const override { return unavailableBecause(gnomeToolsMissing()); }
    // 1280 x 1024, Perchkin's extension enabled.
    bool start() override { return start(true); }
    // `perchkinExtension`: whether Perchkin's extension is enabled.
    bool start(bool perchkinExtension);
    // Before start: Perchkin's extension is not put into the session's
    // extensions folder at all, as on a fresh account.
    void withoutExtension() { withExtension_ = false; }
    // The Shell's major version, from gnome-shell --version; 0 when unknown.
    static int shellMajor();
    // The session's home, where its extensions folder is.
    std::string home() const;
    void stop() override;
    const std::string& why() const override { return why_; }
    std::vector<std::string> clientEnv() const override;

    bool enableExtension(const std::string& uuid, bool on);

    std::optional<Frame> frame(const std::string& title) override;
    bool place(const std::string& title, int x, int y);
    // Native windows are GTK dialogs (zenity), X11 ones xterms.
    bool openNative(const std::string& title, int x, int y) override {
        return startNative(clientEnv(), title) && place(title, x, y);
    }
    bool openX11(const std::string& title, int x, int y) override {
        return startXterm(clientEnv(), title) && place(title, x, y);
    }
    bool activate(const std::string& title) override;
    bool move(const std::string& title, int x, int y) override { return place(title, x, y); }
    bool fullScreen(const std::string& title, bool on) override;
    bool maximise(const std::string& title, bool on) override;
    bool minimise(const std::string& title, bool on) override;
    std::string cannotMinimiseNative() const override {
        return "the Shell lets a dialog be minimised on some versions only";
    }
    bool showWorkspace(int n) override;
    // The screen as a PNG (GNOME Shell 45 and later: the test extension of
    // the older ones cannot).
    bool screenshot(const std::string& pngPath) override;
    // The report Perchkin's extension gives when asked (GetState).
    std::optional<std::string> perchkinState();
    std::string log() const override;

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
