// One instance per display and user: the running instance owns the selection
// _<NAME>_S<screen>_U<uid>. The server lets it go when the owner's connection
// closes, so a crash or SIGKILL leaves nothing behind, unlike a lock file.
#include "backend/x11/x11_internal.h"

#include <unistd.h>

namespace pm::x11 {

bool X11Backend::claimInstance(const std::string& name) {
    std::string selection =
        "_" + name + "_S" + std::to_string(screen) + "_U" + std::to_string(getuid());
    Atom atom = XInternAtom(dpy, selection.c_str(), False);
    if (!instanceOwner_) {
        // Never mapped: nothing on the screen, nothing for the window manager.
        XSetWindowAttributes a{};
        a.override_redirect = True;
        instanceOwner_ = XCreateWindow(dpy, root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                       CWOverrideRedirect, &a);
    }
    if (!atom || !instanceOwner_) return true;
    // Asking and taking under one grab: two starts at the same moment cannot
    // both find the selection free.
    ++roundTrips;
    XGrabServer(dpy);
    Window owner = XGetSelectionOwner(dpy, atom);
    if (owner == None) {
        XSetSelectionOwner(dpy, atom, instanceOwner_, CurrentTime);
        owner = XGetSelectionOwner(dpy, atom);
    }
    XUngrabServer(dpy);
    XFlush(dpy);
    return owner == instanceOwner_;
}

// The selection holds no data; a client that asks for some is told so at
// once instead of waiting for an answer that never comes.
void X11Backend::refuseSelection(const XSelectionRequestEvent& req) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = dpy;
    reply.xselection.requestor = req.requestor;
    reply.xselection.selection = req.selection;
    reply.xselection.target = req.target;
    reply.xselection.property = None;
    reply.xselection.time = req.time;
    XSendEvent(dpy, req.requestor, False, NoEventMask, &reply);
    XFlush(dpy);
}

} // namespace pm::x11
