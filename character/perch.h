// Where the character sits: on the top edge of the active window, reaching
// PERCH_OVERLAP pixels down over it, at posRatio percent of the free width;
// hidden when no window qualifies.
#pragma once

#include <pm/gpi.h>
#include <pm/win.h>

#define PERCH_WIDTH 64   // the picture's width, left out of the percentage
#define PERCH_OVERLAP 28 // how far the character's lower edge lies below the window's top

extern HWND perchTarget; // the window sat on; null when hidden
extern HWND perchActive; // the active window at the last move or hide
extern HWND perchAbove;  // what lay right above the window sat on, at the last tick
extern BOOL perchShown;
extern LONG perchX, perchY; // desktop position at the last placement; 0 when hidden
// Hidden, on no window.
void perchReset(void);

// Called at start-up, on every tick and after the Options dialog.
void perch(void);
void perchPosition(HWND hwnd, PLONG px, PLONG py);
BOOL coversScreen(HWND hwnd);
BOOL offScreen(HWND hwnd);
