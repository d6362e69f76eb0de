// Whole-file reads and atomic replacement for profiles.
#pragma once

#include <cstddef>
#include <string>

namespace pm::prf {

// Profiles are small. A larger file is not read as one, and a change that
// would make a profile larger is refused, so what is written reads back.
constexpr size_t kMaxProfileSize = 16 << 20;

enum class ReadResult { Ok, Missing, Unusable };

// Reads a regular file without blocking on FIFOs or devices. Missing: there
// is no file; Unusable: something is there that cannot be read as a file
// (errno says why: EISDIR or EINVAL for what is no file, EFBIG when too big).
ReadResult readWholeFile(const std::string& path, std::string& content);

// Writes a temporary file beside path, flushes it to disk and renames it over
// path: readers see the old content or the new one, never a mixture, and a
// failure anywhere leaves the old file as it was. A file the caller may not
// write is not replaced, nor is content over kMaxProfileSize written. On
// failure errno says why.
bool replaceFile(const std::string& path, const std::string& content);

// Removes the temporary files that replaceFile left beside path when its
// writer was killed mid-write: only files of this user's with exactly that
// naming whose writer has ended (see atomic_file.cpp). Anything else stays.
void removeStaleTemporaries(const std::string& path);

// Test hook: the write fails (as on a full disk) once this many bytes have
// been written; a negative value turns the fault off.
void setWriteFault(long bytesBeforeFailure);

} // namespace pm::prf
