// The settings kept in the profile from one run to the next.
#pragma once

#include <pm/base.h>

extern LONG posRatio;        // place along the title bar in percent, default 20
extern LONG useMsg;          // non-zero: the character speaks, default 1
extern LONG useSnd;          // the sound switch, default 0
extern char profileLang[24]; // language name read from the profile, default empty

// The settings a missing profile gives, and no save failed.
void profileDefaults(void);

// Reads the settings; FALSE (and nothing changed) when the profile cannot
// be opened. Missing keys and values of the wrong size keep their settings.
BOOL profileLoad(HAB hab);

extern int profileSaveError; // errno of the last save that failed, else 0

// Writes the settings and the current language's name; the result of closing
// the profile, FALSE when it cannot be opened (profileSaveError says why).
// Closing stores the four together: the file then holds all the new values,
// or, when the save fails or is cut short, all the old ones.
BOOL profileSave(HAB hab);

// profileSave, and when it fails a message box with the reason, owned by
// hwndOwner (or none). The settings stay in force; the old file is kept.
BOOL profileSaveOrTell(HAB hab, HWND hwndOwner);
