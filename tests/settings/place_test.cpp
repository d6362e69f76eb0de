// Dialogs open beside the pointer and stay on the screen.
#include "settings/dialogs.h"
#include "virtual_session.h"

#include <pm/virtual.h>
#include <pm/win.h>

#include <gtest/gtest.h>

namespace {

struct PlaceCase {
    const char* where;
    LONG px, py;
    LONG x, y;
};

class DlgPlaceNearPointer : public VirtualSession {
  protected:
    DlgPlaceNearPointer() : VirtualSession(1024, 768) {}
};

TEST_F(DlgPlaceNearPointer, InsideTheScreenAtEveryCorner) {
    // 300 by 150: the pointer lands 30 from the left and 30 below the top.
    HWND dlg = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "dialog", 0, 7, 9, 300, 150, NULLHANDLE,
                               HWND_TOP, 1, nullptr, nullptr);
    const PlaceCase cases[] = {
        {"middle", 500, 400, 470, 280},   {"lower left", 0, 0, 0, 0},
        {"upper left", 0, 767, 0, 618},   {"upper right", 1023, 767, 724, 618},
        {"lower right", 1023, 0, 724, 0}, {"near the left", 20, 400, 0, 280},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.where);
        vdMovePointer(c.px, c.py);
        dlgPlaceNearPointer(dlg);
        SWP swp{};
        WinQueryWindowPos(dlg, &swp);
        EXPECT_EQ(swp.x, c.x);
        EXPECT_EQ(swp.y, c.y);
        EXPECT_EQ(swp.cx, 300);
        EXPECT_EQ(swp.cy, 150);
    }
    // Larger than the screen: the far edges win, the position goes negative.
    WinSetWindowPos(dlg, NULLHANDLE, 0, 0, 1100, 800, SWP_SIZE);
    vdMovePointer(500, 400);
    dlgPlaceNearPointer(dlg);
    SWP swp{};
    WinQueryWindowPos(dlg, &swp);
    EXPECT_EQ(swp.x, -76);
    EXPECT_EQ(swp.y, -32);
    WinDestroyWindow(dlg);
}

} // namespace
