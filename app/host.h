// The hidden host window: listed among the running programs, it carries the
// timer, owns the two shaped windows and the popup menu, receives their mouse
// messages and the menu commands, and has the character's place and size.
#pragma once

#include <pm/gpi.h>
#include <pm/win.h>

#include "character/anime.h" // TICK_MS

#define ANIME_TIMER 1

#define IDM_EXIT 32
#define IDM_OPTIONS 33
#define IDM_ABOUT 34
#define IDM_LANGUAGE 35
#define IDM_LANG_FIRST 300

#define ID_POPUP_MENU 30

extern HWND hwndHost;
extern PFNWP oldFrameProc;
extern HWND hwndCharacter;
extern HWND hwndBalloon;
extern HWND hmenuPopup;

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

// The popup menu's platform calls (menu resource 30, shown at a desktop point).
HWND loadPopupMenu(HWND hwndOwner);
BOOL showPopupMenu(HWND hwndOwner, HWND hmenu, LONG x, LONG y);
