// Where the executable, its name and its profile are: filled once at
// start-up from argv[0].
#pragma once

#define APP_PATH_SIZE 256

extern char exePath[APP_PATH_SIZE]; // the executable as found, empty if too long
// the executable's path with ".ini" as extension, or the installed program's (shared/places.h)
extern char profilePath[APP_PATH_SIZE];
extern char appName[APP_PATH_SIZE]; // the executable's name without directory and extension

// Fills the three names from argv[0]; a name without a directory is looked up
// along PATH (as exec does, not in the current directory), and symbolic links
// to the file found are followed to the executable itself. A path that does not fit
// leaves exePath and profilePath empty rather than naming some other file.
// An installed program keeps its profile elsewhere (shared/places.h).
void initPaths(const char* argv0);
