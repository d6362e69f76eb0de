/*
 * Binds the sd-bus functions at run time and keeps them in one table for the process. A load fills
 * a local table and copies it out only once every lookup has succeeded, so the caller's table is
 * either complete or untouched. openSdBus must succeed before sdBus or setVtableStart is of use,
 * since both rely on the shared table.
 */
#include "backend/sources/bus_library.h"

#include <dlfcn.h>

namespace pm {

namespace {
SdBus table;
bool opened = false;
} // namespace

bool loadSdBus(const char* library, SdBus& into, std::string& why) {
    // Kept open for the life of the process once complete.
    void* lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* err = dlerror();
        why = std::string("cannot load ") + library + " for D-Bus (" + (err ? err : "not found") + ")";
        return false;
    }
    SdBus t;
#define PM_SD_BUS_LOOKUP(name)                                                                     \
    t.name = reinterpret_cast<decltype(t.name)>(dlsym(lib, "sd_bus_" #name));                      \
    if (!t.name) {                                                                                 \
        why = std::string(library) + " has no sd_bus_" #name;                                      \
        dlclose(lib);                                                                              \
        return false;                                                                              \
    }
    // Each expansion can return from this function, closing the library first, with `why` naming
    // the first function not found.
    PM_SD_BUS_FUNCTIONS(PM_SD_BUS_LOOKUP)
#undef PM_SD_BUS_LOOKUP
    t.object_vtable_format = static_cast<const unsigned*>(dlsym(lib, "sd_bus_object_vtable_format"));
    if (!t.object_vtable_format) {
        why = std::string(library) + " has no sd_bus_object_vtable_format";
        dlclose(lib);
        return false;
    }
    into = t;
    return true;
}

const SdBus* openSdBus(std::string& why) {
    // A failure is not remembered, so the next call tries again; after a success the library is
    // not opened again.
    if (!opened) opened = loadSdBus("libsystemd.so.0", table, why);
    return opened ? &table : nullptr;
}

const SdBus& sdBus() { return table; }

void setVtableStart(sd_bus_vtable& first) {
    first.type = _SD_BUS_VTABLE_START;
    first.flags = 0;
    first.x.start.element_size = sizeof(sd_bus_vtable);
    first.x.start.features = _SD_BUS_VTABLE_PARAM_NAMES;
    // This pointer is null until openSdBus has succeeded.
    first.x.start.vtable_format_reference = table.object_vtable_format;
}

} // namespace pm
