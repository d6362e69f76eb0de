// Windows: creation and its refusal, destruction of children and owned
// windows, subclassing, window words, text, relations and stale handles.
#include "msg_seq.h"

using namespace seq;

namespace {
// Creates, queries, subclasses and destroys windows and compares the logged messages, the return
// values and the last error with what is expected. Most windows use the Recorder class, whose
// procedure logs what it receives under the name given to the window. Its reply to WM_CREATE comes
// from createAnswer(), which is shared state, so a test that changes it must set it back to 0. The
// last test instead uses a class whose procedure destroys its own window during a chosen message.
class Windows : public Fixture {};

// WinCreateWindow with a size and WS_VISIBLE
const std::vector<Expect> createVisible = {
    {"new", WM_CREATE},
    {"new", WM_SIZE, Mp1 | Mp2, uintptr_t(MPFROM2SHORT(0, 0)), uintptr_t(MPFROM2SHORT(30, 20))},
    {"new", WM_ADJUSTWINDOWPOS},
    {"new", WM_SHOW, Mp1, TRUE},
    {"new", WM_WINDOWPOSCHANGED},
};

TEST_F(Windows, CreateSendsCreateWithControlDataAndCreationStructure) {
    // Probe is a local class, and its member functions cannot use automatic variables of the
    // enclosing function. The values it captures are therefore static.
    static CREATESTRUCT seen;
    static void* ctl;
    int data = 7;
    createAnswer() = 0;
    struct Probe {
        static MRESULT EXPENTRY proc(HWND h, ULONG m, MPARAM mp1, MPARAM mp2) {
            if (m == WM_CREATE) {
                ctl = mp1;
                // The structure is copied because the pointer need not stay valid once the message
                // has been handled.
                seen = *static_cast<PCREATESTRUCT>(mp2);
                // WinCreateWindow has not returned the handle yet, so the name must be given here,
                // before recorderProc logs this first message.
                name(h, "new");
            }
            return recorderProc(h, m, mp1, mp2);
        }
    };
    ASSERT_TRUE(WinRegisterClass(hab, "Probe", Probe::proc, 0, 0));
    HWND owner = make("owner");
    HWND h = WinCreateWindow(HWND_DESKTOP, "Probe", "text", WS_VISIBLE, 5, 6, 30, 20, owner,
                             HWND_TOP, 42, &data, nullptr);
    ASSERT_NE(h, NULLHANDLE);
    // The window gets its size, from 0 by 0 to 30 by 20, before it is shown. WS_VISIBLE then goes
    // through the same adjust and show messages as a later call would.
    EXPECT_TRUE(okSequence(createVisible, "create visible",
                           {WM_CREATE, WM_SIZE, WM_ADJUSTWINDOWPOS, WM_SHOW, WM_WINDOWPOSCHANGED}));
    // The control data pointer arrives unchanged in mp1, so the procedure sees the caller's own
    // variable.
    EXPECT_EQ(ctl, &data);
    EXPECT_EQ(seen.hwndParent, HWND_DESKTOP);
    EXPECT_EQ(seen.hwndOwner, owner);
    EXPECT_EQ(seen.x, 5);
    EXPECT_EQ(seen.y, 6);
    EXPECT_EQ(seen.cx, 30);
    EXPECT_EQ(seen.cy, 20);
    EXPECT_EQ(seen.id, 42u);
    EXPECT_TRUE(WinIsWindowVisible(h));
    EXPECT_EQ(WinQueryWindow(h, QW_OWNER), owner);
    EXPECT_EQ(WinWindowFromID(HWND_DESKTOP, 42), h);
}

TEST_F(Windows, CreateAnsweredWithOneFailsAndLeavesNothing) {
    // A nonzero answer to WM_CREATE refuses the window. It never gets a name, which is why the
    // expected log entry carries nullptr.
    createAnswer() = MRFROMLONG(1);
    HWND h = WinCreateWindow(HWND_DESKTOP, "Recorder", "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 3,
                             nullptr, nullptr);
    // Set back right after the call, before any check, since other windows could not be created
    // with the answer still at 1.
    createAnswer() = 0;
    EXPECT_EQ(h, NULLHANDLE);
    // Refused in WM_CREATE: no WM_DESTROY, since the window never set up.
    EXPECT_TRUE(okSequence({{nullptr, WM_CREATE}}, "refused create"));
    EXPECT_EQ(WinWindowFromID(HWND_DESKTOP, 3), NULLHANDLE);
    EXPECT_EQ(WinGetLastError(hab), ERRORID(PMERR_WINDOW_CREATE_FAILED));
}

TEST_F(Windows, BadClassParentOrOwnerFailsCreation) {
    HWND gone = make("gone");
    WinDestroyWindow(gone);
    // Owner is 0 here, meaning none, so the class name is the only bad argument. The next two
    // calls use a good class with a destroyed parent and then a destroyed owner.
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, "NoSuchClass", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0,
                              nullptr, nullptr),
              NULLHANDLE);
    EXPECT_EQ(WinGetLastError(hab), ERRORID(PMERR_INVALID_WINDOW_CLASS));
    EXPECT_EQ(
        WinCreateWindow(gone, "Recorder", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0, nullptr, nullptr),
        NULLHANDLE);
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, "Recorder", "", 0, 0, 0, 0, 0, gone, HWND_TOP, 0,
                              nullptr, nullptr),
              NULLHANDLE);
    EXPECT_EQ(WinGetLastError(hab), ERRORID(PMERR_INVALID_HWND));
}

// WinDestroyWindow on a window with a child and an owned window
const std::vector<Expect> destroyTree = {
    {"parent", WM_DESTROY},
    {"child", WM_DESTROY},
    {"owned", WM_DESTROY},
};

TEST_F(Windows, DestroyTakesChildrenAndOwnedWindowsWithIt) {
    HWND parent = make("parent");
    HWND child = make("child", parent);
    // This window's parent is the desktop, and only the owner argument ties it to parent. Its
    // destruction thus proves that ownership is followed as well as the child list.
    HWND owned = make("owned", HWND_DESKTOP, 0, 0, 0, 0, 0, parent);
    HWND other = make("other");
    EXPECT_TRUE(WinDestroyWindow(parent));
    // The order is fixed too: the window itself first, then its child, then the window it owns.
    EXPECT_TRUE(okSequence(destroyTree, "destroy parent"));
    for (HWND h : {parent, child, owned})
        EXPECT_FALSE(WinIsWindow(hab, h));
    EXPECT_TRUE(WinIsWindow(hab, other));
    EXPECT_FALSE(WinDestroyWindow(parent));
    EXPECT_EQ(WinGetLastError(hab), ERRORID(PMERR_INVALID_HWND));
}

TEST_F(Windows, DestroyingAnOwnedWindowFromTheOwnersDestroyIsSafe) {
    HWND owner = make("owner");
    HWND owned = make("owned", HWND_DESKTOP, 0, 0, 0, 0, 0, owner);
    handlers()[owner] = [owned](HWND, ULONG m, MPARAM, MPARAM, MRESULT&) {
        // This removes the owned window while the owner's own destruction is under way. The owner
        // must then find it gone and not destroy it again, so the log holds a single WM_DESTROY
        // for it.
        if (m == WM_DESTROY) WinDestroyWindow(owned);
        return false;
    };
    EXPECT_TRUE(WinDestroyWindow(owner));
    EXPECT_TRUE(
        okSequence({{"owner", WM_DESTROY}, {"owned", WM_DESTROY}}, "owner destroys owned itself"));
    EXPECT_FALSE(WinIsWindow(hab, owned));
}

namespace subclass {
// A window procedure is a plain function pointer and cannot carry captured state, so the previous
// procedure and the list of messages live at namespace scope.
PFNWP oldProc;
std::vector<ULONG> firstSeen;
MRESULT EXPENTRY proc(HWND h, ULONG m, MPARAM mp1, MPARAM mp2) {
    firstSeen.push_back(m);
    if (m == WM_USER + 5) return MRFROMLONG(55); // kept, never passed on
    return oldProc(h, m, mp1, mp2);
}
} // namespace subclass

TEST_F(Windows, SubclassedFrameSeesMessagesFirstAndPassesThemOn) {
    FRAMECDATA fcd{sizeof(FRAMECDATA), FCF_TASKLIST, 0, 0};
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "app", 0, 0, 0, 0, 0, 0, HWND_TOP, 0, &fcd,
                                 nullptr);
    ASSERT_NE(frame, NULLHANDLE);
    subclass::firstSeen.clear();
    // proc is in place before the assignment to oldProc is done. That works only as long as no
    // message arrives in between, because proc passes messages on through oldProc.
    subclass::oldProc = WinSubclassWindow(frame, subclass::proc);
    ASSERT_NE(subclass::oldProc, nullptr);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(frame, WM_USER + 5, 0, 0)), 55u);
    // Passed on: the frame's own procedure answers WM_CLOSE by posting WM_QUIT.
    WinSendMsg(frame, WM_CLOSE, 0, 0);
    QMSG q;
    // The loop call fails because the frame's own procedure posted WM_QUIT, which proves that
    // WM_CLOSE got through the subclass.
    EXPECT_FALSE(WinGetMsg(hab, &q, NULLHANDLE, 0, 0));
    EXPECT_EQ(q.msg, ULONG(WM_QUIT));
    // WM_USER + 5 was answered in proc and WM_CLOSE was handed on, yet both are recorded, since
    // recording comes before that choice.
    EXPECT_EQ(subclass::firstSeen, (std::vector<ULONG>{WM_USER + 5, WM_CLOSE}));
    // Putting the old procedure back returns the one it replaces, so the result must be
    // subclass::proc.
    EXPECT_EQ(WinSubclassWindow(frame, subclass::oldProc), subclass::proc);
}

TEST_F(Windows, WindowWordsHoldValuesAndPointersWithinTheClassBytes) {
    HWND h = make("h"); // the recorder class has 8 bytes
    int x = 0;
    EXPECT_TRUE(WinSetWindowULong(h, 0, 0xDEADBEEF));
    // The pointer stored at offset 4 must come back whole and leave the ULONG at offset 0 as it
    // was.
    EXPECT_TRUE(WinSetWindowPtr(h, 4, &x));
    EXPECT_EQ(WinQueryWindowULong(h, QWL_USER), 0xDEADBEEFu);
    EXPECT_EQ(WinQueryWindowPtr(h, 4), &x);
    // Offset 2 is the upper half of the ULONG at offset 0 when the low byte comes first. Writing
    // 0x1234 there turns 0xDEADBEEF into 0x1234BEEF.
    EXPECT_TRUE(WinSetWindowUShort(h, 2, 0x1234));
    EXPECT_EQ(WinQueryWindowULong(h, 0), 0x1234BEEFu);
    // With 8 bytes, index 8 starts just past the end and 12 lies further out. Index 1 would fit,
    // as bytes 1 to 4, but is not aligned, and -20 is a negative index that must be refused too.
    struct Bad {
        LONG index;
    } bad[] = {{8}, {12}, {1}, {-20}};
    for (auto b : bad) {
        EXPECT_FALSE(WinSetWindowULong(h, b.index, 1)) << b.index;
        EXPECT_EQ(WinQueryWindowULong(h, b.index), 0u) << b.index;
    }
    EXPECT_EQ(WinQueryWindowUShort(h, QWS_ID), 0);
    EXPECT_EQ(WinQueryWindowPtr(h, QWP_PFNWP), reinterpret_cast<PVOID>(recorderProc));
}

TEST_F(Windows, TextRelationsAndIds) {
    HWND parent = make("parent");
    HWND a = make("a", parent, 0, 0, 0, 0, 0, NULLHANDLE, "Recorder", 1);
    HWND b = make("b", parent, 0, 0, 0, 0, 0, NULLHANDLE, "Recorder", 2);
    EXPECT_TRUE(WinSetWindowText(a, "hello"));
    EXPECT_TRUE(okSequence({{"a", WM_SETWINDOWPARAMS}}, "set text"));
    char buf[4];
    // The size includes the terminating null, so 4 bytes hold three characters of "hello", and the
    // result counts those three without the null. The length query still reports the full 5.
    EXPECT_EQ(WinQueryWindowText(a, sizeof buf, buf), 3);
    EXPECT_STREQ(buf, "hel");
    EXPECT_EQ(WinQueryWindowTextLength(a), 5);
    EXPECT_EQ(WinQueryWindow(a, QW_PARENT), parent);
    EXPECT_EQ(WinQueryWindow(parent, QW_PARENT), HWND_DESKTOP);
    EXPECT_EQ(WinQueryWindow(parent, QW_TOP), b); // created last, on top
    EXPECT_EQ(WinQueryWindow(b, QW_NEXT), a);
    EXPECT_EQ(WinWindowFromID(parent, 1), a);
    EXPECT_EQ(WinWindowFromID(parent, 9), NULLHANDLE);
    EXPECT_EQ(WinQueryAnchorBlock(a), hab);
}

TEST_F(Windows, EnableSendsEnableOnlyOnChange) {
    HWND h = make("h");
    EXPECT_TRUE(WinIsWindowEnabled(h));
    WinEnableWindow(h, FALSE);
    // The window is already disabled, so this call must send nothing: three calls leave two
    // messages.
    WinEnableWindow(h, FALSE);
    WinEnableWindow(h, TRUE);
    EXPECT_TRUE(okSequence({{"h", WM_ENABLE, Mp1, FALSE}, {"h", WM_ENABLE, Mp1, TRUE}}, "enable"));
}

// Every call on a destroyed handle fails with the documented value and error.
TEST_F(Windows, StaleHandlesFailCleanly) {
    HWND h = make("h");
    WinDestroyWindow(h);
    SWP swp;
    RECTL rcl;
    POINTL pt{1, 2};
    char buf[8];
    // Each entry's lambda returns true when its call reported failure in its own way, be it FALSE,
    // 0 or a null handle. The loop can then treat them alike.
    struct Call {
        const char* name;
        std::function<bool()> failed;
    } calls[] = {
        {"WinSetWindowPos", [&] { return !WinSetWindowPos(h, HWND_TOP, 0, 0, 1, 1, SWP_SIZE); }},
        {"WinShowWindow", [&] { return !WinShowWindow(h, TRUE); }},
        {"WinQueryWindowPos", [&] { return !WinQueryWindowPos(h, &swp); }},
        {"WinQueryWindowRect", [&] { return !WinQueryWindowRect(h, &rcl); }},
        {"WinMapWindowPoints", [&] { return !WinMapWindowPoints(h, HWND_DESKTOP, &pt, 1); }},
        {"WinIsWindowVisible", [&] { return !WinIsWindowVisible(h); }},
        {"WinIsWindowShowing", [&] { return !WinIsWindowShowing(h); }},
        {"WinQueryWindowText", [&] { return WinQueryWindowText(h, sizeof buf, buf) == 0; }},
        {"WinSetWindowULong", [&] { return !WinSetWindowULong(h, 0, 1); }},
        {"WinSubclassWindow", [&] { return WinSubclassWindow(h, recorderProc) == nullptr; }},
        {"WinInvalidateRect", [&] { return !WinInvalidateRect(h, nullptr, FALSE); }},
        {"WinStartTimer", [&] { return WinStartTimer(hab, h, 1, 10) == 0; }},
        {"WinSetCapture", [&] { return !WinSetCapture(HWND_DESKTOP, h); }},
        {"WinSetFocus", [&] { return !WinSetFocus(HWND_DESKTOP, h); }},
        {"WinQueryWindow", [&] { return WinQueryWindow(h, QW_PARENT) == NULLHANDLE; }},
        {"WinBeginPaint", [&] { return WinBeginPaint(h, NULLHANDLE, nullptr) == NULLHANDLE; }},
    };
    for (auto& c : calls) {
        // Reading the last error also clears it. Otherwise the error left by the previous entry
        // could satisfy the check for this one.
        WinGetLastError(hab);
        EXPECT_TRUE(c.failed()) << c.name;
        EXPECT_EQ(WinGetLastError(hab), ERRORID(PMERR_INVALID_HWND)) << c.name;
    }
}
} // namespace

namespace {
// A window that destroys itself in the middle of a message must not leave the
// window manager touching it afterwards (the sanitizer build watches).
class SelfDestruct : public Fixture {};

TEST_F(SelfDestruct, InAnyMessageTheCallerCarriesOnSafely) {
    // Each case pairs the message in which the window destroys itself with an action that makes
    // that message arrive. WM_CREATE needs no action, as creating the window already sends it.
    struct Case {
        ULONG msg;
        std::function<void(HWND)> provoke;
    } cases[] = {
        {WM_CREATE, [](HWND) {}},
        {WM_ADJUSTWINDOWPOS,
         [](HWND h) { WinSetWindowPos(h, HWND_TOP, 1, 1, 5, 5, SWP_MOVE | SWP_SIZE | SWP_SHOW); }},
        {WM_SHOW, [](HWND h) { WinShowWindow(h, TRUE); }},
        {WM_WINDOWPOSCHANGED, [](HWND h) { WinSetWindowPos(h, HWND_TOP, 1, 1, 5, 5, SWP_SIZE); }},
        {WM_SIZE, [](HWND h) { WinSetWindowPos(h, HWND_TOP, 1, 1, 7, 7, SWP_SIZE | SWP_MOVE); }},
        {WM_PAINT,
         [](HWND h) {
             // A paint message needs a visible window with an invalid area, so the window is shown
             // and invalidated before the queue is run.
             WinShowWindow(h, TRUE);
             WinInvalidateRect(h, nullptr, FALSE);
             vdRunUntilIdle();
         }},
        {WM_TIMER,
         [](HWND h) {
             // The lambda captures nothing and so cannot reach the fixture's hab. It asks the
             // window for its anchor block.
             WinStartTimer(WinQueryAnchorBlock(h), h, 1, 10);
             vdRunFor(50);
         }},
        {WM_BUTTON1DOWN,
         [](HWND h) {
             // The window is enlarged from 10 by 10 to 50 by 50 at the origin so that the click at
             // (10, 10) falls inside it.
             WinSetWindowPos(h, HWND_TOP, 0, 0, 50, 50, SWP_MOVE | SWP_SIZE | SWP_SHOW);
             // Taking the capture also sets up the check after the loop body's run that a
             // destroyed window no longer holds it.
             WinSetCapture(HWND_DESKTOP, h);
             vdClick(10, 10, 1);
             vdRunUntilIdle();
         }},
        {WM_SETFOCUS, [](HWND h) { WinSetFocus(HWND_DESKTOP, h); }},
        {WM_ENABLE, [](HWND h) { WinEnableWindow(h, FALSE); }},
    };
    for (auto& c : cases) {
        static ULONG when;
        static bool hit;
        // A static local is initialized only once, so both values must be assigned anew in each
        // round.
        when = c.msg;
        hit = false;
        struct Doomed {
            static MRESULT EXPENTRY proc(HWND h, ULONG m, MPARAM mp1, MPARAM mp2) {
                if (m == when) {
                    hit = true;
                    WinDestroyWindow(h);
                    // Returns without passing the message on, because h is no longer a window at
                    // this point.
                    return 0;
                }
                return WinDefWindowProc(h, m, mp1, mp2);
            }
        };
        ASSERT_TRUE(WinRegisterClass(hab, "Doomed", Doomed::proc, CS_SYNCPAINT, 0));
        HWND parent = make("parent", HWND_DESKTOP, WS_VISIBLE, 0, 0, 100, 100);
        // The window called parent is passed as the owner here. The new window's parent is the
        // desktop.
        HWND h = WinCreateWindow(HWND_DESKTOP, "Doomed", "", 0, 0, 0, 10, 10, parent, HWND_TOP, 0,
                                 nullptr, nullptr);
        // The handle can be null when the window destroyed itself in WM_CREATE, and then there is
        // nothing left to provoke.
        if (h) c.provoke(h);
        vdRunUntilIdle();
        EXPECT_TRUE(hit) << seq::msgName(c.msg);
        EXPECT_FALSE(WinIsWindow(hab, h)) << seq::msgName(c.msg);
        // Neither capture nor focus may still name the destroyed window, whichever message it
        // ended in.
        EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), NULLHANDLE);
        WinDestroyWindow(parent);
    }
}
} // namespace
