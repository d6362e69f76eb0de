// Conversion of UTF-8 into the process codepage through the UCONV module,
// which is loaded at run time and may be missing: then every non-ASCII
// character becomes "?".
#include "text/utf8.h"

#include <pm/dos.h>
#include <pm/uni.h>

#include <stdio.h>
#include <string.h>

// Turns UTF-8 into bytes of the process codepage, one character at a time, and tells whether a
// text survives that. uconvInit reads the codepage and loads the module, and the conversion object
// is opened only when utf8ToCp meets a character that needs it. The handles, entry points and
// flags here are shared by all of these functions. Until uconvInit has succeeded, or after
// uconvTerm, conversion still works but writes "?" for non-ASCII characters.
static ULONG ulProcessCp = 850;
static HMODULE hmodUconv = NULLHANDLE;
static PFN_UNICREATEUCONVOBJECT pfnUniCreateUconvObject = NULL;
static PFN_UNIUCONVFROMUCS pfnUniUconvFromUcs = NULL;
static PFN_UNIFREEUCONVOBJECT pfnUniFreeUconvObject = NULL;
static UconvObject uconvCp = 0;
static BOOL uconvTried = FALSE; /* creating uconvCp was tried and failed */

ULONG processCp(void) {
    return ulProcessCp;
}

// Does nothing while the module is loaded, so the codepage is read again only after uconvTerm or a
// failed converter has cleared the handle.
BOOL uconvInit(void) {
    if (hmodUconv != NULLHANDLE) return TRUE;

    ULONG aulCp[4];
    ULONG cbCp = 0;
    if (DosQueryCp(sizeof aulCp, aulCp, &cbCp) == NO_ERROR && cbCp >= sizeof(ULONG))
        ulProcessCp = aulCp[0];

    char szFailName[64];
    if (DosLoadModule(szFailName, sizeof szFailName, "UCONV", &hmodUconv) != NO_ERROR) {
        hmodUconv = NULLHANDLE;
        return FALSE;
    }
    PFN pfnCreate = NULL;
    PFN pfnFromUcs = NULL;
    PFN pfnFree = NULL;
    if (DosQueryProcAddr(hmodUconv, 0, "UniCreateUconvObject", &pfnCreate) != NO_ERROR ||
        DosQueryProcAddr(hmodUconv, 0, "UniUconvFromUcs", &pfnFromUcs) != NO_ERROR ||
        DosQueryProcAddr(hmodUconv, 0, "UniFreeUconvObject", &pfnFree) != NO_ERROR) {
        DosFreeModule(hmodUconv);
        hmodUconv = NULLHANDLE;
        return FALSE;
    }
    /* Entry points come back untyped; the module declares their real types. */
    pfnUniCreateUconvObject = (PFN_UNICREATEUCONVOBJECT)(void (*)(void))pfnCreate;
    pfnUniUconvFromUcs = (PFN_UNIUCONVFROMUCS)(void (*)(void))pfnFromUcs;
    pfnUniFreeUconvObject = (PFN_UNIFREEUCONVOBJECT)(void (*)(void))pfnFree;
    // A newly loaded module gets a new attempt, even if converter gave up on the previous one.
    uconvTried = FALSE;
    return TRUE;
}

/* The conversion object, created at the first character that needs it: a
   language whose texts are all ASCII never opens a converter, nor the
   system's conversion tables behind it. 0 when there is none. */
static UconvObject converter(void) {
    if (uconvCp != 0 || uconvTried || hmodUconv == NULLHANDLE) return uconvCp;
    // Set before the attempt, so that a failure is not repeated for each following character.
    uconvTried = TRUE;
    char szCodeset[16];
    // Codepage 850 gives "IBM-850". The buffer holds at most 15 characters, so the widened copy
    // and its terminator fit in 16 units.
    snprintf(szCodeset, sizeof szCodeset, "IBM-%lu", (unsigned long)ulProcessCp);
    UniChar ucsCodeset[16];
    size_t i;
    for (i = 0; szCodeset[i] != '\0'; ++i)
        ucsCodeset[i] = (UniChar)(UCHAR)szCodeset[i];
    ucsCodeset[i] = 0;

    UconvObject obj = 0;
    if (pfnUniCreateUconvObject(ucsCodeset, &obj) == 0 && obj != 0) {
        uconvCp = obj;
    } else { /* a codepage it cannot convert: the module is of no use */
        DosFreeModule(hmodUconv);
        hmodUconv = NULLHANDLE;
    }
    return uconvCp;
}

// Drops only the object; the module stays loaded, and the next non-ASCII character opens a new
// object.
void uconvRelease(void) {
    if (uconvCp != 0) {
        pfnUniFreeUconvObject(uconvCp);
        uconvCp = 0;
    }
    uconvTried = FALSE;
}

void uconvTerm(void) {
    // The object goes first: the function that frees it lives in the module unloaded below.
    if (uconvCp != 0) {
        pfnUniFreeUconvObject(uconvCp);
        uconvCp = 0;
    }
    if (hmodUconv != NULLHANDLE) {
        DosFreeModule(hmodUconv);
        hmodUconv = NULLHANDLE;
    }
    uconvTried = FALSE;
}

void codepageReset(void) {
    uconvTerm();
    ulProcessCp = 850;
}

// Returns the bytes written without the terminator. Output that does not fit is cut off, and dst
// is terminated whenever dstSize is positive.
LONG utf8ToCp(const char* src, LONG srcLen, char* dst, LONG dstSize) {
    if (!dst || dstSize <= 0) return 0;
    LONG o = 0;
    if (!src || srcLen <= 0) {
        dst[0] = '\0';
        return 0;
    }
    LONG i = 0;
    while (o < dstSize - 1) {
        LONG used;
        ULONG cp = utf8Decode(src + i, srcLen - i, &used);
        // Moves on by at least one byte, so malformed input cannot stall the loop.
        i += used > 0 ? used : 1;
        if (cp < 0x80) {
            // ASCII needs no converter and is copied as it is.
            dst[o++] = (char)cp;
        } else if (cp > 0xFFFF || converter() == 0) {
            // A UniChar is a single 16-bit unit, so characters above U+FFFF are not offered to the
            // converter.
            dst[o++] = '?';
        } else {
            UniChar ucs = (UniChar)cp;
            UniChar* pUcs = &ucs;
            size_t cUcsLeft = 1;
            char achOut[8];
            void* pOut = achOut;
            size_t cbOutLeft = sizeof achOut;
            size_t cSubst = 0;
            int rc = pfnUniUconvFromUcs(uconvCp, &pUcs, &cUcsLeft, &pOut, &cbOutLeft, &cSubst);
            size_t produced = sizeof achOut - cbOutLeft;
            // A multi-byte result is never split. With dstSize 4 and o at 2, two bytes would leave
            // no room for the terminator (2 + 2 >= 4), so one "?" is stored instead.
            if (rc != 0 || cSubst != 0 || produced == 0 ||
                (size_t)o + produced >= (size_t)dstSize) {
                dst[o++] = '?';
            } else {
                memcpy(dst + o, achOut, produced);
                o += (LONG)produced;
            }
        }
        if (i >= srcLen) break;
    }
    dst[o] = '\0';
    return o;
}

BOOL utf8FitsCp(const char* text, LONG len) {
    if (!text || len <= 0) return TRUE;
    LONG i = 0;
    while (i < len) {
        LONG used;
        ULONG cp = utf8Decode(text + i, len - i, &used);
        if (used <= 0) used = 1;
        // Only non-ASCII characters are tried, so a "?" in the result means a replacement and not
        // a question mark from the text.
        if (cp >= 0x80) {
            char achOne[16];
            LONG n = utf8ToCp(text + i, used, achOne, sizeof achOne);
            if (n == 0 || (n == 1 && achOne[0] == '?')) return FALSE;
        }
        i += used;
    }
    return TRUE;
}
