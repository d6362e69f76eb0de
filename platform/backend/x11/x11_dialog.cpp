// Dialog frames: managed windows that the window manager decorates. Their
// properties say what they are and whose they are; where the window manager
// really put them (it reparents them into a frame of its own, moves that
// frame, and may ignore where we asked) is read back and reported, so that a
// click lands on what is drawn under it.
#include "backend/x11/x11_internal.h"

#include <X11/Xatom.h>

#include <algorithm>

namespace pm::x11 {

void X11Backend::setDialogProperties(OurWindow& w) {
    XSetWMProtocols(dpy, w.xid, &atoms.wmDeleteWindow, 1);
    XChangeProperty(dpy, w.xid, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&atoms.netWmWindowTypeDialog), 1);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    if (!taskOf_.empty()) {
        hints.flags |= WindowGroupHint;
        hints.window_group = taskOf_.begin()->second;
    }
    XSetWMHints(dpy, w.xid, &hints);
    // A dialog frame has a title and a border, and can be moved and
    // closed; minimising or maximising it would only lose it.
    long motif[5] = {1 | 2, 4 | 32, 2 | 8, 0, 0}; // functions, decorations: move, close; border, title
    XChangeProperty(dpy, w.xid, atoms.motifWmHints, atoms.motifWmHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
    // The program's own icon; standing for the program in the task list is
    // the task entry's job, so the dialog is a transient of its group.
    if (!iconData_.empty())
        XChangeProperty(dpy, w.xid, atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(iconData_.data()), int(iconData_.size()));
    if (!taskOf_.empty()) XSetTransientForHint(dpy, w.xid, root);
}

void X11Backend::setTitle(NativeId id, const std::string& title) {
    OurWindow* w = ours(id);
    if (!w || w->kind != NativeKind::DialogFrame) return;
    XChangeProperty(dpy, w->xid, atoms.netWmName, atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    XStoreName(dpy, w->xid, title.c_str());
}

// Where the client area is on the screen and how far the window manager's
// decorations reach past it; a Configured event when that changed.
void X11Backend::reportDialog(OurWindow& w) {
    int x = 0, y = 0;
    Window child;
    ++roundTrips;
    if (!XTranslateCoordinates(dpy, w.xid, root, 0, 0, &x, &y, &child)) return;
    RECTL rect = toDesktop(x, y, w.cx, w.cy);
    RECTL decor{};
    std::vector<long> ext;
    ++roundTrips;
    if (readCardinals(dpy, w.xid, atoms.netFrameExtents, XA_CARDINAL, ext) && ext.size() >= 4) {
        auto cut = [](long v) { return LONG(std::clamp(v, 0L, 4096L)); };
        decor = RECTL{cut(ext[0]), cut(ext[3]), cut(ext[1]), cut(ext[2])};
    } else if (w.frame) {
        // No extents said: the frame window is the decorated window.
        Window r;
        int fx, fy;
        unsigned fcx, fcy, border, depth;
        ++roundTrips;
        if (XGetGeometry(dpy, w.frame, &r, &fx, &fy, &fcx, &fcy, &border, &depth)) {
            RECTL f = toDesktop(fx, fy, int(fcx + 2 * border), int(fcy + 2 * border));
            decor = RECTL{std::max<LONG>(rect.xLeft - f.xLeft, 0),
                          std::max<LONG>(rect.yBottom - f.yBottom, 0),
                          std::max<LONG>(f.xRight - rect.xRight, 0),
                          std::max<LONG>(f.yTop - rect.yTop, 0)};
        }
    }
    auto same = [](const RECTL& a, const RECTL& b) {
        return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight &&
               a.yTop == b.yTop;
    };
    if (same(rect, w.rect) && same(decor, w.decor)) return;
    w.rect = rect;
    w.decor = decor;
    BackendEvent be;
    be.type = BackendEvent::Type::Configured;
    be.window = w.id;
    be.rect = rect;
    be.decor = decor;
    queue_.push_back(be);
}

// Follows our dialogs into the window manager's frames: the own copies of
// our dialogs' notices and of their frames'; the root's copies are the
// tracker's.
void X11Backend::dialogEvent(XEvent& ev) {
    auto dialogOf = [&](Window xid) -> OurWindow* {
        auto it = byXid_.find(xid);
        if (it == byXid_.end()) return nullptr;
        OurWindow* w = ours(it->second);
        return w && w->xid == xid && w->kind == NativeKind::DialogFrame ? w : nullptr;
    };
    switch (ev.type) {
    case ConfigureNotify: {
        const XConfigureEvent& c = ev.xconfigure;
        if (c.event != c.window) return;
        if (OurWindow* w = dialogOf(c.window)) {
            reportDialog(*w);
        } else if (auto f = dialogFrames_.find(c.window); f != dialogFrames_.end()) {
            if (OurWindow* d = ours(f->second)) reportDialog(*d);
        }
        return;
    }
    case ReparentNotify: {
        const XReparentEvent& r = ev.xreparent;
        OurWindow* w = dialogOf(r.window);
        if (!w || r.event != r.window) return;
        if (w->frame) {
            masks.release(w->frame, w->xid);
            dialogFrames_.erase(w->frame);
        }
        // The frame that moves is the window manager's outermost one; back
        // on the root, the dialog has none.
        w->frame = r.parent == root ? 0 : topLevelAncestor(dpy, root, r.parent, roundTrips);
        if (w->frame) {
            masks.listen(w->frame, w->xid, StructureNotifyMask);
            dialogFrames_[w->frame] = w->id;
        }
        reportDialog(*w);
        return;
    }
    case MapNotify:
        if (OurWindow* w = dialogOf(ev.xmap.window); w && ev.xmap.event == ev.xmap.window) reportDialog(*w);
        return;
    case PropertyNotify:
        if (OurWindow* w = dialogOf(ev.xproperty.window); w && ev.xproperty.atom == atoms.netFrameExtents)
            reportDialog(*w);
        return;
    case DestroyNotify:
        if (auto f = dialogFrames_.find(ev.xdestroywindow.window); f != dialogFrames_.end()) {
            if (OurWindow* w = ours(f->second)) w->frame = 0;
            dialogFrames_.erase(f);
        }
        return;
    default:
        return;
    }
}

} // namespace pm::x11
