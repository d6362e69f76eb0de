// The X error policy: errors of the requests that ask about other
// applications' windows, on such a window that vanished, are expected; every
// other is counted and said once for each kind.
#include "backend_fixture.h"

#include "backend/x11/x11_internal.h"

#include <X11/Xatom.h>
#include <unistd.h>
#include <vector>

using namespace backendtest;

namespace {

// Errors as the server sends them: an error about a resource names it, so
// whether it is ours is known; each case is one the backend may meet.
TEST(XErrorPolicy, OnlyVanishingForeignWindowsAreExpected) {
    struct Case {
        unsigned char request;
        unsigned char code;
        bool namesOurs;
        bool expected;
    } cases[] = {
        {pm::x11::kXGetWindowAttributes, BadWindow, false, true}, // a tracked window gone
        {pm::x11::kXGetGeometry, BadDrawable, false, true},       // a dialog's frame gone
        {pm::x11::kXQueryTree, BadWindow, false, true},
        {pm::x11::kXGetProperty, BadWindow, false, true},
        {pm::x11::kXChangeWindowAttributes, BadWindow, false, true}, // listening to one
        {pm::x11::kXGetWindowAttributes, BadWindow, true, false},    // our task entry
        {pm::x11::kXChangeWindowAttributes, BadWindow, true, false}, // our cursor on our window
        {pm::x11::kXChangeProperty, BadWindow, false, false},        // only ever on ours
        {pm::x11::kXDestroyWindow, BadWindow, false, false},
        {pm::x11::kXGetGeometry, BadWindow, false, false}, // not what the server says of a vanished window
        {pm::x11::kXGetProperty, BadAtom, false, false},   // our atoms
        {pm::x11::kXGetProperty, BadValue, false, false},
        {pm::x11::kXChangeWindowAttributes, BadAccess, false, false},
        {pm::x11::kXCreateWindow, BadAlloc, false, false},
        {pm::x11::kXChangeProperty, BadLength, false, false},
    };
    for (const Case& c : cases) {
        XErrorEvent e{};
        e.request_code = c.request;
        e.error_code = c.code;
        EXPECT_EQ(pm::x11::expectedXError(e, c.namesOurs), c.expected)
            << "request " << int(c.request) << ", error " << int(c.code)
            << (c.namesOurs ? " on our window" : " on another's");
    }
}

TEST_F(X11Backend, AnErrorOfOurOwnIsCountedAndSaidOncePerKind) {
    XErrorEvent e{};
    e.type = 0;
    e.display = pm::x11::currentBackend()->dpy;
    e.resourceid = 0x1234567;
    e.error_code = BadValue;
    e.request_code = 2; // ChangeWindowAttributes
    unsigned long before = pm::x11Stats().unexpectedErrors;
    testing::internal::CaptureStderr();
    pm::x11::onXError(desk->dpy, &e);
    pm::x11::onXError(desk->dpy, &e);
    e.error_code = BadWindow; // expected: another's window that is gone
    pm::x11::onXError(desk->dpy, &e);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(pm::x11Stats().unexpectedErrors, before + 2);
    EXPECT_NE(said.find("X error"), std::string::npos) << said;
    EXPECT_NE(said.find("request 2.0 on 0x1234567"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "said once: " << said;
    errorsBefore += 2; // made here on purpose
}

} // namespace

namespace {

// Requests sent on the backend's own connection, so that the errors are the
// server's, filled in as the server fills them, and reach the policy as
// they would from the backend's own requests.
class XErrorsFromTheServer : public X11Backend {
  protected:
    void SetUp() override {
        X11Backend::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        be = pm::x11::currentBackend();
        ASSERT_NE(be, nullptr);
    }
    void TearDown() override {
        if (be) {
            for (pm::NativeId id : made) be->destroyWindow(id);
            XSync(be->dpy, False);
        }
        X11Backend::TearDown();
    }
    // A plain window of the backend's, shown as the core would show it.
    Window ownWindow(LONG x, LONG y, LONG cx, LONG cy) {
        pm::NativeId id = be->createWindow(pm::NativeKind::Plain, "", 0);
        made.push_back(id);
        pm::WindowConfig c;
        c.id = id;
        c.rect = RECTL{x, y, x + cx, y + cy};
        c.visible = true;
        be->applyBatch({c});
        XSync(be->dpy, False);
        return Window(id);
    }
    // A window of another client that is gone again: what the backend may
    // still ask about when its notice has not yet been read.
    Window vanishedForeignWindow() {
        Display* other = XOpenDisplay(desk->display.c_str());
        if (!other) return 0;
        Window w = XCreateSimpleWindow(other, DefaultRootWindow(other), 10, 10, 50, 50, 0, 0, 0);
        XSync(other, False);
        XDestroyWindow(other, w);
        XSync(other, False);
        XCloseDisplay(other);
        return w;
    }
    struct Outcome {
        unsigned long counted, dropped;
    };
    // What the errors of `request`, sent on the backend's connection, came to.
    template <class F> Outcome errorsOf(F request) {
        unsigned long counted = pm::x11::unexpectedErrors(), dropped = pm::x11::droppedErrors();
        request(be->dpy);
        XSync(be->dpy, False);
        return {pm::x11::unexpectedErrors() - counted, pm::x11::droppedErrors() - dropped};
    }
    pm::x11::X11Backend* be = nullptr;
    std::vector<pm::NativeId> made;
};

// A BadMatch names no resource: the server leaves in it whatever id it last
// noted (the sibling, or the first id of our connection), not our window. The requests below are of kinds the backend sends only on its
// own windows, so each is a fault of ours and counted.
TEST_F(XErrorsFromTheServer, ABadMatchOnOurWindowIsCounted) {
    Window mine = ownWindow(300, 300, 40, 30);
    ASSERT_NE(mine, 0u);
    struct Case {
        const char* what;
        void (*send)(Display*, Window mine);
    } cases[] = {
        {"ConfigureWindow below a window that is not its sibling",
         [](Display* d, Window w) {
             XWindowChanges wc{};
             wc.sibling = termA; // inside the window manager's frame, not a child of the root
             wc.stack_mode = kXStackBelow;
             XConfigureWindow(d, w, CWSibling | CWStackMode, &wc);
         }},
        {"PutImage of another depth than the window's",
         [](Display* d, Window w) {
             static char pixels[16 * 4] = {};
             XImage* image = XCreateImage(d, DefaultVisual(d, DefaultScreen(d)), 8, ZPixmap, 0, pixels,
                                          4, 4, 8, 0);
             GC gc = XCreateGC(d, w, 0, nullptr);
             XPutImage(d, w, gc, image, 0, 0, 0, 0, 4, 4);
             XFreeGC(d, gc);
             image->data = nullptr; // static
             XDestroyImage(image);
         }},
    };
    for (const Case& c : cases) {
        Outcome o = errorsOf([&](Display* d) { c.send(d, mine); });
        EXPECT_EQ(o.counted, 1u) << c.what << " (dropped: " << o.dropped << ")";
        errorsBefore += o.counted; // made here on purpose
    }
}

// Another client's window can vanish between our learning of it and our
// asking about it; the server then answers the requests the backend sends
// about such windows with an error naming the window, which is dropped.
TEST_F(XErrorsFromTheServer, ErrorsOnAVanishedForeignWindowAreDropped) {
    Window gone = vanishedForeignWindow();
    ASSERT_NE(gone, 0u);
    struct Case {
        const char* what;
        void (*send)(Display*, Window gone);
    } cases[] = {
        {"ChangeWindowAttributes (events selected)",
         [](Display* d, Window w) { XSelectInput(d, w, StructureNotifyMask | PropertyChangeMask); }},
        {"GetWindowAttributes",
         [](Display* d, Window w) {
             XWindowAttributes a;
             XGetWindowAttributes(d, w, &a);
         }},
        {"GetGeometry",
         [](Display* d, Window w) {
             Window r;
             int x, y;
             unsigned cx, cy, border, depth;
             XGetGeometry(d, w, &r, &x, &y, &cx, &cy, &border, &depth);
         }},
        {"QueryTree",
         [](Display* d, Window w) {
             Window r, parent, *kids = nullptr;
             unsigned n = 0;
             if (XQueryTree(d, w, &r, &parent, &kids, &n) && kids) XFree(kids);
         }},
        {"GetProperty",
         [](Display* d, Window w) {
             std::vector<long> v;
             pm::x11::readCardinals(d, w, XA_WM_NAME, XA_CARDINAL, v);
         }},
        {"TranslateCoordinates",
         [](Display* d, Window w) {
             int x, y;
             Window child;
             XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
         }},
        {"SendEvent (a selection refused to a requestor that is gone)",
         [](Display* d, Window w) {
             XEvent ev{};
             ev.xselection.type = SelectionNotify;
             ev.xselection.requestor = w;
             XSendEvent(d, w, False, NoEventMask, &ev);
         }},
    };
    for (const Case& c : cases) {
        Outcome o = errorsOf([&](Display* d) { c.send(d, gone); });
        EXPECT_EQ(o.dropped, 1u) << c.what << ": the server sent no error, or it was counted";
        EXPECT_EQ(o.counted, 0u) << c.what;
    }
    // And as the backend meets it: asked about a window whose notice of its
    // end has not been read yet.
    pm::ForeignInfo info;
    Outcome o = errorsOf([&](Display*) { EXPECT_FALSE(be->foreignInfo(gone, info)); });
    EXPECT_GE(o.dropped, 1u);
    EXPECT_EQ(o.counted, 0u);
}

// Ours restacked right under another client's window that has just gone
// (BadWindow) or left the root for another parent (BadMatch, which names no
// window): the restack fails alone, its error is dropped, and the move sent
// with it is made all the same.
TEST_F(XErrorsFromTheServer, ARestackUnderAnotherClientsWindowThatLeftFailsAloneAndIsDropped) {
    struct Case {
        const char* what;
        void (*leave)(Display* other, Window theirs);
    } cases[] = {
        {"destroyed", [](Display* d, Window w) { XDestroyWindow(d, w); }},
        {"reparented",
         [](Display* d, Window w) {
             Window holder = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 200, 0, 0, 0);
             XReparentWindow(d, w, holder, 0, 0);
         }},
    };
    Window mine = ownWindow(300, 300, 40, 30);
    ASSERT_NE(mine, 0u);
    LONG x = 300;
    for (const Case& c : cases) {
        Display* other = XOpenDisplay(desk->display.c_str());
        ASSERT_NE(other, nullptr);
        XSetWindowAttributes a{};
        a.override_redirect = True; // a root child of its own, framed by nobody
        Window theirs = XCreateWindow(other, DefaultRootWindow(other), 200, 200, 80, 80, 0, CopyFromParent,
                                      InputOutput, CopyFromParent, CWOverrideRedirect, &a);
        XMapWindow(other, theirs);
        XSync(other, False);
        pm::ForeignInfo info;
        ASSERT_TRUE(be->foreignInfo(theirs, info)) << c.what; // known, as the window above the one sat on is
        c.leave(other, theirs);
        XSync(other, False);

        x += 20;
        pm::WindowConfig config;
        config.id = made.back();
        config.rect = RECTL{x, 310, x + 40, 340};
        config.visible = true;
        config.stack = pm::Stack::Below;
        config.sibling = theirs;
        Outcome o = errorsOf([&](Display*) { be->applyBatch({config}); });
        EXPECT_EQ(o.counted, 0u) << c.what;
        EXPECT_EQ(o.dropped, 1u) << c.what << ": the server sent no error";
        int at = 0, y = 0;
        Window child;
        XTranslateCoordinates(be->dpy, mine, DefaultRootWindow(be->dpy), 0, 0, &at, &y, &child);
        EXPECT_EQ(at, x) << c.what << ": the move failed with the restack";
        XCloseDisplay(other);
    }
}

// Ours restacked right under a dialog of ours that the window manager has
// just framed: until the backend reads of the new parent, the restack fails
// alone and its error is dropped; from then on it goes right under the frame.
TEST_F(XErrorsFromTheServer, ARestackUnderADialogOfOursFramedMeanwhileFailsAloneThenGoesUnderItsFrame) {
    Window mine = ownWindow(300, 300, 40, 30);
    ASSERT_NE(mine, 0u);
    pm::NativeId dialog = be->createWindow(pm::NativeKind::DialogFrame, "dialog", 0);
    made.push_back(dialog);
    pm::WindowConfig show;
    show.id = dialog;
    show.rect = RECTL{250, 250, 450, 350};
    show.visible = true;
    be->applyBatch({show});
    XSync(be->dpy, False);
    // Framed by openbox, as seen on a connection of the test's own, while the
    // backend has read nothing yet.
    Display* other = XOpenDisplay(desk->display.c_str());
    ASSERT_NE(other, nullptr);
    auto frameOf = [&] {
        Window at = Window(dialog), root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        while (XQueryTree(other, at, &root, &parent, &kids, &n)) {
            if (kids) XFree(kids);
            if (parent == root) return at;
            at = parent;
        }
        return Window(0);
    };
    for (int i = 0; i < 500 && frameOf() == Window(dialog); ++i) usleep(10000); // openbox's own pace
    Window frame = frameOf();
    ASSERT_NE(frame, Window(dialog)) << "openbox did not frame the dialog";

    pm::WindowConfig under;
    under.id = made.front();
    under.rect = RECTL{320, 310, 360, 340};
    under.visible = true;
    under.stack = pm::Stack::Below;
    under.sibling = dialog;
    Outcome o = errorsOf([&](Display*) { be->applyBatch({under}); });
    EXPECT_EQ(o.counted, 0u);
    EXPECT_EQ(o.dropped, 1u) << "stacked against the dialog's frame before its notice came";
    int at = 0, y = 0;
    Window child;
    XTranslateCoordinates(be->dpy, mine, DefaultRootWindow(be->dpy), 0, 0, &at, &y, &child);
    EXPECT_EQ(at, 320) << "the move failed with the restack";

    auto rightUnderFrame = [&] {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        bool below = false;
        if (XQueryTree(other, DefaultRootWindow(other), &root, &parent, &kids, &n))
            for (unsigned i = 0; i + 1 < n; ++i) below |= kids[i] == mine && kids[i + 1] == frame;
        if (kids) XFree(kids);
        return below;
    };
    EXPECT_TRUE(pumpUntil([&] {
        under.rect.xLeft += 1, under.rect.xRight += 1;
        Outcome again = errorsOf([&](Display*) { be->applyBatch({under}); });
        EXPECT_EQ(again.counted, 0u);
        return again.dropped == 0 && rightUnderFrame();
    })) << "not right under the dialog's frame once it is known";
    XCloseDisplay(other);
}

// The tests' own clients share the process, and so the error handler, with
// the backend: their errors are not the backend's to count.
TEST_F(XErrorsFromTheServer, AnotherConnectionsErrorsAreNotCounted) {
    Display* other = XOpenDisplay(desk->display.c_str());
    ASSERT_NE(other, nullptr);
    Window w = XCreateSimpleWindow(other, DefaultRootWindow(other), 10, 10, 50, 50, 0, 0, 0);
    XWindowChanges wc{};
    wc.sibling = termA;
    wc.stack_mode = kXStackBelow;
    unsigned long counted = pm::x11::unexpectedErrors(), dropped = pm::x11::droppedErrors();
    XConfigureWindow(other, w, CWSibling | CWStackMode, &wc);
    XSync(other, False);
    EXPECT_EQ(pm::x11::unexpectedErrors(), counted);
    EXPECT_EQ(pm::x11::droppedErrors(), dropped);
    XCloseDisplay(other);
}

} // namespace
