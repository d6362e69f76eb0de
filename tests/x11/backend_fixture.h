// The window manager over the X11 backend in this process, on a private Xvfb
// with openbox and two terminals that every test of the suite shares.
#pragma once

#include <gtest/gtest.h>

#include <pm/gpi.h>
#include <pm/virtual.h>
#include <pm/win.h>

#include "backend/x11/x11_backend.h"
// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include "xdesktop.h"

namespace backendtest {

using xtest::XDesktop;

inline XDesktop* desk = nullptr;
inline Window termA = 0, termB = 0;

class X11Backend : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!xtest::desktopToolsPresent()) return;
        desk = new XDesktop;
        if (!desk->start(1024, 768)) return;
        termA = desk->startTerminal("alpha", 60, 200, 70, 16);
        termB = desk->startTerminal("beta", 500, 100, 50, 12);
    }
    static void TearDownTestSuite() {
        delete desk;
        desk = nullptr;
    }
    void SetUp() override {
        if (!xtest::desktopToolsPresent()) GTEST_SKIP() << xtest::missingTools();
        ASSERT_TRUE(desk && termA && termB) << "the test desktop did not start";
        pmUseDisplay();
        hab = WinInitialize(0);
        errorsBefore = pm::x11Stats().unexpectedErrors;
        ASSERT_NE(hab, NULLHANDLE);
        hmq = WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, "Pump", WinDefWindowProc, 0, 0);
        pump = WinCreateWindow(HWND_DESKTOP, "Pump", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
        ASSERT_NE(pump, NULLHANDLE);
    }
    void TearDown() override {
        if (!hab) return;
        EXPECT_EQ(pm::x11Stats().unexpectedErrors, errorsBefore) << "X errors of our own making";
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }
    // Dispatches what the desktop has sent until `done` holds (or 15 s pass).
    template <class F> bool pumpUntil(F done) {
        QMSG q;
        for (int i = 0; i < 1500; ++i) {
            while (WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);
            if (done()) return true;
            // Wait for the desktop's next event, or 10 ms at most.
            WinStartTimer(hab, pump, 1, 10);
            if (WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &q);
            WinStopTimer(hab, pump, 1);
        }
        return done();
    }
    static bool sameRect(const SWP& swp, const XDesktop::Rect& r) {
        return swp.x == r.x && swp.y == r.y && swp.cx == r.cx && swp.cy == r.cy;
    }
    // Whether the active window, as the program sees it, is the frame of `client`.
    bool activeIs(Window client) {
        SWP swp{};
        HWND active = WinQueryActiveWindow(HWND_DESKTOP);
        return active && WinQueryWindowPos(active, &swp) && sameRect(swp, desk->frameOf(client));
    }
    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    unsigned long errorsBefore = 0;
    HWND pump = NULLHANDLE;
};

} // namespace backendtest
