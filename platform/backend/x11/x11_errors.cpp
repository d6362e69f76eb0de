// What an X error means here. Other applications' windows vanish at any
// moment, between our learning of them and our asking about them, so a
// request that asks about another client's window, or listens to it, may be
// answered with an error naming that window. Those errors are expected and
// dropped. They are known by the request and the error together (the table
// below), and only while the window they name is not ours: every kind in the
// table is an error about a resource, for which the server names the
// resource that failed.
//
// Every other error is a fault in our own requests: counted
// (X11Stats::unexpectedErrors, which the tests hold at zero) and said once
// for each kind, with the request that caused it. That is any error of a
// request we send only about our own windows, pixmaps, GCs, cursors and
// pictures (ConfigureWindow, PutImage, ChangeProperty, every extension's
// requests ...), whatever id the error carries; and any BadMatch, which
// names no resource at all: the server leaves in it whatever id it last
// noted, the sibling of a ConfigureWindow or another window's id, so it
// cannot tell whose window failed. The one request that can fail so through
// another client's window is a restack against its frame: that request is
// sent alone and excused by its serial (excuseRequest).
#include "backend/x11/x11_backend.h"
#include "backend/x11/x11_internal.h"

#include <cstdio>
#include <set>
#include <utility>

namespace pm::x11 {
namespace {

unsigned long unexpected = 0;
unsigned long dropped = 0;

// The requests the backend sends about other clients' windows, and the
// error each gets when the window is gone.
struct ExpectedError {
    unsigned char request;
    unsigned char error;
};
constexpr ExpectedError kExpected[] = {
    // Events selected on a window the tracker follows, or on a dialog's
    // frame (our own cursors are set with the same request: an error
    // naming our window is counted).
    {kXChangeWindowAttributes, BadWindow},
    {kXGetWindowAttributes, BadWindow}, // the tracker's look at a window's state
    {kXGetGeometry, BadDrawable},       // a window's or a dialog frame's place
    {kXQueryTree, BadWindow},           // the walk up to the window manager's frame
    {kXGetProperty, BadWindow},         // extents, WM_STATE, the title
    {kXTranslateCoords, BadWindow},     // where a window is on the screen
    {kXSendEvent, BadWindow},           // a selection refused to a requestor that is gone
};

// Serials of restacks against another client's frame, newest last; a
// request's error arrives soon after it, so a few are enough.
constexpr size_t kExcused = 16;
unsigned long excused[kExcused] = {};
size_t nextExcused = 0;

bool isExcused(const XErrorEvent& e) {
    if (e.request_code != kXConfigureWindow || (e.error_code != BadWindow && e.error_code != BadMatch))
        return false;
    for (unsigned long serial : excused)
        if (serial && serial == e.serial) return true;
    return false;
}

} // namespace

void excuseRequest(unsigned long serial) {
    excused[nextExcused] = serial;
    nextExcused = (nextExcused + 1) % kExcused;
}

bool expectedXError(const XErrorEvent& e, bool namesOurs) {
    if (namesOurs) return false;
    for (const ExpectedError& x : kExpected)
        if (x.request == e.request_code && x.error == e.error_code) return true;
    return false;
}

int onXError(Display* dpy, XErrorEvent* e) {
    // Another connection of this process (the tests' own clients) makes
    // its own errors; ours are those of the backend's connection.
    if (X11Backend* be = currentBackend(); be && e->display != be->dpy) return 0;
    if (isExcused(*e) || expectedXError(*e, isOurWindow(e->resourceid))) {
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
