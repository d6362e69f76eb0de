// Our windows on the X server: creation, batched geometry and stacking, and
// presenting software-drawn pixels. Pieces of a picture are handed to the
// picture code (x11_picture.cpp); dialog frames' own concerns live in
// x11_dialog.cpp.
#include "backend/x11/x11_internal.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstring>

namespace pm::x11 {

OurWindow* X11Backend::ours(NativeId id) {
    auto it = ours_.find(id);
    return it == ours_.end() ? nullptr : &it->second;
}

NativeId X11Backend::createWindow(NativeKind kind, const std::string& title, NativeId picture) {
    if (picture && kind == NativeKind::Plain && ours_.count(picture)) {
        // A piece: no X window of its own.
        OurWindow& w = ours_[nextPieceId_];
        w.id = nextPieceId_++;
        w.picture = picture;
        PictureWindow& p = pictures_[picture];
        p.key = picture;
        p.pieces.push_back(w.id);
        return w.id;
    }
    XSetWindowAttributes a{};
    unsigned long mask = CWEventMask | CWBackPixmap | CWBitGravity;
    a.event_mask = kind == NativeKind::Plain ? EventMasks::kPlain : EventMasks::kDialog;
    a.background_pixmap = None; // we paint every pixel ourselves
    a.bit_gravity = NorthWestGravity;
    if (kind == NativeKind::Plain) {
        a.override_redirect = True; // the window manager neither frames nor focuses it
        mask |= CWOverrideRedirect;
    }
    Window xid = XCreateWindow(dpy, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                               CopyFromParent, mask, &a);
    if (!xid) return 0;
    OurWindow& w = ours_[xid];
    w.id = xid;
    w.xid = xid;
    w.kind = kind;
    byXid_[xid] = xid;
    labelOurs(xid);
    if (kind == NativeKind::DialogFrame) {
        setDialogProperties(w);
        setTitle(xid, title);
    }
    applyCursorTo(xid);
    return xid;
}

// Every window of ours says whose it is: the process, its machine and the
// program's class, by which desktops and compositors' rules know it.
void X11Backend::labelOurs(Window xid) {
    setProcessProperties(dpy, xid, atoms);
    if (className_.empty()) return;
    std::string cls = className_ + '\0' + className_ + '\0';
    XChangeProperty(dpy, xid, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(cls.data()), int(cls.size()));
}

void X11Backend::destroyWindow(NativeId id) {
    auto it = ours_.find(id);
    if (it == ours_.end()) return;
    OurWindow& w = it->second;
    if (w.xid) {
        XDestroyWindow(dpy, w.xid);
        byXid_.erase(w.xid);
    }
    if (w.frame) {
        masks.release(w.frame, w.xid);
        dialogFrames_.erase(w.frame);
    }
    if (w.picture) {
        if (auto p = pictures_.find(w.picture); p != pictures_.end()) {
            std::erase(p->second.pieces, id);
            p->second.dirty = true;
            syncPicture(p->second);
        }
    }
    // A picture goes with the window whose pieces it shows.
    if (auto p = pictures_.find(id); p != pictures_.end()) {
        freeShadow(p->second.shadow);
        if (p->second.xid) {
            XDestroyWindow(dpy, p->second.xid);
            byXid_.erase(p->second.xid);
        }
        for (NativeId piece : p->second.pieces)
            if (OurWindow* o = ours(piece)) o->picture = 0;
        pictures_.erase(p);
    }
    ours_.erase(it);
}

void X11Backend::resizeShadow(Shadow& s, int cx, int cy) {
    cx = std::max(cx, 1);
    cy = std::max(cy, 1);
    if (s.image && s.cx == cx && s.cy == cy) return;
    freeShadow(s);
    s.cx = cx;
    s.cy = cy;
    s.px.assign(size_t(cx) * size_t(cy), 0);
    s.image = XCreateImage(dpy, s.argb ? argbVisual_ : visual_, s.argb ? 32u : unsigned(depth_), ZPixmap, 0,
                           reinterpret_cast<char*>(s.px.data()), unsigned(cx), unsigned(cy), 32,
                           cx * 4);
}

void X11Backend::freeShadow(Shadow& s) {
    if (s.image) {
        s.image->data = nullptr; // the pixels belong to `px`
        XDestroyImage(s.image);
        s.image = nullptr;
    }
}

bool X11Backend::ourTopLevel(Window xid, TopLevel& out) const {
    auto it = byXid_.find(xid);
    if (it == byXid_.end()) return false;
    if (auto p = pictures_.find(it->second); p != pictures_.end() && p->second.xid == xid) {
        const PictureWindow& pic = p->second;
        out = TopLevel{xid, int(pic.bounds.xLeft), int(screenCy - pic.bounds.yTop),
                       pic.shadow.cx, pic.shadow.cy, pic.mapped, true};
        return true;
    }
    auto o = ours_.find(it->second);
    if (o == ours_.end() || o->second.kind != NativeKind::Plain) return false;
    const OurWindow& w = o->second;
    out = TopLevel{xid, int(w.rect.xLeft), int(screenCy - w.rect.yTop), w.cx, w.cy, w.visible, true};
    return true;
}

// Where a window goes in the stack when placed below `id`: its own X window,
// the window of the picture it is a piece of, the frame of a dialog of ours,
// or another's frame.
Window X11Backend::stackingSibling(NativeId id) const {
    auto it = ours_.find(id);
    if (it == ours_.end()) {
        // Another application's window, stacked against by its frame; only
        // the tracker knows frames (a compositor stacks its windows itself).
        return id.isXWindow() && !isOurs(id.xWindow()) ? tracker_.frameOf(id.xWindow()) : 0;
    }
    if (it->second.picture) {
        auto p = pictures_.find(it->second.picture);
        return p == pictures_.end() ? 0 : p->second.xid;
    }
    if (auto p = pictures_.find(id); p != pictures_.end() && p->second.mapped) return p->second.xid;
    return it->second.frame ? it->second.frame : it->second.xid;
}

// One request for a move, a new size and a restack together. Stacked
// against a window the window manager may have framed since (another
// application's, or a dialog of ours whose new parent we have not yet
// heard of), or one that may be gone, the restack goes in a request of its
// own that may fail: the move must not fail with it.
void X11Backend::configure(Window xid, unsigned mask, XWindowChanges& wc) {
    TopLevel unmanaged;
    if (!(mask & CWSibling) || ourTopLevel(wc.sibling, unmanaged)) {
        XConfigureWindow(dpy, xid, mask, &wc);
        return;
    }
    const unsigned stacking = CWSibling | CWStackMode;
    if (mask & ~stacking) XConfigureWindow(dpy, xid, mask & ~stacking, &wc);
    excuseRequest(NextRequest(dpy));
    XConfigureWindow(dpy, xid, stacking, &wc);
}

void X11Backend::configureOwn(OurWindow& w, const WindowConfig& c) {
    int cx = std::max<LONG>(c.rect.xRight - c.rect.xLeft, 1);
    int cy = std::max<LONG>(c.rect.yTop - c.rect.yBottom, 1);
    bool sized = cx != w.cx || cy != w.cy;
    w.cx = cx;
    w.cy = cy;
    if (w.kind == NativeKind::DialogFrame && sized) {
        // A dialog keeps the size its template gives it.
        XSizeHints hints{};
        hints.flags = PMinSize | PMaxSize | PPosition | USPosition;
        hints.min_width = hints.max_width = cx;
        hints.min_height = hints.max_height = cy;
        XSetWMNormalHints(dpy, w.xid, &hints);
    }
    XWindowChanges wc{};
    unsigned mask = 0;
    if (c.rect.xLeft != w.rect.xLeft || c.rect.yTop != w.rect.yTop) {
        // A managed window is placed by its frame's top-left corner.
        wc.x = int(c.rect.xLeft - w.decor.xLeft);
        wc.y = int(screenCy - c.rect.yTop - w.decor.yTop);
        mask |= CWX | CWY;
    }
    if (sized) {
        wc.width = cx;
        wc.height = cy;
        mask |= CWWidth | CWHeight;
    }
    if (c.stack == Stack::Top) {
        wc.stack_mode = Above;
        mask |= CWStackMode;
    } else if (c.stack == Stack::Bottom) {
        wc.stack_mode = kXStackBelow; // with no sibling: the bottom of the stack
        mask |= CWStackMode;
    } else if (c.stack == Stack::Below) {
        if (Window sib = stackingSibling(c.sibling); sib && sib != w.xid) {
            wc.sibling = sib;
            wc.stack_mode = kXStackBelow;
            mask |= CWSibling | CWStackMode;
        }
    }
    // Move, size and restack in one request.
    if (mask) configure(w.xid, mask, wc);
    w.rect = c.rect;
    if (c.visible != w.visible) {
        if (c.visible)
            XMapWindow(dpy, w.xid);
        else
            XUnmapWindow(dpy, w.xid);
        w.visible = c.visible;
    }
}

void X11Backend::applyBatch(const std::vector<WindowConfig>& changes) {
    std::vector<PictureWindow*> touched;
    for (const WindowConfig& c : changes) {
        OurWindow* w = ours(c.id);
        if (!w) continue;
        if (!w->picture) {
            configureOwn(*w, c);
            continue;
        }
        auto p = pictures_.find(w->picture);
        if (p == pictures_.end()) continue;
        pieceChanged(*w, c);
        if (!p->second.dirty) touched.push_back(&p->second);
        p->second.dirty = true;
    }
    for (PictureWindow* p : touched) syncPicture(*p);
    XFlush(dpy); // the whole batch reaches the server together
}

// Converts the damaged part of `px` (window coordinates, row 0 at the
// bottom) into `dst` at (dx, dy), X coordinates.
void X11Backend::toServerPixels(const Surface& px, const RECTL& damage, Shadow& dst, int dx,
                                int dy) {
    for (LONG y = damage.yBottom; y < damage.yTop; ++y) {
        const uint32_t* src = &px.px[size_t(y) * size_t(px.cx) + size_t(damage.xLeft)];
        LONG row = dy + (px.cy - 1 - y); // X counts rows from the top
        LONG x0 = dx + damage.xLeft;
        if (row < 0 || row >= dst.cy) continue;
        LONG n = std::min<LONG>(damage.xRight - damage.xLeft, dst.cx - x0);
        if (x0 < 0 || n <= 0) continue;
        if (dst.argb) { // opaque where drawn
            uint32_t* to = &dst.px[size_t(row) * size_t(dst.cx) + size_t(x0)];
            for (LONG x = 0; x < n; ++x) to[x] = src[x] | 0xFF000000u;
            continue;
        }
        if (direct32_) {
            std::memcpy(&dst.px[size_t(row) * size_t(dst.cx) + size_t(x0)], src, size_t(n) * 4);
            continue;
        }
        for (LONG x = 0; x < n; ++x) {
            uint32_t c = src[x];
            unsigned long pixel = 0;
            if (visual_->c_class == TrueColor) {
                auto scale = [](unsigned long v, unsigned long mask) {
                    unsigned shift = 0;
                    while (mask && !(mask & 1)) mask >>= 1, ++shift;
                    return ((v * mask) / 0xFF) << shift;
                };
                pixel = scale((c >> 16) & 0xFF, visual_->red_mask) |
                        scale((c >> 8) & 0xFF, visual_->green_mask) |
                        scale(c & 0xFF, visual_->blue_mask);
            }
            XPutPixel(dst.image, int(x0 + x), int(row), pixel);
        }
    }
}

void X11Backend::present(NativeId id, const Surface& px, const RECTL& damage) {
    OurWindow* w = ours(id);
    if (!w) return;
    RECTL d{std::max<LONG>(damage.xLeft, 0), std::max<LONG>(damage.yBottom, 0),
            std::min<LONG>(damage.xRight, px.cx), std::min<LONG>(damage.yTop, px.cy)};
    if (d.xLeft >= d.xRight || d.yBottom >= d.yTop) return;
    if (!w->picture) {
        if (w->visible) putPixels(w->xid, px, d);
        return;
    }
    // Into the picture's pixels; sent with the picture's other changes when
    // the loop next waits. A piece not shown is asked for again when its
    // picture takes its shape.
    auto p = pictures_.find(w->picture);
    if (p == pictures_.end() || !p->second.mapped || !p->second.shadow.image || !w->visible) return;
    PictureWindow& pic = p->second;
    int dx = int(w->rect.xLeft - pic.bounds.xLeft), dy = int(pic.bounds.yTop - w->rect.yTop);
    toServerPixels(px, d, pic.shadow, dx, dy);
    RECTL r{dx + d.xLeft, dy + (px.cy - d.yTop), dx + d.xRight, dy + (px.cy - d.yBottom)};
    pic.damage = pic.damaged ? RECTL{std::min(pic.damage.xLeft, r.xLeft),
                                     std::min(pic.damage.yBottom, r.yBottom),
                                     std::max(pic.damage.xRight, r.xRight),
                                     std::max(pic.damage.yTop, r.yTop)}
                             : r;
    pic.damaged = true;
}

// The core's rows run bottom-up and the server's top-down, so they are
// turned over through a strip of a few rows; the strip is exactly as wide as
// the damage, which Xlib sends straight from it.
void X11Backend::putPixels(Window xid, const Surface& px, const RECTL& d) {
    constexpr LONG kStripBytes = 8 * 1024;
    LONG cx = d.xRight - d.xLeft;
    LONG rowsEach = std::max<LONG>(1, kStripBytes / (cx * 4));
    for (LONG top = d.yTop; top > d.yBottom;) {
        LONG rows = std::min(rowsEach, top - d.yBottom);
        resizeShadow(strip_, int(cx), int(rows));
        if (!strip_.image) return;
        toServerPixels(px, RECTL{d.xLeft, top - rows, d.xRight, top}, strip_, int(-d.xLeft),
                       int(top - px.cy));
        XPutImage(dpy, xid, gc_, strip_.image, 0, 0, int(d.xLeft), int(px.cy - top),
                  unsigned(cx), unsigned(rows));
        top -= rows;
    }
}

// Xlib sends whole rows of an image straight from it, but copies a narrower
// rectangle: into its output buffer when there is room, else into a scratch
// buffer that it keeps, as large as the largest such rectangle ever sent
// (150 kB after a dialog). So a rectangle larger than a little goes as whole
// rows, a few more bytes instead of that buffer.
void X11Backend::putShadow(Window xid, const Shadow& s, int x, int y, int cx, int cy) {
    constexpr size_t kCopiedAtMost = 8192;
    if (cx < s.cx && size_t(cx) * size_t(cy) * 4 > kCopiedAtMost) {
        x = 0;
        cx = s.cx;
    }
    XPutImage(dpy, xid, gcFor(s), s.image, x, y, x, y, unsigned(cx), unsigned(cy));
}

void X11Backend::expose(Window xid, int x, int y, int cx, int cy) {
    auto it = byXid_.find(xid);
    if (it == byXid_.end()) return;
    if (auto p = pictures_.find(it->second); p != pictures_.end() && p->second.xid == xid) {
        const Shadow& s = p->second.shadow;
        if (!s.image) return;
        x = std::max(x, 0);
        y = std::max(y, 0);
        cx = std::min(cx, s.cx - x);
        cy = std::min(cy, s.cy - y);
        if (cx > 0 && cy > 0) putShadow(xid, s, x, y, cx, cy);
        return;
    }
    // A plain window's pixels are the core's: it presents them again.
    OurWindow* w = ours(it->second);
    if (!w || w->picture) return;
    BackendEvent be;
    be.type = BackendEvent::Type::Exposed;
    be.window = w->id;
    be.rect = RECTL{x, w->cy - (y + cy), x + cx, w->cy - y};
    queue_.push_back(be);
}

void EventMasks::listen(Window w, Window holder, long mask) {
    long before = selected(w);
    shares_[w][holder] |= mask;
    if (selected(w) != before) send(w);
}

void EventMasks::release(Window w, Window holder) {
    auto it = shares_.find(w);
    if (it == shares_.end() || !it->second.erase(holder)) return;
    send(w);
    if (it->second.empty()) shares_.erase(it);
}

void EventMasks::gone(Window w) { shares_.erase(w); }

long EventMasks::selected(Window w) const {
    long mask = 0;
    if (auto it = shares_.find(w); it != shares_.end())
        for (const auto& [holder, m] : it->second) mask |= m;
    return mask;
}

void EventMasks::send(Window w) { XSelectInput(dpy_, w, selected(w)); }

} // namespace pm::x11
