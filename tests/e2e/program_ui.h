// Reading the real program's menus, balloon and dialogs off the X server:
// which of our windows are up, what the window manager was told about a
// dialog, and what the profile holds afterwards.
#pragma once

#include "program_fixture.h"

#include <optional>
#include <set>
#include <sstream>

namespace xtest {

// A top-level window, X coordinates (top-left origin).
struct XWin {
    Window id = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    bool contains(int px, int py) const { return px >= x && px < x + cx && py >= y && py < y + cy; }
};

class ProgramUiTest : public ProgramTest {
  protected:
    // The program's undecorated windows shown on the screen: the character,
    // the balloon and the menus (window managers keep undecorated windows of
    // their own: panels, helpers, even frames).
    std::vector<XWin> shownOverrides() {
        std::vector<XWin> out;
        Window r, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(desk.dpy, DefaultRootWindow(desk.dpy), &r, &parent, &kids, &n)) return out;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes wa;
            if (XGetWindowAttributes(desk.dpy, kids[i], &wa) && wa.override_redirect &&
                wa.map_state == IsViewable && wa.x + wa.width > 0 && wa.y + wa.height > 0 && ours(kids[i]))
                out.push_back(XWin{kids[i], wa.x, wa.y, wa.width, wa.height});
        }
        if (kids) XFree(kids);
        return out;
    }
    bool shown(Window w) {
        for (const XWin& o : shownOverrides())
            if (o.id == w) return true;
        return false;
    }
    // Whether the topmost window at this point of the screen is an undecorated one.
    bool undecoratedAt(int x, int y) {
        Window child = 0;
        int cx, cy;
        XWindowAttributes wa;
        return XTranslateCoordinates(desk.dpy, DefaultRootWindow(desk.dpy), DefaultRootWindow(desk.dpy), x, y,
                                     &cx, &cy, &child) &&
               child && XGetWindowAttributes(desk.dpy, child, &wa) && wa.override_redirect && ours(child);
    }
    // Shown undecorated windows that were not in `before`.
    std::vector<XWin> newOverrides(const std::vector<XWin>& before) {
        std::set<Window> old;
        for (const XWin& w : before) old.insert(w.id);
        std::vector<XWin> out;
        for (const XWin& w : shownOverrides())
            if (!old.count(w.id)) out.push_back(w);
        return out;
    }

    // The managed clients the window manager lists.
    std::vector<Window> clients() {
        std::vector<Window> out;
        Atom actual;
        int format;
        unsigned long n = 0, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(desk.dpy, DefaultRootWindow(desk.dpy),
                               XInternAtom(desk.dpy, "_NET_CLIENT_LIST", False), 0, 4096, False, XA_WINDOW,
                               &actual, &format, &n, &after, &data) == Success &&
            data && format == 32)
            for (unsigned long i = 0; i < n; ++i) out.push_back(Window(reinterpret_cast<long*>(data)[i]));
        if (data) XFree(data);
        return out;
    }
    std::string utf8Name(Window w) {
        Atom actual;
        int format;
        unsigned long n = 0, after;
        unsigned char* data = nullptr;
        std::string name;
        if (XGetWindowProperty(desk.dpy, w, XInternAtom(desk.dpy, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(desk.dpy, "UTF8_STRING", False), &actual, &format, &n, &after,
                               &data) == Success &&
            data && format == 8)
            name.assign(reinterpret_cast<char*>(data), n);
        if (data) XFree(data);
        return name;
    }
    // A client window of the program, shown and framed, named `title`.
    Window waitClient(const std::string& title, int ms = 12000) {
        Window found = 0;
        until([&] {
            for (Window c : clients()) {
                XWindowAttributes wa;
                if (utf8Name(c) == title && XGetWindowAttributes(desk.dpy, c, &wa) && wa.map_state == IsViewable) {
                    found = c;
                    return true;
                }
            }
            return false;
        }, ms);
        return found;
    }
    bool clientGone(Window w, int ms = 12000) {
        return until([&] {
            for (Window c : clients())
                if (c == w) return false;
            return true;
        }, ms);
    }
    // A client's area in X coordinates.
    XWin geometryOf(Window w) {
        XWin g{w};
        Window child, r;
        unsigned cx = 0, cy = 0, b, depth;
        int gx, gy;
        XGetGeometry(desk.dpy, w, &r, &gx, &gy, &cx, &cy, &b, &depth);
        XTranslateCoordinates(desk.dpy, w, DefaultRootWindow(desk.dpy), 0, 0, &g.x, &g.y, &child);
        g.cx = int(cx);
        g.cy = int(cy);
        return g;
    }

    // Pixels of the screen, top row first.
    std::vector<uint32_t> grab(int x, int y, int cx, int cy) {
        std::vector<uint32_t> px;
        XImage* img =
            XGetImage(desk.dpy, DefaultRootWindow(desk.dpy), x, y, unsigned(cx), unsigned(cy), AllPlanes, ZPixmap);
        if (!img) return px;
        for (int row = 0; row < cy; ++row)
            for (int col = 0; col < cx; ++col) px.push_back(uint32_t(XGetPixel(img, col, row) & 0xFFFFFF));
        XDestroyImage(img);
        return px;
    }

    // With PERCHKIN_SCREENSHOTS=<folder>, the whole screen, or this part of
    // it (X coordinates), as a PNG there.
    void screenshot(const std::string& name) { screenshot(name, 0, 0, desk.width, desk.height); }
    void screenshot(const std::string& name, int x, int y, int cx, int cy) {
        const char* folder = std::getenv("PERCHKIN_SCREENSHOTS");
        if (folder && *folder) {
            EXPECT_TRUE(desk.savePng((fs::path(folder) / name).string(), x, y, cx, cy));
        }
    }

    // A text of a shipped language file, as it stands there.
    std::string langValue(const std::string& file, const std::string& key) {
        std::ifstream in(dir / "lang" / file);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
        return {};
    }
    // About's title as the program shows it: the build's version in place of "{version}".
    std::string aboutTitle(const std::string& file = "en.txt") {
        std::string title = langValue(file, "ABOUT_TITLE");
        size_t at = title.find("{version}");
        if (at != std::string::npos) title.replace(at, 9, PERCHKIN_VERSION_TEXT);
        return title;
    }
    // The screen point at the middle of a control given in dialog units, in
    // a dialog `unitsW` by `unitsH` units large that shows as `dlg`.
    std::pair<int, int> unitCentre(const XWin& dlg, int unitsW, int unitsH, int x, int y, int cx, int cy) {
        return {dlg.x + (2 * x + cx) * dlg.cx / (2 * unitsW),
                dlg.y + dlg.cy - 1 - (2 * y + cy) * dlg.cy / (2 * unitsH)};
    }
    void clickAt(std::pair<int, int> p) {
        xdotool({"mousemove", std::to_string(p.first), std::to_string(p.second), "click", "1"});
    }

    void writeProfile(const std::string& text) { std::ofstream(dir / "perchkin.ini") << text; }
    std::string profile() {
        std::ifstream in(dir / "perchkin.ini");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // A four-byte number as the profile stores it ("KEY=<14000000>"), or -1.
    long profileLong(const std::string& key) {
        std::istringstream in(profile());
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind(key + "=<", 0) != 0 || line.size() < key.size() + 10) continue;
            std::string hex = line.substr(key.size() + 2, 8);
            unsigned long v = 0;
            for (int i = 3; i >= 0; --i) v = v << 8 | std::stoul(hex.substr(size_t(i) * 2, 2), nullptr, 16);
            return long(int32_t(uint32_t(v)));
        }
        return -1;
    }

    // Starts on a terminal and waits until the character sits on it; its place.
    std::pair<int, int> startPerched(Window term, std::vector<std::string> words = {}) {
        launch(words);
        auto place = perchPlace(term);
        EXPECT_TRUE(shows(picture(BMP_IDLE), place)) << mismatches(picture(BMP_IDLE), place) << " pixels differ";
        return place;
    }
    // X button 3 on the character's chest: the popup menu comes up under the
    // pointer, a window of its own over everything. Each press lands a few pels
    // from the last: two presses close together in time and place are a double
    // click, which opens nothing.
    std::optional<XWin> openMenu(std::pair<int, int> place) {
        int px = place.first + (menuPresses++ % 2 ? 38 : 26) * scale, py = place.second + (119 - 52) * scale;
        lastPress = {px, py};
        // A dialog just closed may leave its frame there for a moment.
        EXPECT_TRUE(until([&] { return undecoratedAt(px, py); })) << "the character is covered";
        auto before = shownOverrides();
        pointAt(px, py);
        xdotool({"click", "3"});
        std::optional<XWin> menu;
        until([&] {
            for (const XWin& w : newOverrides(before))
                if (w.contains(px, py) && w.cx >= 100) menu = w;
            return menu.has_value();
        });
        return menu;
    }
    int menuPresses = 0;
    std::pair<int, int> lastPress; // where the last menu was asked for, X coordinates
};

} // namespace xtest
