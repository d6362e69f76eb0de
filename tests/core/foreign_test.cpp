// Other applications' windows: the active one, its frame rectangle, whether
// it is showing, and handles that outlive their window.
#include "msg_seq.h"

#include <unistd.h>

using namespace seq;

namespace {
// Plays other programs' windows with the vd calls and checks what the Win calls answer about them.
// The id from vdCreateForeign is for changing the window, while the HWND, taken from
// vdForeignWindow or from the active window, is for asking about it. The tests change a window
// through one and ask through the other, so an answer has to follow the desktop's present state. A
// handle stays the same while its window lives and fails once the window is gone.
class Foreign : public Fixture {};

TEST_F(Foreign, ActiveWindowHasItsFrameRectangleAndTitle) {
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), NULLHANDLE);
    ULONG id = vdCreateForeign("Editor", 100, 50, 400, 300);
    vdActivate(id);
    HWND h = WinQueryActiveWindow(HWND_DESKTOP);
    ASSERT_NE(h, NULLHANDLE);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), h); // the same handle every time
    EXPECT_EQ(vdForeignWindow(id), h);
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(h, &swp));
    EXPECT_EQ(swp.x, 100);
    EXPECT_EQ(swp.y, 50);
    EXPECT_EQ(swp.cx, 400);
    EXPECT_EQ(swp.cy, 300);
    char title[32];
    // The length leaves out the terminating zero: 6 for "Editor".
    EXPECT_EQ(WinQueryWindowText(h, sizeof title, title), 6);
    EXPECT_STREQ(title, "Editor");
    // The handle is not fetched again after the move, so a rectangle remembered from the first
    // query would fail here.
    vdMoveForeign(id, 10, 20);
    ASSERT_TRUE(WinQueryWindowPos(h, &swp));
    EXPECT_EQ(swp.x, 10);
    // The window's own origin is its lower left corner, which maps to 10,20 on the desktop after
    // the move.
    POINTL p{0, 0};
    ASSERT_TRUE(WinMapWindowPoints(h, HWND_DESKTOP, &p, 1));
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    // A foreign window is not ours to change.
    EXPECT_FALSE(WinSetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_MOVE));
    EXPECT_EQ(WinSendMsg(h, WM_CLOSE, 0, 0), MRESULT(0));
}

// Whose a window is: ours name this process; of another application's the
// process is not known, and the question fails rather than guess.
TEST_F(Foreign, OnlyOurWindowsNameTheirProcess) {
    HWND ours = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 1,
                                nullptr, nullptr);
    ASSERT_NE(ours, NULLHANDLE);
    // Starting from 0 makes sure that a matching process id was really filled in by the call.
    PID pid = 0;
    TID tid = 0;
    EXPECT_TRUE(WinQueryWindowProcess(ours, &pid, &tid));
    EXPECT_EQ(pid, PID(getpid()));
    vdActivate(vdCreateForeign("Editor", 100, 50, 400, 300));
    HWND theirs = WinQueryActiveWindow(HWND_DESKTOP);
    ASSERT_NE(theirs, NULLHANDLE);
    EXPECT_FALSE(WinQueryWindowProcess(theirs, &pid, &tid));
    WinDestroyWindow(ours);
    EXPECT_FALSE(WinQueryWindowProcess(ours, &pid, &tid)) << "destroyed";
}

TEST_F(Foreign, ShowingMeansMappedNotMinimisedAndNotEntirelyCovered) {
    // The target takes up x 100 to 399 and y 100 to 299, and a window created later lies above it.
    // In the partly covered case "side" ends at x 298, which leaves the columns 299 to 399 free,
    // enough to count as showing.
    struct Case {
        const char* what;
        std::function<void(ULONG target)> act;
        BOOL showing;
    } cases[] = {
        {"plain", [](ULONG) {}, TRUE},
        {"hidden", [](ULONG t) { vdShowForeign(t, FALSE); }, FALSE},
        {"minimised", [](ULONG t) { vdMinimizeForeign(t, TRUE); }, FALSE},
        {"covered by one", [](ULONG) { vdCreateForeign("big", 0, 0, 800, 600); }, FALSE},
        {"covered by two together",
         [](ULONG) {
             // The first ends at x 249 and the second begins at 250. Neither hides the target
             // alone, but together they leave no column of it free, so testing the coverers one at
             // a time would give the wrong answer.
             vdCreateForeign("left", 0, 0, 250, 600);
             vdCreateForeign("right", 250, 0, 550, 600);
         },
         FALSE},
        {"partly covered", [](ULONG) { vdCreateForeign("side", 0, 0, 299, 600); }, TRUE},
        {"coverer minimised",
         [](ULONG) { vdMinimizeForeign(vdCreateForeign("big", 0, 0, 800, 600), TRUE); }, TRUE},
        {"covered, then raised",
         [](ULONG t) {
             vdCreateForeign("big", 0, 0, 800, 600);
             vdRaiseForeign(t);
         },
         TRUE},
        {"coverer moved away",
         [](ULONG t) {
             // Asking while the target is still covered comes first, so that a remembered "not
             // showing" would be caught after the move. At 700,500 the big window is clear of the
             // target.
             ULONG big = vdCreateForeign("big", 0, 0, 800, 600);
             EXPECT_FALSE(WinIsWindowShowing(vdForeignWindow(t)));
             vdMoveForeign(big, 700, 500);
         },
         TRUE},
        {"coverer destroyed", [](ULONG) { vdDestroyForeign(vdCreateForeign("big", 0, 0, 800, 600)); },
         TRUE},
    };
    for (auto& c : cases) {
        // A fresh session on a fresh desktop per case.
        endSession();
        // The session already running has to end first, and the new desktop is chosen before the
        // next session starts on it. Otherwise windows from an earlier case could still cover the
        // target.
        chooseDesktop();
        startSession();
        ULONG t = vdCreateForeign("target", 100, 100, 300, 200);
        HWND h = vdForeignWindow(t);
        // Asked before and after: an answer kept from before must not outlive a change.
        EXPECT_TRUE(WinIsWindowShowing(h)) << c.what << ", before";
        c.act(t);
        EXPECT_EQ(WinIsWindowShowing(h), c.showing) << c.what;
    }
}

TEST_F(Foreign, AWindowThatWentAwayAnswersLikeADestroyedHandle) {
    ULONG id = vdCreateForeign("Gone soon", 0, 0, 100, 100);
    vdActivate(id);
    HWND h = WinQueryActiveWindow(HWND_DESKTOP);
    ASSERT_TRUE(WinIsWindow(hab, h));
    vdDestroyForeign(id);
    SWP swp;
    EXPECT_FALSE(WinQueryWindowPos(h, &swp));
    // Ask for the error right after the call that failed, before another call can replace it.
    EXPECT_EQ(WinGetLastError(hab), ERRORID(PMERR_INVALID_HWND));
    EXPECT_FALSE(WinIsWindowShowing(h));
    EXPECT_FALSE(WinIsWindowVisible(h));
    EXPECT_FALSE(WinIsWindow(hab, h));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), NULLHANDLE);
    // Also when the window manager only finds out by asking.
    ULONG id2 = vdCreateForeign("Next", 0, 0, 100, 100);
    HWND h2 = vdForeignWindow(id2);
    EXPECT_NE(h2, h); // a new window never takes a dead handle
    // This window was never activated, and nothing asks about it between its end and the query
    // below, so that query has to discover the loss by itself.
    vdDestroyForeign(id2);
    EXPECT_FALSE(WinQueryWindowPos(h2, &swp));
}
TEST_F(Foreign, OurShownDialogFrameIsTheActiveWindowUntilHidden) {
    ULONG id = vdCreateForeign("Editor", 0, 0, 300, 200);
    vdActivate(id);
    HWND editor = WinQueryActiveWindow(HWND_DESKTOP);
    FRAMECDATA fcd{sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_DLGBORDER, 0, 0};
    // Created without a visible style, so the frame exists but is not shown, and the editor must
    // stay the active window until WinShowWindow.
    HWND dlg = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Options", 0, 50, 50, 200, 100, NULLHANDLE,
                               HWND_TOP, 0, &fcd, nullptr);
    ASSERT_NE(dlg, NULLHANDLE);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), editor); // not yet shown
    WinShowWindow(dlg, TRUE);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), dlg);
    WinDestroyWindow(dlg);
    // With the dialog gone the answer falls back to the editor, under the same handle as before,
    // without activating it again.
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), editor);
}
} // namespace
