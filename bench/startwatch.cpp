// Starts a program on $DISPLAY and reports how long it took until its
// override-redirect windows (the character's pieces) were mapped: the time
// of the last such map, once none has followed for half a second. The
// program is left running; its process id is printed first.
//   perchkin_startwatch [--any] program [args...]
//   prints: <pid> <ms to first piece> <ms to last piece> <pieces>
// --any counts every window mapped on the root (a managed program's frame
// too), for comparing with other programs; without a map in 10 s the times
// are -1.
#include <X11/Xlib.h>

#include <poll.h>
#include <spawn.h>
#include <time.h>

#include <cstdio>
#include <cstring>

extern char** environ;

namespace {
double nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}
} // namespace

int main(int argc, char** argv) {
    bool any = argc > 1 && std::strcmp(argv[1], "--any") == 0;
    if (any) --argc, ++argv;
    if (argc < 2) {
        std::fprintf(stderr, "usage: perchkin_startwatch [--any] program [args...]\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "perchkin_startwatch: no display\n");
        return 1;
    }
    Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);
    pid_t pid = 0;
    double t0 = nowMs();
    if (posix_spawnp(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
        std::fprintf(stderr, "perchkin_startwatch: cannot start %s\n", argv[1]);
        return 1;
    }
    double first = -1, last = -1;
    int pieces = 0;
    for (;;) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify && (any || ev.xmap.override_redirect)) {
                last = nowMs() - t0;
                if (first < 0) first = last;
                ++pieces;
            }
        }
        int wait = last < 0 ? 10000 : 500; // 10 s for the first piece at most
        pollfd pfd{ConnectionNumber(dpy), POLLIN, 0};
        if (poll(&pfd, 1, wait) <= 0) break;
    }
    std::printf("%d %.1f %.1f %d\n", int(pid), first, last, pieces);
    XCloseDisplay(dpy);
    return 0;
}
