// Keys read from the core keyboard mapping give the symbols and characters
// that Xlib's own lookup (with XKB) gives on the server's keymap.
#include "backend_fixture.h"

#include "backend/x11/x11_keys.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

using namespace backendtest;

namespace {

TEST_F(X11Backend, KeysReadAsXlibReadsThemOnTheServersKeymap) {
    pm::x11::KeyboardMap map;
    pm::x11::loadKeyboardMap(desk->dpy, map);
    ASSERT_GT(map.perKeycode, 0);
    int maxKeycode = map.minKeycode + int(map.syms.size()) / map.perKeycode - 1;
    const unsigned mods[] = {ShiftMask, LockMask, ControlMask, Mod1Mask, Mod2Mask, Mod5Mask};
    int differ = 0;
    for (int code = map.minKeycode; code <= maxKeycode; ++code)
        for (unsigned combo = 0; combo < 64; ++combo) {
            unsigned state = 0;
            for (int b = 0; b < 6; ++b)
                if (combo & (1u << b)) state |= mods[b];
            // Control with Alt reaches levels of the keymap's own (switching
            // consoles) that no core client sees.
            if ((state & ControlMask) && (state & Mod1Mask)) continue;
            XKeyEvent ev{};
            ev.type = KeyPress;
            ev.display = desk->dpy;
            ev.keycode = unsigned(code);
            ev.state = state;
            char text[8] = {};
            KeySym sym = NoSymbol;
            int n = XLookupString(&ev, text, sizeof text, &sym, nullptr);
            uint16_t ch = sym >= 0x20 && sym <= 0xFF                   ? uint16_t(sym)
                          : n == 1 && (unsigned char)(text[0]) >= 0x20 ? (unsigned char)(text[0])
                                                                       : 0;
            KeySym ours = pm::x11::keysymOf(map, unsigned(code), state);
            // Print and Pause change with Alt and Control in the keymap, and
            // the program has no use for either.
            bool printOrPause =
                sym == XK_Print || sym == XK_Sys_Req || sym == XK_Pause || sym == XK_Break;
            if ((!printOrPause && ours != sym) || pm::x11::characterOf(ours, state) != ch) {
                if (++differ <= 10)
                    ADD_FAILURE() << "keycode " << code << " state " << std::hex << state
                                  << ": Xlib " << sym << " '" << ch << "', ours " << ours << " '"
                                  << pm::x11::characterOf(ours, state) << "'";
            }
        }
    EXPECT_EQ(differ, 0);
}

} // namespace
