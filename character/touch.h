// Playing with the character by mouse button 1: held on the head and moved,
// it strokes; pressed on the chest, it pokes. The host window holds the
// capture while a gesture lasts.
#pragma once

#include <pm/gpi.h>
#include <pm/win.h>

extern BOOL headHeld;
extern BOOL chestHeld;
// No hand held (the pointers stay as createAll made them).
void touchReset(void);
extern HPOINTER hptrStroke; // open hand, pointer PTR_STROKE
extern HPOINTER hptrPoke;   // poking hand, pointer PTR_POKE

// Bands of the picture, in picture coordinates; x is not examined.
BOOL hitHead(const POINTL* pptl);  // rows 93 to 119
BOOL hitChest(const POINTL* pptl); // rows 46 to 59

void onButton1Down(HWND hwnd);
void onButton1Up(void);
// TRUE when it set the pointer; FALSE: pass the message on.
BOOL onMouseMove(HWND hwnd);
