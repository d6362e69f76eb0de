// What every compositor the end-to-end tests run (sway, KWin, GNOME Shell,
// Hyprland) offers the scenario they share: started and ended, windows
// opened, activated, moved, made full screen, maximised and minimised,
// workspaces changed, frames read back, and where the character is seen.
// A desktop that cannot run on this machine says why (unavailable(), or
// cannotRunHere() after a failed start), and its cases are skipped by name.
#pragma once

#include "user_session.h"

#include <optional>
#include <string>
#include <vector>

namespace wtest {

class CompositorSession {
  public:
    // A window's frame as the compositor reports it: title bar included,
    // logical coordinates.
    struct Frame {
        long x = 0, y = 0, cx = 0, cy = 0;
        bool active = false;
    };

    CompositorSession() = default;
    virtual ~CompositorSession() = default;
    CompositorSession(const CompositorSession&) = delete;
    CompositorSession& operator=(const CompositorSession&) = delete;

    // "sway", "KWin": what its cases are reported as, with the root it runs in.
    virtual std::string name() const = 0;
    // Why it cannot run here at all (no root, not installed, no test user);
    // empty when it can.
    virtual std::string unavailable() const = 0;
    // False with the reason in why().
    virtual bool start() = 0;
    // After a failed start: whether this machine cannot run it (no GPU, say),
    // which is a skip, not a fault.
    virtual bool cannotRunHere() const { return false; }
    virtual const std::string& why() const = 0;
    // Ends it under everybody, XWayland with it, as a crash or logout would.
    virtual void stop() = 0;
    // The environment of a client of this session (and of Perchkin).
    virtual std::vector<std::string> clientEnv() const = 0;
    // What it logged, for a failed test's report.
    virtual std::string log() const { return ""; }

    // A native Wayland window and an X11 one (under XWayland), with their
    // frames' top-left at x, y once this returns true; not activated.
    virtual bool openNative(const std::string& title, int x, int y) = 0;
    virtual bool openX11(const std::string& title, int x, int y) = 0;
    // True once the compositor reports it active.
    virtual bool activate(const std::string& title) = 0;
    // True once the compositor reports its frame at x, y.
    virtual bool move(const std::string& title, int x, int y) = 0;
    virtual bool fullScreen(const std::string& title, bool on) = 0;
    // Maximised, it covers whatever is under it.
    virtual bool maximise(const std::string& title, bool on) = 0;
    // Out of sight, back again with `on` false (not necessarily active).
    virtual bool minimise(const std::string& title, bool on) = 0;
    // Why a native window cannot be minimised here; empty when it can.
    virtual std::string cannotMinimiseNative() const { return ""; }
    // Shows workspace n, from 0, made first if there are fewer.
    virtual bool showWorkspace(int n) = 0;
    virtual std::optional<Frame> frame(const std::string& title) = 0;
    // The screen as a PNG; false where the compositor gives tests none
    // (screenshotWhyNot() says why).
    virtual bool screenshot(const std::string& pngPath) = 0;
    virtual std::string screenshotWhyNot() const { return ""; }

    // Where the character is, asked once (the scenario waits): on a window
    // with this frame; nowhere at all. By default from XWayland's list of
    // top-level windows, where the character's window is shaped to its
    // picture's shown pixels.
    virtual bool characterOn(const Frame& f);
    // `last`: the frame it stood on before, where a session that reads the
    // screen looks.
    virtual bool characterHidden(const Frame& last);
    // How long Perchkin may take to end once the compositor went.
    virtual int endsWithinMs() const { return 8000; }
};

// Why a compositor cannot run here: the test root not ready, the tools
// named in `missingTools` not installed, no test user; empty when it can.
std::string unavailableBecause(const std::string& missingTools);

} // namespace wtest
