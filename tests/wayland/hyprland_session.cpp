/*
 * Runs Hyprland as a client of a headless sway and drives it with one hyprctl process per request.
 * start() brings up outer_ first, because Hyprland shares its runtime folder and environment, and
 * then learns the instance signature from a folder name, the Wayland socket from hyprctl and the X
 * display from a file. clientEnv() passes these on, so hyprctl finds this instance only once
 * signature_ is set. Changes go out through dispatch() and are read back through frame() or
 * clientJson(), which fetch the window list anew. Windows are looked up by title and the first
 * match counts, so titles must differ.
 */
#include "hyprland_session.h"

#include <nlohmann/json.hpp>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace wtest {

namespace fs = std::filesystem;
using nlohmann::json;

// The outer sway has to run too, so its tools count as well. The comma goes in only when both
// lists name something, which keeps the result empty when nothing is missing.
std::string hyprlandToolsMissing() {
    std::string m = missing({"Hyprland", "hyprctl", "foot", "xterm", "Xwayland", "xwininfo"});
    std::string s = swayToolsMissing();
    return m.empty() ? s : s.empty() ? m : m + ", " + s;
}

bool HyprlandSession::start() {
    if (!outer_.start()) {
        why_ = "the outer sway did not start: " + outer_.why();
        return false;
    }
    const std::string& rt = outer_.runtimeDir();
    // Starting from the environment of sway's clients is what nests Hyprland: it opens its output
    // as a window there.
    std::vector<std::string> env = outer_.clientEnv();
    env.push_back("XDG_CONFIG_HOME=" + rt + "/config-home");
    // A configuration of the tests' own: no animations (windows are where
    // hyprctl says at once), and XWayland's display told once it runs.
    std::error_code ec;
    fs::create_directories(rt + "/config-home/hypr", ec);
    // The single quotes leave $DISPLAY to the shell that Hyprland starts, so the file tells
    // XWayland's display and not one known here. The rename at the end keeps the last wait of
    // start() from reading half a line.
    std::ofstream(rt + "/config-home/hypr/hyprland.conf")
        << "monitor = , preferred, auto, 1\n"
        << "animations {\n    enabled = false\n}\n"
        << "exec-once = sh -c 'printf \"%s\\n\" \"$DISPLAY\" > " << rt << "/hypr-display.tmp && mv " << rt
        << "/hypr-display.tmp " << rt << "/hypr-display'\n";
    outer_.runtime().own(rt + "/config-home");
    outer_.runtime().own(rt + "/config-home/hypr");
    outer_.runtime().own(rt + "/config-home/hypr/hyprland.conf");
    // Its log then keeps what its backend said before it gave up.
    env.push_back("AQ_TRACE=1");
    env.push_back("HYPRLAND_TRACE=1");
    Spawn s;
    s.argv = {"Hyprland"};
    s.env = env;
    s.err = rt + "/hyprland.log";
    s.out = rt + "/hyprland.out";
    s.group = true;
    hyprland_ = spawnAs(s);
    if (!hyprland_) {
        why_ = "Hyprland did not start";
        return false;
    }
    // Up once its request socket answers; gone at once when it cannot draw.
    bool up = waitUntil([&] {
        std::error_code ec;
        // While Hyprland has not made the folder yet, the iterator with an error code is simply at
        // its end, and the try finds nothing. The folder that holds the request socket is named
        // after the instance, which gives the signature.
        for (auto& e : fs::directory_iterator(rt + "/hypr", ec))
            if (fs::exists(e.path() / ".socket.sock", ec)) signature_ = e.path().filename().string();
        // The wait also ends when the process has ended, so up may be true with no signature.
        // False means that it still runs but has shown no socket in time.
        return !signature_.empty() || waitChild(hyprland_, 0) != -1;
    }, 20000, 100);
    if (!up || signature_.empty()) {
        std::string text = log();
        // Aquamarine allocates its buffers on a GPU's render node; nested, it
        // also wants linux-dmabuf from the outer compositor, which a sway
        // drawing with pixman does not offer.
        // Its log is written by a thread of its own: what it said last can be
        // lost when it aborts, so finding no GPU is enough when creating
        // the backend failed.
        noRenderer_ = text.find("no allocator available") != std::string::npos ||
                      (text.find("Found no gpus") != std::string::npos &&
                       text.find("CBackend::create() failed") != std::string::npos);
        // Its log is long: the lines that say what went wrong.
        std::string said;
        // The limit is checked before each line is read, so the line that crosses 1500 characters
        // is still kept whole.
        std::stringstream lines(text);
        for (std::string line; std::getline(lines, line) && said.size() < 1500;)
            if (line.rfind("ERR", 0) == 0 || line.rfind("CRIT", 0) == 0)
                said += line + "\n";
        // With no line marked as an error, the end of the log is given: of 2000 characters the
        // last 1500, from position 500; a shorter log is given whole.
        why_ = "Hyprland did not come up:\n" + (said.empty() ? text.substr(text.size() > 1500 ? text.size() - 1500 : 0) : said);
        // waitChild() has already seen this child end, so its pid may be given to another process.
        // Cleared, it is not signalled by stop().
        if (up) hyprland_ = 0; // it ended by itself
        return false;
    }
    std::string out;
    Spawn q;
    q.argv = {"hyprctl", "-j", "instances"};
    q.env = clientEnv();
    // clientEnv() has no Wayland socket or display to give at this point; the signature and the
    // runtime folder are enough for hyprctl.
    if (runAs(q, &out) == 0) {
        json j = json::parse(out, nullptr, false);
        // The list can name more than one instance, so only the entry with this session's
        // signature gives the socket.
        if (j.is_array())
            for (const json& i : j)
                if (i.is_object() && i.value("instance", "") == signature_) wayland_ = i.value("wl_socket", "");
    }
    if (wayland_.empty()) {
        why_ = "hyprctl does not name Hyprland's Wayland socket";
        return false;
    }
    // An empty DISPLAY leaves only a newline in the file; the extraction then fails, and the wait
    // runs out as it does when there is no file.
    bool xUp = waitUntil([&] {
        std::ifstream f(rt + "/hypr-display");
        return f && (f >> display_) && !display_.empty();
    });
    if (!xUp) {
        why_ = "Hyprland runs no XWayland (its configuration's exec-once told no DISPLAY)";
        return false;
    }
    return true;
}

// Hyprland goes first, as it draws into the outer sway and would lose its display if that ended
// before it.
void HyprlandSession::stop() {
    endProcess(hyprland_, SIGTERM);
    outer_.stop();
}

std::string HyprlandSession::log() const {
    // What it printed, and the log it writes in its runtime folder once configured.
    std::stringstream ss;
    std::vector<std::string> files = {outer_.runtimeDir() + "/hyprland.log", outer_.runtimeDir() + "/hyprland.out"};
    std::error_code ec;
    for (auto& e : fs::directory_iterator(outer_.runtimeDir() + "/hypr", ec))
        files.push_back((e.path() / "hyprland.log").string());
    for (const std::string& f : files) {
        std::ifstream in(f);
        ss << in.rdbuf();
    }
    return ss.str();
}

std::vector<std::string> HyprlandSession::clientEnv() const {
    const std::string& rt = outer_.runtimeDir();
    std::vector<std::string> env = {"HOME=" + rt, "XDG_RUNTIME_DIR=" + rt, "PATH=/usr/local/bin:/usr/bin:/bin",
                                    "HYPRLAND_INSTANCE_SIGNATURE=" + signature_, "WAYLAND_DISPLAY=" + wayland_,
                                    "XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=Hyprland", "LANG=C.UTF-8",
                                    "SHELL=/bin/sh"};
    // Left out until Hyprland's startup command has told it, so that no client is given an empty
    // display.
    if (!display_.empty()) env.push_back("DISPLAY=" + display_);
    for (const std::string& s : testSettings())
        env.push_back(s);
    return env;
}

bool HyprlandSession::dispatch(const std::string& args) {
    std::string out;
    Spawn s;
    s.argv = {"hyprctl", "dispatch"};
    // Split at white space into separate words, as a shell would do: "workspace 2" becomes hyprctl
    // dispatch workspace 2. Quotes have no meaning here.
    std::stringstream words(args);
    for (std::string w; words >> w;) s.argv.push_back(w);
    s.env = clientEnv();
    // The exit status alone is not trusted to tell a refusal; the reply has to contain "ok" as
    // well.
    return runAs(s, &out) == 0 && out.find("ok") != std::string::npos;
}

json HyprlandSession::clientJson(const std::string& title) {
    std::string out;
    Spawn s;
    s.argv = {"hyprctl", "-j", "clients"};
    s.env = clientEnv();
    // A failed command, an unreadable answer and an unknown title all give null, so callers have
    // one case to test.
    if (runAs(s, &out) != 0) return json();
    json j = json::parse(out, nullptr, false);
    if (!j.is_array()) return json();
    for (const json& c : j)
        if (c.is_object() && c.value("title", "") == title) return c;
    return json();
}

namespace {
// Hyprland takes the title as a regular expression. The anchors keep "alpha" from matching
// "alpha2", and characters special to such expressions keep their special meaning.
std::string window(const std::string& title) { return "title:^" + title + "$"; }

// Older Hyprland says fullscreen: true with fullscreenMode 0 (full) or 1
// (maximised); newer says fullscreen: 0, 1 or 2.
int modeOf(const json& c) {
    const json& f = c.contains("fullscreen") ? c["fullscreen"] : json();
    // The newer numbers are already those that fullScreenMode() uses. A missing field has become
    // null above and falls through to 0.
    if (f.is_number()) return f.get<int>();
    // Brings the older form to the same numbers: true with fullscreenMode 1 gives 1, true with 0
    // gives 2.
    if (f.is_boolean() && f.get<bool>()) return c.value("fullscreenMode", 0) == 1 ? 1 : 2;
    return 0;
}
} // namespace

bool HyprlandSession::open(const std::vector<std::string>& argv, const std::string& title, int x, int y) {
    Spawn s;
    s.argv = argv;
    s.env = clientEnv();
    if (spawnAs(s) <= 0) return false; // ends with the session
    // The dispatchers below pick the window by title, so it has to be listed first.
    if (!waitUntil("Hyprland to list a window titled " + title, [&] { return frame(title).has_value(); })) return false;
    // Floating comes before the move, since the layout decides where a tiled window is.
    return dispatch("setfloating " + window(title)) && move(title, x, y);
}

bool HyprlandSession::openNative(const std::string& title, int x, int y) {
    return open({"foot", "--title", title, "--window-size-chars=60x14", "sh"}, title, x, y);
}

bool HyprlandSession::openX11(const std::string& title, int x, int y) {
    return open({"xterm", "-T", title, "-geometry", "60x14"}, title, x, y);
}

bool HyprlandSession::activate(const std::string& title) {
    // "ok" says that the request was taken; that the window has the focus is read back from
    // frame().
    if (!dispatch("focuswindow " + window(title))) return false;
    return waitUntil("Hyprland to make " + title + " active", [&] {
        auto f = frame(title);
        return f && f->active;
    });
}

bool HyprlandSession::move(const std::string& title, int x, int y) {
    // For "alpha" at 100,300 this sends: movewindowpixel exact 100 300,title:^alpha$. With "exact"
    // the numbers are a position, without it they would be a distance.
    if (!dispatch("movewindowpixel exact " + std::to_string(x) + " " + std::to_string(y) + "," + window(title)))
        return false;
    return waitUntil("Hyprland to show " + title + " at " + std::to_string(x) + "," + std::to_string(y), [&] {
        auto f = frame(title);
        return f && f->x == x && f->y == y;
    });
}

bool HyprlandSession::fullScreenMode(const std::string& title, int mode) {
    json c = clientJson(title);
    // The fullscreen dispatcher has no window argument and acts on the focused window, so this one
    // must be active before anything is sent.
    if (c.is_null() || !activate(title)) return false;
    int now = modeOf(c);
    // Sending the mode it already has would toggle the window out of it.
    if (now == mode) return true;
    // Each mode toggles: leave the one it is in, then take the one asked for.
    if (now != 0 && !dispatch("fullscreen " + std::to_string(now == 1 ? 1 : 0))) return false;
    // The dispatcher counts differently from modeOf(): 1 is maximised, 0 is full screen. Going
    // from maximised (1) to full screen (2) thus sends "fullscreen 1" to leave and then
    // "fullscreen 0" to enter.
    if (mode != 0 && !dispatch("fullscreen " + std::to_string(mode == 1 ? 1 : 0))) return false;
    return waitUntil("Hyprland to put " + title + " in full-screen mode " + std::to_string(mode), [&] {
        json d = clientJson(title);
        return !d.is_null() && modeOf(d) == mode;
    });
}

bool HyprlandSession::minimise(const std::string& title, bool on) {
    if (on) {
        json c = clientJson(title);
        if (c.is_null()) return false;
        // Read before the move, as the list names the special workspace afterwards. There is one
        // field for all windows, so a window has to be restored before another is minimised, or it
        // returns to the other's workspace.
        workspaceOf_ = c.contains("workspace") && c["workspace"].is_object() ? c["workspace"].value("id", 1L) : 1;
        // The silent form moves the window without switching the view to its new workspace.
        return dispatch("movetoworkspacesilent special:minimised," + window(title));
    }
    return dispatch("movetoworkspacesilent " + std::to_string(workspaceOf_) + "," + window(title));
}

// Workspaces count from 0 here and from 1 in Hyprland: showWorkspace(0) sends "workspace 1".
bool HyprlandSession::showWorkspace(int n) { return dispatch("workspace " + std::to_string(n + 1)); }

bool HyprlandSession::screenshot(const std::string& pngPath) {
    std::string file = outer_.runtimeDir() + "/hypr-shot.png";
    Spawn s;
    // The environment names Hyprland's Wayland socket, so grim captures its screen and not that of
    // the outer sway. It writes into the runtime folder, and the test process copies the file on.
    s.argv = {"grim", file};
    s.env = clientEnv();
    if (runAs(s) != 0) return false;
    std::error_code ec;
    fs::copy_file(file, pngPath, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

std::optional<CompositorSession::Frame> HyprlandSession::frame(const std::string& title) {
    std::string out;
    Spawn s;
    s.argv = {"hyprctl", "-j", "clients"};
    s.env = clientEnv();
    if (runAs(s, &out) != 0) return std::nullopt;
    json j = json::parse(out, nullptr, false);
    if (!j.is_array()) return std::nullopt;
    std::string active;
    Spawn a;
    a.argv = {"hyprctl", "-j", "activewindow"};
    a.env = clientEnv();
    std::string activeOut;
    // The window list does not say which window has the focus, so a second request gives the
    // address to compare with. If it fails, active stays empty and a window with an address counts
    // as not active.
    if (runAs(a, &activeOut) == 0) {
        json aj = json::parse(activeOut, nullptr, false);
        if (aj.is_object()) active = aj.value("address", "");
    }
    for (const json& c : j) {
        if (!c.is_object() || c.value("title", "") != title) continue;
        const json& at = c["at"];
        const json& size = c["size"];
        if (!at.is_array() || !size.is_array() || at.size() < 2 || size.size() < 2) continue;
        // at is the top left corner and size the width and height, so at [100, 300] with size
        // [500, 300] gives x 100, y 300, w 500, h 300.
        return Frame{at[0].get<long>(), at[1].get<long>(), size[0].get<long>(), size[1].get<long>(),
                     c.value("address", "") == active};
    }
    return std::nullopt;
}

} // namespace wtest
