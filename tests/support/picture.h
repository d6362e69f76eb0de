// The character's pictures as the program carries them, to find them on a
// screen the tests grab.
#pragma once

#include "dos/resources.h"
#include <pm/resdata.h>

#include <cstdint>
#include <vector>

namespace xtest {

// 64 x 120, top row first, 0x00RRGGBB; the key colour marks what the user
// does not see.
struct Picture {
    std::vector<uint32_t> px;
    uint32_t at(int x, int yFromTop) const { return px[size_t(yFromTop) * 64 + size_t(x)]; }
};
constexpr uint32_t kKey = 0x101010;

// Empty when the resource is not a whole 64 x 120 picture of 24 bits.
inline Picture picture(ULONG id) {
    Picture p;
    const uint8_t* data;
    size_t size;
    if (!pm::findResource(RT_BITMAP, id, data, size) || size < 14 + 64 + 120 * 192) return p;
    uint32_t offset = data[10] | data[11] << 8 | data[12] << 16 | uint32_t(data[13]) << 24;
    if (offset + size_t(120) * 192 > size) return p;
    p.px.resize(64 * 120);
    for (int row = 0; row < 120; ++row) // bottom row first in the file
        for (int x = 0; x < 64; ++x) {
            const uint8_t* b = data + offset + size_t(row) * 192 + size_t(x) * 3;
            p.px[size_t(119 - row) * 64 + size_t(x)] = uint32_t(b[2]) << 16 | b[1] << 8 | b[0];
        }
    return p;
}

} // namespace xtest
