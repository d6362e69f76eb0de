// DosFindFirst/DosFindNext/DosFindClose over opendir/readdir. Entries are
// examined with fstatat only, never opened, so FIFOs, devices and link loops
// cannot block or fail the search.
#include "common/handles.h"
#include "dos/wildcard.h"

#include <pm/dos.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

// Searches a directory one entry at a time behind a handle. DosFindFirst splits the path into
// directory and pattern, opens the directory, and stores the search under a handle once a first
// match is found; DosFindNext continues from the directory stream's position, and DosFindClose
// removes the search. Both find calls use nextMatch to filter entries and fill the result, and one
// process-wide table holds the open searches. Ownership of the stream lies with the search state,
// which closes it through this deleter.
struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

struct FindState {
    std::unique_ptr<DIR, DirCloser> dir;
    std::string pattern;
    ULONG attributes = FILE_NORMAL;
};

// The table is built on first use, so it does not depend on the order in which static objects are
// set up.
pm::HandleTable<FindState>& finds() {
    static pm::HandleTable<FindState> table(pm::HandleKind::FindDir);
    return table;
}

void dosDateTime(time_t t, FDATE& d, FTIME& tm) {
    struct tm parts {};
    d.date = 0;
    tm.time = 0;
    // tm_year counts from 1900 and the packed year from 1980, so an earlier date, or one that
    // cannot be converted, stays all zero.
    if (!localtime_r(&t, &parts) || parts.tm_year < 80) return;
    // Day in the low 5 bits, month in the next 4, year above: 15 March 2024 gives 15 + 96 + 22528
    // = 22639.
    d.date = static_cast<USHORT>(parts.tm_mday | ((parts.tm_mon + 1) << 5) |
                                 ((parts.tm_year - 80) << 9));
    // Seconds are kept in steps of two: 13:45:31 gives 15 + 1440 + 26624 = 28079.
    tm.time = static_cast<USHORT>((parts.tm_sec / 2) | (parts.tm_min << 5) | (parts.tm_hour << 11));
}

// Fills buf from the next entry that matches; false at the end of the directory.
bool nextMatch(FindState& fs, FILEFINDBUF3& buf) {
    int dfd = dirfd(fs.dir.get());
    while (struct dirent* de = readdir(fs.dir.get())) {
        const char* name = de->d_name;
        size_t len = std::strlen(name);
        // Longer names are skipped, not cut, which bounds the copy of len + 1 bytes below to
        // CCHMAXPATHCOMP.
        if (len == 0 || len >= CCHMAXPATHCOMP) continue;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        bool hidden = name[0] == '.';
        if (hidden && !(fs.attributes & FILE_HIDDEN)) continue;
        if (!pm::wildcardMatch(fs.pattern.c_str(), name)) continue;
        struct stat st {};
        // Follows symbolic links (a link to a file is that file) without opening.
        if (fstatat(dfd, name, &st, 0) != 0) continue;
        bool isDir = S_ISDIR(st.st_mode);
        // Directories appear only if asked for, in addition to files. Anything else must be a
        // regular file.
        if (isDir ? !(fs.attributes & FILE_DIRECTORY) : !S_ISREG(st.st_mode)) continue;

        // Clearing the whole record leaves a directory's sizes at 0.
        std::memset(&buf, 0, sizeof buf);
        dosDateTime(st.st_mtime, buf.fdateLastWrite, buf.ftimeLastWrite);
        dosDateTime(st.st_atime, buf.fdateLastAccess, buf.ftimeLastAccess);
        dosDateTime(st.st_ctime, buf.fdateCreation, buf.ftimeCreation);
        if (!isDir) {
            // Sizes beyond 32 bits are reported as the largest value instead of wrapping to a
            // small one.
            buf.cbFile = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<ULONG>(st.st_size);
            long long alloc = static_cast<long long>(st.st_blocks) * 512;
            buf.cbFileAlloc = alloc > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<ULONG>(alloc);
        }
        // Read-only means no write bit for owner, group or others: mode 0444 has it, 0644 does
        // not.
        buf.attrFile = (isDir ? FILE_DIRECTORY : 0) | (hidden ? FILE_HIDDEN : 0) |
                       ((st.st_mode & 0222) == 0 ? FILE_READONLY : 0);
        buf.cchName = static_cast<UCHAR>(len);
        std::memcpy(buf.achName, name, len + 1);
        return true;
    }
    return false;
}

} // namespace

extern "C" APIRET APIENTRY DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute,
                                        PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames,
                                        ULONG ulInfoLevel) {
    if (!pszFileSpec || !phdir || !pfindbuf || !pcFileNames || *pszFileSpec == '\0')
        return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    if (cbBuf < sizeof(FILEFINDBUF3)) return ERROR_BUFFER_OVERFLOW;
    // An existing handle is checked before anything is opened, so the lookup further down can rely
    // on it.
    if (*phdir != HDIR_CREATE && !finds().get(*phdir)) return ERROR_INVALID_HANDLE;

    std::string spec(pszFileSpec);
    size_t slash = spec.rfind('/');
    std::string dirPath = slash == std::string::npos ? "." : spec.substr(0, slash + 1);
    auto fs = std::make_unique<FindState>();
    fs->pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);
    fs->attributes = flAttribute;
    if (fs->pattern.empty()) return ERROR_FILE_NOT_FOUND;
    fs->dir.reset(opendir(dirPath.c_str()));
    if (!fs->dir) return ERROR_PATH_NOT_FOUND;

    FILEFINDBUF3 found;
    // Nothing has been stored yet, so a reused handle keeps its former search when the new one
    // finds nothing.
    if (!nextMatch(*fs, found)) {
        *pcFileNames = 0;
        return ERROR_NO_MORE_FILES;
    }
    if (*phdir == HDIR_CREATE) {
        HDIR h = finds().add(std::move(fs));
        if (h == NULLHANDLE) return ERROR_NOT_ENOUGH_MEMORY;
        *phdir = h;
    } else {
        *finds().get(*phdir) = std::move(*fs); // an existing handle restarts
    }
    // One entry is delivered per call, whatever count the caller put in *pcFileNames.
    std::memcpy(pfindbuf, &found, sizeof found);
    *pcFileNames = 1;
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosFindNext(HDIR hdir, PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames) {
    FindState* fs = finds().get(hdir);
    if (!fs) return ERROR_INVALID_HANDLE;
    if (!pfindbuf || !pcFileNames) return ERROR_INVALID_PARAMETER;
    if (cbBuf < sizeof(FILEFINDBUF3)) return ERROR_BUFFER_OVERFLOW;
    FILEFINDBUF3 found;
    // Reaching the end does not release the handle; the caller still has to call DosFindClose.
    if (!nextMatch(*fs, found)) {
        *pcFileNames = 0;
        return ERROR_NO_MORE_FILES;
    }
    std::memcpy(pfindbuf, &found, sizeof found);
    *pcFileNames = 1;
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosFindClose(HDIR hdir) {
    return finds().remove(hdir) ? NO_ERROR : ERROR_INVALID_HANDLE;
}
