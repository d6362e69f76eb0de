// Inside the X11 backend. One connection, one screen; our windows are X
// windows drawn from the core's surfaces (an exposure, or a picture's new
// shape, asks the core to present again; a picture keeps one copy of its
// pixels for the exposures of its own window), other
// applications' windows are tracked from events so an idle tick asks the
// server nothing.
#pragma once

#include "backend/backend.h"
#include "backend/sources/window_source.h"
#include "backend/x11/x11_keys.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Xlib's stacking mode would shadow the backend's Stack::Below.
constexpr int kXStackBelow = Below;
#undef Below

#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace pm::x11 {

struct Atoms {
    Atom wmProtocols, wmDeleteWindow, wmState, wmChangeState;
    Atom netActiveWindow, netFrameExtents, gtkFrameExtents, netWmState, netWmStateHidden;
    Atom netSupportingWmCheck, netWmName, netWmIcon, netWmWindowType, netWmWindowTypeDialog;
    Atom netWmStateSkipTaskbar, netWmStateSkipPager, netWmPid, utf8String, cardinal;
    Atom motifWmHints;
    Atom netWmWindowTypeDnd, comptonShadow;
};

// Pixels as the server takes them, top row first, with the XImage over them.
struct Shadow {
    int cx = 0, cy = 0;
    std::vector<uint32_t> px;
    XImage* image = nullptr;
    bool argb = false; // a picture's, with alpha: transparent outside its pieces
};

// One of our top-level windows as the core made it. Plain windows and dialog
// frames have an X window of their own; a piece of a picture has none: its
// picture's window shows it.
struct OurWindow {
    NativeId id = 0;
    Window xid = 0;
    NativeKind kind = NativeKind::Plain;
    NativeId picture = 0;
    RECTL rect{}; // desktop coordinates, origin lower-left; a dialog's client area
    int cx = 1, cy = 1; // its size in X pixels
    bool visible = false;
    bool mouseThrough = false; // left out of the input shape
    // Dialog frames: the window manager's frame around the client, once known.
    Window frame = 0;
    RECTL decor{};
};

// The pieces of one picture, shown as one X window shaped to the rectangles
// of the visible pieces: it moves, stacks and repaints in single requests.
struct PictureWindow {
    NativeId key = 0; // the window whose pieces these are
    Window xid = 0;
    std::vector<NativeId> pieces;
    bool mapped = false;
    RECTL bounds{};               // desktop coordinates of what is shown
    std::vector<RECTL> shape;     // the visible pieces, X coordinates inside bounds
    std::vector<RECTL> input;     // those of them that take the mouse
    Shadow shadow;                // bounds-sized
    RECTL damage{};               // not yet sent: {x0, y0, x1, y1} inside bounds, y0 the top row
    bool damaged = false;
    bool dirty = false;           // its pieces changed in the batch being applied
    Stack stack = Stack::Keep;    // what the batch asked of its pieces
    Window sibling = 0;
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
    // Whether others cover it, as worked out at the tracker's layout count
    // `coveredAt` (0: not yet) and the screen height `coveredCy`.
    unsigned long coveredAt = 0;
    LONG coveredCy = 0;
    bool coveredSaved = false;
};

class X11Backend;

// What this client selects on every window, owned here alone.
//
// Our own windows are given their events when they are made, from the masks
// below, and keep them. Other clients' windows and the root may be listened
// to by several parts of the backend at once, each for its own reason (the
// tracker follows a client and, for it, the frame round it; a dialog
// follows the frame the window manager put round it): each share is taken
// and given back by its holder, named by a window, and the server is sent
// the union of the shares on a window. Every share includes
// StructureNotifyMask, so a listened-to window's own DestroyNotify comes,
// and with it everything held on it is let go without asking the server.
class EventMasks {
  public:
    // Plain windows and pictures: painted by us, clicked, crossed.
    static constexpr long kPlain = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                                   PointerMotionMask | EnterWindowMask | LeaveWindowMask;
    static constexpr long kPicture = kPlain;
    // Dialog frames also take keys and the focus, and are moved, reparented
    // and given frame extents by the window manager.
    static constexpr long kDialog =
        kPlain | KeyPressMask | StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
    // The task entry: its mapping (the window manager showing it) and its
    // properties.
    static constexpr long kTaskEntry = StructureNotifyMask | PropertyChangeMask;

    void attach(Display* dpy) { dpy_ = dpy; }
    // Adds `holder`'s share on `w` (added to what it held before).
    void listen(Window w, Window holder, long mask);
    // Gives back all of `holder`'s share on `w`.
    void release(Window w, Window holder);
    // `w` was destroyed: nothing is selected on it any more.
    void gone(Window w);
    long selected(Window w) const;

  private:
    void send(Window w);
    Display* dpy_ = nullptr;
    std::map<Window, std::map<Window, long>> shares_; // window -> holder -> mask
};

// Follows the active window, other applications' windows and the stacking.
class Tracker {
  public:
    explicit Tracker(X11Backend& be) : be_(be) {}
    void start();
    Window activeClient();
    bool info(Window client, ForeignInfo& out);
    // The shown window right above the client's frame: ours by the id the
    // core knows it by, another's by its X id; 0 at the top.
    NativeId windowAbove(Window client);
    // The root child to stack ours against: the frame of a client asked
    // about, or the window itself when it is a root child; 0 when unknown.
    Window frameOf(Window w) const;
    // Every notice of the kinds it follows (X11Backend::routeEvents); it
    // takes what concerns other applications' windows and the stacking.
    void handle(const XEvent& ev, std::deque<BackendEvent>& out);
    size_t trackedCount() const { return tracked_.size(); }
    // Whether a window manager that says so runs.
    bool managed() const { return ewmh_; }

  private:
    Tracked* track(Window client);
    void forget(Window client, std::deque<BackendEvent>* out);
    void refreshGeometry(Tracked& t);
    // Moves the known rectangles of the clients framed by `frame` (X offsets).
    void shiftFrame(Window frame, int dx, int dy);
    void refreshState(Tracked& t);
    void reloadStacking();
    void checkEwmh();
    bool covered(Tracked& t);
    // Whether an event may change what covers another application's window.
    bool movesOthers(const XEvent& ev) const;
    void addTop(const TopLevel& t);
    void removeTop(Window w);
    Window rootChildOf(Window w);
    Window clientWithin(Window focus, Window top);
    TopLevel* topLevel(Window w);
    void forgetOldest();
    bool rootConfigure(const XConfigureEvent& c, std::deque<BackendEvent>& out);
    // One kind of notice each.
    void markFrame(Window frame);
    void onProperty(const XPropertyEvent& p);
    void onConfigure(const XConfigureEvent& c, std::deque<BackendEvent>& out);
    // Tells the core that the clients framed by `frame` moved or changed size.
    void framesMoved(Window frame, std::deque<BackendEvent>& out);
    void onMapping(Window w, Window parent, bool mapped);
    void onCreate(const XCreateWindowEvent& c, std::deque<BackendEvent>& out);
    void onReparent(const XReparentEvent& r);
    void onDestroy(const XDestroyWindowEvent& d, std::deque<BackendEvent>& out);

    X11Backend& be_;
    bool ewmh_ = false;
    bool activeDirty_ = true;
    bool stackingDirty_ = true;
    Window active_ = 0;
    Window focus_ = 0, focusClient_ = 0; // without EWMH: the focus last seen, and its window
    std::list<TopLevel> stacking_; // bottom first
    std::unordered_map<Window, std::list<TopLevel>::iterator> topIndex_;
    unsigned long layout_ = 1; // raised whenever others' stacking or places change
    std::unordered_map<Window, Tracked> tracked_;
    unsigned long useCounter_ = 0;
};

class X11Backend : public Backend {
  public:
    X11Backend(Display* dpy);
    ~X11Backend() override;

    SIZEL screenSize() override;
    NativeId createWindow(NativeKind kind, const std::string& title, NativeId picture) override;
    void destroyWindow(NativeId id) override;
    void setMouseThrough(NativeId id, bool through) override;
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
    NativeId windowAbove(NativeId id) override;
    void setTaskEntry(NativeId owner, const std::string& title, const CursorImage* icon) override;
    void removeTaskEntry(NativeId owner) override;
    std::vector<RECTL> monitors() override;
    int64_t now() override;
    bool pollEvent(BackendEvent& ev) override;
    bool wait(int64_t deadline) override;
    bool claimInstance(const std::string& name) override; // x11_instance.cpp

    // Shared with the tracker and the helpers of this backend.
    Display* dpy;
    Window root;
    int screen;
    Atoms atoms{};
    LONG screenCx = 0, screenCy = 0;

    // Any X window of ours: plain windows, dialogs, pictures, task entries.
    bool isOurs(Window w) const { return byXid_.count(w) || taskOwner_.count(w); }
    // One of our unmanaged windows as the server stacks it, from what we
    // asked for; false for any other window.
    bool ourTopLevel(Window w, TopLevel& out) const;
    // The id the core knows one of our X windows by; 0 for none (a task entry).
    NativeId ourNative(Window w) const {
        auto it = byXid_.find(w);
        return it == byXid_.end() ? NativeId() : it->second;
    }
    // X's top-left rectangle to desktop coordinates and back.
    RECTL toDesktop(int x, int y, int cx, int cy) const {
        return RECTL{x, screenCy - (y + cy), x + cx, screenCy - y};
    }
    // Every window's selected events.
    EventMasks masks;
    // Sends what presents have left waiting: one image per picture.
    void flushPictures();
    bool onXWayland() const { return xwayland_; }
    // A window manager took over the screen: entries withdrawn under none
    // (or under one without icons) are offered to it again.
    void windowManagerArrived();
    // Counts requests that waited for a reply, for the idle-cost benchmarks.
    unsigned long roundTrips = 0;
    unsigned long echoes = 0; // ConfigureNotify read back for our own windows
    size_t trackedCount() const { return tracker_.trackedCount(); }

  private:
    // Who hears which event (routeEvents, x11_backend.cpp): for each event
    // type the owners, called in order, every one with every copy.
    using Route = void (X11Backend::*)(XEvent& ev);
    static constexpr size_t kEventTypes = 128; // core and extension events
    std::vector<Route> routes_[kEventTypes];
    void routeEvents();
    void translate(XEvent& ev);
    // The owners, one for each concern.
    void countEcho(XEvent& ev);
    void maskEvent(XEvent& ev);
    void screenEvent(XEvent& ev);
    void trackerEvent(XEvent& ev);
    void exposeEvent(XEvent& ev);
    void pointerEvent(XEvent& ev);
    void crossingEvent(XEvent& ev);
    void keyPressEvent(XEvent& ev);
    void keymapEvent(XEvent& ev);
    void closeEvent(XEvent& ev);
    void taskEntryEvent(XEvent& ev);
    void selectionEvent(XEvent& ev);
    void screenChanged(const XConfigureEvent& c);
    void dialogEvent(XEvent& ev);
    void reportDialog(OurWindow& w);
    void refuseSelection(const XSelectionRequestEvent& req); // x11_instance.cpp
    // The task-list entry and the window manager (x11_task.cpp).
    void taskEntryMapped(Window w);
    void checkTaskEntries();
    void mouseEvent(BackendEvent::Type type, Window w, int xRoot, int yRoot, int button);
    void keyEvent(XKeyEvent& ev);
    void expose(Window xid, int x, int y, int cx, int cy);
    void resizeShadow(Shadow& s, int cx, int cy);
    void freeShadow(Shadow& s);
    // Under XWayland, pictures are windows with alpha (x11_argb.cpp).
    void setUpTransparency();
    void tearDownTransparency();
    // A compositing manager coming, going or replaced (x11_compositing.cpp).
    void watchCompositor();
    void compositorEvent(XEvent& ev);
    void renewPictures();
    bool pictureWindowWithAlpha(XSetWindowAttributes& a, unsigned long& mask, Window& out);
    GC gcFor(const Shadow& s) const { return s.argb ? argbGc_ : gc_; }
    void putShadow(Window xid, const Shadow& s, int x, int y, int cx, int cy);
    // Sends the damaged part of a plain window's pixels, a strip of rows at a time.
    void putPixels(Window xid, const Surface& px, const RECTL& damage);
    void toServerPixels(const Surface& px, const RECTL& damage, Shadow& dst, int dx, int dy);
    void applyCursorTo(Window w);
    NativeId nativeOf(Window w) const;
    OurWindow* ours(NativeId id);
    void configureOwn(OurWindow& w, const WindowConfig& c);
    void setDialogProperties(OurWindow& w);
    void labelOurs(Window xid);
    // Pictures.
    Window pictureXid(NativeId key);
    void pieceChanged(OurWindow& piece, const WindowConfig& c);
    void syncPicture(PictureWindow& p);
    void composePicture(PictureWindow& p);
    NativeId pieceAt(const PictureWindow& p, int xRoot, int yRoot) const;
    Window stackingSibling(NativeId id) const;
    void configure(Window xid, unsigned mask, XWindowChanges& wc);

    Visual* visual_ = nullptr;
    int depth_ = 0;
    GC gc_ = nullptr;
    bool direct32_ = false; // the visual takes 0x00RRGGBB as it is
    bool xwayland_ = false;
    Visual* argbVisual_ = nullptr; // 0xAARRGGBB, for pictures under XWayland
    Colormap argbColormap_ = 0;
    GC argbGc_ = nullptr;
    int fixesEvent_ = -1;   // the XFixes extension's first event; -1 without it
    Atom cmSelection_ = None; // _NET_WM_CM_Sn, owned by the compositing manager
    Shadow strip_; // rows of a plain window on their way to the server
    std::unordered_map<NativeId, OurWindow> ours_;
    std::map<NativeId, PictureWindow> pictures_; // by the native id of the window they are pieces of
    std::unordered_map<Window, NativeId> byXid_;   // our X windows: the window or picture they show
    NativeId nextPieceId_ = NativeId::kFirstPiece;
    std::map<Window, NativeId> dialogFrames_; // window manager frames round our dialogs
    std::unordered_map<Window, Window> taskOwner_;// task-list window -> the window it stands for
    std::map<Window, Window> taskOf_;     // owner -> its task-list window
    std::set<Window> taskWithdrawn_;      // entries a manager without icons would show
    int64_t taskCheckAt_ = -1;            // when to look whether an entry became an icon
    std::deque<BackendEvent> queue_;
    Tracker tracker_;
    std::unique_ptr<WindowSource> source_; // who says where other windows are
    Cursor cursor_ = None;
    std::map<std::vector<uint32_t>, Cursor> cursorCache_;
    int argbCursors_ = -1; // whether the server makes full-colour cursors; -1 not asked yet
    bool grabbed_ = false;
    bool keyboardGrabbed_ = false;
    // The core keyboard mapping, read at the first key and again after the
    // server says it changed.
    KeyboardMap keys_;
    bool keysLoaded_ = false;
    POINTL pointer_{};
    bool pointerKnown_ = false;
    Time lastTime_ = CurrentTime;
    // What dialogs share with the task entry: WM_CLASS and the icon.
    std::string className_;
    std::vector<long> iconData_; // _NET_WM_ICON
    std::vector<RECTL> monitors_;
    bool monitorsKnown_ = false;
    Window instanceOwner_ = 0; // owns the instance selection; goes with the connection
};

// The source of other windows for this session: the tracker, or the
// compositor's own (x11_sources.cpp).
std::unique_ptr<WindowSource> chooseWindowSource(X11Backend& be, Tracker& tracker);
// Whether the server is a Wayland compositor's XWayland (x11_sources.cpp).
bool isXWayland(Display* dpy);

// The parent of `w`; false when `w` is gone. One round trip, counted in
// `trips`.
bool parentOf(Display* dpy, Window w, Window& parent, unsigned long& trips);
// The walk up to the root: the ancestor of `w` that is a child of the root
// (a window manager's outermost frame round a client, or `w` itself when it
// has none), or the root for the root. 0 when a window on the way is gone,
// or the walk is deeper than any manager nests frames.
Window topLevelAncestor(Display* dpy, Window root, Window w, unsigned long& trips);

// Interns every atom the backend uses, in one round trip.
void internAtoms(Display* dpy, Atoms& a);
// _NET_WM_PID and WM_CLIENT_MACHINE: which process on which machine a window is.
void setProcessProperties(Display* dpy, Window w, const Atoms& atoms);
// What compositors read to draw no shadow round a window (x11_compositing.cpp).
void keepShadowsOff(Display* dpy, Window w, const Atoms& atoms);
// Reads a 32-bit property; false when it is missing or the window is gone.
bool readCardinals(Display* dpy, Window w, Atom prop, Atom type, std::vector<long>& out);

// Core protocol request codes, as errors carry them. <X11/Xproto.h> has
// them too, but its types clash with the PM API's (BOOL).
enum XRequest : unsigned char {
    kXCreateWindow = 1,
    kXChangeWindowAttributes = 2,
    kXGetWindowAttributes = 3,
    kXDestroyWindow = 4,
    kXConfigureWindow = 12,
    kXGetGeometry = 14,
    kXQueryTree = 15,
    kXChangeProperty = 18,
    kXGetProperty = 20,
    kXSendEvent = 25,
    kXTranslateCoords = 40,
    kXPutImage = 72,
};

// The error policy (x11_errors.cpp): errors of the requests that ask about
// other clients' windows, naming such a window that vanished, are expected
// and dropped; any other is counted and said once.
int onXError(Display* dpy, XErrorEvent* e);
bool isOurWindow(Window w);
// By the error's request and code; `namesOurs`: the id it names is ours.
bool expectedXError(const XErrorEvent& e, bool namesOurs);
unsigned long unexpectedErrors();
// The request of this serial restacks ours against another client's frame,
// which may be gone (BadWindow) or no longer beside ours (BadMatch): its
// errors are expected. The last few such requests are remembered.
void excuseRequest(unsigned long serial);
// Errors dropped as expected: the tests see from it that the server did
// answer with an error, which the count above cannot tell.
unsigned long droppedErrors();

// The backend of this process, or null: for the tests, which send requests
// on its connection to see what the server answers.
X11Backend* currentBackend();

} // namespace pm::x11
