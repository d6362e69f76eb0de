// The windows the subsystems share, made and released by the host (app/host.cpp).
#pragma once

#include <pm/base.h>

extern HWND hwndHost;      // hidden frame: timer, capture and menu owner; the character's place
extern HWND hwndCharacter; // the character's shaped window
extern HWND hwndBalloon;   // the balloon's shaped window
extern HWND hmenuPopup;    // the popup menu, loaded when first shown
