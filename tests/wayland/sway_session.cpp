/*
 * Runs a headless sway for the tests, drives it through swaymsg and judges the character by pixels
 * that grim reads back. start() comes first: it makes the runtime folder and learns the socket and
 * display names that clientEnv() hands to every later tool. Window operations send a command, and
 * many then poll the tree through view(), since sway's reply alone does not show that the window
 * has got there. Frames built from that tree tell differ() which part of the screen to compare
 * with the idle picture.
 */
#include "sway_session.h"

#include "program_session.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace wtest {

namespace fs = std::filesystem;
using nlohmann::json;

std::string swayToolsMissing() {
    return missing({"sway", "swaymsg", "foot", "xterm", "grim", "Xwayland"});
}

// On failure this returns false with the reason in why_. Success means that both display names are
// known and the IPC socket exists, so clients and swaymsg can connect at once.
bool SwaySession::start() {
    const int cx = 1280, cy = 1024;
    if (!testUser().why.empty()) {
        why_ = testUser().why;
        return false;
    }
    runtime_ = std::make_unique<UserDir>("perchkin-sway-");
    if (runtime_->path().empty()) {
        why_ = "no runtime folder";
        return false;
    }
    const std::string& rt = runtime_->path();
    // sway says where XWayland and Wayland clients connect once it runs.
    std::string config = rt + "/config";
    // The stream is a temporary, closed at the end of this statement, so the config is complete on
    // disk before sway is spawned. Sway's own exec line writes the display names to session.tmp
    // and renames it, so the wait below cannot read a half-written file.
    std::ofstream(config) << "xwayland enable\n"
                          << "output HEADLESS-1 resolution " << cx << "x" << cy << " position 0 0\n"
                          << "default_border normal\n"
                          // Not black, whatever sway's own default: a black box
                          // round the character must show.
                          << "output * bg #3f5f7f solid_color\n"
                          << "focus_follows_mouse no\n"
                          << "exec printf '%s %s\\n' \"$WAYLAND_DISPLAY\" \"$DISPLAY\" > " << rt
                          << "/session.tmp && mv " << rt << "/session.tmp " << rt << "/session\n";
    runtime_->own(config);
    Spawn s;
    s.argv = {"sway", "-c", config};
    // The headless backend needs no monitor, the libinput setting lets sway start without input
    // devices, and pixman renders in software, without a GPU.
    s.env = {"HOME=" + rt, "XDG_RUNTIME_DIR=" + rt, "PATH=/usr/local/bin:/usr/bin:/bin", "SHELL=/bin/sh",
             "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman", "LANG=C.UTF-8"};
    s.err = rt + "/sway.log";
    s.group = true;
    sway_ = spawnAs(s);
    if (!sway_) {
        why_ = "sway did not start";
        return false;
    }
    // This follows sway's own naming, user id then process id, so it can only be put together
    // after the spawn.
    sock_ = rt + "/sway-ipc." + std::to_string(testUser().uid) + "." + std::to_string(sway_) + ".sock";
    bool up = waitUntil([&] {
        std::ifstream f(rt + "/session");
        // Both names must be read: with one of them empty the extraction fails and the wait goes
        // on.
        return f && (f >> wayland_ >> display_) && access(sock_.c_str(), F_OK) == 0;
    });
    if (!up) {
        why_ = "sway did not come up (see its log in " + rt + "/sway.log)";
        return false;
    }
    return true;
}

void SwaySession::stop() { endProcess(sway_, SIGTERM); }

// The runtime folder outlives stop() and kill(), so the log can still be read after sway has
// ended. Before start() it is empty.
std::string SwaySession::log() const {
    if (!runtime_) return "";
    std::ifstream f(runtime_->path() + "/sway.log");
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void SwaySession::kill(int sig) {
    // The guard matters: kill() with pid 0 would signal the test's own process group.
    if (sway_ > 0) ::kill(sway_, sig);
    waitChild(sway_, 5000);
    endProcess(sway_, SIGKILL);
}

// Needs start() to have made the runtime folder. The test settings are appended last.
std::vector<std::string> SwaySession::clientEnv() const {
    const std::string& rt = runtime_->path();
    std::vector<std::string> env = {
        "HOME=" + rt,         "XDG_RUNTIME_DIR=" + rt,    "PATH=/usr/local/bin:/usr/bin:/bin",
        "SWAYSOCK=" + sock_,   "I3SOCK=" + sock_,          "WAYLAND_DISPLAY=" + wayland_,
        "DISPLAY=" + display_, "XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=sway",
        "LANG=C.UTF-8",       "SHELL=/bin/sh"};
    for (const std::string& s : testSettings())
        env.push_back(s);
    return env;
}

// Sway answers with an array holding one result for each command in the string. Unparsable output
// becomes a discarded value, not an exception, and fails the array test; an empty array counts as
// failure too.
bool SwaySession::command(const std::string& cmd) {
    std::string out;
    Spawn s;
    s.argv = {"swaymsg", "--", cmd};
    s.env = clientEnv();
    if (runAs(s, &out) != 0) return false;
    json r = json::parse(out, nullptr, false);
    if (!r.is_array() || r.empty()) return false;
    for (const json& part : r)
        if (!part.is_object() || !part.value("success", false)) return false;
    return true;
}

// Null when swaymsg fails, discarded when its output is no JSON; view() checks for both before
// walking it.
json SwaySession::tree() {
    std::string out;
    Spawn s;
    s.argv = {"swaymsg", "-t", "get_tree"};
    s.env = clientEnv();
    if (runAs(s, &out) != 0) return json();
    return json::parse(out, nullptr, false);
}

namespace {
void findViews(const json& node, std::vector<std::pair<std::string, SwaySession::View>>& out) {
    for (const char* k : {"nodes", "floating_nodes"}) {
        if (!node.contains(k) || !node[k].is_array()) continue;
        for (const json& c : node[k]) {
            // Only windows carry "shell"; workspaces and outputs are passed over but still
            // descended into.
            if (c.contains("shell") && (!c.contains("nodes") || c["nodes"].empty())) {
                SwaySession::View v;
                v.id = c.value("id", 0L);
                const json& r = c["rect"];
                const json& d = c["deco_rect"];
                // The rect leaves out the title bar, so the frame is grown upwards by it: y 327
                // and height 273 under a 27 pixel bar give y 300 and height 300.
                long deco = d.value("height", 0L);
                v.x = r.value("x", 0L), v.y = r.value("y", 0L) - deco;
                v.cx = r.value("width", 0L), v.cy = r.value("height", 0L) + deco;
                v.focused = c.value("focused", false);
                v.visible = c.value("visible", false);
                v.fullscreen = c.value("fullscreen_mode", 0);
                if (c.contains("window") && c["window"].is_number()) v.window = c["window"].get<unsigned long>();
                // A window without a title has a null name, kept here as an empty string.
                out.emplace_back(c["name"].is_string() ? c["name"].get<std::string>() : "", v);
            }
            findViews(c, out);
        }
    }
}
} // namespace

// Titles must match exactly. Of several windows with the same title the first in the walk is
// taken, tiled ones before floating ones within a node.
std::optional<SwaySession::View> SwaySession::view(const std::string& title) {
    std::vector<std::pair<std::string, View>> views;
    json t = tree();
    if (t.is_discarded() || t.is_null()) return std::nullopt;
    findViews(t, views);
    for (auto& [name, v] : views)
        if (name == title) return v;
    return std::nullopt;
}

// The title goes into a regular expression anchored at both ends, so "alpha" leaves "alpha2"
// alone. Titles should therefore be plain words, without quotes or pattern characters.
bool SwaySession::place(const std::string& title, int x, int y) {
    if (!command("[title=\"^" + title + "$\"] move position " + std::to_string(x) + " " + std::to_string(y)))
        return false;
    return waitUntil("sway to show " + title + " at " + std::to_string(x) + "," + std::to_string(y), [&] {
        auto v = view(title);
        return v && v->x == x && v->y == y;
    });
}

bool SwaySession::focus(const std::string& title) {
    if (!command("[title=\"^" + title + "$\"] focus")) return false;
    return waitUntil("sway to focus " + title, [&] {
        auto v = view(title);
        return v && v->focused;
    });
}

// The order counts: the window must exist before criteria can match it, and must float before it
// can be put at a position. The view is read again at the end, so it holds the final frame.
std::optional<SwaySession::View> SwaySession::placeNew(const std::string& title, int x, int y) {
    if (!waitUntil("sway to show a window titled " + title, [&] { return view(title).has_value(); })) return std::nullopt;
    if (!command("[title=\"^" + title + "$\"] floating enable") || !place(title, x, y)) return std::nullopt;
    return view(title);
}

std::optional<SwaySession::View> SwaySession::startFoot(const std::string& title, int x, int y, int cols,
                                                        int rows) {
    // A shell that waits for input keeps the terminal open.
    if (!command("exec foot --title=" + title + " --window-size-chars=" + std::to_string(cols) + "x" +
                 std::to_string(rows) + " sh"))
        return std::nullopt;
    return placeNew(title, x, y);
}

std::optional<SwaySession::View> SwaySession::startXterm(const std::string& title, int x, int y) {
    if (!command("exec xterm -T " + title + " -geometry 70x18")) return std::nullopt;
    return placeNew(title, x, y);
}

// Leaves px untouched on failure. An image of another size than asked for is refused, since
// callers index the pixels by the size they requested.
bool SwaySession::grab(int x, int y, int cx, int cy, std::vector<uint32_t>& px) {
    std::string file = runtime_->path() + "/grab.ppm";
    Spawn s;
    s.argv = {"grim", "-t", "ppm", "-g",
              std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(cx) + "x" + std::to_string(cy),
              file};
    s.env = clientEnv();
    if (runAs(s) != 0) return false;
    std::ifstream f(file, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    if (!(f >> magic >> w >> h >> max) || magic != "P6" || max != 255 || w != cx || h != cy) return false;
    // Exactly one whitespace byte separates the header from the pixels; left unread, it would
    // shift every colour by a byte.
    f.get();
    std::vector<unsigned char> raw(size_t(w) * size_t(h) * 3);
    if (!f.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()))) return false;
    px.resize(size_t(w) * size_t(h));
    // Bytes 3F 5F 7F become 0x003F5F7F.
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint32_t(raw[i * 3]) << 16 | uint32_t(raw[i * 3 + 1]) << 8 | raw[i * 3 + 2];
    return true;
}

// grim writes into the runtime folder as the test user, then this process copies the image to the
// path asked for.
bool SwaySession::screenshot(const std::string& pngPath) {
    std::string file = runtime_->path() + "/shot.png";
    Spawn s;
    s.argv = {"grim", file};
    s.env = clientEnv();
    if (runAs(s) != 0) return false;
    std::error_code ec;
    fs::copy_file(file, pngPath, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

namespace {
std::string criteria(const std::string& title) { return "[title=\"^" + title + "$\"] "; }
} // namespace

bool SwaySession::fullScreen(const std::string& title, bool on) {
    return command(criteria(title) + (on ? "fullscreen enable" : "fullscreen disable"));
}

// One frame is remembered at a time, so each switch on needs its switch off before another window
// is maximised. Switching off with nothing remembered fails.
bool SwaySession::maximise(const std::string& title, bool on) {
    // sway 1.7 resizes the focused window whatever the criteria say.
    if (!focus(title)) return false;
    if (on) {
        unmaximised_ = view(title);
        return unmaximised_ && command(criteria(title) + "resize set width 1280 px height 1024 px") &&
               place(title, 0, 0);
    }
    if (!unmaximised_) return false;
    View was = *unmaximised_;
    unmaximised_.reset();
    return command(criteria(title) + "resize set width " + std::to_string(was.cx) + " px height " +
                   std::to_string(was.cy) + " px") &&
           place(title, int(was.x), int(was.y));
}

// Hiding returns once sway accepts the command; showing also waits until the tree calls the window
// visible.
bool SwaySession::minimise(const std::string& title, bool on) {
    if (on) return command(criteria(title) + "move scratchpad");
    return command(criteria(title) + "scratchpad show") && waitUntil("sway to show " + title + " from the scratchpad", [&] {
        auto v = view(title);
        return v && v->visible;
    });
}

// Workspaces count from 0 here and from 1 in sway: 0 shows workspace "1".
bool SwaySession::showWorkspace(int n) { return command("workspace " + std::to_string(n + 1)); }

std::optional<CompositorSession::Frame> SwaySession::frame(const std::string& title) {
    auto v = view(title);
    if (!v) return std::nullopt;
    return Frame{v->x, v->y, v->cx, v->cy, v->focused};
}

// Loaded on first use and kept; an empty result is tried again at the next call.
const Picture& SwaySession::idle() {
    if (idle_.px.empty()) idle_ = picture(kIdle);
    return idle_;
}

int SwaySession::differ(const Frame& f) {
    auto at = perchPlace(f.x, f.y, f.cx);
    std::vector<uint32_t> px;
    // With no room above the frame, or no screen to read, all 7680 pixels count as different, so
    // characterOn() is false.
    if (at.second < 0 || !grab(at.first, at.second, 64, 120, px)) return 64 * 120;
    return mismatches(idle(), px);
}

bool SwaySession::characterOn(const Frame& f) { return differ(f) == 0; }

bool SwaySession::characterHidden(const Frame& last) {
    // Few differences mean the character may still be there: 1000 is not yet hidden, 1001 is.
    if (differ(last) <= 1000) return false;
    // Where xwininfo is there, XWayland must show no character either.
    return !onPath("xwininfo") || CompositorSession::characterHidden(last);
}

} // namespace wtest
