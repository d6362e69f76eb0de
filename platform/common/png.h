// Writing a surface as a PNG file, for screenshots of the virtual desktop and
// for tests that want to look at what was drawn.
#pragma once

#include "common/surface.h"

namespace pm {
// Writes 8-bit RGB, top row first. False when the file cannot be written.
bool writePng(const Surface& surface, const char* path);
} // namespace pm
