// A headless sway of the tests' own (one 1280x1024 output, XWayland on),
// run as the test user, with foot terminals and xterms placed by swaymsg and
// the screen read back with grim.
#pragma once

#include "user_session.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wtest {

// sway, swaymsg, foot, xterm, grim and Xwayland; empty when all are there.
std::string swayToolsMissing();

class SwaySession {
  public:
    SwaySession() = default;
    ~SwaySession() { stop(); }
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // False with the reason in why().
    bool start(int cx = 1280, int cy = 1024);
    void stop();
    // Ends sway under everybody, as a crash would.
    void kill(int sig);
    const std::string& why() const { return why_; }

    // The environment of a client of this session (and of Perchkin).
    std::vector<std::string> clientEnv() const;
    const std::string& runtimeDir() const { return runtime_->path(); }
    UserDir& runtime() { return *runtime_; }

    // swaymsg COMMAND; true when sway says every part succeeded.
    bool command(const std::string& cmd);
    nlohmann::json tree();

    struct View {
        long id = 0;
        long x = 0, y = 0, cx = 0, cy = 0; // frame with the title bar, logical
        bool focused = false, visible = false;
        int fullscreen = 0;
        unsigned long window = 0; // X window under XWayland
    };
    std::optional<View> view(const std::string& title);
    // Starts a terminal with this title, floating with its frame's top-left at x, y.
    std::optional<View> startFoot(const std::string& title, int x, int y, int cols = 80, int rows = 20);
    std::optional<View> startXterm(const std::string& title, int x, int y);
    // Moves a view's frame to x, y and waits until sway shows it there.
    bool place(const std::string& title, int x, int y);
    bool focus(const std::string& title);

    // A region of the screen as grim sees it, 0x00RRGGBB, top row first.
    bool grab(int x, int y, int cx, int cy, std::vector<uint32_t>& px);
    bool screenshot(const std::string& pngPath);

  private:
    std::optional<View> placeNew(const std::string& title, int x, int y);
    std::unique_ptr<UserDir> runtime_;
    pid_t sway_ = 0;
    std::string sock_, wayland_, display_, why_;
};

} // namespace wtest
