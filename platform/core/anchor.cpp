// Anchor block and message queue: the window manager starts with the first
// (WinInitialize, platform/init) and ends with WinTerminate, which destroys
// whatever windows are left.
#include "core/core.h"

#include "gpi/gpi_platform.h"

namespace pm {
namespace {
std::unique_ptr<Core> theCore;
struct AnchorTag {};
struct QueueTag {};
HandleTable<AnchorTag> anchors{HandleKind::Anchor};
HandleTable<QueueTag> queues{HandleKind::Queue};
} // namespace

Core* core() {
    return theCore.get();
}

namespace {
DisplayOffer theOffer = nullptr;
} // namespace

void offerDisplay(DisplayOffer offer) {
    theOffer = offer;
}
std::shared_ptr<Backend> offeredDisplay() {
    return theOffer ? theOffer() : nullptr;
}

HAB coreStart(std::shared_ptr<Backend> backend) {
    if (theCore) {
        fail(PMERR_INVALID_HAB); // one anchor block per process
        return NULLHANDLE;
    }
    theCore = std::make_unique<Core>();
    theCore->backend = std::move(backend);
    // Bitmaps made for drawing get the display's density, like windows.
    gpiSetDisplayScale(theCore->backend ? theCore->backend->scale() : 1);
    registerSystemClasses();
    createSystemPointers();
    theCore->hab = anchors.add(std::make_unique<AnchorTag>());
    return theCore->hab;
}

void coreStop() {
    Core* c = theCore.get();
    if (!c) return;
    // Destroy top-level windows front to back; each takes its children and owned windows.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<HWND> tops = pass == 0 ? c->desktopChildren : c->objectChildren;
        for (HWND h : tops)
            WinDestroyWindow(h);
    }
    if (c->backend) {
        c->backend->grabPointer(false);
        c->backend->setCursor(nullptr);
    }
    theCore.reset();
    gpiSetDisplayScale(1);
}
} // namespace pm

using namespace pm;

extern "C" BOOL APIENTRY WinTerminate(HAB hab) {
    Core* c = core();
    if (!c || hab != c->hab || !anchors.remove(hab)) {
        fail(PMERR_INVALID_HAB);
        return FALSE;
    }
    if (c->hmq) queues.remove(c->hmq);
    coreStop();
    return TRUE;
}

extern "C" HMQ APIENTRY WinCreateMsgQueue(HAB hab, LONG) {
    Core* c = core();
    if (!c || hab != c->hab) {
        fail(PMERR_INVALID_HAB);
        return NULLHANDLE;
    }
    if (c->hmq) return c->hmq; // one thread, one queue
    c->hmq = queues.add(std::make_unique<QueueTag>());
    return c->hmq;
}

extern "C" BOOL APIENTRY WinDestroyMsgQueue(HMQ hmq) {
    Core* c = core();
    if (!c || !hmq || hmq != c->hmq || !queues.remove(hmq)) {
        fail(PMERR_INVALID_HMQ);
        return FALSE;
    }
    c->hmq = NULLHANDLE;
    c->queue.clear();
    return TRUE;
}

extern "C" ERRORID APIENTRY WinGetLastError(HAB) {
    return takeLastError();
}

extern "C" ULONG APIENTRY WinGetCurrentTime(HAB) {
    Core* c = core();
    return c ? ULONG(c->backend->now()) : 0;
}
