// Other applications' windows: which one is active, where its frame is, and
// whether it can be seen. Everything is kept from events; the server is asked
// only when an event said that something changed.
#include "backend/x11/x11_internal.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include <algorithm>

namespace pm::x11 {

namespace {
constexpr size_t kMaxTracked = 32;
constexpr long kClientEvents = StructureNotifyMask | PropertyChangeMask;

// A frame extent as another client wrote it, cut to what X geometry can hold
// (16-bit sizes), so that no sum made from it can overflow.
long extent(long v) { return std::clamp(v, 0L, 65535L); }

// Rectangles in X coordinates, right and bottom excluded.
struct Box {
    long x0, y0, x1, y1;
};

// Cuts `cut` out of every box in `pieces`.
void subtract(std::vector<Box>& pieces, const Box& cut) {
    std::vector<Box> out;
    for (const Box& b : pieces) {
        if (cut.x1 <= b.x0 || cut.x0 >= b.x1 || cut.y1 <= b.y0 || cut.y0 >= b.y1) {
            out.push_back(b);
            continue;
        }
        if (cut.y0 > b.y0) out.push_back({b.x0, b.y0, b.x1, cut.y0});
        if (cut.y1 < b.y1) out.push_back({b.x0, cut.y1, b.x1, b.y1});
        long top = std::max(b.y0, cut.y0), bottom = std::min(b.y1, cut.y1);
        if (cut.x0 > b.x0) out.push_back({b.x0, top, cut.x0, bottom});
        if (cut.x1 < b.x1) out.push_back({cut.x1, top, b.x1, bottom});
    }
    pieces.swap(out);
}
} // namespace

void Tracker::start() {
    checkEwmh();
    reloadStacking();
}

void Tracker::checkEwmh() {
    std::vector<long> v;
    ++be_.roundTrips;
    ewmh_ = readCardinals(be_.dpy, be_.root, be_.atoms.netSupportingWmCheck, XA_WINDOW, v) &&
            !v.empty() && v[0] != 0;
    activeDirty_ = true;
}

void Tracker::reloadStacking() {
    stackingDirty_ = false;
    ++layout_;
    stacking_.clear();
    topIndex_.clear();
    Window r, parent, *children = nullptr;
    unsigned n = 0;
    ++be_.roundTrips;
    if (!XQueryTree(be_.dpy, be_.root, &r, &parent, &children, &n)) return;
    // Every window's attributes and geometry are asked for first and the
    // answers collected afterwards: one wait, however many windows there are.
    // Our own pieces are known without asking.
    xcb_connection_t* xc = XGetXCBConnection(be_.dpy);
    struct Asked {
        TopLevel known;
        bool ours = false;
        xcb_get_window_attributes_cookie_t attributes{};
        xcb_get_geometry_cookie_t geometry{};
    };
    std::vector<Asked> asked(n);
    for (unsigned i = 0; i < n; ++i) {
        asked[i].ours = be_.ourTopLevel(children[i], asked[i].known);
        if (asked[i].ours) continue;
        asked[i].known.xid = children[i];
        asked[i].attributes = xcb_get_window_attributes(xc, xcb_window_t(children[i]));
        asked[i].geometry = xcb_get_geometry(xc, xcb_drawable_t(children[i]));
    }
    if (children) XFree(children);
    ++be_.roundTrips;
    for (Asked& a : asked) {
        if (a.ours) {
            addTop(a.known);
            continue;
        }
        // A window destroyed since the tree was read answers with an error:
        // it is left out, as it would have been had it gone before.
        xcb_generic_error_t* error = nullptr;
        xcb_get_window_attributes_reply_t* attr =
            xcb_get_window_attributes_reply(xc, a.attributes, &error);
        std::free(error);
        error = nullptr;
        xcb_get_geometry_reply_t* geo = xcb_get_geometry_reply(xc, a.geometry, &error);
        std::free(error);
        if (attr && geo) {
            TopLevel& t = a.known;
            t.x = geo->x, t.y = geo->y;
            t.cx = geo->width + 2 * geo->border_width;
            t.cy = geo->height + 2 * geo->border_width;
            t.mapped = attr->map_state != XCB_MAP_STATE_UNMAPPED;
            t.overrideRedirect = attr->override_redirect;
            addTop(t);
        }
        std::free(attr);
        std::free(geo);
    }
}

void Tracker::addTop(const TopLevel& t) {
    removeTop(t.xid);
    topIndex_[t.xid] = stacking_.insert(stacking_.end(), t);
}

void Tracker::removeTop(Window w) {
    auto it = topIndex_.find(w);
    if (it == topIndex_.end()) return;
    stacking_.erase(it->second);
    topIndex_.erase(it);
}

TopLevel* Tracker::topLevel(Window w) {
    auto it = topIndex_.find(w);
    return it == topIndex_.end() ? nullptr : &*it->second;
}

Window Tracker::rootChildOf(Window w) { return topLevelAncestor(be_.dpy, be_.root, w, be_.roundTrips); }

// The application's window that holds `focus`, inside the top-level window
// `top`: the nearest with WM_STATE, as a window manager marks the windows it
// manages; `top` itself when there is none. A manager that has not (or no
// longer) said it is there may still frame windows, and the frame is not the
// application's window: its own extents say where the decorations are.
Window Tracker::clientWithin(Window focus, Window top) {
    for (Window w = focus; w && w != top;) {
        std::vector<long> state;
        ++be_.roundTrips;
        if (readCardinals(be_.dpy, w, be_.atoms.wmState, be_.atoms.wmState, state)) return w;
        Window parent;
        if (!parentOf(be_.dpy, w, parent, be_.roundTrips)) return top;
        w = parent;
    }
    return top;
}

Window Tracker::activeClient() {
    if (!ewmh_) {
        // Without a window manager that names the active window, the focus
        // tells it: its top-level ancestor (asked every time: no event says so).
        Window focus = 0;
        int revert;
        ++be_.roundTrips;
        XGetInputFocus(be_.dpy, &focus, &revert);
        if (focus == None || focus == PointerRoot || focus == be_.root) return 0;
        if (focus == focus_) return focusClient_;
        focus_ = focus;
        Window top = rootChildOf(focus);
        focusClient_ = top && !be_.isOurs(top) ? clientWithin(focus, top) : be_.isOurs(focus) ? focus : top;
        return focusClient_;
    }
    if (activeDirty_) {
        activeDirty_ = false;
        std::vector<long> v;
        ++be_.roundTrips;
        active_ = readCardinals(be_.dpy, be_.root, be_.atoms.netActiveWindow, XA_WINDOW, v) &&
                          !v.empty()
                      ? Window(v[0])
                      : 0;
        // Some desktops name the root when nothing has the focus: no window.
        if (active_ == be_.root) active_ = 0;
    }
    return active_;
}

Tracked* Tracker::track(Window client) {
    if (!client || client == be_.root || be_.isOurs(client)) return nullptr;
    auto it = tracked_.find(client);
    if (it == tracked_.end()) {
        if (tracked_.size() >= kMaxTracked) forgetOldest();
        Tracked t;
        t.client = client;
        be_.masks.listen(client, client, kClientEvents);
        t.frame = rootChildOf(client);
        if (!t.frame) { // gone already
            be_.masks.gone(client);
            return nullptr;
        }
        // The frame is listened to for each client it holds: a window
        // manager may frame a group in one.
        if (t.frame != client) be_.masks.listen(t.frame, client, StructureNotifyMask);
        it = tracked_.emplace(client, t).first;
    }
    it->second.lastUse = ++useCounter_;
    return &it->second;
}

// Forgets a window entirely, so that a new window that X gives the same id
// is tracked afresh; tells the core when the window is gone.
void Tracker::forget(Window client, std::deque<BackendEvent>* gone) {
    auto it = tracked_.find(client);
    if (it == tracked_.end()) return;
    Window frame = it->second.frame;
    tracked_.erase(it);
    if (gone) {
        be_.masks.gone(client);
        BackendEvent be;
        be.type = BackendEvent::Type::ForeignGone;
        be.window = client;
        gone->push_back(be);
    } else {
        be_.masks.release(client, client);
    }
    if (frame && frame != client) be_.masks.release(frame, client);
}

void Tracker::forgetOldest() {
    auto oldest = tracked_.begin();
    for (auto it = tracked_.begin(); it != tracked_.end(); ++it)
        if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    if (oldest != tracked_.end()) forget(oldest->first, nullptr);
}

void Tracker::refreshGeometry(Tracked& t) {
    t.geometryDirty = false;
    Window child;
    int x = 0, y = 0;
    Window r;
    int gx, gy;
    unsigned w = 0, h = 0, border, depth;
    be_.roundTrips += 2;
    if (!XGetGeometry(be_.dpy, t.client, &r, &gx, &gy, &w, &h, &border, &depth) ||
        !XTranslateCoordinates(be_.dpy, t.client, be_.root, 0, 0, &x, &y, &child)) {
        t.gone = true;
        return;
    }
    long left = 0, right = 0, top = 0, bottom = 0;
    std::vector<long> ext;
    ++be_.roundTrips;
    if (readCardinals(be_.dpy, t.client, be_.atoms.netFrameExtents, XA_CARDINAL, ext) &&
        ext.size() >= 4) {
        left = extent(ext[0]), right = extent(ext[1]), top = extent(ext[2]), bottom = extent(ext[3]);
    } else if (TopLevel* f = topLevel(t.frame); f && t.frame != t.client) {
        // No extents said: the frame window is the decorated window.
        x = f->x, y = f->y, w = unsigned(f->cx), h = unsigned(f->cy);
    }
    // Client-side decorations draw a shadow inside the window: not part of it.
    // A shadow wider than the window itself is nonsense and left out.
    ++be_.roundTrips;
    if (readCardinals(be_.dpy, t.client, be_.atoms.gtkFrameExtents, XA_CARDINAL, ext) &&
        ext.size() >= 4) {
        long l = extent(ext[0]), r = extent(ext[1]), tp = extent(ext[2]), b = extent(ext[3]);
        if (long(w) + left + right - l - r > 0 && long(h) + top + bottom - tp - b > 0)
            left -= l, right -= r, top -= tp, bottom -= b;
    }
    t.frameRect = be_.toDesktop(int(x - left), int(y - top), int(long(w) + left + right),
                                int(long(h) + top + bottom));
    t.coveredAt = 0;
}

void Tracker::refreshState(Tracked& t) {
    t.stateDirty = false;
    XWindowAttributes a;
    ++be_.roundTrips;
    if (!XGetWindowAttributes(be_.dpy, t.client, &a)) {
        t.gone = true;
        return;
    }
    t.mapped = a.map_state == IsViewable;
    t.minimized = false;
    std::vector<long> v;
    ++be_.roundTrips;
    if (readCardinals(be_.dpy, t.client, be_.atoms.wmState, be_.atoms.wmState, v) && !v.empty())
        t.minimized = v[0] == IconicState;
    ++be_.roundTrips;
    if (readCardinals(be_.dpy, t.client, be_.atoms.netWmState, XA_ATOM, v))
        for (long s : v)
            if (Atom(s) == be_.atoms.netWmStateHidden) t.minimized = true;
    char* name = nullptr;
    ++be_.roundTrips;
    if (XFetchName(be_.dpy, t.client, &name) && name) {
        t.title = name;
        XFree(name);
    }
}

bool Tracker::covered(Tracked& t) {
    if (stackingDirty_) reloadStacking();
    // Worked out again only when the stacking or a place changed: a tick
    // asks several times about a desktop that stands still.
    if (t.coveredAt == layout_ && t.coveredCy == be_.screenCy) return t.coveredSaved;
    t.coveredAt = layout_;
    t.coveredCy = be_.screenCy;
    t.coveredSaved = false;
    auto frame = topIndex_.find(t.frame);
    if (frame == topIndex_.end()) return false;
    // The rectangle in X coordinates; anything above it that is mapped and not
    // ours (our character and menus never hide a window) takes its share.
    Box rest{t.frameRect.xLeft, be_.screenCy - t.frameRect.yTop, t.frameRect.xRight,
             be_.screenCy - t.frameRect.yBottom};
    std::vector<Box> pieces{rest};
    for (auto it = std::next(frame->second); it != stacking_.end(); ++it) {
        const TopLevel& w = *it;
        if (!w.mapped || w.overrideRedirect || be_.isOurs(w.xid)) continue;
        subtract(pieces, Box{w.x, w.y, long(w.x) + w.cx, long(w.y) + w.cy});
        if (pieces.empty()) return t.coveredSaved = true;
    }
    return false;
}

NativeId Tracker::windowAbove(Window client) {
    Tracked* t = track(client);
    if (!t || t->gone) return 0;
    if (stackingDirty_) reloadStacking();
    auto frame = topIndex_.find(t->frame);
    if (frame == topIndex_.end()) return 0;
    for (auto it = std::next(frame->second); it != stacking_.end(); ++it) {
        if (!it->mapped) continue;
        if (!be_.isOurs(it->xid)) return it->xid;
        if (NativeId ours = be_.ourNative(it->xid)) return ours;
    }
    return 0;
}

Window Tracker::frameOf(Window w) const {
    if (auto t = tracked_.find(w); t != tracked_.end()) return t->second.gone ? 0 : t->second.frame;
    return topIndex_.count(w) ? w : 0;
}

bool Tracker::info(Window client, ForeignInfo& out) {
    Tracked* t = track(client);
    if (!t) return false;
    if (t->stateDirty) refreshState(*t);
    if (!t->gone && t->geometryDirty) refreshGeometry(*t);
    if (t->gone) {
        // Gone before its notice came: forgotten now, and no longer taken for
        // the active window until the window manager names another.
        be_.masks.gone(client);
        forget(client, nullptr);
        if (client == active_) active_ = 0;
        return false;
    }
    out.frame = t->frameRect;
    out.mapped = t->mapped;
    out.minimized = t->minimized;
    out.covered = t->mapped && covered(*t);
    if (out.withTitle) out.title = t->title;
    return true;
}

void Tracker::shiftFrame(Window frame, int dx, int dy) {
    for (auto& [c, t] : tracked_) {
        if (t.frame != frame || t.geometryDirty) continue;
        t.frameRect.xLeft += dx;
        t.frameRect.xRight += dx;
        t.frameRect.yBottom -= dy; // X counts down from the top
        t.frameRect.yTop -= dy;
        t.coveredAt = 0;
    }
}

void Tracker::framesMoved(Window frame, std::deque<BackendEvent>& out) {
    for (auto& [client, t] : tracked_) {
        if (t.frame != frame) continue;
        BackendEvent be;
        be.type = BackendEvent::Type::ForeignMoved;
        be.window = client;
        out.push_back(be);
    }
}

// A top-level window moved, resized or changed its place in the stack.
bool Tracker::rootConfigure(const XConfigureEvent& c, std::deque<BackendEvent>& out) {
    auto found = topIndex_.find(c.window);
    if (found == topIndex_.end()) {
        stackingDirty_ = true;
        return false;
    }
    TopLevel& moved = *found->second;
    // A frame that only moved carries its client along: shifting what is
    // known costs no query when the window is next asked.
    bool shifted = moved.cx == c.width + 2 * c.border_width &&
                   moved.cy == c.height + 2 * c.border_width;
    if (shifted) shiftFrame(c.window, c.x - moved.x, c.y - moved.y);
    // Said at once, so that what sits on the window follows in this step
    // and not at its next look; a change of stacking alone moves nothing.
    if (!shifted || c.x != moved.x || c.y != moved.y) framesMoved(c.window, out);
    moved.x = c.x, moved.y = c.y;
    moved.cx = c.width + 2 * c.border_width, moved.cy = c.height + 2 * c.border_width;
    moved.overrideRedirect = c.override_redirect;
    if (c.above == None) {
        stacking_.splice(stacking_.begin(), stacking_, found->second);
    } else if (auto below = topIndex_.find(c.above); below != topIndex_.end()) {
        stacking_.splice(std::next(below->second), stacking_, found->second);
    } else {
        stackingDirty_ = true;
    }
    return shifted;
}

void Tracker::markFrame(Window frame) {
    for (auto& [c, t] : tracked_)
        if (t.frame == frame) t.geometryDirty = true;
}

void Tracker::onProperty(const XPropertyEvent& p) {
    if (p.window == be_.root) {
        if (p.atom == be_.atoms.netActiveWindow) activeDirty_ = true;
        if (p.atom == be_.atoms.netSupportingWmCheck) {
            checkEwmh();
            if (ewmh_) be_.windowManagerArrived();
        }
        return;
    }
    auto it = tracked_.find(p.window);
    if (it == tracked_.end()) return;
    if (p.atom == be_.atoms.netFrameExtents || p.atom == be_.atoms.gtkFrameExtents)
        it->second.geometryDirty = true;
    // Only what refreshState reads: clients change other properties
    // (user time, icons, opacity) often, not least when activated.
    else if (p.atom == be_.atoms.wmState || p.atom == be_.atoms.netWmState || p.atom == XA_WM_NAME)
        it->second.stateDirty = true;
}

void Tracker::onConfigure(const XConfigureEvent& c, std::deque<BackendEvent>& out) {
    if (c.event == be_.root) {
        if (!rootConfigure(c, out)) markFrame(c.window);
        return;
    }
    // A top-level window's own notice repeats what the root's said. The
    // window manager's synthetic notice to a client tells where a move
    // put it, which the frame's notice has already said.
    if (topLevel(c.window) || (c.send_event && tracked_.count(c.window))) return;
    if (auto it = tracked_.find(c.window); it != tracked_.end()) {
        it->second.geometryDirty = true;
        BackendEvent be;
        be.type = BackendEvent::Type::ForeignMoved;
        be.window = c.window;
        out.push_back(be);
        return;
    }
    markFrame(c.window);
    framesMoved(c.window, out);
}

void Tracker::onMapping(Window w, Window parent, bool mapped) {
    if (parent == be_.root) {
        if (TopLevel* t = topLevel(w))
            t->mapped = mapped;
        else
            stackingDirty_ = true;
    }
    if (auto it = tracked_.find(w); it != tracked_.end()) {
        it->second.stateDirty = true;
        it->second.geometryDirty = true;
    }
}

void Tracker::onCreate(const XCreateWindowEvent& c, std::deque<BackendEvent>& out) {
    if (c.parent != be_.root) return;
    addTop(TopLevel{c.window, c.x, c.y, c.width + 2 * c.border_width, c.height + 2 * c.border_width, false,
                    bool(c.override_redirect)});
    // X hands out the ids of destroyed windows again: whatever was known
    // under this one belongs to a window that is gone.
    forget(c.window, &out);
}

void Tracker::onReparent(const XReparentEvent& r) {
    focus_ = 0; // the focus may have changed frames
    if (r.event == be_.root) {
        // A window that leaves the root is no top-level window any more.
        if (r.parent != be_.root)
            removeTop(r.window);
        else
            stackingDirty_ = true;
    }
    if (auto it = tracked_.find(r.window); it != tracked_.end()) {
        // Re-managed (for instance by a restarted window manager): find its new frame.
        if (it->second.frame != r.window) be_.masks.release(it->second.frame, r.window);
        it->second.frame = rootChildOf(r.window);
        if (it->second.frame && it->second.frame != r.window)
            be_.masks.listen(it->second.frame, r.window, StructureNotifyMask);
        it->second.geometryDirty = it->second.stateDirty = true;
    }
}

void Tracker::onDestroy(const XDestroyWindowEvent& d, std::deque<BackendEvent>& out) {
    if (d.event == be_.root) removeTop(d.window);
    forget(d.window, &out);
    if (d.window == active_) activeDirty_ = true;
    focus_ = 0; // an id X may hand out again
}

// A change among the root's children other than our own windows, which never
// hide another application's window.
bool Tracker::movesOthers(const XEvent& ev) const {
    Window parent = 0, w = 0;
    switch (ev.type) {
    case ConfigureNotify: parent = ev.xconfigure.event, w = ev.xconfigure.window; break;
    case MapNotify: parent = ev.xmap.event, w = ev.xmap.window; break;
    case UnmapNotify: parent = ev.xunmap.event, w = ev.xunmap.window; break;
    case CreateNotify: parent = ev.xcreatewindow.parent, w = ev.xcreatewindow.window; break;
    case ReparentNotify: parent = ev.xreparent.event, w = ev.xreparent.window; break;
    case DestroyNotify: parent = ev.xdestroywindow.event, w = ev.xdestroywindow.window; break;
    case CirculateNotify: parent = ev.xcirculate.event, w = ev.xcirculate.window; break;
    default: return false;
    }
    return parent == be_.root && !be_.isOurs(w);
}

void Tracker::handle(const XEvent& ev, std::deque<BackendEvent>& out) {
    // The root's own change of size is the screen's (the backend's), not a
    // change among its children.
    if (ev.type == ConfigureNotify && ev.xconfigure.window == be_.root) return;
    if (movesOthers(ev)) ++layout_;
    switch (ev.type) {
    case PropertyNotify: onProperty(ev.xproperty); break;
    case ConfigureNotify: onConfigure(ev.xconfigure, out); break;
    case MapNotify: onMapping(ev.xmap.window, ev.xmap.event, true); break;
    case UnmapNotify: onMapping(ev.xunmap.window, ev.xunmap.event, false); break;
    case CreateNotify: onCreate(ev.xcreatewindow, out); break;
    case ReparentNotify: onReparent(ev.xreparent); break;
    case DestroyNotify: onDestroy(ev.xdestroywindow, out); break;
    case CirculateNotify: stackingDirty_ = true; break;
    default: break;
    }
}

} // namespace pm::x11
