/* The virtual desktop: an in-memory display with a virtual clock, for tests
   and benches, which link it (pm_harness; the program does not). Choose it
   with pmUseVirtualDesktop before WinInitialize; then
   script other applications' windows, the pointer and the keyboard, run the
   clock, and look at what our windows did. C-compatible. */
#ifndef PM_VIRTUAL_H
#define PM_VIRTUAL_H

#include <pm/base.h>

PM_EXTERN_C_BEGIN

/* A fresh virtual desktop of cx by cy pixels with its clock at 0; every later
   WinInitialize uses it. pmUseDisplay returns to the real display. */
void pmUseVirtualDesktop(LONG cx, LONG cy);
/* The same for a denser screen: cx by cy device pixels, each of the program's
   (logical) pixels shown as a block of lScale by lScale (1 to 3). Everything
   below (scripted windows, input, pixels) is in device pixels; the window
   manager sees the desktop in logical pixels. */
void pmUseScaledVirtualDesktop(LONG cx, LONG cy, LONG lScale);
void pmUseDisplay(void);
BOOL pmVirtualDesktopActive(void);

/* Clock. The clock only moves when the queue is idle: it jumps to the next
   timer deadline or scripted action. A WinGetMsg that could never get a
   message (no timer, no scripted action, no input) returns FALSE as for
   WM_QUIT instead of hanging. */
ULONG vdNow(void);
/* Dispatches messages for ms virtual milliseconds, then returns (also when
   WM_QUIT is met: it stays in the queue for the real loop). */
void vdRunFor(ULONG ms);
/* Dispatches everything that is ready now, without moving the clock. */
void vdRunUntilIdle(void);
/* Calls fn(ctx) when the virtual clock reaches ms (absolute), from inside
   the message loop that is waiting then. */
typedef void (*VDACTION)(void* ctx);
void vdAt(ULONG ms, VDACTION fn, void* ctx);

/* Other applications' windows. frame rectangles include the title bar, in
   desktop coordinates, origin lower-left. A new window is mapped, on top,
   and not active. Ids are never 0. */
ULONG vdCreateForeign(PCSZ title, LONG x, LONG y, LONG cx, LONG cy);
BOOL vdMoveForeign(ULONG id, LONG x, LONG y);
BOOL vdSizeForeign(ULONG id, LONG cx, LONG cy);
BOOL vdRaiseForeign(ULONG id);
BOOL vdActivate(ULONG id); /* 0: no active window */
/* Our titled dialog frames become active when shown, as under a window
   manager, and give the activation back when hidden or destroyed. */
BOOL vdMinimizeForeign(ULONG id, BOOL fMinimize);
BOOL vdShowForeign(ULONG id, BOOL fShow);
BOOL vdDestroyForeign(ULONG id);
/* The window handle that the window manager gives for a foreign window. */
HWND vdForeignWindow(ULONG id);

/* The monitors the desktop is shown on, desktop coordinates; none (the
   default) is one monitor the size of the screen. */
void vdSetMonitors(const RECTL* prcl, ULONG count);

/* Input, in desktop coordinates. Buttons are 1 to 3. */
void vdMovePointer(LONG x, LONG y);
void vdPressButton(LONG button);
void vdReleaseButton(LONG button);
void vdClick(LONG x, LONG y, LONG button); /* move, press, release */
void vdKey(USHORT fsFlags, USHORT usChar, USHORT usVirtualKey);

/* What our windows did. A batch is one WinSetWindowPos or
   WinSetMultWindowPos that changed something on the display. */
ULONG vdBatchCount(void);
ULONG vdWindowsTouched(void); /* summed over all batches */
ULONG vdLastBatchSize(void);
ULONG vdPresentCount(void); /* pixel updates handed to the display */
ULONG vdCursorChanges(void);
BOOL vdCursorIsArrow(void);
BOOL vdPointerGrabbed(void);
BOOL vdKeyboardGrabbed(void);
/* Another client holds the pointer (keyboard) grab until the clock reaches
   ulUntil: our grabs fail until then. 0 lets go at once. */
void vdHoldPointerGrab(ULONG ulUntil);
void vdHoldKeyboardGrab(ULONG ulUntil);
void vdResetRecord(void);

/* Task list: entries in creation order. */
ULONG vdTaskEntryCount(void);
BOOL vdTaskEntryTitle(ULONG index, PCH pchTitle, ULONG cbTitle);
BOOL vdTaskEntryHasIcon(ULONG index);
BOOL vdTaskEntryClose(ULONG index); /* the user picks Close for the entry */

/* Instances (pmWinClaimInstance): another process of this user already
   holds the name here; whether this process claimed it. */
void vdHoldInstance(PCSZ pszName);
BOOL vdInstanceClaimed(PCSZ pszName);

/* The composite image: the desktop, other applications' windows as framed
   rectangles with a title bar, ours with their pixels. */
ULONG vdQueryPixel(LONG x, LONG y); /* 0x00RRGGBB */
BOOL vdWritePng(PCSZ path);

PM_EXTERN_C_END

#endif /* PM_VIRTUAL_H */
