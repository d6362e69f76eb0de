/* Basic types, handles and message-parameter macros of the PM-compatible API.
   Every other pm/ header includes this one. C-compatible. */
#ifndef PM_BASE_H
#define PM_BASE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
/* Defines the vocabulary the API headers share: fixed-width integers, 32-bit handles, and macros
   that pack small values into message parameters and take them out again. A sender wraps values
   with an MPFROM macro, the window procedure unpacks them with the matching FROMMP macro, and its
   reply travels back through the MRFROM and FROMMR pairs. Nothing records which packing was used,
   so both sides must agree on it for each message. */
#define PM_EXTERN_C_BEGIN extern "C" {
#define PM_EXTERN_C_END }
#else
#define PM_EXTERN_C_BEGIN
#define PM_EXTERN_C_END
#endif

#define APIENTRY
#define EXPENTRY

/* Fixed-width types keep ULONG and LONG at 32 bits even where the compiler's long has 64, so
   structure layouts and the packing macros hold. */
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint8_t BYTE;
typedef uint8_t UCHAR;
typedef char CHAR;
typedef uint32_t BOOL;
typedef void VOID;
typedef void* PVOID;
typedef ULONG* PULONG;
typedef LONG* PLONG;
typedef USHORT* PUSHORT;
typedef SHORT* PSHORT;
typedef BYTE* PBYTE;
typedef CHAR* PCH;
typedef CHAR* PSZ;
typedef const CHAR* PCSZ;
typedef BOOL* PBOOL;
typedef ULONG APIRET; /* kernel-service return code: 0 = NO_ERROR */
typedef ULONG ERRORID;
typedef LONG FIXED;   /* 16.16 fixed point */
typedef ULONG PID;
typedef PID* PPID;
typedef ULONG TID;
typedef TID* PTID;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define NO_ERROR 0

/* Handles are 32-bit values: a kind, a generation and a table index, so a
   stale handle never reaches a freed object. 0 is never a valid handle. */
typedef ULONG LHANDLE;
#define NULLHANDLE ((LHANDLE)0)
typedef LHANDLE HAB;
typedef LHANDLE HMQ;
typedef LHANDLE HWND;
typedef LHANDLE HPS;
typedef LHANDLE HDC;
typedef LHANDLE HBITMAP;
typedef LHANDLE HPOINTER;
typedef LHANDLE HMODULE;
typedef LHANDLE HINI;
typedef LHANDLE HDIR;
typedef LHANDLE HTIMER;
typedef HWND* PHWND;
typedef HMODULE* PHMODULE;
typedef HDIR* PHDIR;

/* Pointer-sized, so a parameter can carry either an address or packed integers. */
typedef void* MPARAM;
typedef void* MRESULT;
typedef MRESULT(EXPENTRY* PFNWP)(HWND, ULONG, MPARAM, MPARAM);
typedef long (*PFN)(void);

#define MAKEFIXED(intpart, fractpart) ((FIXED)(((intpart) << 16) + (fractpart)))
/* Rounds down, not toward zero: -1.5 is 0xFFFE8000, which gives -2 here and 0x8000 from FIXEDFRAC,
   and the two add up again. */
#define FIXEDINT(fx) ((SHORT)((fx) >> 16))
#define FIXEDFRAC(fx) ((USHORT)((fx) & 0xFFFF))

/* The USHORT casts keep a negative low half from spilling into the high one: MAKEULONG(-1, 0) is
   0x0000FFFF. MAKEULONG(0x5678, 0x1234) is 0x12345678. */
#define MAKEULONG(l, h) ((ULONG)(((USHORT)(l)) | ((ULONG)((USHORT)(h))) << 16))
#define MAKELONG(l, h) ((LONG)MAKEULONG(l, h))
#define MAKEUSHORT(l, h) ((USHORT)(((BYTE)(l)) | ((USHORT)((BYTE)(h))) << 8))
#define LOUCHAR(w) ((UCHAR)(w))
#define HIUCHAR(w) ((UCHAR)(((USHORT)(w) >> 8) & 0xff))
#define LOUSHORT(l) ((USHORT)((ULONG)(l)))
#define HIUSHORT(l) ((USHORT)(((ULONG)(l) >> 16) & 0xffff))

#define MPVOID ((MPARAM)0L)
#define MPFROMP(p) ((MPARAM)(p))
#define MPFROMHWND(hwnd) ((MPARAM)(uintptr_t)(HWND)(hwnd))
#define MPFROMCHAR(ch) ((MPARAM)(uintptr_t)(USHORT)(ch))
/* The sign is not extended: -1 travels as 0xFFFF, and SHORT1FROMMP returns it unsigned, so a
   receiver expecting a negative value must cast to SHORT. */
#define MPFROMSHORT(s) ((MPARAM)(uintptr_t)(USHORT)(s))
#define MPFROM2SHORT(s1, s2) ((MPARAM)(uintptr_t)MAKEULONG(s1, s2))
/* s fills the low 16 bits, uch1 the next eight and uch2 the top eight; read them with
   SHORT1FROMMP, CHAR3FROMMP and CHAR4FROMMP. */
#define MPFROMSH2CH(s, uch1, uch2) ((MPARAM)(uintptr_t)MAKEULONG(s, MAKEUSHORT(uch1, uch2)))
/* Going through ULONG leaves the upper half of a 64-bit parameter zero, even for negative values.
   LONGFROMMP returns a ULONG, so cast it to LONG to get the sign back. */
#define MPFROMLONG(l) ((MPARAM)(uintptr_t)(ULONG)(l))

#define PVOIDFROMMP(mp) ((PVOID)(mp))
#define HWNDFROMMP(mp) ((HWND)(uintptr_t)(mp))
#define CHAR1FROMMP(mp) ((UCHAR)((uintptr_t)(mp)))
#define CHAR2FROMMP(mp) ((UCHAR)((uintptr_t)(mp) >> 8))
#define CHAR3FROMMP(mp) ((UCHAR)((uintptr_t)(mp) >> 16))
#define CHAR4FROMMP(mp) ((UCHAR)((uintptr_t)(mp) >> 24))
#define SHORT1FROMMP(mp) ((USHORT)(uintptr_t)(mp))
#define SHORT2FROMMP(mp) ((USHORT)((uintptr_t)(mp) >> 16))
#define LONGFROMMP(mp) ((ULONG)(uintptr_t)(mp))

#define MRFROMP(p) ((MRESULT)(p))
#define MRFROMSHORT(s) ((MRESULT)(uintptr_t)(USHORT)(s))
#define MRFROM2SHORT(s1, s2) ((MRESULT)(uintptr_t)MAKEULONG(s1, s2))
#define MRFROMLONG(l) ((MRESULT)(uintptr_t)(ULONG)(l))
#define PVOIDFROMMR(mr) ((PVOID)(mr))
#define SHORT1FROMMR(mr) ((USHORT)(uintptr_t)(mr))
#define SHORT2FROMMR(mr) ((USHORT)((uintptr_t)(mr) >> 16))
#define LONGFROMMR(mr) ((ULONG)(uintptr_t)(mr))

typedef struct _POINTL {
    LONG x;
    LONG y;
} POINTL, *PPOINTL;

typedef struct _RECTL { /* left and bottom included, right and top excluded */
    /* Width is xRight - xLeft with no correction: 10 to 20 covers ten columns, 10 through 19. */
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
} RECTL, *PRECTL;

typedef struct _SIZEL {
    LONG cx;
    LONG cy;
} SIZEL, *PSIZEL;

/* Colours: an RGB value 0x00RRGGBB, or a negative index into the colour table. */
typedef LONG COLOR;

#endif /* PM_BASE_H */
