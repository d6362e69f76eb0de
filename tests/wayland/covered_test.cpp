// What hides a window under a compositor: the stacking order a script or
// extension reports, bottom first, and the frames of the windows above. A
// window counts as covered only when others hide all of it, as on X11.
#include "backend/sources/bus_library.h"
#include "backend/sources/bus_source.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace pm;

// Reports straight in, no bus: what the D-Bus sources make of them.
class Reports : public BusSource {
  public:
    // The covering windows in the cases are given this same 1280 by 1024, so max spans the whole
    // desktop.
    Reports() : BusSource([] { return SIZEL{1280, 1024}; }, nullptr, "stand-in", "reports") {}
    const char* name() const override { return "reports"; }
    void peerAppeared() override {}
    using BusSource::report;
};

// One entry of a report's windows list. The id goes in unescaped, so it must hold no quote or
// backslash; shown false plays a window on another workspace, and x11 stays 0 for a window without
// an X id.
std::string win(const char* id, int x, int y, int cx, int cy, bool shown = true, bool minimized = false,
                unsigned long x11 = 0) {
    return std::string(R"({"id":")") + id + R"(","x11":)" + std::to_string(x11) + R"(,"x":)" + std::to_string(x) +
           R"(,"y":)" + std::to_string(y) + R"(,"width":)" + std::to_string(cx) + R"(,"height":)" +
           std::to_string(cy) + R"(,"shown":)" + (shown ? "true" : "false") + R"(,"minimized":)" +
           (minimized ? "true" : "false") + "}";
}

TEST(CoveredUnderACompositor, TheStackingOrderAndTheFramesAboveDecide) {
    std::string why;
    ASSERT_TRUE(openSdBus(why)) << why;
    // Base spans x 100 to 600 and y 300 to 600, the area that the windows above must hide between
    // them.
    const std::string base = win("base", 100, 300, 500, 300);
    struct Case {
        const char* what;
        std::string windows; // after base
        const char* stacking;
        bool covered;
    };
    // With base ending at x 600, half stops at 350 and leaves 250 columns in sight, while l and r
    // meet at 350 and hide it together. In the last case 7 is no id string and nobody names no
    // window: both are passed over, and max still counts as above base.
    const Case cases[] = {
        {"no order told: seen", win("max", 0, 0, 1280, 1024), "", false},
        {"a maximised window above", win("max", 0, 0, 1280, 1024), R"(["base","max"])", true},
        {"the same window below", win("max", 0, 0, 1280, 1024), R"(["max","base"])", false},
        {"half covered", win("half", 0, 0, 350, 1024), R"(["base","half"])", false},
        {"two halves together", win("l", 0, 0, 350, 1024) + "," + win("r", 350, 0, 930, 1024),
         R"(["base","l","r"])", true},
        {"above but minimised", win("max", 0, 0, 1280, 1024, true, true), R"(["base","max"])", false},
        {"above but on another workspace", win("max", 0, 0, 1280, 1024, false), R"(["base","max"])", false},
        {"our own dialog above", win("ours", 0, 0, 1280, 1024, true, false, 0x600001), R"(["base","ours"])",
         false},
        {"an order naming strangers", win("max", 0, 0, 1280, 1024), R"(["base",7,"nobody","max"])", true},
    };
    for (const Case& c : cases) {
        // A fresh source for each case, since a source keeps what earlier reports told it.
        Reports source;
        // This id must match the dialog's x11 in the cases, or the dialog would count as a
        // stranger's window and cover base.
        source.setOwnWindows([](NativeId id) { return id == 0x600001; });
        // With no order to tell, the key is left out altogether rather than sent empty.
        std::string stacking = *c.stacking ? std::string(R"(,"stacking":)") + c.stacking : "";
        source.report(R"({"desktop":{"x":0,"y":0,"width":1280,"height":1024},"windows":[)" + base + "," +
                      c.windows + R"(],"active":"base")" + stacking + "}");
        NativeId id = source.activeWindow();
        ASSERT_NE(id, 0u) << c.what;
        ForeignInfo info;
        ASSERT_TRUE(source.foreignInfo(id, info)) << c.what;
        EXPECT_EQ(info.covered, c.covered) << c.what;
    }
}

TEST(CoveredUnderACompositor, ALaterOrderReplacesTheFormer) {
    std::string why;
    ASSERT_TRUE(openSdBus(why)) << why;
    Reports source;
    source.report(R"({"windows":[)" + win("base", 100, 300, 500, 300) + "," + win("max", 0, 0, 1280, 1024) +
                  R"(],"active":"base","stacking":["base","max"]})");
    ForeignInfo info;
    ASSERT_TRUE(source.foreignInfo(source.activeWindow(), info));
    EXPECT_TRUE(info.covered);
    // Activated, and raised with it: the next report's order says so.
    source.report(R"({"active":"base","stacking":["max","base"]})");
    // That report had no windows list, so finding base again rests on the windows kept from the
    // first one.
    ASSERT_TRUE(source.foreignInfo(source.activeWindow(), info));
    EXPECT_FALSE(info.covered);
}

} // namespace
