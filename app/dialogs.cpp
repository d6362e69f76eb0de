// Opening the two dialogs from the menu: modal, from the program's own
// templates, with the desktop as parent and no owner, so the character's
// timer and mouse go on meanwhile.
#include "app/host.h"

#include "character/perch.h"
#include "settings/dialogs.h"

#include <pm/dlg.h>

void openOptions(void) {
    WinDlgBox(HWND_DESKTOP, NULLHANDLE, optionsDlgProc, NULLHANDLE, IDD_OPTIONS, nullptr);
    // Whatever the result: a new place along the title bar shows at once.
    perch();
}

void openAbout(void) {
    WinDlgBox(HWND_DESKTOP, NULLHANDLE, aboutDlgProc, NULLHANDLE, IDD_ABOUT, nullptr);
}
