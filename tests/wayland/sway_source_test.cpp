// The sway/i3 source against a stand-in IPC socket: the tree becomes window
// facts, events bring the tree again, a floating active window is asked
// after on a slow clock of its own and nothing else is, and the source
// hides when the peer goes and comes back with it.
#include "stand_in.h"

#include "backend/sources/window_source.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

std::string frame(uint32_t type, const std::string& payload) {
    std::string m = "i3-ipc";
    uint32_t head[2] = {uint32_t(payload.size()), type};
    m.append(reinterpret_cast<const char*>(head), sizeof head);
    return m + payload;
}

class SwaySource : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("perchkin-i3-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        ipc = std::make_unique<Listener>((dir / "ipc.sock").string());
        ASSERT_TRUE(ipc->open());
        source = createSwaySource((dir / "ipc.sock").string(), [] { return SIZEL{1280, 1024}; });
        loop = std::make_unique<Loop>(*source);
        loop->standIns.push_back({ipc.get(), [this](Listener::Peer& p) { answer(p); }});
    }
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
                if (answerTrees) ipc->send(p, frame(4, tree.dump()));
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
    // Moved by the user: sway says nothing, the next refresh finds it.
    tree = desktop(true, 527);
    loop->now += 500;
    ASSERT_TRUE(loop->until([&] {
        ForeignInfo i;
        return source->foreignInfo(source->activeWindow(), i) && i.frame.yTop == 1024 - 500;
    }));
    EXPECT_EQ(treeRequests, asked + 1);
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

} // namespace
