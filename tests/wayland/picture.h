// The character's pictures, to find them on the screen a compositor shows.
#pragma once

#include "tests/support/picture.h"

namespace wtest {

using xtest::kKey;
using xtest::Picture;
using xtest::picture;
constexpr int kIdle = 20;

// How many of the picture's shown pixels differ from a 64 x 120 grab.
inline int mismatches(const Picture& p, const std::vector<uint32_t>& grab) {
    if (p.px.empty() || grab.size() != p.px.size()) return 64 * 120;
    int bad = 0;
    for (size_t i = 0; i < grab.size(); ++i)
        if (p.px[i] != kKey && (grab[i] & 0xFFFFFF) != p.px[i]) ++bad;
    return bad;
}

} // namespace wtest
