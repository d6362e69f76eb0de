/*
 * Holds the shared window handles, all starting out as NULLHANDLE.
 */
#include "shared/windows.h"

HWND hwndHost = NULLHANDLE;
HWND hwndCharacter = NULLHANDLE;
HWND hwndBalloon = NULLHANDLE;
HWND hmenuPopup = NULLHANDLE;
