// A session of the window manager on a fresh virtual desktop, for the tests
// that run windows in process: the desktop chosen, the anchor block and a
// message queue; and at the end all of it given back and the real display
// chosen again, so that the next test starts from nothing, whatever this one
// left behind.
#pragma once

#include <pm/virtual.h>
#include <pm/win.h>

#include <gtest/gtest.h>

class VirtualSession : public ::testing::Test {
  protected:
    // cx by cy device pixels; at a factor above 1, each of the program's
    // pixels is factor by factor of them.
    explicit VirtualSession(LONG cx = 1024, LONG cy = 768, LONG factor = 1)
        : cx_(cx), cy_(cy), factor_(factor) {}

    // A fixture that does more calls this first; a test that scripts the
    // desktop before the window manager starts calls chooseDesktop() and
    // startSession() itself instead.
    void SetUp() override {
        chooseDesktop();
        startSession();
    }
    // A fixture that does more calls this last.
    void TearDown() override {
        endSession();
    }

    void chooseDesktop() {
        if (factor_ > 1)
            pmUseScaledVirtualDesktop(cx_, cy_, factor_);
        else
            pmUseVirtualDesktop(cx_, cy_);
    }
    void startSession() {
        hab = WinInitialize(0);
        ASSERT_NE(hab, NULLHANDLE) << "WinInitialize on the virtual desktop";
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, NULLHANDLE) << "WinCreateMsgQueue";
    }
    // Harmless twice, and after a session that never started.
    void endSession() {
        if (hmq) WinDestroyMsgQueue(hmq);
        if (hab) WinTerminate(hab);
        hmq = NULLHANDLE;
        hab = NULLHANDLE;
        pmUseDisplay();
    }

    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;

  private:
    LONG cx_, cy_, factor_;
};
