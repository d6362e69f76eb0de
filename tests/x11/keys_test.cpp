// Key events to symbols and characters from a core keyboard mapping laid out
// as a PC keyboard's: Caps Lock on Lock, Num Lock on Mod2, Mode_switch and
// AltGr on Mod5.
#include <gtest/gtest.h>

#include "backend/x11/x11_keys.h"

#include <X11/keysym.h>

namespace {

using pm::x11::characterOf;
using pm::x11::KeyboardMap;
using pm::x11::keysymOf;

constexpr int kPer = 6;

KeyboardMap pcKeyboard() {
    KeyboardMap m;
    m.minKeycode = 8;
    m.perKeycode = kPer;
    m.syms.assign(size_t(256 - 8) * kPer, NoSymbol);
    auto key = [&](int code, std::initializer_list<KeySym> syms) {
        size_t at = size_t(code - 8) * kPer;
        for (KeySym s : syms)
            m.syms[at++] = s;
    };
    key(9, {XK_Escape});
    key(10, {XK_1, XK_exclam, XK_1, XK_exclam});
    key(23, {XK_Tab, XK_ISO_Left_Tab, XK_Tab, XK_ISO_Left_Tab});
    key(24, {XK_q, XK_Q, XK_q, XK_Q, XK_at}); // AltGr+q on the third level
    key(30, {XK_u, XK_U, XK_udiaeresis});     // the second group: one symbol, both cases
    key(36, {XK_Return});
    key(38, {XK_a, XK_A, XK_a, XK_A});
    key(56, {XK_b}); // a letter alone stands for both cases
    key(66, {XK_Caps_Lock});
    key(77, {XK_Num_Lock});
    key(87, {XK_KP_End, XK_KP_1});
    key(91, {XK_KP_Delete, XK_KP_Decimal});
    key(104, {XK_KP_Enter});
    key(111, {XK_Up});
    key(113, {XK_Left});
    key(119, {XK_Delete});
    key(130, {0x10000E9}); // é as a Unicode symbol
    m.capsLock = true;
    m.numLockMask = Mod2Mask;
    m.groupMask = Mod5Mask;
    m.level3Mask = Mod5Mask;
    return m;
}

TEST(X11Keys, SymbolFromTheModifiers) {
    const KeyboardMap m = pcKeyboard();
    struct Case {
        unsigned keycode, state;
        KeySym want;
    } cases[] = {
        {38, 0, XK_a},
        {38, ShiftMask, XK_A},
        {38, LockMask, XK_A},
        {38, ShiftMask | LockMask, XK_a}, // Shift turns Caps Lock back
        {38, ControlMask, XK_a},
        {56, 0, XK_b},
        {56, ShiftMask, XK_B},
        {56, LockMask, XK_B},
        {10, 0, XK_1},
        {10, ShiftMask, XK_exclam},
        {10, LockMask, XK_1}, // Caps Lock leaves digits alone
        {10, ShiftMask | LockMask, XK_exclam},
        {36, ShiftMask, XK_Return},
        {9, 0, XK_Escape},
        {23, 0, XK_Tab},
        {23, ShiftMask, XK_ISO_Left_Tab},
        {113, 0, XK_Left},
        {111, Mod2Mask, XK_Up},
        {87, 0, XK_KP_End},
        {87, Mod2Mask, XK_KP_1},
        {87, ShiftMask, XK_KP_End}, // Shift alone does not give digits
        {87, ShiftMask | Mod2Mask, XK_KP_End},
        {87, LockMask | Mod2Mask, XK_KP_1},
        {91, Mod2Mask, XK_KP_Decimal},
        {104, Mod2Mask, XK_KP_Enter},
        {24, Mod5Mask, XK_at}, // the third level
        {24, Mod5Mask | ShiftMask, XK_at},
        {30, Mod5Mask, XK_udiaeresis}, // the second group
        {30, Mod5Mask | ShiftMask, XK_Udiaeresis},
        {38, Mod5Mask, XK_a},
        {7, 0, NoSymbol},   // below the first keycode
        {255, 0, NoSymbol}, // nothing on it
    };
    for (const Case& c : cases)
        EXPECT_EQ(keysymOf(m, c.keycode, c.state), c.want)
            << "keycode " << c.keycode << " state " << std::hex << c.state;
    EXPECT_EQ(keysymOf(KeyboardMap{}, 38, 0), KeySym(NoSymbol)); // no mapping read
}

TEST(X11Keys, CharacterOfASymbol) {
    struct Case {
        KeySym sym;
        unsigned state;
        uint16_t want;
    } cases[] = {
        {XK_a, 0, 'a'},
        {XK_A, ShiftMask, 'A'},
        {XK_a, ControlMask, 'a'}, // Latin-1 symbols stay what they are
        {XK_space, 0, ' '},
        {XK_eacute, 0, 0xE9},
        {XK_1, 0, '1'},
        {XK_Return, 0, 0},
        {XK_Escape, 0, 0},
        {XK_Tab, 0, 0},
        {XK_BackSpace, 0, 0},
        {XK_Left, 0, 0},
        {XK_Delete, 0, 0x7F},
        {XK_KP_Enter, 0, 0},
        {XK_KP_1, 0, '1'},
        {XK_KP_End, 0, 0},
        {XK_KP_Decimal, 0, '.'},
        {XK_KP_Add, 0, '+'},
        {XK_KP_Space, 0, ' '},
        {XK_KP_Equal, 0, '='},
        {XK_KP_1, ControlMask, '1'},
        {XK_KP_2, ControlMask, 0}, // Control makes control characters
        {XK_KP_8, ControlMask, 0x7F},
        {XK_KP_Space, ControlMask, 0},
        {XK_KP_Divide, ControlMask, '/'},
        {0x10000E9, 0, 0xE9}, // Unicode within Latin-1
        {0x1000041, ControlMask, 0},
        {0x10020AC, 0, 0}, // € is not in Latin-1
        {XK_dead_acute, 0, 0xB4},
        {XK_dead_caron, 0, 0},
        {XK_Shift_L, ShiftMask, 0},
        {XK_EuroSign, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(characterOf(c.sym, c.state), c.want)
            << "keysym " << std::hex << c.sym << " state " << c.state;
}

} // namespace
