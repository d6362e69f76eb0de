// UTF-8 routines and conversion to the process codepage. Text is a byte
// pointer plus a byte length; it need not be NUL-terminated, and no routine
// reads past the length or writes past the stated area.
#pragma once

#include <pm/base.h>

// Sequence length announced by a lead byte: 1 to 4 (1 for stray bytes).
LONG utf8CharLen(UCHAR lead);

// One character at text; *used (if given) receives the bytes consumed.
// Invalid or cut-short sequences give U+FFFD; len <= 0 gives 0, *used 0.
ULONG utf8Decode(const char* text, LONG len, LONG* used);

// Longest prefix of at most n bytes ending on a character boundary; at least
// the first whole character when n > 0.
LONG utf8ClipLen(const char* text, LONG len, LONG n);

// Length (1..4) of the strictly valid sequence at pos, 0 if invalid.
LONG utf8ValidLen(const char* text, LONG pos, LONG len);

// Replaces every invalid byte with U+FFFD in place; buf holds 3 * len + 1
// bytes. Returns the new length; the result is NUL-terminated.
LONG utf8Sanitize(char* buf, LONG len);

// UTF-8 to the process codepage, "?" for what it cannot show. dst is always
// NUL-terminated (when dstSize > 0); returns the bytes written before the NUL.
LONG utf8ToCp(const char* src, LONG srcLen, char* dst, LONG dstSize);

// True when every non-ASCII character converts without substitution.
BOOL utf8FitsCp(const char* text, LONG len);

// UTF-8 to UTF-16 with surrogate pairs, at most dstUnits units, no terminator.
// Returns the units written.
LONG utf8ToUtf16(const char* src, LONG srcLen, USHORT* dst, LONG dstUnits);

// The process codepage: 850 until uconvInit has read it.
ULONG processCp(void);

// Reads the process codepage and loads UCONV; TRUE if it is loaded after. The
// conversion object is created when the first non-ASCII character is converted.
BOOL uconvInit(void);

// Frees the conversion object, then unloads UCONV.
void uconvTerm(void);
// Frees the conversion object and keeps UCONV: the next non-ASCII character
// creates it again. For after a burst of conversions (the menu's texts).
void uconvRelease(void);
// uconvTerm, and the process codepage back to 850 until uconvInit reads it.
void codepageReset(void);
