// The shaped window: its pieces follow every position change in one
// transaction, it never shows itself, it repaints only the pieces a change
// touches, and it passes the mouse on to its owner.
#include "shape_fixture.h"

#include <set>

using namespace shapetest;

namespace {

// Two blocks side by side: pieces {2,2,6,8} and {10,2,16,8}.
const std::vector<Picture::Fill> twoBlocks = {
    {{2, 2, 6, 8}, 0xFF0000},
    {{10, 2, 16, 8}, 0x0000FF},
};

// Drives a shape window through messages and position calls and checks the effect on its pieces,
// the desktop pixels and the owner's log. SetUp draws the picture before it creates the window,
// because the rectangles are taken from the picture during creation; tests then reach the pieces
// through info() and aRegion. Tests built directly on ShapeFixture make their own picture and
// window. A picture pixel (x, y) appears on the desktop at the window's position plus (x, y), and
// the pixel checks below rest on that sum.
class ShapeWindow : public ShapeFixture {
  protected:
    HWND shape = NULLHANDLE;
    void SetUp() override {
        ShapeFixture::SetUp();
        pic.make(20, 10, twoBlocks);
        shape = makeShape(pic.hps, 20, 10);
        ASSERT_NE(shape, NULLHANDLE);
        // Guards piece(0) and piece(1), which index the array unchecked.
        ASSERT_EQ(info(shape)->cRegion, 2u);
    }
    HWND piece(ULONG i) { return info(shape)->aRegion[i].hwnd; }
    SWP pos(HWND hwnd) {
        SWP swp;
        WinQueryWindowPos(hwnd, &swp);
        return swp;
    }
};

TEST_F(ShapeWindow, PiecesAreMadeHiddenAtTheCreationPlaceWithTheirRectangles) {
    PSHAPEINFO p = info(shape);
    EXPECT_EQ(p->aRegion[0].rcl.xLeft, 2);
    EXPECT_EQ(p->aRegion[1].rcl.xLeft, 10);
    for (ULONG i = 0; i < 2; ++i) {
        SWP swp = pos(piece(i));
        EXPECT_EQ(swp.x, p->aRegion[i].rcl.xLeft);
        EXPECT_EQ(swp.y, 2);
        EXPECT_EQ(swp.cy, 6);
        EXPECT_FALSE(WinIsWindowVisible(piece(i)));
        // The pieces belong to the shape window's owner, not to the shape window, and are children
        // of the desktop; their positions are therefore desktop coordinates.
        EXPECT_EQ(WinQueryWindow(piece(i), QW_OWNER), hwndOwner);
        EXPECT_EQ(WinQueryWindow(piece(i), QW_PARENT), HWND_DESKTOP);
        EXPECT_EQ(WinQueryWindowUShort(piece(i), QWS_ID), i);
    }
}

TEST_F(ShapeWindow, SizeIsAlwaysThePictureSizeAndPiecesKeepTheirs) {
    // 500 by 3 is ignored in favour of the picture's 20 by 10, while the move takes effect: the
    // right piece lands at 100 + 10 = 110 and 200 + 2 = 202.
    ASSERT_TRUE(WinSetWindowPos(shape, HWND_TOP, 100, 200, 500, 3, SWP_SIZE | SWP_MOVE));
    SWP swp = pos(shape);
    EXPECT_EQ(swp.cx, 20);
    EXPECT_EQ(swp.cy, 10);
    EXPECT_EQ(pos(piece(0)).cx, 4);
    EXPECT_EQ(pos(piece(0)).cy, 6);
    EXPECT_EQ(pos(piece(1)).cx, 6);
    EXPECT_EQ(pos(piece(1)).x, 110);
    EXPECT_EQ(pos(piece(1)).y, 202);
}

TEST_F(ShapeWindow, ShowReachesThePiecesInOneTransactionButNeverTheShapeWindow) {
    // Forgets the batches recorded so far, so that the counts below belong to this one call.
    vdResetRecord();
    ASSERT_TRUE(WinSetWindowPos(shape, HWND_TOP, 100, 200, 0, 0,
                                SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER));
    EXPECT_FALSE(WinIsWindowVisible(shape));
    EXPECT_TRUE(WinIsWindowVisible(piece(0)));
    EXPECT_TRUE(WinIsWindowVisible(piece(1)));
    EXPECT_EQ(vdBatchCount(), 1u);
    EXPECT_EQ(vdLastBatchSize(), 2u);
    // The pieces painted themselves from the picture; the gap between them is desktop.
    EXPECT_EQ(vdQueryPixel(102, 202), 0xFF0000u);
    // Picture pixel (15,7), the last one inside {10,2,16,8}, as the right and top edges are
    // exclusive.
    EXPECT_EQ(vdQueryPixel(115, 207), 0x0000FFu);
    EXPECT_NE(vdQueryPixel(108, 205), 0xFF0000u);
    EXPECT_NE(vdQueryPixel(108, 205), 0x0000FFu);
    // Picture pixel (1,1) has the key colour and lies in no piece, so it must not be painted.
    EXPECT_NE(vdQueryPixel(101, 201), 0x101010u);
}

TEST_F(ShapeWindow, HideKeepsThePlaceForTheNextShow) {
    WinSetWindowPos(shape, HWND_TOP, 100, 200, 0, 0, SWP_MOVE | SWP_SHOW);
    ASSERT_TRUE(WinSetWindowPos(shape, NULLHANDLE, 0, 0, 0, 0, SWP_HIDE));
    EXPECT_FALSE(WinIsWindowVisible(piece(0)));
    EXPECT_FALSE(WinIsWindowVisible(piece(1)));
    EXPECT_EQ(info(shape)->x, 100);
    // This call carries no position, so the pieces can return to their places only from what the
    // window remembered.
    WinShowWindow(shape, TRUE);
    EXPECT_TRUE(WinIsWindowVisible(piece(1)));
    EXPECT_FALSE(WinIsWindowVisible(shape));
    EXPECT_EQ(pos(piece(1)).x, 110);
    EXPECT_EQ(pos(piece(1)).y, 202);
    EXPECT_EQ(vdQueryPixel(112, 204), 0x0000FFu);
}

TEST_F(ShapeWindow, UpdateRepaintsOnlyPiecesThatMeetTheRectangle) {
    WinSetWindowPos(shape, HWND_TOP, 100, 200, 0, 0, SWP_MOVE | SWP_SHOW);
    // Draw both blocks green; {0,0,10,10} only touches the right block's edge.
    pic.paint({{{2, 2, 6, 8}, 0x00FF00}, {{10, 2, 16, 8}, 0x00FF00}}, false);
    // pic.paint changes only the picture in memory, so the screen stays old until SHPM_UPDATE. The
    // rectangle ends at column 10, which is exclusive, and the right block begins there: they
    // share an edge but no pixel.
    RECTL left{0, 0, 10, 10};
    EXPECT_EQ(LONGFROMMR(WinSendMsg(shape, SHPM_UPDATE, &left, 0)), 0u);
    EXPECT_EQ(vdQueryPixel(103, 203), 0x00FF00u);
    // Picture pixel (10,3), in the right block's first column, must still be blue.
    EXPECT_EQ(vdQueryPixel(110, 203), 0x0000FFu);
    // NULL stands for the whole picture.
    WinSendMsg(shape, SHPM_UPDATE, nullptr, 0);
    EXPECT_EQ(vdQueryPixel(110, 203), 0x00FF00u);
}

TEST_F(ShapeWindow, QueryDialogCodeIsStatic) {
    EXPECT_EQ(LONGFROMMR(WinSendMsg(shape, WM_QUERYDLGCODE, 0, 0)), ULONG(DLGC_STATIC));
}

TEST_F(ShapeWindow, MouseMessagesReachTheOwnerUnchangedAndItsAnswerComesBack) {
    // The forwarded set, as published; everything else in these ranges stays.
    std::set<ULONG> forwarded;
    for (ULONG m = 0x0070; m <= 0x007B; ++m)
        forwarded.insert(m);
    for (ULONG m : {0x0413u, 0x0416u, 0x0419u})
        forwarded.insert(m);
    for (ULONG m = 0x0420; m <= 0x0428; ++m)
        forwarded.insert(m);
    // A distinctive answer, so that a default result of 0 cannot pass for the owner's.
    ownerAnswer() = MRFROMLONG(0x5A5A);
    // A piece and the shape window itself both have to pass messages on.
    for (HWND target : {piece(1), shape}) {
        for (ULONG m = 0x0070; m <= 0x0430; ++m) {
            // The sweep covers 0x0070 to 0x007B and 0x0410 to 0x0430 and leaves out the numbers
            // between.
            if (m > 0x007B && m < 0x0410) continue;
            ownerLog().clear();
            MPARAM mp1 = MPFROM2SHORT(3, 4), mp2 = MPFROM2SHORT(HT_NORMAL, KC_NONE);
            MRESULT r = WinSendMsg(target, m, mp1, mp2);
            if (forwarded.count(m)) {
                // Stops the test on a missing message, as the next lines read entry 0.
                ASSERT_EQ(ownerLog().size(), 1u) << std::hex << m;
                EXPECT_EQ(ownerLog()[0].msg, m);
                EXPECT_EQ(ownerLog()[0].mp1, mp1);
                EXPECT_EQ(ownerLog()[0].mp2, mp2);
                EXPECT_EQ(r, ownerAnswer()) << std::hex << m;
            } else {
                EXPECT_TRUE(ownerLog().empty())
                    << "message 0x" << std::hex << m << " reached the owner";
            }
        }
    }
}

TEST_F(ShapeWindow, APressOnAPieceArrivesAtTheOwnerInThePieceCoordinates) {
    WinSetWindowPos(shape, HWND_TOP, 100, 200, 0, 0, SWP_MOVE | SWP_SHOW);
    ownerLog().clear();
    // (112,205) lies in the right piece, whose corner is at (110,202), which gives the (2,3)
    // expected below.
    vdMovePointer(112, 205);
    vdPressButton(1);
    vdPressButton(2); // a chord: not passed on
    vdReleaseButton(2);
    vdReleaseButton(1);
    // The input waits in the queue until messages are dispatched, so the log is read only
    // afterwards.
    vdRunUntilIdle();
    std::vector<ULONG> seen;
    for (const Received& r : ownerLog())
        seen.push_back(r.msg);
    EXPECT_NE(std::find(seen.begin(), seen.end(), ULONG(WM_BUTTON1DOWN)), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), ULONG(WM_BUTTON2DOWN)), seen.end());
    EXPECT_EQ(std::find(seen.begin(), seen.end(), ULONG(WM_CHORD)), seen.end());
    for (const Received& r : ownerLog())
        if (r.msg == WM_BUTTON1DOWN) {
            EXPECT_EQ(SHORT1FROMMP(r.mp1), 2); // relative to the piece at (110, 202)
            EXPECT_EQ(SHORT2FROMMP(r.mp1), 3);
        }
}

// The bottom rows let the mouse through (the character's legs over the window
// it sits on): a block that reaches across the line is cut there, the part
// below passes presses and motion to the window under it, the part above and
// the blocks wholly above take them as before.
TEST_F(ShapeFixture, PiecesBelowTheLineLetTheMouseThroughToTheWindowUnderThem) {
    // Left block across the line at row 5, right block wholly above it, a
    // third wholly below.
    pic.make(20, 10, {{{2, 2, 6, 8}, 0xFF0000}, {{10, 6, 16, 9}, 0x0000FF}, {{10, 0, 16, 3}, 0x00FF00}});
    // The last argument puts rows 0 to 4 below the line.
    HWND shape = makeShape(pic.hps, 20, 10, 0, 5);
    ASSERT_NE(shape, NULLHANDLE);
    std::vector<std::pair<RECTL, bool>> pieces; // rectangle, lets the mouse through
    PSHAPEINFO p = info(shape);
    for (ULONG i = 0; i < p->cRegion; ++i) {
        MRESULT hit = WinSendMsg(p->aRegion[i].hwnd, WM_HITTEST, MPFROM2SHORT(0, 0), 0);
        // HT_TRANSPARENT is negative, while SHORT1FROMMR yields an unsigned value; without the
        // cast to SHORT the comparison would fail for a transparent piece.
        pieces.push_back({p->aRegion[i].rcl, SHORT(SHORT1FROMMR(hit)) == HT_TRANSPARENT});
    }
    // Finds a rectangle wherever it stands in the list, so the order of the cut pieces is left
    // open.
    auto has = [&](RECTL r, bool through) {
        for (auto& [rcl, t] : pieces)
            if (rcl.xLeft == r.xLeft && rcl.yBottom == r.yBottom && rcl.xRight == r.xRight &&
                rcl.yTop == r.yTop && t == through)
                return true;
        return false;
    };
    // Three blocks give four pieces, because {2,2,6,8} is cut at row 5 into {2,2,6,5} and
    // {2,5,6,8}.
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_TRUE(has({2, 2, 6, 5}, true));
    EXPECT_TRUE(has({2, 5, 6, 8}, false));
    EXPECT_TRUE(has({10, 6, 16, 9}, false));
    EXPECT_TRUE(has({10, 0, 16, 3}, true));

    // Covers 90 to 189 across and 190 to 289 up, the whole area of the shape window, and is made
    // first so that SWP_ZORDER puts the shape above it.
    ULONG below = vdCreateForeign("below", 90, 190, 100, 100);
    ASSERT_TRUE(WinSetWindowPos(shape, HWND_TOP, 100, 200, 0, 0, SWP_MOVE | SWP_SHOW | SWP_ZORDER));
    EXPECT_EQ(vdQueryPixel(103, 203), 0xFF0000u) << "drawn as before";
    EXPECT_EQ(vdQueryPixel(112, 201), 0x00FF00u);
    struct Case {
        LONG x, y;
        bool reaches; // the owner hears of the press
    } cases[] = {{103, 203, false}, {112, 201, false}, {103, 206, true}, {112, 207, true}};
    // In picture terms the points are (3,3) and (12,1), below row 5, and (3,6) and (12,7), above
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        ownerLog().clear();
        vdMovePointer(c.x, c.y);
        vdPressButton(1);
        vdReleaseButton(1);
        vdRunUntilIdle();
        bool pressed = false, moved = false;
        for (const Received& r : ownerLog()) {
            pressed |= r.msg == WM_BUTTON1DOWN;
            moved |= r.msg == WM_MOUSEMOVE;
        }
        EXPECT_EQ(pressed, c.reaches);
        EXPECT_EQ(moved, c.reaches);
    }
    vdDestroyForeign(below);
}

TEST_F(ShapeWindow, DestroyingTheShapeWindowDestroysItsPieces) {
    // Read beforehand, since info() needs a living window.
    HWND a = piece(0), b = piece(1);
    ASSERT_TRUE(WinDestroyWindow(shape));
    EXPECT_FALSE(WinIsWindow(hab, a));
    EXPECT_FALSE(WinIsWindow(hab, b));
}

// Counts the piece windows made after the test's own registration.
int spyCreates = 0;
// Passes everything on to the real procedure, so a piece made through the spy behaves as usual.
MRESULT EXPENTRY spyRegionProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) ++spyCreates;
    return ShapeWinRegionProc(hwnd, msg, mp1, mp2);
}

TEST_F(ShapeFixture, TwoShapedWindowsRegisterThePieceClassOnce) {
    pic.make(20, 10, twoBlocks);
    HWND first = makeShape(pic.hps, 20, 10, 0);
    ASSERT_NE(first, NULLHANDLE);
    EXPECT_TRUE(fRegionClass);
    // Were the second window to register the class again, the spy would miss its pieces.
    ASSERT_TRUE(WinRegisterClass(hab, "ShapeWinRegion", spyRegionProc, CS_SYNCPAINT, 4));
    spyCreates = 0;
    HWND second = makeShape(pic.hps, 20, 10, 1);
    ASSERT_NE(second, NULLHANDLE);
    EXPECT_EQ(spyCreates, 2);
}

TEST_F(ShapeFixture, CreationFailsWithoutARecordOrWithoutAPicture) {
    pic.make(20, 10, twoBlocks);
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, "ShapeWin", "", 0, 0, 0, 0, 0, hwndOwner, HWND_TOP, 0,
                              nullptr, nullptr),
              NULLHANDLE);
    // This record and the next each lack just one of the two presentation spaces, so one check
    // cannot cover for the other.
    SHAPEWIN noMask{20, 10, NULLHANDLE, pic.hps, 0};
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, "ShapeWin", "", 0, 0, 0, 0, 0, hwndOwner, HWND_TOP, 0,
                              &noMask, nullptr),
              NULLHANDLE);
    SHAPEWIN noDraw{20, 10, pic.hps, NULLHANDLE, 0};
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, "ShapeWin", "", 0, 0, 0, 0, 0, hwndOwner, HWND_TOP, 0,
                              &noDraw, nullptr),
              NULLHANDLE);
}

TEST_F(ShapeFixture, APictureOfOneColourMakesAWindowWithoutPieces) {
    // No fills leave only the key colour, so there is nothing to cut out.
    pic.make(20, 10, {});
    HWND shape = makeShape(pic.hps, 20, 10);
    ASSERT_NE(shape, NULLHANDLE);
    EXPECT_EQ(info(shape)->cRegion, 0u);
    EXPECT_EQ(info(shape)->aRegion, nullptr);
    vdResetRecord();
    ASSERT_TRUE(WinSetWindowPos(shape, HWND_TOP, 10, 10, 99, 99, SWP_MOVE | SWP_SIZE | SWP_SHOW));
    SWP swp;
    WinQueryWindowPos(shape, &swp);
    EXPECT_EQ(swp.cx, 20);
    EXPECT_FALSE(WinIsWindowVisible(shape));
    EXPECT_EQ(vdBatchCount(), 0u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(shape, SHPM_UPDATE, nullptr, 0)), 0u);
    // Both calls answer -1 when there are no pieces to work on.
    EXPECT_EQ(ShpAdjustRegion(info(shape), &swp), -1);
    EXPECT_EQ(ShpOpenRegion(info(shape)), -1);
}

TEST_F(ShapeFixture, FarPositionsDoNotWrapAround) {
    // Kept in 32 bits: a place beyond 32767 stays where it was put.
    pic.make(20, 10, twoBlocks);
    HWND shape = makeShape(pic.hps, 20, 10);
    // Kept in 16 bits, 40000 would turn into -25536. The piece adds its rectangle's corner (2,2),
    // giving 40002 and -39998.
    WinSetWindowPos(shape, HWND_TOP, 40000, -40000, 0, 0, SWP_MOVE);
    SWP swp;
    WinQueryWindowPos(info(shape)->aRegion[0].hwnd, &swp);
    EXPECT_EQ(swp.x, 40002);
    EXPECT_EQ(swp.y, -39998);
}

} // namespace
