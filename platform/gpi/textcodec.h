// Turning the byte strings the text calls receive into code points.
#pragma once

#include <pm/base.h>

#include <cstddef>
#include <string>

namespace pm {

// UTF-16LE code units (codepage 1200): surrogate pairs joined, lone
// surrogates and an odd last byte become U+FFFD.
std::u32string decodeUtf16Text(const char* bytes, size_t count);
// UTF-8: malformed sequences become U+FFFD.
std::u32string decodeUtf8Text(const char* bytes, size_t count);
// Text in a codepage (850, 866, 943...); 0 means the process codepage. Bytes
// that do not convert become U+FFFD; an unknown codepage reads as Latin-1.
std::u32string decodeCodepageText(ULONG codepage, const char* bytes, size_t count);

} // namespace pm
