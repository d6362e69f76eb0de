// WinInitialize: the one place that decides which display the window manager
// runs on, and that puts the window manager and its controls together.
#include "backend/x11/x11_backend.h"
#include "controls/controls.h"
#include "core/core.h"

using namespace pm;

namespace {
// The virtual desktop when a test asked for it (it offers itself to the core),
// otherwise the real display. Null when no display can be used.
std::shared_ptr<Backend> chooseBackend() {
    if (auto vd = offeredDisplay()) return vd;
    return createX11Backend(); // null when no display can be opened
}
} // namespace

extern "C" HAB APIENTRY WinInitialize(ULONG) {
    if (core()) {
        fail(PMERR_INVALID_HAB); // one anchor block per process
        return NULLHANDLE;
    }
    std::shared_ptr<Backend> backend = chooseBackend();
    if (!backend) {
        fail(PMERR_NOT_IN_A_PM_SESSION);
        return NULLHANDLE;
    }
    HAB hab = coreStart(std::move(backend));
    if (hab) registerControlClasses();
    return hab;
}
