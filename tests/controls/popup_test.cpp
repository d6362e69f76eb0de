// Popup menus: placement on the item under the pointer and inside the screen,
// the nested loop with mouse and keyboard, commands posted to the owner, and
// dismissal.
#include "desk.h"

#include <string>
#include <vector>

using namespace desk;

namespace {
constexpr ULONG kFlags = PU_POSITIONONITEM | PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 |
                         PU_MOUSEBUTTON2 | PU_KEYBOARD;
static_assert(kFlags == 0x02C7);

class Popup : public Desk {
  protected:
    void SetUp() override {
        Desk::SetUp();
        menu = WinLoadMenu(owner, NULLHANDLE, 30);
        ASSERT_NE(menu, NULLHANDLE);
        MENUITEM mi{};
        WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(35, FALSE), &mi);
        sub = mi.hwndSubMenu;
    }
    // Opens the menu at the pointer like the character's button 2 does, with
    // the scripted steps queued before; returns the command posted, or 0.
    USHORT popup(LONG x, LONG y) {
        vdMovePointer(x, y);
        vdRunUntilIdle();
        seen().clear();
        EXPECT_TRUE(WinPopupMenu(HWND_DESKTOP, owner, menu, x, y, 33, kFlags));
        vdRunUntilIdle();
        auto cmds = only(WM_COMMAND);
        return cmds.empty() ? 0 : USHORT(cmds.back().mp1);
    }
    HWND menu = NULLHANDLE, sub = NULLHANDLE;
};

TEST_F(Popup, OpensWithTheItemUnderThePointerAndStaysOnScreen) {
    struct Case {
        LONG x, y;
    };
    for (Case c : {Case{400, 300}, Case{0, 0}, Case{799, 0}, Case{0, 599}, Case{799, 599}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        SWP swp{};
        RECTL item{};
        USHORT hot = 0;
        after(10, [&] {
            WinQueryWindowPos(menu, &swp);
            WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(33, FALSE), &item);
            hot = SHORT1FROMMR(WinSendMsg(menu, MM_QUERYSELITEMID, 0, 0));
            key(VK_ESC);
        });
        EXPECT_EQ(popup(c.x, c.y), 0);
        EXPECT_TRUE(swp.fl & SWP_SHOW);
        EXPECT_GE(swp.x, 0);
        EXPECT_GE(swp.y, 0);
        EXPECT_LE(swp.x + swp.cx, 800);
        EXPECT_LE(swp.y + swp.cy, 600);
        EXPECT_EQ(hot, 33);
        if (c.x == 400) { // room all round: the pointer is on Options
            EXPECT_GE(c.x, swp.x + item.xLeft);
            EXPECT_LT(c.x, swp.x + item.xRight);
            EXPECT_GE(c.y, swp.y + item.yBottom);
            EXPECT_LT(c.y, swp.y + item.yTop);
        }
        EXPECT_FALSE(WinIsWindowVisible(menu));
    }
}

TEST_F(Popup, HoverOpensTheSubmenuAndAClickPostsTheCommand) {
    bool subShown = false, grabbed = false, keyboard = false;
    after(10, [&] {
        grabbed = vdPointerGrabbed();
        keyboard = vdKeyboardGrabbed();
        POINTL p = itemCentre(menu, 35);
        vdMovePointer(p.x, p.y);
    });
    after(20, [&] {
        subShown = WinIsWindowVisible(sub);
        POINTL p = itemCentre(sub, 300);
        vdMovePointer(p.x, p.y);
    });
    after(30, [&] {
        POINTL p = itemCentre(sub, 300);
        vdClick(p.x, p.y, 1);
    });
    EXPECT_EQ(popup(400, 300), 300);
    EXPECT_TRUE(subShown);
    EXPECT_TRUE(grabbed);
    EXPECT_TRUE(keyboard);
    EXPECT_FALSE(vdPointerGrabbed());
    EXPECT_FALSE(vdKeyboardGrabbed());
    EXPECT_FALSE(WinIsWindowVisible(sub));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    auto cmds = only(WM_COMMAND);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP((MPARAM)cmds[0].mp2), CMDSRC_MENU);
    // The selection highlight does not stay for the next time.
    EXPECT_EQ(SHORT(SHORT1FROMMR(WinSendMsg(sub, MM_QUERYSELITEMID, 0, 0))), MIT_NONE);
}

TEST_F(Popup, ReleasingTheOpeningButtonInPlaceKeepsTheMenuOpen) {
    // Button 2 went down on the character and opened the menu; its release
    // where it was pressed chooses nothing.
    bool open = false;
    after(10, [&] { vdReleaseButton(2); });
    after(20, [&] {
        open = WinIsWindowVisible(menu);
        POINTL p = itemCentre(menu, 34);
        vdClick(p.x, p.y, 2);
    });
    vdMovePointer(400, 300);
    vdPressButton(2);
    vdRunUntilIdle();
    EXPECT_EQ(popup(400, 300), 34);
    EXPECT_TRUE(open);
}

TEST_F(Popup, ClickOutsideAndEscDismissWithoutACommand) {
    after(10, [] { vdClick(5, 5, 1); });
    EXPECT_EQ(popup(400, 300), 0);
    EXPECT_FALSE(WinIsWindowVisible(menu));
    // Esc in the submenu closes only the submenu; a second Esc the menu.
    bool subAfterFirst = true, menuAfterFirst = false;
    after(10, [] {
        key(VK_DOWN);
        key(VK_RIGHT);
        key(VK_ESC);
    });
    after(20, [&] {
        subAfterFirst = WinIsWindowVisible(sub);
        menuAfterFirst = WinIsWindowVisible(menu);
        key(VK_ESC);
    });
    EXPECT_EQ(popup(400, 300), 0);
    EXPECT_FALSE(subAfterFirst);
    EXPECT_TRUE(menuAfterFirst);
}

TEST_F(Popup, KeyboardMovesChoosesAndFollowsMnemonics) {
    struct Case {
        const char* name;
        std::function<void()> keys;
        USHORT command;
    };
    const Case cases[] = {
        {"down down enter",
         [] {
             key(VK_DOWN);
             key(VK_DOWN);
             key(VK_ENTER);
         },
         34},
        {"up wraps past the separator",
         [] {
             key(VK_UP);
             key(VK_NEWLINE);
         },
         32},
        {"right opens the submenu",
         [] {
             key(VK_DOWN);
             key(VK_RIGHT);
             key(VK_ENTER);
         },
         300},
        {"mnemonic x", [] { charKey('x'); }, 32},
        {"mnemonic A", [] { charKey('A'); }, 34},
        {"mnemonic L opens the submenu",
         [] {
             charKey('l');
             key(VK_ENTER);
         },
         300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        after(10, c.keys);
        after(50, [] {
            key(VK_ESC);
            key(VK_ESC);
        }); // in case nothing was chosen
        EXPECT_EQ(popup(400, 300), c.command);
        vdRunFor(100);
    }
}

// Another client holds a grab as the menu opens. The menu asks again for a
// moment: a grab let go meanwhile makes it work as usual; one held on makes
// it close without a command, its capture and grabs given back.
TEST_F(Popup, AMenuWithoutItsGrabsWaitsAMomentThenCloses) {
    struct Case {
        const char* name;
        void (*hold)(ULONG until);
        ULONG heldFor;
        bool stays;
    };
    const Case cases[] = {
        {"pointer held a moment", vdHoldPointerGrab, 100, true},
        {"keyboard held a moment", vdHoldKeyboardGrab, 100, true},
        {"pointer held on", vdHoldPointerGrab, 60000, false},
        {"keyboard held on", vdHoldKeyboardGrab, 60000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.hold(vdNow() + c.heldFor);
        bool shownWhileWaiting = false, grabsWhileWaiting = true;
        bool shownLater = false, grabsLater = false;
        after(50, [&] {
            shownWhileWaiting = WinIsWindowVisible(menu);
            grabsWhileWaiting = vdPointerGrabbed() && vdKeyboardGrabbed();
        });
        after(400, [&] {
            shownLater = WinIsWindowVisible(menu);
            grabsLater = vdPointerGrabbed() && vdKeyboardGrabbed();
            if (c.stays) {
                key(VK_DOWN);
                key(VK_DOWN);
                key(VK_ENTER);
            }
        });
        ULONG opened = vdNow();
        USHORT command = popup(400, 300);
        ULONG closed = vdNow();
        vdRunFor(500);
        EXPECT_TRUE(shownWhileWaiting);
        EXPECT_FALSE(grabsWhileWaiting);
        EXPECT_EQ(shownLater, c.stays);
        EXPECT_EQ(grabsLater, c.stays);
        EXPECT_EQ(command, c.stays ? 34 : 0);
        if (!c.stays) {
            EXPECT_LE(closed - opened, 400u) << "the menu waited too long";
        }
        EXPECT_FALSE(WinIsWindowVisible(menu));
        EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
        EXPECT_FALSE(vdPointerGrabbed());
        EXPECT_FALSE(vdKeyboardGrabbed());
        c.hold(0);
    }
}

// A menu that cannot have its input closes at once when the active window
// changes (the character moves on and would leave it behind), and any open
// menu closes when a window of ours takes the capture from it.
TEST_F(Popup, AMenuThatLosesItsInputClosesAtOnce) {
    ULONG editor = vdCreateForeign("Editor", 100, 100, 300, 200);
    ULONG other = vdCreateForeign("Other", 420, 100, 300, 200);
    vdActivate(editor);
    vdHoldPointerGrab(vdNow() + 60000);
    bool shown = false;
    after(50, [&] {
        shown = WinIsWindowVisible(menu);
        vdActivate(other);
    });
    after(1000, [] { key(VK_ESC); }); // were it still open
    ULONG opened = vdNow();
    EXPECT_EQ(popup(400, 300), 0);
    EXPECT_TRUE(shown);
    EXPECT_LT(vdNow() - opened, 100u) << "it waited out its patience";
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    vdHoldPointerGrab(0);
    vdRunFor(1000); // the spare Esc goes nowhere

    // The owner takes the capture while it handles a message.
    answer() = [this](HWND, ULONG msg, MPARAM, MPARAM, MRESULT&) {
        if (msg == WM_USER) WinSetCapture(HWND_DESKTOP, owner);
        return msg == WM_USER;
    };
    after(50, [&] {
        shown = WinIsWindowVisible(menu) && vdPointerGrabbed();
        WinPostMsg(owner, WM_USER, 0, 0);
    });
    after(1000, [] { key(VK_ESC); });
    opened = vdNow();
    EXPECT_EQ(popup(400, 300), 0);
    EXPECT_TRUE(shown);
    EXPECT_LT(vdNow() - opened, 100u) << "it stayed open without the capture";
    EXPECT_FALSE(WinIsWindowVisible(menu));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), owner);
    EXPECT_FALSE(vdKeyboardGrabbed());
    WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    vdRunFor(1000);
}

// A submenu taller than the screen goes into columns side by side; every
// item is on the screen and can be chosen with the mouse and the keyboard,
// Up and Down running on through the columns, Left and Right across them.
TEST_F(Popup, ATallSubmenuSplitsIntoColumnsWithEveryItemReachable) {
    const USHORT kCount = 60;
    for (USHORT id = 301; id < 300 + kCount; ++id) {
        MENUITEM mi{};
        mi.iPosition = MIT_END;
        mi.afStyle = MIS_TEXT;
        mi.id = id;
        std::string text = "Language " + std::to_string(id);
        WinSendMsg(sub, MM_INSERTITEM, &mi, (MPARAM)text.c_str());
    }
    RECTL item[kCount];
    for (USHORT i = 0; i < kCount; ++i)
        WinSendMsg(sub, MM_QUERYITEMRECT, MPFROM2SHORT(300 + i, FALSE), &item[i]);
    // The columns, each the item at its top: the first item and every one
    // that starts to the right of the one before it.
    std::vector<USHORT> tops{300};
    for (USHORT i = 1; i < kCount; ++i) {
        EXPECT_TRUE(item[i].xLeft > item[i - 1].xLeft || item[i].yTop == item[i - 1].yBottom) << i;
        if (item[i].xLeft > item[i - 1].xLeft) {
            EXPECT_EQ(item[i].yTop, item[0].yTop) << i;
            tops.push_back(USHORT(300 + i));
        }
    }
    ASSERT_GE(tops.size(), 3u);

    // Opened from a corner of the screen: all of it on the screen.
    SWP swp{};
    after(10, [] {
        key(VK_DOWN);
        key(VK_RIGHT);
    });
    after(20, [&] {
        WinQueryWindowPos(sub, &swp);
        key(VK_ESC);
        key(VK_ESC);
    });
    popup(790, 590);
    EXPECT_GE(swp.x, 0);
    EXPECT_GE(swp.y, 0);
    EXPECT_LE(swp.x + swp.cx, 800);
    EXPECT_LE(swp.y + swp.cy, 600);
    for (const RECTL& r : item) {
        EXPECT_GE(r.xLeft, 0);
        EXPECT_GE(r.yBottom, 0);
        EXPECT_LE(r.xRight, swp.cx);
        EXPECT_LE(r.yTop, swp.cy);
    }

    for (USHORT id = 300; id < 300 + kCount; ++id) {
        SCOPED_TRACE(id);
        after(10, [&] {
            POINTL p = itemCentre(menu, 35);
            vdMovePointer(p.x, p.y);
        });
        after(20, [&] {
            POINTL p = itemCentre(sub, id);
            vdClick(p.x, p.y, 1);
        });
        after(50, [] {
            key(VK_ESC);
            key(VK_ESC);
        });
        EXPECT_EQ(popup(400, 300), id);
        vdRunFor(100);
    }

    struct Keys {
        const char* name;
        std::vector<USHORT> keys; // after Down and Right opened the submenu on its first item
        USHORT chosen;
    };
    const Keys cases[] = {
        {"down through the first column", std::vector<USHORT>(tops[1] - 300, VK_DOWN), tops[1]},
        {"up from the first to the last", {VK_UP}, USHORT(300 + kCount - 1)},
        {"right to the next column", {VK_RIGHT}, tops[1]},
        {"right, right, left", {VK_RIGHT, VK_RIGHT, VK_LEFT}, tops[1]},
        {"right, down", {VK_RIGHT, VK_DOWN}, USHORT(tops[1] + 1)},
        {"right, left", {VK_RIGHT, VK_LEFT}, 300},
    };
    for (const Keys& c : cases) {
        SCOPED_TRACE(c.name);
        after(10, [&] {
            key(VK_DOWN);
            key(VK_RIGHT);
            for (USHORT k : c.keys)
                key(k);
            key(VK_ENTER);
        });
        after(50, [] {
            key(VK_ESC);
            key(VK_ESC);
        });
        EXPECT_EQ(popup(400, 300), c.chosen);
        vdRunFor(100);
    }
}

// MIS_BREAK starts a column of its own, level with the first.
TEST_F(Popup, AnItemStyledBreakStartsANewColumn) {
    MENUITEM mi{};
    WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(34, FALSE), &mi);
    mi.afStyle |= MIS_BREAK;
    WinSendMsg(menu, MM_SETITEM, MPFROM2SHORT(0, FALSE), &mi);
    RECTL options{}, language{}, about{}, exit{};
    WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(33, FALSE), &options);
    WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(35, FALSE), &language);
    WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(34, FALSE), &about);
    WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(32, FALSE), &exit);
    EXPECT_EQ(language.xLeft, options.xLeft);
    EXPECT_GE(about.xLeft, options.xRight);
    EXPECT_EQ(about.yTop, options.yTop);
    EXPECT_EQ(exit.xLeft, about.xLeft);
    after(10, [] {
        key(VK_RIGHT);
        key(VK_ENTER);
    });
    EXPECT_EQ(popup(400, 300), 34);
}

TEST_F(Popup, DisabledItemsCannotBeChosen) {
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(34, FALSE),
               MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
    after(10, [&] {
        POINTL p = itemCentre(menu, 34);
        vdClick(p.x, p.y, 1);
    });
    after(20, [] {
        charKey('a');
        key(VK_ESC);
    });
    EXPECT_EQ(popup(400, 300), 0);
}

TEST_F(Popup, TimersKeepRunningWhileTheMenuIsOpen) {
    WinStartTimer(hab, owner, 1, 100);
    after(1000, [] { key(VK_ESC); });
    popup(400, 300);
    size_t ticks = 0;
    for (const Seen& s : seen())
        ticks += s.msg == WM_TIMER;
    EXPECT_GE(ticks, 9u);
}

TEST_F(Popup, PictureOfTheOpenMenuWithItsSubmenu) {
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(300, TRUE),
               MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED));
    MENUITEM mi{};
    mi.iPosition = MIT_END;
    mi.afStyle = MIS_TEXT;
    mi.id = 301;
    WinSendMsg(sub, MM_INSERTITEM, &mi, (MPARAM) "Deutsch");
    mi.id = 302;
    mi.afAttribute = MIA_DISABLED;
    WinSendMsg(sub, MM_INSERTITEM, &mi,
               (MPARAM) "Fran\x87"
                        "ais");
    ULONG hot = 0, plain = 0;
    after(10, [&] {
        POINTL p = itemCentre(menu, 35);
        vdMovePointer(p.x, p.y);
    });
    after(20, [&] {
        POINTL p = itemCentre(sub, 301);
        vdMovePointer(p.x, p.y);
    });
    after(30, [&] {
        POINTL p = itemCentre(sub, 301);
        hot = vdQueryPixel(p.x, p.y + 8);
        POINTL q = itemCentre(menu, 32);
        plain = vdQueryPixel(q.x, q.y + 8);
        vdWritePng("menu.png"); // beside the test binary, like the other screenshots
        key(VK_ESC);
        key(VK_ESC);
    });
    popup(300, 400);
    EXPECT_EQ(hot, 0x2F6FDBu);   // the accent
    EXPECT_EQ(plain, 0xFAFAFAu); // the menu background
}
} // namespace
