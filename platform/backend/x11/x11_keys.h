// Key events to key symbols and characters from the core keyboard mapping,
// fetched once and again when the server says it changed. Asking Xlib for a
// key's text instead would make it load the whole XKB keymap and its locale
// machinery for the few keys a menu or a dialog takes.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace pm::x11 {

struct KeyboardMap {
    int minKeycode = 0;
    int perKeycode = 0;       // key symbols per keycode
    std::vector<KeySym> syms; // (keycode - minKeycode) * perKeycode + column
    unsigned groupMask = 0;   // the modifier that Mode_switch is on: second group
    unsigned numLockMask = 0; // the modifier that Num_Lock is on
    unsigned level3Mask = 0;  // the modifier that ISO_Level3_Shift (AltGr) is on
    bool capsLock = false;    // Lock means Caps Lock (it wins over Shift Lock)
    bool shiftLock = false;   // Lock means Shift Lock
};

// Reads the core keyboard and modifier mappings (two round trips).
void loadKeyboardMap(Display* dpy, KeyboardMap& map);

// The key symbol a key with this state of the modifiers stands for.
KeySym keysymOf(const KeyboardMap& map, unsigned keycode, unsigned state);

// The character a key symbol types with this state, as a code point of
// Latin-1 (0 for none): Latin-1 key symbols are their own whatever the state;
// Unicode ones up to U+00FF, the keypad's digits and operators, dead keys'
// accents and Delete (0x7F) are turned by Control into control characters,
// which give 0, as are control characters themselves.
uint16_t characterOf(KeySym sym, unsigned state);

} // namespace pm::x11
