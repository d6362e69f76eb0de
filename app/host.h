// The hidden host window: listed among the running programs, it carries the
// timer, owns the two shaped windows and the popup menu, receives their mouse
// messages and the menu commands, and has the character's place and size.
#pragma once

#include <pm/gpi.h>
#include <pm/win.h>

#include "shared/windows.h"
#include "resources/ids.h"

#define ANIME_TIMER 1

extern PFNWP oldFrameProc; // the frame's procedure, under hostWndProc

// Pointers, frame buffer, balloon canvas, windows, first placement, timer.
BOOL createAll(HAB hab);
// Releases whatever exists, in order; safe on partly built state.
void destroyAll(HAB hab);
void createHost(void);
void createShapes(HAB hab);

MRESULT EXPENTRY hostWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void popupMenu(void);
void openOptions(void);
void openAbout(void);

// The popup menu's platform calls (menu resource ID_POPUP_MENU, shown at a desktop point).
HWND loadPopupMenu(HWND hwndOwner);
BOOL showPopupMenu(HWND hwndOwner, HWND hmenu, LONG x, LONG y);
