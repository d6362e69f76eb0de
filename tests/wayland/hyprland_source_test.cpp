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
        start();
    }
    // A source of its own, from the start.
    void start() {
        loop.reset();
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
        if (misanswer) misanswer(p);
        else reply(p);
    }
    void reply(Listener::Peer& p) {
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
    std::function<void(Listener::Peer&)> misanswer; // answers instead when set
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

// How many times `needle` occurs in `text`.
int occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// A Hyprland that fails the same way again and again, while its events go
// on (one every 100 ms, each asking for the windows), is connected to at
// most a dozen times in a minute on either socket (250 ms, then twice as
// long each time up to 8 s: 12 tries), not once for each event or four
// times a second. What went wrong is said once, in words.
TEST_F(HyprlandSource, APeerThatKeepsFailingIsTriedRarelyAndNamedOnce) {
    clients = json::array({client("0xabc", "alpha", 100, 300, 500, 300, 1, false)});
    active = clients[0];
    int tries = 0;
    auto everyTenth = [this, turn = 0]() mutable {
        if (++turn % 10 == 0) line("activewindowv2>>abc");
    };
    struct Case {
        const char* what;
        std::function<void()> prepare, each;
        std::function<int()> connections;
        const char* said;
    };
    const Case cases[] = {
        {"no event socket", [&] { events->shut(); }, [] {}, [&] { return tries; }, "/.socket2.sock; trying again"},
        {"no question socket", [&] { requests->shut(); }, everyTenth, [&] { return tries; },
         "/.socket.sock; asking again"},
        {"answers cut short",
         [&] {
             misanswer = [&](Listener::Peer& p) {
                 requests->send(p, R"([{"address": "0xabc", "at": [1,)");
                 requests->drop(p);
             };
         },
         everyTenth, [&] { return requests->accepted; }, "an answer to j/monitors that cannot be read; asking again"},
        {"answers of 3 MB",
         [&] {
             misanswer = [&](Listener::Peer& p) {
                 requests->send(p, "[" + std::string(3 << 20, ' '));
                 requests->drop(p);
             };
         },
         everyTenth, [&] { return requests->accepted; }, "an answer to j/monitors longer than 2 MiB"},
        {"never answers", [&] { misanswer = [](Listener::Peer&) {}; }, everyTenth, [&] { return requests->accepted; },
         "no answer to j/monitors in 2 s"},
        {"events end at once", [] {},
         [&] {
             for (Listener::Peer& p : events->peers) events->cut(p);
         },
         [&] { return events->accepted; }, "Hyprland closed its event socket"},
        {"an endless event line", [] {}, [&] { events->sendAll(std::string(4096, 'x')); },
         [&] { return events->accepted; }, "an event line longer than 64 KiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(requests->open() && events->open());
        misanswer = nullptr;
        requests->accepted = events->accepted = tries = 0;
        c.prepare();
        testing::internal::CaptureStderr();
        start();
        int64_t due = -2;
        auto each = c.each;
        for (int ms = 0; ms < 60000; ms += 10) {
            each();
            loop->step(0);
            loop->now += 10;
            // With nothing listening, a try is seen as the next one being set.
            if (source->deadline() != due) ++tries, due = source->deadline();
        }
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_LE(c.connections(), 12);
        EXPECT_GE(c.connections(), 5) << "it gives up too soon";
        EXPECT_EQ(occurrences(said, c.said), 1) << said;
    }
}

// A question not answered within 2 s is given up, and asked again though
// no event comes; it was waited for forever, and the windows asked for by
// every later event never came.
TEST_F(HyprlandSource, AQuestionNotAnsweredInTwoSecondsIsAskedAgain) {
    clients = json::array({client("0xabc", "alpha", 100, 300, 500, 300, 1, false)});
    active = clients[0];
    int questions = 0;
    misanswer = [&](Listener::Peer& p) {
        if (++questions > 1) reply(p);
    };
    testing::internal::CaptureStderr();
    start();
    loop->settle();
    line("activewindowv2>>abc");
    loop->now += 1900;
    loop->settle();
    EXPECT_EQ(source->activeWindow(), NativeId(0)) << "no round was answered yet";
    loop->now += 100;
    loop->settle();
    loop->now += 250;
    ASSERT_TRUE(loop->until([&] { return source->activeWindow() != 0; }));
    EXPECT_TRUE(source->connected());
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(said, "no answer to j/monitors in 2 s; asking again"), 1) << said;
}

} // namespace
