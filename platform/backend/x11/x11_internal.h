// Inside the X11 backend. One connection, one screen; our windows are X
// windows whose pixels the backend keeps (so exposures need no repaint), other
// applications' windows are tracked from events so an idle tick asks the
// server nothing.
#pragma once

#include "backend/backend.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Xlib's stacking mode would shadow the backend's Stack::Below.
constexpr int kXStackBelow = Below;
#undef Below

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace pm::x11 {

struct Atoms {
    Atom wmProtocols, wmDeleteWindow, wmState, wmChangeState;
    Atom netActiveWindow, netFrameExtents, gtkFrameExtents, netWmState, netWmStateHidden;
    Atom netSupportingWmCheck, netWmName, netWmIcon, netWmWindowType, netWmWindowTypeDialog;
    Atom netWmStateSkipTaskbar, netWmStateSkipPager, netWmPid, utf8String, cardinal;
    Atom motifWmHints;
};

// One of our windows: an override-redirect window for plain windows, a managed
// one for dialog frames. `shadow` holds the last presented pixels, top row first.
struct OurWindow {
    Window xid = 0;
    NativeKind kind = NativeKind::Plain;
    RECTL rect{}; // desktop coordinates, origin lower-left
    bool visible = false;
    int cx = 1, cy = 1;
    std::vector<uint32_t> shadow;
    XImage* image = nullptr;
};

// A top-level window as the server stacks it (children of the root).
struct TopLevel {
    Window xid = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // X coordinates, border included
    bool mapped = false;
    bool overrideRedirect = false;
};

// Another application's window that the program has asked about.
struct Tracked {
    Window client = 0;
    Window frame = 0; // the root child that holds it
    bool gone = false;
    bool geometryDirty = true;
    bool stateDirty = true;
    bool mapped = false;
    bool minimized = false;
    RECTL frameRect{}; // desktop coordinates
    std::string title;
    unsigned long lastUse = 0;
};

class X11Backend;

// Follows the active window, other applications' windows and the stacking.
class Tracker {
  public:
    explicit Tracker(X11Backend& be) : be_(be) {}
    void start();
    Window activeClient();
    bool info(Window client, ForeignInfo& out);
    // Returns true when the event concerned the tracker.
    bool handle(const XEvent& ev, std::deque<BackendEvent>& out);

  private:
    Tracked* track(Window client);
    void refreshGeometry(Tracked& t);
    // Moves the known rectangles of the clients framed by `frame` (X offsets).
    void shiftFrame(Window frame, int dx, int dy);
    void refreshState(Tracked& t);
    void reloadStacking();
    void checkEwmh();
    bool covered(const Tracked& t);
    Window rootChildOf(Window w);
    TopLevel* topLevel(Window w);
    void forgetOldest();

    X11Backend& be_;
    bool ewmh_ = false;
    bool activeDirty_ = true;
    bool stackingDirty_ = true;
    Window active_ = 0;
    std::vector<TopLevel> stacking_; // bottom first
    std::map<Window, Tracked> tracked_;
    unsigned long useCounter_ = 0;
};

class X11Backend : public Backend {
  public:
    X11Backend(Display* dpy);
    ~X11Backend() override;

    SIZEL screenSize() override;
    NativeId createWindow(NativeKind kind, const std::string& title) override;
    void destroyWindow(NativeId id) override;
    void setTitle(NativeId id, const std::string& title) override;
    void applyBatch(const std::vector<WindowConfig>& changes) override;
    void present(NativeId id, const Surface& pixels, const RECTL& damage) override;
    void setCursor(const CursorImage* image) override;
    bool grabPointer(bool grab) override;
    bool grabKeyboard(bool grab) override;
    POINTL pointerPos() override;
    void setPointerPos(POINTL pos) override;
    NativeId activeWindow() override;
    bool foreignInfo(NativeId id, ForeignInfo& info) override;
    void setTaskEntry(NativeId owner, const std::string& title, const CursorImage* icon) override;
    void removeTaskEntry(NativeId owner) override;
    int64_t now() override;
    bool pollEvent(BackendEvent& ev) override;
    bool wait(int64_t deadline) override;

    // Shared with the tracker and the helpers of this backend.
    Display* dpy;
    Window root;
    int screen;
    Atoms atoms{};
    LONG screenCx = 0, screenCy = 0;

    bool isOurs(Window w) const { return ours_.count(w) || taskOwner_.count(w); }
    // One of our override-redirect windows as the server stacks it, from what
    // we asked for; false for any other window.
    bool ourTopLevel(Window w, TopLevel& out) const {
        auto it = ours_.find(w);
        if (it == ours_.end() || it->second.kind != NativeKind::Plain) return false;
        const OurWindow& o = it->second;
        out = TopLevel{w, int(o.rect.xLeft), int(screenCy - o.rect.yTop), o.cx, o.cy, o.visible, true};
        return true;
    }
    // X's top-left rectangle to desktop coordinates and back.
    RECTL toDesktop(int x, int y, int cx, int cy) const {
        return RECTL{x, screenCy - (y + cy), x + cx, screenCy - y};
    }
    // Counts requests that waited for a reply, for the idle-cost benchmarks.
    unsigned long roundTrips = 0;

  private:
    void translate(XEvent& ev);
    void mouseEvent(BackendEvent::Type type, Window w, int xRoot, int yRoot, int button);
    void keyEvent(XKeyEvent& ev);
    void expose(OurWindow& w, int x, int y, int cx, int cy);
    void resizeShadow(OurWindow& w, int cx, int cy);
    void applyCursorTo(Window w);
    NativeId nativeOf(Window w) const;

    Visual* visual_ = nullptr;
    int depth_ = 0;
    GC gc_ = nullptr;
    bool direct32_ = false; // the visual takes 0x00RRGGBB as it is
    std::map<Window, OurWindow> ours_;
    std::map<Window, Window> taskOwner_; // task-list window -> the window it stands for
    std::map<Window, Window> taskOf_;    // owner -> its task-list window
    std::deque<BackendEvent> queue_;
    Tracker tracker_;
    Cursor cursor_ = None;
    std::map<std::vector<uint32_t>, Cursor> cursorCache_;
    int argbCursors_ = -1; // whether the server makes full-colour cursors; -1 not asked yet
    bool grabbed_ = false;
    bool keyboardGrabbed_ = false;
    POINTL pointer_{};
    bool pointerKnown_ = false;
    Time lastTime_ = CurrentTime;
};

// Interns every atom the backend uses, in one round trip.
void internAtoms(Display* dpy, Atoms& a);
// Reads a 32-bit property; false when it is missing or the window is gone.
bool readCardinals(Display* dpy, Window w, Atom prop, Atom type, std::vector<long>& out);

} // namespace pm::x11
