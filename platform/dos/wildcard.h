// File-name patterns with '*' and '?', compared without regard to the case of
// ASCII letters, as the directory search does.
#pragma once

namespace pm {
bool wildcardMatch(const char* pattern, const char* name);
} // namespace pm
