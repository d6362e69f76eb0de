// Push buttons painted by the program: frame, default box, caption.
#include "settings/unilabel.h"
#include "text/unifont.h"

#include "../gpi/gpi_fixture.h"
#include "virtual_session.h"

#include <pm/dlg.h>
#include <pm/virtual.h>
#include <pm/win.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Paints a push button through drawUserButton into a memory presentation space and compares single
// pels with the system button colours. A test calls paint() with a set of state flags, gets the
// pels back as a copy and reads them through at(). paint() also refreshes rgbLight, rgbDark and
// rgbFace, so these hold zero until the first call. Row 0 is the bottom row, as usual in
// Presentation Manager.
class UserButton : public VirtualSession {
  protected:
    UserButton() : VirtualSession(640, 480) {}
    static constexpr LONG CX = 80, CY = 24;
    void SetUp() override {
        VirtualSession::SetUp();
        button = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, CX, CY, NULLHANDLE, HWND_TOP,
                                 1, nullptr, nullptr);
        // Set afresh for each test, because the name is a global and one test overwrites it.
        std::strcpy(uniFaceName, "DejaVu Sans");
    }
    void TearDown() override {
        WinDestroyWindow(button);
        VirtualSession::TearDown();
    }
    // The button's pels for the given state flags.
    std::vector<LONG> paint(ULONG state) {
        MemoryPS ps(CX, CY);
        // Puts the space in RGB mode, so that pels can be compared with RGB values such as
        // 0x000000.
        GpiCreateLogColorTable(ps.hps, 0, LCOLF_RGB, 0, 0, nullptr);
        USERBUTTON ub{button, ps.hps, state, 0};
        drawUserButton(&ub, STR_BTN_CANCEL);
        std::vector<LONG> v;
        for (LONG y = 0; y < CY; y++)
            for (LONG x = 0; x < CX; x++)
                v.push_back(ps.pel(x, y));
        rgbLight = GpiQueryRGBColor(ps.hps, 0, SYSCLR_BUTTONLIGHT);
        rgbDark = GpiQueryRGBColor(ps.hps, 0, SYSCLR_BUTTONDARK);
        rgbFace = GpiQueryRGBColor(ps.hps, 0, SYSCLR_BUTTONMIDDLE);
        return v;
    }
    static LONG at(const std::vector<LONG>& v, LONG x, LONG y) { return v[size_t(y * CX + x)]; }
    HWND button = NULLHANDLE;
    LONG rgbLight = 0, rgbDark = 0, rgbFace = 0;
};

TEST_F(UserButton, EdgesSwapAndTheCaptionMovesWhilePressed) {
    std::vector<LONG> up = paint(0);
    EXPECT_EQ(at(up, 0, CY / 2), rgbLight);
    EXPECT_EQ(at(up, CX / 2, CY - 1), rgbLight);
    EXPECT_EQ(at(up, CX - 1, CY / 2), rgbDark);
    EXPECT_EQ(at(up, CX / 2, 0), rgbDark);
    EXPECT_EQ(at(up, 1, 1), rgbFace); // no default box

    std::vector<LONG> down = paint(BDS_HILITED);
    EXPECT_EQ(at(down, 0, CY / 2), rgbDark);
    EXPECT_EQ(at(down, CX - 1, CY / 2), rgbLight);
    // Inside the frame, the pressed caption is the released one moved one
    // pel right and one pel down.
    bool ink = false;
    // The ranges keep both pels clear of the frame and of the ring inside it: down(3,2) is held
    // against up(2,3), and down(76,20) against up(75,21), while the ring's rows are 1 and 22.
    for (LONG y = 2; y < CY - 3; y++)
        for (LONG x = 3; x < CX - 3; x++) {
            EXPECT_EQ(at(down, x, y), at(up, x - 1, y + 1)) << x << "," << y;
            ink = ink || at(up, x, y) != rgbFace;
        }
    // Two blank faces would also match, so some pel must differ from the face colour.
    EXPECT_TRUE(ink);
}

TEST_F(UserButton, OnlyTheDefaultButtonGetsTheBlackBox) {
    std::vector<LONG> v = paint(BDS_DEFAULT);
    // The box is the ring one pel inside the frame: columns 1 and 78, rows 1 and 22.
    for (LONG x = 1; x <= CX - 2; x++) {
        EXPECT_EQ(at(v, x, 1), 0x000000) << x;
        EXPECT_EQ(at(v, x, CY - 2), 0x000000) << x;
    }
    for (LONG y = 1; y <= CY - 2; y++) {
        EXPECT_EQ(at(v, 1, y), 0x000000) << y;
        EXPECT_EQ(at(v, CX - 2, y), 0x000000) << y;
    }
    EXPECT_EQ(at(v, 2, 2), rgbFace);
}

TEST_F(UserButton, WithoutTheFaceOnlyTheFrameIsDrawn) {
    std::strcpy(uniFaceName, "No Such Face At All");
    std::vector<LONG> v = paint(0);
    // A caption drawn in some substitute font would show up here.
    for (LONG y = 1; y < CY - 1; y++)
        for (LONG x = 1; x < CX - 1; x++)
            EXPECT_EQ(at(v, x, y), rgbFace) << x << "," << y;
}

} // namespace
