// The real desktop: our windows as X windows, other applications' windows
// followed through the window manager's properties and events.
#pragma once

#include "backend/backend.h"

#include <memory>

namespace pm {
// Connects to $DISPLAY; null when no display can be opened.
std::shared_ptr<Backend> createX11Backend();

// What the X11 backend has cost the server so far, for tests and benchmarks:
// requests sent and requests that waited for a reply. Zeros with no backend.
struct X11Stats {
    unsigned long requests = 0;
    unsigned long roundTrips = 0;
    unsigned long trackedWindows = 0; // other applications' windows it keeps state for
    unsigned long echoes = 0;         // notices of our own windows' moves read back
    unsigned long unexpectedErrors = 0; // X errors that are not of the expected kinds, since start
};
X11Stats x11Stats();
} // namespace pm
