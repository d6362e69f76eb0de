// Mnemonic markers in menu and dialog texts: '~' before the character that
// is underlined, and "(~X)" groups that some languages append.
#pragma once

#include <pm/base.h>

#define MENU_LABEL_SIZE 300
#define MENU_LABEL_MAX 290 // bytes of text kept

// An item text ready for measuring and drawing.
typedef struct _MenuLabel {
    char text[MENU_LABEL_SIZE]; // without the marker, NUL-terminated
    LONG length;                // bytes in text
    LONG mnemonicPos;           // byte offset of the underlined character, -1 if none
    LONG mnemonicLen;           // its UTF-8 length, 0 if none
} MenuLabel;

// Builds label from a NUL-terminated text: the first '~' followed by a byte
// marks the next character; later '~' are shown as they are.
void menuParseLabel(const char* text, MenuLabel* label);

// Copies src without '~' markers and without "(~X)" groups into dst, at most
// dstSize - 4 bytes of text, NUL-terminated; returns the bytes copied.
LONG stripMnemonics(const char* src, LONG srcLen, char* dst, LONG dstSize);
