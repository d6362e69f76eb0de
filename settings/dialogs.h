// The Options and About dialogs.
#pragma once

#include <pm/win.h>

#include "resources/ids.h" // IDD_OPTIONS, IDD_ABOUT and their IDC_ controls

MRESULT EXPENTRY optionsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY aboutDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Moves the dialog so that the pointer lies a tenth of its width from the
// left and a fifth of its height below the top, kept inside the screen.
void dlgPlaceNearPointer(HWND hwndDlg);

void sliderSetTicks(HWND hwndDlg);
// Shows value as "n%", then moves the slider arm there.
void sliderSetValue(HWND hwndDlg, LONG value);
LONG sliderQueryValue(HWND hwndDlg);
// Refreshes the per-cent display from the slider.
void sliderShowValue(HWND hwndDlg);

void optionsToControls(HWND hwndDlg);
void optionsFromControls(HWND hwndDlg);
