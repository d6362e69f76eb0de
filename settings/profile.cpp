/*
 * Holds the user's settings in globals and moves them between memory and the appName section of
 * the profile. Loading replaces a number only when a well-formed one is stored, so profileDefaults
 * has to run before profileLoad, not after it. Saving takes the language from langCurrentName, not
 * from profileLang, and leaves the reason for a failure in profileSaveError.
 */
#include "settings/profile.h"

#include "shared/paths.h"
#include "shared/places.h"
#include "l10n/strings.h"

#include <pm/prf.h>

#include <cerrno>

LONG posRatio = 20;
LONG useMsg = 1;
LONG useSnd = 0;
char profileLang[24];
int profileSaveError = 0;

void profileDefaults(void) {
    posRatio = 20;
    useMsg = 1;
    useSnd = 0;
    profileLang[0] = '\0';
    profileSaveError = 0;
}

/* A number is taken only when it is stored as exactly four bytes. */
static void profileQueryLong(HINI hini, const char* key, LONG* value) {
    LONG stored = 0;
    // Goes in as the buffer size and comes back as the length read, so a two-byte value fails the
    // test below and *value is left alone.
    ULONG cb = sizeof stored;
    if (PrfQueryProfileData(hini, appName, key, &stored, &cb) && cb == sizeof stored)
        *value = stored;
}

BOOL profileLoad(HAB hab) {
    HINI hini = PrfOpenProfile(hab, profilePath);
    if (hini == NULLHANDLE) return FALSE;
    profileQueryLong(hini, "POS_RATIO", &posRatio);
    profileQueryLong(hini, "USE_MSG", &useMsg);
    profileQueryLong(hini, "USE_SND", &useSnd);
    PrfQueryProfileString(hini, appName, "LANG", "", profileLang, sizeof profileLang);
    PrfCloseProfile(hini);
    return TRUE;
}

BOOL profileSave(HAB hab) {
    profileSaveError = 0;
    // An installed program's profile folder is made on the first save.
    if (!placesMakeProfileFolder()) {
        // Zero means no error in profileSaveError, so a failure that left errno at 0 is recorded
        // as ENOENT.
        profileSaveError = errno ? errno : ENOENT;
        return FALSE;
    }
    HINI hini = PrfOpenProfile(hab, profilePath);
    if (hini == NULLHANDLE) {
        profileSaveError = static_cast<int>(pmPrfLastErrno());
        return FALSE;
    }
    PrfWriteProfileData(hini, appName, "POS_RATIO", &posRatio, sizeof posRatio);
    PrfWriteProfileData(hini, appName, "USE_MSG", &useMsg, sizeof useMsg);
    PrfWriteProfileData(hini, appName, "USE_SND", &useSnd, sizeof useSnd);
    PrfWriteProfileString(hini, appName, "LANG", langCurrentName());
    BOOL saved = PrfCloseProfile(hini);
    if (!saved) profileSaveError = static_cast<int>(pmPrfLastErrno());
    return saved;
}
