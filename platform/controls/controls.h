// Shared by the controls: class registration and the drawing helpers that
// give every control the same flat look (system colours, system font).
#pragma once

#include <pm/gpi.h>
#include <pm/win.h>

#include <string>
#include <vector>

namespace pm {

// Called by the window manager when it starts.
void registerControlClasses();
void registerMenuClass();
void registerButtonClass();
void registerStaticClass();
void registerSliderClass();
void registerDialogClass();
// Registers a class before the anchor block exists.
void registerClass(PCSZ name, PFNWP proc, ULONG style, ULONG cbWindowData);

// A label with its '~' mnemonic marker taken out: the first '~' followed by
// a character marks that character; "~~" would show one '~'.
struct Mnemonic {
    std::string shown;
    long pos = -1; // byte offset of the marked character in `shown`
    long len = 0;  // its byte length (1, or 2 for a double-byte lead byte)
};
Mnemonic parseMnemonic(const std::string& text, ULONG codepage);

// Text in the system font. codepage 0 is the process codepage.
LONG textWidth(const std::string& text, ULONG codepage);
void drawText(HPS hps, LONG x, LONG y, const std::string& text, ULONG codepage, LONG color);
// Draws a label with its mnemonic underlined 2 pels below the baseline.
void drawMnemonicText(HPS hps, LONG x, LONG y, const Mnemonic& m, ULONG codepage, LONG color);
// Lines of text broken at line feeds and, to fit `width` (0: no limit), at spaces.
std::vector<std::string> wrapLines(const std::string& text, ULONG codepage, LONG width);
// Baseline that centres one line of the system font vertically in [bottom, top).
LONG centredBaseline(LONG bottom, LONG top);

void drawLine(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1, LONG color);
void drawRectOutline(HPS hps, const RECTL& r, LONG color); // r exclusive on the right/top
void fillRect(HPS hps, const RECTL& r, LONG color);
void fillRounded(HPS hps, const RECTL& r, LONG radius, LONG color);
void outlineRounded(HPS hps, const RECTL& r, LONG radius, LONG color);
// A check mark in a box of about 12 pels whose left edge is x, centred on cy.
void drawCheckMark(HPS hps, LONG x, LONG cy, LONG color);

// Dialog units: the system font's average character width / 4 and height / 8.
LONG dluToPelsX(LONG dlu);
LONG dluToPelsY(LONG dlu);

// The window's text and id, without errors.
std::string windowText(HWND hwnd);

} // namespace pm
