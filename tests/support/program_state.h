// The program's process-wide state as a fresh process has it, for the unit
// tests that run parts of the program one after another in one process.
// Each subsystem's state is named here, so that a new global gets its reset in
// one place rather than in a few of the fixtures.
#pragma once

#include "shared/windows.h"
#include "balloon/balloon.h"
#include "character/anime.h"
#include "character/perch.h"
#include "character/touch.h"
#include "l10n/langchoice.h"
#include "l10n/menu.h"
#include "settings/profile.h"
#include "shapewin/shapewin.h"
#include "text/unifont.h"

#include <cstring>

inline void resetProgramState() {
    // l10n/ and text/: no language table, the probe surface gone, the
    // default face, the language submenu to be built again.
    langShutdown();
    languageMenuBuilt = FALSE;
    std::strcpy(uniFaceName, "Times New Roman MT 30");
    // settings/: the defaults a missing profile gives.
    posRatio = 20;
    useMsg = 1;
    useSnd = 0;
    profileLang[0] = '\0';
    // shapewin/: WinTerminate took the window classes along.
    fRegionClass = FALSE;
    // character/: hidden, at rest, no hand held.
    perchTarget = perchActive = NULLHANDLE;
    perchShown = FALSE;
    perchX = perchY = 0;
    animeMode = MODE_IDLE;
    animeCount = 0;
    nadeSkip = nadeLeft = funiLeft = psyuLeft = funiCount = 0;
    headHeld = chestHeld = FALSE;
    // balloon/: hidden, nothing counted; a balloon left shown would follow
    // every move of the character.
    fBalloonShown = FALSE;
    cNade = cFuni = 0;
}
