// DosSearchPath: the current directory, then each directory of a list (or of
// the environment variable that holds the list), first existing file wins.
#include <pm/dos.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
bool isFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string joined(const std::string& dir, const char* name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

APIRET found(const std::string& path, PBYTE buf, ULONG cb) {
    // A path that does not fit is refused: a cut path names another file.
    if (path.size() + 1 > cb) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(buf, path.c_str(), path.size() + 1);
    return NO_ERROR;
}

std::string currentDir() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}
} // namespace

extern "C" APIRET APIENTRY DosSearchPath(ULONG flControl, PCSZ pszPathOrName, PCSZ pszFilename,
                                         PBYTE pBuf, ULONG cbBuf) {
    if (!pszFilename || !*pszFilename || !pBuf) return ERROR_INVALID_PARAMETER;

    if (flControl & SEARCH_CUR_DIRECTORY) {
        std::string p = joined(currentDir(), pszFilename);
        if (isFile(p)) return found(p, pBuf, cbBuf);
    }

    const char* list = pszPathOrName;
    if (flControl & SEARCH_ENVIRONMENT) {
        if (!pszPathOrName) return ERROR_INVALID_PARAMETER;
        list = std::getenv(pszPathOrName);
        if (!list) return ERROR_ENVVAR_NOT_FOUND;
    }
    if (!list) return ERROR_FILE_NOT_FOUND;

    std::string dirs(list);
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // An empty entry is the current directory, as the shell reads PATH.
        if (dir.empty()) dir = currentDir();
        std::string p = joined(dir, pszFilename);
        if (isFile(p)) return found(p, pBuf, cbBuf);
        start = end + 1;
    }
    return ERROR_FILE_NOT_FOUND;
}
