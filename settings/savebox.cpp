// A save that failed is told, with the reason, rather than lost in silence:
// the settings stay in force for this run and the old profile is as it was.
#include "settings/profile.h"

#include "shared/paths.h"
#include "l10n/strings.h"

#include <pm/dlg.h>
#include <pm/win.h>

#include <cstdio>
#include <cstring>

BOOL profileSaveOrTell(HAB hab, HWND hwndOwner) {
    if (profileSave(hab)) return TRUE;
    // The localised sentence, then where and why (the system's wording).
    char text[TEXT_CACHE_SLOT + APP_PATH_SIZE + 128];
    const char* reason = profileSaveError ? std::strerror(profileSaveError) : "";
    std::snprintf(text, sizeof text, "%s\n\n%s\n%s", langTextCp(STR_ERR_SAVE),
                  profilePath[0] ? profilePath : appName, reason);
    WinMessageBox(HWND_DESKTOP, hwndOwner, text, appName, 0, MB_OK | MB_ERROR);
    return FALSE;
}
