// A window that shows a picture without its background: one small window per
// opaque rectangle of the picture, moved, shown and refreshed as one. The
// creator talks only to the "ShapeWin" window; mouse input on any piece
// reaches the creator's owner window, except on the pieces of the bottom rows
// the creator asks to let the mouse through to the windows under them.
#pragma once

#include <pm/gpi.h>
#include <pm/win.h>

// Repaints the pieces that meet a changed rectangle of the picture.
// mp1: PRECTL in picture coordinates, or NULL for the whole picture.
#define SHPM_UPDATE (WM_USER + 1)

// The creation record, given as control data to WinCreateWindow.
typedef struct _SHAPEWIN {
    SHORT cx;    // picture width
    SHORT cy;    // picture height
    HPS hpsMask; // must be set; the program passes hpsDraw here too
    HPS hpsDraw; // memory PS with the picture; stays valid while the window lives
    SHORT cyThrough; // rows at the picture's bottom that let the mouse through; 0 for none
} SHAPEWIN, *PSHAPEWIN;

struct _SHAPEINFO;

// One opaque rectangle and the window that shows it.
typedef struct _SHAPEREGION {
    struct _SHAPEINFO* pShape;
    HWND hwnd;
    RECTL rcl; // picture coordinates
} SHAPEREGION, *PSHAPEREGION;

// The state of one ShapeWin window, kept in its window word 0.
typedef struct _SHAPEINFO {
    HWND hwnd;
    HWND hwndParent; // parent and owner of every region window
    HWND hwndOwner;  // receives the forwarded mouse messages
    LONG x, y;       // position in the parent, from the last SWP_MOVE
    SHORT cx, cy;    // picture size
    SHORT cyThrough; // rows at the bottom whose pieces let the mouse through
    HPS hps;         // the picture (hpsDraw)
    ULONG cRegion;
    PSHAPEREGION aRegion;
} SHAPEINFO, *PSHAPEINFO;

// Registered once per process by the first shaped window.
extern BOOL fRegionClass;
// The classes to be registered again (WinTerminate took them along).
void shapewinReset(void);

MRESULT EXPENTRY ShapeWinProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY ShapeWinRegionProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The operations behind the two window procedures. Those with a result
// return 0 when done and -1 for a window without regions.
PSHAPEINFO ShpCreate(HWND hwnd, PCREATESTRUCT pcs, PSHAPEWIN pShape);
void ShpDestroy(PSHAPEINFO pShape);
LONG ShpMakeRegion(PSHAPEINFO pShape);
LONG ShpOpenRegion(PSHAPEINFO pShape);
LONG ShpCloseRegion(PSHAPEINFO pShape);
LONG ShpAdjustRegion(PSHAPEINFO pShape, PSWP pswp);
LONG ShpDrawRegion(HPS hps, PSHAPEREGION pRegion);
LONG ShpUpdateRegion(PSHAPEINFO pShape, PRECTL prcl);

// True for the mouse messages that both procedures pass on.
BOOL ShpIsForwarded(ULONG msg);
// Whether hwnd is the shape window itself or one of the windows that show
// its pieces.
BOOL ShpIsPartOf(HWND hwndShape, HWND hwnd);
