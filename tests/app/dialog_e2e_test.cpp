// The Options and About dialogs of the running program, opened from the
// host's commands and worked with the mouse and the keyboard.
#include "session.h"

#include "settings/dialogs.h"
#include "settings/profile.h"

#include <pm/dlg.h>

#include <string>

namespace {

// The tests queue steps with at() and then call run(), so the steps fire while the program, or a
// dialog it has opened, is running its message loop. Steps leave what they saw in locals captured
// by reference, which must outlive run(). The helpers look the dialog up afresh at each call, so
// no handle goes stale between two openings.
class DialogSession : public Session {
  protected:
    // The open dialog: the parent of the control with the focus.
    static HWND dialog() { return WinQueryWindow(WinQueryFocus(HWND_DESKTOP), QW_PARENT); }
    // Depends on the focus being on a direct child of the dialog. Once the dialog is gone the
    // lookup finds no such control, which the About test takes as proof of closing.
    static HWND control(ULONG id) { return WinWindowFromID(dialog(), id); }
    // The rectangle comes in the control's own coordinates, with its origin at the lower left
    // corner, so the middle has to be mapped to the desktop before the mouse can be sent there.
    static POINTL centre(HWND hwnd) {
        RECTL r{};
        WinQueryWindowRect(hwnd, &r);
        POINTL p{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
        WinMapWindowPoints(hwnd, HWND_DESKTOP, &p, 1);
        return p;
    }
    static void click(ULONG id) {
        POINTL p = centre(control(id));
        vdClick(p.x, p.y, 1);
    }
    static std::string text(ULONG id) {
        char buf[64] = "";
        WinQueryWindowText(control(id), sizeof buf, buf);
        return buf;
    }
    static USHORT checked(ULONG id) {
        return SHORT1FROMMR(WinSendMsg(control(id), BM_QUERYCHECK, 0, 0));
    }
    // Asks for the arm in scale increments instead of pixels, so the result compares directly with
    // the percentage: 20 for "20%".
    static LONG slider() {
        return LONGFROMMR(WinSendMsg(control(IDC_POS_SLIDER), SLM_QUERYSLIDERINFO,
                                     MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), 0));
    }
    static void setSlider(LONG value) {
        WinSendMsg(control(IDC_POS_SLIDER), SLM_SETSLIDERINFO,
                   MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMLONG(value));
    }
    static void command(USHORT id) {
        at(vdNow() + 1, [id] { WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(id), 0); });
    }
    static LONG characterX() {
        SWP swp{};
        WinQueryWindowPos(hwndCharacter, &swp);
        return swp.x;
    }
    // Integer division drops the fraction. With a window 600 wide, a ratio of 20 gives (600 - 64)
    // * 20 / 100 = 107 pels from its left edge.
    static LONG perchedX(LONG ratio) { return EDITOR_X + (EDITOR_CX - 64) * ratio / 100; }
};

TEST_F(DialogSession, OptionsShowTheSettingsAndOkSavesThem) {
    struct {
        std::string percent, afterDrag;
        // These starting values differ from the expected ones, so a step that never ran fails the
        // checks; 9 is no answer of BM_QUERYCHECK.
        LONG arm = -1;
        USHORT msg = 9, snd = 9;
        bool sndEnabled = true;
        LONG xBefore = 0, xAfter = 0;
    } seen;
    at(1000, [&] {
        seen.xBefore = characterX();
        WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(IDM_OPTIONS), 0);
    });
    at(1100, [&] {
        seen.percent = text(IDC_POS_VALUE);
        seen.arm = slider();
        seen.msg = checked(IDC_USE_MSG);
        seen.snd = checked(IDC_USE_SND);
        seen.sndEnabled = WinIsWindowEnabled(control(IDC_USE_SND));
        // The arm, moved with the keyboard: the display follows.
        WinSetFocus(HWND_DESKTOP, control(IDC_POS_SLIDER));
        vdKey(KC_VIRTUALKEY, 0, VK_RIGHT);
        vdKey(KC_VIRTUALKEY, 0, VK_RIGHT);
    });
    // Read in a later step, after the dialog has had time to handle both keys: 20 and two
    // increments make "22%".
    at(1150, [&] { seen.afterDrag = text(IDC_POS_VALUE); });
    at(1200, [&] {
        setSlider(75);
        click(DID_OK);
    });
    at(1300, [&] { seen.xAfter = characterX(); });
    EXPECT_EQ(run(1500), EXIT_NORMAL);
    EXPECT_EQ(seen.percent, "20%");
    EXPECT_EQ(seen.arm, 20);
    EXPECT_EQ(seen.msg, 1);
    EXPECT_EQ(seen.snd, 0);
    EXPECT_FALSE(seen.sndEnabled);
    EXPECT_EQ(seen.afterDrag, "22%");
    EXPECT_EQ(seen.xBefore, perchedX(20));
    EXPECT_EQ(seen.xAfter, perchedX(75));
    EXPECT_EQ(profileLong("POS_RATIO", -1), 75);
    EXPECT_EQ(profileLong("USE_MSG", -1), 1);
    EXPECT_EQ(profileLong("USE_SND", -1), 0);
    EXPECT_EQ(profileString("LANG"), "en");
}

TEST_F(DialogSession, LabelsClickTheirBoxesAndCancelOrEscChangeNothing) {
    struct {
        USHORT msgAfterLabel = 9, sndAfterLabel = 9;
    } seen;
    at(1000, [] { WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(IDM_OPTIONS), 0); });
    at(1100, [&] {
        click(IDC_MSG_LABEL);
        // The sound box is disabled, so a click on its label must leave it at 0, while the message
        // box goes from 1 to 0.
        click(IDC_SND_LABEL);
    });
    at(1200, [&] {
        seen.msgAfterLabel = checked(IDC_USE_MSG);
        seen.sndAfterLabel = checked(IDC_USE_SND);
        setSlider(90);
        click(DID_CANCEL);
    });
    // Again, and Esc this time.
    at(1300, [] { WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(IDM_OPTIONS), 0); });
    at(1400, [] {
        click(IDC_MSG_LABEL);
        // 5 here and 90 before Cancel both differ from the stored 20, so either one being kept
        // would show in posRatio and in the character's place.
        setSlider(5);
        vdKey(KC_VIRTUALKEY, 0, VK_ESC);
    });
    LONG x = 0;
    at(1500, [&] { x = characterX(); });
    EXPECT_EQ(run(1600), EXIT_NORMAL);
    EXPECT_EQ(seen.msgAfterLabel, 0);
    EXPECT_EQ(seen.sndAfterLabel, 0);
    EXPECT_EQ(posRatio, 20);
    EXPECT_EQ(useMsg, 1);
    EXPECT_EQ(useSnd, 0);
    EXPECT_EQ(x, perchedX(20));
    EXPECT_FALSE(profileExists());
}

TEST_F(DialogSession, AboutOpensAndClosesWithOk) {
    bool open = false;
    at(1000, [] { WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(IDM_ABOUT), 0); });
    at(1100, [&] {
        open = control(IDC_ABOUT_TEXT) != NULLHANDLE;
        click(DID_OK);
    });
    // Starts as false so that the check also fails if the last step never runs.
    bool closed = false;
    at(1200, [&] { closed = control(IDC_ABOUT_TEXT) == NULLHANDLE; });
    EXPECT_EQ(run(1300), EXIT_NORMAL);
    EXPECT_TRUE(open);
    EXPECT_TRUE(closed);
}

struct Shot {
    const char* lang;
    USHORT cmd;
    const char* file;
};

TEST_F(DialogSession, Screenshots) {
    const Shot shots[] = {
        {"en", IDM_OPTIONS, "options-en.png"},
        {"ja", IDM_OPTIONS, "options-ja.png"},
        {"en", IDM_ABOUT, "about-en.png"},
        {"ja", IDM_ABOUT, "about-ja.png"},
    };
    for (const Shot& s : shots) {
        pmUseVirtualDesktop(1024, 768);
        vdActivate(vdCreateForeign("Editor", EDITOR_X, EDITOR_Y, EDITOR_CX, EDITOR_CY));
        // Capturing s by reference is sound because run() returns before the loop moves on to the
        // next shot.
        at(1000, [&] {
            vdMovePointer(300, 500);
            WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(s.cmd), 0);
        });
        at(1100, [&] {
            EXPECT_TRUE(vdWritePng(s.file));
            // Esc ends the modal dialog before the run's 1300 ms are over, so each shot starts
            // with none open.
            vdKey(KC_VIRTUALKEY, 0, VK_ESC);
        });
        EXPECT_EQ(run(1300, {s.lang}), EXIT_NORMAL);
    }
}

} // namespace
