// The About dialog: the icon and the localised About text.
#include "settings/dialogs.h"

#include <pm/dlg.h>

#include "l10n/strings.h"
#include "settings/unilabel.h"

MRESULT EXPENTRY aboutDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        WinSetWindowText(hwnd, langTextCp(STR_ABOUT_TITLE));
        uniTextSetup(hwnd, IDC_ABOUT_TEXT, STR_ABOUT_TEXT, FALSE, 0);
        dlgPlaceNearPointer(hwnd);
        return 0;
    case WM_CONTROL:
        if (SHORT2FROMMP(mp1) == BN_PAINT && SHORT1FROMMP(mp1) == DID_OK)
            drawUserButton(static_cast<PUSERBUTTON>(PVOIDFROMMP(mp2)), STR_BTN_OK);
        return 0;
    case WM_COMMAND: {
        USHORT id = SHORT1FROMMP(mp1);
        if (id == DID_OK || id == DID_CANCEL) WinDismissDlg(hwnd, id);
        return 0;
    }
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
