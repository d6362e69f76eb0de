// The Hyprland source against stand-ins for its two sockets, replaying event
// lines in the form Hyprland writes them and answering j/clients,
// j/activewindow and j/monitors from the stand-in's state. (No Hyprland is
// packaged for this system: the lines and answers follow its documented
// IPC format.)
#include "stand_in.h"

#include "backend/sources/window_source.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

using namespace pm;
using namespace wtest;
using nlohmann::json;

json client(const char* address, const char* title, long x, long y, long w, long h, long workspace,
            bool floating = true) {
    return {{"address", address}, {"mapped", true},       {"hidden", false},         {"at", {x, y}},
            {"size", {w, h}},     {"workspace", {{"id", workspace}, {"name", std::to_string(workspace)}}},
            {"floating", floating}, {"monitor", 0},        {"class", "foot"},         {"title", title},
            {"pid", 4242},        {"xwayland", false},    {"pinned", false},         {"fullscreen", false},
            {"fullscreenMode", 0}, {"fakeFullscreen", false}, {"grouped", json::array()},
            {"swallowing", "0x0"}, {"focusHistoryID", 0}};
}

json monitor(long workspace, double scale = 1) {
    return json::array({{{"id", 0},
                         {"name", "HEADLESS-1"},
                         {"width", long(1280 * scale)},
                         {"height", long(1024 * scale)},
                         {"x", 0},
                         {"y", 0},
                         {"scale", scale},
                         {"transform", 0},
                         {"activeWorkspace", {{"id", workspace}, {"name", std::to_string(workspace)}}},
                         {"specialWorkspace", {{"id", 0}, {"name", ""}}},
                         {"focused", true}}});
}

class HyprlandSource : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("perchkin-hypr-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        requests = std::make_unique<Listener>((dir / ".socket.sock").string());
        events = std::make_unique<Listener>((dir / ".socket2.sock").string());
        ASSERT_TRUE(requests->open() && events->open());
        source = createHyprlandSource(dir.string(), [] { return SIZEL{1280, 1024}; });
        loop = std::make_unique<Loop>(*source);
        loop->standIns.push_back({requests.get(), [this](Listener::Peer& p) { answer(p); }});
        loop->standIns.push_back({events.get(), [](Listener::Peer&) {}});
    }
    void TearDown() override {
        loop.reset();
        source.reset();
        requests.reset();
        events.reset();
        std::filesystem::remove_all(dir);
    }
    // Hyprland answers one request per connection and closes it.
    void answer(Listener::Peer& p) {
        ++asked;
        std::string reply = p.in == "j/clients" ? clients.dump()
                            : p.in == "j/activewindow" ? active.dump()
                            : p.in == "j/monitors" ? monitors.dump()
                                                    : "unknown request";
        if (garbage) reply = "{\"at\": [1,";
        requests->send(p, reply);
        requests->drop(p);
    }
    void line(const std::string& l) { events->sendAll(l + "\n"); }
    ForeignInfo info(NativeId id) {
        ForeignInfo i;
        i.withTitle = true;
        EXPECT_TRUE(source->foreignInfo(id, i)) << id;
        return i;
    }
    NativeId activeWhen(const std::function<bool(const ForeignInfo&)>& ok) {
        NativeId got = 0;
        loop->until([&] {
            got = source->activeWindow();
            ForeignInfo i;
            return got && source->foreignInfo(got, i) && ok(i);
        });
        return got;
    }

    std::filesystem::path dir;
    std::unique_ptr<Listener> requests, events;
    std::unique_ptr<WindowSource> source;
    std::unique_ptr<Loop> loop;
    json clients = json::array();
    json active = json::object();
    json monitors = monitor(1);
    int asked = 0;
    bool garbage = false;
};

TEST_F(HyprlandSource, FollowsTheRecordedEventLines) {
    ASSERT_TRUE(loop->until([&] { return source->connected() && asked >= 3; }));
    EXPECT_EQ(source->activeWindow(), NativeId(0)) << "no window yet";

    // A terminal opens and is focused.
    clients = json::array({client("0x55d0c1a2b3c0", "alpha", 100, 300, 500, 300, 1)});
    active = clients[0];
    line("openwindow>>55d0c1a2b3c0,1,foot,alpha");
    line("activewindow>>foot,alpha");
    line("activewindowv2>>55d0c1a2b3c0");
    NativeId alpha = activeWhen([](const ForeignInfo& i) { return i.frame.xLeft == 100; });
    ASSERT_TRUE(alpha & kSourceIdBit);
    ForeignInfo a = info(alpha);
    EXPECT_EQ(a.frame.yTop, 1024 - 300);
    EXPECT_EQ(a.frame.xRight, 600);
    EXPECT_EQ(a.frame.yBottom, 1024 - 600);
    EXPECT_EQ(a.title, "alpha");

    // A second one, then the first goes to workspace 2, which is not shown.
    clients.push_back(client("0x55d0c1a2c000", "beta", 700, 200, 400, 300, 1));
    active = clients[1];
    line("openwindow>>55d0c1a2c000,1,foot,beta");
    line("activewindowv2>>55d0c1a2c000");
    NativeId beta = activeWhen([](const ForeignInfo& i) { return i.frame.xLeft == 700; });
    ASSERT_NE(beta, alpha);
    clients[0]["workspace"] = {{"id", 2}, {"name", "2"}};
    line("movewindow>>55d0c1a2b3c0,2");
    line("movewindowv2>>55d0c1a2b3c0,2,2");
    ASSERT_TRUE(loop->until([&] { return !info(alpha).mapped; }));

    // Full screen: the frame covers the monitor.
    clients[1]["at"] = {0, 0};
    clients[1]["size"] = {1280, 1024};
    clients[1]["fullscreen"] = true;
    active = clients[1];
    line("fullscreen>>1");
    ASSERT_TRUE(activeWhen([](const ForeignInfo& i) { return i.frame.yTop == 1024 && i.frame.xRight == 1280; }));

    // Closed: gone at once, before any answer.
    line("closewindow>>55d0c1a2c000");
    ASSERT_TRUE(loop->until([&] { return loop->gone(beta); }));
    ForeignInfo i;
    EXPECT_FALSE(source->foreignInfo(beta, i));
}

TEST_F(HyprlandSource, ScaledMonitorsAndFloatingRefresh) {
    // A monitor of 2560x2048 pixels at scale 2 is 1280x1024 logical, as the root is.
    monitors = monitor(1, 2);
    clients = json::array({client("0xabc", "alpha", 100, 300, 500, 300, 1)});
    active = clients[0];
    NativeId alpha = activeWhen([](const ForeignInfo& i) { return i.frame.xLeft == 100; });
    ASSERT_TRUE(alpha);
    EXPECT_EQ(info(alpha).frame.yTop, 1024 - 300);
    // Dragged by the user: Hyprland says nothing; the refresh finds it.
    loop->settle();
    int before = asked;
    clients[0]["at"] = {200, 350};
    active = clients[0];
    loop->now += 500;
    ASSERT_TRUE(activeWhen([](const ForeignInfo& i) { return i.frame.xLeft == 200; }));
    EXPECT_EQ(asked, before + 3);
    // A tiled window: quiet seconds ask nothing.
    clients[0]["floating"] = false;
    active = clients[0];
    line("changefloatingmode>>abc,0");
    loop->settle();
    before = asked;
    for (int s = 0; s < 10; ++s) {
        loop->now += 1000;
        loop->settle();
    }
    EXPECT_EQ(asked, before);
}

TEST_F(HyprlandSource, SurvivesNonsenseAndThePeerGoingAway) {
    clients = json::array({client("0xabc", "alpha", 100, 300, 500, 300, 1)});
    active = clients[0];
    NativeId alpha = activeWhen([](const ForeignInfo&) { return true; });
    ASSERT_TRUE(alpha);
    // Answers cut short, lines without a separator, a line in two pieces.
    garbage = true;
    line("activewindowv2>>abc");
    events->sendAll("no separator here\n>>\n\n");
    events->sendAll("activewindow>>foot,");
    loop->settle();
    events->sendAll("alpha\n");
    loop->settle();
    EXPECT_TRUE(source->connected());
    EXPECT_EQ(source->activeWindow(), alpha) << "what was known stays";
    garbage = false;

    // Hyprland ends: hidden; it comes back (a new connection): shown again.
    events->shut();
    requests->shut();
    ASSERT_TRUE(loop->until([&] { return !source->connected(); }));
    EXPECT_EQ(source->activeWindow(), NativeId(0));
    EXPECT_TRUE(loop->gone(alpha));
    ASSERT_TRUE(requests->open() && events->open());
    loop->now += 10000;
    ASSERT_TRUE(loop->until([&] { return source->activeWindow() != 0; }));
}

} // namespace
