// Labels and push-button captions drawn in the Unicode font, for dialogs
// whose texts the system font cannot show.
#pragma once

#include <pm/dlg.h>
#include <pm/win.h>

#include "l10n/strings.h"

// Window words of an "OsUniText" label.
#define QWL_UNI_TEXTID 0 // StringId + 1; 0 shows nothing
#define QWL_UNI_CENTER 4 // non-zero: lines centred
#define QWL_UNI_BUDDY 8  // id of the sibling that a click goes to; 0: none
#define UNI_TEXT_WORDS 12

#define UNI_LABEL_AREA 2400 // label text after the markers are removed
#define UNI_LABEL_LINES 24
#define UNI_CAPTION_AREA 300

extern const char* const UNI_TEXT_CLASS; // "OsUniText"

MRESULT EXPENTRY uniTextWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Registers "OsUniText" for hab.
BOOL uniTextRegister(HAB hab);

// Gives label id of the dialog its text, alignment and buddy and has it
// repainted; FALSE when the dialog has no such control.
BOOL uniTextSetup(HWND hwndDlg, ULONG id, StringId text, BOOL fCenter, ULONG idBuddy);

// Draws text (UTF-8, len bytes) into rcl, whose lower-left corner is the
// origin: up to 24 lines, the largest size from 14 down to 9 that fits.
void uniTextDraw(HPS hps, const RECTL* rcl, const char* text, LONG len, BOOL fCenter,
                 BOOL fDisabled);

// Paints a BS_USERBUTTON push button from its BN_PAINT record, with the
// caption text; only a button marked as default gets the inner box.
void drawUserButton(PUSERBUTTON pub, StringId text);
