/* Resources embedded in the executable at build time, found by type and id.
   The generated resource table registers each one before main runs; tests may
   register their own. */
#ifndef PM_RESDATA_H
#define PM_RESDATA_H

#include <pm/base.h>

#define RT_POINTER 1 /* pointer or icon, see below */
#define RT_BITMAP 2  /* BMP file in the OS/2 2.0 layout */
#define RT_MENU 3    /* menu template (a data table, see pm/win.h) */
#define RT_DIALOG 4  /* dialog template (a data table, see pm/win.h) */

/* A pointer resource: four little-endian 16-bit values cx, cy, xHotspot,
   yHotspot (from the lower-left corner), then cx * cy 32-bit little-endian
   0xAARRGGBB pels, bottom row first. Alpha is 0 (transparent) or 255. */

PM_EXTERN_C_BEGIN
/* The data must outlive the program; a later registration replaces an earlier. */
void pmRegisterResource(ULONG type, ULONG id, const void* data, ULONG size);
void pmUnregisterResource(ULONG type, ULONG id);
PM_EXTERN_C_END

#endif
