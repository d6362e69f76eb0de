// A virtual desktop with the "ShapeWin" class, an owner window that records
// what reaches it, and small pictures drawn from rectangles.
#pragma once

#include "shapewin/shapewin.h"
#include "tests/support/program_state.h"
#include "virtual_session.h"

#include <pm/gpi.h>
#include <pm/virtual.h>
#include <pm/win.h>

#include <gtest/gtest.h>

#include <vector>

namespace shapetest {

// paint() lays this colour down first. The bottom left pixel has to keep it, since the mask scan
// takes its transparent colour from there; a fill over (0,0) would turn the picture inside out.
constexpr LONG KEY = 0x101010;

struct Received {
    ULONG msg;
    MPARAM mp1, mp2;
};

inline std::vector<Received>& ownerLog() {
    static std::vector<Received> log;
    return log;
}
inline MRESULT& ownerAnswer() {
    static MRESULT answer = 0;
    return answer;
}

// Logged input is answered with ownerAnswer() and not by the default procedure, which lets a test
// recognise the owner's answer when it comes back through a piece.
inline MRESULT EXPENTRY ownerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg >= WM_MOUSEFIRST && msg < WM_USER) {
        ownerLog().push_back({msg, mp1, mp2});
        if (msg != WM_PAINT && msg != WM_TIMER) return ownerAnswer();
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A picture in a memory presentation space: key colour everywhere, then the
// given rectangles in their colours.
struct Picture {
    HDC hdc = NULLHANDLE;
    HPS hps = NULLHANDLE;
    HBITMAP hbm = NULLHANDLE;
    LONG cx = 0, cy = 0;

    struct Fill {
        RECTL rcl;
        LONG color;
    };

    // The order matters: the presentation space is associated with the memory device context, the
    // bitmap is made for that space, and paint() can draw only once the bitmap is selected. Call
    // release() before making a second picture, as the handles are overwritten.
    void make(LONG width, LONG height, const std::vector<Fill>& fills) {
        cx = width;
        cy = height;
        hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        SIZEL size{0, 0};
        hps = GpiCreatePS(0, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
        BITMAPINFOHEADER2 bmp{};
        bmp.cbFix = sizeof bmp;
        bmp.cx = ULONG(cx);
        bmp.cy = ULONG(cy);
        bmp.cPlanes = 1;
        bmp.cBitCount = 24;
        hbm = GpiCreateBitmap(hps, &bmp, 0, nullptr, nullptr);
        GpiSetBitmap(hps, hbm);
        paint(fills);
    }
    // Later fills cover earlier ones, and the right and top edges are left out: {2,2,6,8} colours
    // 4 by 6 pels. Without background the old pixels stay around the new fills.
    void paint(const std::vector<Fill>& fills, bool background = true) {
        if (background) {
            RECTL all{0, 0, cx, cy};
            WinFillRect(hps, &all, KEY);
        }
        for (const Fill& f : fills)
            WinFillRect(hps, &f.rcl, f.color);
    }
    // Deselects the bitmap first, because one that is still selected cannot be deleted. Cleared
    // handles turn a second call, or a call before make(), into nothing.
    void release() {
        if (hps) GpiSetBitmap(hps, NULLHANDLE);
        if (hbm) GpiDeleteBitmap(hbm);
        if (hps) GpiDestroyPS(hps);
        if (hdc) DevCloseDC(hdc);
        hdc = hps = hbm = NULLHANDLE;
    }
};

class ShapeFixture : public VirtualSession {
  protected:
    ShapeFixture() : VirtualSession(800, 600) {}
    HWND hwndOwner = NULLHANDLE;
    Picture pic;

    void SetUp() override {
        VirtualSession::SetUp();
        resetProgramState(); // a new session has no classes of its own yet
        ASSERT_TRUE(WinRegisterClass(hab, "ShapeWin", ShapeWinProc, 0, 4));
        ASSERT_TRUE(WinRegisterClass(hab, "Owner", ownerProc, 0, 4));
        hwndOwner = WinCreateWindow(HWND_DESKTOP, "Owner", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP,
                                    0, nullptr, nullptr);
        ownerLog().clear();
        ownerAnswer() = 0;
    }
    void TearDown() override {
        WinDestroyWindow(hwndOwner);
        VirtualSession::TearDown();
        // Comes last, because the shape windows draw from this picture's presentation space.
        pic.release();
    }

    // Uses one presentation space both as the mask and as the source of the drawing. Sizes are
    // narrowed to SHORT, so they must not exceed 32767. Gives NULLHANDLE when the window refuses
    // its creation.
    HWND makeShape(HPS hps, LONG cx, LONG cy, ULONG id = 0, SHORT cyThrough = 0) {
        SHAPEWIN rec{SHORT(cx), SHORT(cy), hps, hps, cyThrough};
        return WinCreateWindow(HWND_DESKTOP, "ShapeWin", "", 0, 0, 0, 0, 0, hwndOwner, HWND_TOP, id,
                               &rec, nullptr);
    }
    // The pointer sits at offset 0 of the window's extra bytes, so the window must still exist.
    static PSHAPEINFO info(HWND shape) {
        return static_cast<PSHAPEINFO>(WinQueryWindowPtr(shape, 0));
    }
};

} // namespace shapetest
