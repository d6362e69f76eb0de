// A Hyprland of the tests' own, nested in a headless sway (Hyprland has no
// headless backend of its own): its two sockets, hyprctl to drive it, and
// XWayland's window list to find the character. Hyprland draws through
// EGL on a GPU's render node; where the machine has none it cannot start,
// and start() says so in why().
#pragma once

#include "compositor_session.h"
#include "sway_session.h"

#include <optional>
#include <string>
#include <vector>

namespace wtest {

// Hyprland, hyprctl and what the outer sway needs; empty when all are there.
std::string hyprlandToolsMissing();

class HyprlandSession : public CompositorSession {
  public:
    HyprlandSession() = default;
    ~HyprlandSession() override { stop(); }

    std::string name() const override { return "Hyprland"; }
    std::string unavailable() const override { return unavailableBecause(hyprlandToolsMissing()); }
    // False with the reason in why(); noRenderer() when Hyprland could not
    // make its renderer, which a machine without a GPU render node cannot.
    bool start() override;
    bool cannotRunHere() const override { return noRenderer_; }
    void stop() override;
    const std::string& why() const override { return why_; }
    bool noRenderer() const { return noRenderer_; }
    std::string log() const override;

    std::vector<std::string> clientEnv() const override;
    // hyprctl dispatch ARGS; true when Hyprland answers "ok".
    bool dispatch(const std::string& args);
    using Client = Frame;
    std::optional<Client> client(const std::string& title) { return frame(title); }

    // Native windows are foot terminals, X11 ones xterms, both floating;
    // maximised and full screen are Hyprland's two full-screen modes;
    // minimised is a special workspace (Hyprland has no minimising).
    bool openNative(const std::string& title, int x, int y) override;
    bool openX11(const std::string& title, int x, int y) override;
    bool activate(const std::string& title) override;
    bool move(const std::string& title, int x, int y) override;
    bool fullScreen(const std::string& title, bool on) override { return fullScreenMode(title, on ? 2 : 0); }
    bool maximise(const std::string& title, bool on) override { return fullScreenMode(title, on ? 1 : 0); }
    bool minimise(const std::string& title, bool on) override;
    bool showWorkspace(int n) override;
    std::optional<Frame> frame(const std::string& title) override;
    bool screenshot(const std::string& pngPath) override;

  private:
    // The client's JSON as hyprctl lists it; null when there is none.
    nlohmann::json clientJson(const std::string& title);
    // 0 none, 1 maximised, 2 full screen.
    bool fullScreenMode(const std::string& title, int mode);
    bool open(const std::vector<std::string>& argv, const std::string& title, int x, int y);
    long workspaceOf_ = 1;
    SwaySession outer_;
    pid_t hyprland_ = 0;
    std::string signature_, wayland_, display_, why_;
    bool noRenderer_ = false;
};

} // namespace wtest
