// Timers on the virtual clock: exact times, restart, stop, and no pile-up.
#include "msg_seq.h"

using namespace seq;

namespace {
class Timers : public Fixture {
  protected:
    std::vector<ULONG> ticks;
    void record(HWND w) {
        handlers()[w] = [this](HWND, ULONG m, MPARAM mp1, MPARAM, MRESULT&) {
            if (m == WM_TIMER) ticks.push_back(vdNow() * 100 + SHORT1FROMMP(mp1));
            return false;
        };
    }
};

TEST_F(Timers, FireAtExactVirtualTimes) {
    HWND w = make("w");
    record(w);
    ASSERT_EQ(WinStartTimer(hab, w, 1, 200), 1u);
    ASSERT_EQ(WinStartTimer(hab, w, 2, 300), 2u);
    vdRunFor(900);
    // time * 100 + timer id
    EXPECT_EQ(ticks, (std::vector<ULONG>{20001, 30002, 40001, 60001, 60002, 80001, 90002}));
    EXPECT_EQ(vdNow(), 900u);
}

TEST_F(Timers, FortyTicksRunInstantly) {
    HWND w = make("w");
    record(w);
    WinStartTimer(hab, w, 1, 200);
    vdRunFor(40 * 200);
    EXPECT_EQ(ticks.size(), 40u);
}

TEST_F(Timers, ALateLoopGetsOneTimerMessageNotABacklog) {
    HWND w = make("w"), other = make("other");
    record(w);
    WinStartTimer(hab, w, 1, 100);
    // Wait only for a message to `other` at t = 1000: ten periods pass unserved.
    vdAt(
        1000, [](void* h) { WinPostMsg(HWND(uintptr_t(h)), WM_USER, 0, 0); },
        reinterpret_cast<void*>(other));
    QMSG q;
    ASSERT_TRUE(WinGetMsg(hab, &q, other, WM_USER, WM_USER));
    EXPECT_EQ(vdNow(), 1000u);
    vdRunUntilIdle();
    EXPECT_EQ(ticks, (std::vector<ULONG>{100001}));
    vdRunFor(100);
    EXPECT_EQ(ticks, (std::vector<ULONG>{100001, 110001})); // the period goes on from the schedule
}

TEST_F(Timers, RestartStopAndDestroy) {
    HWND w = make("w");
    record(w);
    WinStartTimer(hab, w, 1, 100);
    vdRunFor(50);
    WinStartTimer(hab, w, 1, 300); // restarted: counts from now
    vdRunFor(400);
    EXPECT_EQ(ticks, (std::vector<ULONG>{35001}));
    EXPECT_TRUE(WinStopTimer(hab, w, 1));
    EXPECT_FALSE(WinStopTimer(hab, w, 1));
    vdRunFor(1000);
    EXPECT_EQ(ticks.size(), 1u);
    WinStartTimer(hab, w, 3, 10);
    WinDestroyWindow(w);
    EXPECT_FALSE(WinStopTimer(hab, w, 3)); // went with the window
    QMSG q;
    EXPECT_FALSE(WinGetMsg(hab, &q, NULLHANDLE, 0, 0)); // nothing left to wait for
}

TEST_F(Timers, BadArgumentsFail) {
    HWND w = make("w");
    EXPECT_EQ(WinStartTimer(hab, w, 0, 100), 0u);
    EXPECT_EQ(WinStartTimer(hab + 1, w, 1, 100), 0u);
    EXPECT_FALSE(WinStopTimer(hab, w, 9));
}
} // namespace
