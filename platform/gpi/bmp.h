// Decoding BMP files, as embedded resources hold them.
#pragma once

#include <pm/base.h>

#include "common/surface.h"

#include <cstddef>
#include <cstdint>

namespace pm {

// Decodes an uncompressed 24- or 32-bit BMP with an OS/2 2.0 (16 to 64
// bytes), OS/2 1.x (12 bytes) or Windows (40, 108, 124 bytes) info header.
// False for anything malformed or truncated; never reads past size.
bool decodeBmp(const uint8_t* data, size_t size, Surface& out, USHORT& bitCount);

// Makes a bitmap object from decoded pixels.
HBITMAP makeBitmap(Surface&& pixels, USHORT bitCount);

} // namespace pm
