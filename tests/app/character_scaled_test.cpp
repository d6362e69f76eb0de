// The character on a desktop with twice the pixel density: it keeps its
// logical size and place, is drawn as its own picture with every pixel a
// 2 x 2 block, and is stroked and poked at the device pixels that show it.
#include "host_fixture.h"
#include "virtual_session.h"

#include "harness/harness.h"
#include "settings/dialogs.h"
#include "settings/unilabel.h"

#include <pm/dlg.h>

#include <functional>
#include <vector>

namespace {

constexpr LONG X = 300, Y = 200; // where the character stands, logical

// The host set-up of start-up on a virtual desktop of 1024 x 768 logical
// pixels at `factor`, the character shown at (X, Y).
class ScaledSession {
  public:
    explicit ScaledSession(int factor) : session(1024 * factor, 768 * factor, factor) {
        const HAB hab = session.hab;
        std::strcpy(appName, "perchkin");
        resetProgramState(); // a new session: no classes, a character at rest
        ok = loadPictures(hab) && createAll(hab);
        // No ticks: the character stays where it is put, with no window to perch on.
        if (ok) WinStopTimer(hab, hwndHost, ANIME_TIMER);
        if (ok)
            WinSetWindowPos(hwndHost, HWND_TOP, X, Y, 64, 120,
                            SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW);
        vdRunUntilIdle();
    }
    ~ScaledSession() {
        destroyAll(session.hab);
        freePictures();
    }
    // The desktop's pixels from (x0, y0), cx by cy, device pixels.
    static std::vector<uint32_t> shot(LONG x0, LONG y0, LONG cx, LONG cy) {
        pm::Surface s = pm::currentVirtualDesktop()->composite();
        std::vector<uint32_t> v;
        for (LONG y = y0; y < y0 + cy; ++y)
            for (LONG x = x0; x < x0 + cx; ++x)
                v.push_back(s.at(x, y));
        return v;
    }
    // Where a window is, logical pixels; the balloon stands for its pieces.
    static SWP placeOf(HWND hwnd) {
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        if (hwnd == hwndBalloon) swp.cx = BALLOON_CX, swp.cy = BALLOON_CY;
        return swp;
    }
    // A window's pixels as the desktop shows them, device pixels.
    static std::vector<uint32_t> shotOf(HWND hwnd, int factor) {
        SWP swp = placeOf(hwnd);
        return shot(swp.x * factor, swp.y * factor, swp.cx * factor, swp.cy * factor);
    }
    ScopedVirtualSession session; // ends after the windows are gone
    bool ok = false;
};

TEST(ScaledCharacter, IsTheSamePictureWithEveryPixelDoubled) {
    std::vector<uint32_t> one;
    {
        ScaledSession s(1);
        ASSERT_TRUE(s.ok);
        one = ScaledSession::shot(X, Y, 64, 120);
    }
    ScaledSession s(2);
    ASSERT_TRUE(s.ok);
    SWP swp{};
    WinQueryWindowPos(hwndCharacter, &swp);
    EXPECT_EQ(swp.x, X);
    EXPECT_EQ(swp.y, Y);
    EXPECT_EQ(swp.cx, 64);
    EXPECT_EQ(swp.cy, 120);
    std::vector<uint32_t> two = ScaledSession::shot(2 * X, 2 * Y, 128, 240);
    int wrong = 0;
    for (LONG y = 0; y < 240; ++y)
        for (LONG x = 0; x < 128; ++x)
            wrong += two[size_t(y * 128 + x)] != one[size_t(y / 2 * 64 + x / 2)];
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(vdWritePng("character-2x.png"));
}

TEST(ScaledCharacter, IsStrokedAndPokedAtTheDevicePixelsOfItsBands) {
    ScaledSession s(2);
    ASSERT_TRUE(s.ok);
    struct Press {
        LONG x, y; // device pixels
        bool head, chest;
    };
    const Press presses[] = {
        {2 * (X + 32), 2 * (Y + 92) + 1, false, false}, // just below the head band
        {2 * (X + 32), 2 * (Y + 93), true, false},
        {2 * (X + 32) + 1, 2 * (Y + 100) + 1, true, false},
        {2 * (X + 32) + 1, 2 * (Y + 50) + 1, false, true},
    };
    for (const Press& p : presses) {
        vdMovePointer(p.x, p.y);
        vdPressButton(1);
        vdRunUntilIdle();
        EXPECT_EQ(headHeld != FALSE, p.head) << p.x << "," << p.y;
        EXPECT_EQ(chestHeld != FALSE, p.chest) << p.x << "," << p.y;
        EXPECT_EQ(vdCursorIsArrow() == FALSE, p.head || p.chest) << p.x << "," << p.y;
        vdReleaseButton(1);
        vdRunFor(1000); // the next press is no double click
        EXPECT_FALSE(headHeld || chestHeld);
    }
}

// A window's logical size and its pixels as the desktop shows them.
struct Taken {
    LONG cx = 0, cy = 0;
    std::vector<uint32_t> px;
};
Taken take(HWND hwnd, int factor) {
    SWP swp = ScaledSession::placeOf(hwnd);
    return Taken{swp.cx, swp.cy, ScaledSession::shotOf(hwnd, factor)};
}

// A menu or a modal dialog runs a loop of its own: the window that `shown`
// names is taken from inside that loop, once `open` has started it, then
// closed with Esc.
Taken takeFromItsLoop(int factor, HWND (*shown)(), void (*open)()) {
    static Taken taken;
    static int f;
    static HWND (*which)();
    taken = Taken{};
    f = factor;
    which = shown;
    vdAt(
        vdNow() + 100,
        [](void*) {
            HWND hwnd = which();
            EXPECT_TRUE(WinIsWindowVisible(hwnd));
            taken = take(hwnd, f);
            vdKey(KC_VIRTUALKEY, 0, VK_ESC);
        },
        nullptr);
    open();
    return taken;
}

// Balloon, menu and dialog text at 2x is rasterised at the device size: the
// window is its 1x picture doubled except at the edges of glyphs.
TEST(ScaledCharacter, TextIsRasterisedAtTheDeviceSize) {
    struct Case {
        const char* name;
        Taken (*show)(int factor); // shows the window and takes it
    };
    const Case cases[] = {
        {"balloon",
         [](int f) {
             useMsg = TRUE;
             balloonPrint(STR_B_NADE1);
             balloonShow();
             vdRunUntilIdle();
             EXPECT_TRUE(fBalloonShown);
             return take(hwndBalloon, f);
         }},
        {"menu",
         [](int f) {
             vdMovePointer(f * (X + 32), f * (Y + 50));
             return takeFromItsLoop(
                 f, [] { return hmenuPopup; },
                 [] {
                     vdPressButton(2);
                     vdRunUntilIdle();
                 });
         }},
        {"dialog",
         [](int f) {
             uniTextRegister(WinQueryAnchorBlock(HWND_DESKTOP)); // as start-up does
             return takeFromItsLoop(
                 f, [] { return WinQueryActiveWindow(HWND_DESKTOP); },
                 [] {
                     WinDlgBox(HWND_DESKTOP, NULLHANDLE, aboutDlgProc, NULLHANDLE, IDD_ABOUT,
                               nullptr);
                 });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Taken one;
        {
            ScaledSession s(1);
            ASSERT_TRUE(s.ok);
            one = c.show(1);
        }
        ScaledSession s(2);
        ASSERT_TRUE(s.ok);
        Taken two = c.show(2);
        ASSERT_GT(one.cx, 0);
        EXPECT_EQ(two.cx, one.cx) << "logical size";
        EXPECT_EQ(two.cy, one.cy);
        ASSERT_EQ(two.px.size(), 4 * one.px.size());
        size_t differ = 0;
        for (LONG y = 0; y < 2 * one.cy; ++y)
            for (LONG x = 0; x < 2 * one.cx; ++x)
                differ += two.px[size_t(y * 2 * one.cx + x)] !=
                          one.px[size_t(y / 2 * one.cx + x / 2)];
        EXPECT_GT(differ, 0u) << "a doubled 1x raster";
        EXPECT_LT(differ, two.px.size() / 8) << "more than the edges of glyphs";
    }
}

} // namespace
