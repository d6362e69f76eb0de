// Our windows on the X server: creation, batched geometry and stacking, and
// presenting software-drawn pixels.
#include "backend/x11/x11_internal.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstring>

#include <unistd.h>

namespace pm::x11 {

namespace {
constexpr long kOurEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | EnterWindowMask | LeaveWindowMask;
}

NativeId X11Backend::createWindow(NativeKind kind, const std::string& title) {
    XSetWindowAttributes a{};
    unsigned long mask = CWEventMask | CWBackPixmap | CWBitGravity;
    a.event_mask = kOurEvents;
    a.background_pixmap = None; // we paint every pixel ourselves
    a.bit_gravity = NorthWestGravity;
    if (kind == NativeKind::Plain) {
        a.override_redirect = True; // the window manager neither frames nor focuses it
        mask |= CWOverrideRedirect;
    } else {
        a.event_mask |= KeyPressMask | StructureNotifyMask | FocusChangeMask;
    }
    Window w = XCreateWindow(dpy, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                             CopyFromParent, mask, &a);
    if (!w) return 0;
    OurWindow& ow = ours_[w];
    ow.xid = w;
    ow.kind = kind;
    resizeShadow(ow, 1, 1);
    if (kind == NativeKind::DialogFrame) {
        XSetWMProtocols(dpy, w, &atoms.wmDeleteWindow, 1);
        XChangeProperty(dpy, w, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&atoms.netWmWindowTypeDialog), 1);
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = True;
        XSetWMHints(dpy, w, &hints);
        // A dialog frame has a title and a border, and can be moved and
        // closed; minimising or maximising it would only lose it.
        long motif[5] = {1 | 2, 4 | 32, 2 | 8, 0, 0}; // functions, decorations: move, close; border, title
        XChangeProperty(dpy, w, atoms.motifWmHints, atoms.motifWmHints, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(motif), 5);
        long pid = long(getpid());
        XChangeProperty(dpy, w, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
        setTitle(w, title);
    }
    applyCursorTo(w);
    return w;
}

void X11Backend::destroyWindow(NativeId id) {
    auto it = ours_.find(Window(id));
    if (it == ours_.end()) return;
    if (it->second.image) {
        it->second.image->data = nullptr;
        XDestroyImage(it->second.image);
    }
    XDestroyWindow(dpy, it->first);
    ours_.erase(it);
}

void X11Backend::setTitle(NativeId id, const std::string& title) {
    auto it = ours_.find(Window(id));
    if (it == ours_.end() || it->second.kind != NativeKind::DialogFrame) return;
    XChangeProperty(dpy, it->first, atoms.netWmName, atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    XStoreName(dpy, it->first, title.c_str());
}

void X11Backend::resizeShadow(OurWindow& w, int cx, int cy) {
    cx = std::max(cx, 1);
    cy = std::max(cy, 1);
    if (w.image && w.cx == cx && w.cy == cy) return;
    if (w.image) {
        w.image->data = nullptr;
        XDestroyImage(w.image);
        w.image = nullptr;
    }
    w.cx = cx;
    w.cy = cy;
    w.shadow.assign(size_t(cx) * size_t(cy), 0);
    w.image = XCreateImage(dpy, visual_, unsigned(depth_), ZPixmap, 0,
                           reinterpret_cast<char*>(w.shadow.data()), unsigned(cx), unsigned(cy),
                           32, cx * 4);
}

void X11Backend::applyBatch(const std::vector<WindowConfig>& changes) {
    for (const WindowConfig& c : changes) {
        auto it = ours_.find(Window(c.id));
        if (it == ours_.end()) continue;
        OurWindow& w = it->second;
        int cx = std::max<LONG>(c.rect.xRight - c.rect.xLeft, 1);
        int cy = std::max<LONG>(c.rect.yTop - c.rect.yBottom, 1);
        int x = c.rect.xLeft, y = screenCy - c.rect.yTop;
        bool moved = c.rect.xLeft != w.rect.xLeft || c.rect.yTop != w.rect.yTop;
        bool sized = cx != w.cx || cy != w.cy;
        if (sized) resizeShadow(w, cx, cy);
        if (w.kind == NativeKind::DialogFrame && sized) {
            // A dialog keeps the size its template gives it.
            XSizeHints hints{};
            hints.flags = PMinSize | PMaxSize | PPosition | USPosition;
            hints.min_width = hints.max_width = cx;
            hints.min_height = hints.max_height = cy;
            XSetWMNormalHints(dpy, w.xid, &hints);
        }
        if (moved && sized)
            XMoveResizeWindow(dpy, w.xid, x, y, unsigned(cx), unsigned(cy));
        else if (moved)
            XMoveWindow(dpy, w.xid, x, y);
        else if (sized)
            XResizeWindow(dpy, w.xid, unsigned(cx), unsigned(cy));
        w.rect = c.rect;
        switch (c.stack) {
        case Stack::Top:
            XRaiseWindow(dpy, w.xid);
            break;
        case Stack::Bottom:
            XLowerWindow(dpy, w.xid);
            break;
        case Stack::Below:
            if (ours_.count(Window(c.sibling))) {
                XWindowChanges wc{};
                wc.sibling = Window(c.sibling);
                wc.stack_mode = kXStackBelow;
                XConfigureWindow(dpy, w.xid, CWSibling | CWStackMode, &wc);
            }
            break;
        case Stack::Keep:
            break;
        }
        if (c.visible != w.visible) {
            if (c.visible)
                XMapWindow(dpy, w.xid);
            else
                XUnmapWindow(dpy, w.xid);
            w.visible = c.visible;
        }
    }
    XFlush(dpy); // the whole batch reaches the server together
}

void X11Backend::present(NativeId id, const Surface& px, const RECTL& damage) {
    auto it = ours_.find(Window(id));
    if (it == ours_.end()) return;
    OurWindow& w = it->second;
    if (px.cx != w.cx || px.cy != w.cy) resizeShadow(w, px.cx, px.cy);
    if (!w.image) return;
    LONG x0 = std::max<LONG>(damage.xLeft, 0), x1 = std::min<LONG>(damage.xRight, px.cx);
    LONG y0 = std::max<LONG>(damage.yBottom, 0), y1 = std::min<LONG>(damage.yTop, px.cy);
    if (x0 >= x1 || y0 >= y1) return;
    for (LONG y = y0; y < y1; ++y) {
        const uint32_t* src = &px.px[size_t(y) * size_t(px.cx) + size_t(x0)];
        LONG row = px.cy - 1 - y; // X counts rows from the top
        if (direct32_) {
            std::memcpy(&w.shadow[size_t(row) * size_t(w.cx) + size_t(x0)], src,
                        size_t(x1 - x0) * 4);
        } else {
            for (LONG x = x0; x < x1; ++x) {
                uint32_t c = src[x - x0];
                XColor xc{};
                xc.red = uint16_t(((c >> 16) & 0xFF) * 257);
                xc.green = uint16_t(((c >> 8) & 0xFF) * 257);
                xc.blue = uint16_t((c & 0xFF) * 257);
                unsigned long pixel = 0;
                if (visual_->c_class == TrueColor) {
                    auto scale = [](unsigned long v, unsigned long mask) {
                        unsigned shift = 0;
                        while (mask && !(mask & 1)) mask >>= 1, ++shift;
                        return ((v * mask) / 0xFFFF) << shift;
                    };
                    pixel = scale(xc.red, visual_->red_mask) | scale(xc.green, visual_->green_mask) |
                            scale(xc.blue, visual_->blue_mask);
                }
                XPutPixel(w.image, x, row, pixel);
            }
        }
    }
    if (w.visible)
        XPutImage(dpy, w.xid, gc_, w.image, x0, px.cy - y1, x0, px.cy - y1, unsigned(x1 - x0),
                  unsigned(y1 - y0));
}

void X11Backend::expose(OurWindow& w, int x, int y, int cx, int cy) {
    if (!w.image) return;
    x = std::max(x, 0);
    y = std::max(y, 0);
    cx = std::min(cx, w.cx - x);
    cy = std::min(cy, w.cy - y);
    if (cx > 0 && cy > 0) XPutImage(dpy, w.xid, gc_, w.image, x, y, x, y, unsigned(cx), unsigned(cy));
}

} // namespace pm::x11
