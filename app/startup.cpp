// Start-up in its fixed order, the one message loop, and shutdown in reverse.
#include "app/startup.h"

#include "app/host.h"
#include "app/paths.h"
#include "app/words.h"
#include "character/pictures.h"
#include "l10n/langchoice.h"
#include "l10n/strings.h"
#include "settings/profile.h"

#include <pm/dos.h>
#include <pm/win.h>

int perchkinMain(int argc, char** argv) {
    const char* const* words = argv;
    initPaths(argc > 0 && argv ? argv[0] : "");
    parseWords(argc, words);

    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    profileLoad(hab);
    langInit(hab, profileLang, argc, words);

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
