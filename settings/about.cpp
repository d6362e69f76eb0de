// The About dialog: the program's name, version and platform in its title,
// the icon and the localised About text.
#include "settings/dialogs.h"

#include <pm/dlg.h>

#include "shared/version.h"
#include "l10n/strings.h"
#include "settings/unilabel.h"

#include <cstring>
#include <string>

// The title, its first "{version}" replaced with the build's version; a
// language file without it shows its title as it stands.
static void setAboutTitle(HWND hwnd) {
    static const char token[] = "{version}";
    const char* title = langTextCp(STR_ABOUT_TITLE);
    const char* at = std::strstr(title, token);
    if (!at) {
        WinSetWindowText(hwnd, title);
        return;
    }
    std::string text(title, at);
    text += perchkinVersion;
    text += at + sizeof token - 1;
    WinSetWindowText(hwnd, text.c_str());
}

MRESULT EXPENTRY aboutDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        setAboutTitle(hwnd);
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
