// The executable's path, the profile beside it and the application name.
#include "shared/paths.h"

#include <pm/dos.h>

#include <climits>
#include <cstdlib>
#include <cstring>

char exePath[APP_PATH_SIZE];
char profilePath[APP_PATH_SIZE];
char appName[APP_PATH_SIZE];

namespace {

// Just past the last '/' or '\', or the start when there is none.
const char* fileNameOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

// The extension's '.' within a file name, or null. A leading '.' belongs to
// the name itself: ".perchkin" has no extension.
const char* extensionOf(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot && dot != name ? dot : nullptr;
}

bool copyFits(char* dst, const char* src, size_t len) {
    if (len >= APP_PATH_SIZE) return false;
    std::memcpy(dst, src, len);
    dst[len] = '\0';
    return true;
}

} // namespace

void initPaths(const char* argv0) {
    exePath[0] = profilePath[0] = appName[0] = '\0';
    if (!argv0) argv0 = "";

    const char* name = fileNameOf(argv0);
    bool found = false;
    // Along PATH only, as exec found it: a file of the same name in the
    // current folder is not the program that runs.
    if (name == argv0 && *argv0)
        found = DosSearchPath(SEARCH_ENVIRONMENT | SEARCH_IGNORENETERRS, "PATH", argv0,
                              reinterpret_cast<PBYTE>(exePath), APP_PATH_SIZE) == NO_ERROR;
    if (!found && !copyFits(exePath, argv0, std::strlen(argv0))) exePath[0] = '\0';
    // Started through a symbolic link (one on PATH, say), the executable is
    // where the link points: its profile lies there, not beside the link.
    char real[PATH_MAX];
    if (fileNameOf(exePath) != exePath && realpath(exePath, real))
        copyFits(exePath, real, std::strlen(real));

    // The name comes from argv[0] itself when the path was refused, so the
    // caption and the profile's application key stay meaningful.
    name = exePath[0] ? fileNameOf(exePath) : fileNameOf(argv0);
    const char* ext = extensionOf(name);
    copyFits(appName, name, ext ? static_cast<size_t>(ext - name) : std::strlen(name));

    if (!exePath[0]) return;
    // Only the file name's extension is replaced: a '.' in a directory name
    // must not move the profile out of the executable's directory.
    ext = extensionOf(fileNameOf(exePath));
    size_t stem = ext ? static_cast<size_t>(ext - exePath) : std::strlen(exePath);
    static const char suffix[] = ".ini";
    if (stem + sizeof suffix > APP_PATH_SIZE) return;
    std::memcpy(profilePath, exePath, stem);
    std::memcpy(profilePath + stem, suffix, sizeof suffix);
}
