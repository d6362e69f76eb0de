// Stand-in until the dialogs land: Options and About return at once. With
// them, each runs WinDlgBox(HWND_DESKTOP, NULLHANDLE, its procedure,
// NULLHANDLE, 100 or 200, NULL) without an owner, and Options then perches
// again so that a new place takes effect at once.
#include "app/host.h"

#include "character/perch.h"

void openOptions(void) { perch(); }

void openAbout(void) {}
