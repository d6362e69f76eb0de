// Connection, error handling, time and the event loop of the X11 backend.
#include "backend/x11/x11_backend.h"
#include "backend/x11/x11_internal.h"

#include "backend/scale/scale_choice.h"
#include "backend/scale/scaled_backend.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <iterator>
#include <cstdio>
#include <cstdlib>

namespace pm {
namespace x11 {
namespace {

// The server is gone (logout, crash). Nothing more can be shown or asked; the
// profile is only ever replaced by rename, so ending here cannot damage it.
int onXIOError(Display*) { _exit(3); }

X11Backend* current = nullptr;

// A request to end (kill -TERM, a hang-up at logout, Ctrl+C or Ctrl+\ in a
// terminal): answered like Close in the task list, so a save in progress
// finishes and the program shuts down in its usual order.
volatile sig_atomic_t endRequested = 0;
// The flag alone would leave a signal that comes between wait()'s look at
// it and its poll to wait out the poll's timeout (a minute or more when
// nothing is due). So the handler also writes a byte into a pipe that
// every wait polls: the wait ends at once, whenever the signal came.
int wakeRead = -1, wakeWrite = -1;
void onEndSignal(int) {
    endRequested = 1;
    if (wakeWrite >= 0) {
        int saved = errno;
        char byte = 1;
        ssize_t n = write(wakeWrite, &byte, 1); // a full pipe is awake already
        (void)n;
        errno = saved;
    }
}
void drainWake() {
    char bytes[64];
    while (wakeRead >= 0 && read(wakeRead, bytes, sizeof bytes) > 0) {
    }
}

} // namespace

bool isOurWindow(Window w) {
    return current && current->isOurs(w);
}

X11Backend* currentBackend() { return current; }

void internAtoms(Display* dpy, Atoms& a) {
    const char* names[] = {
        "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_STATE", "WM_CHANGE_STATE",
        "_NET_ACTIVE_WINDOW", "_NET_FRAME_EXTENTS", "_GTK_FRAME_EXTENTS", "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN", "_NET_SUPPORTING_WM_CHECK", "_NET_WM_NAME", "_NET_WM_ICON",
        "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE_SKIP_TASKBAR",
        "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_PID", "UTF8_STRING", "CARDINAL", "_MOTIF_WM_HINTS",
        "_NET_WM_WINDOW_TYPE_DND", "_COMPTON_SHADOW"};
    Atom* slots[] = {&a.wmProtocols, &a.wmDeleteWindow, &a.wmState, &a.wmChangeState,
                     &a.netActiveWindow, &a.netFrameExtents, &a.gtkFrameExtents, &a.netWmState,
                     &a.netWmStateHidden, &a.netSupportingWmCheck, &a.netWmName, &a.netWmIcon,
                     &a.netWmWindowType, &a.netWmWindowTypeDialog, &a.netWmStateSkipTaskbar,
                     &a.netWmStateSkipPager, &a.netWmPid, &a.utf8String, &a.cardinal,
                     &a.motifWmHints, &a.netWmWindowTypeDnd, &a.comptonShadow};
    constexpr int n = std::size(names);
    Atom atoms[n];
    XInternAtoms(dpy, const_cast<char**>(names), n, False, atoms);
    for (int i = 0; i < n; ++i) *slots[i] = atoms[i];
}

bool readCardinals(Display* dpy, Window w, Atom prop, Atom type, std::vector<long>& out) {
    out.clear();
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, prop, 0, 1024, False, type, &actual, &format, &count, &after,
                           &data) != Success)
        return false;
    bool ok = data && format == 32 && actual == type;
    if (ok) {
        const long* v = reinterpret_cast<const long*>(data);
        out.assign(v, v + count);
    }
    if (data) XFree(data);
    return ok;
}

bool parentOf(Display* dpy, Window w, Window& parent, unsigned long& trips) {
    Window r, *kids = nullptr;
    unsigned n = 0;
    parent = 0;
    ++trips;
    if (!XQueryTree(dpy, w, &r, &parent, &kids, &n)) return false;
    if (kids) XFree(kids);
    return true;
}

Window topLevelAncestor(Display* dpy, Window root, Window w, unsigned long& trips) {
    for (int depth = 0; depth < 16 && w; ++depth) {
        Window parent;
        if (!parentOf(dpy, w, parent, trips)) return 0;
        if (parent == root || parent == 0) return w;
        w = parent;
    }
    return 0;
}

X11Backend::X11Backend(Display* d) : dpy(d), tracker_(*this) {
    screen = DefaultScreen(dpy);
    root = RootWindow(dpy, screen);
    visual_ = DefaultVisual(dpy, screen);
    depth_ = DefaultDepth(dpy, screen);
    screenCx = DisplayWidth(dpy, screen);
    screenCy = DisplayHeight(dpy, screen);
    gc_ = XCreateGC(dpy, root, 0, nullptr);
    direct32_ = visual_->c_class == TrueColor && depth_ >= 24 && visual_->red_mask == 0xFF0000 &&
                visual_->green_mask == 0xFF00 && visual_->blue_mask == 0xFF;
    internAtoms(dpy, atoms);
    setUpTransparency();
    watchCompositor();
    routeEvents();
    masks.attach(dpy);
    masks.listen(root, root, PropertyChangeMask | SubstructureNotifyMask | StructureNotifyMask);
    tracker_.start();
    source_ = chooseWindowSource(*this, tracker_);
    source_->setOwnWindows([this](NativeId id) { return id.isXWindow() && isOurs(id.xWindow()); });
    current = this;
}

X11Backend::~X11Backend() {
    if (current == this) current = nullptr;
    for (auto& [id, w] : ours_)
        if (w.xid) XDestroyWindow(dpy, w.xid);
    for (auto& [key, p] : pictures_) {
        freeShadow(p.shadow);
        if (p.xid) XDestroyWindow(dpy, p.xid);
    }
    freeShadow(strip_);
    for (auto& [task, owner] : taskOwner_) XDestroyWindow(dpy, task);
    for (auto& [key, c] : cursorCache_) XFreeCursor(dpy, c);
    if (gc_) XFreeGC(dpy, gc_);
    tearDownTransparency();
    XCloseDisplay(dpy);
}

SIZEL X11Backend::screenSize() { return SIZEL{screenCx, screenCy}; }

int64_t X11Backend::now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool X11Backend::pollEvent(BackendEvent& ev) {
    if (endRequested) {
        endRequested = 0;
        BackendEvent close;
        close.type = BackendEvent::Type::Quit;
        if (!taskOf_.empty()) {
            close.type = BackendEvent::Type::CloseRequest;
            close.window = taskOf_.begin()->first;
        }
        queue_.push_back(close);
    }
    if (taskCheckAt_ >= 0 && now() >= taskCheckAt_) checkTaskEntries();
    while (queue_.empty() && XPending(dpy) > 0) {
        XEvent xev;
        XNextEvent(dpy, &xev);
        translate(xev);
    }
    if (queue_.empty()) return false;
    ev = queue_.front();
    queue_.pop_front();
    return true;
}

bool X11Backend::wait(int64_t deadline) {
    if (endRequested || !queue_.empty() || XPending(dpy) > 0) return true;
    flushPictures();
    XFlush(dpy);
    int timeout = -1;
    if (deadline >= 0) {
        int64_t left = deadline - now();
        timeout = left <= 0 ? 0 : left > 1000000 ? 1000000 : int(left);
    }
    // The window source's sockets are waited on together with the display
    // and the signals' pipe (last, so that the source's stay where it put
    // them).
    std::vector<pollfd> fds{{ConnectionNumber(dpy), POLLIN, 0}};
    source_->watch(fds);
    if (wakeRead >= 0) fds.push_back({wakeRead, POLLIN, 0});
    for (int64_t due : {source_->deadline(), taskCheckAt_}) {
        if (due < 0) continue;
        int64_t left = std::max<int64_t>(0, due - now());
        if (timeout < 0 || left < timeout) timeout = int(std::min<int64_t>(left, 1000000));
    }
    int r = poll(fds.data(), fds.size(), timeout);
    // A hang-up shows as readable; the next read finds the end and ends us.
    if (r > 0 && fds[0].revents) XPending(dpy);
    if (wakeRead >= 0) {
        if (fds.back().revents) drainWake(); // the flag says what it was
        fds.pop_back();
    }
    source_->dispatch(fds, now(), queue_);
    return true;
}

NativeId X11Backend::nativeOf(Window w) const {
    if (auto t = taskOwner_.find(w); t != taskOwner_.end()) return t->second;
    return w;
}

NativeId X11Backend::activeWindow() {
    NativeId active = source_->activeWindow();
    return active.isXWindow() ? nativeOf(active.xWindow()) : active;
}

bool X11Backend::foreignInfo(NativeId id, ForeignInfo& info) {
    // Ours (a piece of a picture has no X window of its own).
    if (id == 0 || ours_.count(id) || (id.isXWindow() && isOurs(id.xWindow()))) return false;
    return source_->foreignInfo(id, info);
}

NativeId X11Backend::windowAbove(NativeId id) {
    if (id == 0 || ours_.count(id)) return 0;
    return source_->windowAbove(id);
}

// Who hears which event, in the order listed. X sends a notice once for
// each window that selected it: the window's own copy (event == window) and
// its parent's (event == the parent; the root's for top-level windows), so
// the same change often arrives twice. Every owner on an event's list gets
// every copy and takes what concerns it, as its comment says; none depends
// on an earlier one having passed an event on or held it back.
void X11Backend::routeEvents() {
    auto on = [this](int type, std::initializer_list<Route> owners) {
        if (type >= 0 && size_t(type) < kEventTypes) routes_[type] = owners;
    };
    // countEcho: our windows' moves read back, for the benchmarks.
    // screenEvent: the root's own copy, the screen's new size.
    // dialogEvent: our dialogs' own copies and their frames'.
    // trackerEvent: the root's copies (the stacking) and the copies of
    // other applications' windows and their frames.
    on(ConfigureNotify, {&X11Backend::countEcho, &X11Backend::screenEvent, &X11Backend::dialogEvent,
                         &X11Backend::trackerEvent});
    // taskEntryEvent: the entry's own copy (the root's comes only while no
    // manager has framed it, and would ask twice).
    on(MapNotify, {&X11Backend::dialogEvent, &X11Backend::trackerEvent, &X11Backend::taskEntryEvent});
    on(ReparentNotify, {&X11Backend::dialogEvent, &X11Backend::trackerEvent});
    // maskEvent first: what was selected on a destroyed window is let go
    // before the others give back their shares of it.
    on(DestroyNotify, {&X11Backend::maskEvent, &X11Backend::dialogEvent, &X11Backend::trackerEvent});
    on(PropertyNotify, {&X11Backend::dialogEvent, &X11Backend::trackerEvent});
    on(UnmapNotify, {&X11Backend::trackerEvent});
    on(CreateNotify, {&X11Backend::trackerEvent});
    on(CirculateNotify, {&X11Backend::trackerEvent});
    // Our windows' own.
    on(Expose, {&X11Backend::exposeEvent});
    on(MotionNotify, {&X11Backend::pointerEvent});
    on(ButtonPress, {&X11Backend::pointerEvent});
    on(ButtonRelease, {&X11Backend::pointerEvent});
    on(EnterNotify, {&X11Backend::crossingEvent});
    on(LeaveNotify, {&X11Backend::crossingEvent});
    on(KeyPress, {&X11Backend::keyPressEvent});
    on(ClientMessage, {&X11Backend::closeEvent});
    on(SelectionRequest, {&X11Backend::selectionEvent});
    on(MappingNotify, {&X11Backend::keymapEvent});
    if (fixesEvent_ >= 0) on(fixesEvent_ + XFixesSelectionNotify, {&X11Backend::compositorEvent});
}

void X11Backend::translate(XEvent& ev) {
    if (ev.type < 0 || size_t(ev.type) >= kEventTypes) return;
    for (Route owner : routes_[ev.type]) (this->*owner)(ev);
}

void X11Backend::countEcho(XEvent& ev) {
    if (isOurs(ev.xconfigure.window)) ++echoes;
}

void X11Backend::maskEvent(XEvent& ev) {
    const XDestroyWindowEvent& d = ev.xdestroywindow;
    if (d.event == d.window) masks.gone(d.window);
}

void X11Backend::screenEvent(XEvent& ev) {
    if (ev.xconfigure.window == root) screenChanged(ev.xconfigure);
}

void X11Backend::trackerEvent(XEvent& ev) { tracker_.handle(ev, queue_); }

void X11Backend::keymapEvent(XEvent& ev) {
    if (ev.xmapping.request != MappingPointer) keysLoaded_ = false;
}

void X11Backend::exposeEvent(XEvent& ev) {
    expose(ev.xexpose.window, ev.xexpose.x, ev.xexpose.y, ev.xexpose.width, ev.xexpose.height);
}

void X11Backend::pointerEvent(XEvent& ev) {
    if (ev.type == MotionNotify) {
        mouseEvent(BackendEvent::Type::PointerMove, ev.xmotion.window, ev.xmotion.x_root,
                   ev.xmotion.y_root, 0);
        lastTime_ = ev.xmotion.time;
        return;
    }
    lastTime_ = ev.xbutton.time;
    // X numbers the middle button 2 and the right one 3; PM the other way round.
    if (ev.xbutton.button >= 1 && ev.xbutton.button <= 3)
        mouseEvent(ev.type == ButtonPress ? BackendEvent::Type::ButtonDown : BackendEvent::Type::ButtonUp,
                   ev.xbutton.window, ev.xbutton.x_root, ev.xbutton.y_root,
                   ev.xbutton.button == 1 ? 1 : ev.xbutton.button == 3 ? 2 : 3);
}

void X11Backend::crossingEvent(XEvent& ev) {
    if (ev.type == EnterNotify) {
        pointer_ = {ev.xcrossing.x_root, screenCy - 1 - ev.xcrossing.y_root};
        pointerKnown_ = true;
        return;
    }
    // Off our windows we hear nothing more of the pointer until asked.
    pointerKnown_ = grabbed_;
}

void X11Backend::keyPressEvent(XEvent& ev) {
    lastTime_ = ev.xkey.time;
    keyEvent(ev.xkey);
}

void X11Backend::closeEvent(XEvent& ev) {
    if (ev.xclient.message_type != atoms.wmProtocols || Atom(ev.xclient.data.l[0]) != atoms.wmDeleteWindow)
        return;
    BackendEvent be;
    be.type = BackendEvent::Type::CloseRequest;
    be.window = nativeOf(ev.xclient.window);
    queue_.push_back(be);
}

void X11Backend::taskEntryEvent(XEvent& ev) {
    if (ev.xmap.event == ev.xmap.window && taskOwner_.count(ev.xmap.window)) taskEntryMapped(ev.xmap.window);
}

void X11Backend::selectionEvent(XEvent& ev) { refuseSelection(ev.xselectionrequest); }

void X11Backend::mouseEvent(BackendEvent::Type type, Window w, int xRoot, int yRoot, int button) {
    BackendEvent be;
    be.type = type;
    be.pos = {xRoot, screenCy - 1 - yRoot};
    be.button = button;
    be.window = 0;
    if (auto it = byXid_.find(w); it != byXid_.end()) {
        auto p = pictures_.find(it->second);
        be.window = p != pictures_.end() && p->second.xid == w ? pieceAt(p->second, xRoot, yRoot)
                                                                 : it->second;
    }
    pointer_ = be.pos;
    pointerKnown_ = true;
    queue_.push_back(be);
}

POINTL X11Backend::pointerPos() {
    if (!pointerKnown_) {
        Window r, c;
        int rx = 0, ry = 0, wx, wy;
        unsigned mask;
        ++roundTrips;
        if (XQueryPointer(dpy, root, &r, &c, &rx, &ry, &wx, &wy, &mask)) {
            pointer_ = {rx, screenCy - 1 - ry};
            pointerKnown_ = true;
        }
    }
    return pointer_;
}

void X11Backend::setPointerPos(POINTL pos) {
    XWarpPointer(dpy, None, root, 0, 0, 0, 0, pos.x, screenCy - 1 - pos.y);
    pointer_ = pos;
    pointerKnown_ = true;
}

} // namespace x11

X11Stats x11Stats() {
    X11Stats s;
    if (x11::current) {
        s.requests = XNextRequest(x11::current->dpy) - 1;
        s.roundTrips = x11::current->roundTrips;
        s.trackedWindows = x11::current->trackedCount();
        s.echoes = x11::current->echoes;
    }
    s.unexpectedErrors = x11::unexpectedErrors();
    return s;
}

std::shared_ptr<Backend> createX11Backend() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return nullptr;
    XSetErrorHandler(x11::onXError);
    XSetIOErrorHandler(x11::onXIOError);
    if (x11::wakeRead < 0) {
        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) x11::wakeRead = fds[0], x11::wakeWrite = fds[1];
    }
    struct sigaction sa {};
    sa.sa_handler = x11::onEndSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaction(sig, &sa, nullptr);
    // The factor is read before the backend takes the connection over; the
    // resource string belongs to the display and goes with it.
    int factor = scaleFromEnvironment(XResourceManagerString(dpy));
    return scaleBackend(std::make_shared<x11::X11Backend>(dpy), factor);
}

} // namespace pm
