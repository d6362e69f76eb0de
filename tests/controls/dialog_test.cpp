// Dialogs: a template in dialog units, WM_INITDLG, the keyboard interface of
// the dialog manager, check boxes, user buttons and statics, the modal loop.
#include "desk.h"

#include <cstring>
#include <string>

using namespace desk;

namespace {
// The id under which the fixture registers kTemplate. Its neighbour 901 is left unregistered for
// the test of a missing template.
constexpr ULONG kDialog = 900;
const FRAMECDATA kFcd = {sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_DLGBORDER, 0, 0};
// The first entry is the frame and the rest are its controls, in dialog units. Tests rely on the
// order of the tab stops (102, 103, OK, Cancel) and on Cancel being a user button, the one control
// here that its owner paints.
const DLGTITEM kItems[] = {
    {WC_FRAME, "Sample", WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER, 0, 0, 200, 68, 0, &kFcd},
    {WC_STATIC, "#1", WS_VISIBLE | SS_ICON, 4, 40, 0, 0, 0xFFFF, nullptr},
    {WC_BUTTON, "Show messages", WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 40, 54, 150,
     12, 102, nullptr},
    {WC_BUTTON, "Use sounds", WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP, 40, 42, 150, 12, 103,
     nullptr},
    {WC_STATIC, "99%", WS_VISIBLE | SS_TEXT | DT_RIGHT | DT_VCENTER | WS_GROUP, 148, 30, 28, 8, 105,
     nullptr},
    {WC_BUTTON, "OK", WS_VISIBLE | BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP, 20, 4, 70,
     14, DID_OK, nullptr},
    {WC_BUTTON, "", WS_VISIBLE | BS_USERBUTTON | WS_TABSTOP, 110, 4, 70, 14, DID_CANCEL, nullptr},
};
const DLGTEMPLATE kTemplate = {sizeof(DLGTEMPLATE), 850, sizeof kItems / sizeof kItems[0], kItems};

// An options dialog of plain platform controls, for the picture.
const SLDCDATA kSlider = {sizeof(SLDCDATA), 101, 0, 101, 0};
// The check boxes have no text of their own here; separate statics beside them carry the labels.
// This template is passed directly to WinCreateDlg and needs no resource id.
const DLGTITEM kPictureItems[] = {
    {WC_FRAME, "Perchkin - options", WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER, 0, 0, 200, 68, 0,
     &kFcd},
    {WC_STATIC, "#1", WS_VISIBLE | SS_ICON, 4, 40, 0, 0, 0xFFFF, nullptr},
    {WC_BUTTON, "", WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 40, 54, 12, 12, 102,
     nullptr},
    {WC_STATIC, "Show messages", WS_VISIBLE | SS_TEXT | DT_VCENTER, 54, 55, 144, 10, 108, nullptr},
    {WC_BUTTON, "", WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP | WS_DISABLED, 40, 42, 12, 12, 103,
     nullptr},
    {WC_STATIC, "Use sounds", WS_VISIBLE | SS_TEXT | DT_VCENTER | WS_DISABLED, 54, 43, 144, 10, 109,
     nullptr},
    {WC_STATIC, "Position on the title bar", WS_VISIBLE | SS_TEXT | DT_VCENTER, 40, 34, 104, 8, 110,
     nullptr},
    {WC_STATIC, "20%", WS_VISIBLE | SS_TEXT | DT_RIGHT | DT_VCENTER | WS_GROUP, 148, 34, 28, 8, 105,
     nullptr},
    {WC_SLIDER, "", WS_VISIBLE | SLS_HORIZONTAL | SLS_CENTER | SLS_HOMELEFT, 40, 14, 158, 20, 104,
     &kSlider},
    {WC_BUTTON, "OK", WS_VISIBLE | BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP, 20, 2, 70,
     12, DID_OK, nullptr},
    {WC_BUTTON, "Cancel", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 110, 2, 70, 12, DID_CANCEL,
     nullptr},
};
const DLGTEMPLATE kPicture = {sizeof(DLGTEMPLATE), 850,
                              sizeof kPictureItems / sizeof kPictureItems[0], kPictureItems};

// Set by dlgProc on WM_INITDLG, so the scripted steps can reach a dialog whose handle WinDlgBox
// does not return. It keeps its value after the dialog is gone, which lets a test check that the
// window was destroyed.
HWND hwndDlg;
std::vector<USERBUTTON> paints;

// Records each message in the same list as the owner window, before acting on it. Tests must
// therefore filter with only() or look at the window handle.
MRESULT EXPENTRY dlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    seen().push_back(Seen{hwnd, msg, uintptr_t(mp1), uintptr_t(mp2), {}});
    switch (msg) {
    case WM_INITDLG:
        hwndDlg = hwnd;
        // Zero says that the procedure did not move the focus itself, so the dialog manager gives
        // it to the first tab stop.
        return 0;
    // The message box runs a loop of its own, so this case does not return until the box is
    // closed.
    case WM_USER:
        WinMessageBox(HWND_DESKTOP, hwnd,
                      "Your settings have been saved.\nThe character moves at once.", "Perchkin", 0,
                      MB_OK | MB_INFORMATION);
        return 0;
    case WM_CONTROL:
        // Other notifications, such as BN_CLICKED, need no answer; they are already in seen().
        if (SHORT2FROMMP(mp1) == BN_PAINT) {
            auto* ub = static_cast<PUSERBUTTON>(mp2);
            // The record is copied because the tests read it after the message has been answered.
            paints.push_back(*ub);
            RECTL rc;
            WinQueryWindowRect(ub->hwnd, &rc);
            // Two different colours let a test tell the pressed state from the resting one by a
            // single pixel.
            WinFillRect(ub->hps, &rc, (ub->fsState & BDS_HILITED) ? 0x00AA00 : 0x0000AA);
        }
        return 0;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// Tests queue their steps with after() and then call run(), which blocks until the dialog is
// dismissed. A step queued after run() would come too late, and without a step that closes the
// dialog run() would not return.
class Dialog : public Desk {
  protected:
    void SetUp() override {
        Desk::SetUp();
        pmRegisterResource(RT_DIALOG, kDialog, &kTemplate, sizeof kTemplate);
        hwndDlg = NULLHANDLE;
        paints.clear();
    }
    void TearDown() override {
        pmUnregisterResource(RT_DIALOG, kDialog);
        Desk::TearDown();
    }
    // Returns the id that dismissed the dialog, or DID_ERROR when it could not be created.
    ULONG run(PVOID params = nullptr) {
        return WinDlgBox(HWND_DESKTOP, NULLHANDLE, dlgProc, NULLHANDLE, kDialog, params);
    }
    static HWND item(ULONG id) { return WinWindowFromID(hwndDlg, id); }
    static USHORT focusId() { return WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID); }
    // The control's position is relative to the dialog, so the point is mapped from the dialog and
    // not from the control.
    static POINTL centre(ULONG id) {
        SWP swp;
        WinQueryWindowPos(item(id), &swp);
        return desktopPoint(hwndDlg, swp.x + swp.cx / 2, swp.y + swp.cy / 2);
    }
};

TEST_F(Dialog, InitDlgGetsTheParametersAndTheControlsAreInPlace) {
    int params = 0;
    std::string percent;
    SWP frame{}, check{}, ok{}, icon{};
    // Everything is read inside the step, since the windows no longer exist when run() returns.
    after(10, [&] {
        char buf[16] = {};
        WinQueryDlgItemText(hwndDlg, 105, sizeof buf, buf);
        percent = buf;
        WinSetDlgItemText(hwndDlg, 105, "20%");
        WinQueryWindowPos(hwndDlg, &frame);
        WinQueryWindowPos(item(102), &check);
        WinQueryWindowPos(item(DID_OK), &ok);
        WinQueryWindowPos(WinWindowFromID(hwndDlg, 0xFFFF), &icon);
        key(VK_ESC);
    });
    EXPECT_EQ(run(&params), ULONG(DID_CANCEL));
    auto init = only(WM_INITDLG);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].mp2, uintptr_t(&params));
    EXPECT_EQ(percent, "99%");
    // Dialog units: a control at twice the units lies twice as far.
    EXPECT_EQ(check.x, 2 * ok.x);
    EXPECT_GT(frame.cx, frame.cy);
    // The frame is 200 units wide and OK starts at 20, so the ratio in pixels is 10, whatever the
    // size of a dialog unit.
    EXPECT_EQ(frame.cx, 10 * ok.x);
    EXPECT_EQ(icon.cx, 32);                  // an icon static takes the icon's size
    EXPECT_FALSE(WinIsWindow(hab, hwndDlg)); // WinDlgBox destroys the dialog
}

TEST_F(Dialog, TabCyclesTabStopsAndEnterPressesTheDefaultButton) {
    std::vector<USHORT> order;
    after(10, [&] {
        order.push_back(focusId());
        for (int i = 0; i < 4; ++i) {
            key(VK_TAB);
            // The key is only queued; the focus has not moved until the queue has been worked off.
            vdRunUntilIdle();
            order.push_back(focusId());
        }
        vdKey(KC_VIRTUALKEY | KC_SHIFT, 0, VK_BACKTAB);
        vdRunUntilIdle();
        order.push_back(focusId());
        key(VK_TAB); // back to the first check box
        // The focus is on a check box, which Enter does not press, so the key goes to the default
        // button, OK.
        key(VK_ENTER);
    });
    EXPECT_EQ(run(), ULONG(DID_OK));
    // The start, four tabs that wrap from Cancel to 102, and one step back that wraps from 102 to
    // Cancel.
    EXPECT_EQ(order, (std::vector<USHORT>{102, 103, DID_OK, DID_CANCEL, 102, DID_CANCEL}));
}

TEST_F(Dialog, EnterOnAFocusedPushButtonPressesThatOne) {
    after(10, [] {
        WinSetFocus(HWND_DESKTOP, item(DID_CANCEL));
        // This is Enter on the main keys, while VK_ENTER is the one on the keypad. OK is the
        // default button in the template, yet the focused Cancel must win.
        key(VK_NEWLINE);
    });
    EXPECT_EQ(run(), ULONG(DID_CANCEL));
}

TEST_F(Dialog, CheckBoxesToggleByClickKeyAndMessage) {
    std::vector<USHORT> states;
    after(10, [&] {
        POINTL p = centre(102);
        // The click also moves the focus to the box, which the space key below depends on.
        vdClick(p.x, p.y, 1);
        vdRunUntilIdle();
        states.push_back(SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, 102, BM_QUERYCHECK, 0, 0)));
        vdKey(KC_VIRTUALKEY | KC_CHAR, ' ', VK_SPACE); // it has the focus now
        vdRunUntilIdle();
        states.push_back(SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, 102, BM_QUERYCHECK, 0, 0)));
        // Sent and not posted, so the new state can be read at once without running the queue.
        WinSendDlgItemMsg(hwndDlg, 102, BM_CLICK, MPFROMSHORT(1), 0);
        states.push_back(SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, 102, BM_QUERYCHECK, 0, 0)));
        // A disabled box keeps its state against clicks of any kind.
        WinSendDlgItemMsg(hwndDlg, 103, BM_SETCHECK, MPFROMSHORT(1), 0);
        WinEnableWindow(item(103), FALSE);
        WinSendDlgItemMsg(hwndDlg, 103, BM_CLICK, MPFROMSHORT(1), 0);
        POINTL q = centre(103);
        vdClick(q.x, q.y, 1);
        vdRunUntilIdle();
        states.push_back(SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, 103, BM_QUERYCHECK, 0, 0)));
        key(VK_ESC);
    });
    EXPECT_EQ(run(), ULONG(DID_CANCEL));
    // Box 102 is on after the click, off after the space and on after BM_CLICK. Box 103 stays on
    // as set.
    EXPECT_EQ(states, (std::vector<USHORT>{1, 0, 1, 1}));
    size_t clicked = 0;
    for (const Seen& s : only(WM_CONTROL))
        if (SHORT2FROMMP((MPARAM)s.mp1) == BN_CLICKED) {
            EXPECT_EQ(SHORT1FROMMP((MPARAM)s.mp1), 102);
            ++clicked;
        }
    // One for each way of toggling box 102. Setting the check by message sends no BN_CLICKED, and
    // neither do the clicks on the disabled box.
    EXPECT_EQ(clicked, 3u);
}

TEST_F(Dialog, UserButtonPaintsThroughBnPaintWithItsState) {
    ULONG pressedPixel = 0, restPixel = 0;
    std::vector<ULONG> states;
    after(10, [&] {
        POINTL p = centre(DID_CANCEL);
        restPixel = vdQueryPixel(p.x, p.y);
        // Drops the paints made while the dialog opened, so that the states below come from the
        // press alone.
        paints.clear();
        vdMovePointer(p.x, p.y);
        // The button is held down and not clicked: a release would dismiss the dialog before the
        // pressed look could be read.
        vdPressButton(1);
        vdRunUntilIdle();
        pressedPixel = vdQueryPixel(p.x, p.y);
        for (const USERBUTTON& u : paints)
            states.push_back(u.fsState);
        paints.clear();
        WinEnableWindow(item(DID_OK), FALSE); // nothing to do with the user button
        vdRunUntilIdle();
        // The release over the button completes the click, and run() returns DID_CANCEL.
        vdReleaseButton(1); // clicks: Cancel
    });
    EXPECT_EQ(run(), ULONG(DID_CANCEL));
    EXPECT_EQ(restPixel, 0x0000AAu);
    EXPECT_EQ(pressedPixel, 0x00AA00u);
    // Pressed, and the focus it took makes it the default button.
    ASSERT_FALSE(states.empty());
    // Only the last paint counts, since the press may cause several as the focus and the highlight
    // change.
    EXPECT_EQ(states.back(), ULONG(BDS_HILITED | BDS_DEFAULT));
    for (const Seen& s : only(WM_CONTROL))
        if (SHORT2FROMMP((MPARAM)s.mp1) == BN_PAINT) {
            EXPECT_EQ(SHORT1FROMMP((MPARAM)s.mp1), DID_CANCEL);
        }
}

TEST_F(Dialog, DisabledUserButtonAndTheDefaultStateFollowTheFocus) {
    ULONG okStyleWhileOnCancel = 0, okStyleBack = 0;
    std::vector<ULONG> states;
    after(10, [&] {
        WinSetFocus(HWND_DESKTOP, item(DID_CANCEL));
        // While another button has the focus, OK must lose BS_DEFAULT. It gets it back below when
        // the focus goes to a check box, which cannot be a default button.
        okStyleWhileOnCancel = WinQueryWindowULong(item(DID_OK), QWL_STYLE) & BS_DEFAULT;
        WinSetFocus(HWND_DESKTOP, item(102));
        okStyleBack = WinQueryWindowULong(item(DID_OK), QWL_STYLE) & BS_DEFAULT;
        // The focus changes have left paints waiting. They are worked off and dropped first, so
        // that exactly one paint remains, the one caused by disabling the button.
        vdRunUntilIdle();
        paints.clear();
        WinEnableWindow(item(DID_CANCEL), FALSE);
        vdRunUntilIdle();
        for (const USERBUTTON& u : paints)
            states.push_back(u.fsState);
        key(VK_ESC);
    });
    run();
    EXPECT_EQ(okStyleWhileOnCancel, 0u);
    EXPECT_EQ(okStyleBack, BS_DEFAULT);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0], ULONG(BDS_DISABLED));
    // The focus had left the button before it was disabled, so it was last painted without any
    // state.
    EXPECT_EQ(paints[0].fsStateOld, 0u);
}

TEST_F(Dialog, AnOwnerIsDisabledMeanwhileAndTimersGoOn) {
    bool ownerEnabled = true;
    // The timer belongs to the owner window, whose procedure records the ticks. They arrive only
    // if the dialog's loop also serves other windows.
    WinStartTimer(hab, owner, 1, 100);
    after(1000, [&] {
        // Has to be read while the dialog is up, because the owner is enabled again when WinDlgBox
        // returns.
        ownerEnabled = WinIsWindowEnabled(owner);
        WinPostMsg(hwndDlg, WM_CLOSE, 0, 0); // the title bar's close box
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, owner, dlgProc, NULLHANDLE, kDialog, nullptr),
              ULONG(DID_CANCEL));
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(WinIsWindowEnabled(owner));
    size_t ticks = 0;
    for (const Seen& s : seen())
        ticks += s.msg == WM_TIMER;
    // Ticks fall at 100, 200 and so on up to 900 ms. The one at 1000 coincides with the closing
    // step, so it is not counted on.
    EXPECT_GE(ticks, 9u);
}

TEST_F(Dialog, MissingTemplatesAndBadOnesFail) {
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, NULLHANDLE, dlgProc, NULLHANDLE, 901, nullptr),
              ULONG(DID_ERROR));
    // A dialog template has to start with a frame, and this one starts with a button.
    static const DLGTITEM noFrame[] = {{WC_BUTTON, "", 0, 0, 0, 10, 10, 1, nullptr}};
    static const DLGTEMPLATE bad = {sizeof(DLGTEMPLATE), 850, 1, noFrame};
    EXPECT_EQ(WinCreateDlg(HWND_DESKTOP, NULLHANDLE, dlgProc, &bad, nullptr), NULLHANDLE);
    // The owner is an ordinary window, not a dialog, so there is nothing to dismiss.
    EXPECT_FALSE(WinDismissDlg(owner, 1));
}

TEST_F(Dialog, PictureOfADialogAndAMessageBox) {
    after(10, [] {
        WinSetWindowPos(hwndDlg, NULLHANDLE, 40, 360, 0, 0, SWP_MOVE);
        WinSendDlgItemMsg(hwndDlg, 102, BM_SETCHECK, MPFROMSHORT(1), 0);
        // A tick every 5 steps: 5 long at 0, 10, 20 and so on, 2 long at 5, 15 and the others
        // between.
        for (USHORT i = 0; i <= 100; i += 5)
            WinSendDlgItemMsg(hwndDlg, 104, SLM_SETTICKSIZE, MPFROM2SHORT(i, i % 10 ? 2 : 5), 0);
        WinSendDlgItemMsg(hwndDlg, 104, SLM_SETSLIDERINFO,
                          MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMLONG(20));
        // Posted, so that this step ends before the message box opens. The step at 20 ms then runs
        // inside the box's loop, with both windows on the screen.
        WinPostMsg(hwndDlg, WM_USER, 0, 0);
    });
    after(20, [] {
        vdWritePng("dialog.png"); // beside the test binary, like the other screenshots
        key(VK_ENTER); // the message box
    });
    // By now the message box is closed, and Esc goes to the dialog.
    after(30, [] { key(VK_ESC); });
    HWND dlg = WinCreateDlg(HWND_DESKTOP, NULLHANDLE, dlgProc, &kPicture, nullptr);
    ASSERT_NE(dlg, NULLHANDLE);
    EXPECT_EQ(WinProcessDlg(dlg), ULONG(DID_CANCEL));
    // WinProcessDlg only runs the loop. Unlike WinDlgBox it leaves the dialog standing, so the
    // caller destroys it.
    WinDestroyWindow(dlg);
}

class MessageBox : public Desk {};

TEST_F(MessageBox, ShowsTextAndCaptionAndClosesWithOk) {
    // A way to close the box and the id it must return. Esc in a box without Cancel counts as OK.
    struct Case {
        const char* name;
        ULONG style;
        std::function<void()> act;
        ULONG result;
    };
    const Case cases[] = {
        {"enter", MB_OK, [] { key(VK_ENTER); }, MBID_OK},
        {"esc without cancel", MB_OK, [] { key(VK_ESC); }, MBID_OK},
        {"esc with cancel", MB_OKCANCEL, [] { key(VK_ESC); }, MBID_CANCEL},
        {"click on ok", MB_OKCANCEL,
         [] {
             // WinMessageBox gives out no handle while it runs, so the box is found through the
             // focus: the focused window is the OK button and its parent is the box.
             HWND ok = WinQueryFocus(HWND_DESKTOP);
             SWP swp;
             WinQueryWindowPos(ok, &swp);
             // Five pixels in from the button's bottom left corner, mapped from the box because
             // the position is relative to it.
             POINTL p = desktopPoint(WinQueryWindow(ok, QW_PARENT), swp.x + 5, swp.y + 5);
             vdClick(p.x, p.y, 1);
         },
         MBID_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string caption, text, focus;
        // The step fills these by reference. They are still alive then, as WinMessageBox does not
        // return before the step has closed the box.
        after(10, [&] {
            HWND ok = WinQueryFocus(HWND_DESKTOP);
            HWND box = WinQueryWindow(ok, QW_PARENT);
            char buf[128] = {};
            WinQueryWindowText(box, sizeof buf, buf);
            caption = buf;
            WinQueryWindowText(ok, sizeof buf, buf);
            focus = buf;
            HWND label = WinQueryWindow(box, QW_TOP);
            WinQueryWindowText(label, sizeof buf, buf);
            text = buf;
            c.act();
        });
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, owner, "The pictures could not be loaded.",
                                "perchkin", 0, c.style | MB_ERROR | MB_MOVEABLE),
                  c.result);
        EXPECT_EQ(caption, "perchkin");
        EXPECT_EQ(text, "The pictures could not be loaded.");
        EXPECT_EQ(focus, "OK");
    }
}
} // namespace
