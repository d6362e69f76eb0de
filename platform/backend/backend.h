// The one interface between the window manager and a display. The core keeps
// every window's state and pixels; a backend only shows our top-level windows,
// reports input and other applications' windows, and keeps time.
// Coordinates are desktop coordinates with the origin at the lower-left corner.
#pragma once

#include <pm/base.h>

#include "common/surface.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pm {

// A backend's name for a window, ours or another application's. 0 is none.
// One integer keeps three kinds apart, so that an id of one kind is never
// taken for another: an X window keeps its X id (below 2^32); a piece of a
// picture, which has no native window of its own, is numbered from 2^32; a
// window that a compositor names itself (a Wayland window source's) has
// bit 62 set. Ask which kind with the predicates, not with the bits.
class NativeId {
  public:
    static constexpr uint64_t kFirstPiece = uint64_t(1) << 32;
    static constexpr uint64_t kSourceBit = uint64_t(1) << 62;

    constexpr NativeId(uint64_t v = 0) : v_(v) {}
    constexpr operator uint64_t() const { return v_; }

    constexpr bool isXWindow() const { return v_ != 0 && v_ < kFirstPiece; }
    constexpr bool isPiece() const { return v_ >= kFirstPiece && !(v_ & kSourceBit); }
    constexpr bool isSourceWindow() const { return (v_ & kSourceBit) != 0; }
    // The X window named, for an id that isXWindow().
    constexpr unsigned long xWindow() const { return static_cast<unsigned long>(v_); }

    NativeId& operator++() {
        ++v_;
        return *this;
    }
    NativeId operator++(int) { return NativeId(v_++); }

  private:
    uint64_t v_;
};

enum class NativeKind {
    Plain,       // undecorated, unmanaged (override-redirect on X11)
    DialogFrame, // decorated and titled by the desktop; the rect is the client area
};

// Where a window goes in the stacking order, applied in batch order.
enum class Stack { Keep, Top, Bottom, Below };

// The desired state of one of our top-level windows.
struct WindowConfig {
    NativeId id = 0;
    RECTL rect{}; // desktop coordinates
    bool visible = false;
    Stack stack = Stack::Keep;
    NativeId sibling = 0; // for Stack::Below: goes right under this window, ours or another's
};

// A 32-bit image with transparency: 0xAARRGGBB, alpha 0 or 255, row 0 at the bottom.
struct CursorImage {
    LONG cx = 0;
    LONG cy = 0;
    POINTL hotspot{}; // from the lower-left corner
    std::vector<uint32_t> argb;
};

struct ForeignInfo {
    // Asked by the caller: whether `title` is wanted. The window manager asks
    // for geometry several times a tick and a title copied each time costs.
    bool withTitle = false;
    RECTL frame{};       // title bar and border included
    bool mapped = false; // false when hidden (withdrawn)
    bool minimized = false;
    bool covered = false; // entirely covered by other applications' windows
    std::string title;    // may be left empty unless withTitle
};

struct BackendEvent {
    enum class Type {
        PointerMove,  // pos
        ButtonDown,   // pos, button 1..3
        ButtonUp,     // pos, button 1..3
        Key,          // key
        CloseRequest, // window: a task-list entry or dialog frame asked to close
        Configured,   // window, rect, decor: the desktop moved one of our managed windows
        ForeignGone,  // window: another application's window went away
        ForeignMoved, // window: another application's window moved or changed its size
        Exposed,      // window, rect (its own coordinates): the display lost those pixels
        Quit,         // the display is gone; the program should end
    };
    Type type = Type::PointerMove;
    NativeId window = 0; // for mouse events: our top-level window under the pointer, 0 if none
    POINTL pos{};        // desktop coordinates
    int button = 0;
    RECTL rect{};
    // Configured: how far the desktop's decorations (title bar, borders)
    // reach past `rect` on each side, in pixels.
    RECTL decor{};
    // Key events, in WM_CHAR terms.
    USHORT keyFlags = 0;  // KC_*
    USHORT character = 0; // code point in the process codepage or 0
    USHORT virtualKey = 0;
    UCHAR scanCode = 0;
};

class Backend {
  public:
    virtual ~Backend() = default;

    // Device pixels per logical pixel, along each axis. Every coordinate and
    // surface here is in logical pixels; a backend over a denser display
    // converts (backend/scale).
    virtual int scale() { return 1; }

    virtual SIZEL screenSize() = 0;

    // Our top-level windows. A new window is hidden; the core presents
    // pixels only for visible windows. `picture` is 0, or the window this one
    // is a piece of: pieces of one picture move, show and stack together, and
    // a backend may show them all as one native window shaped to their
    // rectangles (the picture's own window is never shown then).
    virtual NativeId createWindow(NativeKind kind, const std::string& title,
                                  NativeId picture) = 0;
    virtual void destroyWindow(NativeId id) = 0;
    virtual void setTitle(NativeId id, const std::string& title) = 0;
    // Whether the mouse passes through one of our windows to whatever lies
    // under it, another application's window included: presses, releases and
    // motion over it are not ours. A new window takes the mouse.
    virtual void setMouseThrough(NativeId id, bool through) {
        (void)id;
        (void)through;
    }
    // One transaction: every change of geometry, visibility and stacking of a
    // WinSetWindowPos or WinSetMultWindowPos call. Never called with nothing.
    virtual void applyBatch(const std::vector<WindowConfig>& changes) = 0;
    // Copies the damaged part (window coordinates, logical pixels) of the
    // window's pixels to the display; `pixels` holds Surface::scale device
    // pixels per logical one.
    virtual void present(NativeId id, const Surface& pixels, const RECTL& damage) = 0;

    // Pointer. A null image is the desktop's standard arrow.
    virtual void setCursor(const CursorImage* image) = 0;
    // A grab fails (false) while another client holds it; letting go never does.
    virtual bool grabPointer(bool grab) = 0;
    // All keys come to us while grabbed (an open menu has no focus of its own).
    virtual bool grabKeyboard(bool grab) = 0;
    virtual POINTL pointerPos() = 0;
    virtual void setPointerPos(POINTL pos) = 0;

    // Other applications' windows (and ours: activeWindow may name one of them).
    virtual NativeId activeWindow() = 0;
    virtual bool foreignInfo(NativeId id, ForeignInfo& info) = 0; // false: gone
    // The shown window right above another application's window `id` in the
    // stacking order, ours included; 0 when it is the topmost or when the
    // display does not tell (a compositor stacks its own windows and ours
    // apart). Asked every tick: kept from events, not asked of the display.
    virtual NativeId windowAbove(NativeId id) {
        (void)id;
        return 0;
    }

    // The entry that lists a window among running applications.
    virtual void setTaskEntry(NativeId owner, const std::string& title,
                              const CursorImage* icon) = 0;
    virtual void removeTaskEntry(NativeId owner) = 0;

    // Time and events. now() is a monotonic clock in milliseconds.
    virtual int64_t now() = 0;
    // Takes the next event without waiting.
    virtual bool pollEvent(BackendEvent& ev) = 0;
    // Waits until an event is ready or the clock reaches `deadline` (-1: no
    // deadline). False when nothing can ever wake the wait (a virtual desktop
    // with no deadline and no scripted events); the loop then ends.
    virtual bool wait(int64_t deadline) = 0;

    // One running instance per name, display and user: claims `name` for
    // this process for as long as its connection lasts (a crash ends it too).
    // False when another process of the same user holds it on this display; a
    // display that cannot tell lets every process run.
    virtual bool claimInstance(const std::string& name) {
        (void)name;
        return true;
    }

    // The monitors that show parts of the desktop, desktop coordinates. A
    // display that knows of none is one monitor the size of the screen.
    virtual std::vector<RECTL> monitors() {
        SIZEL s = screenSize();
        return {RECTL{0, 0, s.cx, s.cy}};
    }
};

} // namespace pm

template <> struct std::hash<pm::NativeId> {
    size_t operator()(pm::NativeId id) const noexcept { return std::hash<uint64_t>()(id); }
};
