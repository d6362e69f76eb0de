// What the backend selects on another client's window is the union of what
// each of its parts holds there: one giving its share back leaves the
// others' in place, and a destroyed window leaves nothing behind.
#include "backend_fixture.h"

#include "backend/x11/x11_internal.h"

using namespace backendtest;

namespace {

TEST_F(X11Backend, SharesOfAWindowsEventsAreHeldAndGivenBackEachByItsHolder) {
    pm::x11::X11Backend* be = pm::x11::currentBackend();
    ASSERT_NE(be, nullptr);
    Display* other = XOpenDisplay(desk->display.c_str());
    ASSERT_NE(other, nullptr);
    Window frame = XCreateSimpleWindow(other, DefaultRootWindow(other), 10, 10, 50, 50, 0, 0, 0);
    XSync(other, False);
    // What the server says this client selects on the window.
    auto selected = [&] {
        XWindowAttributes a{};
        XGetWindowAttributes(be->dpy, frame, &a);
        return a.your_event_mask;
    };
    const Window clientA = 0x101, clientB = 0x102; // two holders, as two clients in one frame
    pm::x11::EventMasks& masks = be->masks;
    masks.listen(frame, clientA, StructureNotifyMask);
    masks.listen(frame, clientB, StructureNotifyMask | PropertyChangeMask);
    EXPECT_EQ(selected(), StructureNotifyMask | PropertyChangeMask);
    masks.release(frame, clientB);
    EXPECT_EQ(selected(), StructureNotifyMask) << "A's share went with B's";
    masks.release(frame, clientB); // given back twice: nothing more changes
    EXPECT_EQ(selected(), StructureNotifyMask);
    masks.release(frame, clientA);
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(masks.selected(frame), 0);

    // Destroyed while held: its own notice lets everything go, and a
    // holder that gives its share back afterwards asks the server nothing.
    masks.listen(frame, clientA, StructureNotifyMask);
    XSync(be->dpy, False); // selected before the window goes
    XDestroyWindow(other, frame);
    XSync(other, False);
    XCloseDisplay(other);
    EXPECT_TRUE(pumpUntil([&] { return masks.selected(frame) == 0; }));
    unsigned long requests = pm::x11Stats().requests;
    masks.release(frame, clientA);
    EXPECT_EQ(pm::x11Stats().requests, requests);
}

} // namespace
