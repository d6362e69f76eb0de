// The popup menu of the running program: button 2 on the character, then
// the Language submenu.
#include "session.h"

#include "l10n/langchoice.h"
#include "l10n/langfile.h"

#include <pm/menu.h>

#include <cstring>

namespace {

class MenuSession : public Session {};

TEST_F(MenuSession, PickingJapaneseSwitchesRelocalisesAndSaves) {
    struct {
        bool menuShown = false;
        LONG ja = -1;
        LONG current = -1;
        bool checked = false;
        bool exitOwnerDrawn = false;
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
    EXPECT_EQ(profileString("LANG"), "ja");
}

} // namespace
