// The Options and About dialogs of the running program, opened from the
// host's commands and worked with the mouse and the keyboard.
#include "session.h"

#include "shared/version.h"
#include "settings/dialogs.h"
#include "l10n/langchoice.h"
#include "settings/profile.h"

#include <pm/dlg.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

class DialogSession : public Session {
  protected:
    // The open dialog: the parent of the control with the focus.
    static HWND dialog() { return WinQueryWindow(WinQueryFocus(HWND_DESKTOP), QW_PARENT); }
    static HWND control(ULONG id) { return WinWindowFromID(dialog(), id); }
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
    static LONG perchedX(LONG ratio) { return EDITOR_X + (EDITOR_CX - 64) * ratio / 100; }
    // Where increment i of the position slider lies on the desktop.
    static POINTL sliderPoint(LONG i) {
        HWND slider = control(IDC_POS_SLIDER);
        MRESULT r = WinSendMsg(slider, SLM_QUERYTICKPOS, MPFROMSHORT(i), 0);
        POINTL p{SHORT(SHORT1FROMMR(r)), SHORT(SHORT2FROMMR(r))};
        WinMapWindowPoints(slider, HWND_DESKTOP, &p, 1);
        return p;
    }
};

// What the Options dialog hears from its slider, with the per-cent display
// as it stands once the dialog has handled each notification; and the host's
// ticks, to tell a move at once from one on the next tick.
struct Note {
    USHORT code;
    LONG value;
    std::string shown;
    bool operator==(const Note&) const = default;
};
std::vector<Note> notes;
ULONG hostTicks = 0;
PFNWP oldDlgProc = nullptr, oldHostProc = nullptr;

MRESULT EXPENTRY recordingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT mr = oldDlgProc(hwnd, msg, mp1, mp2);
    USHORT code = SHORT2FROMMP(mp1);
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == IDC_POS_SLIDER &&
        (code == SLN_SLIDERTRACK || code == SLN_CHANGE)) {
        char buf[16] = "";
        WinQueryWindowText(WinWindowFromID(hwnd, IDC_POS_VALUE), sizeof buf, buf);
        notes.push_back({code, LONG(LONGFROMMP(mp2)), buf});
    }
    return mr;
}

MRESULT EXPENTRY countingHostProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TIMER) hostTicks++;
    return oldHostProc(hwnd, msg, mp1, mp2);
}

// Opens Options at 1000 and drags the slider arm from 20 to 75 with the
// mouse; `then` runs at 1210, between two ticks, with the button up again.
class SliderDrag : public DialogSession {
  protected:
    void SetUp() override {
        DialogSession::SetUp();
        notes.clear();
        hostTicks = 0;
    }
    void drag(std::function<void()> then) {
        at(1000, [] {
            oldHostProc = WinSubclassWindow(hwndHost, countingHostProc);
            WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(IDM_OPTIONS), 0);
        });
        at(1100, [this] {
            oldDlgProc = WinSubclassWindow(dialog(), recordingDlgProc);
            shownAtOpen = text(IDC_POS_VALUE);
            POINTL arm = sliderPoint(20);
            vdMovePointer(arm.x, arm.y);
            vdPressButton(1);
        });
        // Along the shaft, the last move a little off it: x alone counts.
        const LONG steps[] = {40, 60, 75};
        for (size_t i = 0; i < std::size(steps); i++) {
            LONG step = steps[i];
            at(1110 + 10 * ULONG(i), [step, i] {
                POINTL p = sliderPoint(step);
                vdMovePointer(p.x, p.y + LONG(i) * 4);
            });
        }
        at(1150, [this] {
            shownWhileHeld = text(IDC_POS_VALUE);
            vdReleaseButton(1);
        });
        at(1210, std::move(then));
    }
    // Each move reported while held, the release as the change, and the
    // display showing each value as it came.
    static std::vector<Note> expectedNotes() {
        return {{SLN_SLIDERTRACK, 40, "40%"},
                {SLN_SLIDERTRACK, 60, "60%"},
                {SLN_SLIDERTRACK, 75, "75%"},
                {SLN_CHANGE, 75, "75%"}};
    }
    std::string shownAtOpen, shownWhileHeld;
};

TEST_F(SliderDrag, DraggedArmFollowsTheDisplayAndOkMovesTheCharacterAtOnce) {
    struct {
        LONG arm = -1;
        ULONG ticksAtOk = 0, ticksAfter = 0;
        LONG xAfter = 0;
    } seen;
    drag([&] {
        seen.arm = slider();
        seen.ticksAtOk = hostTicks;
        click(DID_OK);
    });
    at(1250, [&] {
        seen.ticksAfter = hostTicks;
        seen.xAfter = characterX();
    });
    EXPECT_EQ(run(1400), EXIT_NORMAL);
    EXPECT_EQ(shownAtOpen, "20%");
    EXPECT_EQ(shownWhileHeld, "75%");
    EXPECT_EQ(notes, expectedNotes());
    EXPECT_EQ(seen.arm, 75);
    EXPECT_EQ(seen.ticksAfter, seen.ticksAtOk); // no tick between OK and the look
    EXPECT_EQ(seen.xAfter, perchedX(75));
    EXPECT_EQ(posRatio, 75);
    EXPECT_EQ(profileLong("POS_RATIO", -1), 75);
}

// Cancel (false) or Esc (true) after the drag.
class SliderDragDismissed : public SliderDrag, public ::testing::WithParamInterface<bool> {};

TEST_P(SliderDragDismissed, ChangesNeitherTheSettingNorThePlace) {
    bool esc = GetParam();
    LONG xAfter = 0;
    bool closed = false;
    std::string shownAgain;
    drag([esc] {
        if (esc)
            vdKey(KC_VIRTUALKEY, 0, VK_ESC);
        else
            click(DID_CANCEL);
    });
    at(1250, [&] {
        closed = control(IDC_POS_SLIDER) == NULLHANDLE;
        xAfter = characterX();
        WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(IDM_OPTIONS), 0);
    });
    at(1300, [&] {
        shownAgain = text(IDC_POS_VALUE);
        vdKey(KC_VIRTUALKEY, 0, VK_ESC);
    });
    EXPECT_EQ(run(1400), EXIT_NORMAL);
    EXPECT_EQ(notes, expectedNotes());
    EXPECT_TRUE(closed);
    EXPECT_EQ(shownAgain, "20%");
    EXPECT_EQ(xAfter, perchedX(20));
    EXPECT_EQ(posRatio, 20);
    EXPECT_FALSE(profileExists());
}

INSTANTIATE_TEST_SUITE_P(CancelOrEsc, SliderDragDismissed, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Esc" : "Cancel"; });

TEST_F(DialogSession, OptionsShowTheSettingsAndOkSavesThem) {
    struct {
        std::string percent, afterDrag;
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

// The "use sounds" box cannot be changed: it and its label are drawn grey,
// where "show messages" and its label are dark, and neither the keyboard nor
// the mouse gives either of them the focus.
TEST_F(DialogSession, TheDisabledSoundsBoxAndItsLabelAreGreyAndTakeNoFocus) {
    // The darkest channel of any pixel the control drew.
    auto darkest = [](HWND hwnd) {
        RECTL r{};
        WinQueryWindowRect(hwnd, &r);
        WinMapWindowPoints(hwnd, HWND_DESKTOP, reinterpret_cast<PPOINTL>(&r), 2);
        ULONG least = 0xFF;
        for (LONG y = r.yBottom; y < r.yTop; ++y)
            for (LONG x = r.xLeft; x < r.xRight; ++x) {
                ULONG p = vdQueryPixel(x, y);
                least = std::min({least, p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF});
            }
        return least;
    };
    struct {
        ULONG msgLabel = 0, sndLabel = 0, msgBox = 0, sndBox = 0;
        std::vector<USHORT> focused;
        USHORT focusAfterClicks = 0, sndAfterClicks = 9;
    } seen;
    auto focusId = [] { return WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID); };
    at(1000, [] { WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(IDM_OPTIONS), 0); });
    at(1100, [&] {
        seen.msgLabel = darkest(control(IDC_MSG_LABEL));
        seen.sndLabel = darkest(control(IDC_SND_LABEL));
        seen.msgBox = darkest(control(IDC_USE_MSG));
        seen.sndBox = darkest(control(IDC_USE_SND));
    });
    // Round the dialog with Tab, where the focus is before each press.
    for (int i = 0; i < 8; ++i)
        at(1101 + 2 * i, [&] {
            seen.focused.push_back(focusId());
            vdKey(KC_VIRTUALKEY, 0, VK_TAB);
        });
    at(1150, [&] {
        WinSetFocus(HWND_DESKTOP, control(IDC_USE_MSG));
        click(IDC_USE_SND);
        click(IDC_SND_LABEL);
    });
    at(1200, [&] {
        seen.focusAfterClicks = focusId();
        seen.sndAfterClicks = checked(IDC_USE_SND);
        vdKey(KC_VIRTUALKEY, 0, VK_ESC);
    });
    EXPECT_EQ(run(1300), EXIT_NORMAL);
    EXPECT_LT(seen.msgLabel, 0x40u) << "the enabled label is dark";
    EXPECT_GE(seen.sndLabel, 0x60u) << "the disabled label is drawn like an enabled one";
    EXPECT_LT(seen.sndLabel, 0xD0u) << "the disabled label is not drawn at all";
    EXPECT_LT(seen.msgBox, 0x40u);
    EXPECT_GE(seen.sndBox, 0x60u) << "the disabled box is drawn like an enabled one";
    EXPECT_EQ(seen.focused.size(), 8u);
    for (USHORT id : seen.focused) {
        EXPECT_NE(id, IDC_USE_SND);
        EXPECT_NE(id, IDC_SND_LABEL);
    }
    EXPECT_EQ(seen.focusAfterClicks, IDC_USE_MSG);
    EXPECT_EQ(seen.sndAfterClicks, 0);
}

TEST_F(DialogSession, AboutOpensAndClosesWithOk) {
    bool open = false;
    std::string title;
    at(1000, [] { WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(IDM_ABOUT), 0); });
    at(1100, [&] {
        open = control(IDC_ABOUT_TEXT) != NULLHANDLE;
        char buf[128] = "";
        WinQueryWindowText(dialog(), sizeof buf, buf);
        title = buf;
        click(DID_OK);
    });
    bool closed = false;
    at(1200, [&] { closed = control(IDC_ABOUT_TEXT) == NULLHANDLE; });
    EXPECT_EQ(run(1300), EXIT_NORMAL);
    EXPECT_TRUE(open);
    EXPECT_TRUE(closed);
    // The version --version prints, in place of the language's "{version}".
    EXPECT_EQ(title, std::string("Perchkin for X11, Version ") + perchkinVersion);
}

// A save that cannot be made (a folder holds the profile's name): a box over
// the dialog says so in the current language, with where and why; the new
// settings stay in force and the old profile as it was. A language picked
// from the menu that cannot be saved is told the same way.
TEST_F(DialogSession, ASaveThatFailsIsToldAndLosesNothing) {
    const std::string ini = root_ + "/perchkin.ini";
    std::filesystem::create_directory(ini);
    struct Box {
        std::string caption, text;
        bool ownerDisabled = false;
    };
    std::vector<Box> boxes;
    auto readBox = [&boxes] {
        HWND box = dialog();
        Box b;
        char buf[256] = "";
        WinQueryWindowText(box, sizeof buf, buf);
        b.caption = buf;
        WinQueryWindowText(WinQueryWindow(box, QW_TOP), sizeof buf, buf);
        b.text = buf;
        HWND owner = WinQueryWindow(box, QW_OWNER);
        b.ownerDisabled = owner && !WinIsWindowEnabled(owner);
        boxes.push_back(b);
        vdKey(KC_VIRTUALKEY, 0, VK_ENTER);
    };
    LONG xAfter = 0;
    HWND optionsAfter = NULLHANDLE;
    at(1000, [] { WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(IDM_OPTIONS), 0); });
    at(1100, [&] {
        setSlider(78);
        click(DID_OK);
    });
    at(1200, readBox);
    at(1300, [&] {
        optionsAfter = control(IDC_POS_SLIDER);
        // A window like the editor, active now, to sit on at the new place.
        vdActivate(vdCreateForeign("Editor", EDITOR_X, EDITOR_Y, EDITOR_CX, EDITOR_CY));
    });
    at(1600, [&] {
        xAfter = characterX();
        LONG de = langIndexOf("de");
        WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(USHORT(IDM_LANG_FIRST + de)), 0);
    });
    at(1700, readBox);
    EXPECT_EQ(run(1900), EXIT_NORMAL);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "perchkin");
    EXPECT_EQ(boxes[0].text, "The settings could not be saved.\n\n" + ini + "\nIs a directory");
    EXPECT_TRUE(boxes[0].ownerDisabled); // the Options dialog waits under it
    EXPECT_EQ(boxes[1].text,
              "Die Einstellungen konnten nicht gespeichert werden.\n\n" + ini + "\nIs a directory");
    EXPECT_EQ(optionsAfter, NULLHANDLE); // closed once the box was
    EXPECT_EQ(xAfter, perchedX(78));
    EXPECT_EQ(posRatio, 78);
    EXPECT_TRUE(std::filesystem::is_directory(ini));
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
        at(1000, [&] {
            vdMovePointer(300, 500);
            WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(s.cmd), 0);
        });
        at(1100, [&] {
            EXPECT_TRUE(vdWritePng(s.file));
            vdKey(KC_VIRTUALKEY, 0, VK_ESC);
        });
        EXPECT_EQ(run(1300, {s.lang}), EXIT_NORMAL);
    }
}

} // namespace
