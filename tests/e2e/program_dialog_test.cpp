// The real executable's Options and About dialogs on a private X desktop:
// managed, titled in UTF-8 from the language file, of a fixed size, given the
// keyboard, closed by Esc without a trace and by Enter through the default
// button; the slider dragged with the mouse moves the character.
#include "program_ui.h"

#include <algorithm>
#include <cstdlib>

namespace {

using xtest::XDesktop;
using xtest::XWin;

class ProgramDialog : public xtest::ProgramUiTest {
  protected:
    // Opens the menu and chooses from it with keys; the dialog that comes up.
    Window openDialog(std::pair<int, int> place, std::vector<std::string> keys, const std::string& title) {
        auto menu = openMenu(place);
        EXPECT_TRUE(menu) << "no menu";

        if (!menu) return 0;
        keys.insert(keys.begin(), "key");
        xdotool(keys);
        Window dlg = waitClient(title);
        EXPECT_NE(dlg, 0u) << "no dialog titled " << title;
        return dlg;
    }
    // The dialog or the window manager's frame around it.
    bool holds(Window dlg, Window w) {
        while (w && w != DefaultRootWindow(desk.dpy)) {
            if (w == dlg) return true;
            Window r, parent, *kids = nullptr;
            unsigned n;
            if (!XQueryTree(desk.dpy, w, &r, &parent, &kids, &n)) return false;
            if (kids) XFree(kids);
            w = parent;
        }
        return false;
    }
    bool focused(Window dlg) {
        return until([&] {
            Window focus = 0;
            int revert;
            XGetInputFocus(desk.dpy, &focus, &revert);
            return holds(dlg, focus) && desk.activeClient() == dlg;
        });
    }
    // What the window manager lets the user do with the window.
    std::vector<std::string> allowedActions(Window w) {
        std::vector<std::string> out;
        Atom actual;
        int format;
        unsigned long n = 0, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(desk.dpy, w, XInternAtom(desk.dpy, "_NET_WM_ALLOWED_ACTIONS", False), 0, 64, False,
                               XA_ATOM, &actual, &format, &n, &after, &data) == Success &&
            data && format == 32)
            for (unsigned long i = 0; i < n; ++i)
                if (char* name = XGetAtomName(desk.dpy, Atom(reinterpret_cast<long*>(data)[i]))) {
                    out.push_back(name);
                    XFree(name);
                }
        if (data) XFree(data);
        return out;
    }
    std::vector<long> longs(Window w, const char* prop, Atom type) {
        std::vector<long> out;
        Atom actual;
        int format;
        unsigned long n = 0, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(desk.dpy, w, XInternAtom(desk.dpy, prop, False), 0, 64, False, type, &actual,
                               &format, &n, &after, &data) == Success &&
            data && format == 32)
            out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + n);
        if (data) XFree(data);
        return out;
    }
    // A fixed dialog frame: moved and closed, never resized or maximised; it
    // asks for a title and a border only (window managers that follow that
    // hint show no minimise or maximise button), and names its process.
    void expectFixedSize(Window dlg) {
        std::vector<std::string> actions;
        EXPECT_TRUE(until([&] {
            actions = allowedActions(dlg);
            return !actions.empty();
        }));
        auto has = [&](const char* a) { return std::find(actions.begin(), actions.end(), a) != actions.end(); };
        EXPECT_TRUE(has("_NET_WM_ACTION_MOVE") && has("_NET_WM_ACTION_CLOSE"));
        for (const char* never : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
            EXPECT_FALSE(has(never)) << never;
        Atom motifType = XInternAtom(desk.dpy, "_MOTIF_WM_HINTS", False);
        auto motif = longs(dlg, "_MOTIF_WM_HINTS", motifType);
        ASSERT_GE(motif.size(), 3u);
        EXPECT_EQ(motif[0], 1 | 2);  // functions and decorations given
        EXPECT_EQ(motif[1], 4 | 32); // move, close
        EXPECT_EQ(motif[2], 2 | 8);  // border, title
        EXPECT_EQ(longs(dlg, "_NET_WM_PID", XA_CARDINAL), std::vector<long>{long(pid)});
        XSizeHints hints{};
        long supplied = 0;
        ASSERT_TRUE(XGetWMNormalHints(desk.dpy, dlg, &hints, &supplied));
        XWin g = geometryOf(dlg);
        EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
        EXPECT_EQ(hints.min_width, hints.max_width);
        EXPECT_EQ(hints.min_height, hints.max_height);
        EXPECT_EQ(hints.min_width, g.cx);
        EXPECT_EQ(hints.min_height, g.cy);
    }
    // Near the pointer that asked for it: a tenth of the width in from the
    // left edge and a fifth of the height down from the top. The window
    // manager puts its frame, title bar included, where the dialog was put.
    void expectNearPointer(Window dlg) {
        XWin g = geometryOf(dlg);
        XDesktop::Rect f = desk.frameOf(dlg);
        int pointerY = desk.height - 1 - lastPress.second; // lower-left origin
        EXPECT_EQ(f.x, lastPress.first - g.cx / 10);
        EXPECT_EQ(f.y + f.cy, pointerY - g.cy * 4 / 5 + g.cy);
    }
    // Where the slider puts increment `i` of its 0..100 on the screen. The
    // dialog is 200 x 68 dialog units; the slider 158 x 20 at (40, 14).
    std::pair<int, int> sliderPoint(const XWin& dlg, int i) {
        int acw = dlg.cx / 50; // 200 units of a quarter character each
        int lh = 1;
        while (68 * lh / 8 < dlg.cy) ++lh; // the line height behind the dialog's height
        int sx = 40 * acw / 4, sy = 14 * lh / 8, scx = 158 * acw / 4, scy = 20 * lh / 8;
        int first = 8, usable = scx - 2 * first; // half the arm and two pels off each end
        int along = first + usable * i / 100;
        int axis = scy / 2 + 3;
        return {dlg.x + sx + along, dlg.y + dlg.cy - 1 - (sy + axis)};
    }
};

TEST_F(ProgramDialog, OptionsIsAFocusedFixedDialogThatEscOrCloseLeaveAndEnterSaves) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    const std::string before = "[perchkin]\nPOS_RATIO=<14000000>\nUSE_MSG=<01000000>\n";
    writeProfile(before);
    auto place = startPerched(a);
    const std::string title = langValue("en.txt", "SET_TITLE");
    ASSERT_FALSE(title.empty());

    // Esc, or the close button of the window manager's frame: nothing is saved.
    for (bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Esc" : "closed by the window manager");
        // The user was typing in the terminal just before.
        xdotool({"type", "ls"});
        Window dlg = openDialog(place, {"Return"}, title);
        ASSERT_TRUE(dlg);
        expectFixedSize(dlg);
        expectNearPointer(dlg);
        EXPECT_TRUE(focused(dlg)) << "the dialog did not get the keyboard";
        if (byKey) {
            // The dialog is the active window now: the character sits on it.
            EXPECT_TRUE(shows(xtest::picture(BMP_IDLE), perchPlace(dlg))) << "not on the dialog";
            screenshot("x11-options.png");
            // No owner: the character goes on reacting to the mouse meanwhile.
            auto on = perchPlace(dlg);
            pointAt(chest(on).first, chest(on).second);
            xdotool({"click", "1"});
            EXPECT_TRUE(showsEither(BMP_FUNI, BMP_FUNI_BLINK, on)) << "no poke while the dialog is open";
            EXPECT_TRUE(focused(dlg)) << "the poke took the keyboard from the dialog";
        }
        if (byKey)
            xdotool({"key", "Escape"});
        else
            desk.closeWindow(dlg);
        EXPECT_TRUE(clientGone(dlg)) << "not closed";
        EXPECT_EQ(profile(), before);
    }

    Window dlg = openDialog(place, {"Return"}, title);
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(focused(dlg));
    xdotool({"key", "Return"});
    EXPECT_TRUE(clientGone(dlg)) << "Enter did not close it";
    EXPECT_TRUE(until([&] { return profileLong("USE_SND") == 0; })) << "OK did not save:\n" << profile();
    EXPECT_EQ(profileLong("POS_RATIO"), 20);
    EXPECT_EQ(profileLong("USE_MSG"), 1);
    EXPECT_NE(profile().find("LANG=\"en\""), std::string::npos) << profile();
    EXPECT_EQ(waitExit(0), -1);
}

TEST_F(ProgramDialog, SpaceAndADraggedSliderThenOkSaveAndMoveTheCharacter) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    auto place = startPerched(a);
    Window dlg = openDialog(place, {"Return"}, langValue("en.txt", "SET_TITLE"));
    ASSERT_TRUE(dlg);
    // The keyboard starts on the first box: Space clears "show messages".
    xdotool({"key", "space"});
    XWin g = geometryOf(dlg);
    auto from = sliderPoint(g, 20), to = sliderPoint(g, 70);
    xdotool({"mousemove", std::to_string(from.first), std::to_string(from.second), "mousedown", "1"});
    for (int step = 1; step <= 5; ++step)
        xdotool({"mousemove", std::to_string(from.first + (to.first - from.first) * step / 5),
                 std::to_string(from.second)});
    xdotool({"mouseup", "1"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(clientGone(dlg));
    long ratio = -1;
    EXPECT_TRUE(until([&] { return (ratio = profileLong("POS_RATIO")) != -1; }));
    EXPECT_EQ(ratio, 70);
    EXPECT_EQ(profileLong("USE_MSG"), 0);
    // On the terminal's title bar at the new ratio.
    XDesktop::Rect f = desk.frameOf(a);
    std::pair<int, int> now{int(f.x + (f.cx - 64) * ratio / 100), place.second};
    EXPECT_TRUE(shows(xtest::picture(BMP_IDLE), now)) << mismatches(xtest::picture(BMP_IDLE), now) << " pixels differ";
}

// Clicked where they are drawn, under whatever frame the window manager puts
// round them: Cancel, the "show messages" box and OK of the options, OK of About.
TEST_F(ProgramDialog, OptionsAndAboutWorkByMouseWhereTheirControlsAreDrawn) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    const std::string before = "[perchkin]\nPOS_RATIO=<14000000>\nUSE_MSG=<01000000>\n";
    writeProfile(before);
    auto place = startPerched(a);
    const std::string title = langValue("en.txt", "SET_TITLE");
    // Options is 200 x 68 units: Cancel at (110, 2) 70 x 12, OK at (20, 2),
    // the "show messages" box at (40, 54) 12 x 12.
    Window dlg = openDialog(place, {"Return"}, title);
    ASSERT_TRUE(dlg);
    XWin g = geometryOf(dlg);
    clickAt(unitCentre(g, 200, 68, 110, 2, 70, 12));
    EXPECT_TRUE(clientGone(dlg)) << "Cancel did not take the click";
    EXPECT_EQ(profile(), before);

    dlg = openDialog(place, {"Return"}, title);
    ASSERT_TRUE(dlg);
    g = geometryOf(dlg);
    clickAt(unitCentre(g, 200, 68, 40, 54, 12, 12));
    clickAt(unitCentre(g, 200, 68, 20, 2, 70, 12));
    EXPECT_TRUE(clientGone(dlg)) << "OK did not take the click";
    EXPECT_TRUE(until([&] { return profileLong("USE_MSG") == 0; })) << "the box did not take the click:\n"
                                                                      << profile();
    EXPECT_EQ(profileLong("POS_RATIO"), 20);

    // About is 290 x 118 units, its OK at (110, 4) 70 x 14.
    Window about = openDialog(place, {"Down", "Down", "Return"}, aboutTitle());
    ASSERT_TRUE(about);
    clickAt(unitCentre(geometryOf(about), 290, 118, 110, 4, 70, 14));
    EXPECT_TRUE(clientGone(about)) << "About's OK did not take the click";
}

// The dialogs say whose they are, so that desktops group them with the
// program's task entry instead of listing each with a generic icon; the task
// entry names its process and machine.
TEST_F(ProgramDialog, DialogsAndTheTaskEntrySayWhoseTheyAre) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    auto place = startPerched(a);
    Window entry = desk.findClient("perchkin");
    ASSERT_NE(entry, 0u);
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    auto machineOf = [&](Window w) {
        XTextProperty tp{};
        std::string m;
        if (XGetWMClientMachine(desk.dpy, w, &tp) && tp.value) {
            m.assign(reinterpret_cast<char*>(tp.value), tp.nitems);
            XFree(tp.value);
        }
        return m;
    };
    EXPECT_EQ(machineOf(entry), host);
    EXPECT_EQ(longs(entry, "_NET_WM_PID", XA_CARDINAL), std::vector<long>{long(pid)});

    Window dlg = openDialog(place, {"Return"}, langValue("en.txt", "SET_TITLE"));
    ASSERT_TRUE(dlg);
    XClassHint cls{};
    ASSERT_TRUE(XGetClassHint(desk.dpy, dlg, &cls));
    EXPECT_STREQ(cls.res_name, "perchkin");
    EXPECT_STREQ(cls.res_class, "perchkin");
    XFree(cls.res_name);
    XFree(cls.res_class);
    Window transientFor = 0;
    EXPECT_TRUE(XGetTransientForHint(desk.dpy, dlg, &transientFor));
    EXPECT_EQ(transientFor, DefaultRootWindow(desk.dpy)) << "a transient of the program's group";
    XWMHints* hints = XGetWMHints(desk.dpy, dlg);
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE(hints->flags & WindowGroupHint);
    EXPECT_EQ(hints->window_group, entry);
    XFree(hints);
    EXPECT_EQ(machineOf(dlg), host);
    // The program's icon, 32 by 32.
    Atom actual;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(desk.dpy, dlg, XInternAtom(desk.dpy, "_NET_WM_ICON", False), 0, 4096, False,
                                 XA_CARDINAL, &actual, &format, &n, &after, &data),
              Success);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(n, 2u + 32 * 32);
    EXPECT_EQ(reinterpret_cast<long*>(data)[0], 32);
    XFree(data);
    xdotool({"key", "Escape"});
    EXPECT_TRUE(clientGone(dlg));
}

TEST_F(ProgramDialog, ALanguageChosenFromTheMenuIsSavedAndTitlesTheDialogs) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    auto place = startPerched(a);
    // Language, into its submenu: the first language, Deutsch, is under the keyboard.
    auto menu = openMenu(place);
    ASSERT_TRUE(menu);
    xdotool({"key", "Down", "Right", "Return"});
    EXPECT_TRUE(until([&] { return profile().find("LANG=\"de\"") != std::string::npos; })) << profile();
    EXPECT_TRUE(until([&] { return !shown(menu->id); })) << "the menu stayed";
    Window dlg = openDialog(place, {"Return"}, langValue("de.txt", "SET_TITLE"));
    ASSERT_TRUE(dlg);
    xdotool({"key", "Escape"});
    EXPECT_TRUE(clientGone(dlg));
}

TEST_F(ProgramDialog, ExitFromTheMenuWhileTheDialogIsOpenEndsWithoutSaving) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    const std::string before = "[perchkin]\nPOS_RATIO=<14000000>\n";
    writeProfile(before);
    auto place = startPerched(a);
    Window dlg = openDialog(place, {"Return"}, langValue("en.txt", "SET_TITLE"));
    ASSERT_TRUE(dlg);
    // The character moves onto the dialog; its menu works from there.
    auto on = perchPlace(dlg);
    ASSERT_TRUE(shows(xtest::picture(BMP_IDLE), on));
    auto menu = openMenu(on);
    ASSERT_TRUE(menu);
    xdotool({"key", "x"});
    EXPECT_EQ(waitExit(10000), 0);
    EXPECT_EQ(profile(), before);
}

TEST_F(ProgramDialog, AboutClosesWithEnterOrEsc) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    auto place = startPerched(a);
    const std::string title = aboutTitle();
    for (const char* key : {"Return", "Escape"}) {
        SCOPED_TRACE(key);
        Window dlg = openDialog(place, {"Down", "Down", "Return"}, title);
        ASSERT_TRUE(dlg);
        expectFixedSize(dlg);
        expectNearPointer(dlg);
        EXPECT_TRUE(focused(dlg));
        xdotool({"key", key});
        EXPECT_TRUE(clientGone(dlg));
    }
    EXPECT_FALSE(xtest::fs::exists(dir / "perchkin.ini"));
}

TEST_F(ProgramDialog, JapaneseTitleReachesTheWindowManagerAsUtf8) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    // A Japanese user: the window texts are in the Japanese codepage.
    const char* old = std::getenv("LC_ALL");
    std::string saved = old ? old : "";
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    auto place = startPerched(a, {"ja"});
    if (old)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
    const std::string title = langValue("ja.txt", "SET_TITLE");
    ASSERT_NE(title.find("オプション"), std::string::npos);
    Window dlg = openDialog(place, {"Return"}, title);
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(focused(dlg));
    xdotool({"key", "Escape"});
    EXPECT_TRUE(clientGone(dlg));
}

} // namespace
