// The Options dialog: show messages, use sounds (never changeable) and the
// place along the title bar. Only OK changes the settings, and saves them.
#include "settings/dialogs.h"

#include <pm/dlg.h>

#include "l10n/strings.h"
#include "settings/profile.h"
#include "settings/unilabel.h"

void optionsToControls(HWND hwndDlg) {
    WinSendDlgItemMsg(hwndDlg, IDC_USE_MSG, BM_SETCHECK, MPFROMSHORT(useMsg), 0);
    WinSendDlgItemMsg(hwndDlg, IDC_USE_SND, BM_SETCHECK, MPFROMSHORT(useSnd), 0);
    // The box shows the setting but stays disabled, so neither a click on it nor one on its label,
    // which skips a disabled buddy, can change it.
    WinEnableWindow(WinWindowFromID(hwndDlg, IDC_USE_SND), FALSE);
    sliderSetValue(hwndDlg, posRatio);
}

// Must run while the dialog still exists, since the controls hold the user's edits until this
// copies them into the globals.
void optionsFromControls(HWND hwndDlg) {
    posRatio = sliderQueryValue(hwndDlg);
    useMsg = SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, IDC_USE_MSG, BM_QUERYCHECK, 0, 0));
    useSnd = SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, IDC_USE_SND, BM_QUERYCHECK, 0, 0));
}

// The low half of mp1 names the control and the high half the notification. For BN_PAINT mp2
// points to the USERBUTTON to draw; the slider case reads the new position from the control
// itself, both during a drag and after it.
static void optionsControl(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT id = SHORT1FROMMP(mp1);
    USHORT code = SHORT2FROMMP(mp1);
    if (code == BN_PAINT && (id == DID_OK || id == DID_CANCEL))
        drawUserButton(static_cast<PUSERBUTTON>(PVOIDFROMMP(mp2)),
                       id == DID_OK ? STR_BTN_OK : STR_BTN_CANCEL);
    else if (id == IDC_POS_SLIDER && (code == SLN_CHANGE || code == SLN_SLIDERTRACK))
        sliderShowValue(hwnd);
}

MRESULT EXPENTRY optionsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        WinSetWindowText(hwnd, langTextCp(STR_SET_TITLE));
        uniTextSetup(hwnd, IDC_MSG_LABEL, STR_SET_MSG, FALSE, IDC_USE_MSG);
        uniTextSetup(hwnd, IDC_SND_LABEL, STR_SET_SND, FALSE, IDC_USE_SND);
        uniTextSetup(hwnd, IDC_POS_LABEL, STR_SET_POS, FALSE, 0);
        dlgPlaceNearPointer(hwnd);
        sliderSetTicks(hwnd);
        optionsToControls(hwnd);
        return 0;
    case WM_CONTROL:
        optionsControl(hwnd, mp1, mp2);
        return 0;
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_CANCEL:
            // Nothing to undo here, as the globals have not been touched since the dialog opened.
            WinDismissDlg(hwnd, DID_CANCEL);
            break;
        case DID_OK:
            // Comes before the save, because profileSave writes the globals and not the controls.
            optionsFromControls(hwnd);
            // A failed save is told over the dialog, which closes after it.
            profileSaveOrTell(WinQueryAnchorBlock(hwnd), hwnd);
            WinDismissDlg(hwnd, DID_OK);
            break;
        default:
            break;
        }
        // Other commands stop here too; WinDefDlgProc would answer a WM_COMMAND by dismissing the
        // dialog.
        return 0;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
