/*
 * Builds and tears down the desktop the benchmarks run on, and drives it. sceneOpen creates the
 * character and two foreign windows, lets the timer run until the character has perched, then
 * selects the resting picture into a memory presentation space for the mask benchmark. The arming
 * functions only set state; its effect shows in the next tick.
 */
#include "scene.h"

#include "app/host.h"
#include "shared/paths.h"
#include "character/anime.h"
#include "character/perch.h"
#include "character/pictures.h"
#include "l10n/langchoice.h"

#include <pm/virtual.h>

#include <cstring>

namespace bench {

HAB hab = NULLHANDLE;

namespace {
HMQ hmq = NULLHANDLE;
ULONG windowA = 0, windowB = 0;
bool onA = true;
bool languages = false;
HDC pictureDC = NULLHANDLE;
HPS picturePS = NULLHANDLE;
BITMAPINFOHEADER2 pictureHeader{};
} // namespace

bool sceneOpen(bool withLanguages) {
    pmUseVirtualDesktop(1024, 768);
    hab = WinInitialize(0);
    hmq = WinCreateMsgQueue(hab, 0);
    std::strcpy(appName, "perchkin");
    if (withLanguages) {
        const char* args[] = {"perchkin", "en"};
        langInit(hab, "", 2, args);
        languages = true;
    }
    // The order matters: createAll runs only once the pictures have loaded.
    if (!loadPictures(hab) || !createAll(hab)) return false;
    windowA = vdCreateForeign("Editor", 200, 150, 600, 400);
    windowB = vdCreateForeign("Terminal", 100, 80, 500, 300);
    vdActivate(windowA);
    onA = true;
    for (int i = 0; i < 30; ++i) tick(); // perched, a blink cycle or two behind it
    if (!perchShown) return false;

    SIZEL size = {0, 0};
    pictureDC = DevOpenDC(hab, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    picturePS = GpiCreatePS(hab, pictureDC, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    GpiSetBitmap(picturePS, PICTURE(BMP_IDLE));
    pictureHeader.cbFix = sizeof pictureHeader;
    GpiQueryBitmapInfoHeader(PICTURE(BMP_IDLE), &pictureHeader);
    return true;
}

void sceneClose() {
    // The picture is deselected and its presentation space destroyed before the device context
    // closes and before freePictures, so no bitmap is released while still selected.
    if (picturePS) {
        GpiSetBitmap(picturePS, NULLHANDLE);
        GpiDestroyPS(picturePS);
        DevCloseDC(pictureDC);
        picturePS = NULLHANDLE;
        pictureDC = NULLHANDLE;
    }
    destroyAll(hab);
    freePictures();
    if (languages) langShutdown();
    languages = false;
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    pmUseDisplay();
}

void tick() { vdRunFor(TICK_MS); }

// Eyes close when the count is a multiple of 20 or 24 and open one tick later.
void armIdle() { animeCount = 5; }
// 0 is a multiple of both 20 and 24 and 1 is the tick after it, whereas the 5 of armIdle is
// neither.
void armBlinkClose() { animeCount = 0; }
void armBlinkOpen() { animeCount = 1; }

// sceneOpen leaves the first window active, so the first call activates windowB and later calls
// alternate.
void switchActive() {
    onA = !onA;
    vdActivate(onA ? windowA : windowB);
}

HPS characterPS() { return picturePS; }
const BITMAPINFOHEADER2* characterHeader() { return &pictureHeader; }

} // namespace bench
