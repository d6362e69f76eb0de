// What the balloon says for each step of a reaction, and where it stands:
// beside the character, on the side that faces the middle of the monitor the
// character is on, and never across that monitor's edge.
#include "balloon/balloon.h"

#include "shared/windows.h"
#include "settings/profile.h"

BOOL fBalloonShown = FALSE;
HWND hwndBalloonBehind = HWND_TOP;
LONG cNade = 0;
LONG cFuni = 0;

// Touches only the variables; hiding the window and clearing its text is left to balloonReset,
// which in turn keeps hwndBalloonBehind.
void balloonMessagesReset(void) {
    fBalloonShown = FALSE;
    hwndBalloonBehind = HWND_TOP;
    cNade = cFuni = 0;
}

void balloonShow(void) {
    if (!useMsg) {
        balloonHide();
        return;
    }
    SWP character;
    RECTL monitor;
    WinQueryWindowPos(hwndCharacter, &character);
    POINTL centre = {character.x + character.cx / 2, character.y + character.cy / 2};
    WinQueryMonitorRect(HWND_DESKTOP, &centre, &monitor);
    LONG middle = monitor.xLeft + (monitor.xRight - monitor.xLeft) / 2;
    LONG x = character.x < middle ? character.x + character.cx : character.x - BALLOON_CX;
    // On a monitor narrower than the balloon both edges cannot hold, so x stays as it is.
    // Otherwise, with a balloon 200 wide, a monitor from 0 to 300 and a character 40 wide at x
    // 140, x starts at 180, would end at 380 and is pulled back to 100.
    if (monitor.xRight - monitor.xLeft >= BALLOON_CX) {
        if (x + BALLOON_CX > monitor.xRight) x = monitor.xRight - BALLOON_CX;
        if (x < monitor.xLeft) x = monitor.xLeft;
    }
    LONG y = character.y + BALLOON_RISE;
    WinSetWindowPos(hwndBalloon, hwndBalloonBehind, x, y, 0, 0, SWP_MOVE | SWP_ZORDER | SWP_SHOW);
    fBalloonShown = TRUE;
}

void balloonHide(void) {
    WinSetWindowPos(hwndBalloon, NULLHANDLE, 0, 0, 0, 0, SWP_HIDE);
    fBalloonShown = FALSE;
}

// Going through balloonShow again works out side and stacking afresh and rereads useMsg, so a
// balloon still up after messages were turned off is hidden here.
void balloonMove(void) {
    if (fBalloonShown)
        balloonShow();
    else
        balloonHide();
}

void balloonNade(void) {
    balloonPrint(STR_B_NADE);
    LONG n = ++cNade;
    // Counts 4, 8 and 12 add a line of their own; 16, 20, 24 and so on share STR_B_NADE4, tested
    // last so that it does not take the first three.
    if (n == 4)
        balloonPrint(STR_B_NADE1);
    else if (n == 8)
        balloonPrint(STR_B_NADE2);
    else if (n == 12)
        balloonPrint(STR_B_NADE3);
    else if (n % 4 == 0)
        balloonPrint(STR_B_NADE4);
    if (!fBalloonShown) balloonShow();
}

void balloonFuni(void) {
    balloonPrint(STR_B_FUNI);
    LONG n = ++cFuni;
    // Nothing extra comes after 16: count 20 prints only STR_B_FUNI.
    if (n == 4)
        balloonPrint(STR_B_FUNI1);
    else if (n == 8)
        balloonPrint(STR_B_FUNI2);
    else if (n == 12)
        balloonPrint(STR_B_FUNI3);
    else if (n == 16)
        balloonPrint(STR_B_FUNI4);
    if (!fBalloonShown) balloonShow();
}

void balloonPsyu(void) {
    balloonPrint(STR_B_PSYU);
    if (!fBalloonShown) balloonShow();
    cNade = 0;
    cFuni = 0;
}

void balloonReset(void) {
    if (fBalloonShown) balloonHide();
    cNade = 0;
    cFuni = 0;
    balloonClear();
}
