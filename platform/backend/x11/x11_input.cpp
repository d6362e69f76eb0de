// Keyboard and pointer grab.
#include "backend/x11/x11_internal.h"
#include "backend/x11/x11_keys.h"

#include <pm/win.h>

#include <X11/keysym.h>

namespace pm::x11 {

namespace {
// Several keysyms may share one virtual key, as the left and right Shift do, but no keysym has two
// rows.
struct KeyMap {
    KeySym sym;
    USHORT vk;
};
constexpr KeyMap kVirtualKeys[] = {
    {XK_BackSpace, VK_BACKSPACE}, {XK_Tab, VK_TAB},          {XK_ISO_Left_Tab, VK_BACKTAB},
    {XK_Return, VK_NEWLINE},      {XK_KP_Enter, VK_ENTER},   {XK_Escape, VK_ESC},
    {XK_space, VK_SPACE},         {XK_Prior, VK_PAGEUP},     {XK_Next, VK_PAGEDOWN},
    {XK_End, VK_END},             {XK_Home, VK_HOME},        {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},               {XK_Right, VK_RIGHT},      {XK_Down, VK_DOWN},
    {XK_Insert, VK_INSERT},       {XK_Delete, VK_DELETE},    {XK_F1, VK_F1},
    {XK_F10, VK_F10},             {XK_Shift_L, VK_SHIFT},    {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CTRL},      {XK_Control_R, VK_CTRL},   {XK_Alt_L, VK_ALT},
};
} // namespace

void X11Backend::keyEvent(XKeyEvent& xk) {
    if (!keysLoaded_) {
        roundTrips += 2;
        loadKeyboardMap(dpy, keys_);
        keysLoaded_ = true;
    }
    KeySym sym = keysymOf(keys_, xk.keycode, xk.state);
    BackendEvent be;
    be.type = BackendEvent::Type::Key;
    be.window = nativeOf(xk.window);
    // X keycodes lie between 8 and 255, so the cast to a byte loses nothing.
    be.scanCode = UCHAR(xk.keycode);
    be.keyFlags = KC_SCANCODE;
    // X reports the modifiers as they were just before the event: pressing Shift alone gives
    // VK_SHIFT without KC_SHIFT, and the next key pressed while it is held carries the flag.
    if (xk.state & ShiftMask) be.keyFlags |= KC_SHIFT;
    if (xk.state & ControlMask) be.keyFlags |= KC_CTRL;
    if (xk.state & Mod1Mask) be.keyFlags |= KC_ALT;
    for (const KeyMap& k : kVirtualKeys)
        if (k.sym == sym) {
            be.virtualKey = k.vk;
            be.keyFlags |= KC_VIRTUALKEY;
            // This keysym already means a shifted Tab, so the flag is set whatever the state mask
            // says.
            if (k.vk == VK_BACKTAB) be.keyFlags |= KC_SHIFT;
        }
    if (USHORT c = characterOf(sym, xk.state)) {
        be.character = c;
        be.keyFlags |= KC_CHAR;
    }
    // A key that yields both a character and a virtual key goes out as one event with both flags;
    // one that yields neither is dropped.
    if (be.keyFlags & (KC_CHAR | KC_VIRTUALKEY)) queue_.push_back(be);
}

// Another client's grab makes ours fail (AlreadyGrabbed, GrabFrozen); the
// caller hears of it and may try again.
bool X11Backend::grabPointer(bool grab) {
    // A refused grab leaves the flag false, so a later call asks the server again, while repeating
    // the present state sends nothing.
    if (grab == grabbed_) return true;
    if (grab) {
        // Events over our own windows still go to them; the rest to the root.
        ++roundTrips;
        grabbed_ =
            XGrabPointer(dpy, root, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                         GrabModeAsync, GrabModeAsync, None, cursor_, CurrentTime) == GrabSuccess;
        // Motion outside our windows reaches the root only while grabbed.
        return grabbed_;
    }
    grabbed_ = false;
    XUngrabPointer(dpy, CurrentTime);
    // Ungrabbing has no reply to wait for, so the request could sit in Xlib's output buffer
    // without this.
    XFlush(dpy);
    return true;
}

bool X11Backend::grabKeyboard(bool grab) {
    if (grab == keyboardGrabbed_) return true;
    if (grab) {
        ++roundTrips;
        // With owner events off, keys are reported against the root even when one of our windows
        // has the focus.
        keyboardGrabbed_ = XGrabKeyboard(dpy, root, False, GrabModeAsync, GrabModeAsync,
                                         CurrentTime) == GrabSuccess;
        return keyboardGrabbed_;
    }
    keyboardGrabbed_ = false;
    XUngrabKeyboard(dpy, CurrentTime);
    XFlush(dpy);
    return true;
}

} // namespace pm::x11
