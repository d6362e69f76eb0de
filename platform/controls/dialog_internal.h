// What the dialog manager keeps for each dialog, and what controls tell it.
#pragma once

#include <pm/win.h>

namespace pm {

struct DialogState {
    PFNWP frameProc = nullptr; // the frame's own procedure, under the dialog procedure
    HWND owner = NULLHANDLE;
    HWND initialDefault = NULLHANDLE; // the template's BS_DEFAULT button
    HWND pendingFocus = NULLHANDLE;   // set when the dialog is shown
    bool dismissed = false;
    ULONG result = 0;
};

DialogState* dialogState(HWND hwnd); // null for a window that is not a dialog
// A control took the focus: the default button follows push buttons.
void dialogFocusMoved(HWND control);

} // namespace pm
