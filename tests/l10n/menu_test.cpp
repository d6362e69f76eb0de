// The popup menu in the current language: the language items, plain or
// owner-drawn texts, the check mark, and the owner-drawn items' pixels.
#include "app/host.h"
#include "l10n/langchoice.h"
#include "l10n/langfile.h"
#include "l10n/menu.h"
#include "l10n/strings.h"
#include "text/unifont.h"
#include "text/unitext.h"
#include "text/utf8.h"

#include "../l10n/langdir.h"
#include "tests/support/program_state.h"
#include "virtual_session.h"

#include <pm/dos.h>
#include <pm/gpi.h>
#include <pm/menu.h>
#include <pm/virtual.h>
#include <pm/win.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The text is UTF-8 written as hex escapes. The "(" after a label's last escape also ends that
// escape; a hex digit there would be read as part of it.
const char* const JA_FILE = "LANG_NAME=\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n" // 日本語
                            "LANG_ENGLISH=Japanese\n"
                            "MENU_OPTION=\xE8\xA8\xAD\xE5\xAE\x9A(~O)...\n" // 設定
                            "MENU_LANGUAGE=\xE8\xA8\x80\xE8\xAA\x9E(~L)\n"  // 言語
                            "MENU_ABOUT=\xE6\x83\x85\xE5\xA0\xB1(~A)...\n"  // 情報
                            "MENU_EXIT=\xE7\xB5\x82\xE4\xBA\x86(~X)\n";     // 終了

// One entry per request: the item id in the upper 16 bits, the new state in the lower. Setting the
// check on 302 gives (302 << 16) | MIA_CHECKED, clearing it gives 302 << 16. The list outlives a
// single test, so a test clears it before recording.
std::vector<ULONG>& attrCalls() {
    static std::vector<ULONG> calls;
    return calls;
}
// The menu's own procedure, as returned by WinSubclassWindow. recordingMenuProc passes every
// message on to it, so the menu still behaves normally while it is watched.
PFNWP oldMenuProc = nullptr;

// Records every check-mark change the menu is asked for.
MRESULT EXPENTRY recordingMenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The low word of mp2 is the attribute mask and the high word the value, so requests that
    // change other attributes are not recorded.
    if (msg == MM_SETITEMATTR && SHORT1FROMMP(mp2) == MIA_CHECKED)
        attrCalls().push_back((ULONG(SHORT1FROMMP(mp1)) << 16) | SHORT2FROMMP(mp2));
    return oldMenuProc(hwnd, msg, mp1, mp2);
}

// Gives each test an owner window, codepage 850 and three language files that sort as de, en, ja,
// hence table indexes 0, 1, 2 and item ids 300, 301, 302. Nothing is loaded until a test calls
// load, so a test can still change the codepage first.
class MenuLocalise : public VirtualSession {
  protected:
    MenuLocalise() : VirtualSession(800, 600) {}
    void SetUp() override {
        VirtualSession::SetUp();
        owner = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "owner", 0, 0, 0, 300, 60, NULLHANDLE,
                                HWND_TOP, 1, nullptr, nullptr);
        resetProgramState();
        setCodepage(850);
        dir.write("de.txt", "LANG_NAME=Deutsch\nLANG_ENGLISH=German\nMENU_EXIT=~Beenden\n");
        dir.write("en.txt", "LANG_ENGLISH=English\n");
        dir.write("ja.txt", JA_FILE);
        std::strcpy(uniFaceName, "DejaVu Sans");
    }
    void TearDown() override {
        resetProgramState();
        pmDosSetProcessCp(0);
        WinDestroyWindow(owner);
        VirtualSession::TearDown();
    }
    // The converter is shut down before the process codepage changes and started after it, so that
    // it starts under the new one.
    static void setCodepage(ULONG cp) {
        uconvTerm();
        pmDosSetProcessCp(cp);
        uconvInit();
    }
    void load(const char* current) {
        const char* argv[] = {"perchkin", current};
        langLoad(dir.dir().c_str(), "", 2, argv);
        // langLoad can change the face name, so it is set again here; the measuring and drawing
        // tests need a known face.
        std::strcpy(uniFaceName, "DejaVu Sans");
    }
    HWND loadMenu() { return WinLoadMenu(owner, NULLHANDLE, ID_POPUP_MENU); }
    // The TRUE makes the menu search its submenus too. If the item is not found the test fails,
    // but a zeroed item is still returned, so callers need no check of their own.
    static MENUITEM item(HWND menu, USHORT id) {
        MENUITEM mi = {};
        EXPECT_TRUE(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, TRUE), &mi)) << id;
        return mi;
    }
    // This query takes no submenu flag, so texts in the Language submenu are asked of that
    // submenu's own window. The buffer starts empty, so an item without text gives "".
    static std::string text(HWND menu, USHORT id) {
        char buf[300] = "";
        WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof buf), buf);
        return buf;
    }
    static HWND languageMenu(HWND menu) { return item(menu, IDM_LANGUAGE).hwndSubMenu; }
    // All three must hold: the owner-draw style set, the text style gone, and hItem carrying the
    // text that the owner will draw.
    static bool ownerDrawn(HWND menu, USHORT id) {
        MENUITEM mi = item(menu, id);
        return (mi.afStyle & MIS_OWNERDRAW) && !(mi.afStyle & MIS_TEXT) && mi.hItem;
    }
    // Searches submenus as well, so the main menu's handle serves for the language items.
    static bool checked(HWND menu, USHORT id) {
        return SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE),
                                       MPFROMSHORT(MIA_CHECKED))) != 0;
    }

    LangDir dir;
    HWND owner = NULLHANDLE;
};

TEST_F(MenuLocalise, LanguageSubmenuHoldsOneItemPerLanguageInTableOrder) {
    load("de");
    HWND menu = loadMenu();
    ASSERT_TRUE(menu);
    HWND sub = languageMenu(menu);
    ASSERT_EQ(SHORT1FROMMR(WinSendMsg(sub, MM_QUERYITEMCOUNT, 0, 0)), 1);
    ASSERT_EQ(text(sub, 300), "English"); // the placeholder

    menuLocalise(menu);
    EXPECT_TRUE(languageMenuBuilt);
    ASSERT_EQ(SHORT1FROMMR(WinSendMsg(sub, MM_QUERYITEMCOUNT, 0, 0)), 3);
    // The ids run on from 300 in table order, which lets an item's id be turned back into its
    // index in langTable.
    for (SHORT pos = 0; pos < 3; pos++)
        EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sub, MM_ITEMIDFROMPOSITION, MPFROMSHORT(pos), 0)),
                  300 + pos);
    EXPECT_EQ(text(sub, 300), "Deutsch");
    EXPECT_EQ(text(sub, 301), "English"); // no LANG_NAME: its English name stays
    EXPECT_TRUE(ownerDrawn(sub, 302));    // 日本語 has no place in codepage 850
    EXPECT_STREQ(reinterpret_cast<const char*>(item(sub, 302).hItem), langTable[2].langName);
    EXPECT_EQ(text(menu, IDM_EXIT), "~Beenden");

    // A second call builds nothing more.
    menuLocalise(menu);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sub, MM_QUERYITEMCOUNT, 0, 0)), 3);
}

// No load call, so the language table is empty. The placeholder and the texts from the menu
// resource must then survive, and a null menu handle must be accepted.
TEST_F(MenuLocalise, WithoutLanguagesTheMenuStaysAsLoaded) {
    HWND menu = loadMenu();
    menuLocalise(menu);
    menuLocalise(NULLHANDLE);
    EXPECT_FALSE(languageMenuBuilt);
    EXPECT_EQ(text(languageMenu(menu), 300), "English");
    EXPECT_EQ(text(menu, IDM_EXIT), "E~xit");
    EXPECT_FALSE(checked(menu, 300));
}

TEST_F(MenuLocalise, JapaneseInALatinCodepageIsOwnerDrawnUntilEnglishIsBack) {
    load("ja");
    HWND menu = loadMenu();
    menuLocalise(menu);
    const USHORT mainItems[] = {IDM_OPTIONS, IDM_LANGUAGE, IDM_ABOUT, IDM_EXIT};
    for (USHORT id : mainItems) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(ownerDrawn(menu, id));
        LONG len = 0;
        // Compares addresses, not characters: hItem is the very pointer menuItemText returns, so
        // that string has to stay valid for as long as the item may be drawn.
        EXPECT_EQ(reinterpret_cast<const char*>(item(menu, id).hItem), menuItemText(id, &len));
    }
    EXPECT_TRUE(item(menu, IDM_LANGUAGE).afStyle & MIS_SUBMENU);

    // en.txt has no MENU_ keys, so the plain English texts checked below do not come from the
    // file.
    langSwitch(langIndexOf("en"));
    menuLocalise(menu);
    for (USHORT id : mainItems) {
        SCOPED_TRACE(id);
        MENUITEM mi = item(menu, id);
        EXPECT_TRUE(mi.afStyle & MIS_TEXT);
        EXPECT_FALSE(mi.afStyle & MIS_OWNERDRAW);
        // A leftover hItem would still point to the Japanese text.
        EXPECT_EQ(mi.hItem, 0u);
    }
    EXPECT_EQ(text(menu, IDM_OPTIONS), "~Options...");
    EXPECT_EQ(text(menu, IDM_EXIT), "E~xit");
    EXPECT_TRUE(item(menu, IDM_LANGUAGE).afStyle & MIS_SUBMENU);
    // The language names do not depend on the current language.
    EXPECT_TRUE(ownerDrawn(languageMenu(menu), 302));
}

TEST_F(MenuLocalise, JapaneseInAJapaneseCodepageIsPlainText) {
    // Has to come before the menu is localised, since the codepage decides between plain text and
    // owner drawing.
    setCodepage(943);
    load("ja");
    HWND menu = loadMenu();
    menuLocalise(menu);
    const USHORT mainItems[] = {IDM_OPTIONS, IDM_LANGUAGE, IDM_ABOUT, IDM_EXIT};
    for (USHORT id : mainItems) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(ownerDrawn(menu, id));
        LONG len = 0;
        const char* utf8 = menuItemText(id, &len);
        char expected[300];
        utf8ToCp(utf8, len, expected, sizeof expected);
        EXPECT_EQ(text(menu, id), expected);
    }
    // Fixed bytes, because the loop above takes its expected text from utf8ToCp and would not
    // notice a mistake in that function.
    EXPECT_EQ(text(menu, IDM_EXIT), "\x8F\x49\x97\xB9(~X)"); // 終了 in codepage 943
    EXPECT_FALSE(ownerDrawn(languageMenu(menu), 302));
}

TEST_F(MenuLocalise, OneCheckMarkMovesWithTheCurrentLanguage) {
    load("de");
    HWND menu = loadMenu();
    menuLocalise(menu);
    // Subclassed after the first menuLocalise, so only the requests made after the switch are
    // recorded. They arrive at the main menu's window although the items sit in its submenu.
    oldMenuProc = WinSubclassWindow(menu, recordingMenuProc);
    attrCalls().clear();

    langSwitch(2);
    menuLocalise(menu);
    // One request per language, the check set on the current one only.
    EXPECT_EQ(attrCalls(),
              (std::vector<ULONG>{300u << 16, 301u << 16, (302u << 16) | MIA_CHECKED}));
    EXPECT_FALSE(checked(menu, 300));
    EXPECT_FALSE(checked(menu, 301));
    EXPECT_TRUE(checked(menu, 302));

    // With no current language the mark must be taken off 302 and not given to another item.
    langCurrent = -1;
    menuLocalise(menu);
    for (USHORT id = 300; id <= 302; id++)
        EXPECT_FALSE(checked(menu, id));
}

// Draws and measures owner items on a window of our own.
class OwnerItem : public MenuLocalise {
  protected:
    void SetUp() override {
        MenuLocalise::SetUp();
        ps = WinGetPS(owner);
        // In RGB mode the pels read back and the system colours from rgb() are the same kind of
        // value and can be compared directly.
        GpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
    }
    void TearDown() override {
        // The presentation space belongs to the owner window, so it is released before the base
        // class destroys that window.
        WinReleasePS(ps);
        MenuLocalise::TearDown();
    }
    // Only the window is given, no presentation space; the tests read the result through their own
    // ps on the same window. The 300 by 30 rectangle lies at the bottom left, with y counted
    // upwards.
    OWNERITEM ownerItem(const char* text, ULONG attrs) {
        OWNERITEM oi = {};
        oi.hwnd = owner;
        oi.fsAttribute = oi.fsAttributeOld = attrs;
        oi.rclItem = {0, 0, 300, 30};
        oi.hItem = reinterpret_cast<uintptr_t>(text);
        return oi;
    }
    LONG pel(LONG x, LONG y) {
        POINTL pt = {x, y};
        return GpiQueryPel(ps, &pt);
    }
    LONG rgb(LONG sysColor) { return GpiQueryRGBColor(ps, 0, sysColor); }
    HPS ps = NULLHANDLE;
};

TEST_F(OwnerItem, ExitIsDrawnWithTheXUnderlinedTwoBelowTheBaseline) {
    load("en");
    OWNERITEM oi = ownerItem("E~xit", MIA_HILITED | MIA_FRAMED);
    BOOL handled = FALSE;
    EXPECT_EQ(LONGFROMMR(menuOwnerItem(WM_DRAWITEM, &oi, &handled)), 1);
    EXPECT_TRUE(handled);
    // 0xF000 covers the framed, checked, disabled and highlighted bits. Clearing them in both
    // fields tells the menu that these states are already drawn, so it does not add its own on
    // top.
    EXPECT_EQ(oi.fsAttribute & 0xF000, 0u);
    EXPECT_EQ(oi.fsAttributeOld & 0xF000, 0u);

    // Where the label puts things, measured with the same face.
    HPS hps = WinGetPS(owner);
    ULONG cp = 0;
    ASSERT_TRUE(uniSelectFont(hps, uniFaceName, 16, &cp));
    LONG lh = uniLineHeight(hps), d = uniDescender(hps);
    // The text starts 24 pels in, and the underline begins after the E.
    LONG u = 24 + uniTextWidth(hps, "E", 1);
    LONG w = uniTextWidth(hps, "x", 1);
    uniReleaseFont(hps, cp);
    WinReleasePS(hps);
    // The line is centred in the 30 pels and the baseline lies one descender above its bottom.
    // With a line height of 20 and a descender of 4, that is 5 + 4 = 9, and the underline is at 7.
    LONG y = (30 - lh) / 2 + d;

    LONG fore = rgb(SYSCLR_MENUHILITE), back = rgb(SYSCLR_MENUHILITEBGND);
    ASSERT_NE(fore, back);
    // The whole row is checked: the underline covers u to u + w with both ends included, and every
    // other pel must be background. This works because no letter of "Exit" reaches below the
    // baseline.
    for (LONG x = 0; x < 300; x++) {
        SCOPED_TRACE(x);
        EXPECT_EQ(pel(x, y - 2), x >= u && x <= u + w ? fore : back);
    }
    EXPECT_EQ(pel(24 + 1, 1), back);
    EXPECT_EQ(pel(5, 15), back); // no check mark
}

TEST_F(OwnerItem, CheckMarkAndColoursFollowTheAttributes) {
    load("en");
    OWNERITEM oi = ownerItem("\xE6\x97\xA5", MIA_CHECKED | MIA_DISABLED);
    BOOL handled = FALSE;
    menuOwnerItem(WM_DRAWITEM, &oi, &handled);
    EXPECT_TRUE(handled);
    LONG fore = rgb(SYSCLR_MENUDISABLEDTEXT), back = rgb(SYSCLR_MENU);
    // For an item 30 high the mark starts at half height, 15, goes down to (8, 10) and rises
    // through (15, 20), in the disabled text colour because that attribute is set too.
    EXPECT_EQ(pel(4, 15), fore); // the mark starts at (left + 4, cy)
    EXPECT_EQ(pel(8, 10), fore); // its lowest point
    EXPECT_EQ(pel(15, 20), fore);
    EXPECT_EQ(pel(299, 29), back);
    EXPECT_EQ(oi.fsAttribute, 0u);
}

TEST_F(OwnerItem, MeasureUsesTheFaceOrFallsBackToThirtyByTwentyTwo) {
    load("en");
    OWNERITEM oi = ownerItem("E~xit", 0);
    BOOL handled = FALSE;
    MRESULT mr = menuOwnerItem(WM_MEASUREITEM, &oi, &handled);
    EXPECT_TRUE(handled);
    HPS hps = WinGetPS(owner);
    ULONG cp = 0;
    ASSERT_TRUE(uniSelectFont(hps, uniFaceName, 16, &cp));
    // Measured without the tilde, which is not drawn. The item adds 30 to the width, 24 of it
    // before the text, and 4 to the line height: a text 26 wide on a line of 19 gives 56 by 23.
    LONG width = uniTextWidth(hps, "Exit", 4), height = uniLineHeight(hps) + 4;
    uniReleaseFont(hps, cp);
    WinReleasePS(hps);
    EXPECT_EQ(SHORT1FROMMR(mr), height);
    EXPECT_EQ(oi.rclItem.xLeft, 0);
    EXPECT_EQ(oi.rclItem.yBottom, 0);
    EXPECT_EQ(oi.rclItem.xRight, width + 30);
    EXPECT_EQ(oi.rclItem.yTop, height);

    // No such face can be selected, so there is no text width to add: the width falls back to the
    // bare 30 and the height to 22.
    std::strcpy(uniFaceName, "No Such Face At All");
    oi = ownerItem("E~xit", MIA_CHECKED);
    mr = menuOwnerItem(WM_MEASUREITEM, &oi, &handled);
    EXPECT_EQ(SHORT1FROMMR(mr), 22);
    EXPECT_EQ(oi.rclItem.xRight, 30);
    EXPECT_EQ(oi.rclItem.yTop, 22);
    // Drawn without the face: background and check mark only.
    oi.rclItem = {0, 0, 300, 30};
    menuOwnerItem(WM_DRAWITEM, &oi, &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(pel(8, 10), rgb(SYSCLR_MENUTEXT));
    // From 24 on is where the text would be, so this row must show nothing but background.
    for (LONG x = 24; x < 100; x++)
        EXPECT_EQ(pel(x, 12), rgb(SYSCLR_MENU)) << x;
}

// handled starts as TRUE before each call, so finding it FALSE proves the function wrote it. An
// item without text keeps its attributes, which leaves the check mark to the menu, and a message
// other than draw or measure is refused even when there is text.
TEST_F(OwnerItem, ItemsWithoutTextAndOtherMessagesAreLeftAlone) {
    OWNERITEM oi = ownerItem(nullptr, MIA_CHECKED);
    BOOL handled = TRUE;
    EXPECT_EQ(menuOwnerItem(WM_DRAWITEM, &oi, &handled), MRESULT(0));
    EXPECT_FALSE(handled);
    handled = TRUE;
    EXPECT_EQ(menuOwnerItem(WM_MEASUREITEM, &oi, &handled), MRESULT(0));
    EXPECT_FALSE(handled);
    EXPECT_EQ(oi.fsAttribute, ULONG(MIA_CHECKED));
    OWNERITEM withText = ownerItem("x", 0);
    handled = TRUE;
    EXPECT_EQ(menuOwnerItem(WM_PAINT, &withText, &handled), MRESULT(0));
    EXPECT_FALSE(handled);
}

} // namespace
