// WC_FRAME: the task-list entry with title and icon, and closing from there.
#include "msg_seq.h"

#include <pm/resdata.h>

using namespace seq;

namespace {
// Tests a WC_FRAME window through its task-list entry: the title and icon the entry carries, and a
// close that starts from it. The fixture registers one icon as pointer resource 1 around each
// test, so both WinLoadPointer and a frame created with FCF_ICON can find it. The last test
// subclasses the frame to record its messages, then runs a message loop on virtual time until the
// close ends it.
const unsigned char icon[] = {1, 0, 1, 0, 0, 0, 0, 0, 0x00, 0x80, 0xFF, 0xFF};

class Frame : public Fixture {
  protected:
    void SetUp() override {
        Fixture::SetUp();
        pmRegisterResource(RT_POINTER, 1, icon, sizeof icon);
    }
    void TearDown() override {
        pmUnregisterResource(RT_POINTER, 1);
        Fixture::TearDown();
    }
    HWND frame(ULONG fcf, const char* title = "app") {
        // The first member is the structure's own size, which the first test compares with
        // sizeof(FRAMECDATA); the last is the id of the icon registered in SetUp.
        FRAMECDATA fcd{10, fcf, 0, 1};
        return WinCreateWindow(HWND_DESKTOP, WC_FRAME, title, 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP,
                               0, &fcd, nullptr);
    }
};

static PFNWP oldFrameProc;
static MRESULT EXPENTRY recordingSubclass(HWND h, ULONG m, MPARAM mp1, MPARAM mp2) {
    // Recorded before it is passed on, so a message the frame procedure sends from within this
    // call lands after it in the log.
    log().push_back({h, m, uintptr_t(mp1), uintptr_t(mp2)});
    return oldFrameProc(h, m, mp1, mp2);
}

TEST_F(Frame, TaskListEntryCarriesTitleAndIcon) {
    EXPECT_EQ(sizeof(FRAMECDATA), 10u);
    HWND plain = frame(0, "plain");
    ASSERT_NE(plain, NULLHANDLE);
    EXPECT_EQ(vdTaskEntryCount(), 0u);
    HWND f = frame(FCF_TASKLIST, "app");
    ASSERT_NE(f, NULLHANDLE);
    ASSERT_EQ(vdTaskEntryCount(), 1u);
    char title[16];
    ASSERT_TRUE(vdTaskEntryTitle(0, title, sizeof title));
    EXPECT_STREQ(title, "app");
    EXPECT_FALSE(vdTaskEntryHasIcon(0));
    HPOINTER hptr = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 1);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(f, WM_SETICON, MPFROMLONG(hptr), 0)));
    EXPECT_TRUE(vdTaskEntryHasIcon(0));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(f, WM_QUERYICON, 0, 0)), hptr);
    WinSetWindowText(f, "renamed");
    vdTaskEntryTitle(0, title, sizeof title);
    EXPECT_STREQ(title, "renamed");
    EXPECT_FALSE(WinIsWindowVisible(f)); // listed, never shown
    WinDestroyWindow(f);
    EXPECT_EQ(vdTaskEntryCount(), 0u);
    WinDestroyPointer(hptr);
}

TEST_F(Frame, IconFromTheFrameDataIsLoadedByTheFrame) {
    HWND f = frame(FCF_TASKLIST | FCF_ICON);
    ASSERT_EQ(vdTaskEntryCount(), 1u);
    EXPECT_TRUE(vdTaskEntryHasIcon(0));
    EXPECT_NE(LONGFROMMR(WinSendMsg(f, WM_QUERYICON, 0, 0)), 0u);
}

// vdTaskEntryClose(0) on a subclassed frame, then the message loop
const std::vector<Expect> closeFromTaskList = {
    {"frame", WM_CLOSE},
    {"frame", WM_DESTROY},
};

TEST_F(Frame, CloseFromTheTaskListEndsTheMessageLoop) {
    HWND f = frame(FCF_TASKLIST | FCF_ICON);
    name(f, "frame");
    oldFrameProc = WinSubclassWindow(f, recordingSubclass);
    WinStartTimer(hab, f, 1, 200); // a running timer does not keep the loop alive
    vdAt(
        1000, [](void*) { vdTaskEntryClose(0); }, nullptr);
    QMSG q;
    int ticks = 0;
    while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) {
        if (q.msg == WM_TIMER) ++ticks;
        WinDispatchMsg(hab, &q);
    }
    EXPECT_EQ(vdNow(), 1000u);
    // Ticks fall at 200, 400, 600 and 800; the close at 1000 ends the loop before a fifth is
    // fetched.
    EXPECT_EQ(ticks, 4);
    // The table ends with WM_DESTROY, so the window has to go before okSequence reads the log.
    WinDestroyWindow(f);
    EXPECT_TRUE(okSequence(closeFromTaskList, "close from the task list", {WM_CLOSE, WM_DESTROY}));
}
} // namespace
