// The whole window set-up on a virtual desktop, as start-up makes it.
#pragma once

#include "app/host.h"
#include "balloon/balloon.h"
#include "shared/paths.h"
#include "character/anime.h"
#include "character/perch.h"
#include "character/pictures.h"
#include "character/touch.h"
#include "settings/profile.h"
#include "shapewin/shapewin.h"
#include "tests/support/program_state.h"
#include "virtual_session.h"

#include <pm/virtual.h>

#include <gtest/gtest.h>

#include <cstring>

class HostFixture : public VirtualSession {
  protected:
    HostFixture() : VirtualSession(SCREEN_CX, SCREEN_CY) {}
    static constexpr LONG SCREEN_CX = 1024, SCREEN_CY = 768;

    void SetUp() override {
        VirtualSession::SetUp();
        std::strcpy(appName, "perchkin");
        // Each test is a new session: no classes, a character at rest.
        resetProgramState();
        ASSERT_TRUE(loadPictures(hab));
        ASSERT_TRUE(createAll(hab));
    }
    void TearDown() override {
        destroyAll(hab);
        freePictures();
        VirtualSession::TearDown();
    }
    static SWP pos(HWND hwnd) {
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        return swp;
    }
    static PSHAPEINFO shape(HWND hwnd) {
        return static_cast<PSHAPEINFO>(WinQueryWindowPtr(hwnd, 0));
    }
    static bool piecesVisible(HWND hwnd) {
        PSHAPEINFO p = shape(hwnd);
        if (!p || !p->cRegion) return false;
        for (ULONG i = 0; i < p->cRegion; ++i)
            if (!WinIsWindowVisible(p->aRegion[i].hwnd)) return false;
        return true;
    }
    static bool anyPieceVisible(HWND hwnd) {
        PSHAPEINFO p = shape(hwnd);
        for (ULONG i = 0; p && i < p->cRegion; ++i)
            if (WinIsWindowVisible(p->aRegion[i].hwnd)) return true;
        return false;
    }
    // Runs the loop as start-up does, until WM_QUIT: true then, false when
    // none came within `limitMs` of the desktop's clock. A message posted at
    // the limit wakes a loop that has nothing else to wait for.
    [[nodiscard]] bool runLoop(ULONG limitMs = 10000) {
        const ULONG until = vdNow() + limitMs;
        vdAt(until, [](void*) { WinPostMsg(hwndHost, WM_NULL, 0, 0); }, nullptr);
        QMSG qmsg;
        while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
            WinDispatchMsg(hab, &qmsg);
            if (vdNow() >= until) return false;
        }
        return qmsg.msg == WM_QUIT;
    }
};
