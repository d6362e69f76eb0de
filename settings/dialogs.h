/* The Options and About dialogs. */
#ifndef SETTINGS_DIALOGS_H
#define SETTINGS_DIALOGS_H

#include <pm/win.h>

#define IDD_OPTIONS 100
#define IDD_ABOUT 200

/* Controls of the options dialog. */
#define IDC_USE_MSG 102
#define IDC_USE_SND 103
#define IDC_POS_SLIDER 104
#define IDC_POS_VALUE 105
#define IDC_MSG_LABEL 108
#define IDC_SND_LABEL 109
#define IDC_POS_LABEL 110
/* Control of the About dialog. */
#define IDC_ABOUT_TEXT 202

MRESULT EXPENTRY optionsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY aboutDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

/* Moves the dialog so that the pointer lies a tenth of its width from the
   left and a fifth of its height below the top, kept inside the screen. */
void dlgPlaceNearPointer(HWND hwndDlg);

void sliderSetTicks(HWND hwndDlg);
/* Shows value as "n%", then moves the slider arm there. */
void sliderSetValue(HWND hwndDlg, LONG value);
LONG sliderQueryValue(HWND hwndDlg);
/* Refreshes the per-cent display from the slider. */
void sliderShowValue(HWND hwndDlg);

void optionsToControls(HWND hwndDlg);
void optionsFromControls(HWND hwndDlg);

#endif /* SETTINGS_DIALOGS_H */
