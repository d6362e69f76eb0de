// WC_BUTTON: push buttons, check boxes and user-drawn buttons. A press is
// tracked with the capture; the release inside clicks: push buttons post
// WM_COMMAND to their owner, check boxes send WM_CONTROL BN_CLICKED.
#include "controls/controls.h"
#include "controls/dialog_internal.h"

#include <pm/dlg.h>
#include <pm/menu.h>

namespace pm {
namespace {
constexpr LONG kData = 4; // window word of the state; QWL_USER stays the program's

struct ButtonData {
    USHORT check = 0;
    bool hilite = false;   // drawn pressed
    bool tracking = false; // button 1 went down on it
    bool focus = false;
    ULONG paintedState = 0; // BDS_* last handed to BN_PAINT
};

// Null again once WM_DESTROY has cleared the word, so callers test the result before using it.
ButtonData* dataOf(HWND hwnd) {
    return static_cast<ButtonData*>(WinQueryWindowPtr(hwnd, kData));
}

ULONG kind(HWND hwnd) {
    return WinQueryWindowULong(hwnd, QWL_STYLE) & BS_PRIMARYSTYLES;
}

bool isCheck(ULONG k) {
    return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE;
}

bool isRadio(ULONG k) {
    return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON;
}

void redraw(HWND hwnd) {
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

// Check boxes and radio buttons send, so the owner has reacted by the time this returns. The other
// kinds post, so the command runs later from the queue, when the click has already unwound.
// Without an owner nothing is reported.
void notify(HWND hwnd) {
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (!owner) return;
    USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
    ULONG k = kind(hwnd);
    if (isCheck(k) || isRadio(k))
        WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, BN_CLICKED), MPFROMHWND(hwnd));
    else
        WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
}

// The order is state, redraw, notification: an owner that asks for BM_QUERYCHECK while handling
// BN_CLICKED already gets the new value. Kinds without AUTO keep their check state here and rely
// on the owner to send BM_SETCHECK. The state pointer is not used after notify, because the
// owner's handler may destroy the button.
void click(HWND hwnd) {
    ButtonData* d = dataOf(hwnd);
    if (!d) return;
    ULONG k = kind(hwnd);
    if (k == BS_AUTOCHECKBOX) d->check = d->check ? 0 : 1;
    // Cycles 0, 1, 2 and back: from 2, (2 + 1) % 3 gives 0.
    if (k == BS_AUTO3STATE) d->check = USHORT((d->check + 1) % 3);
    if (k == BS_AUTORADIOBUTTON) {
        d->check = 1;
        // The other auto radio buttons of the group go off.
        HWND parent = WinQueryWindow(hwnd, QW_PARENT);
        for (HWND h = WinQueryWindow(parent, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT))
            if (h != hwnd && kind(h) == BS_AUTORADIOBUTTON) WinSendMsg(h, BM_SETCHECK, 0, 0);
    }
    redraw(hwnd);
    notify(hwnd);
}

ULONG stateFlags(HWND hwnd, const ButtonData& d) {
    ULONG s = 0;
    if (d.hilite) s |= BDS_HILITED;
    if (!WinIsWindowEnabled(hwnd)) s |= BDS_DISABLED;
    if (WinQueryWindowULong(hwnd, QWL_STYLE) & BS_DEFAULT) s |= BDS_DEFAULT;
    return s;
}

void paintPush(HWND hwnd, HPS hps, const RECTL& r, const ButtonData& d) {
    ULONG st = stateFlags(hwnd, d);
    bool disabled = st & BDS_DISABLED;
    fillRect(hps, r, SYSCLR_DIALOGBACKGROUND);
    RECTL body = r;
    fillRounded(hps, body, 4,
                (st & BDS_DEFAULT) && !disabled ? SYSCLR_BUTTONDEFAULT : SYSCLR_BUTTONDARK);
    // The body is filled twice, the second time inset by this width, so what remains of the first
    // fill is the border: 2 pels for an enabled default button, otherwise 1.
    LONG edge = (st & BDS_DEFAULT) && !disabled ? 2 : 1;
    WinInflateRect(NULLHANDLE, &body, -edge, -edge);
    fillRounded(hps, body, 3, d.hilite ? SYSCLR_BUTTONDARK : SYSCLR_BUTTONMIDDLE);
    if (d.focus && !disabled) {
        RECTL ring = body;
        WinInflateRect(NULLHANDLE, &ring, -2, -2);
        outlineRounded(hps, ring, 2, SYSCLR_BUTTONDEFAULT);
    }
    Mnemonic m = parseMnemonic(windowText(hwnd), 0);
    LONG w = textWidth(m.shown, 0);
    // Pressed, the label moves one pel right and one down; down is minus because y grows upwards.
    // In a button from 0 to 80 with a label 30 wide, the text starts at 25, or at 26 when pressed.
    LONG p = d.hilite ? 1 : 0;
    drawMnemonicText(hps, (r.xLeft + r.xRight - w) / 2 + p, centredBaseline(r.yBottom, r.yTop) - p,
                     m, 0, disabled ? SYSCLR_MENUDISABLEDTEXT : SYSCLR_WINDOWTEXT);
}

void paintCheck(HWND hwnd, HPS hps, const RECTL& r, const ButtonData& d) {
    bool disabled = !WinIsWindowEnabled(hwnd);
    fillRect(hps, r, SYSCLR_DIALOGBACKGROUND);
    LONG box = 14;
    LONG cy = (r.yBottom + r.yTop) / 2;
    // With the window 20 high, cy is 10 and the box runs from 3 to 17. Adding the full box height
    // to the bottom edge, rather than half of it to cy, keeps the box at its full size.
    RECTL b{r.xLeft + 2, cy - box / 2, r.xLeft + 2 + box, cy - box / 2 + box};
    bool on = d.check != 0;
    if (on && !disabled) {
        fillRounded(hps, b, 3, SYSCLR_BUTTONDEFAULT);
    } else {
        // A full fill followed by a smaller one inside it leaves a one-pel border.
        fillRounded(hps, b, 3, disabled ? SYSCLR_MENUDISABLEDTEXT : SYSCLR_BUTTONDARK);
        RECTL in = b;
        WinInflateRect(NULLHANDLE, &in, -1, -1);
        fillRounded(hps, in, 2,
                    d.hilite   ? SYSCLR_BUTTONMIDDLE
                    : disabled ? SYSCLR_DIALOGBACKGROUND
                               : SYSCLR_FIELDBACKGROUND);
    }
    if (on) {
        // Radio buttons and the third state (check == 2) share the dot: 14 pels less 4 on each
        // side leaves a 6 by 6 mark. An ordinary checked box gets the check mark instead.
        if (isRadio(kind(hwnd)) || d.check == 2) {
            RECTL dot = b;
            WinInflateRect(NULLHANDLE, &dot, -4, -4);
            fillRounded(hps, dot, 2, disabled ? SYSCLR_MENUDISABLEDTEXT : SYSCLR_HILITEFOREGROUND);
        } else {
            drawCheckMark(hps, b.xLeft + 2, cy - 1,
                          disabled ? SYSCLR_MENUDISABLEDTEXT : SYSCLR_HILITEFOREGROUND);
        }
    }
    if (d.focus && !disabled) {
        RECTL ring = b;
        WinInflateRect(NULLHANDLE, &ring, 2, 2);
        outlineRounded(hps, ring, 5, SYSCLR_BUTTONDEFAULT);
    }
    Mnemonic m = parseMnemonic(windowText(hwnd), 0);
    if (!m.shown.empty())
        drawMnemonicText(hps, b.xRight + 6, centredBaseline(r.yBottom, r.yTop), m, 0,
                         disabled ? SYSCLR_MENUDISABLEDTEXT : SYSCLR_WINDOWSTATICTEXT);
}

// Begin and end run even when there is no state, so that the invalid area is still validated and
// the paint request does not come back.
void paint(HWND hwnd) {
    ButtonData* d = dataOf(hwnd);
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    if (d) {
        ULONG k = kind(hwnd);
        if (k == BS_USERBUTTON) {
            // The owner draws this kind and gets both the current flags and those of the previous
            // paint, so it can tell what changed. The message must be sent, not posted, since the
            // structure and the presentation space are good only during this call.
            USERBUTTON ub{hwnd, hps, stateFlags(hwnd, *d), d->paintedState};
            d->paintedState = ub.fsState;
            HWND owner = WinQueryWindow(hwnd, QW_OWNER);
            if (owner)
                WinSendMsg(owner, WM_CONTROL,
                           MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), BN_PAINT), &ub);
        } else if (isCheck(k) || isRadio(k)) {
            paintCheck(hwnd, hps, r, *d);
        } else {
            paintPush(hwnd, hps, r, *d);
        }
    }
    WinEndPaint(hps);
}

bool inside(HWND hwnd, MPARAM mp1) {
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    // The casts to SHORT matter: with the mouse captured, a position left of or below the window
    // arrives as a negative 16-bit value. 0xFFFB has to read as -5, not as 65531.
    SHORT x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
    return x >= 0 && y >= 0 && x < swp.cx && y < swp.cy;
}

// Pressed, the button lights up and keeps the mouse until released.
void pressButton(HWND hwnd) {
    ButtonData* d = dataOf(hwnd);
    if (!d || !WinIsWindowEnabled(hwnd)) return;
    if (!(WinQueryWindowULong(hwnd, QWL_STYLE) & BS_NOPOINTERFOCUS))
        WinSetFocus(HWND_DESKTOP, hwnd);
    if (!(d = dataOf(hwnd))) return; // focus handlers may have destroyed it
    d->tracking = d->hilite = true;
    WinSetCapture(HWND_DESKTOP, hwnd);
    redraw(hwnd);
}

// Released over the button, it clicks.
void releaseButton(HWND hwnd, ButtonData* d, MPARAM mp1) {
    // A release whose press did not start on this button is ignored.
    if (!d || !d->tracking) return;
    d->tracking = false;
    d->hilite = false;
    // The capture may have passed to another window meanwhile, and that window must keep it.
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    redraw(hwnd);
    // This comes last because a click can lead to the button's destruction. A release outside the
    // button cancels the press without notifying the owner.
    if (inside(hwnd, mp1)) click(hwnd);
}

// BM_*: clicked, checked, lit or made the default by its owner.
MRESULT buttonMessage(HWND hwnd, ButtonData* d, ULONG msg, MPARAM mp1) {
    switch (msg) {
    case BM_CLICK:
        if (!d || !WinIsWindowEnabled(hwnd)) return 0;
        // A nonzero mp1 performs a complete click with its notification; zero only shows the
        // button pressed.
        if (SHORT1FROMMP(mp1)) {
            click(hwnd);
        } else {
            d->hilite = true;
            redraw(hwnd);
        }
        return 0;
    case BM_QUERYCHECK:
        return MRFROMSHORT(d ? d->check : 0);
    // Returns the previous value and sends no BN_CLICKED, so an owner can set the check from its
    // click handler without starting a loop.
    case BM_SETCHECK: {
        if (!d) return 0;
        USHORT old = d->check;
        d->check = SHORT1FROMMP(mp1);
        if (old != d->check) redraw(hwnd);
        return MRFROMSHORT(old);
    }
    case BM_QUERYHILITE:
        return MRFROMSHORT(d && d->hilite);
    case BM_SETHILITE: {
        if (!d) return 0;
        bool old = d->hilite;
        d->hilite = SHORT1FROMMP(mp1) != 0;
        if (old != d->hilite) redraw(hwnd);
        return MRFROMSHORT(old);
    }
    // The default mark lives in the window style, not in ButtonData, because the dialog manager
    // looks for it there. Comparing first avoids a repaint when a focus change sends this to
    // buttons that keep their state.
    case BM_SETDEFAULT: {
        ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
        ULONG want = SHORT1FROMMP(mp1) ? (style | BS_DEFAULT) : (style & ~BS_DEFAULT);
        if (want != style) {
            WinSetWindowULong(hwnd, QWL_STYLE, want);
            redraw(hwnd);
        }
        return MRFROMLONG(TRUE);
    }
    default:
        return 0;
    }
}

ULONG dialogCode(HWND hwnd) {
    ULONG k = kind(hwnd);
    if (isCheck(k)) return DLGC_BUTTON | DLGC_CHECKBOX;
    if (isRadio(k)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
    ULONG code = DLGC_BUTTON | DLGC_PUSHBUTTON;
    if (WinQueryWindowULong(hwnd, QWL_STYLE) & BS_DEFAULT) code |= DLGC_DEFAULT;
    return code;
}

MRESULT EXPENTRY buttonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ButtonData* d = dataOf(hwnd);
    switch (msg) {
    case WM_CREATE:
        WinSetWindowPtr(hwnd, kData, new ButtonData);
        return 0;
    case WM_DESTROY:
        delete d;
        // Clearing the word makes messages that still arrive during destruction find null instead
        // of the freed state.
        WinSetWindowPtr(hwnd, kData, nullptr);
        return 0;
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_BUTTON1DOWN:
    // The second press of a quick pair arrives as a double click; treating it as a press keeps
    // that click from being lost.
    case WM_BUTTON1DBLCLK:
        pressButton(hwnd);
        return MRFROMLONG(TRUE);
    case WM_MOUSEMOVE:
        // While the button is held, the highlight follows the pointer in and out. Only a crossing
        // of the edge changes it, so moves within the button cause no repaint.
        if (d && d->tracking && d->hilite != inside(hwnd, mp1)) {
            d->hilite = !d->hilite;
            redraw(hwnd);
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1UP:
        releaseButton(hwnd, d, mp1);
        return MRFROMLONG(TRUE);
    case WM_CHAR: {
        USHORT fs = SHORT1FROMMP(mp1);
        if ((fs & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_SPACE) {
            // The click happens on key down; the key up is consumed without effect.
            if (!(fs & KC_KEYUP)) click(hwnd);
            return MRFROMLONG(TRUE);
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_SETFOCUS:
        if (d) {
            d->focus = SHORT1FROMMP(mp2) != 0;
            redraw(hwnd);
        }
        // Only gaining the focus is reported, so the dialog can move the default mark.
        if (SHORT1FROMMP(mp2)) dialogFocusMoved(hwnd);
        return 0;
    case WM_ENABLE:
        // Disabling the button in the middle of a press drops the tracking, so the release that
        // follows does not click.
        if (d && !SHORT1FROMMP(mp1)) d->tracking = d->hilite = false;
        redraw(hwnd);
        return 0;
    case WM_SETWINDOWPARAMS: {
        // The default procedure goes first, so that the repaint shows the new text.
        MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
        redraw(hwnd);
        return r;
    }
    case BM_CLICK:
    case BM_QUERYCHECK:
    case BM_SETCHECK:
    case BM_QUERYHILITE:
    case BM_SETHILITE:
    case BM_SETDEFAULT:
        return buttonMessage(hwnd, d, msg, mp1);
    case WM_QUERYDLGCODE:
        return MRFROMLONG(dialogCode(hwnd));
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
} // namespace

void registerButtonClass() {
    registerClass(WC_BUTTON, buttonWndProc, 0, 8);
}

} // namespace pm
