// The queue: order of posted, paint and timer messages, WinSendMsg as a direct
// call, WM_QUIT, peeking and filters, nested loops.
#include "msg_seq.h"

#include "core/core.h"

using namespace seq;

namespace {
// Posts, sends and peeks messages, then checks the QMSG taken from the queue or the log of
// procedure calls. A posted message waits until a loop gets and dispatches it, while a sent one
// reaches the procedure directly and leaves the queue empty. A WM_QUIT ends both the plain loop
// and pm::runModalLoop, which passes it on to the loop around it.
class Queue : public Fixture {};

TEST_F(Queue, PostedMessagesArriveInOrderAndQuitEndsTheLoop) {
    HWND a = make("a");
    WinPostMsg(a, WM_USER + 1, MPFROMLONG(1), 0);
    WinPostMsg(a, WM_USER + 2, MPFROMLONG(2), 0);
    // WM_QUIT keeps its place in posting order, so the loop ends before it reaches the WM_USER + 3
    // posted after it, and that message is missing from the expected log.
    WinPostMsg(NULLHANDLE, WM_QUIT, 0, 0);
    WinPostMsg(a, WM_USER + 3, 0, 0);
    QMSG q;
    // WinGetMsg returns FALSE for WM_QUIT but still fills q, which the check after the loop relies
    // on.
    while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &q);
    EXPECT_EQ(q.msg, ULONG(WM_QUIT));
    // WinPostMsg posts, it never calls the procedure.
    EXPECT_TRUE(
        okSequence({{"a", WM_USER + 1, Mp1, 1}, {"a", WM_USER + 2, Mp1, 2}}, "post, post, quit"));
}

TEST_F(Queue, SendMsgCallsTheProcedureAtOnceAndReturnsItsAnswer) {
    HWND a = make("a");
    handlers()[a] = [](HWND, ULONG m, MPARAM mp1, MPARAM, MRESULT& r) {
        if (m != WM_USER) return false;
        r = MRFROMLONG(LONGFROMMP(mp1) * 2);
        return true;
    };
    EXPECT_EQ(LONGFROMMR(WinSendMsg(a, WM_USER, MPFROMLONG(21), 0)), 42u);
    EXPECT_TRUE(okSequence({{"a", WM_USER, Mp1, 21}}, "send"));
    QMSG q;
    EXPECT_FALSE(WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE));
}

TEST_F(Queue, PeekWithoutRemoveLeavesTheMessageAndFiltersSelect) {
    HWND a = make("a"), b = make("b");
    WinPostMsg(a, WM_USER + 1, 0, 0);
    WinPostMsg(b, WM_USER + 2, 0, 0);
    QMSG q;
    ASSERT_TRUE(WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(q.msg, ULONG(WM_USER + 1));
    // The window filter passes over the older message for a at the head of the queue.
    ASSERT_TRUE(WinPeekMsg(hab, &q, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(q.msg, ULONG(WM_USER + 2));
    // What is left is WM_USER + 1 for a, just below the range. The peek must fail and leave it for
    // the next one.
    EXPECT_FALSE(WinPeekMsg(hab, &q, NULLHANDLE, WM_USER + 2, WM_USER + 9, PM_REMOVE));
    ASSERT_TRUE(WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE));
    EXPECT_EQ(q.hwnd, a);
    EXPECT_FALSE(WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE));
}

TEST_F(Queue, GetMsgWithNothingThatCouldEverArriveEndsInsteadOfHanging) {
    QMSG q;
    // With no message and no timer pending, a wait could not end, so the call answers as if
    // WM_QUIT had come.
    EXPECT_FALSE(WinGetMsg(hab, &q, NULLHANDLE, 0, 0));
    EXPECT_EQ(q.msg, ULONG(WM_QUIT));
}

TEST_F(Queue, MessagesForADestroyedWindowAreDroppedAndPostingToItFails) {
    HWND a = make("a");
    WinPostMsg(a, WM_USER, 0, 0);
    WinDestroyWindow(a);
    QMSG q;
    EXPECT_FALSE(WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE));
    EXPECT_FALSE(WinPostMsg(a, WM_USER, 0, 0));
    EXPECT_EQ(WinGetLastError(hab), ERRORID(PMERR_INVALID_HWND));
    EXPECT_EQ(WinSendMsg(a, WM_USER, 0, 0), MRESULT(0));
}

// A modal loop (menus, dialogs) keeps timers running and leaves WM_QUIT for the outer loop.
TEST_F(Queue, NestedLoopDispatchesTimersAndHandsQuitOutward) {
    HWND a = make("a");
    static bool done;
    static int ticks;
    // Statics outlive a run of the test, so both are set again in case it is repeated in one
    // process.
    done = false;
    ticks = 0;
    handlers()[a] = [](HWND h, ULONG m, MPARAM, MPARAM, MRESULT&) {
        if (m == WM_TIMER && ++ticks == 3) done = true;
        if (m == WM_USER) {
            bool inner = false;
            // Nothing sets inner to true, so only WM_QUIT can end this loop, and the FALSE result
            // tells that apart from a normal finish.
            EXPECT_FALSE(pm::runModalLoop(&inner)); // ends on WM_QUIT
            return true;
        }
        (void)h;
        return false;
    };
    WinStartTimer(hab, a, 1, 100);
    EXPECT_TRUE(pm::runModalLoop(&done));
    EXPECT_EQ(ticks, 3);
    // The third tick of a 100 ms timer falls at 3 * 100 = 300 on the virtual clock.
    EXPECT_EQ(vdNow(), 300u);

    WinPostMsg(a, WM_USER, 0, 0);
    WinPostMsg(NULLHANDLE, WM_QUIT, 0, 0);
    QMSG q;
    int outer = 0;
    while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) {
        WinDispatchMsg(hab, &q);
        ++outer;
    }
    EXPECT_EQ(outer, 1); // the WM_USER; the inner loop saw WM_QUIT and put it back
}

TEST_F(Queue, CallsWithoutAnAnchorBlockFailCleanly) {
    QMSG q;
    EXPECT_FALSE(WinGetMsg(hab + 1, &q, NULLHANDLE, 0, 0));
    EXPECT_FALSE(WinGetMsg(hab, nullptr, NULLHANDLE, 0, 0));
    EXPECT_EQ(WinInitialize(0), NULLHANDLE); // one per process
}
} // namespace

TEST(NoDisplay, InitializeFailsCleanlyWithoutABackend) {
    pmUseDisplay();
    // On success the anchor block is given back before the skip, which leaves the test function at
    // once.
    if (HAB hab = WinInitialize(0)) { // an X11 backend with a display is fine too
        WinTerminate(hab);
        GTEST_SKIP() << "a display is available";
    }
    // There is no anchor block to ask with, so the error has to be readable through a null handle.
    EXPECT_EQ(WinGetLastError(NULLHANDLE), ERRORID(PMERR_NOT_IN_A_PM_SESSION));
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0, nullptr,
                              nullptr),
              NULLHANDLE);
}
