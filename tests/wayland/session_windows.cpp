/*
 * Opens the windows the tests perch on and finds the character among XWayland's windows. The
 * second half compares the list from xWindows() with the place perchPlace() gives and with the
 * bounds of the idle picture's shown pixels, so position and size stand in for a look at the
 * screen.
 */
#include "session_windows.h"

#include <regex>
#include <sstream>

namespace wtest {

// Returns once the process is started; the window may appear later, so callers wait for its title.
bool startNative(const std::vector<std::string>& env, const std::string& title) {
    Spawn s;
    // A text window: a normal, resizable window that may go full screen.
    s.argv = {"zenity", "--text-info", "--filename=/dev/null", "--title=" + title, "--width=420", "--height=240"};
    s.env = env;
    // The environment may name an X display too; this keeps GTK on Wayland.
    s.env.push_back("GDK_BACKEND=wayland");
    return spawnAs(s) > 0; // ends with the session
}

bool startXterm(const std::vector<std::string>& env, const std::string& title) {
    Spawn s;
    s.argv = {"xterm", "-T", title, "-geometry", "60x14"};
    s.env = env;
    // An XWayland started on demand may still cut off its first clients:
    // one that is gone within moments is started again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        pid_t pid = spawnAs(s);
        if (pid <= 0) return false;
        // Here -1 is the good case: xterm still runs after 2 seconds.
        if (waitChild(pid, 2000) == -1) return true;
    }
    return false;
}

std::vector<XWin> xWindows(const std::vector<std::string>& env, bool mappedOnly) {
    std::vector<XWin> out;
    std::string text;
    Spawn s;
    s.argv = {"xwininfo", "-root", "-children"};
    s.env = env;
    if (runAs(s, &text) != 0) return out;
    // 0x400007 (has no name): ("perchkin" "perchkin")  52x118+128+208  +128+208
    std::regex line(R"re(^\s+(0x[0-9a-f]+) .*?(?:\("([^"]*)" "[^"]*"\))?\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))re");
    std::stringstream ss(text);
    for (std::string l; std::getline(ss, l);) {
        std::smatch m;
        if (!std::regex_search(l, m, line)) continue;
        XWin w;
        w.id = std::stoul(m[1].str(), nullptr, 16);
        // The first of the two class strings; empty when the line shows none. The sample line
        // above gives class perchkin, size 52 x 118 and place 128, 208.
        w.wmClass = m[2].str();
        w.cx = std::stol(m[3].str()), w.cy = std::stol(m[4].str());
        w.x = std::stol(m[5].str()), w.y = std::stol(m[6].str());
        if (mappedOnly) {
            std::string info;
            Spawn q;
            q.argv = {"xwininfo", "-id", m[1].str()};
            q.env = env;
            // A window that went away since the list was made fails here and is left out.
            if (runAs(q, &info) != 0 || info.find("IsViewable") == std::string::npos) continue;
        }
        out.push_back(w);
    }
    return out;
}

} // namespace wtest

#include "picture.h"
#include "program_session.h"

namespace wtest {

namespace {
// Starts inside out, so the first shown pixel sets every edge. Without a picture the size comes
// out as -64 x -120, which no window has.
struct Bounds {
    int x = 64, y = 120, cx = 0, cy = 0;
};
const Bounds& shownBounds() {
    static Bounds b = [] {
        Bounds r;
        Picture idle = picture(kIdle);
        int x1 = -1, y1 = -1;
        for (int y = 0; y < 120 && !idle.px.empty(); ++y)
            for (int x = 0; x < 64; ++x)
                if (idle.at(x, y) != kKey)
                    r.x = std::min(r.x, x), r.y = std::min(r.y, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        r.cx = x1 - r.x + 1, r.cy = y1 - r.y + 1;
        return r;
    }();
    return b;
}
} // namespace

// The place is that of the full 64 x 120 picture, while the window covers only its shown part,
// hence the added offsets. A frame at 100, 300 and 420 wide gives 171, 208 before them. The match
// is exact to the pixel.
bool characterOn(const std::vector<std::string>& env, long x, long y, long cx) {
    auto at = perchPlace(x, y, cx);
    const Bounds& b = shownBounds();
    for (const XWin& w : xWindows(env))
        if (w.wmClass == "perchkin" && w.x == at.first + b.x && w.y == at.second + b.y && w.cx == b.cx &&
            w.cy == b.cy)
            return true;
    return false;
}

// Looks for the character's size at any place; windows of the program with another size do not
// count.
bool characterHidden(const std::vector<std::string>& env) {
    const Bounds& b = shownBounds();
    for (const XWin& w : xWindows(env))
        if (w.wmClass == "perchkin" && w.cx == b.cx && w.cy == b.cy) return false;
    return true;
}

} // namespace wtest
