// The real executable's popup menu and speech balloon on a private X desktop:
// button 2 on the character brings the menu up under the pointer, Exit ends
// the program however it is chosen, and stroking the head makes the balloon
// speak beside the character.
#include "program_ui.h"

namespace {

using xtest::picture;
using xtest::XWin;
using ProgramMenu = xtest::ProgramUiTest;

// The menu's own background colour.
constexpr uint32_t kMenuFace = 0xFAFAFA;

struct ExitWay {
    const char* name;
    std::vector<std::string> (*keys)(const XWin& menu);
};

const ExitWay kExitWays[] = {
    // Exit is the last item: its lower part is a few pels above the menu's bottom edge.
    {"click", [](const XWin& m) -> std::vector<std::string> {
         return {"mousemove", std::to_string(m.x + m.cx / 2), std::to_string(m.y + m.cy - 14), "click", "1"};
     }},
    {"mnemonic", [](const XWin&) -> std::vector<std::string> { return {"key", "x"}; }},
    // From Options down past Language and About; the separator is skipped.
    {"arrows", [](const XWin&) -> std::vector<std::string> { return {"key", "Down", "Down", "Down", "Return"}; }},
};

TEST_F(ProgramMenu, ExitFromTheMenuEndsWithCodeZeroAndKeepsTheProfile) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    // Another program's keys and ours, as a user would have them.
    const std::string kept = "[other]\nKEY=value\n[perchkin]\nPOS_RATIO=<14000000>\nUSE_MSG=<01000000>\n";
    for (const ExitWay& way : kExitWays) {
        SCOPED_TRACE(way.name);
        writeProfile(kept);
        auto place = startPerched(a);
        auto menu = openMenu(place);
        ASSERT_TRUE(menu) << "no menu under the pointer";
        // On the screen: its face shows, not the terminal below it.
        EXPECT_TRUE(until([&] { return desk.pixel(menu->x + menu->cx - 4, desk.height - 1 - (menu->y + 3)) == kMenuFace; }));
        xdotool(way.keys(*menu));
        EXPECT_EQ(waitExit(10000), 0);
        if (pid) break; // still running: the next launch would find it
        EXPECT_EQ(profile(), kept);
        EXPECT_TRUE(until([&] { return shownOverrides().empty(); })) << "windows left on the screen";
    }
}

TEST_F(ProgramMenu, TheLanguageSubmenuOpensBesideItAndEscClosesLevelByLevel) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    auto place = startPerched(a);
    auto menu = openMenu(place);
    ASSERT_TRUE(menu);
    auto shown = [&](Window w) {
        for (const XWin& o : shownOverrides())
            if (o.id == w) return true;
        return false;
    };
    // Down to Language, Right into it: a second menu window at its right.
    auto before = shownOverrides();
    xdotool({"key", "Down", "Right"});
    std::optional<XWin> sub;
    EXPECT_TRUE(until([&] {
        for (const XWin& w : newOverrides(before))
            if (w.x >= menu->x + menu->cx / 2 && w.cx >= 100) sub = w;
        return sub.has_value() && desk.pixel(sub->x + sub->cx - 4, desk.height - 1 - (sub->y + 3)) == kMenuFace;
    })) << "no submenu";
    screenshot("x11-menu.png");
    xdotool({"key", "Escape"});
    if (sub) {
        EXPECT_TRUE(until([&] { return !shown(sub->id); })) << "the submenu stayed";
    }
    EXPECT_TRUE(shown(menu->id)) << "the first Esc closed the whole menu";
    xdotool({"key", "Escape"});
    EXPECT_TRUE(until([&] { return !shown(menu->id); })) << "the menu stayed";
    // The keyboard and the pointer are free again: the character still reacts.
    xdotool({"mousemove", std::to_string(place.first + 32), std::to_string(place.second + 119 - 52), "click", "1"});
    EXPECT_TRUE(until([&] {
        return mismatches(picture(21), place) == 0 || mismatches(picture(22), place) == 0;
    })) << "no poke after the menu closed";
    EXPECT_EQ(waitExit(0), -1);
}

TEST_F(ProgramMenu, StrokingShowsTheBalloonBesideTheCharacter) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    writeProfile("[perchkin]\nUSE_MSG=<01000000>\n");
    auto place = startPerched(a);
    // Left half of the screen: the balloon stands to the right, top edges level.
    const int bx = place.first + 64, by = place.second;
    auto desktopThere = grab(bx, by, 160, 104);
    auto before = shownOverrides();
    int hx = place.first + 32, hy = place.second + 10;
    xdotool({"mousemove", std::to_string(hx), std::to_string(hy), "mousedown", "1"});
    for (int i = 0; i < 8; ++i)
        xdotool({"mousemove", std::to_string(hx + (i % 2 ? 4 : -4)), std::to_string(hy + i % 3)});
    xdotool({"mouseup", "1"});
    // Its pieces: new undecorated windows, all inside the balloon's rectangle.
    std::vector<XWin> pieces;
    EXPECT_TRUE(until([&] {
        pieces = newOverrides(before);
        return !pieces.empty();
    })) << "no balloon";
    XWin box{0, bx, by, 160, 104};
    for (const XWin& w : pieces)
        EXPECT_TRUE(box.contains(w.x, w.y) && box.contains(w.x + w.cx - 1, w.y + w.cy - 1))
            << "piece at " << w.x << "," << w.y << " " << w.cx << "x" << w.cy;
    // Its white face with black writing covers the middle; the corners stay the desktop's.
    bool speaks = until([&] {
        auto now = grab(bx, by, 160, 104);
        int white = 0, black = 0, changed = 0;
        for (size_t i = 0; i < now.size(); ++i) {
            white += now[i] == 0xFFFFFF;
            black += now[i] == 0x000000;
            changed += now[i] != desktopThere[i];
        }
        return white > 160 * 104 / 2 && black > 20 && changed > 160 * 104 / 2 && now[0] == desktopThere[0];
    });
    EXPECT_TRUE(speaks);
    if (!speaks) desk.savePng((dir.parent_path() / "perchkin-e2e-balloon.png").string());
}

} // namespace
