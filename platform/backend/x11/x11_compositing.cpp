// What a compositing manager makes of our pictures. A picture is already
// shaped to what it shows; a shadow round it would draw a dark halo round
// the character and a blot under its feet on the title bar.
#include "backend/x11/x11_internal.h"

#include <X11/Xatom.h>

namespace pm::x11 {

// Two hints, for the two ways compositors decide. The window type: the one
// that mutter leaves without a shadow is a drag-and-drop icon, which like
// our pictures floats over other windows and is never managed. And the
// shadow property that picom and compton honour as it is (0: none): picom
// shadows every window type but the desktop's unless it is told otherwise.
void keepShadowsOff(Display* dpy, Window w, const Atoms& atoms) {
    long type = long(atoms.netWmWindowTypeDnd);
    XChangeProperty(dpy, w, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    long none = 0;
    XChangeProperty(dpy, w, atoms.comptonShadow, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&none), 1);
}

} // namespace pm::x11
