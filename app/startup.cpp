// Start-up in its fixed order, the one message loop, and shutdown in reverse.
#include "app/startup.h"

#include "app/cmdline.h"
#include "app/host.h"
#include "shared/paths.h"
#include "shared/places.h"
#include "shared/words.h"
#include "character/pictures.h"
#include "l10n/langchoice.h"
#include "l10n/strings.h"
#include "settings/profile.h"
#include "settings/unilabel.h"

#include <pm/dos.h>
#include <pm/win.h>

#include <cstdio>
#include <cstdlib>

int perchkinMain(int argc, char** argv) {
    const char* const* words = argv;
    initPaths(argc > 0 && argv ? argv[0] : "");
    placesInit();
    parseWords(argc, words);
    // Help, the version and the autostart entry need no display.
    if (int done = cmdlineAct(); done != CMDLINE_START) return done;

    HAB hab = WinInitialize(0);
    if (hab == NULLHANDLE) {
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            std::fprintf(stderr, "%s: cannot open the display \"%s\"\n", appName, display);
        else
            std::fprintf(stderr, "%s: no display to run on (DISPLAY is not set)\n", appName);
        return EXIT_WINDOWS;
    }
    // One character per desktop and user: a second start leaves the first be.
    if (!pmWinClaimInstance(hab, "PERCHKIN")) {
        std::fprintf(stderr, "%s: Perchkin is already running on this display\n", appName);
        WinTerminate(hab);
        return EXIT_NORMAL;
    }
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    profileLoad(hab);
    // The dialogs' labels, before any dialog can open.
    uniTextRegister(hab);
    langInit(hab, profileLang, argc, words);
    cmdlineWarnUnknown(argc, words);

    int rc = EXIT_NORMAL;
    if (!loadPictures(hab)) {
        errorBox(langTextCp(STR_ERR_BITMAPS));
        rc = EXIT_PICTURES;
    } else if (!createAll(hab)) {
        errorBox(langTextCp(STR_ERR_WINDOWS));
        freePictures();
        rc = EXIT_WINDOWS;
    } else {
        // Only once every window exists, so start-up itself is not slowed.
        if (idlePriority) DosSetPriority(PRTYS_PROCESS, PRTYC_IDLETIME, PRTYD_MAXIMUM, 0);
        QMSG qmsg;
        while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
            WinDispatchMsg(hab, &qmsg);
        destroyAll(hab);
        freePictures();
    }

    langShutdown();
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return rc;
}
