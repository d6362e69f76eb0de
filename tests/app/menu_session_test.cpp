// The popup menu of the running program: button 2 on the character, then
// the Language submenu.
#include "session.h"

#include "l10n/langchoice.h"
#include "l10n/langfile.h"
#include "text/unifont.h"

#include "harness/harness.h"

#include <pm/menu.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstring>
#include <vector>

namespace {

class MenuSession : public Session {
  protected:
    static HWND languageMenu() {
        MENUITEM mi{};
        WinSendMsg(hmenuPopup, MM_QUERYITEM, MPFROM2SHORT(IDM_LANGUAGE, FALSE), &mi);
        return mi.hwndSubMenu;
    }
    // Whether the desktop shows anything but the item's background between
    // columns from and to of a shown menu item.
    static bool inked(HWND menu, USHORT id, LONG from, LONG to) {
        SWP swp{};
        WinQueryWindowPos(menu, &swp);
        RECTL r{};
        WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(id, FALSE), &r);
        pm::Surface desktop = pm::currentVirtualDesktop()->composite();
        ULONG back = desktop.at(swp.x + r.xRight - 2, swp.y + r.yBottom + 1);
        for (LONG y = r.yBottom; y < r.yTop; y++)
            for (LONG x = r.xLeft + from; x < std::min(r.xLeft + to, r.xRight - 2); x++)
                if (desktop.at(swp.x + x, swp.y + y) != back) return true;
        return false;
    }
};

TEST_F(MenuSession, PickingJapaneseSwitchesRelocalisesAndSaves) {
    struct {
        bool menuShown = false;
        LONG ja = -1;
        LONG current = -1;
        bool checked = false;
        bool exitOwnerDrawn = false;
        bool jaMarkShown = false, enMarkShown = true;
    } seen;
    at(1000, [] {
        POINTL p = head();
        vdMovePointer(p.x, p.y);
        vdPressButton(2);
    });
    // Released where it went down: the menu stays open.
    at(1050, [] { vdReleaseButton(2); });
    at(1100, [&] {
        seen.menuShown = hmenuPopup && WinIsWindowVisible(hmenuPopup);
        if (hmenuPopup) clickItem(hmenuPopup, IDM_LANGUAGE);
    });
    at(1200, [&] {
        seen.ja = langIndexOf("ja");
        MENUITEM mi{};
        WinSendMsg(hmenuPopup, MM_QUERYITEM, MPFROM2SHORT(IDM_LANGUAGE, FALSE), &mi);
        if (mi.hwndSubMenu) clickItem(mi.hwndSubMenu, USHORT(IDM_LANG_FIRST + seen.ja));
    });
    at(1300, [&] {
        seen.current = langCurrent;
        seen.checked = SHORT1FROMMR(WinSendMsg(hmenuPopup, MM_QUERYITEMATTR,
                                               MPFROM2SHORT(IDM_LANG_FIRST + seen.ja, TRUE),
                                               MPFROMSHORT(MIA_CHECKED))) != 0;
        MENUITEM mi{};
        WinSendMsg(hmenuPopup, MM_QUERYITEM, MPFROM2SHORT(IDM_EXIT, FALSE), &mi);
        seen.exitOwnerDrawn = (mi.afStyle & MIS_OWNERDRAW) != 0;
    });
    // The menu again, now in Japanese (later: two presses close together are a double click).
    at(2000, [] {
        POINTL p = head();
        vdMovePointer(p.x, p.y);
        vdPressButton(2);
    });
    at(2050, [] { vdReleaseButton(2); });
    at(2100, [] { clickItem(hmenuPopup, IDM_LANGUAGE); });
    at(2200, [&] {
        // Shown again after the switch: painted anew, the mark on Japanese.
        seen.jaMarkShown = inked(languageMenu(), USHORT(IDM_LANG_FIRST + seen.ja), 2, 18);
        seen.enMarkShown = inked(languageMenu(), USHORT(IDM_LANG_FIRST + langIndexOf("en")), 2, 18);
        vdWritePng("menu-language-ja.png");
        vdKey(KC_VIRTUALKEY, 0, VK_ESC);
        vdKey(KC_VIRTUALKEY, 0, VK_ESC);
    });
    EXPECT_EQ(run(2600, {"en"}), EXIT_NORMAL);
    EXPECT_TRUE(seen.menuShown);
    ASSERT_GE(seen.ja, 0);
    EXPECT_EQ(seen.current, seen.ja);
    EXPECT_TRUE(seen.checked);
    EXPECT_TRUE(seen.exitOwnerDrawn); // Japanese in codepage 850
    EXPECT_TRUE(seen.jaMarkShown);
    EXPECT_FALSE(seen.enMarkShown);
    EXPECT_EQ(profileString("LANG"), "ja");
}

// English current: the names of other scripts are drawn in faces found for
// them the first time the submenu opens, and only then.
TEST_F(MenuSession, LanguageNamesInTheirOwnScriptsProbedOnlyOnce) {
    struct Opening {
        ULONG probesBefore = 0, probesAfter = 0;
        std::vector<bool> ownerDrawn, inked;
    } first, second;
    const char* const cjk[] = {"ja", "ko", "zh_CN", "zh_TW"};
    auto open = [](ULONG t, Opening& o) {
        at(t, [&o] {
            o.probesBefore = probeCount;
            POINTL p = head();
            vdMovePointer(p.x, p.y);
            vdPressButton(2);
        });
        at(t + 50, [] { vdReleaseButton(2); });
        at(t + 100, [] { clickItem(hmenuPopup, IDM_LANGUAGE); });
    };
    // Looks at the open submenu, then closes the menu.
    auto look = [&cjk](ULONG t, Opening& o, const char* png) {
        at(t, [&o, &cjk, png] {
            o.probesAfter = probeCount;
            HWND sub = languageMenu();
            for (const char* lang : cjk) {
                USHORT id = USHORT(IDM_LANG_FIRST + langIndexOf(lang));
                MENUITEM mi{};
                WinSendMsg(sub, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), &mi);
                o.ownerDrawn.push_back((mi.afStyle & MIS_OWNERDRAW) != 0);
                o.inked.push_back(inked(sub, id, 24, 1000)); // the name's place
            }
            if (png) vdWritePng(png);
            vdKey(KC_VIRTUALKEY, 0, VK_ESC);
            vdKey(KC_VIRTUALKEY, 0, VK_ESC);
        });
    };
    open(1000, first);
    look(1200, first, "menu-language-en.png");
    open(2000, second);
    look(2200, second, nullptr);
    EXPECT_EQ(run(2600, {"en"}), EXIT_NORMAL);
    EXPECT_GT(first.probesAfter, first.probesBefore);
    EXPECT_EQ(second.probesAfter, second.probesBefore);
    EXPECT_EQ(first.ownerDrawn, std::vector<bool>(4, true));
    EXPECT_EQ(first.inked, std::vector<bool>(4, true));
    EXPECT_EQ(second.inked, std::vector<bool>(4, true));
}

// Forty language files (the program keeps 32) on a 768-pixel-high screen:
// the Language submenu, taller than the screen in one column, goes into
// columns; every language is on the screen and is chosen with the mouse and
// with the keyboard.
TEST_F(MenuSession, ThirtyTwoLanguagesAllOnTheScreenAndEachCanBeChosen) {
    const std::string folder = root_ + "/forty/";
    std::filesystem::create_directories(folder);
    for (const auto& e : std::filesystem::directory_iterator(PERCHKIN_SOURCE_DIR "/lang"))
        if (e.path().extension() == ".txt")
            std::filesystem::copy_file(e.path(), folder + e.path().filename().string());
    for (int i = 0; std::distance(std::filesystem::directory_iterator(folder),
                                  std::filesystem::directory_iterator{}) < 40;
         i++)
        std::ofstream(folder + "x" + std::to_string(10 + i) + ".txt")
            << "LANG_NAME=Language " << 10 + i << "\nMENU_EXIT=E~xit " << 10 + i << "\n";
    // The program as started, its languages then read from that folder
    // before the menu is first opened.
    LONG loaded = 0;
    at(500, [&] {
        langLoad(folder.c_str(), "", 0, nullptr);
        loaded = langCount;
    });
    struct Pick {
        LONG chosen = -1;
        bool onScreen = false;
    };
    std::vector<Pick> byMouse(LANG_MAX), byKeys(LANG_MAX);
    auto open = [](ULONG t, int n) {
        at(t, [n] {
            // Presses a few pels apart: two close together are a double click.
            POINTL p = head();
            vdMovePointer(p.x + (n % 2 ? 6 : -6), p.y);
            vdPressButton(2);
        });
        at(t + 50, [] { vdReleaseButton(2); });
    };
    ULONG t = 1000;
    for (int n = 0; n < LANG_MAX; n++, t += 400) {
        open(t, n);
        at(t + 100, [] { clickItem(hmenuPopup, IDM_LANGUAGE); });
        at(t + 200, [n, &byMouse] {
            HWND sub = languageMenu();
            SWP swp{};
            WinQueryWindowPos(sub, &swp);
            RECTL r{};
            WinSendMsg(sub, MM_QUERYITEMRECT, MPFROM2SHORT(IDM_LANG_FIRST + n, FALSE), &r);
            byMouse[size_t(n)].onScreen = WinIsWindowVisible(sub) && swp.x + r.xLeft >= 0 &&
                                          swp.y + r.yBottom >= 0 && swp.x + r.xRight <= 1024 &&
                                          swp.y + r.yTop <= 768 && r.yTop > r.yBottom;
            clickItem(sub, USHORT(IDM_LANG_FIRST + n));
        });
        at(t + 300, [n, &byMouse] { byMouse[size_t(n)].chosen = langCurrent; });
    }
    for (int n = 0; n < LANG_MAX; n++, t += 400) {
        open(t, n);
        at(t + 100, [n] {
            // Down to Language, Right into it on its first item, then on down.
            vdKey(KC_VIRTUALKEY, 0, VK_DOWN);
            vdKey(KC_VIRTUALKEY, 0, VK_RIGHT);
            for (int k = 0; k < n; k++)
                vdKey(KC_VIRTUALKEY, 0, VK_DOWN);
            vdKey(KC_VIRTUALKEY, 0, VK_ENTER);
        });
        at(t + 300, [n, &byKeys] { byKeys[size_t(n)].chosen = langCurrent; });
    }
    EXPECT_EQ(run(t + 500), EXIT_NORMAL);
    ASSERT_EQ(loaded, LANG_MAX);
    for (int n = 0; n < LANG_MAX; n++) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(byMouse[size_t(n)].onScreen);
        EXPECT_EQ(byMouse[size_t(n)].chosen, n);
        EXPECT_EQ(byKeys[size_t(n)].chosen, n);
    }
}

} // namespace
