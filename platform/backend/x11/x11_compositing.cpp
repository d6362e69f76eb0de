// What a compositing manager makes of our pictures. A picture is already
// shaped to what it shows; a shadow round it would draw a dark halo round
// the character and a blot under its feet on the title bar.
#include "backend/x11/x11_internal.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

namespace pm::x11 {

// Two hints, for the two ways compositors decide. The window type: the one
// that mutter leaves without a shadow is a drag-and-drop icon, which like
// our pictures floats over other windows and is never managed. And the
// shadow property that picom and compton honour as it is (0: none): picom
// shadows every window type but the desktop's unless it is told otherwise.
void keepShadowsOff(Display* dpy, Window w, const Atoms& atoms) {
    long type = long(atoms.netWmWindowTypeDnd);
    XChangeProperty(dpy, w, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    long none = 0;
    XChangeProperty(dpy, w, atoms.comptonShadow, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&none), 1);
}

// A compositing manager takes over the windows there are when it starts,
// and not every one takes them all: xfwm4 replacing itself kept showing the
// character's old picture at its old place after it had moved on, and did
// not show it at the new one. So the owner of _NET_WM_CM_Sn is watched, and
// when a compositor takes it every picture gets a new window, which any
// compositor takes as it comes; the core paints it anew. One that only ends
// needs nothing: the server shows the windows again and exposes them.
void X11Backend::watchCompositor() {
    int errorBase = 0, major = 5, minor = 0;
    if (!XFixesQueryExtension(dpy, &fixesEvent_, &errorBase) || !XFixesQueryVersion(dpy, &major, &minor)) {
        fixesEvent_ = -1;
        return;
    }
    char name[32];
    std::snprintf(name, sizeof name, "_NET_WM_CM_S%d", screen);
    cmSelection_ = XInternAtom(dpy, name, False);
    XFixesSelectSelectionInput(dpy, root, cmSelection_, XFixesSetSelectionOwnerNotifyMask);
}

void X11Backend::compositorEvent(XEvent& ev) {
    const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(ev);
    if (notice.selection == cmSelection_ && notice.owner != None) renewPictures();
}

void X11Backend::renewPictures() {
    // Bottom first, as the server stacks them: the new windows stack as the
    // old ones did, the balloon above the character.
    std::vector<PictureWindow*> order;
    Window r, parent, *kids = nullptr;
    unsigned n = 0;
    ++roundTrips;
    if (XQueryTree(dpy, root, &r, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n; ++i) {
            auto it = byXid_.find(kids[i]);
            if (it == byXid_.end()) continue;
            auto p = pictures_.find(it->second);
            if (p != pictures_.end() && p->second.xid == kids[i]) order.push_back(&p->second);
        }
        if (kids) XFree(kids);
    }
    for (PictureWindow* p : order) {
        bool shown = p->mapped;
        byXid_.erase(p->xid);
        XDestroyWindow(dpy, p->xid);
        p->xid = 0;
        p->mapped = false;
        p->damaged = false;
        p->shape.clear();
        p->input.clear();
        freeShadow(p->shadow); // made again at its size, and asked of the core
        if (shown) syncPicture(*p);
    }
}

} // namespace pm::x11
