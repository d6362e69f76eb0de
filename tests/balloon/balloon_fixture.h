// The balloon canvas with stand-in windows for the balloon and the character
// that record what the balloon code asks of them, and a test language.
#pragma once

#include "app/host.h"
#include "balloon/balloon.h"
#include "l10n/langchoice.h"
#include "settings/profile.h"
#include "shapewin/shapewin.h"
#include "tests/gpi/gpi_fixture.h"
#include "tests/l10n/langdir.h"
#include "text/unifont.h"
#include "text/unitext.h"
#include "tests/support/program_state.h"
#include "virtual_session.h"

#include <pm/virtual.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// What the stand-in windows received.
struct Received {
    HWND hwnd;
    ULONG msg;
    ULONG fl;   // SWP flags for WM_ADJUSTWINDOWPOS
    LONG x, y;  // position for WM_ADJUSTWINDOWPOS
    RECTL rcl;  // the rectangle of SHPM_UPDATE
    bool whole; // SHPM_UPDATE without a rectangle
};
inline std::vector<Received> received;

inline MRESULT EXPENTRY recordProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == SHPM_UPDATE) {
        Received r{hwnd, msg, 0, 0, 0, {}, mp1 == nullptr};
        if (mp1) r.rcl = *static_cast<PRECTL>(PVOIDFROMMP(mp1));
        received.push_back(r);
        return 0;
    }
    if (msg == WM_ADJUSTWINDOWPOS) {
        PSWP swp = static_cast<PSWP>(PVOIDFROMMP(mp1));
        received.push_back({hwnd, msg, swp->fl, swp->x, swp->y, {}, false});
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The known face: DejaVu Sans at the balloon's 13 pels draws "a" 8 pels
// wide, "i" and the space 4, "f" 5, "m" 13, and lines 15 apart.
#define KNOWN_FACE "DejaVu Sans"

class BalloonFixture : public VirtualSession {
  protected:
    BalloonFixture() : VirtualSession(SCREEN_CX, SCREEN_CY) {}
    static constexpr LONG SCREEN_CX = 1024, SCREEN_CY = 768;
    LangDir dir;

    void SetUp() override {
        VirtualSession::SetUp();
        WinRegisterClass(hab, "BalloonStandIn", recordProc, 0, 0);
        hwndBalloon = WinCreateWindow(HWND_DESKTOP, "BalloonStandIn", "", 0, 0, 0, BALLOON_CX,
                                      BALLOON_CY, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
        hwndCharacter = WinCreateWindow(HWND_DESKTOP, "BalloonStandIn", "", 0, 0, 0, 64, 120,
                                        NULLHANDLE, HWND_TOP, 2, nullptr, nullptr);
        ASSERT_TRUE(hwndBalloon && hwndCharacter);
        resetProgramState();
        ASSERT_TRUE(balloonCreate(hab));
        received.clear();
    }
    void TearDown() override {
        balloonDestroy();
        WinDestroyWindow(hwndBalloon);
        WinDestroyWindow(hwndCharacter);
        hwndBalloon = hwndCharacter = NULLHANDLE;
        resetProgramState();
        VirtualSession::TearDown();
    }

    // A current language "tt" with these lines, drawn in face.
    void useLanguage(const std::string& lines, const char* face = KNOWN_FACE) {
        dir.write("tt.txt", lines);
        langLoad(dir.dir().c_str(), "tt", 0, nullptr);
        std::strcpy(uniFaceName, face);
    }

    // Writes text as a print does, without the repaint.
    static void write(const std::string& text) {
        ULONG saved = 0;
        fBalloonUni = uniSelectFont(hpsBalloon, KNOWN_FACE, BALLOON_FONT_SIZE, &saved);
        ASSERT_TRUE(fBalloonUni);
        cyBalloonLine = uniLineHeight(hpsBalloon);
        balloonWrite(text.data(), LONG(text.size()));
        uniReleaseFont(hpsBalloon, saved);
        fBalloonUni = FALSE;
    }
    static LONG width(const std::string& text) {
        ULONG saved = 0;
        uniSelectFont(hpsBalloon, KNOWN_FACE, BALLOON_FONT_SIZE, &saved);
        LONG w = uniTextWidth(hpsBalloon, text.data(), LONG(text.size()));
        uniReleaseFont(hpsBalloon, saved);
        return w;
    }

    static std::vector<LONG> pels() {
        std::vector<LONG> v;
        for (LONG y = 0; y < BALLOON_CY; ++y)
            for (LONG x = 0; x < BALLOON_CX; ++x) {
                POINTL p{x, y};
                v.push_back(GpiQueryPel(hpsBalloon, &p));
            }
        return v;
    }
    static LONG at(const std::vector<LONG>& v, LONG x, LONG y) {
        return v[size_t(y * BALLOON_CX + x)];
    }

    // The clean canvas holds only its three colours.
    static void paint(MemoryPS& m, LONG x, LONG y, LONG rgb) {
        if (rgb == 0x0000FF)
            m.set(x, y, CLR_BLUE);
        else if (rgb == 0)
            m.set(x, y, CLR_BLACK);
        else if (rgb == 0xFFFFFF)
            m.set(x, y, CLR_WHITE);
        else
            m.setRgb(x, y, rgb);
    }

    // The canvas as it would look with these lines drawn from the top of an
    // empty area, one line height apart.
    static std::vector<LONG> expected(const std::vector<LONG>& before,
                                      const std::vector<std::string>& lines, LONG lineHeight) {
        MemoryPS ref(BALLOON_CX, BALLOON_CY);
        for (LONG y = 0; y < BALLOON_CY; ++y)
            for (LONG x = 0; x < BALLOON_CX; ++x)
                paint(ref, x, y, at(before, x, y));
        ULONG saved = 0;
        EXPECT_TRUE(uniSelectFont(ref.hps, KNOWN_FACE, BALLOON_FONT_SIZE, &saved));
        GpiSetColor(ref.hps, CLR_BLACK);
        LONG y = 94;
        for (const std::string& line : lines) {
            y -= lineHeight;
            uniDrawText(ref.hps, 6, y, line.data(), LONG(line.size()));
        }
        uniReleaseFont(ref.hps, saved);
        std::vector<LONG> v;
        for (LONG yy = 0; yy < BALLOON_CY; ++yy)
            for (LONG x = 0; x < BALLOON_CX; ++x)
                v.push_back(ref.pel(x, yy));
        return v;
    }

    static ULONG updates() {
        ULONG n = 0;
        for (const Received& r : received)
            n += r.msg == SHPM_UPDATE;
        return n;
    }
    static std::vector<Received> positions(HWND hwnd) {
        std::vector<Received> out;
        for (const Received& r : received)
            if (r.msg == WM_ADJUSTWINDOWPOS && r.hwnd == hwnd) out.push_back(r);
        return out;
    }
};
