// Mouse and keyboard: routing to the window under the pointer or the capture
// window, click and drag messages, pointers and focus.
#include "msg_seq.h"

#include <pm/resdata.h>

using namespace seq;

namespace {
// Drives the virtual mouse and keyboard and checks which window gets which messages, in what order
// and with what coordinates. Each test starts with one visible window `w` and an empty log,
// injects input with the vd calls, runs the queue until idle, and then compares the log with a
// table through okSequence. That check also empties the log, so the steps within a test are judged
// one by one. The tests cover clicks and drags, stacking order, capture, pointer handles, disabled
// windows and keyboard focus.
class Input : public Fixture {
  protected:
    HWND w = NULLHANDLE;
    void SetUp() override {
        Fixture::SetUp();
        // The window covers 100 to 149 both ways on the desktop, so a click at (110, 120) is
        // expected at (10, 20) in it.
        w = make("w", HWND_DESKTOP, WS_VISIBLE, 100, 100, 50, 50);
        // The messages that follow from creating a visible window must arrive before the log is
        // cleared, or they would turn up in the first check of a test.
        vdRunUntilIdle();
        log().clear();
    }
    // Packs window coordinates the way mouse messages carry them in mp1, x in the low half and y
    // in the high half.
    static uintptr_t at(SHORT x, SHORT y) { return uintptr_t(MPFROM2SHORT(x, y)); }
    // Used as the filter for okSequence: a message in this list that a table does not expect fails
    // the check, while others, such as WM_PAINT, are ignored.
    const std::vector<ULONG> mouse = {WM_MOUSEMOVE,
                                      WM_BUTTON1DOWN,
                                      WM_BUTTON1UP,
                                      WM_BUTTON1DBLCLK,
                                      WM_BUTTON2DOWN,
                                      WM_BUTTON2UP,
                                      WM_BUTTON1CLICK,
                                      WM_BUTTON2CLICK,
                                      WM_SINGLESELECT,
                                      WM_CONTEXTMENU,
                                      WM_OPEN,
                                      WM_CHORD,
                                      WM_BEGINSELECT,
                                      WM_ENDSELECT,
                                      WM_BEGINDRAG,
                                      WM_ENDDRAG,
                                      WM_BUTTON1MOTIONSTART,
                                      WM_BUTTON1MOTIONEND,
                                      WM_BUTTON2MOTIONSTART,
                                      WM_BUTTON2MOTIONEND};
};

// vdClick(110, 120, 1): a click of button 1
const std::vector<Expect> click1 = {
    {"w", WM_MOUSEMOVE, Mp1, uintptr_t(MPFROM2SHORT(10, 20))},
    {"w", WM_BUTTON1DOWN, Mp1, uintptr_t(MPFROM2SHORT(10, 20))},
    {"w", WM_BUTTON1UP, Mp1, uintptr_t(MPFROM2SHORT(10, 20))},
    {"w", WM_BUTTON1CLICK, Mp1, uintptr_t(MPFROM2SHORT(10, 20))},
    {"w", WM_SINGLESELECT},
};

// a second click at once: a double click
const std::vector<Expect> dblclk1 = {
    {"w", WM_MOUSEMOVE},
    {"w", WM_BUTTON1DBLCLK, Mp1, uintptr_t(MPFROM2SHORT(11, 20))},
    {"w", WM_OPEN},
    {"w", WM_BUTTON1UP},
};

// button 2 pressed, moved 20 pixels, released: a drag
const std::vector<Expect> drag2 = {
    {"w", WM_MOUSEMOVE},
    {"w", WM_BUTTON2DOWN, Mp1, uintptr_t(MPFROM2SHORT(10, 10))},
    {"w", WM_MOUSEMOVE, Mp1, uintptr_t(MPFROM2SHORT(30, 10))},
    {"w", WM_BUTTON2MOTIONSTART},
    {"w", WM_BEGINDRAG},
    {"w", WM_BUTTON2UP},
    {"w", WM_BUTTON2MOTIONEND},
    {"w", WM_ENDDRAG},
};

TEST_F(Input, ClickDoubleClickAndDragMessages) {
    vdClick(110, 120, 1);
    vdRunUntilIdle();
    EXPECT_TRUE(okSequence(click1, "click", mouse));
    // Only a short time passes and the next click is one pixel away, so the two still count as a
    // double click.
    vdRunFor(100);
    vdClick(111, 120, 1);
    vdRunUntilIdle();
    EXPECT_TRUE(okSequence(dblclk1, "second click", mouse));
    vdRunFor(1000);
    vdMovePointer(110, 110);
    vdPressButton(2);
    vdMovePointer(130, 110);
    vdReleaseButton(2);
    vdRunUntilIdle();
    // A drag must not end in a click: WM_BUTTON2CLICK and WM_CONTEXTMENU are both in the filter,
    // so either one would be reported as unexpected.
    EXPECT_TRUE(okSequence(drag2, "drag with button 2", mouse));
    // This press follows the drag with no vdRunFor between them, yet it is expected as a plain
    // WM_BUTTON2DOWN. WM_BUTTON2DBLCLK is not in the filter, so a double click here would show as
    // a missing WM_BUTTON2DOWN.
    vdClick(110, 110, 2);
    vdRunUntilIdle();
    EXPECT_TRUE(okSequence({{"w", WM_MOUSEMOVE},
                            {"w", WM_BUTTON2DOWN},
                            {"w", WM_BUTTON2UP},
                            {"w", WM_BUTTON2CLICK},
                            {"w", WM_CONTEXTMENU}},
                           "click with button 2", mouse));
}

TEST_F(Input, TopmostWindowUnderThePointerGetsIt) {
    HWND over = make("over", HWND_DESKTOP, WS_VISIBLE, 120, 120, 50, 50);
    // Covers the whole 800 x 600 screen and is created on top, so it would take each of the moves
    // below if hidden windows were not passed over.
    HWND hidden = make("hidden", HWND_DESKTOP, 0, 0, 0, 800, 600);
    HWND child = make("child", over, WS_VISIBLE, 0, 0, 10, 10);
    (void)hidden;
    (void)child;
    vdRunUntilIdle();
    log().clear();
    vdMovePointer(125, 125); // child of `over`, at (5, 5) in it
    vdMovePointer(110, 110); // only `w`
    // The point lies in both `w` and `over`; `over` was made later and is above, so it gets the
    // move at 140 - 120 = 20 each way.
    vdMovePointer(140, 140); // `over` itself
    vdMovePointer(500, 500); // nothing of ours
    vdRunUntilIdle();
    EXPECT_TRUE(okSequence({{"child", WM_MOUSEMOVE, Mp1, at(5, 5)},
                            {"w", WM_MOUSEMOVE, Mp1, at(10, 10)},
                            {"over", WM_MOUSEMOVE, Mp1, at(20, 20)}},
                           "moves", {WM_MOUSEMOVE}));
    // Another application's window above ours takes the pointer.
    ULONG f = vdCreateForeign("editor", 90, 90, 30, 30);
    ASSERT_NE(f, 0u);
    // The foreign window covers 90 to 119 both ways, so this point is inside it and inside `w`,
    // and `w` must stay silent.
    vdMovePointer(105, 105);
    vdRunUntilIdle();
    EXPECT_TRUE(okSequence({}, "under a foreign window", {WM_MOUSEMOVE}));
}

TEST_F(Input, CaptureRoutesMovesFarOutsideInItsCoordinates) {
    HWND cap = make("cap", HWND_DESKTOP, 0, 300, 200, 64, 120); // hidden, like the host window
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, cap));
    EXPECT_TRUE(vdPointerGrabbed());
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), cap);
    // With the window's origin at (300, 200), (110, 110) becomes (-190, -90) and (790, 590)
    // becomes (490, 390). Negative values have to survive the packing into mp1.
    vdMovePointer(110, 110); // over `w`, far from `cap`
    vdMovePointer(790, 590);
    vdRunUntilIdle();
    EXPECT_TRUE(okSequence(
        {{"cap", WM_MOUSEMOVE, Mp1, at(-190, -90)}, {"cap", WM_MOUSEMOVE, Mp1, at(490, 390)}},
        "captured moves", {WM_MOUSEMOVE}));
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, NULLHANDLE));
    EXPECT_FALSE(vdPointerGrabbed());
    // The same point that went to `cap` under capture now goes to `w`, which shows that routing by
    // position is back.
    vdMovePointer(110, 110);
    vdRunUntilIdle();
    EXPECT_TRUE(okSequence({{"w", WM_MOUSEMOVE}}, "released", {WM_MOUSEMOVE}));
    WinSetCapture(HWND_DESKTOP, cap);
    WinDestroyWindow(cap); // a destroyed capture window lets the pointer go
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    EXPECT_FALSE(vdPointerGrabbed());
}

TEST_F(Input, PointerPositionIsInDesktopCoordinates) {
    vdMovePointer(123, 45);
    POINTL p{};
    ASSERT_TRUE(WinQueryPointerPos(HWND_DESKTOP, &p));
    EXPECT_EQ(p.x, 123);
    EXPECT_EQ(p.y, 45);
}

const unsigned char handPointer[] = {
    2, 0, 2, 0, 1,    0,    0,    0,                                  // 2 x 2, hot spot (1, 0)
    0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, // pels
};

TEST_F(Input, PointersLoadSetAndDefaultToTheArrow) {
    pmRegisterResource(RT_POINTER, 77, handPointer, sizeof handPointer);
    pmRegisterResource(RT_POINTER, 78, handPointer, 12); // cut short
    HPOINTER hand = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 77);
    ASSERT_NE(hand, NULLHANDLE);
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 78), NULLHANDLE);
    // Read before id 79 is tried, so the error belongs to the resource that was cut short and not
    // to the one that was never registered.
    EXPECT_EQ(WinGetLastError(hab), ERRORID(PMERR_RESOURCE_NOT_FOUND));
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 79), NULLHANDLE);
    HPOINTER arrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    ASSERT_NE(arrow, NULLHANDLE);
    EXPECT_FALSE(WinDestroyPointer(arrow)); // the system's own

    // Sets the count of cursor changes back, so that the 1 expected below stands for the two
    // WinSetPointer calls alone.
    vdResetRecord();
    EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, hand));
    EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, hand)); // the same again: no display call
    EXPECT_EQ(vdCursorChanges(), 1u);
    EXPECT_FALSE(vdCursorIsArrow());
    // WinDefWindowProc puts the arrow back on WM_MOUSEMOVE.
    vdMovePointer(110, 110);
    // The move is delivered only when the queue runs. `w` has no handler, so recorderProc hands it
    // on to WinDefWindowProc.
    vdRunUntilIdle();
    EXPECT_TRUE(vdCursorIsArrow());
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), arrow);
    EXPECT_TRUE(WinDestroyPointer(hand));
    // The handle was valid until the line before; once destroyed it must be refused with
    // PMERR_INVALID_HPTR.
    EXPECT_FALSE(WinSetPointer(HWND_DESKTOP, hand));
    EXPECT_EQ(WinGetLastError(hab), ERRORID(PMERR_INVALID_HPTR));
    pmUnregisterResource(RT_POINTER, 77);
    pmUnregisterResource(RT_POINTER, 78);
}

TEST_F(Input, DisabledWindowsGetNoMouseAndChordNeedsTwoButtons) {
    WinEnableWindow(w, FALSE);
    vdClick(110, 110, 1);
    vdRunUntilIdle();
    // The click also moves the pointer over the window, so the empty table covers WM_MOUSEMOVE as
    // well as the button messages.
    EXPECT_TRUE(okSequence({}, "disabled", mouse));
    WinEnableWindow(w, TRUE);
    vdMovePointer(110, 110);
    vdPressButton(1);
    vdPressButton(2);
    vdReleaseButton(1);
    vdReleaseButton(2);
    vdRunUntilIdle();
    // WM_CHORD comes once, after the second press, and does not replace the single-button
    // messages: each release still yields its own click, with WM_SINGLESELECT for button 1 and
    // WM_CONTEXTMENU for button 2.
    EXPECT_TRUE(okSequence({{"w", WM_MOUSEMOVE},
                            {"w", WM_BUTTON1DOWN},
                            {"w", WM_BUTTON2DOWN},
                            {"w", WM_CHORD},
                            {"w", WM_BUTTON1UP},
                            {"w", WM_BUTTON1CLICK},
                            {"w", WM_SINGLESELECT},
                            {"w", WM_BUTTON2UP},
                            {"w", WM_BUTTON2CLICK},
                            {"w", WM_CONTEXTMENU}},
                           "chord", mouse));
}

TEST_F(Input, KeysGoToTheFocusWindow) {
    HWND parent = make("parent", HWND_DESKTOP, WS_VISIBLE, 0, 0, 10, 10);
    HWND ctl = make("ctl", parent, WS_VISIBLE, 0, 0, 5, 5);
    vdKey(KC_CHAR, 'a', 0); // no focus: dropped
    // Lets the unfocused key be dealt with before the focus is set; left waiting, it might reach
    // `ctl` after all.
    vdRunUntilIdle();
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, ctl));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), ctl);
    vdKey(KC_VIRTUALKEY, 0, VK_ESC);
    vdRunUntilIdle();
    // The control passes the key it does not use up to its parent.
    EXPECT_TRUE(okSequence({{"ctl", WM_SETFOCUS, Mp2, 0, TRUE},
                            {"ctl", WM_CHAR, Mp2, 0, uintptr_t(MPFROM2SHORT(0, VK_ESC))},
                            {"parent", WM_CHAR, Mp2, 0, uintptr_t(MPFROM2SHORT(0, VK_ESC))}},
                           "focus and key", {WM_SETFOCUS, WM_CHAR}));
    WinSetFocus(HWND_DESKTOP, parent);
    // Checked without running the queue: both messages must have been sent by the time WinSetFocus
    // returns, the one for losing the focus first.
    EXPECT_TRUE(
        okSequence({{"ctl", WM_SETFOCUS, Mp2, 0, FALSE}, {"parent", WM_SETFOCUS, Mp2, 0, TRUE}},
                   "focus moves", {WM_SETFOCUS}));
}
} // namespace
