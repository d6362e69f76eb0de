// The one place that decides which display the window manager runs on.
#include "backend/backend.h"

#include "backend/virtual/virtual_desktop.h"

#if __has_include("backend/x11/x11_backend.h")
#include "backend/x11/x11_backend.h"
#define PM_HAVE_X11_BACKEND 1
#endif

namespace pm {
std::shared_ptr<Backend> chooseBackend() {
    if (auto vd = currentVirtualDesktop()) return vd;
#ifdef PM_HAVE_X11_BACKEND
    return createX11Backend(); // null when no display can be opened
#else
    return nullptr; // no display backend built in: WinInitialize fails cleanly
#endif
}
} // namespace pm
