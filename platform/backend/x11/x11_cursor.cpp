// The pointer shape over our windows: full-colour cursors through the RENDER
// extension where the server has it, two colours from bitmaps otherwise.
#include "backend/x11/x11_internal.h"

#include <X11/extensions/Xrender.h>

namespace pm::x11 {

namespace {

// RENDER 0.5 is the first version that makes cursors from pictures.
bool serverHasArgbCursors(Display* dpy) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XRenderQueryExtension(dpy, &event, &error)) return false;
    if (!XRenderQueryVersion(dpy, &major, &minor)) return false;
    return major > 0 || minor >= 5;
}

// Image rows are bottom first; X wants them top first. Pels are either
// opaque or fully transparent, so premultiplying only clears the colour of
// the transparent ones.
Cursor argbCursor(Display* dpy, Window root, const CursorImage& image) {
    XRenderPictFormat* format = XRenderFindStandardFormat(dpy, PictStandardARGB32);
    if (!format) return None;
    int cx = image.cx, cy = image.cy;
    std::vector<uint32_t> pels(size_t(cx) * size_t(cy));
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) {
            uint32_t p = image.argb[size_t(cy - 1 - y) * size_t(cx) + size_t(x)];
            pels[size_t(y) * size_t(cx) + size_t(x)] = (p >> 24) >= 128 ? (p | 0xFF000000u) : 0;
        }
    XImage* ximage = XCreateImage(dpy, nullptr, 32, ZPixmap, 0, reinterpret_cast<char*>(pels.data()),
                                  unsigned(cx), unsigned(cy), 32, cx * 4);
    if (!ximage) return None;
    Pixmap pixmap = XCreatePixmap(dpy, root, unsigned(cx), unsigned(cy), 32);
    GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
    XPutImage(dpy, pixmap, gc, ximage, 0, 0, 0, 0, unsigned(cx), unsigned(cy));
    XFreeGC(dpy, gc);
    ximage->data = nullptr; // the pels belong to the vector
    XDestroyImage(ximage);
    Picture picture = XRenderCreatePicture(dpy, pixmap, format, 0, nullptr);
    Cursor c = XRenderCreateCursor(dpy, picture, unsigned(image.hotspot.x),
                                   unsigned(cy - 1 - image.hotspot.y));
    XRenderFreePicture(dpy, picture);
    XFreePixmap(dpy, pixmap);
    return c;
}

// Two colours: the light pels white, the dark ones the outline colour;
// transparency from alpha.
Cursor twoColourCursor(Display* dpy, Window root, const CursorImage& image) {
    int cx = image.cx, cy = image.cy, stride = (cx + 7) / 8;
    std::vector<char> src(size_t(stride) * size_t(cy), 0), mask(size_t(stride) * size_t(cy), 0);
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) {
            uint32_t p = image.argb[size_t(cy - 1 - y) * size_t(cx) + size_t(x)];
            if ((p >> 24) < 128) continue;
            int lum = int((p >> 16) & 0xFF) * 3 + int((p >> 8) & 0xFF) * 6 + int(p & 0xFF);
            size_t at = size_t(y) * size_t(stride) + size_t(x / 8);
            mask[at] = char(mask[at] | (1 << (x % 8)));
            if (lum >= 1280) src[at] = char(src[at] | (1 << (x % 8)));
        }
    Pixmap ps = XCreateBitmapFromData(dpy, root, src.data(), unsigned(cx), unsigned(cy));
    Pixmap pm = XCreateBitmapFromData(dpy, root, mask.data(), unsigned(cx), unsigned(cy));
    XColor fg{}, bg{};
    fg.red = fg.green = fg.blue = 0xFFFF;
    bg.red = 0x2800, bg.green = 0x1E00, bg.blue = 0x3200;
    fg.flags = bg.flags = DoRed | DoGreen | DoBlue;
    Cursor c = XCreatePixmapCursor(dpy, ps, pm, &fg, &bg, unsigned(image.hotspot.x),
                                   unsigned(cy - 1 - image.hotspot.y));
    XFreePixmap(dpy, ps);
    XFreePixmap(dpy, pm);
    return c;
}

} // namespace

void X11Backend::applyCursorTo(Window w) { XDefineCursor(dpy, w, cursor_); }

void X11Backend::setCursor(const CursorImage* image) {
    Cursor c = None;
    if (image && image->cx > 0 && image->cy > 0 &&
        image->argb.size() == size_t(image->cx) * size_t(image->cy)) {
        // Kept per image: the hands come back often.
        std::vector<uint32_t> key(image->argb);
        key.push_back(uint32_t(image->hotspot.x) << 16 | uint32_t(image->hotspot.y));
        key.push_back(uint32_t(image->cx) << 16 | uint32_t(image->cy));
        if (auto it = cursorCache_.find(key); it != cursorCache_.end()) {
            c = it->second;
        } else {
            if (argbCursors_ < 0) argbCursors_ = serverHasArgbCursors(dpy) ? 1 : 0;
            if (argbCursors_) c = argbCursor(dpy, root, *image);
            if (!c) c = twoColourCursor(dpy, root, *image);
            cursorCache_[key] = c;
        }
    }
    if (c == cursor_) return;
    cursor_ = c;
    for (auto& [xid, id] : byXid_) applyCursorTo(xid);
    if (grabbed_)
        XChangeActivePointerGrab(dpy, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                 cursor_, CurrentTime);
    XFlush(dpy);
}

} // namespace pm::x11
