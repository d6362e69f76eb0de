// The controls' drawing helpers: system-font text with mnemonics, lines,
// outlines, rounded fills and the check mark, all in system colours.
#include "controls/controls.h"

#include "gpi/gpi_platform.h"

#include <algorithm>

namespace pm {

// Draws and measures system-font text, lines and boxes for the controls. Text comes in as codepage
// bytes: parseMnemonic takes out the marker and records a byte position, and drawMnemonicText
// later measures the bytes before that position to place the underline. Rectangles leave out their
// right and top edges, so the box helpers pull the far corner in by one pel. The line and box
// helpers set the colour in the hps and do not restore it. wrapLines only measures and splits.
Mnemonic parseMnemonic(const std::string& text, ULONG codepage) {
    Mnemonic m;
    m.shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        // Only the first '~' with a byte after it is a marker; a later or trailing one stays as
        // text. "~Open" gives shown "Open", pos 0 and len 1.
        if (ch == '~' && m.pos < 0 && i + 1 < text.size()) {
            m.pos = long(m.shown.size());
            // One byte, unless it only decodes together with the next one.
            std::u32string one = decodeCodepageText(codepage, text.data() + i + 1, 1);
            // With no second byte left the length stays 1, so pos + len cannot run past the text.
            m.len = (one.size() == 1 && one[0] != 0xFFFD) || i + 2 >= text.size() ? 1 : 2;
            continue;
        }
        m.shown += ch;
    }
    return m;
}

LONG textWidth(const std::string& text, ULONG codepage) {
    return gpiSystemTextWidthCp(text.data(), text.size(), codepage);
}

void drawText(HPS hps, LONG x, LONG y, const std::string& text, ULONG codepage, LONG color) {
    gpiDrawSystemTextCp(hps, x, y, text.data(), text.size(), codepage, color);
}

void drawMnemonicText(HPS hps, LONG x, LONG y, const Mnemonic& m, ULONG codepage, LONG color) {
    drawText(hps, x, y, m.shown, codepage, color);
    // pos can lie past the end when a caller has shortened shown, and substr would throw there.
    if (m.pos < 0 || size_t(m.pos) >= m.shown.size()) return;
    LONG u = x + textWidth(m.shown.substr(0, size_t(m.pos)), codepage);
    LONG w = textWidth(m.shown.substr(size_t(m.pos), size_t(m.len)), codepage);
    if (w > 0) drawLine(hps, u, y - 2, u + w - 1, y - 2, color);
}

LONG centredBaseline(LONG bottom, LONG top) {
    SystemFontMetrics fm = gpiSystemFontMetrics();
    LONG box = fm.ascender + fm.descender;
    // With bottom 0, top 24, ascender 12 and descender 4, the box is 16 high, 4 pels stay free
    // below it, and the baseline is 8.
    return bottom + (top - bottom - box) / 2 + fm.descender;
}

void drawLine(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1, LONG color) {
    GpiSetColor(hps, color);
    POINTL a{x0, y0}, b{x1, y1};
    GpiMove(hps, &a);
    GpiLine(hps, &b);
}

void fillRect(HPS hps, const RECTL& r, LONG color) {
    if (r.xRight > r.xLeft && r.yTop > r.yBottom) gpiFillRect(hps, r, color);
}

void drawRectOutline(HPS hps, const RECTL& r, LONG color) {
    if (r.xRight <= r.xLeft || r.yTop <= r.yBottom) return;
    GpiSetColor(hps, color);
    POINTL a{r.xLeft, r.yBottom}, b{r.xRight - 1, r.yTop - 1};
    GpiMove(hps, &a);
    GpiBox(hps, DRO_OUTLINE, &b, 0, 0);
}

void fillRounded(HPS hps, const RECTL& r, LONG radius, LONG color) {
    if (r.xRight <= r.xLeft || r.yTop <= r.yBottom) return;
    GpiSetColor(hps, color);
    POINTL a{r.xLeft, r.yBottom}, b{r.xRight - 1, r.yTop - 1};
    GpiMove(hps, &a);
    // GpiBox takes the full axes of the corner ellipse, hence twice the radius.
    GpiBox(hps, DRO_FILL, &b, radius * 2, radius * 2);
}

void outlineRounded(HPS hps, const RECTL& r, LONG radius, LONG color) {
    if (r.xRight <= r.xLeft || r.yTop <= r.yBottom) return;
    GpiSetColor(hps, color);
    POINTL a{r.xLeft, r.yBottom}, b{r.xRight - 1, r.yTop - 1};
    GpiMove(hps, &a);
    GpiBox(hps, DRO_OUTLINE, &b, radius * 2, radius * 2);
}

void drawCheckMark(HPS hps, LONG x, LONG cy, LONG color) {
    // Two pels thick: the same stroke twice, one pel apart.
    for (LONG d = 0; d < 2; ++d) {
        drawLine(hps, x + 1, cy + d, x + 4, cy - 3 + d, color);
        drawLine(hps, x + 4, cy - 3 + d, x + 10, cy + 4 + d, color);
    }
}

namespace {
LONG averageCharWidth() {
    static const char kSample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    LONG w = gpiSystemTextWidth(kSample, sizeof kSample - 1);
    // Adding 26, half of the 52 letters, rounds to nearest: 340 pels give 366 / 52 = 7.
    return std::max<LONG>(1, (w + 26) / 52);
}
} // namespace

LONG dluToPelsX(LONG dlu) {
    // Multiplying first keeps the fraction: 10 units at a width of 7 give 70 / 4 = 17, while 7 / 4
    // first would give 10.
    return dlu * averageCharWidth() / 4;
}

LONG dluToPelsY(LONG dlu) {
    return dlu * std::max<LONG>(1, gpiSystemFontMetrics().lineHeight) / 8;
}

std::string windowText(HWND hwnd) {
    LONG n = WinQueryWindowTextLength(hwnd);
    // One byte more than the length, for the terminator; the count really copied trims it off
    // again.
    std::string s(size_t(std::max<LONG>(n, 0)) + 1, '\0');
    LONG got = WinQueryWindowText(hwnd, LONG(s.size()), s.data());
    s.resize(size_t(std::max<LONG>(got, 0)));
    return s;
}

} // namespace pm

namespace pm {

std::vector<std::string> wrapLines(const std::string& text, ULONG codepage, LONG width) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The test is <= so that empty text still gives one empty line, and text ending in a newline
    // gives a last empty one.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string para =
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        // Break at the last space that keeps the line inside the width; a
        // word longer than the width stands alone.
        while (width > 0 && textWidth(para, codepage) > width) {
            size_t cut = std::string::npos;
            for (size_t sp = para.find(' '); sp != std::string::npos; sp = para.find(' ', sp + 1)) {
                if (textWidth(para.substr(0, sp), codepage) > width) break;
                cut = sp;
            }
            // A cut at 0 would push an empty line for a leading space, so the search goes on from
            // the second byte. Without a further space the rest goes out whole below.
            if (cut == std::string::npos || cut == 0) {
                cut = para.find(' ', 1);
                if (cut == std::string::npos) break;
            }
            lines.push_back(para.substr(0, cut));
            para = para.substr(cut + 1);
        }
        lines.push_back(para);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

} // namespace pm
