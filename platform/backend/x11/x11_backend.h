// The real desktop: our windows as X windows, other applications' windows
// followed through the window manager's properties and events.
#pragma once

#include "backend/backend.h"

#include <memory>

namespace pm {
// Connects to $DISPLAY; null when no display can be opened.
std::shared_ptr<Backend> createX11Backend();
} // namespace pm
