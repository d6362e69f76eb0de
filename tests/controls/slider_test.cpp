// The slider: increments from the creation data, the arm position in
// increments, ticks, dragging with SLN_SLIDERTRACK and SLN_CHANGE, keys.
#include "desk.h"

using namespace desk;

namespace {
// Drives a slider control on the virtual desktop and checks it from outside: by the messages it
// answers, the pels it draws and the notifications its owner gets. A test sets the arm with
// setPosition, turns increments into desktop points with at, scripts the input, lets it be handled
// with vdRunUntilIdle, and then reads position or notes. Because notes reads what was seen since
// the last seen().clear(), clear it just before the input under test.
class Slider : public Desk {
  protected:
    void SetUp() override {
        Desk::SetUp();
        WinSetWindowPos(owner, HWND_TOP, 100, 100, 400, 100,
                        SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
        // 101 increments are numbered 0 to 100, so 100 is the highest position the tests expect,
        // and 101 is clamped as a position and refused as a tick.
        SLDCDATA cd{sizeof(SLDCDATA), 101, 0, 101, 0};
        slider = WinCreateWindow(owner, WC_SLIDER, "",
                                 WS_VISIBLE | SLS_HORIZONTAL | SLS_CENTER | SLS_HOMELEFT, 20, 20,
                                 316, 40, owner, HWND_TOP, 104, &cd, nullptr);
        ASSERT_NE(slider, NULLHANDLE);
        vdRunUntilIdle();
    }
    LONG position() {
        return LONG(
            LONGFROMMR(WinSendMsg(slider, SLM_QUERYSLIDERINFO,
                                  MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), 0)));
    }
    void setPosition(LONG v) {
        WinSendMsg(slider, SLM_SETSLIDERINFO,
                   MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMLONG(v));
    }
    // Where increment i lies on the desktop, on the shaft's centre line.
    POINTL at(LONG i) {
        MRESULT r = WinSendMsg(slider, SLM_QUERYTICKPOS, MPFROMSHORT(i), 0);
        return desktopPoint(slider, SHORT(SHORT1FROMMR(r)), SHORT(SHORT2FROMMR(r)));
    }
    // Gives code and value pairs in order of arrival. The id check is an EXPECT because an ASSERT
    // cannot stand in a function that returns a value; after a wrong id the list still comes back.
    std::vector<std::pair<USHORT, LONG>> notes() {
        std::vector<std::pair<USHORT, LONG>> out;
        for (const Seen& s : only(WM_CONTROL)) {
            EXPECT_EQ(SHORT1FROMMP((MPARAM)s.mp1), 104);
            USHORT code = SHORT2FROMMP((MPARAM)s.mp1);
            if (code == SLN_CHANGE || code == SLN_SLIDERTRACK) out.push_back({code, LONG(s.mp2)});
        }
        return out;
    }
    HWND slider = NULLHANDLE;
};

TEST_F(Slider, PositionsAreIncrementsAndAreClamped) {
    EXPECT_EQ(position(), 0);
    struct Case {
        LONG set, expect;
    };
    // 101 is one past the last increment and reads back as 100, -5 as 0. The final 75 shows that
    // the arm still moves normally after being clamped.
    for (Case c : {Case{20, 20}, Case{100, 100}, Case{101, 100}, Case{-5, 0}, Case{75, 75}}) {
        setPosition(c.set);
        EXPECT_EQ(position(), c.expect) << c.set;
    }
    EXPECT_TRUE(only(WM_CONTROL).empty()); // setting it is not a change by the user
    // 101 increments spread over the shaft, in order.
    for (LONG i = 1; i <= 100; ++i)
        EXPECT_GT(at(i).x, at(i - 1).x);
}

TEST_F(Slider, TicksAreSetPerIncrementAndDrawn) {
    for (USHORT i = 0; i <= 100; ++i)
        if (i % 10 == 0)
            WinSendMsg(slider, SLM_SETTICKSIZE, MPFROM2SHORT(i, 5), 0);
        else if (i % 5 == 0)
            WinSendMsg(slider, SLM_SETTICKSIZE, MPFROM2SHORT(i, 2), 0);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(slider, SLM_SETTICKSIZE, MPFROM2SHORT(101, 5), 0)));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(slider, SLM_QUERYTICKSIZE, MPFROMSHORT(50), 0)), 5);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(slider, SLM_QUERYTICKSIZE, MPFROMSHORT(55), 0)), 2);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(slider, SLM_QUERYTICKSIZE, MPFROMSHORT(51), 0)), 0);
    vdRunUntilIdle();
    // Count the tick pels in a column under each increment, below the arm.
    auto tickLength = [&](LONG i) {
        POINTL p = at(i);
        LONG n = 0;
        // y grows upwards, so this scans the 20 pels from 30 to 11 below the shaft line. Each
        // match adds 1, which makes n the tick's length.
        for (LONG y = p.y - 30; y < p.y - 10; ++y)
            n += vdQueryPixel(p.x, y) == 0x9AA0A6u; // the dark button edge colour
        return n;
    };
    EXPECT_EQ(tickLength(30), 5);
    EXPECT_EQ(tickLength(35), 2);
    EXPECT_EQ(tickLength(33), 0);
}

TEST_F(Slider, DraggingTracksAndReportsTheChangeOnRelease) {
    setPosition(20);
    POINTL from = at(20), to = at(75);
    seen().clear();
    vdMovePointer(from.x, from.y);
    vdPressButton(1);
    vdRunUntilIdle();
    // Each move is handled before the next, so this halfway stop gives a track note of its own;
    // with the one at 75 and the closing change that makes at least three.
    vdMovePointer((from.x + to.x) / 2, from.y + 3);
    vdRunUntilIdle();
    vdMovePointer(to.x, from.y + 30); // off the shaft: the position still follows x
    vdRunUntilIdle();
    // Button 1 is still down here: the position must follow during the drag, not first on release.
    EXPECT_EQ(position(), 75);
    vdReleaseButton(1);
    vdRunUntilIdle();
    auto n = notes();
    ASSERT_GE(n.size(), 3u);
    EXPECT_EQ(n.front().first, SLN_SLIDERTRACK);
    EXPECT_EQ(n[n.size() - 2], (std::pair<USHORT, LONG>{SLN_SLIDERTRACK, 75}));
    EXPECT_EQ(n.back(), (std::pair<USHORT, LONG>{SLN_CHANGE, 75}));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    // A press and release on the arm where it is changes nothing.
    seen().clear();
    vdClick(to.x, to.y, 1);
    vdRunUntilIdle();
    EXPECT_TRUE(notes().empty());
}

TEST_F(Slider, ArrowKeysMoveTheArmWhenFocused) {
    setPosition(50);
    WinSetFocus(HWND_DESKTOP, slider);
    seen().clear();
    key(VK_RIGHT);
    key(VK_RIGHT);
    key(VK_LEFT);
    key(VK_END);
    key(VK_RIGHT); // at the end already: nothing
    vdRunUntilIdle();
    EXPECT_EQ(position(), 100);
    auto n = notes();
    std::vector<LONG> values;
    for (auto& [code, v] : n) {
        EXPECT_EQ(code, SLN_CHANGE);
        values.push_back(v);
    }
    // From 50: Right gives 51, Right 52, Left 51 and End 100. The last Right adds no entry, and
    // none of the keys reports tracking.
    EXPECT_EQ(values, (std::vector<LONG>{51, 52, 51, 100}));
}

TEST_F(Slider, DisabledSliderIgnoresTheMouse) {
    setPosition(10);
    WinEnableWindow(slider, FALSE);
    // Increment 60 is far from the arm at 10, so the click lands on the shaft and not on the arm.
    POINTL p = at(60);
    vdClick(p.x, p.y, 1);
    vdRunUntilIdle();
    EXPECT_EQ(position(), 10);
}
} // namespace
