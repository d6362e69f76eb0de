// Boxes, lines, pels, colours and clipping on tiny bitmaps.
#include "gpi_fixture.h"

#include "gpi/gpi_platform.h"

#include <pm/gpi.h>

#include <gtest/gtest.h>

constexpr LONG kBlue = 0x0000FF, kBlack = 0, kWhite = 0xFFFFFF, kRed = 0xFF0000;

TEST(Box, FilledBoxIncludesBothCornersAndClipsAtTheEdges) {
    MemoryPS m(8, 6);
    m.fill(CLR_BLUE);
    m.box(CLR_RED, 2, 1, 4, 3);
    for (LONG y = 0; y < 6; ++y)
        for (LONG x = 0; x < 8; ++x) {
            bool in = x >= 2 && x <= 4 && y >= 1 && y <= 3;
            EXPECT_EQ(m.pel(x, y), in ? kRed : kBlue) << x << "," << y;
        }
    // Corners given in either order, partly or wholly off the bitmap.
    m.box(CLR_BLACK, 9, 7, 6, 4);
    EXPECT_EQ(m.pel(6, 4), kBlack);
    EXPECT_EQ(m.pel(7, 5), kBlack);
    EXPECT_EQ(m.pel(5, 4), kBlue);
    m.box(CLR_WHITE, -100000, -5, -1, 100);
    m.box(CLR_WHITE, INT32_MIN, INT32_MIN, INT32_MIN + 1, INT32_MIN + 1, 15);
    EXPECT_EQ(m.pel(0, 0), kBlue);
}

TEST(Box, OutlineLeavesTheInsideAlone) {
    MemoryPS m(6, 6);
    m.fill(CLR_BLUE);
    m.box(CLR_BLACK, 1, 1, 4, 4, 0, DRO_OUTLINE);
    EXPECT_EQ(m.pel(1, 1), kBlack);
    EXPECT_EQ(m.pel(4, 4), kBlack);
    EXPECT_EQ(m.pel(4, 2), kBlack);
    EXPECT_EQ(m.pel(2, 2), kBlue);
    EXPECT_EQ(m.pel(3, 3), kBlue);
    EXPECT_EQ(m.pel(5, 5), kBlue);
}

// The balloon's picture: rounded corners from 15-pel axes, the far corner one
// pel past the bitmap.
TEST(Box, RoundedCornersLeaveTheKeyColourInTheCorners) {
    MemoryPS m(160, 104);
    m.fill(CLR_BLUE);
    m.box(CLR_BLACK, 0, 0, 160, 104, 15);
    m.box(CLR_WHITE, 3, 3, 157, 101, 15);
    struct Pel {
        LONG x, y, rgb;
    } pels[] = {
        {0, 0, kBlue},     {159, 0, kBlue},    {0, 103, kBlue},
        {159, 103, kBlue},                                     // corners cut
        {1, 1, kBlue},     {158, 102, kBlack}, {2, 2, kBlack}, // on the curve
        {7, 0, kBlack},    {0, 7, kBlack},     {80, 0, kBlack},
        {159, 52, kBlack}, // straight edges
        {80, 103, kBlack}, {80, 3, kWhite},    {3, 52, kWhite},
        {80, 52, kWhite},  {3, 3, kBlack},     {156, 100, kBlack},
        {157, 52, kWhite}, {158, 52, kBlack},
    };
    for (const Pel& p : pels)
        EXPECT_EQ(m.pel(p.x, p.y), p.rgb) << p.x << "," << p.y;
    // The box spans 161 pels, so pel x mirrors to 160 - x.
    for (LONG y = 0; y < 104; ++y)
        for (LONG x = 1; x < 80; ++x)
            ASSERT_EQ(m.pel(x, y), m.pel(160 - x, y)) << x << "," << y;
}

TEST(Line, IncludesBothEndsAndMovesThePen) {
    MemoryPS m(8, 8);
    m.fill(CLR_WHITE);
    POINTL a{1, 1}, b{1, 5}, c{6, 5}, pos{};
    GpiMove(m.hps, &a);
    GpiSetColor(m.hps, CLR_BLACK);
    EXPECT_EQ(GpiLine(m.hps, &b), GPI_OK);
    EXPECT_EQ(GpiLine(m.hps, &c), GPI_OK);
    for (LONG y = 1; y <= 5; ++y)
        EXPECT_EQ(m.pel(1, y), kBlack) << y;
    for (LONG x = 1; x <= 6; ++x)
        EXPECT_EQ(m.pel(x, 5), kBlack) << x;
    EXPECT_EQ(m.pel(1, 0), kWhite);
    EXPECT_EQ(m.pel(7, 5), kWhite);
    EXPECT_EQ(m.pel(2, 4), kWhite);
    ASSERT_TRUE(GpiQueryCurrentPosition(m.hps, &pos));
    EXPECT_EQ(pos.x, 6);
    EXPECT_EQ(pos.y, 5);
    // A diagonal crossing the whole bitmap from far away draws its visible part.
    POINTL far0{-1000000, -1000000}, far1{1000000, 1000000};
    GpiMove(m.hps, &far0);
    GpiSetColor(m.hps, CLR_RED);
    EXPECT_EQ(GpiLine(m.hps, &far1), GPI_OK);
    for (LONG i = 0; i < 8; ++i)
        EXPECT_EQ(m.pel(i, i), kRed) << i;
    // The widest line there is walks only its visible part.
    POINTL left{INT32_MIN, 2}, right{INT32_MAX, 2};
    GpiMove(m.hps, &left);
    GpiSetColor(m.hps, CLR_GREEN);
    EXPECT_EQ(GpiLine(m.hps, &right), GPI_OK);
    for (LONG x = 0; x < 8; ++x)
        EXPECT_EQ(m.pel(x, 2), 0x00FF00) << x;
    EXPECT_EQ(m.pel(0, 1), kWhite);
}

TEST(Pel, QueryOutsideTheBitmapFails) {
    MemoryPS m(4, 4);
    m.set(3, 3, CLR_RED);
    EXPECT_EQ(m.pel(3, 3), kRed);
    EXPECT_EQ(m.pel(4, 3), CLR_ERROR);
    EXPECT_EQ(m.pel(-1, 0), CLR_ERROR);
    m.set(4, 4, CLR_GREEN); // clipped, not an error
    EXPECT_EQ(m.pel(3, 3), kRed);
}

TEST(Colour, IndicesThemeAndRgbMode) {
    MemoryPS m(1, 1);
    struct Case {
        LONG color, rgb;
    } cases[] = {{CLR_BLUE, kBlue}, {CLR_BLACK, kBlack},      {CLR_WHITE, kWhite},
                 {CLR_RED, kRed},   {CLR_BACKGROUND, kWhite}, {CLR_DEFAULT, kBlack}};
    for (const Case& c : cases) {
        m.set(0, 0, c.color);
        EXPECT_EQ(m.pel(0, 0), c.rgb) << c.color;
        EXPECT_EQ(GpiQueryColor(m.hps), c.color);
    }
    // The system colours come from one theme that the window manager sees too.
    for (LONG c : {SYSCLR_MENU, SYSCLR_MENUTEXT, SYSCLR_MENUHILITEBGND, SYSCLR_BUTTONDARK,
                   SYSCLR_DIALOGBACKGROUND}) {
        m.set(0, 0, c);
        EXPECT_EQ(ULONG(m.pel(0, 0)), pm::gpiResolveColor(c)) << c;
    }
    EXPECT_NE(pm::gpiResolveColor(SYSCLR_MENUHILITEBGND), pm::gpiResolveColor(SYSCLR_MENU));
    EXPECT_NE(pm::gpiResolveColor(SYSCLR_BUTTONLIGHT), pm::gpiResolveColor(SYSCLR_BUTTONDARK));
    EXPECT_NE(pm::gpiResolveColor(SYSCLR_MENUDISABLEDTEXT), pm::gpiResolveColor(SYSCLR_MENUTEXT));

    EXPECT_FALSE(GpiSetColor(m.hps, 0x123456)) << "an RGB value needs RGB mode";
    ASSERT_TRUE(GpiCreateLogColorTable(m.hps, 0, LCOLF_RGB, 0, 0, nullptr));
    m.set(0, 0, 0x123456);
    EXPECT_EQ(m.pel(0, 0), 0x123456);
    m.set(0, 0, CLR_BLUE); // in RGB mode 1 is a (very dark) blue value
    EXPECT_EQ(m.pel(0, 0), 1);
    m.set(0, 0, 0); // and 0 is black, not the background
    EXPECT_EQ(m.pel(0, 0), 0);
}

// A PS on a window surface draws at its origin, clipped to its rectangle.
TEST(SurfacePS, DrawsAtOriginWithinClip) {
    pm::Surface surface(10, 10, 0);
    HPS hps = pm::gpiCreateSurfacePS(&surface, POINTL{2, 3}, RECTL{2, 3, 6, 8});
    ASSERT_NE(hps, NULLHANDLE);
    EXPECT_TRUE(pm::gpiFillRect(hps, RECTL{-5, -5, 100, 100}, CLR_WHITE));
    for (LONG y = 0; y < 10; ++y)
        for (LONG x = 0; x < 10; ++x) {
            bool in = x >= 2 && x < 6 && y >= 3 && y < 8;
            EXPECT_EQ(surface.at(x, y), in ? 0xFFFFFFu : 0u) << x << "," << y;
        }
    POINTL p{0, 0};
    GpiSetColor(hps, CLR_RED);
    GpiSetPel(hps, &p);
    EXPECT_EQ(surface.at(2, 3), 0xFF0000u);
    EXPECT_EQ(GpiQueryPel(hps, &p), kRed);
    EXPECT_FALSE(GpiDestroyPS(hps)) << "the window manager owns it";
    EXPECT_TRUE(pm::gpiDestroySurfacePS(hps));
    EXPECT_FALSE(pm::gpiDestroySurfacePS(hps));
}
