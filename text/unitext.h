// Unicode text in an outline font: select, measure and draw, release. The
// text is UTF-8 (pointer and byte length); it reaches the graphics layer as
// UTF-16 through codepage 1200, at most 200 bytes at a time.
#pragma once

#include <pm/base.h>

#define UNI_LCID 7L         // the only logical font id the program creates
#define UNI_CHUNK_BYTES 200 // UTF-8 bytes converted at a time
#define UNI_CHUNK_UNITS 202 // UTF-16 area for one chunk

// *savedCp receives the PS's codepage before anything can fail. TRUE when face
// is an exactly matching outline font, now current at size pels with
// codepage 1200. Always followed by uniReleaseFont, even after FALSE.
BOOL uniSelectFont(HPS hps, const char* face, LONG size, ULONG* savedCp);

// Restores the codepage (unless 0) and the default font, deletes UNI_LCID.
void uniReleaseFont(HPS hps, ULONG savedCp);

// Bytes of the next chunk of text: at most 200, ending on a character
// boundary, at least one character when len > 0.
LONG uniChunkLen(const char* text, LONG len);

// Advance width of the text in the current font.
LONG uniTextWidth(HPS hps, const char* text, LONG len);

// Baseline-to-baseline distance for the current font.
LONG uniLineHeight(HPS hps);

// Maximum descender of the current font.
LONG uniDescender(HPS hps);

// Draws the text with its baseline starting at (x, y) in the current colour.
void uniDrawText(HPS hps, LONG x, LONG y, const char* text, LONG len);
