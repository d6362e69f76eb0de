// xshot: writes the whole X screen as a PNG, for the demo and for looking at
// what the user sees.  Usage: xshot FILE.png   (uses $DISPLAY)
#include "common/png.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: xshot FILE.png\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "xshot: cannot open the display\n");
        return 1;
    }
    int scr = DefaultScreen(dpy);
    int cx = DisplayWidth(dpy, scr), cy = DisplayHeight(dpy, scr);
    XImage* img = XGetImage(dpy, RootWindow(dpy, scr), 0, 0, unsigned(cx), unsigned(cy), AllPlanes, ZPixmap);
    if (!img) return 1;
    pm::Surface s(cx, cy);
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) s.at(x, cy - 1 - y) = uint32_t(XGetPixel(img, x, y) & 0xFFFFFF);
    XDestroyImage(img);
    XCloseDisplay(dpy);
    return pm::writePng(s, argv[1]) ? 0 : 1;
}
