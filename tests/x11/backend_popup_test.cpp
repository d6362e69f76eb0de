// The popup menu on a real X server under openbox: shown above everything as
// an undecorated window, worked with the keyboard through the grab, and its
// choice posted to the owner.
#include <gtest/gtest.h>

#include <pm/pm.h>
#include <pm/virtual.h>

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include "xdesktop.h"

#include <string>

namespace {

using xtest::XDesktop;

HWND hwndMenu;
int step;
ULONG menuPixel, command;
XDesktop* desk;
std::string picture;

MRESULT EXPENTRY ownerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TIMER && WinIsWindowVisible(hwndMenu) && step == 0) {
        step = 1;
        SWP swp;
        WinQueryWindowPos(hwndMenu, &swp);
        menuPixel = ULONG(desk->pixel(swp.x + swp.cx - 4, swp.y + 3));
        desk->savePng(picture);
        desk->run({"xdotool", "key", "Down", "Down", "Return"});
        return 0;
    }
    if (msg == WM_COMMAND) {
        command = SHORT1FROMMP(mp1);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST(X11Menu, PopupShowsAndTakesTheKeyboard) {
    if (!xtest::desktopToolsPresent()) GTEST_SKIP() << xtest::missingTools();
    XDesktop d;
    if (!d.start(800, 600)) GTEST_SKIP() << "Xvfb did not start";
    desk = &d;
    picture = ::testing::TempDir() + "x11_menu.png";
    pmUseDisplay();
    HAB hab = WinInitialize(0);
    ASSERT_NE(hab, NULLHANDLE);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "MenuOwner", ownerProc, 0, 0);
    HWND owner = WinCreateWindow(HWND_DESKTOP, "MenuOwner", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP,
                                 0, nullptr, nullptr);
    hwndMenu = WinLoadMenu(owner, NULLHANDLE, 30);
    ASSERT_NE(hwndMenu, NULLHANDLE);
    step = 0;
    command = 0;
    WinStartTimer(hab, owner, 1, 200);
    EXPECT_TRUE(WinPopupMenu(HWND_DESKTOP, owner, hwndMenu, 300, 300, 33, 0x02C7));
    QMSG q;
    while (WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE))
        WinDispatchMsg(hab, &q);
    EXPECT_EQ(step, 1);
    EXPECT_EQ(menuPixel, 0xFAFAFAu); // the menu's own background, on the screen
    EXPECT_EQ(command, 34u);         // Options, down to Language, down to About
    EXPECT_FALSE(WinIsWindowVisible(hwndMenu));
    WinDestroyWindow(owner);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    desk = nullptr;
}
} // namespace
