// The program's process-wide state as a fresh process has it, for the unit
// tests that run parts of the program one after another in one process.
// Each subsystem puts its own state back to its defaults; what those are is
// said in the subsystem alone. Every subsystem with such state is named here,
// so that a new one gets its reset in one place rather than in a few of the
// fixtures.
#pragma once

#include "balloon/balloon.h"
#include "character/anime.h"
#include "character/perch.h"
#include "character/touch.h"
#include "l10n/langchoice.h"
#include "l10n/menu.h"
#include "l10n/strings.h"
#include "settings/profile.h"
#include "shapewin/shapewin.h"
#include "shared/places.h"
#include "shared/windows.h"
#include "shared/words.h"
#include "text/unifont.h"
#include "text/utf8.h"

inline void resetProgramState() {
    // shared/: no command words read, no places decided.
    wordsReset();
    placesReset();
    // l10n/ and text/: no language table, the probe surface gone, no
    // converted text kept, the codepage unread, the default face, the
    // language submenu to be built again.
    langShutdown();
    langTextCacheClear();
    codepageReset();
    uniFaceReset();
    languageMenuReset();
    // settings/: the defaults a missing profile gives.
    profileDefaults();
    // shapewin/: WinTerminate took the window classes along.
    shapewinReset();
    // character/: hidden, at rest, no hand held.
    perchReset();
    animeReset();
    touchReset();
    // balloon/: hidden, nothing counted, a new canvas's geometry; a balloon
    // left shown would follow every move of the character.
    balloonMessagesReset();
    balloonGeometryReset();
}
