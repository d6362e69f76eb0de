// Pictures under XWayland. Wayland compositors show an X window as the
// rectangle of its pixels, and not all of them apply the X shape to it (sway
// does not): a character in a black box. There the picture windows get a
// visual with alpha, transparent outside the pieces, and keep their shape
// for input and for the compositors that do apply it. On an X server of its
// own the desktop is left as it always was.
#include "backend/x11/x11_internal.h"

#include <X11/Xutil.h>

namespace pm::x11 {

void X11Backend::setUpTransparency() {
    xwayland_ = isXWayland(dpy);
    if (!xwayland_) return;
    XVisualInfo vi{};
    if (!XMatchVisualInfo(dpy, screen, 32, TrueColor, &vi) || vi.red_mask != 0xFF0000 ||
        vi.green_mask != 0xFF00 || vi.blue_mask != 0xFF)
        return;
    argbColormap_ = XCreateColormap(dpy, root, vi.visual, AllocNone);
    Pixmap probe = XCreatePixmap(dpy, root, 1, 1, 32);
    argbGc_ = XCreateGC(dpy, probe, 0, nullptr);
    XFreePixmap(dpy, probe);
    argbVisual_ = vi.visual;
}

void X11Backend::tearDownTransparency() {
    if (argbGc_) XFreeGC(dpy, argbGc_);
    if (argbColormap_) XFreeColormap(dpy, argbColormap_);
    argbGc_ = nullptr, argbColormap_ = 0, argbVisual_ = nullptr;
}

bool X11Backend::pictureWindowWithAlpha(XSetWindowAttributes& a, unsigned long& mask, Window& out) {
    if (!argbVisual_) return false;
    a.colormap = argbColormap_;
    a.border_pixel = 0;
    out = XCreateWindow(dpy, root, 0, 0, 1, 1, 0, 32, InputOutput, argbVisual_,
                        mask | CWColormap | CWBorderPixel, &a);
    return true;
}

} // namespace pm::x11
