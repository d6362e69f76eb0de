// The monitors the screen is shown on, from Xinerama (which the server
// answers from RandR's monitors where it has them). Asked once, and again
// only after the screen changed size.
#include "backend/x11/x11_internal.h"

#include <X11/extensions/Xinerama.h>

namespace pm::x11 {

std::vector<RECTL> X11Backend::monitors() {
    if (monitorsKnown_) return monitors_;
    monitorsKnown_ = true;
    monitors_.clear();
    int events, errors, count = 0;
    ++roundTrips;
    if (XineramaQueryExtension(dpy, &events, &errors) && XineramaIsActive(dpy)) {
        ++roundTrips;
        if (XineramaScreenInfo* heads = XineramaQueryScreens(dpy, &count)) {
            for (int i = 0; i < count; ++i)
                if (heads[i].width > 0 && heads[i].height > 0)
                    monitors_.push_back(
                        toDesktop(heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height));
            XFree(heads);
        }
    }
    if (monitors_.empty()) monitors_ = Backend::monitors();
    return monitors_;
}

// The root's own notice: the screen was resized (a monitor came or went).
void X11Backend::screenChanged(const XConfigureEvent& c) {
    screenCx = c.width;
    screenCy = c.height;
    monitorsKnown_ = false;
}

} // namespace pm::x11
