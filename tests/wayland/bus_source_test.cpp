// The KWin and GNOME Shell sources on a private session bus, against a
// stand-in for the compositor: what the script or extension reports becomes
// window facts, nonsense changes nothing, the compositor leaving hides the
// character and its return brings the script (or the state) back. The
// sources' own loop runs here; the stand-in answers on a thread of its own.
#include "bus_stand_in.h"
#include "stand_in.h"

#include "backend/sources/bus_library.h"
#include "backend/sources/window_source.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace pm;
using namespace wtest;

SIZEL root() { return SIZEL{1280, 1024}; }

// How many times `needle` occurs in `text`.
int occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

const char* const kAlpha =
    R"({"desktop":{"x":0,"y":0,"width":1280,"height":1024},)"
    R"("windows":[{"id":"{a}","x11":0,"x":100,"y":300,"width":500,"height":300,"minimized":false,"shown":true,"title":"alpha"},)"
    R"({"id":"{g}","x11":4194316,"x":200,"y":700,"width":400,"height":200,"minimized":false,"shown":true,"title":"gamma"}],)"
    R"("active":"{a}"})";

// libsystemd is loaded only for these sources: one that cannot be loaded,
// or lacks a function, is told and leaves nothing half filled to call.
TEST(SdBusLibrary, LoadsCompletelyOrSaysWhy) {
    struct Case {
        const char* library;
        bool loads;
        const char* why;
    };
    const Case cases[] = {
        {"libsystemd.so.0", true, ""},
        {"libperchkin-none.so.0", false, "cannot load libperchkin-none.so.0"},
        {"libc.so.6", false, "libc.so.6 has no sd_bus_open_user"},
    };
    for (const Case& c : cases) {
        SdBus t;
        std::string why;
        EXPECT_EQ(loadSdBus(c.library, t, why), c.loads) << c.library;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.library << ": " << why;
        if (c.loads) EXPECT_TRUE(t.open_user && t.message_append && t.reply_method_return) << c.library;
        else EXPECT_FALSE(t.open_user) << c.library;
    }
    std::string why;
    const SdBus* lib = openSdBus(why);
    ASSERT_TRUE(lib) << why;
    EXPECT_EQ(lib, &sdBus());
}

// What a KWin stand-in saw: the scripts loaded, started and unloaded.
struct KWinSeen {
    std::mutex m;
    std::vector<std::string> calls;
    std::string script;
    void add(const std::string& c) {
        std::lock_guard<std::mutex> l(m);
        calls.push_back(c);
    }
    int count(const std::string& c) {
        std::lock_guard<std::mutex> l(m);
        return int(std::count(calls.begin(), calls.end(), c));
    }
};

int loadScript(sd_bus_message* m, void* seen, sd_bus_error*) {
    const char *path = nullptr, *name = nullptr;
    sd_bus_message_read(m, "ss", &path, &name);
    auto* s = static_cast<KWinSeen*>(seen);
    std::ifstream f(path ? path : "");
    std::stringstream text;
    text << f.rdbuf();
    {
        std::lock_guard<std::mutex> l(s->m);
        s->script = text.str();
    }
    s->add(std::string("load ") + (name ? name : ""));
    return sd_bus_reply_method_return(m, "i", 0);
}
int startScripts(sd_bus_message* m, void* seen, sd_bus_error*) {
    static_cast<KWinSeen*>(seen)->add("start");
    return sd_bus_reply_method_return(m, "");
}
int unloadScript(sd_bus_message* m, void* seen, sd_bus_error*) {
    const char* name = nullptr;
    sd_bus_message_read(m, "s", &name);
    static_cast<KWinSeen*>(seen)->add(std::string("unload ") + (name ? name : ""));
    return sd_bus_reply_method_return(m, "b", 1);
}
const sd_bus_vtable kScripting[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("loadScript", "ss", "i", loadScript, 0),
    SD_BUS_METHOD("start", "", "", startScripts, 0),
    SD_BUS_METHOD("unloadScript", "s", "b", unloadScript, 0),
    SD_BUS_VTABLE_END,
};

// The bus name the script was given to call back.
std::string callbackName(const std::string& script) {
    const std::string mark = "var perchkin = \"";
    size_t at = script.find(mark);
    if (at == std::string::npos) return {};
    at += mark.size();
    return script.substr(at, script.find('"', at) - at);
}

TEST(KWinSource, ScriptReportsBecomeFactsAndKWinMayComeAndGo) {
    if (std::string m = missing({"dbus-daemon"}); !m.empty()) GTEST_SKIP() << "not installed: " << m;
    PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    BusPeer kwin(bus.address());
    ASSERT_TRUE(kwin.ok());
    KWinSeen seen;
    sd_bus_slot* object = nullptr;
    kwin.on([&](sd_bus* b) { sd_bus_add_object_vtable(b, &object, "/Scripting", "org.kde.kwin.Scripting", kScripting, &seen); });

    std::string notice;
    auto source = createKWinSource(root, notice);
    ASSERT_TRUE(source) << notice;
    Loop loop(*source);
    loop.settle();
    EXPECT_FALSE(source->connected()) << "no KWin yet";

    for (int round = 1; round <= 2; ++round) {
        kwin.on([](sd_bus* b) { sd_bus_request_name(b, "org.kde.KWin", 0); });
        ASSERT_TRUE(loop.until([&] { return seen.count("start") == round; })) << round;
        EXPECT_EQ(seen.count("load perchkin"), round);
        EXPECT_EQ(seen.count("unload perchkin"), round) << "a stale one goes first";
        std::string script;
        {
            std::lock_guard<std::mutex> l(seen.m);
            script = seen.script;
        }
        std::string name = callbackName(script);
        ASSERT_FALSE(name.empty()) << script.substr(0, 400);
        EXPECT_NE(script.find("callDBus"), std::string::npos);

        auto update = [&](const std::string& json) {
            kwin.on([&](sd_bus* b) {
                sd_bus_call_method_async(b, nullptr, name.c_str(), "/org/perchkin/Windows", "org.perchkin.Windows",
                                         "Update", nullptr, nullptr, "s", json.c_str());
            });
        };
        update(kAlpha);
        ASSERT_TRUE(loop.until([&] { return source->activeWindow() != 0; }));
        NativeId alpha = source->activeWindow();
        EXPECT_TRUE(alpha & kSourceIdBit);
        ForeignInfo i;
        i.withTitle = true;
        ASSERT_TRUE(source->foreignInfo(alpha, i));
        EXPECT_EQ(i.frame.xLeft, 100);
        EXPECT_EQ(i.frame.yTop, 1024 - 300);
        EXPECT_EQ(i.title, "alpha");
        ASSERT_TRUE(source->foreignInfo(4194316, i)) << "the X11 window keeps its X id";

        // One window moved, said at once; then activation of the X11 one.
        EXPECT_FALSE(loop.moved(alpha)) << "said moved when it first came";
        update(R"({"window":{"id":"{a}","x":150,"y":310,"width":500,"height":300,"shown":true,"title":"alpha"},"active":"{a}"})");
        ASSERT_TRUE(loop.until([&] { return source->foreignInfo(alpha, i) && i.frame.xLeft == 150; }));
        EXPECT_TRUE(loop.moved(alpha)) << "the move was not said";
        update(R"({"active":"{g}"})");
        ASSERT_TRUE(loop.until([&] { return source->activeWindow() == 4194316; }));

        // Nonsense changes nothing.
        for (const char* bad : {"", "[", "[1,2]", R"({"windows":"x","window":[1],"active":5,"closed":{}})",
                                R"({"window":{"id":"","x":"a"}})"})
            update(bad);
        loop.settle();
        EXPECT_EQ(source->activeWindow(), NativeId(4194316));

        // Closed, then KWin goes away: hidden, everything gone.
        update(R"({"closed":"{g}","active":""})");
        ASSERT_TRUE(loop.until([&] { return loop.gone(4194316); }));
        EXPECT_EQ(source->activeWindow(), NativeId(0));
        update(R"({"active":"{a}"})");
        ASSERT_TRUE(loop.until([&] { return source->activeWindow() == alpha; }));
        kwin.on([](sd_bus* b) { sd_bus_release_name(b, "org.kde.KWin"); });
        ASSERT_TRUE(loop.until([&] { return !source->connected(); }));
        EXPECT_EQ(source->activeWindow(), NativeId(0));
        EXPECT_TRUE(loop.gone(alpha));
        loop.events.clear();
    }
    // Ending: its script is unloaded.
    kwin.on([](sd_bus* b) { sd_bus_request_name(b, "org.kde.KWin", 0); });
    ASSERT_TRUE(loop.until([&] { return seen.count("start") == 3; }));
    int unloads = seen.count("unload perchkin");
    source.reset();
    EXPECT_TRUE(waitUntil([&] { return seen.count("unload perchkin") == unloads + 1; }, 5000, 5));
    kwin.on([&](sd_bus*) { sd_bus_slot_unref(object); });
}

// A KWin that answers as a real one may: the answer to unloadScript held
// back until the test lets it go (or never), loadScript refused (-1) while
// it still lists the script being unloaded.
struct SlowKWin {
    std::mutex m;
    std::vector<std::string> calls;
    std::vector<sd_bus_message*> heldUnloads;
    bool holdUnloads = true;
    int refusals = 0; // loadScript answers -1 this many times more
    int count(const std::string& c) {
        std::lock_guard<std::mutex> l(m);
        return int(std::count(calls.begin(), calls.end(), c));
    }
    // On the stand-in's thread: the unloads held so far are answered.
    void answerUnloads() {
        std::lock_guard<std::mutex> l(m);
        for (sd_bus_message* u : heldUnloads) {
            sd_bus_reply_method_return(u, "b", 1);
            sd_bus_message_unref(u);
        }
        heldUnloads.clear();
    }
};
int slowUnload(sd_bus_message* msg, void* kwin, sd_bus_error*) {
    auto* k = static_cast<SlowKWin*>(kwin);
    std::lock_guard<std::mutex> l(k->m);
    k->calls.push_back("unload");
    if (!k->holdUnloads) return sd_bus_reply_method_return(msg, "b", 1);
    k->heldUnloads.push_back(sd_bus_message_ref(msg));
    return 1;
}
int slowLoad(sd_bus_message* msg, void* kwin, sd_bus_error*) {
    auto* k = static_cast<SlowKWin*>(kwin);
    std::lock_guard<std::mutex> l(k->m);
    k->calls.push_back("load");
    return sd_bus_reply_method_return(msg, "i", k->refusals-- > 0 ? -1 : 7);
}
int slowStart(sd_bus_message* msg, void* kwin, sd_bus_error*) {
    auto* k = static_cast<SlowKWin*>(kwin);
    std::lock_guard<std::mutex> l(k->m);
    k->calls.push_back("start");
    return sd_bus_reply_method_return(msg, "");
}
const sd_bus_vtable kSlowScripting[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("loadScript", "ss", "i", slowLoad, 0),
    SD_BUS_METHOD("start", "", "", slowStart, 0),
    SD_BUS_METHOD("unloadScript", "s", "b", slowUnload, 0),
    SD_BUS_VTABLE_END,
};

// After a Perchkin was killed, KWin still lists its script for a moment
// after unloading it and refuses a new one of that name: the load is sent
// only once the unload is answered, and sent again after a wait that
// doubles while KWin answers -1; an unload left unanswered for 2 s is asked
// again. Both are said once.
TEST(KWinSource, LoadsAfterTheUnloadIsAnsweredAndAgainWhileRefused) {
    if (std::string m = missing({"dbus-daemon"}); !m.empty()) GTEST_SKIP() << "not installed: " << m;
    PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    BusPeer kwin(bus.address());
    ASSERT_TRUE(kwin.ok());
    SlowKWin seen;
    seen.refusals = 2;
    sd_bus_slot* object = nullptr;
    kwin.on([&](sd_bus* b) {
        sd_bus_add_object_vtable(b, &object, "/Scripting", "org.kde.kwin.Scripting", kSlowScripting, &seen);
    });
    std::string notice;
    auto source = createKWinSource(root, notice);
    ASSERT_TRUE(source) << notice;
    Loop loop(*source);
    testing::internal::CaptureStderr();
    kwin.on([](sd_bus* b) { sd_bus_request_name(b, "org.kde.KWin", 0); });
    ASSERT_TRUE(loop.until([&] { return seen.count("unload") == 1; }));

    // Unanswered: nothing else is sent; after 2 s the unload is asked again.
    loop.now += 1900;
    loop.settle();
    EXPECT_EQ(seen.count("load"), 0) << "loaded before the unload was answered";
    EXPECT_EQ(seen.count("unload"), 1);
    loop.now += 100;
    loop.settle();
    loop.now += 250;
    ASSERT_TRUE(loop.until([&] { return seen.count("unload") == 2; }));
    EXPECT_EQ(seen.count("load"), 0);
    kwin.on([&](sd_bus*) {
        seen.holdUnloads = false;
        seen.answerUnloads();
    });

    // Refused twice: tried again after 500 ms (the wait after the
    // unload's, doubled), then after 1 s. The refusal is taken when the
    // next try is set.
    ASSERT_TRUE(loop.until([&] { return seen.count("load") == 1 && source->deadline() == loop.now + 500; }));
    EXPECT_EQ(seen.count("load"), 1) << "tried again at once";
    loop.now += 500;
    ASSERT_TRUE(loop.until([&] { return seen.count("load") == 2 && source->deadline() == loop.now + 1000; }));
    loop.now += 1000;
    ASSERT_TRUE(loop.until([&] { return seen.count("start") == 1; }));
    EXPECT_EQ(seen.count("load"), 3);
    loop.settle();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(said, "no answer from KWin in 2 s; trying again"), 1) << said;
    EXPECT_EQ(occurrences(said, "loadScript answered -1"), 1) << said;
    source.reset();
    kwin.on([&](sd_bus*) { sd_bus_slot_unref(object); });
}

// The script files that Perchkins killed before their end left behind are
// removed when the next one starts, as their writers no longer run; nothing
// else is: not a file whose writer runs, not a link, not a folder.
TEST(KWinSource, RemovesTheScriptFilesOfPerchkinsNoLongerRunning) {
    if (std::string m = missing({"dbus-daemon"}); !m.empty()) GTEST_SKIP() << "not installed: " << m;
    PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    namespace fs = std::filesystem;
    fs::path run = fs::temp_directory_path() / ("perchkin-run-" + std::to_string(getpid()));
    fs::create_directories(run);
    const char* oldRun = std::getenv("XDG_RUNTIME_DIR");
    std::string keptRun = oldRun ? oldRun : "";
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);

    pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    pid_t young = fork(); // alive, and started after the file with its number was written
    if (young == 0) {
        pause();
        _exit(0);
    }
    auto file = [&](const std::string& name, int ageSeconds) {
        fs::path p = run / name;
        std::ofstream(p) << "// a script\n";
        timespec when[2] = {{time(nullptr) - ageSeconds, 0}, {time(nullptr) - ageSeconds, 0}};
        utimensat(AT_FDCWD, p.c_str(), when, 0);
        return p;
    };
    std::string d = std::to_string(dead);
    struct Case {
        fs::path path;
        bool stays;
    };
    std::vector<Case> cases = {
        {file("perchkin-kwin-" + d + "-a1b2c3.js", 0), false},                              // its writer is gone
        {file("perchkin-kwin-" + std::to_string(getppid()) + "-a1b2c3.js", 0), true},       // its writer runs
        {file("perchkin-kwin-" + std::to_string(young) + "-a1b2c3.js", 3600), false},       // the number is another's now
        {file("perchkin-kwin-q7w8e9.js", 600), false},                                      // older versions' name, untouched
        {file("perchkin-kwin-q7w8e0.js", 0), true},                                         // older versions' name, in use
        {file("perchkin-kwin-" + d + "-a1b2c3.txt", 0), true},                              // not a script
        {file("other.js", 0), true},
        {run / ("perchkin-kwin-" + d + "-folder.js"), true},
        {run / ("perchkin-kwin-" + d + "-linked.js"), true},
    };
    fs::create_directory(cases[7].path);
    fs::create_symlink(run / "other.js", cases[8].path);

    std::string notice;
    auto source = createKWinSource(root, notice);
    ASSERT_TRUE(source) << notice;
    for (const Case& c : cases) EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), c.stays) << c.path;
    EXPECT_TRUE(fs::exists(run / "other.js"));
    int own = 0;
    for (const auto& e : fs::directory_iterator(run))
        if (e.path().filename().string().rfind("perchkin-kwin-" + std::to_string(getpid()) + "-", 0) == 0) ++own;
    EXPECT_EQ(own, 1) << "its own script, named after it";
    source.reset();
    own = 0;
    for (const auto& e : fs::directory_iterator(run))
        if (e.path().filename().string().rfind("perchkin-kwin-" + std::to_string(getpid()) + "-", 0) == 0) ++own;
    EXPECT_EQ(own, 0) << "removed at its end";

    kill(young, SIGKILL);
    waitpid(young, nullptr, 0);
    if (oldRun) setenv("XDG_RUNTIME_DIR", keptRun.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(run);
}

// A GNOME Shell stand-in: org.gnome.Shell with the extension's object, or without it.
struct Shell {
    std::mutex m;
    std::string state = kAlpha;
    std::atomic<int> asked{0};
};
int getState(sd_bus_message* msg, void* shell, sd_bus_error*) {
    auto* s = static_cast<Shell*>(shell);
    std::lock_guard<std::mutex> l(s->m);
    ++s->asked;
    return sd_bus_reply_method_return(msg, "s", s->state.c_str());
}
const sd_bus_vtable kExtension[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetState", "", "s", getState, 0),
    SD_BUS_SIGNAL("Changed", "s", 0),
    SD_BUS_VTABLE_END,
};

TEST(GnomeSource, NoticeWithoutTheExtensionAndFollowsItsSignals) {
    if (std::string m = missing({"dbus-daemon"}); !m.empty()) GTEST_SKIP() << "not installed: " << m;
    PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    BusPeer shellPeer(bus.address());
    ASSERT_TRUE(shellPeer.ok());
    std::string notice;
    EXPECT_FALSE(createGnomeSource(root, notice));
    EXPECT_NE(notice.find("not on the session bus"), std::string::npos) << notice;

    shellPeer.on([](sd_bus* b) { sd_bus_request_name(b, "org.gnome.Shell", 0); });
    notice.clear();
    EXPECT_FALSE(createGnomeSource(root, notice)) << "GNOME Shell without the extension";
    EXPECT_NE(notice.find("extension perchkin@perchkin is not enabled"), std::string::npos) << notice;

    Shell shell;
    sd_bus_slot* object = nullptr;
    shellPeer.on([&](sd_bus* b) {
        sd_bus_add_object_vtable(b, &object, "/org/perchkin/Windows", "org.perchkin.Windows", kExtension, &shell);
    });
    notice.clear();
    auto source = createGnomeSource(root, notice);
    ASSERT_TRUE(source) << notice;
    EXPECT_NE(source->activeWindow(), NativeId(0)) << "the state is known from the start";
    Loop loop(*source);
    NativeId alpha = source->activeWindow();
    auto changed = [&](const std::string& json) {
        shellPeer.on([&](sd_bus* b) {
            sd_bus_emit_signal(b, "/org/perchkin/Windows", "org.perchkin.Windows", "Changed", "s", json.c_str());
        });
    };
    changed(R"({"window":{"id":"{a}","x":40,"y":300,"width":500,"height":300,"minimized":true,"title":"alpha"}})");
    ForeignInfo i;
    ASSERT_TRUE(loop.until([&] { return source->foreignInfo(alpha, i) && i.minimized; }));
    EXPECT_EQ(i.frame.xLeft, 40);
    // The extension switched off says nothing is there.
    changed(R"({"windows":[],"active":""})");
    ASSERT_TRUE(loop.until([&] { return loop.gone(alpha); }));
    EXPECT_EQ(source->activeWindow(), NativeId(0));

    // GNOME Shell leaves and comes back: the state is asked for again.
    shellPeer.on([](sd_bus* b) { sd_bus_release_name(b, "org.gnome.Shell"); });
    ASSERT_TRUE(loop.until([&] { return !source->connected(); }));
    int asked = shell.asked.load();
    shellPeer.on([](sd_bus* b) { sd_bus_request_name(b, "org.gnome.Shell", 0); });
    ASSERT_TRUE(loop.until([&] { return source->activeWindow() != 0; }));
    EXPECT_GT(shell.asked, asked);
    source.reset();
    shellPeer.on([&](sd_bus*) { sd_bus_slot_unref(object); });
}

// The Shell's word on the extension: GetExtensionInfo's a{sv} (state a
// double, as the Shell sends it) and its ShellVersion.
struct ShellInfo {
    std::mutex m;
    bool listed = true;
    double state = 2;
    std::string error, version = "48.7";
};
int extensionInfo(sd_bus_message* msg, void* shell, sd_bus_error*) {
    auto* s = static_cast<ShellInfo*>(shell);
    std::lock_guard<std::mutex> l(s->m);
    sd_bus_message* r = nullptr;
    sd_bus_message_new_method_return(msg, &r);
    sd_bus_message_open_container(r, 'a', "{sv}");
    if (s->listed) {
        sd_bus_message_append(r, "{sv}", "uuid", "s", "perchkin@perchkin");
        sd_bus_message_append(r, "{sv}", "version", "d", 1.0);
        sd_bus_message_append(r, "{sv}", "state", "d", s->state);
        sd_bus_message_append(r, "{sv}", "error", "s", s->error.c_str());
        sd_bus_message_append(r, "{sv}", "hasPrefs", "b", 0);
    }
    sd_bus_message_close_container(r);
    int ret = sd_bus_send(nullptr, r, nullptr);
    sd_bus_message_unref(r);
    return ret;
}
int shellVersion(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* shell,
                 sd_bus_error*) {
    auto* s = static_cast<ShellInfo*>(shell);
    std::lock_guard<std::mutex> l(s->m);
    return sd_bus_message_append(reply, "s", s->version.c_str());
}
const sd_bus_vtable kExtensions[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetExtensionInfo", "s", "a{sv}", extensionInfo, 0),
    SD_BUS_VTABLE_END,
};
const sd_bus_vtable kShellObject[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("ShellVersion", "s", shellVersion, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

// Without an answer from the extension Perchkin says in one line which of
// missing, disabled, out of date or in error holds, as the Shell tells it,
// and writes the variant this Shell runs where it is missing or out of date.
TEST(GnomeSource, SaysWhatTheShellTellsOfTheExtensionAndWritesTheRightVariant) {
    if (std::string m = missing({"dbus-daemon"}); !m.empty()) GTEST_SKIP() << "not installed: " << m;
    PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    BusPeer shellPeer(bus.address());
    ASSERT_TRUE(shellPeer.ok());
    ShellInfo shell;
    sd_bus_slot *extensions = nullptr, *object = nullptr;
    shellPeer.on([&](sd_bus* b) {
        sd_bus_request_name(b, "org.gnome.Shell", 0);
        sd_bus_add_object_vtable(b, &extensions, "/org/gnome/Shell", "org.gnome.Shell.Extensions", kExtensions, &shell);
        sd_bus_add_object_vtable(b, &object, "/org/gnome/Shell", "org.gnome.Shell", kShellObject, &shell);
    });
    namespace fs = std::filesystem;
    fs::path home = fs::temp_directory_path() / ("perchkin-gnome-home-" + std::to_string(getpid()));
    fs::path folder = home / ".local/share/gnome-shell/extensions/perchkin@perchkin";
    const char* oldHome = std::getenv("HOME");
    std::string keptHome = oldHome ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    const std::string enable = "`gnome-extensions enable perchkin@perchkin`";
    struct Case {
        bool listed;
        double state;
        const char* error;
        const char* version;
        std::string said;
        const char* written; // a word of the variant written; null for none
    };
    const Case cases[] = {
        {false, 0, "", "48.7",
         "the GNOME Shell extension perchkin@perchkin is not installed; Perchkin wrote the one for GNOME Shell 48 to " +
             folder.string() + ": log out and in again, then run " + enable,
         "export default class"},
        {true, 4, "", "43.9",
         "the GNOME Shell extension perchkin@perchkin is out of date for GNOME Shell 43; Perchkin wrote the one for "
         "GNOME Shell 43 to " + folder.string() + ": log out and in again, then run " + enable,
         "imports.gi"},
        {true, 4, "", "53.1",
         "the GNOME Shell extension perchkin@perchkin is out of date for GNOME Shell 53, and this Perchkin carries "
         "none for GNOME Shell 53 (only for GNOME Shell 40 to 51)",
         nullptr},
        {true, 2, "", "48.7", "the GNOME Shell extension perchkin@perchkin is not enabled: run " + enable, nullptr},
        {true, 6, "", "48.7", "the GNOME Shell extension perchkin@perchkin is not enabled: run " + enable, nullptr},
        {true, 7, "", "48.7", "the GNOME Shell extension perchkin@perchkin is not enabled: run " + enable, nullptr},
        {true, 3, "TypeError: x is null\nat enable", "48.7",
         "the GNOME Shell extension perchkin@perchkin is in error: TypeError: x is null at enable", nullptr},
        {true, 1, "", "48.7", "the GNOME Shell extension perchkin@perchkin is enabled but does not answer", nullptr},
        {true, 5, "", "48.7", "the GNOME Shell extension perchkin@perchkin is not enabled (see README, Wayland)",
         nullptr},
    };
    for (const Case& c : cases) {
        fs::remove_all(home);
        fs::create_directories(home);
        {
            std::lock_guard<std::mutex> l(shell.m);
            shell.listed = c.listed;
            shell.state = c.state;
            shell.error = c.error;
            shell.version = c.version;
        }
        std::string notice;
        EXPECT_FALSE(createGnomeSource(root, notice));
        EXPECT_EQ(notice, c.said);
        if (c.written) {
            std::ifstream f(folder / "extension.js");
            std::stringstream text;
            text << f.rdbuf();
            EXPECT_NE(text.str().find(c.written), std::string::npos) << c.said;
        } else {
            EXPECT_FALSE(fs::exists(folder)) << c.said;
        }
    }
    // A Shell without the Extensions interface: the old word, nothing written.
    shellPeer.on([&](sd_bus*) { extensions = sd_bus_slot_unref(extensions); });
    fs::remove_all(home);
    std::string notice;
    EXPECT_FALSE(createGnomeSource(root, notice));
    EXPECT_EQ(notice, "the GNOME Shell extension perchkin@perchkin is not enabled (see README, Wayland)");
    EXPECT_FALSE(fs::exists(folder));
    shellPeer.on([&](sd_bus*) { sd_bus_slot_unref(object); });
    fs::remove_all(home);
    setenv("HOME", keptHome.c_str(), 1);
}

} // namespace
