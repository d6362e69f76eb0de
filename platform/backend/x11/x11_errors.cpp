// What an X error means here. Other applications' windows vanish at any
// moment, between our learning of them and our asking about them: errors
// naming such a window are expected and dropped. Any other error, and any
// error on a window of ours, is a fault in our own requests: it is counted
// (X11Stats::unexpectedErrors, which the tests hold at zero) and said once
// for each kind, with the request that caused it.
#include "backend/x11/x11_backend.h"
#include "backend/x11/x11_internal.h"

#include <cstdio>
#include <set>
#include <utility>

namespace pm::x11 {
namespace {

unsigned long unexpected = 0;
unsigned long dropped = 0;

} // namespace

bool expectedXError(const XErrorEvent& e, bool onOurWindow) {
    if (onOurWindow) return false;
    switch (e.error_code) {
    case BadWindow:   // gone
    case BadDrawable: // gone, while reading its picture or geometry
    case BadMatch:    // gone or unmapped between a look and a request
        return true;
    default:
        return false;
    }
}

int onXError(Display* dpy, XErrorEvent* e) {
    bool ours = isOurWindow(e->resourceid);
    if (expectedXError(*e, ours)) {
        ++dropped;
        return 0;
    }
    ++unexpected;
    static std::set<std::pair<int, int>> said;
    if (said.size() < 64 && said.insert({e->request_code, e->error_code}).second) {
        char text[128] = "";
        XGetErrorText(dpy, e->error_code, text, sizeof text);
        std::fprintf(stderr, "perchkin: X error: %s, request %d.%d on 0x%lx\n", text,
                     e->request_code, e->minor_code, e->resourceid);
    }
    return 0;
}

unsigned long unexpectedErrors() {
    return unexpected;
}

unsigned long droppedErrors() {
    return dropped;
}

} // namespace pm::x11
