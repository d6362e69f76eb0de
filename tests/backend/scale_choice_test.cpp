// The factor chosen at start-up from the environment and the X resources.
#include "backend/scale/scale_choice.h"

#include <gtest/gtest.h>

namespace {

struct Choice {
    const char* perchkinScale; // null: unset
    const char* gdkScale;
    const char* resources;
    int factor;
};

const char kDesktopResources[] = "Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi:\t192\n"
                                 "Xft.hinting:\t1\nXft.rgba:\trgb\n";

const Choice kChoices[] = {
    // Nothing said: the display's own pixels.
    {nullptr, nullptr, nullptr, 1},
    {"", "", "", 1},
    // Each source in its turn, the first that holds wins.
    {"2", nullptr, nullptr, 2},
    {"3", "1", "Xft.dpi: 96", 3},
    {"1", "2", kDesktopResources, 1},
    {nullptr, "2", "Xft.dpi: 96", 2},
    {nullptr, "1", kDesktopResources, 1},
    {nullptr, nullptr, kDesktopResources, 2},
    {" 2\n", nullptr, nullptr, 2},
    // Bad values are passed over to the next source.
    {"4", "2", nullptr, 2},
    {"0", nullptr, kDesktopResources, 2},
    {"2x", nullptr, nullptr, 1},
    {"1.5", "3", nullptr, 3},
    {"-2", nullptr, nullptr, 1},
    {"99999999999999999999", nullptr, nullptr, 1},
    {"two", "0", "Xft.dpi: 200", 2},
    {nullptr, "-1", nullptr, 1},
    // Toolkits allow more than this program draws at: the most it can.
    {nullptr, "4", nullptr, 3},
    // The resolution's thresholds.
    {nullptr, nullptr, "Xft.dpi: 143.9", 1},
    {nullptr, nullptr, "Xft.dpi: 144", 2},
    {nullptr, nullptr, "Xft.dpi:\t239.5\n", 2},
    {nullptr, nullptr, "Xft.dpi: 240", 3},
    {nullptr, nullptr, "Xft.dpi: 384", 3},
    // Resources that say nothing usable.
    {nullptr, nullptr, "Xft.dpi:", 1},
    {nullptr, nullptr, "Xft.dpi: lots", 1},
    {nullptr, nullptr, "Xft.dpi: -192", 1},
    {nullptr, nullptr, "Xft.dpi: nan", 1},
    {nullptr, nullptr, "Xft.dpi: 1e999", 1},
    {nullptr, nullptr, "Xft.dpi 192", 1},
    {nullptr, nullptr, "Xft.dpix: 192", 1},
    {nullptr, nullptr, "MyXft.dpi: 192", 1},
    {nullptr, nullptr, "Xft.antialias: 1\nXcursor.dpi: 192\n", 1},
};

TEST(ScaleChoice, FollowsTheEnvironmentThenTheResources) {
    for (const Choice& c : kChoices) {
        SCOPED_TRACE(testing::Message()
                     << "PERCHKIN_SCALE=" << (c.perchkinScale ? c.perchkinScale : "(unset)")
                     << " GDK_SCALE=" << (c.gdkScale ? c.gdkScale : "(unset)")
                     << " resources=" << (c.resources ? c.resources : "(none)"));
        EXPECT_EQ(pm::chooseScale(c.perchkinScale, c.gdkScale, c.resources), c.factor);
    }
}

TEST(ScaleChoice, ReadsXftDpiAmongOtherResources) {
    EXPECT_DOUBLE_EQ(pm::xftDpi(kDesktopResources), 192.0);
    EXPECT_DOUBLE_EQ(pm::xftDpi("  Xft.dpi :  120.5  \nXft.hinting: 1"), 120.5);
    // Read back as the database would be: the last entry holds.
    EXPECT_DOUBLE_EQ(pm::xftDpi("Xft.dpi: 96\nXft.dpi: 288\n"), 288.0);
    EXPECT_DOUBLE_EQ(pm::xftDpi("Xft.dpi: 288\nXft.dpi: junk\n"), 0.0);
    EXPECT_DOUBLE_EQ(pm::xftDpi(nullptr), 0.0);
    // A value too long for any number is no number.
    EXPECT_DOUBLE_EQ(pm::xftDpi("Xft.dpi: 1920000000000000000000000000000000000000000 x"), 0.0);
}

} // namespace
