// The face used for all Unicode drawing, chosen per language by drawing the
// language's own characters with each candidate face.
#pragma once

#include <pm/base.h>

#define UNI_FACE_SIZE 32     // a face name: at most 31 bytes and NUL
#define UNI_FONT_NAMES 8     // names taken from a language's FONT value
#define UNI_CANDIDATES 12    // those and the four built-in faces
#define UNI_SAMPLE_SIZE 900  // sample text area, NUL included
#define UNI_SAMPLE_PIECE 250 // bytes taken from each piece of the sample
#define PROBE_SIZE 56        // probe bitmap, square, in pels
#define PROBE_FONT_SIZE 28
#define PROBE_CHARS 6 // non-ASCII characters probed per face
#define PROBE_UNITS 8 // UTF-16 area per rendering

extern char uniFaceName[UNI_FACE_SIZE];

// The probe surface, made by the first probe and kept until uniTerm.
extern HDC hdcProbe;
extern HPS hpsProbe;
extern HBITMAP hbmProbe;

// Picks uniFaceName for the current language; nothing when none is current.
void uniChooseFont(void);

// Leaves the choice to the first uniFace: start-up then needs no fonts, and a
// character that never speaks never loads fontconfig.
void uniChooseFontLater(void);

// uniFaceName, chosen first if a choice was left for later. Text drawing asks
// here rather than reading uniFaceName.
const char* uniFace(void);

// The face to draw language n's own name (LANG_NAME) with: uniFaceName when
// it draws the name, else the first of the language's FONT names and the
// built-in faces that does, else uniFaceName. Each answer is probed once and
// remembered until uniForgetLangFaces.
const char* uniLangFace(LONG n);

// Drops the remembered faces; called when a language table is loaded.
void uniForgetLangFaces(void);
// The default face, no choice left for later, nothing remembered: as before
// the first language.
void uniFaceReset(void);

// Splits a FONT value into at most UNI_FONT_NAMES names of at most 31 bytes;
// returns how many.
LONG uniSplitFaces(const char* font, char names[][UNI_FACE_SIZE]);

// The sample text for the current language, NUL-terminated inside size bytes
// (size > 0); returns its byte length.
LONG uniBuildSample(char* sample, LONG size);

// TRUE when face can be selected and draws each probed character of sample
// (also when no probe surface can be made).
BOOL probeFace(const char* face, const char* sample, LONG len);

// Faces probed since start-up: shows when a remembered answer was used.
extern ULONG probeCount;

// Renders text on the probe surface; *hash gets the positions' hash, the
// result is the count of pels that differ from the background.
ULONG probeRender(const char* text, LONG len, ULONG* hash);

// Makes the probe surface unless it exists; TRUE when it is usable.
BOOL probeOpen(void);

// Releases the probing surface, then the codepage conversion.
void uniTerm(void);
