// A whole program in miniature on the virtual desktop: a frame listed in the
// task list, a timer that changes a painted window's colour, a scripted click
// that ends the loop, and a picture of the desktop at the end.
#include "virtual_session.h"

#include <pm/virtual.h>
#include <pm/win.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
HWND hwndFrame, hwndLamp;
int cTicks;
const LONG aColor[2] = {0x00C000, 0xC00000};

MRESULT EXPENTRY lampWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT: {
        RECTL rcl;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        WinQueryWindowRect(hwnd, &rcl);
        WinFillRect(hps, &rcl, aColor[cTicks % 2]);
        WinEndPaint(hps);
        return 0;
    }
    case WM_TIMER:
        ++cTicks;
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_BUTTON1CLICK:
        WinPostMsg(hwndFrame, WM_CLOSE, 0, 0);
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void clickLamp(void*) {
    vdClick(120, 180, 1);
}

// The desktop first: another program's window is there before ours start.
class Example : public VirtualSession {
  protected:
    Example() : VirtualSession(320, 240) {}
    void SetUp() override { chooseDesktop(); }
};

TEST_F(Example, FrameTimerPaintClickAndPicture) {
    ULONG idEditor = vdCreateForeign("Editor", 40, 20, 200, 150);
    vdActivate(idEditor);

    startSession();
    ASSERT_FALSE(HasFatalFailure());
    FRAMECDATA fcd{sizeof(FRAMECDATA), FCF_TASKLIST, 0, 0};
    hwndFrame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Example", 0, 0, 0, 0, 0, NULLHANDLE,
                                HWND_TOP, 0, &fcd, nullptr);
    WinRegisterClass(hab, "Lamp", lampWndProc, CS_SIZEREDRAW, 0);
    hwndLamp = WinCreateWindow(HWND_DESKTOP, "Lamp", "", 0, 0, 0, 0, 0, hwndFrame, HWND_TOP, 1,
                               nullptr, nullptr);
    ASSERT_NE(hwndLamp, NULLHANDLE);
    // On the editor's title bar, like a mascot.
    SWP swp;
    WinQueryWindowPos(WinQueryActiveWindow(HWND_DESKTOP), &swp);
    WinSetWindowPos(hwndLamp, HWND_TOP, swp.x + 60, swp.y + swp.cy - 10, 40, 40,
                    SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
    WinStartTimer(hab, hwndLamp, 1, 200);
    vdAt(1100, clickLamp, nullptr);

    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);

    EXPECT_EQ(cTicks, 5);
    EXPECT_EQ(vdNow(), 1100u);
    EXPECT_EQ(vdQueryPixel(120, 180), ULONG(aColor[1])); // after an odd number of ticks
    std::string png = ::testing::TempDir() + "core_example.png";
    ASSERT_TRUE(vdWritePng(png.c_str()));
    FILE* f = std::fopen(png.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char sig[4] = {};
    EXPECT_EQ(std::fread(sig, 1, 4, f), 4u);
    std::fclose(f);
    EXPECT_EQ(sig[1], 'P');
    std::remove(png.c_str());

    WinDestroyWindow(hwndFrame); // the lamp is owned by the frame and goes with it
    EXPECT_FALSE(WinIsWindow(hab, hwndLamp));
}
} // namespace
