// Menus: the template of the character's popup menu, the menu messages, and
// owner-drawn items with their attribute states.
#include "desk.h"

#include <cstring>
#include <string>

using namespace desk;

namespace {
// Loads menu 30 afresh for each test, so a test may delete or restyle items without affecting the
// others. The menu is owned by the recording owner window.
class Menu : public Desk {
  protected:
    void SetUp() override {
        Desk::SetUp();
        menu = WinLoadMenu(owner, NULLHANDLE, 30);
        ASSERT_NE(menu, NULLHANDLE);
    }
    // With deep set the search goes into submenus too. An item that is not found gives a zeroed
    // record, so callers that cannot be sure of the item should pass found.
    MENUITEM query(USHORT id, bool deep, bool* found = nullptr) {
        MENUITEM mi{};
        BOOL ok = BOOL(LONGFROMMR(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, deep), &mi)));
        if (found) *found = ok;
        return mi;
    }
    std::string text(USHORT id) {
        char buf[64] = {};
        // The second half of the parameter is the buffer size, which limits what the menu may
        // write.
        WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof buf), buf);
        return buf;
    }
    HWND menu = NULLHANDLE;
};

TEST_F(Menu, Template30HoldsTheItemsInOrder) {
    struct Row {
        USHORT id;
        USHORT style;
        USHORT attr;
        const char* text;
    };
    const Row rows[] = {
        {33, MIS_TEXT, 0, "~Options..."}, {35, MIS_TEXT | MIS_SUBMENU, 0, "~Language"},
        {34, MIS_TEXT, 0, "~About..."},   {0xFFFF, MIS_SEPARATOR, MIA_DISABLED, ""},
        {32, MIS_TEXT, 0, "E~xit"},
    };
    ASSERT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, 0, 0)), 5);
    for (SHORT pos = 0; pos < 5; ++pos) {
        const Row& r = rows[pos];
        SCOPED_TRACE(pos);
        USHORT id = SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(pos), 0));
        EXPECT_EQ(id, r.id);
        MENUITEM mi = query(id, false);
        EXPECT_EQ(mi.iPosition, pos);
        EXPECT_EQ(mi.afStyle, r.style);
        EXPECT_EQ(mi.afAttribute, r.attr);
        EXPECT_EQ(text(id), r.text);
        // The comparison is made for each row, so it also proves that no item but 35 has a
        // submenu.
        EXPECT_EQ(mi.hwndSubMenu != NULLHANDLE, id == 35);
    }
    // Position 5 is one past the last item. The cast is needed because the macro yields an
    // unsigned value, which would not compare equal to the negative MIT_ERROR.
    EXPECT_EQ(SHORT(SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(5), 0))),
              MIT_ERROR);
    EXPECT_EQ(WinQueryWindowUShort(menu, QWS_ID), 30);
    EXPECT_EQ(WinQueryWindow(menu, QW_OWNER), owner);
    // Loading only creates the menu; it stays hidden until something shows it.
    EXPECT_FALSE(WinIsWindowVisible(menu));
}

TEST_F(Menu, QueryFindsSubmenuItemsOnlyWhenAskedTo) {
    bool found = true;
    query(300, false, &found);
    EXPECT_FALSE(found);
    MENUITEM mi = query(300, true, &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(mi.iPosition, 0);
    EXPECT_EQ(mi.afStyle, MIS_TEXT);
    // The text query takes no search flag and reaches into the submenu by itself.
    EXPECT_EQ(text(300), "English");
    HWND sub = query(35, false).hwndSubMenu;
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sub, MM_QUERYITEMCOUNT, 0, 0)), 1);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sub, MM_ITEMIDFROMPOSITION, MPFROMSHORT(0), 0)), 300);
    // Attributes reach into the submenu the same way.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(300, TRUE),
                                      MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED))));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(300, TRUE),
                                      MPFROMSHORT(MIA_CHECKED | MIA_DISABLED))),
              MIA_CHECKED);
    // Without the flag, item 300 is not found from the top menu, so the call reports failure.
    EXPECT_FALSE(LONGFROMMR(
        WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(300, FALSE), MPFROM2SHORT(MIA_CHECKED, 0))));
}

TEST_F(Menu, LanguageSubmenuIsRebuiltWithInsertAndDelete) {
    HWND sub = query(35, false).hwndSubMenu;
    // Clears the whole range of ids. Deleting an id that is not there must do no harm, since only
    // 300 exists at first.
    for (USHORT id = 300; id < 332; ++id) // whether or not the item exists
        WinSendMsg(sub, MM_DELETEITEM, MPFROM2SHORT(id, FALSE), 0);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sub, MM_QUERYITEMCOUNT, 0, 0)), 0);
    const char* names[] = {"Deutsch", "English", "Japanese"};
    for (USHORT n = 0; n < 3; ++n) {
        MENUITEM mi{};
        mi.iPosition = MIT_END;
        mi.afStyle = MIS_TEXT;
        mi.id = USHORT(300 + n);
        // The answer is the position the item landed at. With MIT_END on an empty menu that is 0,
        // 1 and 2 in turn.
        EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sub, MM_INSERTITEM, &mi, (MPARAM)names[n])), n);
    }
    // An insertion at a position goes before the item there.
    MENUITEM first{};
    first.iPosition = 0;
    first.afStyle = MIS_TEXT;
    first.id = 399;
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sub, MM_INSERTITEM, &first, (MPARAM) "x")), 0);
    // Deletion answers with the number of items left: four less the one removed.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sub, MM_DELETEITEM, MPFROM2SHORT(399, FALSE), 0)), 3);
    for (SHORT pos = 0; pos < 3; ++pos)
        EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sub, MM_ITEMIDFROMPOSITION, MPFROMSHORT(pos), 0)),
                  300 + pos);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(menu, MM_SETITEMTEXT, MPFROMSHORT(302), (MPARAM) "Nihongo")));
    EXPECT_EQ(text(302), "Nihongo");
    // The length leaves out the terminating zero: "Nihongo" is 7.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMTEXTLENGTH, MPFROMSHORT(302), 0)), 7);
    // Deleting the submenu's item destroys the submenu with it.
    WinSendMsg(menu, MM_DELETEITEM, MPFROM2SHORT(35, FALSE), 0);
    EXPECT_FALSE(WinIsWindow(hab, sub));
    // The menu goes with its owner.
    WinDestroyWindow(owner);
    EXPECT_FALSE(WinIsWindow(hab, menu));
}

TEST_F(Menu, SetItemTurnsTextItemsIntoOwnerDrawnOnesAndBack) {
    // The item stores only the pointer, so the text is static and stays valid for as long as the
    // menu might hold it.
    static const char kText[] = "\xe7\xb5\x82\xe4\xba\x86(~X)";
    MENUITEM mi = query(32, true);
    // Swaps only the kind of the item and keeps its other style bits.
    mi.afStyle = USHORT((mi.afStyle & ~MIS_TEXT) | MIS_OWNERDRAW);
    mi.hItem = reinterpret_cast<uintptr_t>(kText);
    // The item to change is named by the id within the record, which is why the record comes from
    // a query first.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(menu, MM_SETITEM, MPFROM2SHORT(0, TRUE), &mi)));
    MENUITEM back = query(32, false);
    EXPECT_EQ(back.afStyle, MIS_OWNERDRAW);
    // Compares the addresses, not the characters: hItem must come back untouched.
    EXPECT_EQ(reinterpret_cast<const char*>(back.hItem), kText);
    EXPECT_EQ(text(32), "E~xit"); // the text stays for when it is a text item again
    back.afStyle = MIS_TEXT;
    back.hItem = 0;
    WinSendMsg(menu, MM_SETITEM, MPFROM2SHORT(0, FALSE), &back);
    EXPECT_EQ(query(32, false).afStyle, MIS_TEXT);
    EXPECT_EQ(query(32, false).hItem, 0u);
}

TEST_F(Menu, MalformedTemplatesAndMissingOnesAreRefused) {
    EXPECT_EQ(WinLoadMenu(owner, NULLHANDLE, 31), NULLHANDLE);
    // The first number is the depth. Item 2 is one level down, but the item before it opens no
    // submenu.
    static const MTITEM orphan[] = {{0, MIS_TEXT, 0, 1, "a"}, {1, MIS_TEXT, 0, 2, "b"}};
    // Here a submenu is opened, but the next item skips a level, from 0 to 2.
    static const MTITEM deep[] = {{0, MIS_TEXT | MIS_SUBMENU, 0, 1, "a"}, {2, MIS_TEXT, 0, 2, "b"}};
    // The last two fail for other reasons: a size one byte too small, and a count of 1 with no
    // items behind it. The third uses only the first entry of orphan, which is sound by itself.
    static const MENUTEMPLATE bad[] = {
        {sizeof(MENUTEMPLATE), 850, 2, orphan},
        {sizeof(MENUTEMPLATE), 850, 2, deep},
        {sizeof(MENUTEMPLATE) - 1, 850, 1, orphan},
        {sizeof(MENUTEMPLATE), 850, 1, nullptr},
    };
    for (const MENUTEMPLATE& mt : bad)
        EXPECT_EQ(WinCreateMenu(owner, &mt), NULLHANDLE);
    // No items at all is allowed, even with a null pointer, as long as the count is 0.
    static const MENUTEMPLATE empty = {sizeof(MENUTEMPLATE), 850, 0, nullptr};
    HWND m = WinCreateMenu(owner, &empty);
    ASSERT_NE(m, NULLHANDLE);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(m, MM_QUERYITEMCOUNT, 0, 0)), 0);
}

// Owner-drawn items: measured and drawn by the owner, which sees the
// attributes to show and those last drawn, and may leave some to the menu.
class OwnerDraw : public Menu {
  protected:
    void SetUp() override {
        Menu::SetUp();
        MENUITEM mi = query(34, false);
        mi.afStyle = MIS_OWNERDRAW;
        // An arbitrary mark that must arrive unchanged in the owner's record.
        mi.hItem = 0x1234;
        WinSendMsg(menu, MM_SETITEM, MPFROM2SHORT(0, FALSE), &mi);
        // The handler uses this fixture's members. Desk::TearDown clears it before the fixture
        // goes away, so no later message can call it. The owner has recorded the message before
        // this runs, so the changes made here do not show in seen().
        answer() = [this](HWND, ULONG msg, MPARAM, MPARAM mp2, MRESULT& r) {
            auto* oi = static_cast<POWNERITEM>(mp2);
            if (msg == WM_MEASUREITEM) {
                oi->rclItem = RECTL{0, 0, 200, 40};
                r = MRFROMSHORT(40);
                return true;
            }
            if (msg == WM_DRAWITEM) {
                HPS hps = WinGetPS(oi->hwnd);
                WinFillRect(hps, &oi->rclItem,
                            (oi->fsAttribute & MIA_HILITED) ? 0x00FF00 : 0xFF0000);
                WinReleasePS(hps);
                // Clearing a bit in both fields tells the menu that the owner has shown that
                // attribute. Bits left set are for the menu to draw.
                oi->fsAttribute &= ~clearMask;
                oi->fsAttributeOld &= ~clearMask;
                r = MRFROMLONG(TRUE);
                return true;
            }
            return false;
        };
    }
    void show() {
        // The zero width and height are ignored, as SWP_SIZE is not given.
        WinSetWindowPos(menu, HWND_TOP, 100, 100, 0, 0, SWP_MOVE | SWP_SHOW | SWP_ZORDER);
        WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(34, FALSE), &rect);
        vdRunUntilIdle();
    }
    // dx counts from the item's left edge and dy upwards from its bottom. rect is filled by
    // show(), which has to run first.
    ULONG pixelInItem(LONG dx, LONG dy) {
        SWP swp;
        WinQueryWindowPos(menu, &swp);
        return vdQueryPixel(swp.x + rect.xLeft + dx, swp.y + rect.yBottom + dy);
    }
    USHORT clearMask = 0xF000;
    RECTL rect{};
};

TEST_F(OwnerDraw, MeasureSizesTheItemAndDrawGetsStateAndOldState) {
    show();
    auto measures = only(WM_MEASUREITEM);
    // The item is measured once, although its rectangle is queried and the menu is painted as
    // well.
    ASSERT_EQ(measures.size(), 1u);
    EXPECT_EQ(measures[0].mp1, 30u); // the menu's id
    EXPECT_EQ(measures[0].item.hwnd, menu);
    EXPECT_EQ(measures[0].item.idItem, 34);
    EXPECT_EQ(measures[0].item.hItem, 0x1234u);
    EXPECT_EQ(rect.yTop - rect.yBottom, 40);
    SWP swp;
    WinQueryWindowPos(menu, &swp);
    // At least, not exactly: the menu may add room around the width the owner asked for.
    EXPECT_GE(swp.cx, 200);

    auto draws = only(WM_DRAWITEM);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].item.rclItem.yTop - draws[0].item.rclItem.yBottom, 40);
    EXPECT_EQ(draws[0].item.fsAttribute, 0u);
    EXPECT_EQ(draws[0].item.fsAttributeOld, 0u);
    EXPECT_EQ(pixelInItem(30, 20), 0xFF0000u);

    // Forgets the first drawing, so that the count below covers only the repaint caused by the new
    // attributes.
    seen().clear();
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(34, FALSE),
               MPFROM2SHORT(MIA_HILITED | MIA_CHECKED, MIA_HILITED | MIA_CHECKED));
    vdRunUntilIdle();
    draws = only(WM_DRAWITEM);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].item.fsAttribute, ULONG(MIA_HILITED | MIA_CHECKED));
    // The old state is what was last drawn, here a plain item.
    EXPECT_EQ(draws[0].item.fsAttributeOld, 0u);
    EXPECT_EQ(pixelInItem(30, 20), 0x00FF00u);

    seen().clear();
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(34, FALSE), MPFROM2SHORT(MIA_HILITED, 0));
    vdRunUntilIdle();
    draws = only(WM_DRAWITEM);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].item.fsAttribute, ULONG(MIA_CHECKED));
    // The owner cleared these bits in its answer, yet they return as the old state. The menu has
    // to remember the real attributes and not the edited record.
    EXPECT_EQ(draws[0].item.fsAttributeOld, ULONG(MIA_HILITED | MIA_CHECKED));
}

TEST_F(OwnerDraw, AttributesTheOwnerLeavesAreAddedByTheMenu) {
    // The check mark's stroke runs through the middle of its box.
    struct Case {
        USHORT clear;
        bool checkDrawn;
    };
    for (Case c : {Case{0xF000, false}, Case{0, true}}) {
        SCOPED_TRACE(c.clear);
        clearMask = c.clear;
        // Takes off the check left by the round before, so that setting it again below is a change
        // and causes a repaint.
        WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(34, FALSE), MPFROM2SHORT(MIA_CHECKED, 0));
        show();
        WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(34, FALSE),
                   MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED));
        vdRunUntilIdle();
        bool foreign = false;
        // The item is 40 high, so these rows lie around its middle. The owner fills it with one
        // colour, and any other colour here was drawn by the menu.
        for (LONG y = 14; y < 26; ++y) // the mark's corner is at x = 10
            if (pixelInItem(10, y) != 0xFF0000u) foreign = true;
        EXPECT_EQ(foreign, c.checkDrawn);
        // Hidden again so that the next round starts from a menu that is not on the screen.
        WinShowWindow(menu, FALSE);
    }
}
} // namespace
