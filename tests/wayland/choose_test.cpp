// Which window source a session gets, and where a compositor's logical
// rectangles land on XWayland's root.
#include "backend/sources/window_source.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace pm;

// One row of the table below. A variable missing from `env` reads as unset, while one mapped to ""
// reads as set but empty. `noticed` defaults to false, so a row expects silence unless it says
// otherwise.
struct Session {
    const char* what;
    std::map<std::string, std::string> env;
    SourceKind want;
    bool noticed = false;
};

TEST(WindowSourceChoice, FollowsTheSessionAndTheOverride) {
    // Some rows differ by one clue on purpose: I3SOCK gives Sway beside WAYLAND_DISPLAY but X11
    // beside an x11 session type, whereas SWAYSOCK gives Sway even with no WAYLAND_DISPLAY.
    const Session cases[] = {
        {"plain X11", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, SourceKind::X11},
        {"sway", {{"WAYLAND_DISPLAY", "wayland-1"}, {"SWAYSOCK", "/run/s.sock"}}, SourceKind::Sway},
        {"a sway that names only I3SOCK", {{"WAYLAND_DISPLAY", "wayland-1"}, {"I3SOCK", "/s"}}, SourceKind::Sway},
        {"i3 on X11: EWMH serves", {{"XDG_SESSION_TYPE", "x11"}, {"I3SOCK", "/s"}}, SourceKind::X11},
        {"Hyprland", {{"WAYLAND_DISPLAY", "wayland-1"}, {"HYPRLAND_INSTANCE_SIGNATURE", "abc"}},
         SourceKind::Hyprland},
        {"Plasma on Wayland", {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "KDE"}}, SourceKind::KWin},
        {"Plasma on X11", {{"XDG_SESSION_TYPE", "x11"}, {"XDG_CURRENT_DESKTOP", "KDE"}}, SourceKind::X11},
        {"GNOME on Wayland, listed second",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}},
         SourceKind::Gnome},
        {"GNOME on X11", {{"XDG_SESSION_TYPE", "x11"}, {"XDG_CURRENT_DESKTOP", "GNOME"}}, SourceKind::X11},
        {"a desktop with no source of its own", {{"WAYLAND_DISPLAY", "w"}, {"XDG_CURRENT_DESKTOP", "LXQt"}},
         SourceKind::X11},
        {"not GNOME-Flashback by a prefix", {{"WAYLAND_DISPLAY", "w"}, {"XDG_CURRENT_DESKTOP", "GNOMEX"}},
         SourceKind::X11},
        {"override wins", {{"SWAYSOCK", "/s"}, {"PERCHKIN_WINDOWS", "x11"}}, SourceKind::X11},
        {"override, any case", {{"PERCHKIN_WINDOWS", "KWin"}}, SourceKind::KWin},
        {"override to gnome", {{"PERCHKIN_WINDOWS", "gnome"}}, SourceKind::Gnome},
        {"unknown override: said, then the session", {{"PERCHKIN_WINDOWS", "weston"}, {"SWAYSOCK", "/s"}},
         SourceKind::Sway, true},
        {"empty override is none", {{"PERCHKIN_WINDOWS", ""}, {"SWAYSOCK", "/s"}}, SourceKind::Sway},
    };
    for (const Session& s : cases) {
        // Fresh for each row, so that a notice from one case cannot count for the next.
        std::string notice;
        // Stands in for getenv, keeping the tester's own session out of the result. The pointer
        // returned points into the row's map, which stays unchanged while the row is checked.
        auto get = [&](const char* name) -> const char* {
            auto it = s.env.find(name);
            return it == s.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(chooseSourceKind(get, notice), s.want) << s.what;
        // Only the presence of a notice is checked; its wording is free to change and is printed
        // on failure.
        EXPECT_EQ(!notice.empty(), s.noticed) << s.what << ": " << notice;
    }
}

TEST(WindowSourceChoice, LogicalRectanglesLandOnTheRootFlipped) {
    // `r` and `layout` are x, y, width, height from the top left; `want` is left, bottom, right,
    // top, with y counted up from the root's bottom edge.
    struct Case {
        const char* what;
        LogicalRect r, layout;
        SIZEL root;
        RECTL want;
    };
    // In the first row the bottom is 1024 - (300 + 327) = 397 and the top 1024 - 300 = 724. A
    // scale applies when both axes agree: 2560/1280 and 2048/1024 are both 2, so x 100 becomes
    // 200. With 1400/1280 against 1024/1024 they differ, and the sizes stay as they are, as they
    // do for an empty layout, which has no width to divide by.
    const Case cases[] = {
        {"one output, root as large", {100, 300, 500, 327}, {0, 0, 1280, 1024}, {1280, 1024},
         {100, 1024 - 627, 600, 1024 - 300}},
        {"the top-left corner", {0, 0, 10, 10}, {0, 0, 1280, 1024}, {1280, 1024}, {0, 1014, 10, 1024}},
        {"two outputs side by side", {1300, 50, 200, 100}, {0, 0, 2560, 1024}, {2560, 1024},
         {1300, 874, 1500, 974}},
        // X clients that scale themselves: the root is twice the layout.
        {"root scaled by 2", {100, 100, 200, 100}, {0, 0, 1280, 1024}, {2560, 2048},
         {200, 2048 - 400, 600, 2048 - 200}},
        // A root a little wider than the layout (an output not yet told) is no scale.
        {"no steady factor", {100, 100, 200, 100}, {0, 0, 1280, 1024}, {1400, 1024},
         {100, 824, 300, 924}},
        {"nothing known of the layout", {100, 100, 200, 100}, {}, {1280, 1024}, {100, 824, 300, 924}},
    };
    for (const Case& c : cases) {
        RECTL got = logicalToDesktop(c.r, c.layout, c.root);
        // Each edge is checked on its own, so a failure shows which one is off and the others are
        // still compared.
        EXPECT_EQ(got.xLeft, c.want.xLeft) << c.what;
        EXPECT_EQ(got.yBottom, c.want.yBottom) << c.what;
        EXPECT_EQ(got.xRight, c.want.xRight) << c.what;
        EXPECT_EQ(got.yTop, c.want.yTop) << c.what;
    }
}

} // namespace
