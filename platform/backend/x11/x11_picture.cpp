// Pictures: the pieces a window made of itself (a shaped window's regions)
// shown as one override-redirect X window, shaped with XShape to the visible
// pieces. A move is one ConfigureWindow, a repaint one PutImage, and a
// compositor sees one window: one shadow, never half of it moved.
#include "backend/x11/x11_internal.h"

#include <X11/extensions/shape.h>

#include <algorithm>

namespace pm::x11 {

namespace {
bool sameRects(const std::vector<RECTL>& a, const std::vector<RECTL>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const RECTL& p, const RECTL& q) {
               return p.xLeft == q.xLeft && p.yBottom == q.yBottom && p.xRight == q.xRight &&
                      p.yTop == q.yTop;
           });
}
void setShape(Display* dpy, Window xid, int kind, const std::vector<RECTL>& shape) {
    std::vector<XRectangle> rects;
    for (const RECTL& r : shape)
        rects.push_back(XRectangle{short(r.xLeft), short(r.yBottom),
                                   (unsigned short)(r.xRight - r.xLeft),
                                   (unsigned short)(r.yTop - r.yBottom)});
    XShapeCombineRectangles(dpy, xid, kind, 0, 0, rects.data(), int(rects.size()), ShapeSet,
                            Unsorted);
}
} // namespace

void X11Backend::setMouseThrough(NativeId id, bool through) {
    OurWindow* w = ours(id);
    if (!w || w->mouseThrough == through) return;
    w->mouseThrough = through;
    if (w->xid) { // a window of its own: no input shape at all, or the whole window
        if (through)
            setShape(dpy, w->xid, ShapeInput, {});
        else
            XShapeCombineMask(dpy, w->xid, ShapeInput, 0, 0, None, ShapeSet);
        return;
    }
    auto p = pictures_.find(w->picture);
    if (p != pictures_.end() && p->second.mapped) syncPicture(p->second);
}

Window X11Backend::pictureXid(NativeId key) {
    PictureWindow& p = pictures_[key];
    if (p.xid) return p.xid;
    XSetWindowAttributes a{};
    a.event_mask = EventMasks::kPicture;
    a.background_pixmap = None;
    a.bit_gravity = NorthWestGravity;
    a.override_redirect = True;
    unsigned long mask = CWEventMask | CWBackPixmap | CWBitGravity | CWOverrideRedirect;
    if (pictureWindowWithAlpha(a, mask, p.xid))
        p.shadow.argb = true;
    else
        p.xid = XCreateWindow(dpy, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                              mask, &a);
    if (p.xid) {
        byXid_[p.xid] = key;
        labelOurs(p.xid);
        keepShadowsOff(dpy, p.xid, atoms);
        applyCursorTo(p.xid);
    }
    return p.xid;
}

void X11Backend::pieceChanged(OurWindow& piece, const WindowConfig& c) {
    PictureWindow& p = pictures_[piece.picture];
    int cx = std::max<LONG>(c.rect.xRight - c.rect.xLeft, 1);
    int cy = std::max<LONG>(c.rect.yTop - c.rect.yBottom, 1);
    piece.cx = cx;
    piece.cy = cy;
    piece.rect = c.rect;
    piece.visible = c.visible;
    if (c.stack == Stack::Keep) return;
    // The pieces of a picture stack as one: the last word of the batch holds.
    Window sibling = c.stack == Stack::Below ? stackingSibling(c.sibling) : 0;
    if (c.stack == Stack::Below && (!sibling || sibling == p.xid)) return;
    p.stack = c.stack;
    p.sibling = sibling;
}

// The picture's pixels anew: cleared, and each visible piece asked of the
// core again. The answers come before the loop waits, and so before the
// picture is sent.
void X11Backend::composePicture(PictureWindow& p) {
    std::fill(p.shadow.px.begin(), p.shadow.px.end(), 0);
    for (NativeId id : p.pieces) {
        OurWindow* w = ours(id);
        if (!w || !w->visible) continue;
        BackendEvent be;
        be.type = BackendEvent::Type::Exposed;
        be.window = w->id;
        be.rect = RECTL{0, 0, w->cx, w->cy};
        queue_.push_back(be);
    }
}

void X11Backend::syncPicture(PictureWindow& p) {
    p.dirty = false;
    RECTL b{};
    bool any = false;
    for (NativeId id : p.pieces) {
        const OurWindow* w = ours(id);
        if (!w || !w->visible || w->rect.xLeft >= w->rect.xRight || w->rect.yBottom >= w->rect.yTop)
            continue;
        b = any ? RECTL{std::min(b.xLeft, w->rect.xLeft), std::min(b.yBottom, w->rect.yBottom),
                        std::max(b.xRight, w->rect.xRight), std::max(b.yTop, w->rect.yTop)}
                : w->rect;
        any = true;
    }
    if (!any) {
        if (p.mapped) XUnmapWindow(dpy, p.xid);
        p.mapped = false;
        p.damaged = false;
        p.stack = Stack::Keep;
        return;
    }
    Window xid = pictureXid(p.key);
    if (!xid) return;
    std::vector<RECTL> shape, input;
    for (NativeId id : p.pieces) {
        const OurWindow* w = ours(id);
        if (!w || !w->visible) continue;
        shape.push_back({w->rect.xLeft - b.xLeft, b.yTop - w->rect.yTop, w->rect.xRight - b.xLeft,
                         b.yTop - w->rect.yBottom});
        if (!w->mouseThrough) input.push_back(shape.back());
    }
    int cx = int(b.xRight - b.xLeft), cy = int(b.yTop - b.yBottom);
    bool sized = !p.shadow.image || cx != p.shadow.cx || cy != p.shadow.cy;
    bool reshaped = sized || !sameRects(shape, p.shape);
    XWindowChanges wc{};
    unsigned mask = 0;
    if (!p.mapped || b.xLeft != p.bounds.xLeft || b.yTop != p.bounds.yTop) {
        wc.x = int(b.xLeft);
        wc.y = int(screenCy - b.yTop);
        mask |= CWX | CWY;
    }
    if (sized) {
        wc.width = cx;
        wc.height = cy;
        mask |= CWWidth | CWHeight;
    }
    if (p.stack == Stack::Top || p.stack == Stack::Bottom) {
        wc.stack_mode = p.stack == Stack::Top ? Above : kXStackBelow;
        mask |= CWStackMode;
    } else if (p.stack == Stack::Below && p.sibling) {
        wc.sibling = p.sibling;
        wc.stack_mode = kXStackBelow;
        mask |= CWSibling | CWStackMode;
    }
    p.stack = Stack::Keep;
    p.bounds = b;
    if (sized) resizeShadow(p.shadow, cx, cy);
    if (reshaped) {
        composePicture(p);
        setShape(dpy, xid, ShapeBounding, shape);
        p.shape = std::move(shape);
    }
    // A piece that lets the mouse through is drawn but left out of the input
    // shape: the server then gives presses and motion over it to the window
    // under it.
    if (reshaped || !sameRects(input, p.input)) {
        setShape(dpy, xid, ShapeInput, input);
        p.input = std::move(input);
    }
    if (mask) configure(xid, mask, wc);
    if (!p.mapped) {
        XMapWindow(dpy, xid);
        p.mapped = true;
        p.damaged = false; // the exposure that follows the map paints it all
    } else if (reshaped) {
        p.damage = RECTL{0, 0, cx, cy};
        p.damaged = true;
    }
}

NativeId X11Backend::pieceAt(const PictureWindow& p, int xRoot, int yRoot) const {
    POINTL at{xRoot, screenCy - 1 - yRoot};
    for (auto it = p.pieces.rbegin(); it != p.pieces.rend(); ++it) {
        auto w = ours_.find(*it);
        if (w == ours_.end() || !w->second.visible) continue;
        const RECTL& r = w->second.rect;
        if (at.x >= r.xLeft && at.x < r.xRight && at.y >= r.yBottom && at.y < r.yTop) return *it;
    }
    return 0;
}

void X11Backend::flushPictures() {
    for (auto& [key, p] : pictures_) {
        if (!p.damaged) continue;
        p.damaged = false;
        if (!p.mapped || !p.shadow.image) continue;
        const RECTL& d = p.damage;
        putShadow(p.xid, p.shadow, int(d.xLeft), int(d.yBottom), int(d.xRight - d.xLeft),
                  int(d.yTop - d.yBottom));
    }
}

} // namespace pm::x11
