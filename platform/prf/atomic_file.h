// Whole-file reads and atomic replacement for profiles and the files kept
// like them (the face cache, the autostart entry).
//
// Such a file is only ever a plain file of this user's at the path given: a
// symbolic link, a folder, a FIFO or a device there is neither read nor
// replaced (a link is never followed, whoever made it), nor is another user's
// file replaced. Each such refusal is said once on standard error.
#pragma once

#include <cstddef>
#include <string>

namespace pm::prf {

// Profiles are small. A larger file is not read as one, and a change that
// would make a profile larger is refused, so what is written reads back.
constexpr size_t kMaxProfileSize = 16 << 20;

enum class ReadResult { Ok, Missing, Unusable };

// Reads a regular file without blocking on FIFOs or devices and without
// following a symbolic link. Missing: there is no file; Unusable: something is
// there that cannot be read as a file (errno says why: ELOOP for a link,
// EISDIR or EINVAL for what is no file, EFBIG when too big).
ReadResult readWholeFile(const std::string& path, std::string& content);

// Writes a temporary file in path's own folder, flushes it to disk and renames
// it over path: readers see the old content or the new one, never a mixture,
// and a failure anywhere leaves the old file as it was. Only a missing file or
// a regular file of this user's is replaced, never one the user made
// read-only, nor is content over kMaxProfileSize written. On failure errno
// says why (ELOOP: a link; EISDIR, EINVAL: no file; EPERM: another user's).
bool replaceFile(const std::string& path, const std::string& content);

// Makes a folder and the missing ones above it (mode 0700), and says whether
// the folder itself is one of this user's and no link: a folder that another
// user made, or a link to one, could hand what is kept there to anyone. A
// refusal is said once; errno says why.
bool makeOwnFolder(const std::string& dir);
// The same check without making anything.
bool isOwnFolder(const std::string& dir);

// Removes the temporary files that replaceFile left beside path when its
// writer was killed mid-write: only files of this user's with exactly that
// naming whose writer has ended (see atomic_file.cpp). Anything else stays.
void removeStaleTemporaries(const std::string& path);

// Test hook: the write fails (as on a full disk) once this many bytes have
// been written; a negative value turns the fault off.
void setWriteFault(long bytesBeforeFailure);

// Test hook: the process is killed (SIGKILL, as by a power cut) just before
// the n-th system call that reading afresh and replacing files makes from now
// on, counting from 1; 0 turns it off.
void setKillBeforeCall(long n);

} // namespace pm::prf
