// A picture made of pieces (a shaped window and the windows of its
// rectangles) on the real server: one X window shaped to the pieces, moved
// and repainted in single requests, with the mouse reaching the piece under it.
#include "backend_fixture.h"

#include <X11/extensions/shape.h>

#include <vector>

using namespace backendtest;

namespace {

// Three pieces in a row with gaps between them, as a mask scan would make.
constexpr RECTL kPieces[] = {{0, 0, 20, 30}, {30, 0, 50, 10}, {30, 20, 40, 30}};
constexpr LONG kColour[] = {CLR_RED, CLR_GREEN, CLR_BLUE};
constexpr unsigned long kRgb[] = {0xFF0000, 0x00FF00, 0x0000FF};
std::vector<HWND> pieces;
ULONG pieceClicked = 0;
int throughPiece = -1; // the piece that lets the mouse through, if any

MRESULT EXPENTRY pieceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        RECTL r;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &r);
        WinQueryWindowRect(hwnd, &r);
        WinFillRect(hps, &r, LONG(WinQueryWindowULong(hwnd, 0)));
        WinEndPaint(hps);
        return 0;
    }
    if (msg == WM_BUTTON1DOWN) pieceClicked = WinQueryWindowUShort(hwnd, QWS_ID) + 1;
    if (msg == WM_HITTEST)
        return MRFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID) == throughPiece ? HT_TRANSPARENT
                                                                               : HT_NORMAL);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Makes its pieces while it is created, with its own owner.
MRESULT EXPENTRY makerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) {
        HWND owner = WinQueryWindow(hwnd, QW_OWNER);
        for (ULONG i = 0; i < 3; ++i) {
            const RECTL& r = kPieces[i];
            HWND p = WinCreateWindow(HWND_DESKTOP, "Piece", "", 0, r.xLeft, r.yBottom, r.xRight - r.xLeft,
                                     r.yTop - r.yBottom, owner, HWND_TOP, i, nullptr, nullptr);
            WinSetWindowULong(p, 0, ULONG(kColour[i]));
            pieces.push_back(p);
        }
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class X11Picture : public X11Backend {
  protected:
    void SetUp() override {
        X11Backend::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        pieces.clear();
        ASSERT_TRUE(WinRegisterClass(hab, "Piece", pieceProc, CS_SYNCPAINT | CS_HITTEST, 4));
        ASSERT_TRUE(WinRegisterClass(hab, "Maker", makerProc, 0, 0));
        owner = WinCreateWindow(HWND_DESKTOP, "Pump", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
        maker = WinCreateWindow(HWND_DESKTOP, "Maker", "", 0, 0, 0, 0, 0, owner, HWND_TOP, 0, nullptr, nullptr);
        ASSERT_EQ(pieces.size(), 3u);
        ASSERT_TRUE(desk->activate(termA));
    }
    // All pieces to (x, y) from the picture's lower-left corner, in one call.
    void place(LONG x, LONG y, ULONG fl = SWP_MOVE | SWP_SHOW | SWP_ZORDER) {
        SWP swp[3] = {};
        for (int i = 0; i < 3; ++i)
            swp[i] = SWP{fl, kPieces[i].yTop - kPieces[i].yBottom, kPieces[i].xRight - kPieces[i].xLeft,
                         y + kPieces[i].yBottom, x + kPieces[i].xLeft, HWND_TOP, pieces[size_t(i)], 0, 0};
        ASSERT_TRUE(WinSetMultWindowPos(hab, swp, 3));
    }
    // The mapped unmanaged windows on the root that meet the area where the
    // pieces go (the window manager keeps small windows of its own elsewhere).
    std::vector<Window> shown(Window term = termA) {
        std::vector<Window> out;
        Window r, parent, *kids = nullptr;
        unsigned n = 0;
        XDesktop::Rect f = desk->frameOf(term);
        int left = int(f.x), top = desk->height - int(f.y + f.cy) - 40;
        XQueryTree(desk->dpy, DefaultRootWindow(desk->dpy), &r, &parent, &kids, &n);
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(desk->dpy, kids[i], &a) && a.override_redirect &&
                a.map_state == IsViewable && a.x < left + 200 && a.x + a.width > left &&
                a.y < top + 120 && a.y + a.height > top)
                out.push_back(kids[i]);
        }
        if (kids) XFree(kids);
        return out;
    }
    // How many pixels the window's shape lets through (the server keeps the
    // shape as bands of its own making).
    long shapeArea(Window w, int kind = ShapeBounding) {
        int count = 0, ordering = 0;
        XRectangle* rects = XShapeGetRectangles(desk->dpy, w, kind, &count, &ordering);
        long area = 0;
        for (int i = 0; i < count; ++i) area += long(rects[i].width) * rects[i].height;
        if (rects) XFree(rects);
        return area;
    }
    // Reads what the window manager and we have said to the test's own
    // connection; counts the root's notices about `w`.
    int configureNotices(Window w) {
        int n = 0;
        while (XPending(desk->dpy)) {
            XEvent ev;
            XNextEvent(desk->dpy, &ev);
            if (ev.type == ConfigureNotify && ev.xconfigure.window == w) ++n;
        }
        return n;
    }
    HWND owner = NULLHANDLE, maker = NULLHANDLE;
};

TEST_F(X11Picture, IsOneXWindowShapedToItsPieces) {
    XDesktop::Rect f = desk->frameOf(termA);
    LONG x = LONG(f.x + 40), y = LONG(f.y + f.cy - 60);
    place(x, y);
    ASSERT_TRUE(pumpUntil([&] { return desk->pixel(int(x + 5), int(y + 5)) == kRgb[0]; }));
    std::vector<Window> ours = shown();
    ASSERT_EQ(ours.size(), 1u) << "the pieces are windows of their own";
    EXPECT_EQ(shapeArea(ours[0]), 20 * 30 + 20 * 10 + 10 * 10) << "shaped to the three pieces";
    for (int i = 0; i < 3; ++i) {
        const RECTL& r = kPieces[i];
        EXPECT_TRUE(pumpUntil([&] {
            return desk->pixel(int(x + r.xLeft + 2), int(y + r.yBottom + 2)) == kRgb[i];
        })) << "piece " << i;
    }
    // Between the pieces the window below shows through.
    unsigned long gap = desk->pixel(int(x + 25), int(y + 15));
    for (unsigned long c : kRgb) EXPECT_NE(gap, c);
    // The mouse reaches the piece under it, and nothing in a gap.
    for (int i : {2, 0, 1}) {
        pieceClicked = 0;
        const RECTL& r = kPieces[i];
        desk->run({"xdotool", "mousemove", std::to_string(x + r.xLeft + 3),
                   std::to_string(desk->height - 1 - (y + r.yBottom + 3)), "click", "1"});
        EXPECT_TRUE(pumpUntil([&] { return pieceClicked == ULONG(i + 1); })) << "piece " << i;
    }
}

TEST_F(X11Picture, MovesAndRepaintsInSingleRequests) {
    XDesktop::Rect f = desk->frameOf(termA);
    LONG x = LONG(f.x + 40), y = LONG(f.y + f.cy - 60);
    place(x, y);
    ASSERT_TRUE(pumpUntil([&] { return desk->pixel(int(x + 5), int(y + 5)) == kRgb[0]; }));
    std::vector<Window> ours = shown();
    ASSERT_EQ(ours.size(), 1u);
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        configureNotices(ours[0]);
        pm::X11Stats before = pm::x11Stats();
        place(x + 10 * step, y - 5 * step);
        pm::X11Stats after = pm::x11Stats();
        EXPECT_LE(after.requests - before.requests, 4u) << "requests for one move";
        EXPECT_EQ(after.roundTrips, before.roundTrips);
        ASSERT_TRUE(pumpUntil([&] { return desk->pixel(int(x + 10 * step + 5), int(y - 5 * step + 5)) == kRgb[0]; }));
        XSync(desk->dpy, False);
        EXPECT_LE(configureNotices(ours[0]), 4) << "notices echoed for one move";
    }
    // A new face: two pieces repaint, and the change reaches the server as
    // one image when the loop waits.
    WinSetWindowULong(pieces[0], 0, ULONG(CLR_YELLOW));
    WinSetWindowULong(pieces[2], 0, ULONG(CLR_YELLOW));
    pm::X11Stats before = pm::x11Stats();
    WinInvalidateRect(pieces[0], nullptr, FALSE);
    WinInvalidateRect(pieces[2], nullptr, FALSE);
    LONG px = x + 30, py = y - 15;
    EXPECT_TRUE(pumpUntil([&] { return desk->pixel(int(px + kPieces[2].xLeft + 2), int(py + kPieces[2].yBottom + 2)) == 0xFFFF00; }));
    EXPECT_LE(pm::x11Stats().requests - before.requests, 2u) << "requests for a repaint of two pieces";
    EXPECT_EQ(desk->pixel(int(px + 2), int(py + 2)), 0xFFFF00u);
}

TEST_F(X11Picture, HidingAPieceReshapesAndHidingAllUnmaps) {
    XDesktop::Rect f = desk->frameOf(termA);
    LONG x = LONG(f.x + 40), y = LONG(f.y + f.cy - 60);
    place(x, y);
    ASSERT_TRUE(pumpUntil([&] { return desk->pixel(int(x + 5), int(y + 5)) == kRgb[0]; }));
    std::vector<Window> ours = shown();
    ASSERT_EQ(ours.size(), 1u);
    WinShowWindow(pieces[1], FALSE);
    EXPECT_TRUE(pumpUntil([&] { return desk->pixel(int(x + 32), int(y + 2)) != kRgb[1]; }));
    EXPECT_EQ(desk->pixel(int(x + 32), int(y + 22)), kRgb[2]) << "the other pieces stay";
    EXPECT_EQ(shapeArea(ours[0]), 20 * 30 + 10 * 10);
    place(x, y, SWP_HIDE);
    EXPECT_TRUE(pumpUntil([&] { return shown().empty(); }));
    WinDestroyWindow(maker);
    EXPECT_TRUE(pumpUntil([&] { return shown().empty(); }));
}

// The middle piece answers HT_TRANSPARENT, as the character's legs do: it is
// drawn, but left out of the input shape, so the window under it gets the
// press.
class X11PictureMouseThrough : public X11Picture {
  protected:
    void SetUp() override {
        throughPiece = 1;
        X11Picture::SetUp();
    }
    void TearDown() override {
        throughPiece = -1;
        X11Picture::TearDown();
    }
};

TEST_F(X11PictureMouseThrough, LeavesThePieceOutOfTheInputShapeAndTheWindowBelowGetsThePress) {
    // Over beta, while alpha is the active window.
    XDesktop::Rect f = desk->frameOf(termB);
    LONG x = LONG(f.x + 40), y = LONG(f.y + f.cy - 80);
    place(x, y);
    ASSERT_TRUE(pumpUntil([&] { return desk->pixel(int(x + 32), int(y + 2)) == kRgb[1]; }))
        << "the piece is drawn";
    std::vector<Window> ours = shown(termB);
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(shapeArea(ours[0]), 20 * 30 + 20 * 10 + 10 * 10);
    EXPECT_EQ(shapeArea(ours[0], ShapeInput), 20 * 30 + 10 * 10) << "input shape without piece 1";
    ASSERT_TRUE(desk->activate(termA));
    pieceClicked = 0;
    desk->run({"xdotool", "mousemove", std::to_string(x + 35), std::to_string(desk->height - 1 - (y + 3)),
               "click", "1"});
    EXPECT_TRUE(pumpUntil([&] { return desk->activeClient() == termB; }))
        << "the press went to the terminal under the piece";
    EXPECT_EQ(pieceClicked, 0u);
    // The other pieces still take the mouse, and a move keeps the input shape.
    place(x + 10, y);
    desk->run({"xdotool", "mousemove", std::to_string(x + 10 + 3), std::to_string(desk->height - 1 - (y + 3)),
               "click", "1"});
    EXPECT_TRUE(pumpUntil([&] { return pieceClicked == 1u; }));
    EXPECT_EQ(shapeArea(ours[0], ShapeInput), 20 * 30 + 10 * 10);
}

} // namespace
