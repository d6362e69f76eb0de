/*
 * Runs a headless KWin on a session bus of its own and steers it with small JavaScript files.
 * start() must succeed first: it fills the runtime folder and the addresses the other calls use.
 * Window calls build a script around findWindow() and hand it to script(), which loads and starts
 * it through dbus-send and reads what it printed from KWin's log. Calls that wait for a result
 * poll frame(), so each poll is one more numbered script and a longer log.
 */
#include "kwin_session.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace wtest {

namespace fs = std::filesystem;
using nlohmann::json;

std::string kwinToolsMissing() {
    return missing({"kwin_wayland", "dbus-run-session", "dbus-send", "Xwayland", "xwininfo", "zenity", "xterm"});
}

// Returns false with the reason in why_ when there is no test user, the copy fails, the process
// does not start or no addresses arrive within 30 seconds.
bool KWinSession::start() {
    const int cx = 1280, cy = 1024;
    if (!testUser().why.empty()) {
        why_ = testUser().why;
        return false;
    }
    runtime_ = std::make_unique<UserDir>("perchkin-kwin-");
    const std::string& rt = runtime_->path();
    std::string installed = hostPath(toolPath("kwin_wayland"));
    std::error_code ec;
    fs::create_directories(rt + "/bin", ec);
    fs::copy_file(installed, rt + "/bin/kwin_wayland", ec); // a copy carries no file capabilities
    if (ec) {
        why_ = "cannot copy kwin_wayland: " + ec.message();
        return false;
    }
    // KWin ends with this: it tells the session's addresses and waits.
    std::ofstream(rt + "/session.sh") << "#!/bin/sh\n"
                                      << "printf '%s %s %s %s\\n' \"$WAYLAND_DISPLAY\" \"$DISPLAY\" "
                                         "\"$DBUS_SESSION_BUS_ADDRESS\" \"${XAUTHORITY:--}\" > "
                                      << rt << "/session.tmp && mv " << rt << "/session.tmp " << rt
                                      << "/session\nexec tail -f /dev/null\n";
    chmod((rt + "/session.sh").c_str(), 0755);
    runtime_->own(rt);
    Spawn s;
    s.argv = {"dbus-run-session", "--",      rt + "/bin/kwin_wayland", "--virtual", "--xwayland",
              "--width",          std::to_string(cx), "--height", std::to_string(cy), "--socket",
              "perchkin-kwin",    "--exit-with-session", rt + "/session.sh"};
    // XDG_RUNTIME_DIR is the session's own folder, so the fixed socket name above is created
    // there. KWIN_COMPOSE=Q selects software painting, which needs no GPU.
    s.env = {"HOME=" + rt, "XDG_RUNTIME_DIR=" + rt, "PATH=/usr/local/bin:/usr/bin:/bin", "SHELL=/bin/sh",
             "LANG=C.UTF-8", "QT_QPA_PLATFORM=wayland", "KWIN_COMPOSE=Q"};
    s.err = rt + "/kwin.log";
    s.group = true;
    session_ = spawnAs(s);
    if (!session_) {
        why_ = "kwin_wayland did not start";
        return false;
    }
    // The session script writes a temporary file and renames it, so this never reads half a line.
    // All four words must be there, which is why an unset XAUTHORITY is written as "-" and turned
    // back into an empty string below.
    bool up = waitUntil([&] {
        std::ifstream f(rt + "/session");
        return f && (f >> wayland_ >> display_ >> bus_ >> xauth_);
    }, 30000);
    if (!up) {
        why_ = "kwin_wayland did not come up: " + log().substr(0, 2000);
        return false;
    }
    if (xauth_ == "-") xauth_.clear();
    return true;
}

void KWinSession::stop() { endProcess(session_, SIGTERM); }

// Reads the whole file afresh on each call, as KWin keeps appending to it; empty before start()
// has made the folder.
std::string KWinSession::log() const {
    if (!runtime_) return "";
    std::ifstream f(runtime_->path() + "/kwin.log");
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::vector<std::string> KWinSession::clientEnv() const {
    const std::string& rt = runtime_->path();
    std::vector<std::string> env = {"HOME=" + rt,           "XDG_RUNTIME_DIR=" + rt,
                                    "PATH=/usr/local/bin:/usr/bin:/bin", "WAYLAND_DISPLAY=" + wayland_,
                                    "DISPLAY=" + display_,  "DBUS_SESSION_BUS_ADDRESS=" + bus_,
                                    "XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=KDE",
                                    "LANG=C.UTF-8",         "SHELL=/bin/sh"};
    if (!xauth_.empty()) env.push_back("XAUTHORITY=" + xauth_);
    for (const std::string& s : testSettings())
        env.push_back(s);
    return env;
}

namespace {
// Calls one method of KWin's scripting object: args holds the method's full name, then its typed
// arguments such as "string:NAME". With --print-reply dbus-send waits for the answer, so calls
// made in turn stay in order and an error reply gives a non-zero result.
int dbusKWin(const std::vector<std::string>& env, const std::vector<std::string>& args, std::string* out = nullptr) {
    Spawn s;
    s.argv = {"dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting"};
    s.argv.insert(s.argv.end(), args.begin(), args.end());
    s.env = env;
    return runAs(s, out);
}
} // namespace

// The number n makes the script's name, file and end marker unique within the session. The marker
// is printed after js, so a script that throws never reaches it and the wait ends in false after
// 10 seconds.
bool KWinSession::script(const std::string& js, std::vector<json>* printed) {
    int n = ++scripts_;
    std::string name = "perchkin-test-" + std::to_string(n);
    std::string file = runtime_->path() + "/" + name + ".js";
    std::string done = "PERCHKIN-DONE " + std::to_string(n);
    std::ofstream(file) << js << "\nprint(\"" << done << "\");\n";
    runtime_->own(file);
    auto env = clientEnv();
    if (dbusKWin(env, {"org.kde.kwin.Scripting.loadScript", "string:" + file, "string:" + name}) != 0 ||
        dbusKWin(env, {"org.kde.kwin.Scripting.start"}) != 0)
        return false;
    // The newline belongs to the search: without it, the marker of script 1 would also match that
    // of script 10.
    bool finished = waitUntil("KWin to log the end of test script " + std::to_string(n), [&] { return log().find("js: " + done + "\n") != std::string::npos; }, 10000);
    // Unloaded before the result is looked at, so a script that timed out does not stay in KWin
    // either.
    dbusKWin(env, {"org.kde.kwin.Scripting.unloadScript", "string:" + name});
    if (!finished) return false;
    if (printed) {
        // This script's lines: those after the previous script's end.
        std::string text = log();
        size_t end = text.find("js: " + done + "\n");
        // For script 3 the slice runs from the end marker of script 2 up to that of script 3; the
        // first script has none before it and starts at 0. The older marker is in the slice but
        // lacks the prefix tested below.
        size_t begin = n > 1 ? text.rfind("js: PERCHKIN-DONE " + std::to_string(n - 1) + "\n", end) : 0;
        std::stringstream ss(text.substr(begin == std::string::npos ? 0 : begin, end - begin));
        // The prefix is 18 characters long, the rest of the line is JSON. A line that does not
        // parse is added as a discarded value instead of throwing, so callers check the type, as
        // frame() does.
        for (std::string line; std::getline(ss, line);)
            if (line.rfind("js: PERCHKIN-TEST ", 0) == 0) printed->push_back(json::parse(line.substr(18), nullptr, false));
    }
    return true;
}

// False also when the call itself fails, so a false alone does not prove that KWin answered.
bool KWinSession::scriptLoaded(const std::string& name) {
    std::string out;
    if (dbusKWin(clientEnv(), {"org.kde.kwin.Scripting.isScriptLoaded", "string:" + name}, &out) != 0) return false;
    return out.find("boolean true") != std::string::npos;
}

namespace {
// Expects the variable found, set by findWindow() in the same script. The test is against
// undefined, not null, because activeClient exists but is null in KWin 5 while no window is
// active.
const char* const kActivate =
    "if (workspace.activeClient !== undefined) workspace.activeClient = found; else workspace.activeWindow = found;";

// Finds the window with a caption in the script's list.
std::string findWindow(const std::string& caption) {
    // Dumped as JSON, the caption becomes a quoted and escaped JavaScript literal, so quotes or
    // backslashes in a title cannot break the script. With equal captions the last window in the
    // list wins; with none, found stays null.
    json c = caption;
    // KWin 5 says clients, KWin 6 windows.
    return "var found = null; var all = workspace.clientList ? workspace.clientList() : workspace.windowList();"
           "for (var i = 0; i < all.length; ++i) if (String(all[i].caption) == " +
           c.dump() + ") found = all[i];";
}
} // namespace

// Empty when the script fails or no window has the caption, since then nothing is printed.
std::optional<CompositorSession::Frame> KWinSession::frame(const std::string& caption) {
    std::vector<json> printed;
    if (!script(findWindow(caption) +
                    "if (found) print('PERCHKIN-TEST ' + JSON.stringify({x: found.frameGeometry.x, y: "
                    "found.frameGeometry.y, w: found.frameGeometry.width, h: found.frameGeometry.height, "
                    "active: found.active}));",
                &printed) ||
        printed.empty() || !printed[0].is_object())
        return std::nullopt;
    const json& j = printed[0];
    return Frame{j.value("x", 0L), j.value("y", 0L), j.value("w", 0L), j.value("h", 0L), j.value("active", false)};
}

// Keeps the window's size and moves only its frame. True once KWin itself reports exactly x, y
// and, if asked for, the window as active; the script's end alone is not taken as proof.
bool KWinSession::place(const std::string& caption, int x, int y, bool activate) {
    if (!waitUntil("KWin to show a window titled " + caption, [&] { return frame(caption).has_value(); })) return false;
    std::string js = findWindow(caption) + "if (found) { var g = found.frameGeometry; found.frameGeometry = {x: " +
                     std::to_string(x) + ", y: " + std::to_string(y) + ", width: g.width, height: g.height};" +
                     (activate ? std::string(" ") + kActivate : "") + " }";
    if (!script(js)) return false;
    return waitUntil("KWin to show " + caption + " at " + std::to_string(x) + "," + std::to_string(y), [&] {
        auto f = frame(caption);
        return f && f->x == x && f->y == y && (!activate || f->active);
    });
}

// Does not wait for the window to appear as place() does: the script looks once, and if it finds
// nothing only the wait below turns that into false.
bool KWinSession::activate(const std::string& caption) {
    if (!script(findWindow(caption) + "if (found) { " + kActivate + " }")) return false;
    return waitUntil("KWin to make " + caption + " active", [&] {
        auto f = frame(caption);
        return f && f->active;
    });
}

// True means that the script ran to its end, not that the window has changed state; the same holds
// for maximise() and minimise().
bool KWinSession::fullScreen(const std::string& caption, bool on) {
    return script(findWindow(caption) + "if (found) found.fullScreen = " + (on ? "true" : "false") + ";");
}

bool KWinSession::maximise(const std::string& caption, bool on) {
    std::string v = on ? "true" : "false";
    return script(findWindow(caption) + "if (found) found.setMaximize(" + v + ", " + v + ");");
}

bool KWinSession::minimise(const std::string& caption, bool on) {
    return script(findWindow(caption) + "if (found) found.minimized = " + (on ? "true" : "false") + ";");
}

bool KWinSession::showWorkspace(int workspace) {
    int n = workspace + 1;
    // KWin 6 counts desktops as objects, made one by one; KWin 5 as a number.
    std::string i = std::to_string(n);
    // Missing desktops are added first, as only an existing one can be shown. From a single
    // desktop, workspace 2 gives n = 3: KWin 6 creates two more and shows desktops[2], KWin 5 sets
    // the count to 3 and shows number 3.
    return script("if (typeof workspace.desktops !== 'number') {"
                  "  while (workspace.desktops.length < " + i + ") workspace.createDesktop(workspace.desktops.length, 'more');"
                  "  workspace.currentDesktop = workspace.desktops[" + std::to_string(n - 1) + "];"
                  "} else {"
                  "  if (workspace.desktops < " + i + ") workspace.desktops = " + i + ";"
                  "  workspace.currentDesktop = " + i + ";"
                  "}");
}

} // namespace wtest
