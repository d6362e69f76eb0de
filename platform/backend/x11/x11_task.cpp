// The entry that lists the program among running applications: a managed,
// iconic window that is never shown, titled and with the program's icon.
// A window manager without icons (a tiling one) shows it instead, as an
// empty window of its own: there it is withdrawn, since such a manager has
// no list of icons to put it in.
#include "backend/x11/x11_internal.h"

#include <X11/Xatom.h>

#include <unistd.h>

namespace pm::x11 {

void setProcessProperties(Display* dpy, Window w, const Atoms& atoms) {
    long pid = long(getpid());
    XChangeProperty(dpy, w, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    // With the process id, the machine tells a desktop which process to end.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return;
    XTextProperty tp{};
    char* list[] = {host};
    if (XStringListToTextProperty(list, 1, &tp)) {
        XSetWMClientMachine(dpy, w, &tp);
        XFree(tp.value);
    }
}

void X11Backend::setTaskEntry(NativeId owner, const std::string& title, const CursorImage* icon) {
    Window w;
    if (auto it = taskOf_.find(Window(owner)); it != taskOf_.end()) {
        w = it->second;
    } else {
        XSetWindowAttributes a{};
        a.event_mask = EventMasks::kTaskEntry;
        w = XCreateWindow(dpy, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWEventMask, &a);
        if (!w) return;
        taskOf_[Window(owner)] = w;
        taskOwner_[w] = Window(owner);
        XSetWMProtocols(dpy, w, &atoms.wmDeleteWindow, 1);
        XWMHints hints{};
        hints.flags = StateHint | InputHint;
        hints.initial_state = IconicState;
        hints.input = False;
        XSetWMHints(dpy, w, &hints);
        // WM_CLASS: instance and class, both the program's name, read by the
        // window manager as the window maps; every later window of ours
        // carries the same.
        className_ = title;
        labelOurs(w);
        XMapWindow(dpy, w); // with the iconic hint: listed, never shown
    }
    XChangeProperty(dpy, w, atoms.netWmName, atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    XStoreName(dpy, w, title.c_str());
    if (icon && icon->argb.size() == size_t(icon->cx) * size_t(icon->cy)) {
        // _NET_WM_ICON: width, height, then ARGB rows from the top, as longs.
        std::vector<long> data{icon->cx, icon->cy};
        for (LONG y = icon->cy - 1; y >= 0; --y)
            for (LONG x = 0; x < icon->cx; ++x)
                data.push_back(long(icon->argb[size_t(y) * size_t(icon->cx) + size_t(x)]));
        XChangeProperty(dpy, w, atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(data.data()), int(data.size()));
        iconData_ = std::move(data);
    }
    XFlush(dpy);
}

namespace {
// How long a window manager may take to make a mapped entry an icon.
constexpr int64_t kTaskIconWait = 1000;
} // namespace

void X11Backend::removeTaskEntry(NativeId owner) {
    auto it = taskOf_.find(Window(owner));
    if (it == taskOf_.end()) return;
    XDestroyWindow(dpy, it->second);
    taskOwner_.erase(it->second);
    taskWithdrawn_.erase(it->second);
    taskOf_.erase(it);
    XFlush(dpy);
}

// The entry is on the screen: a restarted window manager maps what it
// finds, and a user may restore it from a task bar. It is asked to be an
// icon again. A manager without icons ignores that as it ignored the iconic
// hint: an entry still shown a moment later is taken off the screen.
void X11Backend::taskEntryMapped(Window w) {
    XIconifyWindow(dpy, w, screen);
    taskCheckAt_ = now() + kTaskIconWait;
    XFlush(dpy);
}

void X11Backend::checkTaskEntries() {
    taskCheckAt_ = -1;
    // With no window manager at all nobody would make it an icon, and the
    // next one to start takes it over as it finds it.
    if (!tracker_.managed()) return;
    for (auto& [task, owner] : taskOwner_) {
        XWindowAttributes a;
        ++roundTrips;
        if (!XGetWindowAttributes(dpy, task, &a) || a.map_state != IsViewable) continue;
        XWithdrawWindow(dpy, task, screen);
        taskWithdrawn_.insert(task);
    }
    XFlush(dpy);
}

void X11Backend::windowManagerArrived() {
    for (Window w : taskWithdrawn_) XMapWindow(dpy, w); // with the iconic hint, as at first
    taskWithdrawn_.clear();
    XFlush(dpy);
}

} // namespace pm::x11
