/*
 * Runs a headless gnome-shell as the test user, inside a session bus of its own, and drives it
 * with one gdbus process per request. start() gathers what later steps need in a fixed order: the
 * home folder, a private system bus, the session bus address, which fills bus_, and the test
 * extension's reply, which fills display_ and xauth_. clientEnv() turns these fields into the
 * environment of clients, so call() reaches the Shell only once bus_ is known. Window operations
 * go through call() to the test extension; place() and activate() then poll frame() until the
 * Shell reports the result.
 */
#include "gnome_session.h"

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace wtest {

namespace fs = std::filesystem;
using nlohmann::json;

std::string gnomeToolsMissing() {
    return missing({"gnome-shell", "dbus-run-session", "dbus-daemon", "gdbus", "Xwayland", "xwininfo", "zenity",
                    "xterm"});
}

bool GnomeSession::start(bool perchkinExtension) {
    const int cx = 1280, cy = 1024;
    if (!testUser().why.empty()) {
        why_ = testUser().why;
        return false;
    }
    // Started again, the session keeps its home, as a user logging in again.
    if (!runtime_) runtime_ = std::make_unique<UserDir>("perchkin-gnome-");
    const std::string& rt = runtime_->path();
    std::error_code ec;
    // Both paths are polled for below as signs of readiness. Left over from an earlier start in
    // the same home, they would end the waits at once, with a bus that is gone or its old address.
    for (const char* stale : {"session", "system_bus"})
        fs::remove(fs::path(rt) / stale, ec);
    fs::path extensions = fs::path(rt) / ".local/share/gnome-shell/extensions";
    fs::create_directories(extensions, ec);
    // The variant of each extension that this Shell loads: 45 and later
    // take ES modules only.
    int major = shellMajor();
    if (major <= 0) {
        why_ = "gnome-shell --version tells no version";
        return false;
    }
    // Shell 43 takes the folder "40", Shell 46 the folder "45".
    std::string variant = major >= 45 ? "45" : "40";
    // On a second start the folders are already in the kept home. Without an overwrite option the
    // copy then reports existing files into ec, which is not looked at, and the earlier files stay
    // in use.
    if (withExtension_)
        fs::copy(fs::path(PERCHKIN_SOURCE_DIR) / "desktop/gnome-shell" / variant / "perchkin@perchkin",
                 extensions / "perchkin@perchkin", fs::copy_options::recursive, ec);
    fs::copy(fs::path(PERCHKIN_SOURCE_DIR) / "tests/wayland/gnome-test-extension" / variant / "perchkin-test@perchkin",
             extensions / "perchkin-test@perchkin", fs::copy_options::recursive, ec);
    std::string systemBus = "unix:path=" + rt + "/system_bus";
    // dbus-run-session sets DBUS_SESSION_BUS_ADDRESS for this script alone, so the script has to
    // pass it out. Writing to a .tmp file and renaming it means the wait below sees either no file
    // or the whole address. The exec puts gnome-shell in the script's place, so dbus-run-session
    // ends its bus when the Shell ends.
    std::ofstream(rt + "/session.sh") << "#!/bin/sh\n"
                                      << "printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\" > " << rt << "/session.tmp && mv "
                                      << rt << "/session.tmp " << rt << "/session\n"
                                      << "exec gnome-shell --headless --wayland --virtual-monitor " << cx << "x" << cy
                                      << "\n";
    chmod((rt + "/session.sh").c_str(), 0755);
    runtime_->own(rt);
    // The memory backend of GSettings keeps settings inside each process, so no stored settings
    // come in and none are left behind.
    std::vector<std::string> env = {"HOME=" + rt, "XDG_RUNTIME_DIR=" + rt, "PATH=/usr/local/bin:/usr/bin:/bin",
                                    "SHELL=/bin/sh", "LANG=C.UTF-8", "GSETTINGS_BACKEND=memory",
                                    "DBUS_SYSTEM_BUS_ADDRESS=" + systemBus, "XDG_CURRENT_DESKTOP=GNOME",
                                    "XDG_SESSION_TYPE=wayland"};
    Spawn bus;
    // --nofork keeps the daemon in the process that was spawned, so systemBus_ is the pid that
    // stop() has to end.
    bus.argv = {"dbus-daemon", "--session", "--nofork", "--address=" + systemBus};
    bus.env = env;
    bus.group = true;
    systemBus_ = spawnAs(bus);
    // The socket file shows that the daemon is there. The session is started only after it, as
    // gnome-shell gets this address for its system bus.
    if (!systemBus_ || !waitUntil([&] { return access((rt + "/system_bus").c_str(), F_OK) == 0; })) {
        why_ = "no private system bus";
        return false;
    }
    Spawn s;
    s.argv = {"dbus-run-session", "--", rt + "/session.sh"};
    s.env = env;
    s.err = rt + "/shell.log";
    s.out = rt + "/shell.out";
    s.group = true;
    session_ = spawnAs(s);
    // The extraction stops at white space, so the trailing newline is not taken into bus_. From
    // here on clientEnv() holds the address, which each call() below depends on.
    if (!session_ || !waitUntil([&] {
            std::ifstream f(rt + "/session");
            return f && (f >> bus_);
        })) {
        why_ = "dbus-run-session did not start";
        return false;
    }
    // Up once the Shell answers; the test extension first, which tells the X display.
    bool up = waitUntil([&] {
        // Any reply will do, the version in it is not read: a reply means that the Shell has taken
        // its name on the bus.
        return call("/org/gnome/Shell", "org.freedesktop.DBus.Properties.Get", {"org.gnome.Shell", "ShellVersion"})
            .has_value();
    }, 30000, 100);
    if (!up || !enableExtension("perchkin-test@perchkin", true)) {
        why_ = "gnome-shell did not come up: " + log().substr(0, 3000);
        return false;
    }
    std::optional<std::string> envText;
    // The extension's object is asked again until it replies, since a true answer to enabling is
    // no reply from the object itself.
    if (!waitUntil([&] { return (envText = call("/org/perchkin/Test", "org.perchkin.Test.Env", {})).has_value(); })) {
        why_ = "the test extension does not answer: " + log().substr(0, 3000);
        return false;
    }
    // With exceptions off, text that is no JSON parses to a discarded value, which is no object.
    // Both fields are then empty, and the empty display_ fails the XWayland check without a wait.
    json e = json::parse(*envText, nullptr, false);
    display_ = e.is_object() ? e.value("display", "") : "";
    xauth_ = e.is_object() ? e.value("xauthority", "") : "";
    // XWayland starts when first asked for; a client that comes while it
    // starts may be cut off.
    bool xUp = !display_.empty() && waitUntil([&] {
        Spawn x;
        x.argv = {"xwininfo", "-root"};
        x.env = clientEnv();
        return runAs(x) == 0;
    }, 20000, 100);
    if (!xUp) {
        why_ = "GNOME Shell runs no XWayland";
        return false;
    }
    // withExtension_ decides whether the files are in the folder, this argument whether the Shell
    // is asked to enable them. A test can thus start with the extension installed but not enabled.
    return !perchkinExtension || enableExtension("perchkin@perchkin", true);
}

int GnomeSession::shellMajor() {
    Spawn v;
    v.argv = {"gnome-shell", "--version"};
    // No session variables are needed to print a version, so this works before start() has made a
    // home.
    v.env = {"PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8"};
    std::string out;
    if (runAs(v, &out) != 0) return 0;
    // "GNOME Shell 43.9"
    size_t digit = out.find_first_of("0123456789");
    // atoi stops at the first character that is no digit, so "43.9" gives 43. Output without a
    // digit gives 0, which start() refuses.
    return digit == std::string::npos ? 0 : std::atoi(out.c_str() + digit);
}

// The session ends before the system bus it uses. runtime_ is kept, so log() can still be read and
// a later start() finds the same home.
void GnomeSession::stop() {
    endProcess(session_, SIGTERM);
    endProcess(systemBus_, SIGTERM);
}

std::string GnomeSession::home() const { return runtime_ ? runtime_->path() : std::string(); }

std::string GnomeSession::log() const {
    if (!runtime_) return "";
    // The Shell's standard error only; its standard output goes to shell.out and is not part of
    // this text.
    std::ifstream f(runtime_->path() + "/shell.log");
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Needs runtime_, so it may be called only after start() has made the folder. While start() is
// still polling, display_ is empty; that is enough for gdbus, which needs the bus address alone.
std::vector<std::string> GnomeSession::clientEnv() const {
    const std::string& rt = runtime_->path();
    std::vector<std::string> env = {"HOME=" + rt, "XDG_RUNTIME_DIR=" + rt, "PATH=/usr/local/bin:/usr/bin:/bin",
                                    "WAYLAND_DISPLAY=wayland-0", "DISPLAY=" + display_,
                                    "DBUS_SESSION_BUS_ADDRESS=" + bus_, "XDG_SESSION_TYPE=wayland",
                                    "XDG_CURRENT_DESKTOP=GNOME", "LANG=C.UTF-8", "SHELL=/bin/sh"};
    if (!xauth_.empty()) env.push_back("XAUTHORITY=" + xauth_);
    for (const std::string& s : testSettings())
        env.push_back(s);
    return env;
}

// Waits for gdbus to end and takes a non-zero exit as failure. The arguments go as separate words
// with no shell between, so a title with spaces needs no quoting.
std::optional<std::string> GnomeSession::call(const std::string& path, const std::string& method,
                                              const std::vector<std::string>& args) {
    Spawn s;
    s.argv = {"gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path", path, "--method", method};
    s.argv.insert(s.argv.end(), args.begin(), args.end());
    s.env = clientEnv();
    std::string out;
    if (runAs(s, &out) != 0) return std::nullopt;
    // ('text',) for a string; (true,) for a truth value.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    // Two characters go from the front and three from the back: ('abc',) has 8, so substr(2, 3)
    // leaves abc. A reply of another form, such as (true,), is returned as printed, and
    // enableExtension() compares it in that form.
    if (out.size() >= 6 && out.rfind("('", 0) == 0 && out.substr(out.size() - 3) == "',)")
        return out.substr(2, out.size() - 5);
    return out;
}

bool GnomeSession::enableExtension(const std::string& uuid, bool on) {
    auto r = call("/org/gnome/Shell", on ? "org.gnome.Shell.Extensions.EnableExtension"
                                         : "org.gnome.Shell.Extensions.DisableExtension",
                  {uuid});
    // A call that failed and a Shell that answered (false,) both count as a refusal.
    return r && *r == "(true,)";
}

std::optional<CompositorSession::Frame> GnomeSession::frame(const std::string& title) {
    auto r = call("/org/perchkin/Test", "org.perchkin.Test.Frame", {title});
    if (!r) return std::nullopt;
    json j = json::parse(*r, nullptr, false);
    // The extension's reply is JSON inside a string, already unwrapped by call(). An object
    // without "x" is taken as no such window.
    if (!j.is_object() || !j.contains("x")) return std::nullopt;
    return Frame{j.value("x", 0L), j.value("y", 0L), j.value("w", 0L), j.value("h", 0L), j.value("active", false)};
}

bool GnomeSession::place(const std::string& title, int x, int y) {
    // openNative() and openX11() come here right after starting the client, when its window may
    // not exist yet.
    if (!waitUntil("GNOME Shell to show a window titled " + title, [&] { return frame(title).has_value(); })) return false;
    auto move = [&] {
        return call("/org/perchkin/Test", "org.perchkin.Test.Place", {title, std::to_string(x), std::to_string(y)})
            .has_value();
    };
    // The window is known by now, so a failure here is one of the call itself and is not waited
    // out.
    if (!move()) return false;
    // A window just mapped may still be placed by the Shell after our move:
    // moved again until it stays.
    return waitUntil("GNOME Shell to show " + title + " at " + std::to_string(x) + "," + std::to_string(y), [&] {
        auto f = frame(title);
        // Both coordinates must match exactly. The result of the repeated move is not used, as the
        // next look at the frame decides.
        if (f && f->x == x && f->y == y) return true;
        move();
        return false;
    });
}

bool GnomeSession::activate(const std::string& title) {
    // The reply only says that the request arrived. The focus may change later, hence the wait for
    // the frame to say active.
    if (!call("/org/perchkin/Test", "org.perchkin.Test.Activate", {title})) return false;
    return waitUntil("GNOME Shell to make " + title + " active", [&] {
        auto f = frame(title);
        return f && f->active;
    });
}

std::optional<std::string> GnomeSession::perchkinState() {
    // This object belongs to Perchkin's own extension, not to the test one. It is asked under the
    // Shell's bus name because extensions run inside the Shell's process. Without the extension
    // enabled there is no such object, and the result is empty.
    return call("/org/perchkin/Windows", "org.perchkin.Windows.GetState", {});
}

bool GnomeSession::maximise(const std::string& title, bool on) {
    // True once the extension has replied, without waiting for the window to change; a caller that
    // needs the new size has to poll frame(). The same holds for minimise(), showWorkspace() and
    // fullScreen().
    return call("/org/perchkin/Test", "org.perchkin.Test.Maximize", {title, on ? "true" : "false"}).has_value();
}

bool GnomeSession::minimise(const std::string& title, bool on) {
    return call("/org/perchkin/Test", "org.perchkin.Test.Minimize", {title, on ? "true" : "false"}).has_value();
}

bool GnomeSession::showWorkspace(int n) {
    return call("/org/perchkin/Test", "org.perchkin.Test.ShowWorkspace", {std::to_string(n)}).has_value();
}

bool GnomeSession::screenshot(const std::string& pngPath) {
    // The Shell writes it as the test user, into a folder of the session's.
    std::string shot = runtime_->path() + "/shot.png";
    if (!call("/org/perchkin/Test", "org.perchkin.Test.Screenshot", {shot}).has_value()) return false;
    // Spawned directly because call() is tied to the destination org.gnome.Shell, and this service
    // has a bus name of its own. The two false values leave out the pointer and the flash.
    Spawn s;
    s.argv = {"gdbus", "call", "--session", "--dest", "org.gnome.Shell.Screenshot", "--object-path",
              "/org/gnome/Shell/Screenshot", "--method", "org.gnome.Shell.Screenshot.Screenshot", "false", "false",
              shot};
    s.env = clientEnv();
    if (runAs(s) != 0) return false;
    std::error_code ec;
    // The copy is made by the test process itself, so pngPath need not be writable for the test
    // user. An earlier picture there is replaced.
    fs::copy_file(shot, pngPath, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

bool GnomeSession::fullScreen(const std::string& title, bool on) {
    return call("/org/perchkin/Test", "org.perchkin.Test.FullScreen", {title, on ? "true" : "false"}).has_value();
}

} // namespace wtest
