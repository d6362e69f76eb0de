/*
 * Maps a type and id pair to bytes that stay owned by whoever registered them: only the pointer
 * and size are stored, so the bytes must outlive both the entry and any pointer findResource has
 * given out.
 */
#include "dos/resources.h"

#include <pm/resdata.h>

#include <map>
#include <utility>

namespace pm {
namespace {
struct Blob {
    const uint8_t* data;
    size_t size;
};
// Built on first use: registrations run from static initialisers.
std::map<std::pair<ULONG, ULONG>, Blob>& registry() {
    static std::map<std::pair<ULONG, ULONG>, Blob> r;
    return r;
}
} // namespace

bool findResource(ULONG type, ULONG id, const uint8_t*& data, size_t& size) {
    auto it = registry().find({type, id});
    if (it == registry().end()) return false;
    data = it->second.data;
    size = it->second.size;
    return true;
}
} // namespace pm

extern "C" void pmRegisterResource(ULONG type, ULONG id, const void* data, ULONG size) {
    if (!data) return;
    // Registering an existing pair again replaces its entry.
    pm::registry()[{type, id}] = {static_cast<const uint8_t*>(data), size};
}

extern "C" void pmUnregisterResource(ULONG type, ULONG id) { pm::registry().erase({type, id}); }
