// The resource registry behind DosGetResource, GpiLoadBitmap, WinLoadPointer,
// WinLoadMenu and WinDlgBox.
#pragma once

#include <pm/base.h>

#include <cstddef>
#include <cstdint>

namespace pm {
// True and the registered bytes when a resource of that type and id exists.
bool findResource(ULONG type, ULONG id, const uint8_t*& data, size_t& size);
} // namespace pm
