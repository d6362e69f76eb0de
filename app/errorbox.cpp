// A start-up failure, told to the user in a message box with OK only.
#include "shared/paths.h"
#include "app/startup.h"

#include <pm/dlg.h>
#include <pm/win.h>

void errorBox(const char* text) {
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text ? text : "", appName, 0, MB_OK);
}
