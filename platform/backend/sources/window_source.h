// Where other applications' windows are learnt from. On an X desktop the
// window manager's hints say it; in a Wayland session only the compositor
// knows its native windows, and each compositor tells it its own way. The
// backend asks one source, chosen at start-up; what a source says is kept
// from its peer's notices, so asking costs no round trip.
#pragma once

#include "backend/backend.h"

#include <poll.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pm {

class WindowSource {
  public:
    virtual ~WindowSource() = default;
    virtual const char* name() const = 0;

    // The active window (0: none) and another window's facts, in desktop
    // coordinates: answered from what is known, never waiting for the peer.
    // An X window keeps its X id; a compositor's own window gets an id with
    // kSourceIdBit set, so that the two can never be taken for each other.
    virtual NativeId activeWindow() = 0;
    virtual bool foreignInfo(NativeId id, ForeignInfo& info) = 0; // false: gone
    // As Backend::windowAbove; compositors do not say.
    virtual NativeId windowAbove(NativeId id) {
        (void)id;
        return 0;
    }

    // Waiting: the descriptors to watch (added to `fds`) and the moment the
    // source wants to be called though none is ready (-1: none).
    virtual void watch(std::vector<pollfd>& fds) { (void)fds; }
    virtual int64_t deadline() const { return -1; }
    // After a wait: takes what is ready on its descriptors (their revents in
    // `ready`) and does what is due at `now`. Windows that went away are
    // told in `out` as ForeignGone.
    virtual void dispatch(const std::vector<pollfd>& ready, int64_t now,
                          std::deque<BackendEvent>& out) {
        (void)ready, (void)now, (void)out;
    }
    // Whether the peer is there now (a compositor that went away is not).
    virtual bool connected() const { return true; }
    // Tells which windows are the program's own: they never count as
    // covering another.
    virtual void setOwnWindows(std::function<bool(NativeId)> ours) { (void)ours; }
};

constexpr uint64_t kSourceIdBit = NativeId::kSourceBit;

enum class SourceKind { X11, Sway, Hyprland, KWin, Gnome };
const char* sourceKindName(SourceKind kind);

// The source for this session: PERCHKIN_WINDOWS=x11|sway|hyprland|kwin|gnome
// when set, else what the session's variables say. `getenv` is how the
// variables are read; an unknown PERCHKIN_WINDOWS is told in `notice`.
SourceKind chooseSourceKind(const std::function<const char*(const char*)>& getenv,
                            std::string& notice);

// A compositor's logical rectangle, origin at the top-left of its layout.
struct LogicalRect {
    long x = 0, y = 0, cx = 0, cy = 0;
};

// Maps a logical rectangle onto XWayland's root, in desktop coordinates
// (origin lower-left). XWayland's root is the compositor's layout, from its
// 0,0; a compositor that lets X clients scale themselves makes the root
// larger than the layout by the scale, which is what `layout` tells.
RECTL logicalToDesktop(const LogicalRect& r, const LogicalRect& layout, SIZEL root);

// The size of XWayland's root now.
using RootSize = std::function<SIZEL()>;

// The compositor sources; each connects by itself and again after its peer
// went away. Null when the session lacks what the source needs to start
// (no socket named, no session bus); the D-Bus ones then say why in
// `notice`, which includes libsystemd missing: it is loaded only for them.
std::unique_ptr<WindowSource> createSwaySource(const std::string& socketPath, RootSize root);
std::unique_ptr<WindowSource> createHyprlandSource(const std::string& socketDir, RootSize root);
std::unique_ptr<WindowSource> createKWinSource(RootSize root, std::string& notice);
// Null as well when GNOME Shell answers but its Perchkin extension does not;
// `notice` then says why, as the Shell tells it, and what is left to do (it
// may have written the extension into the user's extensions folder).
std::unique_ptr<WindowSource> createGnomeSource(RootSize root, std::string& notice);

} // namespace pm
