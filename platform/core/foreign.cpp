// Other applications' windows: handles made on demand for the backend's
// windows, dropped as soon as the backend says the window went away, so a
// handle to a vanished window fails like a destroyed one.
#include "core/core.h"

namespace pm {

Foreign* findForeign(HWND hwnd) {
    Core* c = core();
    return c ? c->foreign.get(hwnd) : nullptr;
}

HWND foreignHandle(NativeId id) {
    Core* c = core();
    if (!c || !id) return NULLHANDLE;
    if (auto it = c->ourByNative.find(id); it != c->ourByNative.end()) return it->second;
    if (auto it = c->foreignByNative.find(id); it != c->foreignByNative.end()) {
        if (c->foreign.get(it->second)) return it->second;
        c->foreignByNative.erase(it);
    }
    ForeignInfo info;
    if (!c->backend->foreignInfo(id, info)) return NULLHANDLE;
    auto f = std::make_unique<Foreign>();
    f->native = id;
    HWND h = c->foreign.add(std::move(f));
    if (h) c->foreignByNative[id] = h;
    return h;
}

void dropForeign(NativeId id) {
    Core* c = core();
    auto it = c->foreignByNative.find(id);
    if (it == c->foreignByNative.end()) return;
    c->foreign.remove(it->second);
    c->foreignByNative.erase(it);
}
} // namespace pm

using namespace pm;

extern "C" HWND APIENTRY WinQueryActiveWindow(HWND) {
    Core* c = core();
    if (!c) return NULLHANDLE;
    return foreignHandle(c->backend->activeWindow());
}
