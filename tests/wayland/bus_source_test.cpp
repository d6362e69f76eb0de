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

#include <fstream>
#include <sstream>

namespace {

using namespace pm;
using namespace wtest;

SIZEL root() { return SIZEL{1280, 1024}; }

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

        // One window moved, then activation of the X11 one.
        update(R"({"window":{"id":"{a}","x":150,"y":310,"width":500,"height":300,"shown":true,"title":"alpha"},"active":"{a}"})");
        ASSERT_TRUE(loop.until([&] { return source->foreignInfo(alpha, i) && i.frame.xLeft == 150; }));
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

} // namespace
