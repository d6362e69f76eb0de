// The test harness: the virtual desktop that pm/virtual.h drives, chosen by
// pmUseVirtualDesktop for every later WinInitialize.
#pragma once

#include "backend/virtual/virtual_desktop.h"

#include <memory>

namespace pm {
// The virtual desktop that pmUseVirtualDesktop made, or null. It works in
// device pixels.
std::shared_ptr<VirtualDesktop> currentVirtualDesktop();
// What the window manager runs on for it: the desktop itself, or at a factor
// above 1 the desktop seen in logical pixels. Null without a virtual desktop.
std::shared_ptr<Backend> currentVirtualBackend();
} // namespace pm
