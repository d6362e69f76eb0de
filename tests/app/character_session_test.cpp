// The program on a virtual desktop, end to end through its own start-up:
// another program's window becomes active, the character appears on its title
// bar, a stroke with the mouse changes the picture, and Exit from the menu
// ends the program with exit code 0.
#include "host_fixture.h"

#include "app/startup.h"

#include "harness/harness.h"
#include "tests/support/program_state.h"

#include <string>
#include <unistd.h>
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
    pm::Surface desktop =
        pm::currentVirtualDesktop()->composite(); // one composite, not one per pel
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

// The scripted session: what happens at which virtual millisecond while the
// real start-up runs its message loop.
constexpr LONG X0 = 200 + (600 - 64) * 20 / 100, Y0 = 150 + 400 - 28;
ULONG editor = 0;
int stepsRun = 0; // every step below must have run

void activateEditor(void*) {
    ++stepsRun;
    vdActivate(editor);
}

void lookAtThePerchedCharacter(void*) {
    ++stepsRun;
    SWP swp{};
    WinQueryWindowPos(hwndCharacter, &swp);
    EXPECT_EQ(swp.x, X0);
    EXPECT_EQ(swp.y, Y0);
    // Two ticks blinked; the third left the eyes open.
    Comparison idle = compare(PICTURE(BMP_IDLE), X0, Y0);
    EXPECT_EQ(idle.figureWrong, 0);
    EXPECT_EQ(idle.backgroundShown, 0);
    // The character stands over the title bar: the bar shows beside it.
    EXPECT_EQ(vdQueryPixel(X0 - 5, 150 + 400 - 5), 0x000080u);
    EXPECT_TRUE(vdWritePng("character-perched.png"));
}

void pressOnTheHead(void*) {
    ++stepsRun;
    vdMovePointer(X0 + 32, Y0 + 105);
    vdPressButton(1);
}

void strokeOnce(void*) {
    ++stepsRun;
    EXPECT_TRUE(headHeld);
    EXPECT_TRUE(vdPointerGrabbed());
    EXPECT_FALSE(vdCursorIsArrow());
    vdMovePointer(X0 + 40, Y0 + 108);
}

void lookAtTheStrokedCharacter(void*) {
    ++stepsRun;
    EXPECT_EQ(animeMode, MODE_NADE);
    EXPECT_EQ(compare(PICTURE(BMP_NADE_A), X0, Y0).figureWrong, 0);
    EXPECT_GT(compare(PICTURE(BMP_IDLE), X0, Y0).figureWrong, 0);
    vdReleaseButton(1);
}

void openTheMenu(void*) {
    ++stepsRun;
    EXPECT_FALSE(headHeld);
    EXPECT_FALSE(vdPointerGrabbed());
    vdMovePointer(X0 + 32, Y0 + 60);
    vdPressButton(2);
}

void chooseExit(void*) {
    ++stepsRun;
    vdKey(KC_CHAR, 'x', 0); // E~xit
}

// Should the menu not have ended the program, end it, and say so.
bool exitedByMenu = true;
void endAnyway(void*) {
    exitedByMenu = false;
    WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(IDM_EXIT), 0);
}

TEST(CharacterOnTheDesktop, PerchesIsStrokedAndExitsThroughTheRealStartUp) {
    pmUseVirtualDesktop(1024, 768);
    resetProgramState();
    editor = vdCreateForeign("Editor", 200, 150, 600, 400);
    vdAt(300, activateEditor, nullptr);
    vdAt(700, lookAtThePerchedCharacter, nullptr);
    vdAt(750, pressOnTheHead, nullptr);
    vdAt(760, strokeOnce, nullptr);
    vdAt(770, lookAtTheStrokedCharacter, nullptr);
    vdAt(900, openTheMenu, nullptr);
    vdAt(950, chooseExit, nullptr);
    vdAt(5000, endAnyway, nullptr);
    // A profile path of its own, so no other test's profile is read.
    std::string exe = "/tmp/perchkin-e2e-" + std::to_string(getpid()) + "/perchkin";
    std::vector<char> arg0(exe.begin(), exe.end());
    arg0.push_back(0);
    char* argv[] = {arg0.data(), nullptr};
    EXPECT_EQ(perchkinMain(1, argv), EXIT_NORMAL);
    EXPECT_EQ(stepsRun, 7);
    EXPECT_TRUE(exitedByMenu);
    EXPECT_EQ(hwndHost, NULLHANDLE);
    pmUseDisplay();
}

} // namespace
