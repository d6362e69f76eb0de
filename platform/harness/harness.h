// The test harness: the virtual desktop that pm/virtual.h drives, chosen by
// pmUseVirtualDesktop for every later WinInitialize.
#pragma once

#include "backend/virtual/virtual_desktop.h"

#include <memory>

namespace pm {
// The virtual desktop that pmUseVirtualDesktop made, or null.
std::shared_ptr<VirtualDesktop> currentVirtualDesktop();
} // namespace pm
