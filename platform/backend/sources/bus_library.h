// sd-bus, opened only when a D-Bus source (KWin, GNOME Shell) is chosen: a
// session that never uses one does not map libsystemd and the libraries it
// loads. The sources call sd-bus through this table.
#pragma once

#include <systemd/sd-bus.h>

#include <string>

namespace pm {

#define PM_SD_BUS_FUNCTIONS(X)                                                                             \
    X(open_user) X(flush_close_unref) X(get_fd) X(get_events) X(get_timeout) X(process) X(get_unique_name) \
    X(add_match_async) X(add_object_vtable) X(call) X(call_async) X(slot_unref) X(error_free)              \
    X(error_has_name) X(message_new_method_call) X(message_set_auto_start) X(message_append)                \
    X(message_read) X(message_unref) X(message_is_method_error) X(reply_method_return)                    \
    X(message_enter_container) X(message_exit_container) X(message_peek_type) X(message_skip)

// sd_bus_<name> is the member <name>.
struct SdBus {
#define PM_SD_BUS_MEMBER(name) decltype(&::sd_bus_##name) name = nullptr;
    PM_SD_BUS_FUNCTIONS(PM_SD_BUS_MEMBER)
#undef PM_SD_BUS_MEMBER
    // What SD_BUS_VTABLE_START points at: the library's, so it is looked up too.
    const unsigned* object_vtable_format = nullptr;
};

// libsystemd's sd-bus, opened on the first call and kept. Null when it cannot
// be opened or lacks a function; `why` then says what is missing.
const SdBus* openSdBus(std::string& why);
// Fills `into` from the named library; false, with `why`, when it cannot.
bool loadSdBus(const char* library, SdBus& into, std::string& why);

// The table after openSdBus succeeded.
const SdBus& sdBus();

// Makes `first`, an entry of a vtable in static storage (so zeroed where
// unused), the start that SD_BUS_VTABLE_START would make: that macro names
// the library's data, which is not linked in.
void setVtableStart(sd_bus_vtable& first);

} // namespace pm
