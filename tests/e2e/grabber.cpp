// Another client that holds a grab, for the end-to-end tests: "x11_grabber
// pointer" or "x11_grabber keyboard" grabs on the root window, writes
// "grabbed" to its standard output and holds on until its standard input
// closes.
#include <X11/Xlib.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return 1;
    Window root = DefaultRootWindow(dpy);
    int result = std::strcmp(argv[1], "keyboard") == 0
                     ? XGrabKeyboard(dpy, root, False, GrabModeAsync, GrabModeAsync, CurrentTime)
                     : XGrabPointer(dpy, root, False, ButtonPressMask | ButtonReleaseMask,
                                    GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (result != GrabSuccess) return 3;
    XSync(dpy, False);
    std::puts("grabbed");
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
    XCloseDisplay(dpy);
    return 0;
}
