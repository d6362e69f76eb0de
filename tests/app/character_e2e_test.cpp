// The character on a virtual desktop, end to end: another program's window
// becomes active, the character appears on its title bar, a stroke with the
// mouse changes the picture, and Exit from the menu ends the message loop.
#include "host_fixture.h"

#include "backend/virtual/virtual_desktop.h"

#include <vector>

namespace {

// The pels of a picture, bottom row first.
std::vector<LONG> picturePels(HBITMAP hbm) {
    HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    SIZEL size{0, 0};
    HPS hps = GpiCreatePS(0, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    GpiSetBitmap(hps, hbm);
    std::vector<LONG> v;
    for (LONG y = 0; y < 120; ++y)
        for (LONG x = 0; x < 64; ++x) {
            POINTL p{x, y};
            v.push_back(GpiQueryPel(hps, &p));
        }
    GpiSetBitmap(hps, NULLHANDLE);
    GpiDestroyPS(hps);
    DevCloseDC(hdc);
    return v;
}

// How many of the picture's figure pels the desktop does not show at (x0, y0),
// and how many background pels it shows instead of what lies beneath.
struct Comparison {
    int figureWrong = 0;
    int backgroundShown = 0;
};

Comparison compare(HBITMAP hbm, LONG x0, LONG y0) {
    std::vector<LONG> pels = picturePels(hbm);
    pm::Surface desktop = pm::currentVirtualDesktop()->composite(); // one composite, not one per pel
    Comparison c;
    for (LONG y = 0; y < 120; ++y)
        for (LONG x = 0; x < 64; ++x) {
            LONG want = pels[size_t(y * 64 + x)];
            ULONG got = desktop.at(x0 + x, y0 + y);
            if (want != 0x101010)
                c.figureWrong += got != ULONG(want);
            else
                c.backgroundShown += got == 0x101010u;
        }
    return c;
}

class CharacterOnTheDesktop : public HostFixture {};

TEST_F(CharacterOnTheDesktop, PerchesIsStrokedAndExits) {
    // Nothing active yet: nothing shown.
    vdRunFor(400);
    EXPECT_FALSE(anyPieceVisible(hwndCharacter));

    ULONG editor = vdCreateForeign("Editor", 200, 150, 600, 400);
    vdActivate(editor);
    vdRunFor(200); // one tick
    const LONG x0 = 200 + (600 - 64) * 20 / 100, y0 = 150 + 400 - 28;
    SWP swp{};
    WinQueryWindowPos(hwndCharacter, &swp);
    ASSERT_EQ(swp.x, x0);
    ASSERT_EQ(swp.y, y0);

    // The ticks so far blinked; let the eyes open again before looking.
    vdRunFor(200);
    Comparison idle = compare(PICTURE(BMP_IDLE), x0, y0);
    EXPECT_EQ(idle.figureWrong, 0);
    EXPECT_EQ(idle.backgroundShown, 0);
    // The character stands over the title bar: the bar shows beside it.
    EXPECT_EQ(vdQueryPixel(x0 - 5, 150 + 400 - 5), 0x000080u);
    EXPECT_TRUE(vdWritePng("character-perched.png"));

    // A stroke: press on the head, then move with the button held.
    vdMovePointer(x0 + 32, y0 + 105);
    vdPressButton(1);
    vdRunUntilIdle();
    EXPECT_TRUE(headHeld);
    EXPECT_TRUE(vdPointerGrabbed());
    EXPECT_FALSE(vdCursorIsArrow());
    vdMovePointer(x0 + 40, y0 + 108);
    vdRunUntilIdle();
    EXPECT_EQ(animeMode, MODE_NADE);
    Comparison nade = compare(PICTURE(BMP_NADE_A), x0, y0);
    EXPECT_EQ(nade.figureWrong, 0);
    EXPECT_GT(compare(PICTURE(BMP_IDLE), x0, y0).figureWrong, 0);
    vdReleaseButton(1);
    vdRunUntilIdle();
    EXPECT_FALSE(headHeld);
    EXPECT_FALSE(vdPointerGrabbed());

    // Exit, as the menu sends it, then the loop of start-up.
    WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(IDM_EXIT), 0);
    runLoop();
    EXPECT_FALSE(anyPieceVisible(hwndCharacter));
    EXPECT_EQ(compare(PICTURE(BMP_NADE_A), x0, y0).figureWrong > 0, true);
}

} // namespace
