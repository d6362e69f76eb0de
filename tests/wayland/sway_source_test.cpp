// The sway/i3 source against a stand-in IPC socket: the tree becomes window
// facts, events bring the tree again, a floating active window is asked
// after on a slow clock of its own and nothing else is, and the source
// hides when the peer goes and comes back with it.
#include "stand_in.h"

#include "backend/sources/compositor_source.h"
#include "backend/sources/window_source.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace pm;
using namespace wtest;
using nlohmann::json;

json rect(long x, long y, long w, long h) { return {{"x", x}, {"y", y}, {"width", w}, {"height", h}}; }

json view(long id, const char* name, json r, long deco, bool focused, bool visible = true, long window = 0) {
    json v = {{"id", id},         {"type", "con"},     {"name", name},       {"rect", r},
              {"deco_rect", rect(0, 0, r["width"], deco)}, {"focused", focused}, {"visible", visible},
              {"nodes", json::array()}, {"floating_nodes", json::array()}, {"shell", window ? "xwayland" : "xdg_shell"}};
    if (window) v["window"] = window;
    else v["window"] = nullptr;
    return v;
}

// An output of 1280x1024 with a workspace holding a tiled X11 window and a
// floating foot, and a scratchpad with a hidden one.
json desktop(bool footFocused, long footY = 327) {
    json ws = {{"id", 10}, {"type", "workspace"}, {"name", "1"}, {"rect", rect(0, 0, 1280, 1024)}, {"focused", false},
               {"nodes", {view(20, "xterm", rect(0, 27, 640, 997), 27, !footFocused, true, 0x400010)}},
               {"floating_nodes", {view(21, "foot", rect(100, footY, 500, 273), 27, footFocused)}}};
    json out = {{"id", 3}, {"type", "output"}, {"name", "HEADLESS-1"}, {"rect", rect(0, 0, 1280, 1024)},
                {"nodes", {ws}}, {"floating_nodes", json::array()}};
    json scratch = {{"id", 4}, {"type", "output"}, {"name", "__i3"}, {"rect", rect(0, 0, 1280, 1024)},
                    {"nodes", {{{"id", 5}, {"type", "workspace"}, {"name", "__i3_scratch"}, {"nodes", json::array()},
                                {"floating_nodes", {view(22, "hidden", rect(0, 0, 300, 200), 27, false, false)}}}}},
                    {"floating_nodes", json::array()}};
    return {{"id", 1}, {"type", "root"}, {"rect", rect(0, 0, 1280, 1024)}, {"nodes", {scratch, out}},
            {"floating_nodes", json::array()}};
}

std::string header(uint32_t length, uint32_t type) {
    std::string m = "i3-ipc";
    uint32_t head[2] = {length, type};
    m.append(reinterpret_cast<const char*>(head), sizeof head);
    return m;
}

std::string frame(uint32_t type, const std::string& payload) { return header(uint32_t(payload.size()), type) + payload; }

// A workspace of `count` tiled views shaped as sway 1.7 describes them,
// titles of 60 characters.
json crowded(int count) {
    json views = json::array();
    for (int i = 0; i < count; ++i) {
        json v = view(1000 + i, "", rect(i % 1280, 27, 64, 900), 27, i == 0, true, 0);
        v["name"] = "window " + std::to_string(i) + std::string(52, 't');
        for (const char* k : {"window_rect", "geometry"}) v[k] = rect(0, 0, 64, 900);
        v.update({{"orientation", "none"}, {"percent", 0.5}, {"urgent", false}, {"marks", json::array()},
                  {"layout", "none"}, {"border", "normal"}, {"current_border_width", 2}, {"fullscreen_mode", 0},
                  {"sticky", false}, {"pid", 4242}, {"app_id", "foot"}, {"inhibit_idle", false},
                  {"idle_inhibitors", {{"user", "none"}, {"application", "none"}}}, {"max_render_time", 0}});
        views.push_back(v);
    }
    json ws = {{"id", 10}, {"type", "workspace"}, {"name", "1"}, {"rect", rect(0, 0, 1280, 1024)},
               {"nodes", views}, {"floating_nodes", json::array()}};
    json out = {{"id", 3}, {"type", "output"}, {"name", "HEADLESS-1"}, {"rect", rect(0, 0, 1280, 1024)},
                {"nodes", {ws}}, {"floating_nodes", json::array()}};
    return {{"id", 1}, {"type", "root"}, {"rect", rect(0, 0, 1280, 1024)}, {"nodes", {out}},
            {"floating_nodes", json::array()}};
}

// How many times `needle` occurs in `text`.
int occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// Bytes sent on a connection that its reader has not taken yet.
int unread(int fd) {
    int n = 0;
    return ioctl(fd, SIOCOUTQ, &n) == 0 ? n : -1;
}

class SwaySource : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("perchkin-i3-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        ipc = std::make_unique<Listener>((dir / "ipc.sock").string());
        ASSERT_TRUE(ipc->open());
        start();
    }
    // A source of its own, from the start.
    void start() {
        loop.reset();
        source = createSwaySource((dir / "ipc.sock").string(), [] { return SIZEL{1280, 1024}; });
        loop = std::make_unique<Loop>(*source);
        loop->standIns.push_back({ipc.get(), [this](Listener::Peer& p) { answer(p); }});
    }
    size_t windowCount() const { return dynamic_cast<const CompositorSource&>(*source).windowCount(); }
    void TearDown() override {
        loop.reset();
        source.reset();
        ipc.reset();
        std::filesystem::remove_all(dir);
    }
    void answer(Listener::Peer& p) {
        while (p.in.size() >= 14) {
            uint32_t head[2];
            std::memcpy(head, p.in.data() + 6, 8);
            if (p.in.size() < 14 + head[0]) break;
            p.in.erase(0, 14 + head[0]);
            if (head[1] == 4) {
                ++treeRequests;
                if (misanswer) misanswer(p);
                else if (answerTrees) ipc->send(p, frame(4, tree.dump()));
            } else if (head[1] == 2) {
                ipc->send(p, frame(2, R"({"success":true})"));
            }
        }
    }
    void event(uint32_t type, const json& body) { ipc->sendAll(frame(type, body.dump())); }
    ForeignInfo info(NativeId id) {
        ForeignInfo i;
        i.withTitle = true;
        EXPECT_TRUE(source->foreignInfo(id, i)) << id;
        return i;
    }

    std::filesystem::path dir;
    std::unique_ptr<Listener> ipc;
    std::unique_ptr<WindowSource> source;
    std::unique_ptr<Loop> loop;
    json tree = desktop(true);
    int treeRequests = 0;
    bool answerTrees = true;
    std::function<void(Listener::Peer&)> misanswer; // answers GET_TREE instead when set
};

TEST_F(SwaySource, TheTreeGivesFramesWithTheirTitleBars) {
    ASSERT_TRUE(loop->until([&] { return source->activeWindow() != 0; }));
    NativeId foot = source->activeWindow();
    EXPECT_TRUE(foot & kSourceIdBit) << "a native window's id is no X id";
    ForeignInfo f = info(foot);
    // rect y 327 h 273 under a 27 px title bar: the frame starts at 300.
    EXPECT_EQ(f.frame.xLeft, 100);
    EXPECT_EQ(f.frame.yTop, 1024 - 300);
    EXPECT_EQ(f.frame.xRight, 600);
    EXPECT_EQ(f.frame.yBottom, 1024 - 600);
    EXPECT_TRUE(f.mapped);
    EXPECT_EQ(f.title, "foot");
    // The X11 window keeps its X id.
    ForeignInfo x = info(0x400010);
    EXPECT_EQ(x.frame.yTop, 1024);
    EXPECT_EQ(x.frame.yBottom, 0);
    EXPECT_FALSE(source->foreignInfo(0x400011, x));
}

TEST_F(SwaySource, EventsBringTheTreeAgainAndCloseAtOnce) {
    ASSERT_TRUE(loop->until([&] { return source->activeWindow() != 0; }));
    NativeId foot = source->activeWindow();
    tree = desktop(false);
    event(0x80000003, {{"change", "focus"}, {"container", {{"id", 20}}}});
    ASSERT_TRUE(loop->until([&] { return source->activeWindow() == 0x400010; }));
    EXPECT_EQ(source->activeWindow(), NativeId(0x400010));
    // A window that closes is gone before the tree says so.
    answerTrees = false;
    event(0x80000003, {{"change", "close"}, {"container", {{"id", 21}}}});
    ASSERT_TRUE(loop->until([&] { return loop->gone(foot); }));
    ForeignInfo i;
    EXPECT_FALSE(source->foreignInfo(foot, i));
}

TEST_F(SwaySource, OnlyAFloatingActiveWindowIsAskedAfterWithoutEvents) {
    ASSERT_TRUE(loop->until([&] { return source->activeWindow() != 0; }));
    loop->settle();
    int asked = treeRequests;
    // Moved by the user: sway says nothing, the next refresh finds it and
    // says it at once.
    EXPECT_FALSE(loop->moved(source->activeWindow()));
    tree = desktop(true, 527);
    loop->now += 500;
    ASSERT_TRUE(loop->until([&] {
        ForeignInfo i;
        return source->foreignInfo(source->activeWindow(), i) && i.frame.yTop == 1024 - 500;
    }));
    EXPECT_EQ(treeRequests, asked + 1);
    EXPECT_TRUE(loop->moved(source->activeWindow())) << "the move was not said";
    // A tiled active window: ten quiet seconds ask nothing.
    tree = desktop(false);
    event(0x80000003, {{"change", "focus"}, {"container", {{"id", 20}}}});
    ASSERT_TRUE(loop->until([&] { return source->activeWindow() == 0x400010; }));
    loop->settle();
    asked = treeRequests;
    for (int s = 0; s < 10; ++s) {
        loop->now += 1000;
        loop->settle();
    }
    EXPECT_EQ(treeRequests, asked);
    EXPECT_EQ(source->deadline(), -1);
}

TEST_F(SwaySource, HidesWhenThePeerGoesAndComesBackWithIt) {
    ASSERT_TRUE(loop->until([&] { return source->activeWindow() != 0; }));
    NativeId foot = source->activeWindow();
    for (bool shutdownEvent : {true, false}) {
        if (shutdownEvent) event(0x80000006, {{"change", "exit"}});
        else ipc->shut();
        ASSERT_TRUE(loop->until([&] { return !source->connected(); }));
        EXPECT_EQ(source->activeWindow(), NativeId(0));
        EXPECT_TRUE(loop->gone(foot));
        ipc->shut();
        loop->now += 10000;
        loop->settle();
        EXPECT_FALSE(source->connected()) << "nothing listens yet";
        ASSERT_TRUE(ipc->open());
        loop->now += 10000;
        ASSERT_TRUE(loop->until([&] { return source->activeWindow() != 0; })) << shutdownEvent;
        foot = source->activeWindow();
        loop->events.clear();
    }
}

TEST_F(SwaySource, NonsenseFromThePeerIsSurvived) {
    ASSERT_TRUE(loop->until([&] { return source->activeWindow() != 0; }));
    // A tree that is no JSON, or JSON of the wrong shapes, changes nothing.
    for (const char* bad : {"{", "[1,2,3]", R"({"nodes":"x","floating_nodes":[1,null,{"type":"con"}]})",
                            R"({"nodes":[{"type":"con","shell":"x","rect":{"x":"a","y":1e300},"id":-4}]})"}) {
        ipc->sendAll(frame(4, bad));
        loop->settle();
        ForeignInfo i;
        EXPECT_TRUE(source->connected()) << bad;
        (void)source->foreignInfo(source->activeWindow(), i);
    }
    // Something that is not this protocol at all: dropped, and back later.
    ipc->sendAll("HTTP/1.1 400 Bad Request\r\n\r\n");
    ASSERT_TRUE(loop->until([&] { return !source->connected(); }));
    loop->now += 10000;
    ASSERT_TRUE(loop->until([&] { return source->activeWindow() != 0; }));
    // A length past any sane reply.
    std::string huge = "i3-ipc";
    uint32_t head[2] = {0xFFFFFFF0u, 4};
    huge.append(reinterpret_cast<const char*>(head), 8);
    ipc->sendAll(huge);
    ASSERT_TRUE(loop->until([&] { return !source->connected(); }));
}

// An answer is bounded: nested deeper than any real tree, it is refused
// unwalked (30,000 levels, 390 kB, overflowed the stack of a recursive
// walk); said to be longer than the limit, the connection is dropped at its
// header, before megabytes are read; a long real tree is read a piece at a
// time, with the program's other work in between, and then taken whole.
TEST_F(SwaySource, AnswersAreBoundedInDepthAndLength) {
    ASSERT_TRUE(loop->until([&] { return source->activeWindow() != 0; }));
    NativeId foot = source->activeWindow();
    testing::internal::CaptureStderr();
    std::string deep;
    for (int i = 0; i < 30000; ++i) deep += R"({"nodes":[)";
    for (int i = 0; i < 30000; ++i) deep += "]}";
    for (int twice = 0; twice < 2; ++twice) {
        ipc->sendAll(frame(4, deep));
        loop->settle();
    }
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(source->connected());
    EXPECT_EQ(source->activeWindow(), foot) << "what was known stays";
    EXPECT_EQ(occurrences(said, "a window tree that cannot be read"), 1) << said;

    // 2,500 windows, 1.7 MB. The connection is given a large send buffer,
    // so that more than one piece waits in it at once.
    std::string text = crowded(2500).dump();
    ASSERT_GT(text.size(), 1500000u);
    ASSERT_EQ(ipc->peers.size(), 1u);
    int fd = ipc->peers[0].fd;
    int size = 4 << 20;
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0)
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    ipc->sendAll(frame(4, text));
    int waiting = unread(fd);
    loop->step(0);
    if (waiting > 512 << 10) {
        EXPECT_GT(unread(fd), 0) << waiting << " bytes taken in one turn";
    }
    ASSERT_TRUE(loop->until([&] { return windowCount() == 2500; })) << windowCount();
    EXPECT_EQ(info(source->activeWindow()).title.rfind("window 0", 0), 0u);

    // Said to be 50 MB: dropped at once, without waiting for the rest (a
    // bad answer was told already: it is not told again).
    testing::internal::CaptureStderr();
    ipc->sendAll(header(50000000, 4));
    bool dropped = loop->until([&] { return !source->connected(); }, 1000);
    said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(dropped);
    EXPECT_EQ(said, "");
}

// A peer that fails the same way again and again is connected to at most
// a dozen times in a minute (250 ms, then twice as long each time up to
// 8 s: 12 tries), not four times a second: the waits start over only once
// it has answered sensibly. What went wrong is said once, in words.
TEST_F(SwaySource, APeerThatKeepsFailingIsTriedRarelyAndNamedOnce) {
    using Answer = std::function<void(Listener&, Listener::Peer&)>;
    struct Case {
        const char* what;
        Answer answer; // none: nothing listens
        const char* said;
    };
    const Case cases[] = {
        {"nothing listens", nullptr, "nothing listens on the IPC socket"},
        {"another protocol", [](Listener& l, Listener::Peer& p) { l.send(p, "HTTP/1.1 400 Bad Request\r\n\r\n"); },
         "the peer does not speak sway's IPC"},
        {"a 2 GB answer", [](Listener& l, Listener::Peer& p) { l.send(p, header(0x80000000u, 4)); },
         "more than 2 MiB"},
        {"closes mid-answer",
         [](Listener& l, Listener::Peer& p) {
             l.send(p, header(1000, 4) + std::string(10, '{'));
             l.drop(p);
         },
         "sway closed the IPC connection"},
        {"never answers", [](Listener&, Listener::Peer&) {}, "no answer to a request in 2 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ipc->open());
        if (!c.answer) ipc->shut();
        misanswer = c.answer ? [&](Listener::Peer& p) { c.answer(*ipc, p); } : std::function<void(Listener::Peer&)>();
        testing::internal::CaptureStderr();
        start();
        int accepted = ipc->accepted, tries = 0, asked = treeRequests;
        int64_t retryAt = -2;
        for (int ms = 0; ms < 60000; ms += 10) {
            loop->step(0);
            loop->now += 10;
            // Nothing listening, a try is seen as the next one being set.
            if (!source->connected() && source->deadline() != retryAt) ++tries, retryAt = source->deadline();
        }
        std::string said = testing::internal::GetCapturedStderr();
        int connections = c.answer ? ipc->accepted - accepted : tries;
        EXPECT_LE(connections, 12);
        EXPECT_GE(connections, 5) << "it gives up too soon";
        if (c.answer) {
            EXPECT_EQ(treeRequests - asked, connections) << "each connection asks for the tree";
        }
        EXPECT_EQ(occurrences(said, c.said), 1) << said;
    }
}

// A tree asked for and not given within 2 s is given up, and asked for
// again on a new connection; it was waited for forever.
TEST_F(SwaySource, ATreeNotGivenInTwoSecondsIsAskedForAgain) {
    int asked = 0;
    misanswer = [&](Listener::Peer& p) {
        if (++asked > 1) ipc->send(p, frame(4, tree.dump()));
    };
    testing::internal::CaptureStderr();
    start();
    loop->settle();
    ASSERT_EQ(asked, 1);
    loop->now += 1900;
    loop->settle();
    EXPECT_TRUE(source->connected()) << "given up too soon";
    loop->now += 100;
    ASSERT_TRUE(loop->until([&] { return !source->connected(); }));
    loop->now += 250;
    ASSERT_TRUE(loop->until([&] { return source->activeWindow() != 0; }));
    EXPECT_EQ(asked, 2);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(said, "no answer to a request in 2 s"), 1) << said;
}

} // namespace
