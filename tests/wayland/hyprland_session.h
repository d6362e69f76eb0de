// A Hyprland of the tests' own, nested in a headless sway (Hyprland has no
// headless backend of its own): its two sockets, hyprctl to drive it, and
// XWayland's window list to find the character. Hyprland draws through
// EGL on a GPU's render node; where the machine has none it cannot start,
// and start() says so in why().
#pragma once

#include "sway_session.h"

#include <optional>
#include <string>
#include <vector>

namespace wtest {

// Hyprland, hyprctl and what the outer sway needs; empty when all are there.
std::string hyprlandToolsMissing();

class HyprlandSession {
  public:
    HyprlandSession() = default;
    ~HyprlandSession() { stop(); }
    HyprlandSession(const HyprlandSession&) = delete;
    HyprlandSession& operator=(const HyprlandSession&) = delete;

    // False with the reason in why(); `noRenderer` when Hyprland could not
    // make its renderer, which a machine without a GPU render node cannot.
    bool start();
    void stop();
    const std::string& why() const { return why_; }
    bool noRenderer() const { return noRenderer_; }
    std::string log() const;

    std::vector<std::string> clientEnv() const;
    // hyprctl dispatch ARGS; true when Hyprland answers "ok".
    bool dispatch(const std::string& args);
    struct Client {
        long x = 0, y = 0, cx = 0, cy = 0;
        bool active = false;
    };
    std::optional<Client> client(const std::string& title);

  private:
    SwaySession outer_;
    pid_t hyprland_ = 0;
    std::string signature_, wayland_, display_, why_;
    bool noRenderer_ = false;
};

} // namespace wtest
