// The speech balloon: its canvas, which the balloon window shows, and the
// steps that decide what it says and where it stands.
#pragma once

#include <pm/gpi.h>
#include <pm/win.h>

extern HPS hpsBalloon;     // the canvas; picture of the balloon window
extern HBITMAP hbmBalloon; // 160 by 104, 24 bits, selected into hpsBalloon

BOOL balloonCreate(HAB hab); // before the balloon window exists
void balloonDestroy(void);

void balloonNade(void);  // a counted stroke
void balloonFuni(void);  // a poke
void balloonPsyu(void);  // the psyu reaction starts
void balloonReset(void); // a reaction ends
void balloonMove(void);  // the character moved
