// The core protocol's rules for a key's symbol, and the characters the
// backend has always reported for them.
#include "backend/x11/x11_keys.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace pm::x11 {

void loadKeyboardMap(Display* dpy, KeyboardMap& map) {
    int maxKeycode = 0;
    XDisplayKeycodes(dpy, &map.minKeycode, &maxKeycode);
    int per = 0;
    KeySym* syms =
        XGetKeyboardMapping(dpy, KeyCode(map.minKeycode), maxKeycode - map.minKeycode + 1, &per);
    map.syms.clear();
    map.perKeycode = syms ? per : 0;
    if (syms) {
        map.syms.assign(syms, syms + size_t(maxKeycode - map.minKeycode + 1) * size_t(per));
        XFree(syms);
    }
    map.groupMask = map.numLockMask = map.level3Mask = 0;
    map.capsLock = map.shiftLock = false;
    XModifierKeymap* mods = XGetModifierMapping(dpy);
    if (!mods) return;
    for (int mod = 0; mod < 8; ++mod)
        for (int i = 0; i < mods->max_keypermod; ++i) {
            int code = mods->modifiermap[mod * mods->max_keypermod + i];
            if (code < map.minKeycode || code > maxKeycode) continue;
            for (int col = 0; col < map.perKeycode; ++col) {
                KeySym s =
                    map.syms[size_t(code - map.minKeycode) * size_t(map.perKeycode) + size_t(col)];
                if (mod == LockMapIndex) {
                    map.capsLock |= s == XK_Caps_Lock;
                    map.shiftLock |= s == XK_Shift_Lock;
                } else if (mod >= Mod1MapIndex) {
                    if (s == XK_Mode_switch) map.groupMask |= 1u << mod;
                    if (s == XK_Num_Lock) map.numLockMask |= 1u << mod;
                    if (s == XK_ISO_Level3_Shift) map.level3Mask |= 1u << mod;
                }
            }
        }
    XFreeModifiermap(mods);
}

namespace {
bool isKeypad(KeySym s) {
    return (s >= XK_KP_Space && s <= XK_KP_Equal) || (s >= 0x11000000 && s <= 0x1100FFFF);
}
KeySym lowerOf(KeySym s) {
    KeySym lower, upper;
    XConvertCase(s, &lower, &upper);
    return lower;
}
KeySym upperOf(KeySym s) {
    KeySym lower, upper;
    XConvertCase(s, &lower, &upper);
    return upper;
}
} // namespace

KeySym keysymOf(const KeyboardMap& map, unsigned keycode, unsigned state) {
    if (map.perKeycode <= 0 || int(keycode) < map.minKeycode) return NoSymbol;
    size_t at = size_t(int(keycode) - map.minKeycode) * size_t(map.perKeycode);
    if (at >= map.syms.size()) return NoSymbol;
    const KeySym* k = &map.syms[at];
    int n = map.perKeycode;
    while (n > 0 && k[n - 1] == NoSymbol)
        --n;
    // One or two symbols serve both groups; a third alone is the second group.
    int group = (state & map.groupMask) && n > 2 ? 2 : 0;
    // The third level (AltGr) of the first group follows both groups.
    if ((state & map.level3Mask) && n > 4) group = 4;
    KeySym first = k[group];
    KeySym second = group + 1 < n ? k[group + 1] : NoSymbol;
    if (second == NoSymbol) {
        // A letter alone stands for both its cases.
        KeySym lower, upper;
        XConvertCase(first, &lower, &upper);
        if (lower != upper) {
            first = lower;
            second = upper;
        } else {
            second = first;
        }
    }
    bool shift = state & ShiftMask;
    bool caps = (state & LockMask) && map.capsLock;
    bool shiftLock = (state & LockMask) && !map.capsLock && map.shiftLock;
    // Shift on the keypad gives its second symbol back only with Num Lock on,
    // as the server's own keymap does.
    if (isKeypad(second)) return (state & map.numLockMask) && !shift && !shiftLock ? second : first;
    if (caps) {
        // Caps Lock turns letters only, and Shift turns them back, as on the
        // rest of the desktop.
        bool letter = first != second && lowerOf(first) == first && upperOf(first) == second;
        if (letter) return shift ? first : second;
        return upperOf(shift ? second : first);
    }
    return shift || shiftLock ? second : first;
}

namespace {
// Symbols outside Latin-1's own range that still type a Latin-1 character.
struct Latin1Of {
    KeySym sym;
    unsigned char c;
};
constexpr Latin1Of kLatin1[] = {
    // Dead keys type their accent alone.
    {XK_dead_grave, 0x60},
    {XK_dead_acute, 0xB4},
    {XK_dead_circumflex, 0x5E},
    {XK_dead_tilde, 0x7E},
    {XK_dead_macron, 0xAF},
    {XK_dead_diaeresis, 0xA8},
    {XK_dead_abovering, 0xB0},
    {XK_dead_cedilla, 0xB8},
    // Armenian punctuation that Latin-1 has.
    {0x14A2, 0xA7},
    {0x14A4, 0x29},
    {0x14A5, 0x28},
    {0x14A6, 0xBB},
    {0x14A7, 0xAB},
    {0x14A9, 0x2E},
    {0x14AB, 0x2C},
    {0x14FF, 0x27},
};
} // namespace

uint16_t characterOf(KeySym sym, unsigned state) {
    if (sym >= 0x20 && sym <= 0xFF) return uint16_t(sym);
    // The keypad's characters and Delete are ASCII in the symbol's low bits.
    unsigned c = 0;
    if (sym == XK_KP_Space)
        c = ' ';
    else if ((sym >= XK_KP_Multiply && sym <= XK_KP_9) || sym == XK_KP_Equal || sym == XK_Delete)
        c = unsigned(sym & 0x7F);
    else if (sym >= 0x1000000 && sym <= 0x10000FF) // Unicode symbols
        c = unsigned(sym & 0xFF);
    else
        for (const Latin1Of& l : kLatin1)
            if (l.sym == sym) c = l.c;
    if (state & ControlMask) {
        if ((c >= '@' && c < 0x7F) || c == ' ')
            c &= 0x1F;
        else if (c == '2')
            c = 0;
        else if (c >= '3' && c <= '7')
            c = c - '3' + 0x1B;
        else if (c == '8')
            c = 0x7F;
        else if (c == '/' &&
                 sym != XK_KP_Divide) // the keymap gives Control+KP_Divide a level of its own
            c = 0x1F;
    }
    return c >= 0x20 ? uint16_t(c) : 0;
}

} // namespace pm::x11
