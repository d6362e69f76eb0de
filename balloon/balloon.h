// The speech balloon: its canvas, which the balloon window shows, the text
// laid out in it, and the steps that decide what it says and where it stands.
#pragma once

#include <pm/gpi.h>
#include <pm/win.h>

#include "l10n/strings.h"

#define BALLOON_CX 160
#define BALLOON_CY 104
#define BALLOON_FONT_SIZE 13
#define BALLOON_LINE 16 // line height without the Unicode font
#define BALLOON_RISE 16 // the balloon's bottom above the character's

// The canvas.
extern HDC hdcBalloon;
extern HPS hpsBalloon;     // the canvas; picture of the balloon window
extern HBITMAP hbmBalloon; // 160 by 104, 24 bits, selected into hpsBalloon

// The text layout.
extern RECTL rclMsgArea;     // where lines go, inside the white box
extern POINTL ptlBalloonPen; // baseline start of the last line drawn
extern LONG cxBalloonWrap;   // widest line
extern LONG cyBalloonLine;   // line height of the last print
extern BOOL fBalloonUni;     // a print is using the Unicode font

// The message schedule.
extern BOOL fBalloonShown;
// The window the balloon goes right under, as the character did last, so that
// it stands just above the character: HWND_TOP when the character is on top.
extern HWND hwndBalloonBehind;
extern LONG cNade;
// Hidden and nothing counted, as before the first reaction, without a
// window touched (balloonReset hides the balloon and clears the canvas).
void balloonMessagesReset(void);
// The message area and pen of a new canvas, no print under way.
void balloonGeometryReset(void);
extern LONG cFuni;

BOOL balloonCreate(HAB hab); // before the balloon window exists
void balloonDestroy(void);
void balloonClear(void); // empties the message area; repainted by the next print
void balloonPrint(StringId id);

// Inside a print: the font and fBalloonUni are set.
void balloonWrite(const char* text, LONG len);
void balloonPutLine(const char* text, LONG len);
void balloonScroll(void);
LONG balloonTextWidth(const char* text, LONG len);

void balloonShow(void);
void balloonHide(void);
void balloonMove(void); // the character moved

void balloonNade(void);  // a counted stroke
void balloonFuni(void);  // a poke
void balloonPsyu(void);  // the psyu reaction starts
void balloonReset(void); // a reaction ends
