// A headless sway of the tests' own (one 1280x1024 output, XWayland on),
// run as the test user, with foot terminals and xterms placed by swaymsg and
// the screen read back with grim.
#pragma once

#include "compositor_session.h"
#include "picture.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wtest {

// sway, swaymsg, foot, xterm, grim and Xwayland; empty when all are there.
std::string swayToolsMissing();

class SwaySession : public CompositorSession {
  public:
    SwaySession() = default;
    ~SwaySession() override { stop(); }

    std::string name() const override { return "sway"; }
    std::string unavailable() const override { return unavailableBecause(swayToolsMissing()); }
    // 1280 x 1024.
    bool start() override;
    void stop() override;
    // Ends sway under everybody, as a crash would.
    void kill(int sig);
    const std::string& why() const override { return why_; }
    std::string log() const override;
    int endsWithinMs() const override { return 5000; }

    std::vector<std::string> clientEnv() const override;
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

    // Native windows are foot terminals; full screen, scratchpad for
    // minimised (sway has no minimising), a floating window grown to the
    // output for maximised.
    bool openNative(const std::string& title, int x, int y) override { return startFoot(title, x, y).has_value(); }
    bool openX11(const std::string& title, int x, int y) override { return startXterm(title, x, y).has_value(); }
    bool activate(const std::string& title) override { return focus(title); }
    bool move(const std::string& title, int x, int y) override { return place(title, x, y); }
    bool fullScreen(const std::string& title, bool on) override;
    bool maximise(const std::string& title, bool on) override;
    bool minimise(const std::string& title, bool on) override;
    bool showWorkspace(int n) override;
    std::optional<Frame> frame(const std::string& title) override;
    // Read from the screen: the picture's shown pixels where it belongs on
    // the frame; gone from there (and, as XWayland lists it, nowhere).
    bool characterOn(const Frame& f) override;
    bool characterHidden(const Frame& last) override;
    // How many of the picture's pixels differ at its place on this frame.
    int differ(const Frame& f);

    // A region of the screen as grim sees it, 0x00RRGGBB, top row first.
    bool grab(int x, int y, int cx, int cy, std::vector<uint32_t>& px);
    bool screenshot(const std::string& pngPath) override;

  private:
    std::optional<View> placeNew(const std::string& title, int x, int y);
    const Picture& idle();
    Picture idle_;
    std::optional<View> unmaximised_;
    std::unique_ptr<UserDir> runtime_;
    pid_t sway_ = 0;
    std::string sock_, wayland_, display_, why_;
};

} // namespace wtest
