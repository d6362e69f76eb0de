// A session of the window manager on a fresh virtual desktop, for the tests
// that run windows in process: the desktop chosen, the anchor block and a
// message queue; and at the end all of it given back and the real display
// chosen again, so that the next test starts from nothing, whatever this one
// left behind.
#pragma once

#include <pm/virtual.h>
#include <pm/win.h>

#include <gtest/gtest.h>

namespace virtual_session {
inline void choose(LONG cx, LONG cy, LONG factor) {
    if (factor > 1)
        pmUseScaledVirtualDesktop(cx, cy, factor);
    else
        pmUseVirtualDesktop(cx, cy);
}
// False when either could not be made.
inline bool start(HAB& hab, HMQ& hmq) {
    hab = WinInitialize(0);
    hmq = hab ? WinCreateMsgQueue(hab, 0) : NULLHANDLE;
    return hab && hmq;
}
// Harmless twice, and after a session that never started.
inline void end(HAB& hab, HMQ& hmq) {
    if (hmq) WinDestroyMsgQueue(hmq);
    if (hab) WinTerminate(hab);
    hmq = NULLHANDLE;
    hab = NULLHANDLE;
    pmUseDisplay();
}
} // namespace virtual_session

// The fixture.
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

    void chooseDesktop() { virtual_session::choose(cx_, cy_, factor_); }
    void startSession() {
        ASSERT_TRUE(virtual_session::start(hab, hmq))
            << "WinInitialize and WinCreateMsgQueue on the virtual desktop";
    }
    void endSession() { virtual_session::end(hab, hmq); }

    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;

  private:
    LONG cx_, cy_, factor_;
};

// The same session for a test that runs more than one in turn (at two scale
// factors, say): begun by the constructor, ended by the destructor.
class ScopedVirtualSession {
  public:
    ScopedVirtualSession(LONG cx, LONG cy, LONG factor = 1) {
        virtual_session::choose(cx, cy, factor);
        EXPECT_TRUE(virtual_session::start(hab, hmq))
            << "WinInitialize and WinCreateMsgQueue on the virtual desktop";
    }
    ~ScopedVirtualSession() { virtual_session::end(hab, hmq); }
    ScopedVirtualSession(const ScopedVirtualSession&) = delete;
    ScopedVirtualSession& operator=(const ScopedVirtualSession&) = delete;

    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
};
